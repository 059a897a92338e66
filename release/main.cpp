// emberwick-release: the show as party-ready archives for Windows and for a
// stock desktop Linux, each checked against the party's rules before it is
// written.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "emberwick_version.h"
#include "platform/regular_file.h"
#include "release/info_text.h"
#include "release/library_bundle.h"
#include "release/release_archive.h"
#include "release/release_options.h"
#include "release/show_data.h"

namespace {

// 1 MiB, the cap passed to readRegularFile for the info file.
constexpr std::uint64_t kLargestInfoFile = 1 << 20;

// Where the players to pack are: "release-kit" beside this program (a build
// folder), or lib/emberwick/release-kit beside its bin folder (installed).
std::string findKit() {
    char self[PATH_MAX];
    // One byte is kept free because readlink does not terminate the path; on failure the kit is
    // looked for as "release-kit" in the current folder.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "release-kit";
    self[length] = '\0';
    std::string folder(self);
    // The path from /proc/self/exe is absolute, so it contains a "/" and this leaves the program's
    // folder.
    folder.erase(folder.find_last_of('/'));
    struct stat status;
    const std::string beside = folder + "/release-kit";
    if (stat(beside.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return beside;
    // Not checked here; a missing kit shows up when the players cannot be read.
    return folder + "/../lib/emberwick/release-kit";
}

bool exists(const std::string& path) {
    struct stat status;
    // lstat, so a dangling symbolic link at the archive path also counts as already there.
    return lstat(path.c_str(), &status) == 0;
}

void printList(const char* heading, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::printf("%s%s\n", heading, line.c_str());
}

int refuse(const std::vector<std::string>& problems) {
    // stdout is flushed first so the report lines already printed come before the errors on a
    // shared terminal.
    std::fflush(stdout);
    for (const std::string& problem : problems) std::fprintf(stderr, "emberwick-release: %s\n", problem.c_str());
    std::fprintf(stderr, "emberwick-release: no archive written\n");
    // Exit status 1 for a refused release, against 2 for bad options.
    return 1;
}

std::vector<ArchiveFile> archiveFiles(const PlatformBundle& bundle, const ShowDataCheck& data, const std::string& info,
                                      const std::string& infoName) {
    std::vector<ArchiveFile> files;
    // Bundle files and data files are read from disk; the info file alone carries its text with no
    // source path.
    for (const BundleFile& file : bundle.files) files.push_back({file.archivePath, file.sourcePath, "", file.executable});
    // Data files keep the same relative path in the archive as in the current folder.
    for (const std::string& path : data.opened) files.push_back({path, path, "", false});
    files.push_back({infoName, "", info, false});
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    ReleaseOptions options;
    std::string error;
    if (!parseReleaseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "emberwick-release: %s\n%s", error.c_str(), releaseUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(releaseUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("emberwick-release %s\n", EMBERWICK_VERSION);
        return 0;
    }

    const std::string windowsArchive = options.outFolder + "/" + options.name + "-windows-x64.zip";
    const std::string linuxArchive = options.outFolder + "/" + options.name + "-linux-x86_64.tar.gz";
    std::vector<std::string> problems;
    if (!options.overwrite)
        for (const std::string& archive : {windowsArchive, linuxArchive})
            if (exists(archive)) problems.push_back(archive + " is already there (--overwrite replaces it)");

    std::string makers = defaultMakersText();
    if (!options.infoFile.empty()) {
        std::vector<unsigned char> bytes;
        std::string reason;
        // An empty reason with a refusal is taken to mean the file passed the 1 MiB cap.
        if (readRegularFile(options.infoFile.c_str(), bytes, reason, kLargestInfoFile) != FileRefusal::None)
            problems.push_back("the info file " + options.infoFile + ": " + (reason.empty() ? "larger than 1 MiB" : reason));
        else if (bytes.empty())
            problems.push_back("the info file " + options.infoFile + " is empty");
        makers.assign(bytes.begin(), bytes.end());
    }
    // Stops before the data and library checks when the options alone already make the release
    // impossible.
    if (!problems.empty()) return refuse(problems);

    // Data, as the player reads it.
    const ShowDataCheck data = checkShowData();
    std::printf("Data: %zu files the show opens, each read as the player reads it: %d pictures, %d models, "
                "%d material libraries, %d shaders, %d sync tracks, %d soundtrack\n",
                data.opened.size(), data.pictures, data.models, data.materialLibraries, data.shaders, data.tracks,
                data.soundtracks);
    printList("Data: not packed, the show never opens it: ", data.unopened);
    // Problems from the data and both bundles are gathered so one run reports every broken rule.
    problems.insert(problems.end(), data.problems.begin(), data.problems.end());

    // The players with their libraries.
    const std::string kit = findKit();
    const PlatformBundle linuxBundle = gatherLinuxBundle(kit + "/linux-x86_64/emberwick", options.name, systemLibraryFolders());
    const PlatformBundle windowsBundle = gatherWindowsBundle(kit + "/windows-x64", options.name);
    for (const PlatformBundle* bundle : {&linuxBundle, &windowsBundle}) {
        printList("", bundle->checked);
        problems.insert(problems.end(), bundle->problems.begin(), bundle->problems.end());
    }
    if (!problems.empty()) return refuse(problems);

    // An existing folder is accepted; only one level is made.
    if (mkdir(options.outFolder.c_str(), 0777) != 0 && errno != EEXIST)
        return refuse({"cannot make the folder " + options.outFolder + ": " + std::strerror(errno)});

    // Both archives are written and read back before either takes its name.
    struct Planned {
        std::string path;
        ArchiveFormat format;
        std::vector<ArchiveFile> files;
        std::string temporary;
    };
    // Both archives take the same makers' text and name their info file `<name>.txt`.
    Planned planned[] = {
        {windowsArchive, ArchiveFormat::Zip,
         archiveFiles(windowsBundle, data, releaseInfoText(makers, options.name, ReleasePlatform::Windows), options.name + ".txt"), ""},
        {linuxArchive, ArchiveFormat::TarGz,
         archiveFiles(linuxBundle, data, releaseInfoText(makers, options.name, ReleasePlatform::Linux), options.name + ".txt"), ""},
    };
    for (Planned& archive : planned) {
        // writeArchive leaves a temporary file; on any failure every temporary made so far is
        // removed, so nothing half-written stays behind.
        if (!writeArchive(archive.path, archive.format, options.name, archive.files, archive.temporary, error)) {
            for (Planned& written : planned)
                if (!written.temporary.empty()) unlink(written.temporary.c_str());
            return refuse({error});
        }
        std::printf("%s: unpacks into the one folder %s/, %zu files\n", archive.path.c_str(), options.name.c_str(),
                    archive.files.size());
    }
    for (Planned& archive : planned) {
        if (!commitArchive(archive.temporary, archive.path, error)) return refuse({error});
        archive.temporary.clear();
        struct stat status;
        // Only read for the size in the report line.
        stat(archive.path.c_str(), &status);
        std::printf("wrote %s (%lld bytes)\n", archive.path.c_str(), static_cast<long long>(status.st_size));
    }
    return 0;
}
