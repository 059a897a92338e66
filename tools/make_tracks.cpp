// Writes the show's sync tracks, one binary file per track, from the
// choreography text (content/choreography.txt).
//
// Usage: make_tracks CHOREOGRAPHY.txt OUTPUT_DIR
// Writes OUTPUT_DIR/sync_<name>.track for each of the 101 track names; every
// name must be choreographed, and no other name may appear.
//
// Choreography syntax (one statement per line, '#' starts a comment):
//   track <name>                       following keys belong to this track
//   <when> <value> <interpolation>     one key
//   pulse <from> <to> <every> <peak> <rest> <fall> [<interpolation>]
//       a key of value <peak> at <from>, <from> + <every>, ... (before <to>),
//       each falling to <rest> (a hold key) <fall> beats later
//   wave <from> <to> <every> <a> <b> <interpolation>
//       keys alternating <a> and <b> at <from>, <from> + <every>, ... up to
//       and including <to>
// <when> is a beat number (8 rows a beat at 125 BPM; fractions allowed when
// they land on a row) or "r<row>". Interpolations: hold, linear, smooth, ramp
// (the quadratic ease-in). Keys may be written in any order; two keys on the
// same row are an error, since the segment between them would not be finite.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sync/beat_grid.h"
#include "sync/track_names.h"

namespace {

// Interpolation types, as the player reads them.
enum { Hold = 0, Linear = 1 };

struct Key {
    int row;
    float value;
    int type;
};

struct Choreography {
    std::map<std::string, std::vector<Key>> tracks;
    std::string error;
};

bool parseWhen(const std::string& word, int& row) {
    char* end = nullptr;
    if (!word.empty() && word[0] == 'r') {
        long value = std::strtol(word.c_str() + 1, &end, 10);
        if (end == word.c_str() + 1 || *end != '\0') return false;
        row = static_cast<int>(value);
        return true;
    }
    double beat = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0') return false;
    double rows = beat * kRowsPerBeat;
    if (std::fabs(rows - std::round(rows)) > 1e-9) return false;  // between rows
    row = static_cast<int>(std::lround(rows));
    return true;
}

bool parseType(const std::string& word, int& type) {
    static const char* const kNames[] = {"hold", "linear", "smooth", "ramp"};
    for (int i = 0; i < 4; ++i) {
        if (word == kNames[i]) {
            type = i;
            return true;
        }
    }
    return false;
}

bool parseNumber(const std::string& word, double& value) {
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && std::isfinite(value);
}

// Beat counts for the repeating statements: a period of at least one row.
bool parseBeats(const std::string& word, double& beats) {
    return parseNumber(word, beats) && beats * kRowsPerBeat >= 1.0 - 1e-9;
}

std::string rowText(double beats) {
    std::ostringstream text;
    text.precision(10);
    text << beats;
    return text.str();
}

bool readChoreography(const char* path, Choreography& out) {
    std::ifstream in(path);
    if (!in) {
        out.error = std::string("cannot open ") + path;
        return false;
    }
    std::string line;
    std::vector<Key>* current = nullptr;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        out.error = std::string(path) + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;

        if (w[0] == "track") {
            if (w.size() != 2) return fail("track takes one name");
            if (out.tracks.count(w[1])) return fail("track " + w[1] + " appears twice");
            current = &out.tracks[w[1]];
            continue;
        }
        if (!current) return fail("keys before the first track");

        if (w[0] == "pulse") {
            double from, to, every, peak, rest, fall;
            int type = Linear;
            if ((w.size() != 7 && w.size() != 8) || !parseNumber(w[1], from) || !parseNumber(w[2], to) ||
                !parseBeats(w[3], every) || !parseNumber(w[4], peak) || !parseNumber(w[5], rest) ||
                !parseBeats(w[6], fall) || fall >= every || (w.size() == 8 && !parseType(w[7], type)))
                return fail("pulse <from> <to> <every> <peak> <rest> <fall> [<interpolation>]");
            for (double beat = from; beat < to - 1e-9; beat += every) {
                int a, b;
                if (!parseWhen(rowText(beat), a) || !parseWhen(rowText(beat + fall), b))
                    return fail("pulse keys fall between rows");
                current->push_back({a, static_cast<float>(peak), type});
                current->push_back({b, static_cast<float>(rest), Hold});
            }
            continue;
        }
        if (w[0] == "wave") {
            double from, to, every, a, b;
            int type;
            if (w.size() != 7 || !parseNumber(w[1], from) || !parseNumber(w[2], to) || !parseBeats(w[3], every) ||
                !parseNumber(w[4], a) || !parseNumber(w[5], b) || !parseType(w[6], type))
                return fail("wave <from> <to> <every> <a> <b> <interpolation>");
            int index = 0;
            for (double beat = from; beat <= to + 1e-9; beat += every, ++index) {
                int row;
                if (!parseWhen(rowText(beat), row)) return fail("wave keys fall between rows");
                current->push_back({row, static_cast<float>(index % 2 ? b : a), type});
            }
            continue;
        }

        int row, type;
        double value;
        if (w.size() != 3 || !parseWhen(w[0], row) || !parseNumber(w[1], value) || !parseType(w[2], type))
            return fail("expected <beat or r<row>> <value> <hold|linear|smooth|ramp>");
        current->push_back({row, static_cast<float>(value), type});
    }
    return true;
}

void putInt32(std::vector<unsigned char>& out, std::int32_t v) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(u >> (8 * i)));
}

void putFloat(std::vector<unsigned char>& out, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    putInt32(out, static_cast<std::int32_t>(u));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_tracks CHOREOGRAPHY.txt OUTPUT_DIR\n");
        return 2;
    }
    Choreography choreography;
    if (!readChoreography(argv[1], choreography)) {
        std::fprintf(stderr, "make_tracks: %s\n", choreography.error.c_str());
        return 1;
    }

    bool ok = true;
    for (const auto& entry : choreography.tracks) {
        if (std::find_if(kTrackNames, kTrackNames + kTrackCount,
                         [&](const char* n) { return entry.first == n; }) == kTrackNames + kTrackCount) {
            std::fprintf(stderr, "make_tracks: %s is not a track of the show\n", entry.first.c_str());
            ok = false;
        }
    }
    for (const char* name : kTrackNames) {
        auto found = choreography.tracks.find(name);
        if (found == choreography.tracks.end() || found->second.empty()) {
            std::fprintf(stderr, "make_tracks: track %s has no keys\n", name);
            ok = false;
            continue;
        }
        std::vector<Key>& keys = found->second;
        std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.row < b.row; });
        for (std::size_t i = 1; i < keys.size(); ++i) {
            if (keys[i].row == keys[i - 1].row) {
                std::fprintf(stderr, "make_tracks: track %s has two keys on row %d\n", name, keys[i].row);
                ok = false;
            }
        }
    }
    if (!ok) return 1;

    std::filesystem::create_directories(argv[2]);
    for (const char* name : kTrackNames) {
        const std::vector<Key>& keys = choreography.tracks[name];
        std::vector<unsigned char> bytes;
        putInt32(bytes, static_cast<std::int32_t>(keys.size()));
        for (const Key& key : keys) {
            putInt32(bytes, key.row);
            putFloat(bytes, key.value);
            bytes.push_back(static_cast<unsigned char>(static_cast<signed char>(key.type)));
        }
        std::string path = std::string(argv[2]) + "/sync_" + name + ".track";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_tracks: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
