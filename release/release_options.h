#pragma once

#include <string>
#include <vector>

struct ReleaseOptions {
    std::string name = "skyloom";  // the release folder's and the player's name
    std::string infoFile;          // the makers' text; empty: the production's own
    std::string outFolder = "dist";
    bool overwrite = false;
    bool help = false;
    bool version = false;
};

// Reads the command line (without the program name). False with `error`
// saying what is wrong: an unknown option, a missing value, a name that is
// not a plain file name of letters, digits, ".", "_" and "-".
bool parseReleaseOptions(const std::vector<std::string>& arguments, ReleaseOptions& options, std::string& error);

// The --help text.
const char* releaseUsage();
