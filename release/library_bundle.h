#pragma once

#include <string>
#include <vector>

// The files of one platform's release beside Data: the player and every
// library it needs that the target system does not have, found and checked
// against the party's rules (release/library_rules.h).

struct BundleFile {
    std::string archivePath;  // inside the release folder: "skyloom", "lib/libSDL-1.2.so.0", "glew32.dll"
    std::string sourcePath;   // where it is read from
    bool executable = false;
};

struct PlatformBundle {
    std::vector<BundleFile> files;          // the player first, then its libraries in the order found
    std::vector<std::string> fromSystem;    // what it takes from the system, sorted
    std::vector<std::string> checked;       // one line per rule checked, for the report
    std::vector<std::string> problems;      // one line per rule broken; empty when all hold
};

// The folders the dynamic loader of this machine searches, in its order: the
// folders /etc/ld.so.conf.d names, then the standard ones.
std::vector<std::string> systemLibraryFolders();

// The Linux player `player` (built with the run path "$ORIGIN/lib") as
// `programName`, with every library it needs, directly or through another
// bundled library, that is not a stock system's, taken from `searchFolders`
// into "lib/". Checks that each library resolves, that no file asks for a
// symbol version newer than a stock system has, and that the run path finds
// the bundled ones.
PlatformBundle gatherLinuxBundle(const std::string& player, const std::string& programName,
                                 const std::vector<std::string>& searchFolders);

// The Windows player `<folder>/emberwick.exe` as `programName`.exe, with every
// DLL of `folder` it imports, directly or through another of those DLLs.
// Checks that each import is there or a part of Windows, and that the program
// is a 64-bit GUI program.
PlatformBundle gatherWindowsBundle(const std::string& folder, const std::string& programName);
