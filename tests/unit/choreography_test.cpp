// The choreography text: parsing, rewriting edited tracks into it, the track
// file bytes made from it, and the build's record of which text it was.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sync/choreography.h"

namespace fs = std::filesystem;

// Values are compared bit for bit, so −0 differs from 0. The round-trip checks rely on this to
// show a rewrite keeps the sign of zero.
bool operator==(const SyncKey& a, const SyncKey& b) {
    return a.row == b.row && std::memcmp(&a.value, &b.value, sizeof a.value) == 0 && a.type == b.type;
}

// Lets gtest print keys as {row, value, type} in failure messages.
std::ostream& operator<<(std::ostream& out, const SyncKey& key) {
    return out << "{" << key.row << ", " << key.value << ", " << key.type << "}";
}

namespace {

using Keys = std::vector<SyncKey>;

// Binary mode keeps CR LF, so the text can be compared byte for byte with what a rewrite produces.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// EMBERWICK_SOURCE_DIR is a string macro given at compile time. The show's text must exist under
// it for ShowChoreography to run.
const std::string kShowText = std::string(EMBERWICK_SOURCE_DIR) + "/content/choreography.txt";

// Parses under the name "t.txt", the file name the expected errors begin with. A failure is
// recorded but the test goes on with what was filled in.
Choreography parsed(const std::string& text) {
    Choreography choreography;
    std::string error;
    EXPECT_TRUE(parseChoreography(text, "t.txt", choreography, error)) << error;
    return choreography;
}

std::string rewritten(const Choreography& choreography, const std::map<std::string, Keys>& keys) {
    std::string text, error;
    EXPECT_TRUE(rewriteChoreography(choreography, keys, text, error)) << error;
    return text;
}

// The lines of a track's block that hold a statement.
std::size_t statementLines(const Choreography& choreography, const ChoreographyTrack& track) {
    // Starts after the track line and counts each line whose first word does not begin with '#'.
    // Blank lines have no first word and are not counted.
    std::size_t count = 0;
    for (std::size_t i = track.firstLine + 1; i < track.endLine; ++i) {
        std::istringstream words(choreography.lines[i]);
        std::string first;
        if (words >> first && first[0] != '#') ++count;
    }
    return count;
}

bool usesRepetition(const Choreography& choreography, const ChoreographyTrack& track) {
    // Starts at the track line itself and looks at each line's first word; a single pulse or wave
    // line makes the track repeated.
    for (std::size_t i = track.firstLine; i < track.endLine; ++i) {
        std::istringstream words(choreography.lines[i]);
        std::string first;
        words >> first;
        if (first == "pulse" || first == "wave") return true;
    }
    return false;
}

// Lines keep their own endings, so joining every line gives back the text byte for byte.
std::string joined(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) text += lines[i];
    return text;
}

TEST(ChoreographyParse, StatementsMakeTheseKeys) {
    struct Case {
        const char* what;
        std::string body;  // after "track a\n"
        Keys keys;
    };
    // A beat is 8 rows: 12.5 → 100, 0.125 → 1 and −0.5 → −4; "r" gives a row directly, and keys
    // come out sorted by row. A pulse places peaks from <from> while before <to>, each followed by
    // a Hold rest <fall> later: pulse 4 6 1 0.7 0 0.875 gives peaks at rows 32 and 40 and rests at
    // 39 and 47. A wave alternates <a> and <b> up to and including <to>: every 0.375 beats from
    // row 8 gives 8, 11 and 14.
    const Case cases[] = {
        {"beats, fractions of a beat", "  0 1 linear\n  12.5 2 hold\n  0.125 -3 smooth\n  -0.5 4 ramp\n",
         {{-4, 4, Quadratic}, {0, 1, Linear}, {1, -3, Smooth}, {100, 2, Hold}}},
        {"rows", "  r5 0.5 smooth\n  r-3 1 ramp\n  r+7 2 hold\n", {{-3, 1, Quadratic}, {5, 0.5f, Smooth}, {7, 2, Hold}}},
        {"values become the nearest float", "  0 0.1 hold\n  1 1e-3 hold\n",
         {{0, 0.1f, Hold}, {8, 0.001f, Hold}}},
        {"comments, tabs and CRLF", "# a comment\r\n\t2\t3\thold\t# on a key\r\n  1 2 linear#tight\r\n",
         {{8, 2, Linear}, {16, 3, Hold}}},
        {"pulse: peaks while before <to>, each falling back", "  pulse 4 6 1 0.7 0 0.875\n",
         {{32, 0.7f, Linear}, {39, 0, Hold}, {40, 0.7f, Linear}, {47, 0, Hold}}},
        {"pulse with its interpolation, sorted among keys", "  5 9 hold\n  pulse 4 5 1 1 0.5 0.5 smooth\n",
         {{32, 1, Smooth}, {36, 0.5f, Hold}, {40, 9, Hold}}},
        {"pulse that makes nothing", "  0 1 hold\n  pulse 6 6 1 1 0 0.5\n", {{0, 1, Hold}}},
        {"wave: alternating, <to> included", "  wave 0 2 1 1 -1 smooth\n",
         {{0, 1, Smooth}, {8, -1, Smooth}, {16, 1, Smooth}}},
        {"wave by fractions of a beat", "  wave 1 2 0.375 0.25 0.75 linear\n",
         {{8, 0.25f, Linear}, {11, 0.75f, Linear}, {14, 0.25f, Linear}}},
        {"a track without keys", "", {}},
    };
    // Every body goes under a single "track a" line, so exactly one track is expected.
    for (const Case& c : cases) {
        Choreography choreography;
        std::string error;
        ASSERT_TRUE(parseChoreography("track a\n" + c.body, "t.txt", choreography, error)) << c.what << ": " << error;
        ASSERT_EQ(choreography.tracks.size(), 1u) << c.what;
        EXPECT_EQ(choreography.tracks[0].keys, c.keys) << c.what;
    }
}

