#pragma once

#include <string>
#include <vector>

// The regular files directly inside `directory` (not recursive) whose names end
// in "." + `extension`, compared without regard to ASCII letter case, so "jpg"
// finds "a.jpg" and "B.JPG" but not "c.jpeg". Names come without the directory,
// sorted by byte value so every run sees the same order. A directory that does
// not exist or cannot be read gives an empty list. Callers build each file's
// path as directory + name.
std::vector<std::string> listFiles(const std::string& directory, const std::string& extension);
