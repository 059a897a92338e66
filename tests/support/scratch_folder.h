#pragma once

// A folder of the test's own under the system's temporary directory, made the
// current directory while the object lives, with a Data/Shaders folder holding
// the build's GLSL programs. The previous current directory is restored and
// the folder removed when the object goes.

#include <unistd.h>

#include <filesystem>
#include <string>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
        : dir(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()))),
          previous(std::filesystem::current_path()) {
        std::filesystem::create_directories(dir / "Data");
        std::filesystem::copy(std::filesystem::path(EMBERWICK_BINARY_DIR) / "Data" / "Shaders",
                              dir / "Data" / "Shaders", std::filesystem::copy_options::recursive);
        std::filesystem::current_path(dir);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return dir; }

private:
    std::filesystem::path dir, previous;
};
