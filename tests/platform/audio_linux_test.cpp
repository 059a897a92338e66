// The Linux audio module playing to a real sound server (the private
// PulseAudio with a null sink that test.sh starts, named by PULSE_SERVER) and
// without any output at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio.h"
#include "platform/clock.h"

namespace {

constexpr double kBytesPerSecond = 176400.0;
// Through a device the clock is what is heard: it starts once the first sound
// has gone through the output's latency (tens of milliseconds), and after
// that moves with real time.
constexpr double kMostLatencySeconds = 0.25;
constexpr double kToleranceSeconds = 0.01;
// Naming a sound server that is not there leaves the module without a device.
constexpr const char* kNoServer = "unix:/nonexistent/emberwick-no-sound-server";

std::string sweepPath() { return std::string(EMBERWICK_TESTDATA) + "/mp3/sweep.mp3"; }

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// A new folder of its own in the temporary folder, so that runs side by side
// never share a file.
std::filesystem::path newTempFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "emberwick_audio_XXXXXX").string();
    return ::mkdtemp(name.data()) ? std::filesystem::path(name) : std::filesystem::path();
}

// Points the module at the test's sound server, or at none.
void useSoundServer(const std::string& server) { setenv("PULSE_SERVER", server.c_str(), 1); }

// A null sink that was idle has rendered silence up to two seconds ahead: a
// stream that joins it is first heard when that has played out, and the
// latency the server reports is right only from then on. The player opens
// its device before its loading screen; a test gives the output that time
// before it times anything.
constexpr double kOutputSettleSeconds = 2.5;
void awaitOutputRunning() { sleepSeconds(kOutputSettleSeconds); }

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(sweepPath())) GTEST_SKIP() << "shared test data not present";
        const char* server = std::getenv("PULSE_SERVER");
        soundServer = server ? server : "";
    }
    void TearDown() override {
        audio::streamFree(stream);
        audio::shutdown();
        if (!soundServer.empty()) useSoundServer(soundServer);
    }
    // Opens the test's sound server; skips when there is none.
    void openDevice() {
        if (soundServer.empty()) GTEST_SKIP() << "no sound server (test.sh starts one and names it in PULSE_SERVER)";
        useSoundServer(soundServer);
        deviceOpened = audio::init(1, 44100);
        if (deviceOpened) awaitOutputRunning();
    }
    double seconds() { return audio::channelBytes2Seconds(stream, audio::channelGetPosition(stream)); }
    audio::Stream stream = 0;
    bool deviceOpened = false;
    std::string soundServer;
};

// What a position reads `elapsed` seconds after playing started from
// `fromSeconds`: exact on the clock alone, up to the output's latency behind
// through a device.
void expectPlayed(double seconds, double fromSeconds, double elapsed, bool device) {
    const double lag = fromSeconds + elapsed - seconds;
    EXPECT_GE(lag, -kToleranceSeconds);
    EXPECT_LE(lag, device ? kMostLatencySeconds : kToleranceSeconds);
}

TEST_F(AudioTest, DecodesTheWholeFileAtTheDeviceFormat) {
    stream = audio::streamCreateFile(sweepPath(), audio::kStreamPrescan);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(audio::channelGetLength(stream), 176400u) << "exactly 44100 stereo frames";
    EXPECT_DOUBLE_EQ(audio::channelBytes2Seconds(stream, 176400), 1.0);
    EXPECT_EQ(audio::channelGetPosition(stream), 0u) << "not playing yet";
}

TEST_F(AudioTest, UnreadableFilesGiveNoStreamAndInvalidStreamsFailSafely) {
    const std::filesystem::path dir = newTempFolder();
    ASSERT_FALSE(dir.empty());
    const std::string garbage = dir / "not_audio.mp3";
    std::ofstream(garbage) << "this is not an mp3 file at all";
    for (const std::string& path : {std::string("/nonexistent/Skyloom.mp3"), garbage}) {
        EXPECT_EQ(audio::streamCreateFile(path, audio::kStreamPrescan), 0u) << path;
    }
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(audio::channelPlay(0, true));
    EXPECT_FALSE(audio::channelSetPosition(0, 0));
    EXPECT_EQ(audio::channelGetPosition(0), 0u);
    EXPECT_EQ(audio::channelBytes2Seconds(0, 176400), 0.0);
    audio::streamFree(0);
}

