#pragma once

#include <string>

// The file name of a path: what follows its last separator, "/" or "\" (a
// model written on Windows may name its material library with either), or
// the whole path when it has none. "Data/Shaders/Filters.frag" -> "Filters.frag".
inline std::string fileNameOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
