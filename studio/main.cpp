// emberwick-studio: the show in a window for the people who make it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "studio/studio_options.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    StudioOptions options;
    std::string error;
    if (!parseStudioOptions(argc - 1, argv + 1, options, error)) {
        std::fprintf(stderr, "emberwick-studio: %s\n%s", error.c_str(), studioUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(studioUsage(), stdout);
        return 0;
    }
    if (!fs::is_directory("Data")) {
        std::fprintf(stderr, "emberwick-studio: no Data folder in %s\n", fs::current_path().string().c_str());
        return 1;
    }
    return 0;
}