// A file decoded ahead is what the stream of that path gets, a failure
// included; a stream of another path decodes its own file.
TEST_F(AudioTest, AFileDecodedAheadIsTakenByTheStreamOfThatPathOnly) {
    const std::string missing = "/nonexistent/Skyloom.mp3";
    struct Case {
        std::string prefetched, created;
        std::uint64_t length;
    };
    const Case cases[] = {
        {sweepPath(), sweepPath(), 176400u},
        {missing, missing, 0u},
        {missing, sweepPath(), 176400u},  // the one ahead is left waiting
        {sweepPath(), missing, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefetched + " then " + c.created);
        audio::prefetchFile(c.prefetched);
        const audio::Stream made = audio::streamCreateFile(c.created, audio::kStreamPrescan);
        EXPECT_EQ(made != 0, c.length != 0);
        EXPECT_EQ(audio::channelGetLength(made), c.length);
        audio::streamFree(made);
    }
    // A second stream of the path decodes the file again, nothing being ahead.
    audio::prefetchFile(sweepPath());
    stream = audio::streamCreateFile(sweepPath(), audio::kStreamPrescan);
    const audio::Stream second = audio::streamCreateFile(sweepPath(), audio::kStreamPrescan);
    EXPECT_EQ(audio::channelGetLength(stream), 176400u);
    EXPECT_EQ(audio::channelGetLength(second), 176400u);
    audio::streamFree(second);
}

// Waits for a decoding on its thread to end, asking as the studio does each
// frame; false when it has not ended after a minute (a decoding that waits
// for ever, as on a FIFO).
bool awaitDecoding(audio::PendingStream pending, audio::Stream& made, std::string& error) {
    const double giveUp = monotonicSeconds() + 60.0;
    while (!audio::streamDecodeFinished(pending, made, error)) {
        if (monotonicSeconds() > giveUp) return false;
        sleepSeconds(0.001);
    }
    return true;
}

