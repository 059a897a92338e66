/*
 * Builds the text file shipped in each archive: the makers' text, one blank line, then a fixed
 * platform section naming the program. The Windows copy is rewritten with CRLF line ends; the
 * Linux copy keeps whatever ends the input had.
 */
#include "release/info_text.h"

#include "release/default_makers_text.h"

namespace {

std::string platformText(const std::string& program, ReleasePlatform platform) {
    if (platform == ReleasePlatform::Windows)
        return "Platform\n"
               "  Windows 10 or 11, 64-bit, with the graphics card's OpenGL driver.\n"
               "  Nothing to install: the DLLs it needs are in this folder.\n"
               "\n"
               "How to start it\n"
               "  Run " + program + ".exe from this folder (it reads Data beside it).\n"
               "  Pick a resolution in the dialog and press Start. Escape ends the show.\n";
    return "Platform\n"
           "  Linux x86-64 with glibc 2.35 or newer (Ubuntu 22.04 LTS, Linux Mint 21.3\n"
           "  or later), an OpenGL driver, X11 or XWayland, GTK 3 and ALSA or PulseAudio.\n"
           "  Nothing to install: the other libraries it needs are in lib/.\n"
           "\n"
           "How to start it\n"
           "  In a terminal, in this folder (it reads Data from the current folder):\n"
           "    ./" + program + "\n"
           "  Pick a resolution in the dialog and press Start. Escape ends the show.\n";
}

}  // namespace

std::string releaseInfoText(const std::string& makersText, const std::string& programName, ReleasePlatform platform) {
    std::string text = makersText;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    text += "\n\n" + platformText(programName, platform);
    if (platform == ReleasePlatform::Linux) return text;
    std::string windows;
    // Existing CRs are dropped and one is put before every LF, so mixed input becomes uniform;
    // e.g. "a\r\nb\n" becomes "a\r\nb\r\n".
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') windows += '\r';
        windows += c;
    }
    return windows;
}

const char* defaultMakersText() { return kDefaultMakersText; }
