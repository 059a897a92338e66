// Writes the show's sync tracks, one binary file per track, from the
// choreography text (content/choreography.txt; its syntax is described in
// sync/choreography.h, which reads it).
//
// Usage: make_tracks CHOREOGRAPHY.txt OUTPUT_DIR
// Writes OUTPUT_DIR/sync_<name>.track for each of the 101 track names; every
// name must have a block in the text (one without keys makes a track without
// keys, as the studio saves a track whose keys were all deleted), and no other
// name may appear. Each file is replaced atomically, so a failed run leaves every file
// whole, old or new. Also writes OUTPUT_DIR/choreography.source, the record of
// which text the tracks come from (the text's absolute path), for the studio
// to save edits into.

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "sync/choreography.h"
#include "sync/track_names.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_tracks CHOREOGRAPHY.txt OUTPUT_DIR\n");
        return 2;
    }
    const std::string textPath = argv[1], outputDir = argv[2];
    Choreography choreography;
    std::string error;
    if (!loadChoreography(textPath, choreography, error)) {
        std::fprintf(stderr, "make_tracks: %s\n", error.c_str());
        return 1;
    }

    const std::vector<std::string> names(std::begin(kTrackNames), std::end(kTrackNames));
    std::vector<std::vector<unsigned char>> files;
    std::vector<std::string> faults;
    if (!choreographyTrackFiles(choreography, names, files, faults)) {
        for (const std::string& fault : faults) std::fprintf(stderr, "make_tracks: %s\n", fault.c_str());
        return 1;
    }

    std::error_code made;
    std::filesystem::create_directories(outputDir, made);
    if (made) {
        std::fprintf(stderr, "make_tracks: cannot make %s: %s\n", outputDir.c_str(), made.message().c_str());
        return 1;
    }
    for (std::size_t t = 0; t < names.size(); ++t) {
        const std::vector<unsigned char>& bytes = files[t];
        const std::string path = outputDir + "/sync_" + names[t] + ".track";
        if (!writeFileAtomically(path, bytes.data(), bytes.size(), error)) {
            std::fprintf(stderr, "make_tracks: %s\n", error.c_str());
            return 1;
        }
    }
    if (!writeChoreographyRecord(outputDir, textPath, error)) {
        std::fprintf(stderr, "make_tracks: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
