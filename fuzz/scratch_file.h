#pragma once

// A private folder for the files a harness hands to readers that take a path.
// It is made inside $EMBERWICK_FUZZ_SCRATCH when that is set (scripts/fuzz.sh
// sets it and removes the folder afterwards, since libFuzzer may end the
// process without running exit handlers), else in /dev/shm (memory) or the
// temporary folder, and is removed on a normal exit.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline const std::string& scratchFolder() {
    // Never destroyed, so the exit handler below can still use it.
    static const std::string& folder = *new std::string([] {
        const char* given = std::getenv("EMBERWICK_FUZZ_SCRATCH");
        std::string pattern = given && *given ? given
                              : std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                          : std::filesystem::temp_directory_path().string();
        pattern += "/emberwick-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return pattern + "/";
    }());
    return folder;
}

// Writes `size` bytes to the file `name` of the scratch folder; returns its path.
inline std::string writeScratchFile(const char* name, const void* data, std::size_t size) {
    const std::string path = scratchFolder() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

}  // namespace fuzz
