/*
 * Saves and restores where the maker left off, as plain text lines in one file per Data folder.
 * studioStatePath builds the file name from the state folder and a hash of the Data folder.
 * formatStudioState writes a fixed header, the folder's path and one keyword line per value.
 * parseStudioState checks the header and the path, then fills a fresh StudioState that is copied
 * out only if every known line reads. Load stats the file, reads it with a size cap and parses it;
 * save makes the folders and writes the file atomically.
 */
#include "studio/studio_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "sync/number_text.h"

namespace {

// A file whose first line differs in any way is refused whole by parseStudioState.
constexpr char kFirstLine[] = "emberwick-studio state 1";

// FNV-1a, 64 bits: a short, steady file name for a folder's path.
std::uint64_t pathHash(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Each byte of the path feeds the hash in order, so the same path always gives the same file
    // name; a collision is caught by the `data` line stored inside.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string stateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Only absolute values count: a relative XDG_STATE_HOME falls through to HOME, and neither
    // gives an empty folder, which studioStatePath passes on as an empty path.
    if (state && state[0] == '/') return std::string(state) + "/emberwick/studio";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/emberwick/studio";
    return "";
}

bool readTime(std::istringstream& in, double& value) {
    std::string word;
    double read = 0.0;
    if (!(in >> word) || !parseNumber(word, read) || read < 0.0) return false;
    value = read;
    return true;
}

std::string timeText(double seconds) { return formatNumber(seconds, NumberNotation::Fixed, 9); }

bool readFlag(std::istringstream& in, bool& value) {
    int read = 0;
    // Only 0 or 1 pass, so a line like "hud yes" or "looping 2" rejects the whole file.
    if (!(in >> read) || (read != 0 && read != 1)) return false;
    value = read == 1;
    return true;
}

std::string bookmarksText(const std::vector<int>& rows) {
    // With no bookmarks there is no line at all; parsing then leaves the list empty.
    if (rows.empty()) return "";
    std::string text = "bookmarks";
    for (int row : rows) text += " " + std::to_string(row);
    return text + "\n";
}

// Whole rows from 0, to the end of the line.
bool readBookmarks(std::istringstream& in, std::vector<int>& rows) {
    std::string word;
    while (in >> word) {
        // At most 10 plain digits, so stoll cannot overflow and signs are refused; "2147483648"
        // passes here but fails the INT32_MAX check below.
        if (word.empty() || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos) return false;
        const long long row = std::stoll(word);
        if (row > INT32_MAX) return false;
        rows.push_back(int(row));
    }
    return true;
}

// Makes `folder` and its parents (0700 where it makes them).
bool makeFolders(const std::string& folder, std::string& error) {
    // The search starts after the leading slash, so "/a/b" makes "/a" and then "/a/b"; the last
    // pass, with slash at npos, takes the whole folder and ends the loop.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // EEXIST is accepted, so parents that already exist are passed over.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

}  // namespace

std::string studioStatePath(const std::string& dataFolder) {
    const std::string folder = stateFolder();
    if (folder.empty()) return "";
    char name[32];
    // 16 hex digits plus ".state" and the terminator fit in the 32 bytes.
    std::snprintf(name, sizeof name, "%016llx.state", (unsigned long long)pathHash(dataFolder));
    return folder + "/" + name;
}

std::string formatStudioState(const StudioState& state, const std::string& dataFolder) {
    auto flag = [](bool on) { return on ? "1" : "0"; };
    // The bookmarks line comes last and only when there are bookmarks.
    return std::string(kFirstLine) + "\ndata " + dataFolder + "\ntime " + timeText(state.seconds) + "\nloop-in " +
           flag(state.hasLoopIn) + " " + timeText(state.loopIn) + "\nloop-out " + flag(state.hasLoopOut) + " " +
           timeText(state.loopOut) + "\nlooping " + flag(state.looping) + "\nhud " + flag(state.hudShown) + "\n" +
           bookmarksText(state.bookmarks);
}

bool parseStudioState(const std::string& text, const std::string& dataFolder, StudioState& state) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kFirstLine) return false;
    // The stored path must match exactly, so a hash collision between two folders reads as no
    // state.
    if (!std::getline(lines, line) || line != "data " + dataFolder) return false;
    // Lines left out of the file keep these defaults, e.g. the HUD shown.
    StudioState read;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        bool ok = true;
        if (word == "time") ok = readTime(in, read.seconds);
        else if (word == "loop-in") ok = readFlag(in, read.hasLoopIn) && readTime(in, read.loopIn);
        else if (word == "loop-out") ok = readFlag(in, read.hasLoopOut) && readTime(in, read.loopOut);
        else if (word == "looping") ok = readFlag(in, read.looping);
        else if (word == "hud") ok = readFlag(in, read.hudShown);
        else if (word == "bookmarks") ok = readBookmarks(in, read.bookmarks);
        // One bad known line rejects the file, and `state` stays as the caller passed it.
        if (!ok) return false;
    }
    state = read;
    return true;
}

bool loadStudioState(const std::string& dataFolder, StudioState& state, std::string& error) {
    error.clear();
    const std::string path = studioStatePath(dataFolder);
    if (path.empty()) return false;
    struct stat status {};
    // Only a missing file is silent; any other stat failure goes on to the read, which reports it
    // in `error`.
    if (stat(path.c_str(), &status) != 0 && errno == ENOENT) return false;  // no state yet: nothing to tell
    std::vector<unsigned char> bytes;
    std::string reason;
    // The cap, 64 KiB, refuses a huge file before any of it is parsed.
    constexpr std::uint64_t kLargest = 64 * 1024;  // a state is a few lines
    if (readRegularFile(path.c_str(), bytes, reason, kLargest) != FileRefusal::None) {
        error = "cannot read " + path + ": " + reason;
        return false;
    }
    if (!parseStudioState(std::string(bytes.begin(), bytes.end()), dataFolder, state)) {
        error = path + " holds no state of " + dataFolder;
        return false;
    }
    return true;
}

bool saveStudioState(const std::string& dataFolder, const StudioState& state, std::string& error) {
    const std::string path = studioStatePath(dataFolder);
    if (path.empty()) {
        error = "neither XDG_STATE_HOME nor HOME names a folder";
        return false;
    }
    // The path always holds a slash, because the state folder is absolute, so this cut leaves the
    // folder part.
    if (!makeFolders(path.substr(0, path.rfind('/')), error)) return false;
    const std::string text = formatStudioState(state, dataFolder);
    // The file is written whole in one atomic step, so a crash leaves the old state or the new
    // one.
    return writeFileAtomically(path, text.data(), text.size(), error);
}
