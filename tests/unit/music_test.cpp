#include <gtest/gtest.h>

#include <cstring>

#include "doubles/manual_clock.h"
#include "doubles/recording_message_box.h"
#include "doubles/scripted_audio.h"
#include "sync/music.h"

namespace {

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        scriptedAudio() = ScriptedAudio{};
        shownMessages().clear();
        manualClockNow = 100.0;
    }
    Music music;
};

TEST_F(MusicTest, StartsPlaysThenRewindsWithoutMessages) {
    music.start("Data/Sound/Skyloom.mp3", 0);
    EXPECT_EQ(scriptedAudio().calls, (std::vector<std::string>{"init", "create", "play", "setpos"}));
    EXPECT_EQ(scriptedAudio().lastFlags, 0x20000u);
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(MusicTest, LoopFlagAsksTheStreamToLoop) {
    music.start("x.mp3", 5);
    EXPECT_EQ(scriptedAudio().lastFlags, 0x20004u);
}

TEST_F(MusicTest, MissingFileShowsThreeMessagesInOrderAndClockRunsOnMonotonicTime) {
    scriptedAudio().fileExists = false;
    music.start("missing.mp3", 0);
    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Bass file loading failed!", "Music failed to play!",
                                                         "Failed to start song at the start"}));
    EXPECT_EQ(music.seconds(), 0.0f);
    manualClockNow += 2.5;
    EXPECT_FLOAT_EQ(music.seconds(), 2.5f);
    EXPECT_DOUBLE_EQ(music.syncRow(), 2.5 * 50.0 / 3.0);
}

TEST_F(MusicTest, MissingDeviceShowsItsMessageAndTheRestStillRuns) {
    scriptedAudio().deviceAvailable = false;
    music.start("x.mp3", 0);
    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Bass init failed! Remembered the bass.dll file?"}));
    EXPECT_EQ(scriptedAudio().calls, (std::vector<std::string>{"init", "create", "play", "setpos"}));
}

TEST_F(MusicTest, NeitherDeviceNorFileShowsAllFourMessages) {
    scriptedAudio().deviceAvailable = false;
    scriptedAudio().fileExists = false;
    music.start("x.mp3", 0);
    ASSERT_EQ(shownMessages().size(), 4u);
    EXPECT_EQ(shownMessages()[0], "Bass init failed! Remembered the bass.dll file?");
    EXPECT_EQ(shownMessages()[3], "Failed to start song at the start");
}

TEST_F(MusicTest, SecondsAndRowsFromThePosition) {
    music.start("x.mp3", 0);
    struct {
        double seconds, row;
    } cases[] = {{0.0, 0.0}, {0.5, 8.333333333333334}, {0.06, 1.0}, {125.0, 2083.3333333333335}};
    for (auto c : cases) {
        setScriptedSeconds(c.seconds);
        EXPECT_FLOAT_EQ(music.seconds(), float(c.seconds));
        EXPECT_NEAR(music.syncRow(), c.row, 1e-9) << c.seconds;
    }
}

TEST_F(MusicTest, RowIsNotRoundedToSinglePrecision) {
    music.start("x.mp3", 0);
    // 1/3 s is not a float: the row keeps the double position, the seconds do not.
    scriptedAudio().position = 58800;  // exactly 1/3 s of 16-bit stereo at 44100 Hz
    double exactSeconds = 58800.0 / 176400.0;
    EXPECT_EQ(music.seconds(), static_cast<float>(exactSeconds));
    EXPECT_EQ(music.syncRow(), exactSeconds * (50.0 / 3.0));
    EXPECT_NE(music.syncRow(), double(music.seconds()) * (50.0 / 3.0));
    // The factor is the double nearest 50/3.
    std::uint64_t bits;
    std::memcpy(&bits, &kRowsPerSecond, sizeof bits);
    EXPECT_EQ(bits, 0x4030AAAAAAAAAAABull);
}

TEST_F(MusicTest, ReleaseFreesStreamThenDevice) {
    music.start("x.mp3", 0);
    scriptedAudio().calls.clear();
    music.release();
    EXPECT_EQ(scriptedAudio().calls, (std::vector<std::string>{"free", "shutdown"}));
}

}  // namespace
