#pragma once

#include <string>

// The font file (and face index inside it) that fontconfig picks for
// `pattern` ("Arial:bold", "monospace"). False when fontconfig cannot start,
// cannot read the pattern or matches no file.
bool findFontFile(const char* pattern, std::string& file, int& index);
