#pragma once

#include <string>

// True when `name` ends in "." + `extension`, compared without regard to
// ASCII letter case, as the Windows file search compares ("jpg" matches
// "a.jpg" and "B.JPG", not "c.jpeg" or a bare ".jpg" name of nothing else).
inline bool hasExtensionIgnoringCase(const std::string& name, const std::string& extension) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (name.size() <= extension.size()) return false;
    const std::size_t dot = name.size() - extension.size() - 1;
    if (name[dot] != '.') return false;
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (lower(name[dot + 1 + i]) != lower(extension[i])) return false;
    return true;
}
