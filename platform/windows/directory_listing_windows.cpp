#include "platform/directory_listing.h"

#include <windows.h>

#include <algorithm>

#include "platform/common/file_extension.h"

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
        // The pattern "*.jpg" also matches names whose short (8.3) name ends
        // in .JPG ("a.jpgx" is "A~1.JPG"): every name is checked again.
        if (hasExtensionIgnoringCase(name, extension)) names.push_back(std::move(name));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // NTFS reports names in its own order, FAT in creation order: sorted, so
    // every run and every machine loads in the same order.
    std::sort(names.begin(), names.end());
    return names;
}
