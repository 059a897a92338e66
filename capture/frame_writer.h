#pragma once

#include <string>
#include <vector>

// Reads the `width` x `height` back buffer of the current GL context into
// `rgba` (bottom row first) with every alpha set to 255: the window shows no
// alpha, and what the show left in it would make a picture see-through. The
// read buffer and pack alignment are left as they were.
void readBackBuffer(int width, int height, std::vector<unsigned char>& rgba);

// Writes a frame read back from GL (RGBA, bottom row first) as a PNG file.
// The picture is encoded in memory and replaces the file atomically (see
// platform/atomic_file.h): either the whole picture is under `path` or, with
// false and a message naming the file in `error`, nothing new is.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& error);
