#pragma once

// Values of the makers' tools' command-line options.

// A finite decimal number filling the whole text. False for null, empty, or
// anything else ("5s", "nan", "inf").
bool readNumber(const char* text, double& value);

// "WIDTHxHEIGHT" (or "X"), each a whole number from 1 to 8192.
bool readSize(const char* text, int& width, int& height);
