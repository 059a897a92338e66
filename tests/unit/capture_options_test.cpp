/*
 * Feeds option lists to parseCaptureOptions and checks the mode, fields and derived frame times it
 * yields. Five modes appear: Still (time and out), Range (from, to, fps and frames or video),
 * Profile, Help and Version. Range helpers turn from, to and fps into frame counts and times, and
 * profilePlotPath derives a plot name. Rejected lists are checked only for a phrase in the error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture_options.h"

namespace {

// The list is taken by value so that brace lists bind to it. It holds options only: its size is
// the argument count, with no program name first.
bool parse(std::vector<const char*> args, CaptureOptions& options, std::string& error) {
    return parseCaptureOptions(int(args.size()), args.data(), options, error);
}

TEST(CaptureOptions, ReadsAStillFrame) {
    CaptureOptions o;
    std::string error;
    // Without --size the frame is 1280 by 720.
    ASSERT_TRUE(parse({"--time", "20", "--out", "f.png"}, o, error)) << error;
    EXPECT_EQ(o.mode, CaptureOptions::Mode::Still);
    EXPECT_EQ(o.time, 20.0);
    EXPECT_EQ(o.out, "f.png");
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    // The same object is parsed into again, with options in a different order. Every field checked
    // afterwards comes from the second list.
    ASSERT_TRUE(parse({"--size", "640x360", "--out", "a.png", "--time", "15.99"}, o, error)) << error;
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 360);
    EXPECT_EQ(o.time, 15.99);
}

TEST(CaptureOptions, ReadsARangeWithItsFrames) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--from", "16", "--to", "21", "--fps", "60", "--video", "v.mp4"}, o, error)) << error;
    EXPECT_EQ(o.mode, CaptureOptions::Mode::Range);
    // (21 − 16) × 60 = 300 frames, so the frame at 21 s is not counted. Frame 240 lies at 16 +
    // 240/60 = 20 s.
    EXPECT_EQ(rangeFrameCount(o), 300);
    EXPECT_EQ(rangeFrameTime(o, 0), 16.0);
    EXPECT_DOUBLE_EQ(rangeFrameTime(o, 240), 20.0);
    ASSERT_TRUE(parse({"--from", "0", "--to", "0.05", "--fps", "30", "--frames", "d"}, o, error)) << error;
    // Partial frames round up: 0.05 s at 30 fps is 1.5 frames, which gives 2.
    EXPECT_EQ(rangeFrameCount(o), 2) << "frames at 0 and 1/30 s lie before 0.05 s";
}

TEST(CaptureOptions, AProfileCoversTheWholeShowUnlessToldOtherwise) {
    CaptureOptions o;
    std::string error;
    // A profile with nothing else spans 0 to 125 s at 60 fps, which is 125 × 60 = 7500 frames.
    ASSERT_TRUE(parse({"--profile", "cost.csv"}, o, error)) << error;
    EXPECT_EQ(o.mode, CaptureOptions::Mode::Profile);
    EXPECT_EQ(o.profile, "cost.csv");
    EXPECT_EQ(o.from, 0.0);
    EXPECT_EQ(o.to, 125.0);
    EXPECT_EQ(o.fps, 60);
    EXPECT_EQ(rangeFrameCount(o), 7500);
    // Range options before and after --profile still apply: 1 s at 30 fps gives 30 frames.
    ASSERT_TRUE(parse({"--from", "20", "--profile", "p", "--to", "21", "--size", "160x90", "--fps", "30", "--overwrite"},
                      o, error))
        << error;
    EXPECT_EQ(o.mode, CaptureOptions::Mode::Profile);
    EXPECT_EQ(rangeFrameCount(o), 30);
    EXPECT_EQ(o.width, 160);
    EXPECT_TRUE(o.overwrite);
    EXPECT_NE(std::string(captureUsage()).find("--profile"), std::string::npos);
}

TEST(CaptureOptions, AProfilesPlotTakesTheCsvsNameWithPng) {
    struct {
        const char* csv;
        const char* plot;
    } cases[] = {{"cost.csv", "cost.png"}, {"cost", "cost.png"},         {"a.b/cost", "a.b/cost.png"},
                 {"out/.cost", "out/.cost.png"}, {"x.y.txt", "x.y.png"}, {"/tmp/run.1/c.csv", "/tmp/run.1/c.png"}};
    // Only the extension of the last path part is replaced, or .png is added when there is none. A
    // dot in a folder name or a leading dot does not count: "a.b/cost" becomes "a.b/cost.png" and
    // "out/.cost" becomes "out/.cost.png".
    for (auto c : cases) EXPECT_EQ(profilePlotPath(c.csv), c.plot) << c.csv;
}

TEST(CaptureOptions, OverwriteIsAFlagWithoutAValue) {
    struct {
        std::vector<const char*> args;
        CaptureOptions::Mode mode;
        bool overwrite;
    } cases[] = {
        {{"--time", "20", "--out", "f.png"}, CaptureOptions::Mode::Still, false},
        {{"--overwrite", "--time", "20", "--out", "f.png"}, CaptureOptions::Mode::Still, true},
        {{"--time", "20", "--overwrite", "--out", "f.png"}, CaptureOptions::Mode::Still, true},
        {{"--from", "1", "--to", "2", "--fps", "5", "--frames", "d", "--overwrite"}, CaptureOptions::Mode::Range, true},
    };
    // --overwrite is tried at the start, middle and end of a Still list and at the end of a Range
    // list. It never takes the next word as its value.
    for (auto& c : cases) {
        CaptureOptions o;
        std::string error;
        ASSERT_TRUE(parse(c.args, o, error)) << c.args.size() << " arguments: " << error;
        EXPECT_EQ(o.mode, c.mode) << c.args.size() << " arguments";
        EXPECT_EQ(o.overwrite, c.overwrite) << c.args.size() << " arguments";
    }
    EXPECT_NE(std::string(captureUsage()).find("--overwrite"), std::string::npos);
}

// --help wins even over an invalid --time -3, --version wins over the unknown --speed, and -h
// beats --version in either order.
TEST(CaptureOptions, HelpThenVersionWinOverEverythingElse) {
    struct {
        std::vector<const char*> args;
        CaptureOptions::Mode mode;
    } cases[] = {
        {{"--time", "-3", "--help"}, CaptureOptions::Mode::Help},
        {{"--version"}, CaptureOptions::Mode::Version},
        {{"--time", "-3", "--version", "--speed"}, CaptureOptions::Mode::Version},
        {{"--version", "-h"}, CaptureOptions::Mode::Help},
    };
    for (auto& c : cases) {
        CaptureOptions o;
        std::string error;
        ASSERT_TRUE(parse(c.args, o, error)) << c.args.size() << " arguments: " << error;
        EXPECT_EQ(o.mode, c.mode) << c.args.size() << " arguments";
    }
}

// Shows, among others: --time rejects negatives, words and nan; --fps must be a positive whole
// number; --to must follow --from; still and range options together ask for "either"; "yes" after
// --overwrite is an unknown option; a profile refuses --video, --time and a .png name.
TEST(CaptureOptions, RejectsWhatDescribesNoCapture) {
    struct {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{}, "nothing to do"},
        {{"--time", "-1", "--out", "f.png"}, "--time"},
        {{"--time", "abc", "--out", "f.png"}, "--time"},
        {{"--time", "nan", "--out", "f.png"}, "--time"},
        {{"--time", "5"}, "--out"},
        {{"--out", "f.png"}, "--time"},
        {{"--time", "5", "--out"}, "missing value"},
        {{"--time", "5", "--out", "f.png", "--size", "0x720"}, "--size"},
        {{"--time", "5", "--out", "f.png", "--size", "1280"}, "--size"},
        {{"--time", "5", "--out", "f.png", "--size", "-5x-5"}, "--size"},
        {{"--from", "1", "--to", "2", "--fps", "0", "--frames", "d"}, "--fps"},
        {{"--from", "1", "--to", "2", "--fps", "2.5", "--frames", "d"}, "--fps"},
        {{"--from", "2", "--to", "1", "--fps", "30", "--frames", "d"}, "--to"},
        {{"--from", "1", "--to", "2", "--fps", "30"}, "--frames"},
        {{"--from", "1", "--fps", "30", "--video", "v.mp4"}, "--to"},
        {{"--time", "5", "--out", "f.png", "--fps", "30"}, "either"},
        {{"--speed", "2"}, "unknown option"},
        {{"--overwrite"}, "nothing to do"},
        {{"--overwrite", "yes", "--time", "5", "--out", "f.png"}, "unknown option yes"},
        {{"--profile", "p.csv", "--video", "v.mp4"}, "mode of its own"},
        {{"--profile", "p.csv", "--time", "5"}, "mode of its own"},
        {{"--profile", "p.csv", "--from", "130"}, "--to"},
        {{"--profile", "p.csv", "--fps", "0"}, "--fps"},
        {{"--profile", "cost.png"}, ".png"},
        {{"--profile", ""}, "needs a value"},
    };
    for (auto& c : cases) {
        CaptureOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.mentions;
        // Each message only has to contain the phrase, so wording around it may change.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << "message: " << error;
    }
}

}  // namespace
