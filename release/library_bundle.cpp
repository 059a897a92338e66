/*
 * Assembles the files of each platform's release and checks them. For Linux it reads the player's
 * ELF data and walks its needed libraries breadth first, classifying each soname as refused, taken
 * from the system, or found in the search folders, bundled under "lib/" and walked in turn. For
 * Windows it indexes the kit folder's DLLs by lower-case name and walks the player's PE imports
 * the same way. Both fill one PlatformBundle whose `problems` lines decide whether the caller
 * writes anything and whose `checked` lines go to the report.
 */
#include "release/library_bundle.h"

#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <set>

#include "platform/regular_file.h"
#include "release/elf_file.h"
#include "release/library_rules.h"
#include "release/pe_file.h"

namespace {

// The run path the Linux player is linked with: its libraries in "lib" beside it.
const std::string kPlayerRunPath = "$ORIGIN/lib";

bool readWhole(const std::string& path, std::vector<unsigned char>& bytes, std::string& reason) {
    // Success only when readRegularFile refuses nothing; `reason` then holds its explanation
    // otherwise.
    return readRegularFile(path.c_str(), bytes, reason) == FileRefusal::None;
}

// Lowers ASCII letters only, independent of locale.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// std::unique removes only adjacent duplicates, so the sort must come first.
void sortUnique(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Where the loader would find `soname` for an x86-64 program: the first
// folder holding an x86-64 ELF file of that name.
bool findLibrary(const std::string& soname, const std::vector<std::string>& folders, std::string& path,
                 std::vector<unsigned char>& bytes) {
    for (const std::string& folder : folders) {
        const std::string candidate = folder + "/" + soname;
        std::string reason;
        ElfFile elf;
        // A file of the right name that is not a readable 64-bit x86-64 ELF file, such as a 32-bit
        // library, is skipped and the later folders are tried; `bytes` keeps the last file read.
        if (readWhole(candidate, bytes, reason) && readElfFile(bytes, elf, reason)) {
            path = candidate;
            return true;
        }
    }
    return false;
}

// The symbol versions `elf` asks of system libraries that the target lacks.
void checkVersions(const std::string& fileName, const ElfFile& elf, PlatformBundle& bundle) {
    for (const ElfVersionNeed& need : elf.versions) {
        std::string why;
        // One problem line per version that fails, so the same version can be reported for several
        // files.
        if (!isSystemVersionAvailable(need.version, why))
            bundle.problems.push_back(fileName + " asks " + need.library + " for " + need.version + ", " + why);
    }
}

}  // namespace

std::vector<std::string> systemLibraryFolders() {
    std::vector<std::string> folders;
    glob_t found = {};
    // When the pattern matches nothing glob fails and only the standard folders are used; of each
    // file only lines starting with "/" count, cut at the first space, tab or "#", so "/opt/x/lib
    // # note" gives "/opt/x/lib".
    if (glob("/etc/ld.so.conf.d/*.conf", 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            std::ifstream file(found.gl_pathv[i]);
            for (std::string line; std::getline(file, line);)
                if (!line.empty() && line[0] == '/') folders.push_back(line.substr(0, line.find_first_of(" \t#")));
        }
    }
    globfree(&found);
    // Appended after the configured folders, so those are searched first.
    for (const char* folder : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64", "/lib", "/usr/lib"})
        folders.push_back(folder);
    return folders;
}

PlatformBundle gatherLinuxBundle(const std::string& player, const std::string& programName,
                                 const std::vector<std::string>& searchFolders) {
    PlatformBundle bundle;
    std::vector<unsigned char> bytes;
    std::string reason;
    ElfFile program;
    if (!readWhole(player, bytes, reason) || !readElfFile(bytes, program, reason)) {
        bundle.problems.push_back("the Linux player " + player + ": " + reason);
        return bundle;
    }
    // The player is always files[0]; the counts below subtract one for it.
    bundle.files.push_back({programName, player, true});
    // An exact comparison with DT_RPATH: a player linked with DT_RUNPATH instead has an empty
    // rpath and is reported.
    if (program.rpath != kPlayerRunPath)
        bundle.problems.push_back("the Linux player's run path is \"" + program.rpath + "\", not \"" + kPlayerRunPath +
                                  "\" (the loader would not find the bundled libraries)");
    checkVersions(programName, program, bundle);

    // Breadth first from the player: a system library ends the walk there
    // (the system brings what it needs); any other is bundled and walked.
    std::deque<std::pair<std::string, std::string>> pending;  // soname, who needs it
    // Each pending soname carries the file that first asked for it, only for the problem messages.
    for (const std::string& soname : program.needed) pending.push_back({soname, programName});
    std::set<std::string> seen;
    int elfFiles = 1, versionsChecked = int(program.versions.size());
    while (!pending.empty()) {
        const auto [soname, neededBy] = pending.front();
        pending.pop_front();
        // A soname is handled once however many files need it, so each problem about it is
        // reported once.
        if (!seen.insert(soname).second) continue;
        std::string why;
        // The refusal check comes before the system check, so a soname matching both is refused.
        if (isRefusedLinuxLibrary(soname, why)) {
            bundle.problems.push_back(neededBy + " needs " + soname + ": " + why);
            continue;
        }
        if (isLinuxSystemLibrary(soname)) {
            bundle.fromSystem.push_back(soname);
            continue;
        }
        std::string path;
        ElfFile library;
        // The second readElfFile gets the parsed ElfFile from the bytes findLibrary left behind.
        if (!findLibrary(soname, searchFolders, path, bytes) || !readElfFile(bytes, library, reason)) {
            bundle.problems.push_back(neededBy + " needs " + soname +
                                      ", which is neither on this machine to bundle nor a part of a stock Linux");
            continue;
        }
        bundle.files.push_back({"lib/" + soname, path, false});
        ++elfFiles;
        versionsChecked += int(library.versions.size());
        checkVersions("lib/" + soname, library, bundle);
        // Per the header, a library with its own DT_RUNPATH does not use the player's run path for
        // its own needs, so "lib/" would not be searched for them.
        if (!library.runpath.empty())
            bundle.problems.push_back("lib/" + soname + " has a run path of its own (\"" + library.runpath +
                                      "\"), so the libraries it needs would not be looked for beside it");
        // Appended at the back, which makes the walk breadth first.
        for (const std::string& next : library.needed) pending.push_back({next, "lib/" + soname});
    }
    sortUnique(bundle.fromSystem);
    bundle.checked.push_back("Linux: " + std::to_string(bundle.files.size() - 1) + " libraries bundled in lib/, " +
                             std::to_string(bundle.fromSystem.size()) + " taken from a stock system");
    // elfFiles counts the player and each bundled library; system libraries are never read, so
    // their versions are not counted.
    bundle.checked.push_back("Linux: " + std::to_string(elfFiles) + " ELF files, " + std::to_string(versionsChecked) +
                             " symbol versions, none newer than GLIBC_2.35, GLIBCXX_3.4.30, CXXABI_1.3.13, GCC_12.0.0");
    bundle.checked.push_back("Linux: the player finds lib/ through its run path " + kPlayerRunPath);
    return bundle;
}

PlatformBundle gatherWindowsBundle(const std::string& folder, const std::string& programName) {
    PlatformBundle bundle;
    // The folder's DLLs by lower-case name, as Windows finds them whatever the case.
    std::map<std::string, std::string> dlls;
    // If the folder cannot be opened the map stays empty, and every import that is not a Windows
    // DLL becomes a problem; names differing only in case keep the last one read.
    if (DIR* directory = opendir(folder.c_str())) {
        while (dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && lowered(name.substr(name.size() - 4)) == ".dll") dlls[lowered(name)] = name;
        }
        closedir(directory);
    }
    const std::string player = folder + "/emberwick.exe";
    std::vector<unsigned char> bytes;
    std::string reason;
    PeFile program;
    if (!readWhole(player, bytes, reason) || !readPeFile(bytes, program, reason)) {
        bundle.problems.push_back("the Windows player " + player + ": " + reason);
        return bundle;
    }
    // Reported, but the walk still goes on so all other problems show up in the same run.
    if (program.isDll || !program.guiProgram)
        bundle.problems.push_back("the Windows player " + player + " is not a Windows GUI program");
    bundle.files.push_back({programName + ".exe", player, true});

    std::deque<std::pair<std::string, std::string>> pending;
    for (const std::string& dll : program.imports) pending.push_back({dll, programName + ".exe"});
    std::set<std::string> seen;
    // Counts import entries of the player and each bundled DLL, duplicates included.
    int imports = int(program.imports.size());
    while (!pending.empty()) {
        const auto [dll, neededBy] = pending.front();
        pending.pop_front();
        // Keyed in lower case, so "KERNEL32.dll" and "kernel32.dll" are handled once.
        if (!seen.insert(lowered(dll)).second) continue;
        const auto beside = dlls.find(lowered(dll));
        // A DLL present in the folder is bundled even when it is also a Windows DLL; only missing
        // ones are checked against the system list.
        if (beside == dlls.end()) {
            if (isWindowsSystemDll(dll))
                bundle.fromSystem.push_back(lowered(dll));
            else
                bundle.problems.push_back(neededBy + " imports " + dll + ", which is neither in " + folder +
                                          " nor a part of Windows");
            continue;
        }
        PeFile library;
        const std::string path = folder + "/" + beside->second;
        if (!readWhole(path, bytes, reason) || !readPeFile(bytes, library, reason)) {
            bundle.problems.push_back(path + ": " + reason);
            continue;
        }
        // The archive uses the file's name as it is on disk, not the spelling the importer used.
        bundle.files.push_back({beside->second, path, false});
        imports += int(library.imports.size());
        for (const std::string& next : library.imports) pending.push_back({next, beside->second});
    }
    // fromSystem was stored lower-cased, so sortUnique also merges spellings that differ only in
    // case.
    sortUnique(bundle.fromSystem);
    bundle.checked.push_back("Windows: " + std::to_string(bundle.files.size() - 1) + " DLLs bundled, " +
                             std::to_string(imports) + " imports checked, " + std::to_string(bundle.fromSystem.size()) +
                             " DLLs taken from Windows");
    return bundle;
}
