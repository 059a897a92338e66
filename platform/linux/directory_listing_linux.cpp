/*
 * Lists the regular files of one directory whose names end in a given extension, compared without
 * regard to case, sorted by name.
 */
#include "platform/directory_listing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/common/file_extension.h"

std::vector<std::string> listFiles(const std::string& directory, const std::string& extension) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // An empty directory means the current one; a directory that cannot be opened yields an empty
    // list.
    fs::directory_iterator it(directory.empty() ? std::string(".") : directory, error);
    if (error) return names;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (hasExtensionIgnoringCase(name, extension)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}