// A reload's file is decoded on a thread of its own into a stream of the same
// length as a stream made at once; what is no file, or no MP3, ends the
// decoding with the reason and no stream.
TEST_F(AudioTest, AReloadsFileIsDecodedOnAThreadAndWhatIsNoFileEndsItAtOnce) {
    const std::filesystem::path dir = newTempFolder();
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directories(dir / "folder.mp3");
    std::ofstream(dir / "garbage.mp3") << "this is not an mp3 file at all";
    ASSERT_EQ(::mkfifo((dir / "fifo.mp3").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::uint64_t length;
        std::string error;
    };
    const Case cases[] = {
        {sweepPath(), 176400u, ""},
        {(dir / "fifo.mp3").string(), 0, "cannot open " + (dir / "fifo.mp3").string() + ": a FIFO, not a regular file"},
        {(dir / "folder.mp3").string(), 0,
         "cannot open " + (dir / "folder.mp3").string() + ": a directory, not a regular file"},
        {"/nonexistent/Skyloom.mp3", 0, "cannot open /nonexistent/Skyloom.mp3: No such file or directory"},
        {(dir / "garbage.mp3").string(), 0, "cannot decode " + (dir / "garbage.mp3").string() + " as MP3 audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(audio::streamCreateFile(c.path, audio::kStreamPrescan) != 0, c.length != 0);
        const audio::PendingStream pending = audio::streamDecodeStart(c.path, audio::kStreamPrescan);
        audio::Stream made = 0;
        std::string error;
        ASSERT_TRUE(awaitDecoding(pending, made, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(audio::channelGetLength(made), c.length);
        EXPECT_EQ(audio::channelGetPosition(made), 0u);
        audio::streamFree(made);
        EXPECT_TRUE(audio::streamDecodeFinished(pending, made, error)) << "spent";
        EXPECT_EQ(made, 0u);
    }
    // Decodings given up, running or ended, leave nothing behind.
    audio::streamDecodeCancel(audio::streamDecodeStart(sweepPath(), audio::kStreamPrescan));
    const audio::PendingStream running = audio::streamDecodeStart(sweepPath(), audio::kStreamPrescan);
    audio::Stream made = 0;
    std::string error;
    ASSERT_TRUE(awaitDecoding(running, made, error));
    audio::streamFree(made);
    std::filesystem::remove_all(dir);
}

TEST_F(AudioTest, PositionFollowsRealTimeAndNeverGoesBack) {
    openDevice();
    ASSERT_TRUE(deviceOpened);
    stream = audio::streamCreateFile(sweepPath(), audio::kStreamPrescan);
    ASSERT_TRUE(audio::channelPlay(stream, true));
    ASSERT_TRUE(audio::channelSetPosition(stream, 0));
    double startedAt = monotonicSeconds();
    std::uint64_t previous = 0;
    double movedAt = 0.0;  // when the first sound was heard
    while (monotonicSeconds() - startedAt < 0.7) {
        std::uint64_t now = audio::channelGetPosition(stream);
        ASSERT_GE(now, previous);
        if (now > 0 && movedAt == 0.0) movedAt = monotonicSeconds() - double(now) / kBytesPerSecond;
        previous = now;
        sleepSeconds(0.001);
    }
    ASSERT_GT(movedAt, 0.0);
    EXPECT_LE(movedAt - startedAt, kMostLatencySeconds) << "the first sound is heard after the output's latency";
    // From then on the heard position moves with real time.
    EXPECT_NEAR(seconds(), monotonicSeconds() - movedAt, kToleranceSeconds);
    EXPECT_EQ(audio::channelGetPosition(stream) % 4, 0u) << "positions are whole frames";
}

TEST_F(AudioTest, StopsAtTheEndUnlessLooping) {
    struct {
        std::uint32_t flags;
        bool wraps;
    } cases[] = {{audio::kStreamPrescan, false}, {audio::kStreamPrescan | audio::kSampleLoop, true}};
    openDevice();
    ASSERT_TRUE(deviceOpened);
    for (auto c : cases) {
        stream = audio::streamCreateFile(sweepPath(), c.flags);
        ASSERT_TRUE(audio::channelPlay(stream, true));
        ASSERT_TRUE(audio::channelSetPosition(stream, 0));
        const double startedAt = monotonicSeconds();
        // Asked now and then, as a frame loop would, so that each pass is seen.
        while (monotonicSeconds() - startedAt < 1.6) {
            audio::channelGetPosition(stream);
            sleepSeconds(0.01);
        }
        if (c.wraps)
            expectPlayed(seconds(), 0.0, monotonicSeconds() - startedAt - 1.0, true);
        else
            EXPECT_EQ(seconds(), 1.0);
        audio::streamFree(stream);
    }
    stream = 0;
}

TEST_F(AudioTest, WithoutADeviceTheStreamPlaysSilentlyOnTheClock) {
    useSoundServer(kNoServer);
    ASSERT_FALSE(audio::init(1, 44100));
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

// The three ways of playing: to the sound server, silently because no
// device could be opened, and silently because device 0 asked for no sound.
struct Output {
    const char* what;
    bool server;  // the test's sound server is there
    int device;
    bool opens;
};
const Output kOutputs[] = {
    {"sound server", true, 1, true},
    {"no device", false, 1, false},
    {"device 0 (no sound)", true, 0, false},
};

TEST_F(AudioTest, PauseFreezesThePositionAndResumeContinuesFromIt) {
    if (soundServer.empty()) GTEST_SKIP() << "no sound server (test.sh starts one and names it in PULSE_SERVER)";
    for (const Output& output : kOutputs) {
        SCOPED_TRACE(output.what);
        useSoundServer(output.server ? soundServer : kNoServer);
        ASSERT_EQ(audio::init(output.device, 44100), output.opens || output.device == 0);
        if (output.opens) awaitOutputRunning();
        stream = audio::streamCreateFile(sweepPath(), audio::kStreamPrescan);
        ASSERT_TRUE(audio::channelPlay(stream, true));
        ASSERT_TRUE(audio::channelSetPosition(stream, 0));
        double startedAt = monotonicSeconds();
        sleepSeconds(0.4);

        double pausedAt = monotonicSeconds();
        ASSERT_TRUE(audio::channelPause(stream));
        std::uint64_t frozen = audio::channelGetPosition(stream);
        expectPlayed(double(frozen) / kBytesPerSecond, 0.0, pausedAt - startedAt, output.opens);
        sleepSeconds(0.2);
        EXPECT_EQ(audio::channelGetPosition(stream), frozen) << "200 ms later";
        EXPECT_TRUE(audio::channelPause(stream)) << "pausing again changes nothing";
        EXPECT_EQ(audio::channelGetPosition(stream), frozen);

        // Resuming plays on from the frozen byte and never reports less.
        ASSERT_TRUE(audio::channelPlay(stream, false));
        double resumedAt = monotonicSeconds();
        std::uint64_t previous = frozen;
        while (monotonicSeconds() - resumedAt < 0.2) {
            std::uint64_t now = audio::channelGetPosition(stream);
            ASSERT_GE(now, previous);
            previous = now;
            sleepSeconds(0.001);
        }
        double elapsed = monotonicSeconds() - resumedAt;
        expectPlayed(seconds(), double(frozen) / kBytesPerSecond, elapsed, output.opens);
        EXPECT_TRUE(audio::channelPlay(stream, false)) << "playing on while playing";
        EXPECT_GE(audio::channelGetPosition(stream), previous) << "does not go back";

        audio::streamFree(stream);
        stream = 0;
        audio::shutdown();
    }
}

TEST_F(AudioTest, SetPositionReadsExactlyWhilePausedAndRunsOnWhilePlaying) {
    if (soundServer.empty()) GTEST_SKIP() << "no sound server (test.sh starts one and names it in PULSE_SERVER)";
    for (const Output& output : kOutputs) {
        SCOPED_TRACE(output.what);
        useSoundServer(output.server ? soundServer : kNoServer);
        ASSERT_EQ(audio::init(output.device, 44100), output.opens || output.device == 0);
        if (output.opens) awaitOutputRunning();
        stream = audio::streamCreateFile(sweepPath(), audio::kStreamPrescan | audio::kSampleLoop);
        ASSERT_TRUE(audio::channelPlay(stream, true));
        ASSERT_TRUE(audio::channelPause(stream));
        struct {
            std::uint64_t asked, reads;
        } seeks[] = {{88200, 88200}, {4, 4}, {130001, 130000}, {0, 0}, {176400, 176400}};
        for (auto s : seeks) {
            ASSERT_TRUE(audio::channelSetPosition(stream, s.asked));
            EXPECT_EQ(audio::channelGetPosition(stream), s.reads) << s.asked;
        }
        EXPECT_FALSE(audio::channelSetPosition(stream, 176404)) << "past the end";

        // Held at its end, a looping stream plays on from its start.
        ASSERT_TRUE(audio::channelPlay(stream, false));
        double fromEndAt = monotonicSeconds();
        sleepSeconds(0.3);
        expectPlayed(seconds(), 0.0, monotonicSeconds() - fromEndAt, output.opens);
        ASSERT_TRUE(audio::channelPause(stream));

        ASSERT_TRUE(audio::channelSetPosition(stream, 88200));
        sleepSeconds(0.05);
        EXPECT_EQ(audio::channelGetPosition(stream), 88200u) << "still paused";

        // Playing on from the byte set, then a seek while playing runs on from there.
        ASSERT_TRUE(audio::channelPlay(stream, false));
        double resumedAt = monotonicSeconds();
        sleepSeconds(0.3);
        expectPlayed(seconds(), 0.5, monotonicSeconds() - resumedAt, output.opens);
        ASSERT_TRUE(audio::channelSetPosition(stream, 17640));
        double seekedAt = monotonicSeconds();
        sleepSeconds(0.3);
        expectPlayed(seconds(), 0.1, monotonicSeconds() - seekedAt, output.opens);

        audio::streamFree(stream);
        stream = 0;
        audio::shutdown();
    }
}

TEST_F(AudioTest, DeviceZeroOpensNothingUntilShutdown) {
    if (soundServer.empty()) GTEST_SKIP() << "no sound server (test.sh starts one and names it in PULSE_SERVER)";
    useSoundServer(kNoServer);
    EXPECT_TRUE(audio::init(0, 44100));
    useSoundServer(soundServer);
    EXPECT_TRUE(audio::init(1, 44100)) << "a later init keeps the silence";

    stream = audio::streamCreateFile(sweepPath(), audio::kStreamPrescan);
    ASSERT_TRUE(audio::channelPlay(stream, true));
    ASSERT_TRUE(audio::channelSetPosition(stream, 0));
    double startedAt = monotonicSeconds();
    sleepSeconds(0.2);
    EXPECT_NEAR(seconds(), monotonicSeconds() - startedAt, 0.01) << "plays silently on the clock, at once";
    audio::streamFree(stream);
    stream = 0;

    audio::shutdown();
    useSoundServer(kNoServer);
    EXPECT_FALSE(audio::init(1, 44100)) << "after shutdown a device is looked for again";
}

}  // namespace