TEST(ChoreographyParse, FaultsNameTheFileAndLine) {
    const std::string keyForm = "expected <beat or r<row>> <value> <hold|linear|smooth|ramp>";
    const std::string pulseForm = "pulse <from> <to> <every> <peak> <rest> <fall> [<interpolation>]";
    const std::string waveForm = "wave <from> <to> <every> <a> <b> <interpolation>";
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"# fine\n  0 1 hold\n", "t.txt:2: keys before the first track"},
        {"track\n", "t.txt:1: track takes one name"},
        {"track a b\n", "t.txt:1: track takes one name"},
        {"track a\n  0 1 hold\ntrack b\n  0 1 hold\ntrack a\n", "t.txt:5: track a appears twice"},
        {"track a\n  0 1 bounce\n", "t.txt:2: " + keyForm},
        {"track a\n  0 1\n", "t.txt:2: " + keyForm},
        {"track a\n  0.1 1 hold\n", "t.txt:2: " + keyForm},  // between rows
        {"track a\n  r1.5 1 hold\n", "t.txt:2: " + keyForm},
        {"track a\n  r3000000000 1 hold\n", "t.txt:2: " + keyForm},
        {"track a\n  300000000 1 hold\n", "t.txt:2: " + keyForm},  // beyond the rows
        {"track a\n  0 nan hold\n", "t.txt:2: " + keyForm},
        {"track a\n  0 1e39 hold\n", "t.txt:2: " + keyForm},  // beyond a float
        {"track a\n  Hold 1 hold\n", "t.txt:2: " + keyForm},
        {"track a\n  pulse 0 4 1 1 0 1\n", "t.txt:2: " + pulseForm},      // falls no sooner than the next peak
        {"track a\n  pulse 0 4 0.1 1 0 0.05\n", "t.txt:2: " + pulseForm},  // a period under a row
        {"track a\n  pulse 0 4 1 1 0 0.5 bounce\n", "t.txt:2: " + pulseForm},
        {"track a\n  pulse 0.0625 4 1 1 0 0.5\n", "t.txt:2: pulse keys fall between rows"},
        {"track a\n  pulse 0 4 1 1 0 0.0625\n", "t.txt:2: " + pulseForm},  // a fall under a row
        {"track a\n  pulse 268435455 268435457 1 1 0 0.5\n", "t.txt:2: pulse keys lie beyond the rows a track can hold"},
        {"track a\n  wave 0 4 1 1 0\n", "t.txt:2: " + waveForm},
        {"track a\n  wave 0 1 0.2 1 0 hold\n", "t.txt:2: wave keys fall between rows"},
        {"track a\n  wave 0 1e9 0.125 0 1 hold\n", "t.txt:2: wave makes more than 1048576 keys"},
        {"track a\n  0 1 hold\n  r0 2 hold\n", "t.txt:3: track a has two keys on row 0 (the other on line 2)"},
        {"track a\n  pulse 0 2 1 1 0 0.5\n\n  1 5 hold\n", "t.txt:4: track a has two keys on row 8 (the other on line 2)"},
        {"track a\n  1 5 hold\ntrack b\r\n  bad\r\n", "t.txt:4: " + keyForm},
    };
    // Each message is "file:line: text", with lines counted from 1 and a CR LF ending counting as
    // one line.
    for (const Case& c : cases) {
        Choreography choreography;
        std::string error;
        EXPECT_FALSE(parseChoreography(c.text, "t.txt", choreography, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ChoreographyParse, KeepsEveryLineAndWhereEachTrackLies) {
    const std::string text = "# head\n\ntrack a   # first\n  0 1 hold\n\n# next\ntrack b\r\n  r1 2 linear";
    const Choreography choreography = parsed(text);
    // Each line keeps its own ending, and the last one keeps its lack of one.
    const std::vector<std::string> lines = {"# head\n", "\n",       "track a   # first\n", "  0 1 hold\n",
                                            "\n",       "# next\n", "track b\r\n",         "  r1 2 linear"};
    EXPECT_EQ(choreography.lines, lines);
    ASSERT_EQ(choreography.tracks.size(), 2u);
    EXPECT_EQ(choreography.tracks[0].name, "a");
    EXPECT_EQ(choreography.tracks[0].firstLine, 2u);
    // A block runs from its track line up to the next track line, so "# next" and the blank line
    // before it belong to track a.
    EXPECT_EQ(choreography.tracks[0].endLine, 6u);
    EXPECT_EQ(choreography.tracks[1].name, "b");
    EXPECT_EQ(choreography.tracks[1].firstLine, 6u);
    EXPECT_EQ(choreography.tracks[1].endLine, 8u);
    EXPECT_EQ(findChoreographyTrack(choreography, "b"), &choreography.tracks[1]);
    EXPECT_EQ(findChoreographyTrack(choreography, "c"), nullptr);
}

// How a replaced block is laid out: kept lines, new lines in the columns of
// the hand-written ones, comments where they were.
TEST(ChoreographyRewrite, LaysOutAReplacedBlock) {
    // As the expected text shows, a line whose key is unchanged stays byte for byte. A line whose
    // row stays but whose key changes keeps its trailing comment. A line whose row is gone leaves,
    // comment and all. The pulse line becomes its comment on a line of its own, followed by plain
    // keys.
    const std::string text =
        "# intro\n"
        "track a            # the track's comment\n"
        "  # before the first key\n"
        "  0       0.0   hold\n"
        "  4       1.0   linear      # the rise\n"
        "  2       0.5   hold        # goes\n"
        "\n"
        "  # the drop\n"
        "  8       2.0   hold\n"
        "  pulse 12 14 1   0.5 0.0 0.5 linear   # beats\n"
        "\n"
        "# ---- next section\n"
        "track b\n"
        "  0 1 hold\n";
    // New lines follow the columns of the hand-written ones, with a minus sign placed one column
    // left of them, as in "6.25   -0.25". A beat too wide for its column, such as 268435455.875,
    // is followed by a single space.
    const std::string expected =
        "# intro\n"
        "track a            # the track's comment\n"
        "  # before the first key\n"
        "  0       0.0   hold\n"
        "  4       1.5   smooth      # the rise\n"
        "  6.25   -0.25  linear\n"
        "\n"
        "  # the drop\n"
        "  8       2.0   hold\n"
        "  # beats\n"
        "  12.5    0.5   linear\n"
        "  268435455.875 123456790 ramp\n"
        "\n"
        "# ---- next section\n"
        "track b\n"
        "  0 1 hold\n";
    // The keys are given out of order, and the rewrite sorts them by row. Row INT_MAX is
    // 2147483647 / 8 = 268435455.875 beats, and Quadratic is written as ramp.
    const Keys keys = {{64, 2, Hold},      {50, -0.25f, Linear}, {0, 0, Hold}, {INT_MAX, 123456789.0f, Quadratic},
                       {32, 1.5f, Smooth}, {100, 0.5f, Linear}};
    EXPECT_EQ(rewritten(parsed(text), {{"a", keys}}), expected);
}

// New lines take the CR LF of the block. The missing newline after the last line stays missing,
// now after the last key line.
TEST(ChoreographyRewrite, KeepsLineEndingsAndAMissingLastNewline) {
    const Choreography choreography = parsed("track a\r\n  0 1 hold\r\n  1 2 hold");
    EXPECT_EQ(rewritten(choreography, {{"a", {{0, 1, Hold}, {16, 3, Linear}}}}),
              "track a\r\n  0 1 hold\r\n  2       3     linear");
    // A text with no line ending to copy gets "\n". Row −1 is written as −0.125 beats.
    EXPECT_EQ(rewritten(parsed("track a"), {{"a", {{-1, 1, Hold}}}}), "track a\n  -0.125  1     hold");
}

// Beats are exact and values the shortest decimal that reads back as the
// same float, through the same parser.
TEST(ChoreographyRewrite, WritesExactBeatsAndShortestValues) {
    // Rows are whole eighths, so each beat has an exact decimal: INT_MIN / 8 = −268435456. 1/3 as
    // a float needs the nine digits 0.33333334 to read back the same.
    struct Case {
        SyncKey key;
        std::string beat, value;
    };
    const Case cases[] = {
        {{0, 0.1f, Hold}, "0", "0.1"},
        {{97, 1.0f, Hold}, "12.125", "1"},
        {{-1, -0.6f, Hold}, "-0.125", "-0.6"},
        {{INT_MIN, 1.0f / 3, Hold}, "-268435456", "0.33333334"},
        {{4, 1e-7f, Hold}, "0.5", "1e-7"},
        {{12, -0.0f, Hold}, "1.5", "-0"},
        {{8, 16777216.0f, Hold}, "1", "16777216"},
        {{8, 3e20f, Hold}, "1", "3e20"},
        {{8, FLT_MAX, Hold}, "1", "3.4028235e38"},
        {{8, FLT_TRUE_MIN, Hold}, "1", "1e-45"},
    };
    const Choreography choreography = parsed("track a\n");
    for (const Case& c : cases) {
        const std::string text = rewritten(choreography, {{"a", {c.key}}});
        // The key line is what follows the first newline, and its first two words are the beat and
        // the value.
        std::istringstream line(text.substr(text.find('\n') + 1));
        std::string beat, value;
        line >> beat >> value;
        EXPECT_EQ(beat, c.beat) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
        // Reading the text back must give the same key bit for bit, so "-0" has to stay negative
        // zero.
        EXPECT_EQ(parsed(text).tracks[0].keys, Keys{c.key}) << text;
    }

    // Any float at all reads back as itself.
    std::mt19937 random(20261213);
    // A fixed seed makes every run draw the same values. NaN and infinities are skipped because a
    // rewrite refuses them.
    Keys many;
    for (int row = 0; many.size() < 20000; ++row) {
        const std::uint32_t bits = random();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // Rows rise by one, so no two keys share a row, and row % 4 cycles through all four
        // interpolation types.
        if (std::isfinite(value)) many.push_back({row, value, row % 4});
    }
    EXPECT_EQ(parsed(rewritten(choreography, {{"a", many}})).tracks[0].keys, many);
}

TEST(ChoreographyRewrite, RefusesKeysTheTextCannotHold) {
    struct Case {
        std::map<std::string, Keys> keys;
        std::string error;
    };
    // A name with a space or one starting with '#' could not be read back as a track line. Rows
    // must be unique, types must be 0 to 3, and values must be finite.
    const Case cases[] = {
        {{{"c d", {}}}, "the track name \"c d\" cannot be written into the choreography"},
        {{{"#c", {{0, 1, Hold}}}}, "the track name \"#c\" cannot be written into the choreography"},
        {{{"a", {{8, 1, Hold}, {0, 1, Hold}, {8, 2, Linear}}}}, "track a has two keys on row 8"},
        {{{"a", {{8, 1, 4}}}}, "track a: the key on row 8 has the interpolation type 4, not 0 to 3"},
        {{{"a", {{8, 1, -1}}}}, "track a: the key on row 8 has the interpolation type -1, not 0 to 3"},
        {{{"a", {{8, NAN, Hold}}}}, "track a: the key on row 8 has a value that is not a finite number"},
        {{{"a", {{8, -INFINITY, Hold}}}}, "track a: the key on row 8 has a value that is not a finite number"},
    };
    const Choreography choreography = parsed("track a\n  0 1 hold\ntrack b\n  0 1 hold\n");
    for (const Case& c : cases) {
        // The output keeps its old content when rewriting fails.
        std::string text = "untouched", error;
        EXPECT_FALSE(rewriteChoreography(choreography, c.keys, text, error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(text, "untouched");
    }
}

// A track without keys is its block's `track` line; a track the text lacks
// gets a block at the end. Both read back as exactly the keys given.
TEST(ChoreographyRewrite, EmptiesBlocksAndAddsMissingOnes) {
    struct Case {
        const char* what;
        std::string text;
        std::map<std::string, Keys> keys;
        std::string expected;
    };
    // Emptying a block keeps its track line, comment lines and blank lines and drops only the key
    // lines. Missing tracks are appended in map order (b before c), each after a blank line, using
    // the text's line ending. A last line without a newline gets one first, and an empty text gets
    // no blank line.
    const Case cases[] = {
        {"every key deleted", "track a   # lead\n  # the rise\n  0 1 hold\n  2 3 hold\n\ntrack b\n  0 1 hold\n",
         {{"a", {}}}, "track a   # lead\n  # the rise\n\ntrack b\n  0 1 hold\n"},
        {"a block added after the last", "track a\n  0 1 hold\n", {{"c", {{8, 0.25f, Smooth}}}, {"b", {}}},
         "track a\n  0 1 hold\n\ntrack b\n\ntrack c\n  1       0.25  smooth\n"},
        {"after a blank line, a missing newline, CR LF", "track a\r\n  0 1 hold\r\n\r\n", {{"b", {{0, -1, Hold}}}},
         "track a\r\n  0 1 hold\r\n\r\ntrack b\r\n  0      -1     hold\r\n"},
        {"after a last line without its newline", "track a\n  0 1 hold", {{"b", {{0, 2, Hold}}}},
         "track a\n  0 1 hold\n\ntrack b\n  0       2     hold\n"},
        {"into an empty text", "", {{"a", {{0, 2, Hold}}}}, "track a\n  0       2     hold\n"},
    };
    for (const Case& c : cases) {
        // Each result is parsed again, so the rewrite must give back exactly the keys that were
        // put in.
        const std::string text = rewritten(parsed(c.text), c.keys);
        EXPECT_EQ(text, c.expected) << c.what;
        const Choreography back = parsed(text);
        for (const auto& [name, keys] : c.keys) {
            const ChoreographyTrack* track = findChoreographyTrack(back, name);
            ASSERT_NE(track, nullptr) << c.what << ": " << name;
            EXPECT_EQ(track->keys, keys) << c.what << ": " << name;
        }
    }
}

// What the build's track tool writes: a file per show track, a block
// without keys a track without keys; missing and unknown blocks are faults.
TEST(ChoreographyTrackFiles, EveryShowTrackNeedsABlockAndNoOtherMayAppear) {
    // The text lists c, a, b, but the files follow the show's order a, b, c.
    const std::vector<std::string> show = {"a", "b", "c"};
    std::vector<std::vector<unsigned char>> files;
    std::vector<std::string> faults;
    // faults[0] is read only when the call fails, and then it names the first fault.
    ASSERT_TRUE(choreographyTrackFiles(parsed("track c\ntrack a\n  0 1.5 linear\ntrack b\n"), show, files, faults))
        << faults[0];
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], encodeTrackFile({{0, 1.5f, Linear}}));
    EXPECT_EQ(files[1], (std::vector<unsigned char>{0, 0, 0, 0})) << "no keys: a key count of 0";
    EXPECT_EQ(files[2], files[1]);

    // Names the show lacks are reported in text order, then show tracks missing from the text in
    // show order. files is left empty.
    EXPECT_FALSE(choreographyTrackFiles(parsed("track a\ntrack x\n  0 1 hold\ntrack y\n"), show, files, faults));
    EXPECT_EQ(faults, (std::vector<std::string>{"x is not a track of the show", "y is not a track of the show",
                                                "the text has no track b", "the text has no track c"}));
    EXPECT_TRUE(files.empty());
}

// The show's own text.
class ShowChoreography : public ::testing::Test {
protected:
    // The show's text must parse and hold exactly 101 tracks, so adding or removing a track there
    // changes this check.
    void SetUp() override {
        text = readText(kShowText);
        ASSERT_FALSE(text.empty()) << kShowText;
        std::string error;
        ASSERT_TRUE(loadChoreography(kShowText, show, error)) << error;
        ASSERT_EQ(show.tracks.size(), 101u);
    }
    std::string text;
    Choreography show;
};

// With no tracks replaced the output is the input, line endings and comments included.
TEST_F(ShowChoreography, NothingReplacedGivesTheTextItself) {
    EXPECT_EQ(joined(show.lines, 0, show.lines.size()), text);
    EXPECT_EQ(rewritten(show, {}), text);
}

// Every track written as plain keys reads back as the same keys, so as the
// same track file bytes; the tracks that were plain keys already stay line
// for line as they were.
TEST_F(ShowChoreography, EveryTrackReplacedByItsOwnKeysGivesTheSameTracks) {
    // plain holds the tracks written without pulse or wave. The two size bounds ensure both the
    // kept-line path and the expansion path are exercised.
    std::map<std::string, Keys> all, plain;
    for (const ChoreographyTrack& track : show.tracks) {
        all[track.name] = track.keys;
        if (!usesRepetition(show, track)) plain[track.name] = track.keys;
    }
    ASSERT_GT(plain.size(), 50u);
    ASSERT_LT(plain.size(), all.size());
    // Plain tracks rewritten with their own keys reproduce the text exactly.
    EXPECT_EQ(rewritten(show, plain), text);

    const Choreography expanded = parsed(rewritten(show, all));
    ASSERT_EQ(expanded.tracks.size(), show.tracks.size());
    int repeated = 0;
    for (std::size_t t = 0; t < show.tracks.size(); ++t) {
        const ChoreographyTrack &before = show.tracks[t], &after = expanded.tracks[t];
        EXPECT_EQ(after.name, before.name);
        EXPECT_EQ(encodeTrackFile(after.keys), encodeTrackFile(before.keys)) << before.name;
        if (!usesRepetition(show, before)) continue;
        ++repeated;
        EXPECT_FALSE(usesRepetition(expanded, after)) << before.name;
        // A pulse or wave track comes back as one line per key, with the same track file bytes as
        // before.
        EXPECT_EQ(statementLines(expanded, after), after.keys.size()) << before.name << ": a line a key";
    }
    EXPECT_GE(repeated, 5);
}

TEST_F(ShowChoreography, OneTrackReplacedChangesOnlyItsBlock) {
    // The show's text must contain a camdist track for this test to run.
    const ChoreographyTrack& camdist = *findChoreographyTrack(show, "camdist");
    // The keys are unsorted: row −8 (beat −1) must come first, and 1832 / 8 = 229 beats comes
    // last.
    const Keys keys = {{0, 9.5f, Smooth}, {130, 6.0f, Linear}, {-8, 1.0f / 3, Hold}, {1832, 5.25f, Quadratic}};
    const Choreography edited = parsed(rewritten(show, {{"camdist", keys}}));

    const ChoreographyTrack& after = *findChoreographyTrack(edited, "camdist");
    EXPECT_EQ(after.keys, (Keys{{-8, 1.0f / 3, Hold}, {0, 9.5f, Smooth}, {130, 6.0f, Linear}, {1832, 5.25f, Quadratic}}));
    // Only camdist's block changes. Its track line and everything before and after the block stay
    // byte for byte.
    EXPECT_EQ(after.firstLine, camdist.firstLine);
    EXPECT_EQ(edited.lines[after.firstLine], show.lines[camdist.firstLine]) << "the track line stays";
    EXPECT_EQ(joined(edited.lines, 0, after.firstLine), joined(show.lines, 0, camdist.firstLine));
    EXPECT_EQ(joined(edited.lines, after.endLine, edited.lines.size()),
              joined(show.lines, camdist.endLine, show.lines.size()));
    ASSERT_EQ(edited.tracks.size(), show.tracks.size());
    for (std::size_t t = 0; t < show.tracks.size(); ++t) {
        if (show.tracks[t].name == "camdist") continue;
        EXPECT_EQ(edited.tracks[t].name, show.tracks[t].name);
        EXPECT_EQ(edited.tracks[t].keys, show.tracks[t].keys) << show.tracks[t].name;
    }
}

TEST(TrackFileBytes, AreTheKeysLittleEndianNineBytesEach) {
    // Type −1 checks that a negative type is written as a single byte too.
    const Keys keys = {{0, 1.5f, Linear}, {-8, -2.25f, Quadratic}, {0x01020304, 0.0f, -1}};
    // Four bytes of key count, then 9 bytes per key, so three keys take 4 + 27 = 31 bytes.
    const std::vector<unsigned char> expected = {
        0x03, 0x00, 0x00, 0x00,                                // three keys
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x3f, 0x01,  // row 0, 1.5, linear
        0xf8, 0xff, 0xff, 0xff, 0x00, 0x00, 0x10, 0xc0, 0x03,  // row -8, -2.25, quadratic
        0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0xff,  // row 0x01020304, 0, type -1
    };
    EXPECT_EQ(encodeTrackFile(keys), expected);
    EXPECT_EQ(encodeTrackFile({}), (std::vector<unsigned char>{0, 0, 0, 0}));
}

class ChoreographyFiles : public ::testing::Test {
protected:
    // Each test gets its own temporary folder for record and text files.
    void SetUp() override {
        char pattern[] = "/tmp/choreography_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    std::string dir;
};

TEST_F(ChoreographyFiles, TheRecordNamesTheTextByItsAbsolutePath) {
    // The working directory is changed so the relative path with ".." resolves inside dir. It is
    // restored before any assertion can end the test early.
    const fs::path previous = fs::current_path();
    fs::create_directories(dir + "/content");
    write("content/choreography.txt", "track a\n");
    fs::current_path(dir);
    std::string noFolder, error;
    // Rocket does not exist yet, so this first record cannot be written.
    const bool written = writeChoreographyRecord("Rocket", "content/../content/choreography.txt", noFolder);
    fs::create_directories("Rocket");
    const bool writtenInFolder = writeChoreographyRecord("Rocket", "content/../content/choreography.txt", error);
    fs::current_path(previous);
    EXPECT_FALSE(written) << "the folder does not exist yet";
    EXPECT_EQ(noFolder.find("cannot write Rocket/choreography.source: "), 0u) << noFolder;
    ASSERT_TRUE(writtenInFolder) << error;

    std::string textPath;
    ASSERT_TRUE(readChoreographyRecord(dir + "/Rocket", textPath, error)) << error;
    // The record holds the canonical absolute path, with ".." removed, followed by one newline.
    EXPECT_EQ(textPath, fs::canonical(dir + "/content/choreography.txt").string());
    EXPECT_EQ(readText(dir + "/Rocket/choreography.source"), textPath + "\n");
}

TEST_F(ChoreographyFiles, AFaultyRecordSaysWhy) {
    const std::string record = dir + "/choreography.source";
    struct Case {
        bool present;
        std::string bytes, error;
    };
    // 70000 bytes is over the 65536-byte limit the error names. Paths must be absolute, and there
    // must be exactly one non-empty line.
    const Case cases[] = {
        {false, "", "cannot open " + record + ": No such file or directory"},
        {true, "", record + ": holds no path"},
        {true, "\n", record + ": holds no path"},
        {true, "/a/b.txt\n/c/d.txt\n", record + ": holds more than one line"},
        {true, "content/choreography.txt\n", record + ": holds no absolute path"},
        {true, std::string(70000, '/'), "cannot open " + record + ": larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        fs::remove(record);
        if (c.present) write("choreography.source", c.bytes);
        // textPath starts as "stale", so the check below shows a failure clears it.
        std::string textPath = "stale", error;
        EXPECT_FALSE(readChoreographyRecord(dir, textPath, error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(textPath, "");
    }
    // A path with a space and no final newline reads back whole.
    write("choreography.source", "/a/b c.txt");  // the line break is optional
    std::string textPath, error;
    EXPECT_TRUE(readChoreographyRecord(dir, textPath, error)) << error;
    EXPECT_EQ(textPath, "/a/b c.txt");
}

TEST_F(ChoreographyFiles, LoadingNamesTheFileInItsErrors) {
    Choreography choreography;
    std::string error;
    EXPECT_FALSE(loadChoreography(dir + "/missing.txt", choreography, error));
    // Opening errors carry the system's reason text. Parse errors carry the full path and line in
    // place of "t.txt".
    EXPECT_EQ(error, "cannot open " + dir + "/missing.txt: No such file or directory");
    write("bad.txt", "track a\n  0 1 hold\n  0 2 hold\n");
    EXPECT_FALSE(loadChoreography(dir + "/bad.txt", choreography, error));
    EXPECT_EQ(error, dir + "/bad.txt:3: track a has two keys on row 0 (the other on line 2)");
}

}  // namespace
