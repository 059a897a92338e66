#pragma once

// strtof(3) as the "C" locale reads numbers, whatever locale the process has
// (a toolkit may set it from the environment, which can make the decimal
// point a comma). Same results and end pointer as strtof in that locale.
float strtofClassic(const char* text, char** end);
