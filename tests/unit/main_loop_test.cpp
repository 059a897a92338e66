#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "app/demo_state.h"
#include "app/main_loop.h"
#include "doubles/scripted_audio.h"
#include "platform/termination.h"

namespace {

// Each drawn frame records the row it saw and moves the music on by a step.
struct FrameScript {
    int frames = 0;
    double step = 1.0;
    double lastRow = -1.0;
    int pressEscapeAt = -1;
    int quitAt = -1;
    int eventsAt = -1;                // pushes `events` after this frame
    std::vector<SDL_Event> events;
    int signalAt = -1;                // raises `signal` after this frame
    int signal = 0;
    int stopAfter = 1000;  // safety net: a loop that never ends fails instead of hanging
};
FrameScript script;

void scriptedFrame() {
    ++script.frames;
    script.lastRow = demo.currentRow;
    setScriptedSeconds(double(scriptedAudio().position) / 176400.0 + script.step);
    Uint8* keys = SDL_GetKeyState(nullptr);
    if (script.frames == script.pressEscapeAt) keys[SDLK_ESCAPE] = 1;
    if (script.frames == script.quitAt) {
        SDL_Event quit;
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    if (script.frames == script.eventsAt)
        for (SDL_Event event : script.events) SDL_PushEvent(&event);
    if (script.frames == script.signalAt) std::raise(script.signal);
    if (script.frames >= script.stopAfter) keys[SDLK_ESCAPE] = 1;
}

SDL_Event keyEvent(Uint8 type, SDLKey key) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

class MainLoopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(64, 64, 0, 0), nullptr);
    }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override {
        scriptedAudio() = ScriptedAudio{};
        script = FrameScript{};
        demo.settings.loopDemo = 0;
        SDL_GetKeyState(nullptr)[SDLK_ESCAPE] = 0;
        demo.music.start("x.mp3", 0);
    }
    void TearDown() override {
        demo.music.release();
        SDL_GetKeyState(nullptr)[SDLK_ESCAPE] = 0;
    }
};

TEST_F(MainLoopTest, EndsAfterTheFirstFrameAt125SecondsAndStillDrawsIt) {
    struct {
        double start, step;
        int frames;
    } cases[] = {
        {0.0, 1.0, 126},           // frames at 0..125 s; the one at 125.0 is the last
        {124.0, 0.25, 5},          // 124, 124.25, 124.5, 124.75, 125
        {124.99999, 0.00001, 2},   // the time just under 125 does not end it
        {130.0, 1.0, 1},           // already past the end: one frame
    };
    for (auto c : cases) {
        script = FrameScript{};
        script.step = c.step;
        setScriptedSeconds(c.start);
        runMainLoop(scriptedFrame);
        EXPECT_EQ(script.frames, c.frames) << "start " << c.start;
        EXPECT_GE(script.lastRow, 125.0 * 50.0 / 3.0 - 1e-6) << "the marked frame saw the end row";
    }
}

TEST_F(MainLoopTest, LoopingNeverEndsOnTime) {
    demo.settings.loopDemo = 1;
    script.step = 10.0;
    script.stopAfter = 40;  // Escape after 400 s of music
    runMainLoop(scriptedFrame);
    EXPECT_EQ(script.frames, 41);
}

TEST_F(MainLoopTest, EscapeEndsAfterTheNextFrameIsDrawn) {
    script.step = 0.01;
    script.pressEscapeAt = 3;
    runMainLoop(scriptedFrame);
    EXPECT_EQ(script.frames, 4);
}

TEST_F(MainLoopTest, QuitEventEndsAfterTheNextFrameIsDrawn) {
    script.step = 0.01;
    script.quitAt = 7;
    runMainLoop(scriptedFrame);
    EXPECT_EQ(script.frames, 8);
}

// A tap of Escape that is over before the key state is read still ends the
// show: its press event is enough. Other keys and a lone release are not.
TEST_F(MainLoopTest, EscapePressEventEndsAfterTheNextFrameEvenWhenTheKeyIsUpAgain) {
    struct {
        const char* what;
        std::vector<SDL_Event> events;
        int frames;
    } cases[] = {
        {"tap of Escape", {keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), keyEvent(SDL_KEYUP, SDLK_ESCAPE)}, 4},
        {"press of Escape among other keys",
         {keyEvent(SDL_KEYDOWN, SDLK_a), keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), keyEvent(SDL_KEYUP, SDLK_a)}, 4},
        {"other keys", {keyEvent(SDL_KEYDOWN, SDLK_SPACE), keyEvent(SDL_KEYDOWN, SDLK_RETURN)}, 10},
        {"release of Escape alone", {keyEvent(SDL_KEYUP, SDLK_ESCAPE)}, 10},
    };
    for (const auto& c : cases) {
        script = FrameScript{};
        script.step = 0.01;
        script.eventsAt = 3;
        script.events = c.events;
        script.stopAfter = 9;  // the key state's Escape, one frame later
        runMainLoop(scriptedFrame);
        EXPECT_EQ(script.frames, c.frames) << c.what;
        SDL_GetKeyState(nullptr)[SDLK_ESCAPE] = 0;
    }
}

// SIGINT and SIGTERM end the show like Escape: the frame being drawn is
// finished, then the loop returns. Run in a child process, as the request
// cannot be taken back.
TEST_F(MainLoopTest, TerminationSignalEndsAfterTheNextFrameIsDrawn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                catchTerminationRequests();
                script.step = 0.01;
                script.signalAt = 5;
                script.signal = signal;
                runMainLoop(scriptedFrame);
                std::_Exit(script.frames);
            },
            ::testing::ExitedWithCode(6), "")
            << "signal " << signal;
    }
}

TEST_F(MainLoopTest, RowOfEachFrameFollowsTheMusic) {
    script.step = 0.5;
    script.pressEscapeAt = 2;
    setScriptedSeconds(3.0);
    runMainLoop(scriptedFrame);
    // Frames at 3.0, 3.5 (Escape) and 4.0 s.
    EXPECT_EQ(script.frames, 3);
    EXPECT_NEAR(script.lastRow, 4.0 * 50.0 / 3.0, 1e-6);
}

}  // namespace
