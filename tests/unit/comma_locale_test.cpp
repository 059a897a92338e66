// Every file, name and option with a number in it, written and read in the
// locale a maker in much of Europe has once the studio's first message box
// has started GTK: one whose printf writes "0,25". What the program writes
// must stay in the files' notation and read back to the bit.
#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <cfloat>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "capture/capture_options.h"
#include "capture/profile_report.h"
#include "platform/linux/gtk_thread.h"
#include "studio/edit_history.h"
#include "studio/hud_text.h"
#include "studio/screenshot.h"
#include "studio/studio_options.h"
#include "studio/studio_state.h"
#include "studio/track_files.h"
#include "sync/choreography.h"
#include "sync/number_text.h"

namespace fs = std::filesystem;

namespace {

// Locales whose decimal point is a comma, the first one installed is used.
const char* const kCommaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8"};

class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kCommaLocales) {
            if (locale_t probe = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr))) {
                freelocale(probe);
                chosen = name;
                break;
            }
        }
        if (chosen.empty())
            GTEST_SKIP() << "no comma-decimal locale is installed (scripts/install-deps.sh generates de_DE.UTF-8 "
                            "and fr_FR.UTF-8 with localedef)";
        previousLocale = std::setlocale(LC_ALL, nullptr);
        if (const char* all = std::getenv("LC_ALL")) previousAll = all, hadAll = true;
        setenv("LC_ALL", chosen.c_str(), 1);
        // GTK takes the locale from the environment as it starts, as the
        // studio's first message box starts it. Without a display (or with
        // GTK already started by an earlier case) the locale is set as GTK
        // sets it.
        gtkStarted = runOnGtkThread([] {});
        if (std::string(localeconv()->decimal_point) != ",") std::setlocale(LC_ALL, "");
        ASSERT_STREQ(localeconv()->decimal_point, ",") << chosen;
        char check[16];
        std::snprintf(check, sizeof check, "%.2f", 0.25);
        ASSERT_STREQ(check, "0,25") << "printf itself writes the comma now";

        std::string pattern = (fs::temp_directory_path() / "comma_locale_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
        previousDir = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        if (chosen.empty()) return;
        if (!dir.empty()) {
            fs::current_path(previousDir);
            fs::remove_all(dir);
        }
        std::setlocale(LC_ALL, previousLocale.c_str());
        if (hadAll) setenv("LC_ALL", previousAll.c_str(), 1);
        else unsetenv("LC_ALL");
    }

    std::string chosen, previousLocale, previousAll, dir;
    fs::path previousDir;
    bool hadAll = false, gtkStarted = false;
};

Choreography parsed(const std::string& text) {
    Choreography choreography;
    std::string error;
    EXPECT_TRUE(parseChoreography(text, "t.txt", choreography, error)) << error;
    return choreography;
}

