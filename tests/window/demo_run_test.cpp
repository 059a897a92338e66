// A whole run after the setup dialog: window, GL state, tracks, music, frame
// loop and shutdown, with the music scripted to move quickly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_folder.h"
#include "app/demo_main.h"
#include "app/demo_state.h"
#include "doubles/manual_clock.h"
#include "doubles/recording_message_box.h"
#include "doubles/scripted_audio.h"

namespace fs = std::filesystem;

namespace {

class DemoRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "Data" / "Rocket");
        setDefaultSettings(demo.settings);
        demo.settings.width = 160;
        demo.settings.height = 90;
        demo.settings.fullscreen = 0;
        demo.settings.multisample = 0;
        scriptedAudio() = ScriptedAudio{};
        shownMessages().clear();
    }
    // Start-up compiles the GLSL programs: the build's own ones come along.
    ScratchFolder folder{"emberwick_run_"};
    const fs::path dir = folder.path();
};

TEST_F(DemoRunTest, PlaysToTheEndOfTheShowThenReleasesTracksAndMusic) {
    scriptedAudio().advancePerQuery = 176400;  // one second of music per position query
    EXPECT_EQ(startDemo(), 0);
    EXPECT_GE(demo.currentRow, 125.0 * 50.0 / 3.0 - 50.0 / 3.0);
    EXPECT_LT(demo.currentRow, 128.0 * 50.0 / 3.0) << "the show ended on time";
    EXPECT_EQ(demo.syncDevice, nullptr);
    ASSERT_GE(scriptedAudio().calls.size(), 2u);
    EXPECT_EQ(scriptedAudio().calls.back(), "shutdown");
    EXPECT_TRUE(shownMessages().empty()) << shownMessages().front();
}

TEST_F(DemoRunTest, MissingTracksAndSoundtrackDoNotStopTheShow) {
    fs::remove_all(dir / "Data" / "Rocket");  // the shaders stay: start-up needs them
    scriptedAudio().fileExists = false;
    scriptedAudio().deviceAvailable = false;
    // Without a stream the clock is the monotonic one, which ends the show on time.
    manualClockStep = 0.5;
    EXPECT_EQ(startDemo(), 0);
    manualClockStep = 0.0;
    // The music's four messages in order (were the watcher to report anything
    // from its own thread, it could come at any point among them).
    std::vector<std::string> music;
    for (const std::string& m : shownMessages())
        if (m != "Failed to open directory - Program will not see any file changes!") music.push_back(m);
    EXPECT_EQ(music, (std::vector<std::string>{"Bass init failed! Remembered the bass.dll file?", "Bass file loading failed!",
                                               "Music failed to play!", "Failed to start song at the start"}));
    EXPECT_GE(demo.currentRow, 125.0 * 50.0 / 3.0);
    EXPECT_LT(demo.currentRow, 127.0 * 50.0 / 3.0);
}

TEST_F(DemoRunTest, AWindowThatCannotOpenEndsStartUpWithFailure) {
    demo.settings.width = -5;  // no window can have this size
    demo.settings.height = -5;
    EXPECT_EQ(startDemo(), -1);
    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Unable to open screen!"}));
    EXPECT_TRUE(scriptedAudio().calls.empty()) << "nothing after the window was started";
}

}  // namespace
