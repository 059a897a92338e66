// The Linux audio module against SDL's dummy output (which consumes sound in
// real time) and without any output at all.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio.h"
#include "platform/clock.h"

namespace {

constexpr double kBytesPerSecond = 176400.0;
// One device buffer (1024 frames) plus scheduling slack.
constexpr double kToleranceSeconds = 0.06;

std::string sweepPath() { return std::string(EMBERWICK_TESTDATA) + "/mp3/sweep.mp3"; }

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(sweepPath())) GTEST_SKIP() << "shared test data not present";
    }
    void TearDown() override {
        audio::streamFree(stream);
        audio::shutdown();
        SDL_Quit();
    }
    void openDevice(const char* driver) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        deviceOpened = audio::init(1, 44100);
    }
    double seconds() { return audio::channelBytes2Seconds(stream, audio::channelGetPosition(stream)); }
    audio::Stream stream = 0;
    bool deviceOpened = false;
};

TEST_F(AudioTest, DecodesTheWholeFileAtTheDeviceFormat) {
    stream = audio::streamCreateFile(sweepPath(), audio::kStreamPrescan);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(audio::channelGetLength(stream), 176400u) << "exactly 44100 stereo frames";
    EXPECT_DOUBLE_EQ(audio::channelBytes2Seconds(stream, 176400), 1.0);
    EXPECT_EQ(audio::channelGetPosition(stream), 0u) << "not playing yet";
}

TEST_F(AudioTest, UnreadableFilesGiveNoStreamAndInvalidStreamsFailSafely) {
    std::string garbage = std::filesystem::temp_directory_path() / "emberwick_not_audio.mp3";
    std::ofstream(garbage) << "this is not an mp3 file at all";
    for (const std::string& path : {std::string("/nonexistent/Skyloom.mp3"), garbage}) {
        EXPECT_EQ(audio::streamCreateFile(path, audio::kStreamPrescan), 0u) << path;
    }
    std::filesystem::remove(garbage);
    EXPECT_FALSE(audio::channelPlay(0, true));
    EXPECT_FALSE(audio::channelSetPosition(0, 0));
    EXPECT_EQ(audio::channelGetPosition(0), 0u);
    EXPECT_EQ(audio::channelBytes2Seconds(0, 176400), 0.0);
    audio::streamFree(0);
}

TEST_F(AudioTest, PositionFollowsRealTimeAndNeverGoesBack) {
    openDevice("dummy");
    ASSERT_TRUE(deviceOpened);
    stream = audio::streamCreateFile(sweepPath(), audio::kStreamPrescan);
    ASSERT_TRUE(audio::channelPlay(stream, true));
    ASSERT_TRUE(audio::channelSetPosition(stream, 0));
    double startedAt = monotonicSeconds();
    std::uint64_t previous = 0;
    while (monotonicSeconds() - startedAt < 0.5) {
        std::uint64_t now = audio::channelGetPosition(stream);
        ASSERT_GE(now, previous);
        previous = now;
        sleepSeconds(0.001);
    }
    EXPECT_NEAR(seconds(), monotonicSeconds() - startedAt, kToleranceSeconds);
    EXPECT_EQ(audio::channelGetPosition(stream) % 4, 0u) << "positions are whole frames";
}

TEST_F(AudioTest, StopsAtTheEndUnlessLooping) {
    struct {
        std::uint32_t flags;
        bool wraps;
    } cases[] = {{audio::kStreamPrescan, false}, {audio::kStreamPrescan | audio::kSampleLoop, true}};
    openDevice("dummy");
    ASSERT_TRUE(deviceOpened);
    for (auto c : cases) {
        stream = audio::streamCreateFile(sweepPath(), c.flags);
        ASSERT_TRUE(audio::channelPlay(stream, true));
        ASSERT_TRUE(audio::channelSetPosition(stream, 0));
        sleepSeconds(1.3);
        if (c.wraps)
            EXPECT_NEAR(seconds(), 0.3, kToleranceSeconds);
        else
            EXPECT_EQ(seconds(), 1.0);
        audio::streamFree(stream);
    }
    stream = 0;
}

TEST_F(AudioTest, WithoutADeviceTheStreamPlaysSilentlyOnTheClock) {
    openDevice("no-such-driver");
    ASSERT_FALSE(deviceOpened);
    stream = audio::streamCreateFile(sweepPath(), audio::kStreamPrescan | audio::kSampleLoop);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(audio::channelPlay(stream, true));
    ASSERT_TRUE(audio::channelSetPosition(stream, 0));
    double startedAt = monotonicSeconds();
    sleepSeconds(0.25);
    EXPECT_NEAR(seconds(), monotonicSeconds() - startedAt, 0.01);
    sleepSeconds(1.0);
    EXPECT_NEAR(seconds(), monotonicSeconds() - startedAt - 1.0, 0.01) << "wrapped at the end";
}

}  // namespace
