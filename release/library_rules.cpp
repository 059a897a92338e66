#include "release/library_rules.h"

#include <fnmatch.h>

#include <sstream>
#include <vector>

#include "release/system_library_lists.h"

namespace {

// The lines of a list, "#" comments and blank lines left out.
std::vector<std::string> listLines(const char* text) {
    std::vector<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (!line.empty() && line[0] != '#') names.push_back(line);
    }
    return names;
}

// Whether one of the list's names matches; the refused lines ("!name
// reason") are not names of the list.
bool listHas(const char* text, const std::string& name, int flags) {
    for (const std::string& pattern : listLines(text))
        if (pattern[0] != '!' && fnmatch(pattern.c_str(), name.c_str(), flags) == 0) return true;
    return false;
}

// The newest version of each runtime's numbered versions that Ubuntu 22.04
// LTS and Linux Mint 21.3 have: glibc 2.35, and libstdc++ and libgcc_s of GCC 12.
struct VersionLimit {
    const char* prefix;
    std::vector<int> newest;
    const char* newestText;
};
const VersionLimit kVersionLimits[] = {
    {"GLIBC_", {2, 35}, "GLIBC_2.35"},
    {"GLIBCXX_", {3, 4, 30}, "GLIBCXX_3.4.30"},
    {"CXXABI_", {1, 3, 13}, "CXXABI_1.3.13"},
    {"GCC_", {12, 0, 0}, "GCC_12.0.0"},
};

// "2.35" as {2, 35}; false for anything but dot-separated numbers.
bool versionNumbers(const std::string& text, std::vector<int>& numbers) {
    numbers.clear();
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, '.');) {
        if (part.empty() || part.size() > 6 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        numbers.push_back(std::stoi(part));
    }
    return !numbers.empty();
}

}  // namespace

bool isLinuxSystemLibrary(const std::string& soname) { return listHas(kLinuxSystemLibraries, soname, 0); }

bool isRefusedLinuxLibrary(const std::string& soname, std::string& why) {
    for (const std::string& line : listLines(kLinuxSystemLibraries)) {
        if (line[0] != '!') continue;
        const std::size_t space = line.find(' ');
        const std::string pattern = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        if (fnmatch(pattern.c_str(), soname.c_str(), 0) != 0) continue;
        why = space == std::string::npos ? "refused" : line.substr(space + 1);
        return true;
    }
    return false;
}

bool isWindowsSystemDll(const std::string& name) { return listHas(kWindowsSystemDlls, name, FNM_CASEFOLD); }

bool isSystemVersionAvailable(const std::string& version, std::string& why) {
    for (const VersionLimit& limit : kVersionLimits) {
        const std::string prefix = limit.prefix;
        if (version.compare(0, prefix.size(), prefix) != 0) continue;
        std::vector<int> numbers;
        if (!versionNumbers(version.substr(prefix.size()), numbers)) {
            // GLIBC_PRIVATE, GLIBC_ABI_DT_RELR (glibc 2.36) and the like tie a
            // file to one build of the C library. The C++ runtime's named
            // versions (CXXABI_TM_1) are as old as the runtime.
            if (prefix != "GLIBC_") return true;
            why = "not a numbered version of the C library (Ubuntu 22.04 LTS has up to " + std::string(limit.newestText) + ")";
            return false;
        }
        if (numbers > limit.newest) {
            why = "newer than " + std::string(limit.newestText) + ", the newest Ubuntu 22.04 LTS has";
            return false;
        }
        return true;
    }
    return true;
}
