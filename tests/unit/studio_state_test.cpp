/*
 * Tests the studio's session handling: the screenshot name built from a play time, the round trip
 * of StudioState through a file kept per data folder under XDG_STATE_HOME, and the text parser
 * that accepts or refuses a whole text. The fixture points XDG_STATE_HOME at a fresh temporary
 * folder and restores the previous value afterwards, so the tests work on their own folder. A
 * session file records the data folder it belongs to, and loading it for another folder fails with
 * an error.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "studio/screenshot.h"
#include "studio/studio_state.h"

namespace {

// Named by the time to the millisecond when that names the frame's sample,
// else to the microsecond (a frame step lands between milliseconds).
TEST(Screenshot, NamedByItsTime) {
    struct {
        double seconds;
        const char* name;
    } cases[] = {
        {20.16, "frame-0m20.160s.png"},
        {0.0, "frame-0m00.000s.png"},
        {-1.0, "frame-0m00.000s.png"},
        {60.00001, "frame-1m00.000s.png"},  // the same sample as 60.000
        {59.9996, "frame-0m59.999600s.png"},  // 18 samples before it
        {132.48, "frame-2m12.480s.png"},
        {20.0 + 1.0 / 60.0, "frame-0m20.016667s.png"},
        {119.0 + 59.0 / 60.0, "frame-1m59.983333s.png"},
    };
    // Compared as strings, so the zero padding of minutes and seconds and the switch from three to
    // six decimals are both pinned.
    for (auto c : cases) EXPECT_EQ(screenshotName(c.seconds), c.name) << c.seconds;
}

class StudioStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so pattern holds the created folder's path once it
        // returns non-null.
        char pattern[] = "/tmp/studio-state-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Remembers whether the variable existed at all, since an unset variable must be unset
        // again in TearDown rather than set to an empty string.
        const char* old = std::getenv("XDG_STATE_HOME");
        if (old) saved = old, hadSaved = true;
        setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    }
    void TearDown() override {
        if (hadSaved) setenv("XDG_STATE_HOME", saved.c_str(), 1);
        else unsetenv("XDG_STATE_HOME");
        std::filesystem::remove_all(folder);
    }
    std::string folder, saved;
    bool hadSaved = false;
};

TEST_F(StudioStateTest, ASessionComesBackForItsOwnDataFolderOnly) {
    StudioState state, read;
    std::string error;
    // With no file, loading returns false and leaves error empty, which tells nothing saved apart
    // from a file that could not be read.
    EXPECT_FALSE(loadStudioState("/shows/a/Data", read, error)) << "nothing saved yet";
    EXPECT_EQ(error, "");

    // A frame step off the millisecond grid, so the round trip must keep more than millisecond
    // precision to pass the 1e-9 check.
    state.seconds = 20.0 + 1.0 / 60.0;
    state.hasLoopIn = state.hasLoopOut = state.looping = true;
    state.loopIn = 16.32;
    state.loopOut = 17.28;
    state.hudShown = false;
    state.bookmarks = {0, 336, 2083};
    ASSERT_TRUE(saveStudioState("/shows/a/Data", state, error)) << error;
    ASSERT_TRUE(loadStudioState("/shows/a/Data", read, error)) << error;
    EXPECT_NEAR(read.seconds, state.seconds, 1e-9);
    EXPECT_TRUE(read.hasLoopIn && read.hasLoopOut && read.looping);
    EXPECT_NEAR(read.loopIn, 16.32, 1e-9);
    EXPECT_NEAR(read.loopOut, 17.28, 1e-9);
    EXPECT_FALSE(read.hudShown);
    EXPECT_EQ(read.bookmarks, state.bookmarks);
    const std::string path = studioStatePath("/shows/a/Data");
    // rfind with start 0 is a prefix test: the session file lies under
    // XDG_STATE_HOME/emberwick/studio/.
    EXPECT_EQ(path.rfind(folder + "/state/emberwick/studio/", 0), 0u) << path;
    struct stat status {};
    ASSERT_EQ(stat((folder + "/state/emberwick").c_str(), &status), 0);
    // The emberwick folder is created with permissions for its owner only.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    StudioState other;
    EXPECT_FALSE(loadStudioState("/shows/b/Data", other, error)) << "another folder has no state";
    // A file that holds another folder's state (as if the names met) is not taken.
    std::filesystem::copy_file(path, studioStatePath("/shows/b/Data"));
    EXPECT_FALSE(loadStudioState("/shows/b/Data", other, error));
    EXPECT_NE(error.find("no state of /shows/b/Data"), std::string::npos) << error;
}

TEST(StudioStateText, BrokenTextIsRefusedWhole) {
    const std::string head = "emberwick-studio state 1\ndata /d/Data\n";
    // An unknown field is passed over, while a negative, non-numeric or fractional value, a wrong
    // version line or an empty text refuses the whole text.
    struct {
        std::string text;
        bool ok;
    } cases[] = {
        {head + "time 20.5\nhud 0\n", true},
        {head + "time 20.5\nlater-field 3\n", true},
        {head + "time -1\n", false},
        {head + "time nan\n", false},
        {head + "loop-in 2 3\n", false},
        {head + "hud yes\n", false},
        {head + "bookmarks 8 16\n", true},
        {head + "bookmarks 8 -16\n", false},
        {head + "bookmarks 8 1.5\n", false},
        {head + "bookmarks 99999999999\n", false},
        {"emberwick-studio state 2\ndata /d/Data\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        StudioState state;
        // Preset to 99 so a refused parse can be seen to have written nothing into the state.
        state.seconds = 99.0;
        EXPECT_EQ(parseStudioState(c.text, "/d/Data", state), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(state.seconds, 99.0) << "a refused text changes nothing";
        }
    }
}

}  // namespace
