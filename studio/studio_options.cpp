#include "studio/studio_options.h"

#include <cstring>

#include "capture/option_values.h"
#include "emberwick_version.h"

const char* studioUsage() {
    return "Usage: emberwick-studio [--size WxH] [--from T] [--paused] [--mute]\n"
           "       emberwick-studio --help | --version\n"
           "\n"
           "Plays the show from the Data folder in the current directory in a window,\n"
           "for the people who make it, and reloads every file of Data that is saved\n"
           "while it runs (shaders, pictures, models, sync tracks, the soundtrack).\n"
           "\n"
           "  --size WxH   window size (default 1280x720)\n"
           "  --from T     start at T seconds of music (default 0)\n"
           "  --paused     start held still (Space plays)\n"
           "  --mute       play without sound, on the same clock\n"
           "  --help       this text\n"
           "  --version    the program's version\n"
           "\n"
           "Keys:\n"
           "  Space               pause / play\n"
           "  Left, Right         one beat back / forward (8 rows)\n"
           "  Shift+Left, Right   one bar (32 rows)\n"
           "  Page Up, Page Down  eight bars back / forward\n"
           "  Home                back to 0\n"
           "  I, O                loop in / out point at the current time\n"
           "  L                   loop between them on / off\n"
           "  H                   show / hide the HUD\n"
           "  Escape              quit\n"
           "A click or drag on the HUD's timeline moves to that time.\n";
}

const char* studioVersion() { return "emberwick-studio " EMBERWICK_VERSION "\n"; }

bool parseStudioOptions(int argc, const char* const* argv, StudioOptions& options, std::string& error) {
    options = StudioOptions{};
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            options.help = true;
            return true;
        }
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            options.version = true;
            return true;
        }

    for (int i = 0; i < argc; ++i) {
        const char* name = argv[i];
        if (std::strcmp(name, "--mute") == 0) {
            options.muted = true;
            continue;
        }
        if (std::strcmp(name, "--paused") == 0) {
            options.paused = true;
            continue;
        }
        bool size = std::strcmp(name, "--size") == 0;
        bool from = std::strcmp(name, "--from") == 0;
        if (!size && !from) {
            error = std::string("unknown option ") + name;
            return false;
        }
        const char* value = i + 1 < argc ? argv[++i] : nullptr;
        if (!value) {
            error = std::string("missing value after ") + name;
            return false;
        }
        if (size && !readSize(value, options.width, options.height)) {
            error = std::string("--size needs WIDTHxHEIGHT, each from 1 to 8192, not \"") + value + "\"";
            return false;
        }
        if (from && (!readNumber(value, options.from) || options.from < 0.0)) {
            error = std::string("--from needs a time of 0 or more seconds, not \"") + value + "\"";
            return false;
        }
    }
    return true;
}
