#include "sync/choreography.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "sync/beat_grid.h"
#include "sync/number_text.h"

namespace {

// The interpolation names, indexed by SyncKeyType.
constexpr const char* kInterpolationNames[] = {"hold", "linear", "smooth", "ramp"};
constexpr int kInterpolationCount = 4;

// A bound on the keys one pulse or wave statement makes, so that a mistyped
// range cannot exhaust memory; the show's statements make a few dozen.
constexpr std::size_t kMaxStatementKeys = std::size_t(1) << 20;

// A whole row in beats is an exact decimal only when the beat's row count has
// no prime factors but 2 and 5.
constexpr bool onlyFactorsTwoAndFive(int n) {
    while (n % 2 == 0) n /= 2;
    while (n % 5 == 0) n /= 5;
    return n == 1;
}
static_assert(kRowsPerBeat > 0 && onlyFactorsTwoAndFive(kRowsPerBeat), "rows must be written as exact beats");

// ------------------------------------------------------------ reading

// One line cut into the words before its comment and the comment itself
// ('#' to the end of the line, line ending excluded; empty when none).
void splitLine(const std::string& line, std::vector<std::string>& words, std::string& comment) {
    words.clear();
    comment.clear();
    std::size_t end = line.size();
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) {
        std::size_t commentEnd = line.size();
        if (commentEnd > hash && line[commentEnd - 1] == '\n') --commentEnd;
        if (commentEnd > hash && line[commentEnd - 1] == '\r') --commentEnd;
        comment = line.substr(hash, commentEnd - hash);
        end = hash;
    }
    std::size_t i = 0;
    while (i < end) {
        while (i < end && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t start = i;
        while (i < end && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
}

// A value as the player keeps it, a float: the nearest one, and false for a
// number that would round beyond the largest float.
bool parseValue(const std::string& word, float& value) {
    double number;
    if (!parseNumber(word, number)) return false;
    // Below FLT_MAX + half its last place a number rounds to FLT_MAX; the
    // conversion itself is only defined within the float range.
    const double limit = double(FLT_MAX) + std::ldexp(1.0, FLT_MAX_EXP - FLT_MANT_DIG - 1);
    if (std::fabs(number) >= limit) return false;
    if (number > double(FLT_MAX)) value = FLT_MAX;
    else if (number < -double(FLT_MAX)) value = -FLT_MAX;
    else value = static_cast<float>(number);
    return true;
}

bool parseType(const std::string& word, int& type) {
    for (int i = 0; i < kInterpolationCount; ++i) {
        if (word == kInterpolationNames[i]) {
            type = i;
            return true;
        }
    }
    return false;
}

enum class When { Row, NotAWhen, BetweenRows, BeyondRows };

// A beat number or "r<row>" as a row.
When parseWhen(const std::string& word, int& row) {
    char* end = nullptr;
    if (!word.empty() && word[0] == 'r') {
        errno = 0;
        const long value = std::strtol(word.c_str() + 1, &end, 10);
        if (end == word.c_str() + 1 || *end != '\0') return When::NotAWhen;
        if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return When::BeyondRows;
        row = static_cast<int>(value);
        return When::Row;
    }
    double beat;
    if (!parseNumber(word, beat)) return When::NotAWhen;
    const double rows = beat * kRowsPerBeat;
    if (std::fabs(rows - std::round(rows)) > 1e-9) return When::BetweenRows;
    if (!(std::round(rows) >= double(INT_MIN) && std::round(rows) <= double(INT_MAX))) return When::BeyondRows;
    row = static_cast<int>(std::lround(rows));
    return When::Row;
}

// Beat counts of the repeating statements: a period of at least one row.
bool parseBeats(const std::string& word, double& beats) {
    return parseNumber(word, beats) && beats * kRowsPerBeat >= 1.0 - 1e-9;
}

// A beat reached by repeated addition, written with ten significant digits,
// so that the small errors of the addition vanish before it is read as a row.
std::string repeatedBeatText(double beats) { return formatNumber(beats, NumberNotation::General, 10); }

// The row of a beat a pulse or wave reaches; false with `what` when it lies
// between rows or beyond them.
bool repeatedRow(const char* statement, double beat, int& row, std::string& what) {
    switch (parseWhen(repeatedBeatText(beat), row)) {
        case When::Row: return true;
        case When::BeyondRows: what = std::string(statement) + " keys lie beyond the rows a track can hold"; break;
        default: what = std::string(statement) + " keys fall between rows"; break;
    }
    return false;
}

// The keys of one statement line that is not a `track` line (a key, pulse or
// wave). False with `what` saying what is wrong.
bool parseKeys(const std::vector<std::string>& w, std::vector<SyncKey>& keys, std::string& what) {
    keys.clear();
    if (w[0] == "pulse") {
        double from, to, every, fall;
        float peak, rest;
        int type = Linear;
        if ((w.size() != 7 && w.size() != 8) || !parseNumber(w[1], from) || !parseNumber(w[2], to) ||
            !parseBeats(w[3], every) || !parseValue(w[4], peak) || !parseValue(w[5], rest) ||
            !parseBeats(w[6], fall) || fall >= every || (w.size() == 8 && !parseType(w[7], type))) {
            what = "pulse <from> <to> <every> <peak> <rest> <fall> [<interpolation>]";
            return false;
        }
        for (double beat = from; beat < to - 1e-9; beat += every) {
            int a, b;
            if (!repeatedRow("pulse", beat, a, what) || !repeatedRow("pulse", beat + fall, b, what)) return false;
            if (keys.size() >= kMaxStatementKeys) {
                what = "pulse makes more than " + std::to_string(kMaxStatementKeys) + " keys";
                return false;
            }
            keys.push_back({a, peak, type});
            keys.push_back({b, rest, Hold});
        }
        return true;
    }
    if (w[0] == "wave") {
        double from, to, every;
        float a, b;
        int type;
        if (w.size() != 7 || !parseNumber(w[1], from) || !parseNumber(w[2], to) || !parseBeats(w[3], every) ||
            !parseValue(w[4], a) || !parseValue(w[5], b) || !parseType(w[6], type)) {
            what = "wave <from> <to> <every> <a> <b> <interpolation>";
            return false;
        }
        int index = 0;
        for (double beat = from; beat <= to + 1e-9; beat += every, ++index) {
            int row;
            if (!repeatedRow("wave", beat, row, what)) return false;
            if (keys.size() >= kMaxStatementKeys) {
                what = "wave makes more than " + std::to_string(kMaxStatementKeys) + " keys";
                return false;
            }
            keys.push_back({row, index % 2 ? b : a, type});
        }
        return true;
    }
    int row, type;
    float value;
    if (w.size() != 3 || parseWhen(w[0], row) != When::Row || !parseValue(w[1], value) || !parseType(w[2], type)) {
        what = "expected <beat or r<row>> <value> <hold|linear|smooth|ramp>";
        return false;
    }
    keys.push_back({row, value, type});
    return true;
}

// A key with the line (from 1) of the statement that made it.
struct SourcedKey {
    SyncKey key;
    int line;
};

// ------------------------------------------------------------ writing

std::string beatText(int row) {
    long long rows = row;
    const bool negative = rows < 0;
    if (negative) rows = -rows;
    std::string text = (negative ? "-" : "") + std::to_string(rows / kRowsPerBeat);
    long long rest = rows % kRowsPerBeat;
    if (rest != 0) {
        text += '.';
        while (rest != 0) {  // long division; ends, as the beat has only the factors 2 and 5
            rest *= 10;
            text += char('0' + rest / kRowsPerBeat);
            rest %= kRowsPerBeat;
        }
    }
    return text;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether the text reads back, as the parser reads values, as exactly `value`.
bool readsBackAs(const std::string& text, float value) {
    float read;
    return parseValue(text, read) && sameBits(read, value);
}

// The shortest decimal that reads back as `value` (a finite float): in plain
// notation ("0.25", "-12", "1000") unless its exponent is far from zero
// ("1.5e-9"). Found digit by digit from one significant digit on; the check
// goes through the parser, which rounds to double and then to float.
std::string valueText(float value) {
    std::string text;
    for (int digits = 1; digits <= 17; ++digits) {
        text = formatNumber(value, NumberNotation::Scientific, digits - 1);
        if (readsBackAs(text, value)) break;
    }
    // "-d.ddde+XX" into its sign, digits and exponent.
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::atoi(text.c_str() + e + 1);
    const bool negative = !mantissa.empty() && mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;

    std::string plain;
    if (exponent < -6 || exponent > 15) {
        plain = digits.substr(0, 1);
        if (digits.size() > 1) plain += "." + digits.substr(1);
        plain += "e" + std::to_string(exponent);
    } else if (exponent < 0) {
        plain = "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    } else if (digits.size() <= std::size_t(exponent) + 1) {
        plain = digits + std::string(std::size_t(exponent) + 1 - digits.size(), '0');
    } else {
        plain = digits.substr(0, std::size_t(exponent) + 1) + "." + digits.substr(std::size_t(exponent) + 1);
    }
    return (negative ? "-" : "") + plain;
}

// Appends `field` from `column` on, or after one space where the line
// already reaches that far.
void appendAt(std::string& line, std::size_t column, const std::string& field) {
    line.append(line.size() < column ? column - line.size() : 1, ' ');
    line += field;
}

// A key line in the columns of the hand-written ones: the beat from column 2,
// the value's digits from column 10 (a minus sign before them), the
// interpolation from column 16, a comment from column 28; one space between
// fields that outgrow their columns.
std::string keyLine(const SyncKey& key, const std::string& comment, const std::string& ending) {
    std::string line = "  " + beatText(key.row);
    const std::string value = valueText(key.value);
    appendAt(line, value[0] == '-' ? 9 : 10, value);
    appendAt(line, 16, kInterpolationNames[key.type]);
    if (!comment.empty()) appendAt(line, 28, comment);
    return line + ending;
}

bool endsLine(const std::string& line) { return !line.empty() && line.back() == '\n'; }

std::string lineEnding(const std::string& line) {
    if (!endsLine(line)) return "";
    return line.size() >= 2 && line[line.size() - 2] == '\r' ? "\r\n" : "\n";
}

// Blank and comment-only lines of a replaced block that go before the first
// key at or after `anchor`.
struct AnchoredLines {
    long long anchor;
    std::vector<std::string> lines;
};

// A plain key line of a replaced block.
struct OldKeyLine {
    std::string line;
    SyncKey key;
    std::string comment;
};

// The new lines of a replaced track's block; `keys` sorted by row, no two on
// one row. Layout as rewriteChoreography describes.
std::string rewriteBlock(const Choreography& choreography, const ChoreographyTrack& track,
                         const std::vector<SyncKey>& keys) {
    const std::vector<std::string>& lines = choreography.lines;
    std::string ending = lineEnding(lines[track.firstLine]);
    if (ending.empty()) ending = track.firstLine > 0 ? lineEnding(lines[track.firstLine - 1]) : "\n";

    std::vector<std::string> words;
    std::string comment;
    std::size_t lastStatement = track.firstLine;
    for (std::size_t i = track.firstLine + 1; i < track.endLine; ++i) {
        splitLine(lines[i], words, comment);
        if (!words.empty()) lastStatement = i;
    }

    std::vector<AnchoredLines> anchored;
    std::vector<std::string> pending;
    std::map<int, OldKeyLine> oldKeyLines;
    std::vector<SyncKey> made;
    std::string what;
    for (std::size_t i = track.firstLine + 1; i <= lastStatement; ++i) {
        splitLine(lines[i], words, comment);
        if (words.empty()) {
            pending.push_back(lines[i]);
            continue;
        }
        // Every statement of the block parsed when the text was read.
        if (!parseKeys(words, made, what)) continue;
        const bool plain = words[0] != "pulse" && words[0] != "wave";
        if (!plain && !comment.empty()) pending.push_back("  " + comment + ending);
        if (made.empty()) continue;  // a repetition that makes no key: its lines go with the next statement
        long long anchor = LLONG_MAX;
        for (const SyncKey& key : made) anchor = std::min<long long>(anchor, key.row);
        if (!pending.empty()) anchored.push_back({anchor, std::move(pending)});
        pending.clear();
        if (plain) oldKeyLines[made[0].row] = {lines[i], made[0], comment};
    }
    if (!pending.empty()) anchored.push_back({LLONG_MAX, std::move(pending)});
    std::stable_sort(anchored.begin(), anchored.end(),
                     [](const AnchoredLines& a, const AnchoredLines& b) { return a.anchor < b.anchor; });

    std::vector<std::string> block{lines[track.firstLine]};
    std::size_t next = 0;
    auto emitAnchoredUpTo = [&](long long row) {
        for (; next < anchored.size() && anchored[next].anchor <= row; ++next)
            block.insert(block.end(), anchored[next].lines.begin(), anchored[next].lines.end());
    };
    for (const SyncKey& key : keys) {
        emitAnchoredUpTo(key.row);
        auto old = oldKeyLines.find(key.row);
        if (old == oldKeyLines.end()) {
            block.push_back(keyLine(key, "", ending));
        } else if (sameBits(old->second.key.value, key.value) && old->second.key.type == key.type) {
            block.push_back(old->second.line);
        } else {
            block.push_back(keyLine(key, old->second.comment, ending));
        }
    }
    emitAnchoredUpTo(LLONG_MAX);
    for (std::size_t i = lastStatement + 1; i < track.endLine; ++i) block.push_back(lines[i]);

    // Only the text's last line can lack its ending: the block's last line
    // lacks it then too, and a line that no longer comes last gets one.
    const bool lastUnended = !endsLine(lines[track.endLine - 1]);
    std::string text;
    for (std::size_t i = 0; i < block.size(); ++i) {
        std::string& line = block[i];
        const bool last = i + 1 == block.size();
        if (!endsLine(line) && !(last && lastUnended)) line += ending;
        if (last && lastUnended && endsLine(line)) line.erase(line.size() - lineEnding(line).size());
        text += line;
    }
    return text;
}

// The keys a caller gives for a track, sorted and checked for what the text
// can hold.
bool checkedKeys(const std::string& name, std::vector<SyncKey> keys, std::vector<SyncKey>& sorted,
                 std::string& error) {
    std::stable_sort(keys.begin(), keys.end(), [](const SyncKey& a, const SyncKey& b) { return a.row < b.row; });
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const SyncKey& key = keys[i];
        const std::string where = "track " + name + ": the key on row " + std::to_string(key.row);
        if (key.type < 0 || key.type >= kInterpolationCount) {
            error = where + " has the interpolation type " + std::to_string(key.type) + ", not 0 to 3";
            return false;
        }
        if (!std::isfinite(key.value)) {
            error = where + " has a value that is not a finite number";
            return false;
        }
        if (i > 0 && keys[i - 1].row == key.row) {
            error = "track " + name + " has two keys on row " + std::to_string(key.row);
            return false;
        }
    }
    sorted = std::move(keys);
    return true;
}

// A name that reads back as the one word of a `track` line.
bool writableName(const std::string& name) {
    if (name.empty() || name.find('#') != std::string::npos) return false;
    for (char c : name)
        if (std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// A block of its own at the end of `text` for a track the text has none of:
// after a blank line, its `track` line and its keys (sorted, checked) as
// plain key lines.
void appendBlock(std::string& text, const std::string& name, const std::vector<SyncKey>& keys,
                 const std::string& ending) {
    if (!text.empty() && text.back() != '\n') text += ending;
    const std::size_t lastLine = text.empty() ? 0 : text.rfind('\n', text.size() - 2) + 1;  // npos + 1 is 0
    bool blank = true;
    for (std::size_t i = lastLine; i < text.size(); ++i)
        blank = blank && std::isspace(static_cast<unsigned char>(text[i]));
    if (!blank) text += ending;
    text += "track " + name + ending;
    for (const SyncKey& key : keys) text += keyLine(key, "", ending);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

bool parseChoreography(const std::string& text, const std::string& fileName, Choreography& out,
                       std::string& error) {
    out = Choreography();
    error.clear();
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
        out.lines.push_back(text.substr(start, end - start));
        start = end;
    }

    int lineNumber = 0;
    auto fail = [&](int line, const std::string& what) {
        error = fileName + ":" + std::to_string(line) + ": " + what;
        return false;
    };
    std::vector<std::vector<SourcedKey>> sourced;  // per track
    std::vector<std::string> words;
    std::vector<SyncKey> keys;
    std::string comment, what;
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        lineNumber = int(i) + 1;
        splitLine(out.lines[i], words, comment);
        if (words.empty()) continue;
        if (words[0] == "track") {
            if (words.size() != 2) return fail(lineNumber, "track takes one name");
            if (findChoreographyTrack(out, words[1])) return fail(lineNumber, "track " + words[1] + " appears twice");
            if (!out.tracks.empty()) out.tracks.back().endLine = i;
            ChoreographyTrack track;
            track.name = words[1];
            track.firstLine = i;
            out.tracks.push_back(std::move(track));
            sourced.emplace_back();
            continue;
        }
        if (out.tracks.empty()) return fail(lineNumber, "keys before the first track");
        if (!parseKeys(words, keys, what)) return fail(lineNumber, what);
        for (const SyncKey& key : keys) sourced.back().push_back({key, lineNumber});
    }
    if (!out.tracks.empty()) out.tracks.back().endLine = out.lines.size();

    for (std::size_t t = 0; t < out.tracks.size(); ++t) {
        std::vector<SourcedKey>& list = sourced[t];
        std::stable_sort(list.begin(), list.end(),
                         [](const SourcedKey& a, const SourcedKey& b) { return a.key.row < b.key.row; });
        for (std::size_t k = 1; k < list.size(); ++k) {
            if (list[k].key.row != list[k - 1].key.row) continue;
            std::string other = list[k].line == list[k - 1].line
                                    ? std::string()
                                    : " (the other on line " + std::to_string(list[k - 1].line) + ")";
            return fail(list[k].line, "track " + out.tracks[t].name + " has two keys on row " +
                                          std::to_string(list[k].key.row) + other);
        }
        out.tracks[t].keys.reserve(list.size());
        for (const SourcedKey& s : list) out.tracks[t].keys.push_back(s.key);
    }
    return true;
}

bool loadChoreography(const std::string& path, Choreography& out, std::string& error) {
    std::vector<unsigned char> bytes;
    std::string reason;
    if (readRegularFile(path.c_str(), bytes, reason) != FileRefusal::None) {
        out = Choreography();
        error = "cannot open " + path + ": " + reason;
        return false;
    }
    return parseChoreography(std::string(bytes.begin(), bytes.end()), path, out, error);
}

const ChoreographyTrack* findChoreographyTrack(const Choreography& choreography, const std::string& name) {
    for (const ChoreographyTrack& track : choreography.tracks)
        if (track.name == name) return &track;
    return nullptr;
}

bool rewriteChoreography(const Choreography& choreography,
                         const std::map<std::string, std::vector<SyncKey>>& replacedKeys, std::string& text,
                         std::string& error) {
    error.clear();
    std::vector<std::vector<SyncKey>> replacement(choreography.tracks.size());
    std::vector<bool> replaced(choreography.tracks.size(), false);
    std::vector<std::pair<std::string, std::vector<SyncKey>>> added;
    for (const auto& [name, keys] : replacedKeys) {
        const ChoreographyTrack* track = findChoreographyTrack(choreography, name);
        if (!track) {
            if (!writableName(name)) {
                error = "the track name \"" + name + "\" cannot be written into the choreography";
                return false;
            }
            added.emplace_back(name, std::vector<SyncKey>());
            if (!checkedKeys(name, keys, added.back().second, error)) return false;
            continue;
        }
        const std::size_t index = std::size_t(track - choreography.tracks.data());
        if (!checkedKeys(name, keys, replacement[index], error)) return false;
        replaced[index] = true;
    }

    std::string result;
    std::size_t line = 0;
    auto copyLinesUpTo = [&](std::size_t end) {
        for (; line < end; ++line) result += choreography.lines[line];
    };
    for (std::size_t t = 0; t < choreography.tracks.size(); ++t) {
        if (!replaced[t]) continue;
        const ChoreographyTrack& track = choreography.tracks[t];
        copyLinesUpTo(track.firstLine);
        result += rewriteBlock(choreography, track, replacement[t]);
        line = track.endLine;
    }
    copyLinesUpTo(choreography.lines.size());
    if (!added.empty()) {
        std::string ending = choreography.lines.empty() ? "" : lineEnding(choreography.lines[0]);
        if (ending.empty()) ending = "\n";
        for (const auto& [name, keys] : added) appendBlock(result, name, keys, ending);
    }
    text = std::move(result);
    return true;
}

std::vector<unsigned char> encodeTrackFile(const std::vector<SyncKey>& keys) {
    std::vector<unsigned char> bytes;
    bytes.reserve(4 + 9 * keys.size());
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(keys.size()));
    for (const SyncKey& key : keys) {
        put32(static_cast<std::uint32_t>(key.row));
        std::uint32_t bits;
        std::memcpy(&bits, &key.value, sizeof bits);
        put32(bits);
        bytes.push_back(static_cast<unsigned char>(static_cast<signed char>(key.type)));
    }
    return bytes;
}

bool choreographyTrackFiles(const Choreography& choreography, const std::vector<std::string>& names,
                            std::vector<std::vector<unsigned char>>& files, std::vector<std::string>& faults) {
    files.clear();
    faults.clear();
    for (const ChoreographyTrack& track : choreography.tracks)
        if (std::find(names.begin(), names.end(), track.name) == names.end())
            faults.push_back(track.name + " is not a track of the show");
    for (const std::string& name : names) {
        const ChoreographyTrack* track = findChoreographyTrack(choreography, name);
        if (!track) faults.push_back("the text has no track " + name);
        else files.push_back(encodeTrackFile(track->keys));
    }
    if (!faults.empty()) files.clear();
    return faults.empty();
}

bool writeChoreographyRecord(const std::string& trackFolder, const std::string& textPath, std::string& error) {
    const std::string recordPath = joinPath(trackFolder, kChoreographyRecordName);
    std::error_code failure;
    std::filesystem::path absolute = std::filesystem::absolute(textPath, failure);
    if (!failure) absolute = std::filesystem::weakly_canonical(absolute, failure);
    if (failure) {
        error = "cannot write " + recordPath + ": cannot find the absolute path of " + textPath + ": " +
                failure.message();
        return false;
    }
    const std::string line = absolute.string();
    if (line.find('\n') != std::string::npos) {
        error = "cannot write " + recordPath + ": the path " + textPath + " holds a line break";
        return false;
    }
    const std::string content = line + "\n";
    return writeFileAtomically(recordPath, content.data(), content.size(), error);
}

bool readChoreographyRecord(const std::string& trackFolder, std::string& textPath, std::string& error) {
    textPath.clear();
    error.clear();
    const std::string recordPath = joinPath(trackFolder, kChoreographyRecordName);
    std::vector<unsigned char> bytes;
    std::string reason;
    // A path is far shorter; anything longer is no record of ours.
    if (readRegularFile(recordPath.c_str(), bytes, reason, 65536) != FileRefusal::None) {
        error = "cannot open " + recordPath + ": " + reason;
        return false;
    }
    std::string text(bytes.begin(), bytes.end());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) {
        error = recordPath + ": holds no path";
        return false;
    }
    if (text.find('\n') != std::string::npos || text.find('\0') != std::string::npos) {
        error = recordPath + ": holds more than one line";
        return false;
    }
    if (text[0] != '/') {
        error = recordPath + ": holds no absolute path";
        return false;
    }
    textPath = std::move(text);
    return true;
}

const char* interpolationName(int type) {
    return type >= 0 && type < kInterpolationCount ? kInterpolationNames[type] : "unknown";
}
