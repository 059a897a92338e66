#pragma once

#include <string>
#include <vector>

// Writes a frame read back from GL (RGBA, bottom row first) as a PNG file.
// False with a message when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& error);
