// The studio's soundtrack reload against the scripted audio module, whose
// decodings end only when the test says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/demo_main.h"
#include "app/demo_state.h"
#include "doubles/scripted_audio.h"
#include "studio/live_reload.h"
#include "studio/soundtrack_reload.h"
#include "sync/music.h"

namespace {

constexpr double kWholeSeconds = 132.0;

std::uint64_t bytesOf(double seconds) { return std::uint64_t(seconds * 176400.0); }

// The maker is at 90 s of a 132-second soundtrack when its file is saved again.
class SoundtrackReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        scriptedAudio() = ScriptedAudio{};
        scriptedAudio().length = bytesOf(kWholeSeconds);
        music.start("Data/Sound/Skyloom.mp3", 0);
        setScriptedSeconds(90.0);
        scriptedAudio().calls.clear();
    }
    void TearDown() override { music.release(); }

    // A save of the file, decoded to `seconds` of sound.
    void save(double seconds) {
        scriptedAudio().decodedLength = bytesOf(seconds);
        reload.start(music, "Data/Sound/Skyloom.mp3", "Skyloom.mp3");
    }

    Music music;
    SoundtrackReload reload;
};

// Written in two parts: the first half decodes to a file shorter than the
// play position and is held, the old stream playing on; the whole file then
// goes in at the maker's time, advanced if it was playing.
TEST_F(SoundtrackReloadTest, AFileWrittenInTwoPartsKeepsThePlayPosition) {
    struct {
        bool paused;
        double heardWhenWhole;  // the old stream's position when the whole file arrives
    } cases[] = {{false, 90.5}, {true, 90.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paused ? "paused" : "playing");
        SetUp();
        if (c.paused) music.pause();
        const audio::Stream old = scriptedAudio().liveStreams.at(0);
        scriptedAudio().calls.clear();

        scriptedAudio().decodesEnded = false;
        save(kWholeSeconds / 2);
        EXPECT_TRUE(reload.poll(music).empty()) << "nothing waits for the decoding";
        scriptedAudio().decodesEnded = true;
        std::vector<ReloadResult> results = reload.poll(music);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].file, "Skyloom.mp3");
        EXPECT_FALSE(results[0].ok);
        EXPECT_EQ(results[0].message,
                  "the new file is 66.00 s long, shorter than the play position (90.00 s)\n"
                  "held until the rest of it arrives or the play position is within it");
        EXPECT_TRUE(reload.poll(music).empty()) << "reported once";
        EXPECT_EQ(music.seconds(), 90.0f);
        EXPECT_EQ(music.lengthSeconds(), kWholeSeconds);
        EXPECT_EQ(music.paused(), c.paused);

        setScriptedSeconds(c.heardWhenWhole);
        save(kWholeSeconds);
        results = reload.poll(music);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0].ok);
        EXPECT_TRUE(results[0].message.empty());
        ASSERT_EQ(scriptedAudio().liveStreams.size(), 1u) << "the old and the held stream are freed";
        EXPECT_NE(scriptedAudio().liveStreams[0], old);
        EXPECT_EQ(music.seconds(), float(c.heardWhenWhole));
        EXPECT_EQ(music.lengthSeconds(), kWholeSeconds);
        EXPECT_EQ(music.paused(), c.paused);
        std::vector<std::string> calls{"decode", "free", "decode", "setpos", "resume", "free"};
        if (c.paused) calls.erase(calls.begin() + 4);  // the new stream is not played
        EXPECT_EQ(scriptedAudio().calls, calls) << "the held stream is freed for the newer save";
        music.release();
    }
}

// A file meant to be shorter goes in once the maker seeks back within it.
TEST_F(SoundtrackReloadTest, AHeldFileGoesInOnceThePlayPositionIsWithinIt) {
    save(60.0);
    ASSERT_EQ(reload.poll(music).size(), 1u);
    music.seek(60.0);
    const std::vector<ReloadResult> results = reload.poll(music);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(music.lengthSeconds(), 60.0);
    EXPECT_EQ(music.seconds(), 60.0f);
    EXPECT_TRUE(reload.poll(music).empty());
}

// A file that cannot be opened or decoded leaves the old stream where it is,
// playing or paused; the next good file goes in there.
TEST_F(SoundtrackReloadTest, AFailedDecodeKeepsTheOldStreamAndItsPosition) {
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        SetUp();
        if (paused) music.pause();
        const std::vector<audio::Stream> before = scriptedAudio().liveStreams;
        scriptedAudio().calls.clear();
        scriptedAudio().fileExists = false;
        scriptedAudio().decodeError = "cannot open Data/Sound/Skyloom.mp3: a FIFO, not a regular file";
        save(kWholeSeconds);
        std::vector<ReloadResult> results = reload.poll(music);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0].ok);
        EXPECT_EQ(results[0].message, scriptedAudio().decodeError);
        EXPECT_EQ(scriptedAudio().liveStreams, before);
        EXPECT_EQ(scriptedAudio().calls, std::vector<std::string>{"decode"}) << "the old stream is not touched";
        EXPECT_EQ(music.seconds(), 90.0f);
        EXPECT_EQ(music.paused(), paused);

        scriptedAudio().fileExists = true;
        save(kWholeSeconds);
        results = reload.poll(music);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0].ok);
        EXPECT_EQ(music.seconds(), 90.0f);
        EXPECT_EQ(music.paused(), paused);
        music.release();
    }
}

// Live reload starts the soundtrack's decoding and returns; a later
// reloadSettled gives its result.
TEST_F(SoundtrackReloadTest, LiveReloadGivesTheResultOnceTheDecodingHasEnded) {
    scriptedAudio() = ScriptedAudio{};
    scriptedAudio().length = bytesOf(kWholeSeconds);
    demo.music.start(kSoundtrackPath, 0);
    scriptedAudio().decodesEnded = false;
    EXPECT_TRUE(reloadShowFile("Skyloom.mp3").empty());
    EXPECT_EQ(scriptedAudio().runningDecodes.size(), 1u);
    LiveReload live;
    EXPECT_TRUE(live.reloadSettled(1.0).empty());
    scriptedAudio().decodesEnded = true;
    const std::vector<ReloadResult> results = live.reloadSettled(2.0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].file, "Skyloom.mp3");
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].lastWrite, 2.0) << "no write recorded: the time of the result";
    EXPECT_TRUE(live.reloadSettled(3.0).empty());
    demo.music.release();
}

}  // namespace
