/*
 * Checks the studio's command-line parser: the defaults an empty argument list gives, each
 * option's value read into StudioOptions, and the refusal of unknown words, missing values and
 * out-of-range values with an error that names the option. One StudioOptions object is reused
 * across several parses, so the test also shows which fields a later parse sets back to their
 * defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/studio_options.h"

namespace {

// The vector's size and data are passed as a count and an array; no program name comes first, so
// the first element is already an option.
bool parse(std::vector<const char*> args, StudioOptions& options, std::string& error) {
    return parseStudioOptions(int(args.size()), args.data(), options, error);
}

TEST(StudioOptions, ReadsEveryOption) {
    StudioOptions o;
    std::string error;
    // An empty list must succeed, leaving the defaults checked on the lines below.
    ASSERT_TRUE(parse({}, o, error)) << error;
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    EXPECT_EQ(o.from, 0.0);
    EXPECT_FALSE(o.muted);
    EXPECT_FALSE(o.paused);
    EXPECT_EQ(o.rowsPerBeat, 8);
    EXPECT_EQ(o.beatsPerBar, 4);
    ASSERT_TRUE(parse({"--mute", "--size", "640x360", "--from", "104.5", "--paused", "--rows-per-beat", "6",
                       "--beats-per-bar", "3"},
                      o, error))
        << error;
    EXPECT_EQ(o.rowsPerBeat, 6);
    EXPECT_EQ(o.beatsPerBar, 3);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 360);
    EXPECT_EQ(o.from, 104.5);
    EXPECT_TRUE(o.muted);
    EXPECT_TRUE(o.paused);
    EXPECT_TRUE(o.fromGiven);
    EXPECT_FALSE(o.loop);
    // This parse reuses o without --from, so fromGiven turning false shows that a parse resets
    // that field and does not keep it from the previous call.
    ASSERT_TRUE(parse({"--loop", "16.32", "17.28", "--mute"}, o, error)) << error;
    EXPECT_TRUE(o.loop);
    EXPECT_EQ(o.loopIn, 16.32);
    EXPECT_EQ(o.loopOut, 17.28);
    EXPECT_TRUE(o.muted);
    EXPECT_FALSE(o.fromGiven);
    // The bad --size does not make the parse fail when --help is present, and the same holds for
    // --version below.
    ASSERT_TRUE(parse({"--size", "bad", "--help"}, o, error));
    EXPECT_TRUE(o.help);
    ASSERT_TRUE(parse({"--size", "bad", "--version"}, o, error));
    EXPECT_TRUE(o.version);
    // help is false again after a parse without --help, so the earlier value is not carried over.
    EXPECT_FALSE(o.help);
    ASSERT_TRUE(parse({"--version", "--help"}, o, error));
    EXPECT_TRUE(o.help) << "--help wins over --version";
}

// Each case must fail, and its error must contain the given text; for most cases only the option's
// name is pinned, not the wording of the message.
TEST(StudioOptions, RefusesWhatItDoesNotKnow) {
    struct {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{"--loud"}, "unknown option --loud"},
        {{"720p"}, "unknown option 720p"},
        {{"--from"}, "missing value after --from"},
        {{"--from", "-1"}, "--from"},
        {{"--from", "nan"}, "--from"},
        {{"--from", "12s"}, "--from"},
        {{"--rows-per-beat", "0"}, "--rows-per-beat"},
        {{"--rows-per-beat", "2.5"}, "--rows-per-beat"},
        {{"--beats-per-bar", "65"}, "--beats-per-bar"},
        {{"--beats-per-bar"}, "missing value after --beats-per-bar"},
        {{"--size", "1280"}, "--size"},
        {{"--size", "0x720"}, "--size"},
        {{"--size", "9000x720"}, "--size"},
        {{"--loop", "20"}, "--loop"},
        {{"--loop", "20", "20"}, "--loop"},
        {{"--loop", "21", "20"}, "--loop"},
        {{"--loop", "-1", "20"}, "--loop"},
        {{"--loop", "x", "20"}, "--loop"},
    };
    for (const auto& c : cases) {
        StudioOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.mentions;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

}  // namespace
