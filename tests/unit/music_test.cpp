/*
 * Tests Music, which starts, plays, pauses, seeks and reloads an MP3 stream through the scripted
 * audio double and reports time as seconds and as sync rows at 50/3 rows per second. The double
 * records every audio call by name, keeps the stream position in bytes at 176400 per second, and
 * can be told that the device or file is missing or that a decode is still running. Without a
 * stream the time comes from the manual clock; a reload decodes a new stream aside and swaps it in
 * at the current time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "doubles/manual_clock.h"
#include "doubles/recording_message_box.h"
#include "doubles/scripted_audio.h"
#include "sync/music.h"

namespace {

class MusicTest : public ::testing::Test {
protected:
    // The double, the message list and the clock are shared state outside the fixture, so each
    // test resets them; the clock starts at 100, yet the music's time still begins at 0 after
    // start.
    void SetUp() override {
        scriptedAudio() = ScriptedAudio{};
        shownMessages().clear();
        manualClockNow = 100.0;
        manualClockStep = 0.0;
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

// With no file no stream is made and time falls back to the manual clock, measured from the start:
// 2.5 s on the clock gives 2.5 seconds and row 2.5 × 50/3 ≈ 41.67.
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

// setScriptedSeconds moves the stream position; row = seconds × 50/3, so 0.06 s gives exactly 1
// row and 125 s gives 2083.33, checked within 1e-9.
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
    // memcpy copies the factor's bytes into an integer, so the check compares the exact bit
    // pattern instead of a value within a tolerance.
    std::memcpy(&bits, &kRowsPerSecond, sizeof bits);
    EXPECT_EQ(bits, 0x4030AAAAAAAAAAABull);
}

TEST_F(MusicTest, ReleaseFreesStreamThenDevice) {
    music.start("x.mp3", 0);
    scriptedAudio().calls.clear();
    music.release();
    EXPECT_EQ(scriptedAudio().calls, (std::vector<std::string>{"free", "shutdown"}));
}

// The byte emberwick-capture's clock reports at `seconds`: the nearest whole sample.
std::uint64_t captureBytes(double seconds) { return std::uint64_t(std::llround(seconds * 44100.0)) * 4; }

// A minute of audio in bytes: 60 × 176400 = 10,584,000.
constexpr std::uint64_t kMinute = 60 * 176400;

// While paused the position is the rounded sample count times 4 bytes: 0.00001 s is 0.441 samples
// and lands on 0, and 12.3456789 s is 544444.44 samples and lands on 2,177,776 bytes. Requests
// past the 120 s length land on the end, negative or NaN ones on 0, and seconds() and syncRow()
// are read back from that byte position.
TEST_F(MusicTest, SeekWhilePausedReadsExactlyTheCaptureClock) {
    scriptedAudio().length = 2 * kMinute;
    music.start("x.mp3", 0);
    EXPECT_DOUBLE_EQ(music.lengthSeconds(), 120.0);
    music.pause();
    struct {
        double asked, landsOn;
    } cases[] = {
        {1.0 / 3.0, 1.0 / 3.0}, {12.3456789, 12.3456789}, {0.00001, 0.00001}, {0.0, 0.0},
        {119.99999, 119.99999}, {120.0, 120.0}, {500.0, 120.0},  // past the end: the end
        {-3.0, 0.0}, {NAN, 0.0},
    };
    for (auto c : cases) {
        music.seek(c.asked);
        std::uint64_t bytes = captureBytes(c.landsOn);
        EXPECT_EQ(scriptedAudio().position, bytes) << c.asked;
        EXPECT_EQ(music.syncRow(), double(bytes) / 176400.0 * kRowsPerSecond) << c.asked;
        EXPECT_EQ(music.seconds(), float(double(bytes) / 176400.0)) << c.asked;
    }
    EXPECT_TRUE(music.paused()) << "seeking does not resume";
}

// pause and resume reach the stream only when they change the state: one "pause" for two pause
// calls, and none for a resume while already playing.
TEST_F(MusicTest, PauseAndResumeActOnTheStreamOnce) {
    music.start("x.mp3", 0);
    scriptedAudio().calls.clear();
    EXPECT_FALSE(music.paused());
    music.resume();  // already playing: nothing to do
    music.pause();
    music.pause();
    EXPECT_TRUE(music.paused());
    music.resume();
    EXPECT_FALSE(music.paused());
    EXPECT_EQ(scriptedAudio().calls, (std::vector<std::string>{"pause", "resume"}));
}

// With no stream, pause freezes the clock, seek sets it and waiting advances it only while
// playing; seek stops at 0 below but has no upper end, since lengthSeconds() is 0. A seek while
// paused still lands on a whole sample, so 1/3 s is compared exactly at the end.
TEST_F(MusicTest, WithoutAStreamTheTransportDrivesTheMonotonicClock) {
    scriptedAudio().fileExists = false;
    music.start("missing.mp3", 0);
    EXPECT_EQ(music.lengthSeconds(), 0.0);
    struct {
        const char* action;  // "pause", "resume", "seek", "wait"
        double amount;
        double expected;  // the clock afterwards
    } steps[] = {
        {"wait", 2.0, 2.0},     {"pause", 0, 2.0},      {"wait", 5.0, 2.0},   {"seek", 10.0, 10.0},
        {"wait", 1.0, 10.0},    {"resume", 0, 10.0},    {"wait", 1.5, 11.5},  {"seek", -3.0, 0.0},
        {"wait", 0.5, 0.5},     {"seek", 200.0, 200.0},  // no end without a stream: the caller has one
        {"pause", 0, 200.0},    {"seek", 1.0 / 3.0, double(captureBytes(1.0 / 3.0)) / 176400.0},
    };
    for (auto s : steps) {
        std::string action = s.action;
        if (action == "wait") manualClockNow += s.amount;
        if (action == "pause") music.pause();
        if (action == "resume") music.resume();
        if (action == "seek") music.seek(s.amount);
        EXPECT_NEAR(music.syncRow() / kRowsPerSecond, s.expected, 1e-9) << action << " " << s.amount;
    }
    EXPECT_EQ(music.syncRow(), double(captureBytes(1.0 / 3.0)) / 176400.0 * kRowsPerSecond) << "exact while paused";
}

// Each case resets the double and starts with loop 1, so the reloaded stream must get the start's
// flags 0x20004. After the old time is read, the calls are decode, setpos to that time, resume
// only when playing, and last the free of the old stream; in the third case 80 s lies past the new
// 30 s length, so the new stream starts at its end.
TEST_F(MusicTest, ReloadPlaysTheNewStreamOnFromTheSameTime) {
    struct {
        bool paused;
        double at, newLengthMinutes, expected;
        std::vector<std::string> calls;
    } cases[] = {
        {false, 42.5, 2.0, 42.5, {"decode", "setpos", "resume", "free"}},
        {true, 42.5, 2.0, 42.5, {"decode", "setpos", "free"}},  // stays paused
        {false, 80.0, 0.5, 30.0, {"decode", "setpos", "resume", "free"}},  // the new file is shorter
    };
    for (const auto& c : cases) {
        scriptedAudio() = ScriptedAudio{};
        scriptedAudio().length = 2 * kMinute;
        music.start("x.mp3", 1);
        audio::Stream old = scriptedAudio().liveStreams.at(0);
        setScriptedSeconds(c.at);
        if (c.paused) music.pause();
        scriptedAudio().calls.clear();
        scriptedAudio().decodedLength = std::uint64_t(c.newLengthMinutes * kMinute);

        std::string error;
        music.startReload("x.mp3");
        ASSERT_EQ(music.pollReload(error), Music::ReloadState::Decoded);
        EXPECT_DOUBLE_EQ(music.reloadLengthSeconds(), c.newLengthMinutes * 60.0);
        EXPECT_EQ(music.syncRow(), c.at * kRowsPerSecond) << "the old stream plays until the new one is taken";
        music.takeReload();
        EXPECT_EQ(scriptedAudio().calls, c.calls) << c.at;
        EXPECT_EQ(scriptedAudio().lastFlags, 0x20004u) << "the flags of the start";
        ASSERT_EQ(scriptedAudio().liveStreams.size(), 1u) << "the old stream is freed";
        EXPECT_NE(scriptedAudio().liveStreams[0], old);
        EXPECT_EQ(music.syncRow(), c.expected * kRowsPerSecond) << "read from the new stream";
        EXPECT_DOUBLE_EQ(music.lengthSeconds(), c.newLengthMinutes * 60.0);
        EXPECT_EQ(music.paused(), c.paused);
        EXPECT_EQ(music.pollReload(error), Music::ReloadState::None) << "taken";
    }
}

// The reload's decoding runs on its own: while it runs, and when it fails,
// the old stream plays on; a newer reload gives up the older one.
TEST_F(MusicTest, ReloadDecodesAsideAndAFailureKeepsTheOldStream) {
    scriptedAudio().length = 2 * kMinute;
    music.start("x.mp3", 0);
    setScriptedSeconds(12.0);
    scriptedAudio().calls.clear();
    std::string error;
    EXPECT_EQ(music.pollReload(error), Music::ReloadState::None);

    // With decodesEnded false the double keeps the decode running, so pollReload reports Decoding
    // and the old stream stays in use.
    scriptedAudio().decodesEnded = false;
    music.startReload("x.mp3");
    EXPECT_EQ(music.pollReload(error), Music::ReloadState::Decoding);
    music.startReload("x.mp3");  // a newer save
    EXPECT_EQ(scriptedAudio().calls, (std::vector<std::string>{"decode", "cancel", "decode"}));
    EXPECT_EQ(scriptedAudio().runningDecodes.size(), 1u);

    scriptedAudio().decodesEnded = true;
    // The decode failure reaches the caller through error, not a message box; after one Failed the
    // reload is over and the next poll returns None.
    scriptedAudio().fileExists = false;
    scriptedAudio().decodeError = "cannot decode x.mp3 as MP3 audio";
    EXPECT_EQ(music.pollReload(error), Music::ReloadState::Failed);
    EXPECT_EQ(error, "cannot decode x.mp3 as MP3 audio");
    EXPECT_EQ(music.pollReload(error), Music::ReloadState::None) << "a failure ends the reload";
    EXPECT_EQ(scriptedAudio().liveStreams.size(), 1u);
    EXPECT_FLOAT_EQ(music.seconds(), 12.0f) << "the old stream still plays";
    EXPECT_DOUBLE_EQ(music.lengthSeconds(), 120.0);

    // A decoded stream that is not wanted is freed; so is one left at release.
    scriptedAudio().fileExists = true;
    music.startReload("x.mp3");
    ASSERT_EQ(music.pollReload(error), Music::ReloadState::Decoded);
    // dropReload frees the decoded stream without swapping it in; release also frees a decoded
    // stream that was never taken.
    music.dropReload();
    EXPECT_EQ(scriptedAudio().liveStreams.size(), 1u);
    music.startReload("x.mp3");
    ASSERT_EQ(music.pollReload(error), Music::ReloadState::Decoded);
    music.release();
    EXPECT_TRUE(scriptedAudio().liveStreams.empty());
    EXPECT_TRUE(shownMessages().empty());
}

// After a failed start the reload takes over at the clock's 7.25 s, that is 319725 samples or
// 1,278,900 bytes, and from then on seconds() follows the stream, so 3 more seconds on the clock
// leave it at 7.25.
TEST_F(MusicTest, ReloadAfterAMissingSoundtrackTakesOverFromTheClock) {
    scriptedAudio().fileExists = false;
    music.start("Data/Sound/Skyloom.mp3", 0);
    manualClockNow += 7.25;
    scriptedAudio().fileExists = true;
    scriptedAudio().length = 2 * kMinute;
    std::string error;
    music.startReload("Data/Sound/Skyloom.mp3");
    ASSERT_EQ(music.pollReload(error), Music::ReloadState::Decoded);
    music.takeReload();
    EXPECT_EQ(scriptedAudio().position, captureBytes(7.25));
    EXPECT_DOUBLE_EQ(music.lengthSeconds(), 120.0);
    manualClockNow += 3.0;
    EXPECT_EQ(music.seconds(), 7.25f) << "the stream is the clock now, not the monotonic time";
}

}  // namespace
