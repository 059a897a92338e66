#include "platform/directory_listing.h"

#include <windows.h>

#include <algorithm>

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The search pattern "*.jpg" also matches names whose short (8.3) name ends in
// .JPG ("a.jpgx" is "A~1.JPG"), so every name found is checked again.
bool hasExtension(const std::string& name, const std::string& extension) {
    if (name.size() <= extension.size()) return false;
    const std::size_t dot = name.size() - extension.size() - 1;
    if (name[dot] != '.') return false;
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (lowerAscii(name[dot + 1 + i]) != lowerAscii(extension[i])) return false;
    return true;
}

}  // namespace

std::vector<std::string> listFiles(const std::string& directory, const std::string& extension) {
    std::vector<std::string> names;
    // The directory's own separator, then the pattern with its leading
    // backslash: "Data/\*.jpg", which Windows reads as "Data\*.jpg".
    std::string pattern = directory.empty() ? std::string(".\\") : directory;
    if (pattern.back() != '/' && pattern.back() != '\\') pattern += '\\';
    pattern += "\\*." + extension;
    if (pattern.size() >= MAX_PATH) return names;  // the search cannot take it: nothing found
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        // Folders and devices are not files; links to files are followed when opened.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
        std::string name = found.cFileName;
        if (hasExtension(name, extension)) names.push_back(std::move(name));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // NTFS reports names in its own order, FAT in creation order: sorted, so
    // every run and every machine loads in the same order.
    std::sort(names.begin(), names.end());
    return names;
}