TEST_F(CommaLocale, TheTextTheRecoveryFileAndTheStateFileRoundTrip) {
    SCOPED_TRACE(chosen + (gtkStarted ? ", GTK started" : ", locale set as GTK sets it"));
    // A hand-written text with decimals reads as it always did.
    const Choreography text = parsed(
        "track camrot\n"
        "  0      0.25   linear\n"
        "  1.5   -1.5e-3 smooth\n"
        "  pulse 2 4 0.5   1.25 0 0.25\n"
        "track camdist\n"
        "  0      9.0    hold\n");
    ASSERT_EQ(text.tracks.size(), 2u);
    EXPECT_EQ(encodeTrackFile(text.tracks[0].keys),
              encodeTrackFile({{0, 0.25f, Linear}, {12, -1.5e-3f, Smooth}, {16, 1.25f, Linear}, {18, 0.0f, Hold},
                               {20, 1.25f, Linear}, {22, 0.0f, Hold}, {24, 1.25f, Linear}, {26, 0.0f, Hold},
                               {28, 1.25f, Linear}, {30, 0.0f, Hold}}));

    // Keys typed and nudged in the studio, saved into it: the text parses,
    // the build's track files hold the keys to the bit.
    const TrackKeys edited = {{0, 0.25f, Linear}, {4, -1.5e-3f, Smooth}, {9, 0.1f + 0.01f, Hold},
                              {100, 1.0f / 3, Quadratic}, {101, FLT_MAX, Hold}, {102, 1e-45f, Linear}};
    std::string saved, error;
    ASSERT_TRUE(rewriteChoreography(text, {{"camrot", edited}, {"ember.alpha", {{8, 0.5f, Smooth}}}}, saved, error))
        << error;
    EXPECT_EQ(saved.find(','), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n  0      0.25   linear\n"), std::string::npos) << "the unchanged line stays:\n" << saved;
    std::vector<std::vector<unsigned char>> files;
    std::vector<std::string> faults;
    ASSERT_TRUE(choreographyTrackFiles(parsed(saved), {"camrot", "camdist", "ember.alpha"}, files, faults))
        << faults[0];
    EXPECT_EQ(files[0], encodeTrackFile(edited));
    EXPECT_EQ(files[2], encodeTrackFile({{8, 0.5f, Smooth}}));

    // The recovery file that SIGTERM writes, and reads back.
    EditHistory history({{"camrot", text.tracks[0].keys}, {"camdist", text.tracks[1].keys}});
    ASSERT_TRUE(history.apply(0, edited));
    ASSERT_TRUE(TrackFiles::writeRecovery(history, error)) << error;
    std::map<std::string, TrackKeys> recovered;
    ASSERT_TRUE(TrackFiles::readRecovery(recovered, error)) << error;
    ASSERT_EQ(recovered.count("camrot"), 1u);
    EXPECT_EQ(encodeTrackFile(recovered["camrot"]), encodeTrackFile(edited));

    // The studio's state file.
    StudioState state;
    state.seconds = 20.16;
    state.hasLoopIn = state.hasLoopOut = true;
    state.loopIn = 1.5;
    state.loopOut = 104.25;
    const std::string stateText = formatStudioState(state, "/data");
    EXPECT_NE(stateText.find("\ntime 20.160000000\nloop-in 1 1.500000000\nloop-out 1 104.250000000\n"),
              std::string::npos)
        << stateText;
    StudioState read;
    ASSERT_TRUE(parseStudioState(stateText, "/data", read)) << stateText;
    EXPECT_EQ(read.seconds, 20.16);
    EXPECT_EQ(read.loopIn, 1.5);
    EXPECT_EQ(read.loopOut, 104.25);
}

TEST_F(CommaLocale, NamesTheProfileOptionsTheValueFieldAndTheHudKeepThePoint) {
    EXPECT_EQ(screenshotName(20.16), "frame-0m20.160s.png");
    EXPECT_EQ(screenshotName(20.0 + 1.0 / 60.0), "frame-0m20.016667s.png");

    ProfileFrame frame;
    frame.index = 3;
    frame.seconds = 20.05;
    frame.timed = true;
    frame.times.frameMs = 12.5;
    const std::string csv = profileCsv({frame});
    EXPECT_NE(csv.find("\n3,20.050000,0.0000,"), std::string::npos) << csv;
    EXPECT_EQ(csv.substr(csv.size() - 9), ",12.5000\n") << csv;

    StudioOptions studio;
    std::string error;
    const char* studioArgs[] = {"--from", "20.5", "--loop", "1.5", "2.25"};
    ASSERT_TRUE(parseStudioOptions(5, studioArgs, studio, error)) << error;
    EXPECT_EQ(studio.from, 20.5);
    EXPECT_EQ(studio.loopIn, 1.5);
    EXPECT_EQ(studio.loopOut, 2.25);
    CaptureOptions capture;
    const char* captureArgs[] = {"--time", "20.16", "--out", "x.png"};
    ASSERT_TRUE(parseCaptureOptions(4, captureArgs, capture, error)) << error;
    EXPECT_EQ(capture.time, 20.16);

    // The value field: a key's value as it opens, and what the maker types.
    EXPECT_EQ(formatNumber(0.25f, NumberNotation::General, 9), "0.25");
    double typed = 0.0;
    EXPECT_TRUE(parseNumber("-1.5e-3", typed));
    EXPECT_EQ(float(typed), -1.5e-3f);

    EXPECT_EQ(formatFps(59.94), "59.9 fps");
    EXPECT_EQ(formatPassMs(1.25), "1.25 ms");
    EXPECT_EQ(formatSpeed(0.5), "1/2x");
    EXPECT_EQ(formatSpeed(1.5), "1.5x");
}

}  // namespace
