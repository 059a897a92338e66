#pragma once

#include <string>
#include <vector>

// Writes a frame read back from GL (RGBA, bottom row first) as a PNG file.
// The picture is encoded in memory and replaces the file atomically (see
// platform/atomic_file.h): either the whole picture is under `path` or, with
// false and a message naming the file in `error`, nothing new is.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& error);
