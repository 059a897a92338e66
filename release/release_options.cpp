/*
 * Turns the release tool's command line into ReleaseOptions and holds its help text. Parsing
 * starts from the defaults and reads the arguments in order. Value options take the next argument,
 * flags only set a boolean, and anything else stops with an error. The release name is checked
 * last, whatever other options were given.
 */
#include "release/release_options.h"

namespace {

// A name becomes a folder, a program and two archive names: it must stay one
// plain file name on both systems.
bool isPlainName(const std::string& name) {
    // Up to 64 characters. A leading "." would make a hidden file on Linux, and a leading "-" is
    // refused as well.
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

}  // namespace

bool parseReleaseOptions(const std::vector<std::string>& arguments, ReleaseOptions& options, std::string& error) {
    options = ReleaseOptions();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        std::string* value = nullptr;
        // A repeated option simply overwrites the earlier value.
        if (option == "--name") value = &options.name;
        else if (option == "--info") value = &options.infoFile;
        else if (option == "--out") value = &options.outFolder;
        else if (option == "--overwrite") options.overwrite = true;
        else if (option == "--help" || option == "-h") options.help = true;
        else if (option == "--version") options.version = true;
        else {
            error = "unknown option " + option;
            return false;
        }
        // Flags take no value, so the loop moves on to the next argument.
        if (!value) continue;
        // The value is the next argument whatever it looks like: "--out --overwrite" sets
        // outFolder to "--overwrite". A missing or empty value is an error.
        if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            error = option + " needs a value";
            return false;
        }
        *value = arguments[++i];
    }
    // Checked even with --help or --version, and the default "skyloom" passes.
    if (!isPlainName(options.name)) {
        error = "the name \"" + options.name + "\" is not a plain file name (letters, digits, \".\", \"_\", \"-\"; not starting with \".\" or \"-\")";
        return false;
    }
    return true;
}

const char* releaseUsage() {
    return "Usage: emberwick-release [--name NAME] [--info FILE] [--out DIR] [--overwrite]\n"
           "Makes the show's party-ready archives from the Data folder of the current\n"
           "directory: DIR/NAME-windows-x64.zip and DIR/NAME-linux-x86_64.tar.gz.\n"
           "\n"
           "  --name NAME   the release's name: its folder and its player (default skyloom)\n"
           "  --info FILE   the makers' text for the info file (default: the production's own)\n"
           "  --out DIR     where the archives go (default dist)\n"
           "  --overwrite   replace archives that are already there\n"
           "  --help        this text\n"
           "  --version     the program's name and version\n";
}
