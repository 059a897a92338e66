// The tools UI's input on a slow frame: keys, modifiers and clicks pressed and
// let go of between two frames still reach ImGui's widgets (Ctrl+A, a value
// typed and entered, a button clicked); a key pressed while ImGui takes no
// keys stays the studio's, even when a field opens while it is held, and so
// do the keys after the Enter that closes a field; nothing
// pressed while no UI frames are drawn shows as pressed when they start again.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gl/tools_ui_fixture.h"

namespace {

using gltest::kWindowHeight;
using gltest::kWindowWidth;

SDL_Event keyEvent(bool down, SDLKey sym, int mod = KMOD_NONE, Uint16 unicode = 0) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = SDLMod(mod);
    event.key.keysym.unicode = down ? unicode : 0;
    return event;
}

SDL_Event buttonEvent(bool down, int x, int y) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = Uint16(x);
    event.button.y = Uint16(y);
    return event;
}

SDL_Event focusLost() {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_ACTIVEEVENT;
    event.active.gain = 0;
    event.active.state = SDL_APPINPUTFOCUS;
    return event;
}

class ToolsUiInputTest : public ToolsUiTest {
protected:
    // The events of one slow frame, all handled before it starts.
    void handle(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& event : events) ui.handleEvent(event);
    }

    // One UI frame `seconds` after the last; `widgets` describes it.
    void frame(const std::function<void()>& widgets = {}, double seconds = 1.0 / 60.0) {
        ui.beginFrame(kWindowWidth, kWindowHeight, seconds);
        if (widgets) widgets();
        ui.draw();
    }

    // A frame with the value field as the track editor has it, when open.
    void fieldFrame(const std::function<void()>& also = {}, double seconds = 1.0 / 60.0) {
        frame(
            [&] {
                if (also) also();
                ImGui::Begin("tools");
                if (fieldOpen) {
                    if (focusField) ImGui::SetKeyboardFocusHere();
                    focusField = false;
                    if (ImGui::InputText("value", text, sizeof text,
                                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CharsScientific))
                        entered = true;
                }
                ImGui::End();
            },
            seconds);
    }

    // Opens the field and draws frames until it takes keys.
    void openField() {
        fieldOpen = focusField = true;
        for (int i = 0; i < 3; ++i) fieldFrame();
        ASSERT_TRUE(ui.wantsKeyboard());
    }

    static bool pressed(SDLKey sym) { return ImGui::IsKeyPressed(int(sym), false); }
    static bool down(SDLKey sym) { return ImGui::IsKeyDown(int(sym)); }

    char text[32] = "0.5";
    bool fieldOpen = false, focusField = false, entered = false;
};

TEST_F(ToolsUiInputTest, AKeyLetGoOfWithinAFrameIsDownForOneFrame) {
    openField();
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        bool downInFirstFrame;
    };
    const std::vector<Case> cases = {
        {"pressed and let go of", {keyEvent(true, SDLK_LEFT), keyEvent(false, SDLK_LEFT)}, true},
        {"pressed twice",
         {keyEvent(true, SDLK_LEFT), keyEvent(false, SDLK_LEFT), keyEvent(true, SDLK_LEFT),
          keyEvent(false, SDLK_LEFT)},
         true},
        {"let go of after the window lost focus",
         {keyEvent(true, SDLK_LEFT), keyEvent(false, SDLK_LEFT), focusLost()},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handle(c.events);
        bool first = false, firstPressed = false, second = true;
        fieldFrame([&] {
            first = down(SDLK_LEFT);
            firstPressed = pressed(SDLK_LEFT);
        });
        fieldFrame([&] { second = down(SDLK_LEFT); });
        EXPECT_EQ(first, c.downInFirstFrame);
        EXPECT_EQ(firstPressed, c.downInFirstFrame);
        EXPECT_FALSE(second);
    }
}

TEST_F(ToolsUiInputTest, AKeyHeldAcrossFramesComesUpWhenLetGo) {
    openField();
    handle({keyEvent(true, SDLK_LEFT)});
    bool first = false, second = false, third = true;
    fieldFrame([&] { first = pressed(SDLK_LEFT); });
    fieldFrame([&] { second = down(SDLK_LEFT) && !pressed(SDLK_LEFT); });
    handle({keyEvent(false, SDLK_LEFT)});
    fieldFrame([&] { third = down(SDLK_LEFT); });
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_FALSE(third);
}

// Ctrl+A, the value typed, Enter, each pressed and let go of before the next
// frame.
TEST_F(ToolsUiInputTest, AValueTypedSelectedAndEnteredWithinSlowFramesIsTaken) {
    openField();
    // Ctrl and A down, their releases still in SDL's queue: SDL's own
    // modifier state (none here) is already past them.
    handle({keyEvent(true, SDLK_LCTRL, KMOD_LCTRL), keyEvent(true, SDLK_a, KMOD_LCTRL, 1)});
    bool ctrlHeld = false;
    fieldFrame([&] { ctrlHeld = ImGui::GetIO().KeyCtrl; });
    EXPECT_TRUE(ctrlHeld) << "Ctrl is down as of the events handled";
    handle({keyEvent(false, SDLK_a, KMOD_LCTRL), keyEvent(false, SDLK_LCTRL)});
    fieldFrame();
    EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
    // Ctrl+A again, pressed and let go of within one frame.
    handle({keyEvent(true, SDLK_LCTRL, KMOD_LCTRL), keyEvent(true, SDLK_a, KMOD_LCTRL, 1),
            keyEvent(false, SDLK_a, KMOD_LCTRL), keyEvent(false, SDLK_LCTRL)});
    ctrlHeld = false;
    fieldFrame([&] { ctrlHeld = ImGui::GetIO().KeyCtrl; });
    EXPECT_TRUE(ctrlHeld) << "Ctrl let go of within the frame counts for the A pressed with it";
    fieldFrame();
    EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
    const std::string typed = "-1.5e-3";
    for (char c : typed) {
        const SDLKey sym = c == '-' ? SDLK_MINUS : c == '.' ? SDLK_PERIOD : SDLKey(c);
        handle({keyEvent(true, sym, KMOD_NONE, Uint16(c)), keyEvent(false, sym)});
    }
    handle({keyEvent(true, SDLK_RETURN), keyEvent(false, SDLK_RETURN)});
    fieldFrame();
    fieldFrame();
    EXPECT_TRUE(entered);
    EXPECT_STREQ(text, "-1.5e-3");
}

// The Enter that opens the field, still held (its release queued) over slow
// frames long past ImGui's key repeat delay: the field neither takes it nor
// its repeats, and it is not the studio's key for ImGui when let go of.
// The frame that takes the Enter closes the field; the keys typed after it,
// handled before the next frame (when ImGui's own flags still say it wants
// keys), are the studio's: the row grid's Down after a typed value.
TEST_F(ToolsUiInputTest, KeysAfterTheEnterThatClosesAFieldAreTheStudios) {
    openField();
    handle({keyEvent(true, SDLK_7, KMOD_NONE, '7'), keyEvent(false, SDLK_7)});
    EXPECT_TRUE(ui.handleEvent(keyEvent(true, SDLK_RETURN)));
    ui.handleEvent(keyEvent(false, SDLK_RETURN));
    fieldFrame();
    ASSERT_TRUE(entered);
    fieldOpen = false;
    EXPECT_FALSE(ui.wantsKeyboard());
    EXPECT_FALSE(ui.handleEvent(keyEvent(true, SDLK_DOWN))) << "the key after the Enter went to the closed field";
    ui.handleEvent(keyEvent(false, SDLK_DOWN));
    fieldFrame();
    EXPECT_FALSE(ui.handleEvent(keyEvent(true, SDLK_DOWN)));
}

TEST_F(ToolsUiInputTest, AKeyPressedBeforeAFieldOpensIsNotTheFieldsWhileHeld) {
    fieldFrame();
    EXPECT_FALSE(ui.handleEvent(keyEvent(true, SDLK_RETURN))) << "no field takes keys: Enter is the studio's";
    fieldOpen = focusField = true;
    bool seen = false;
    for (int i = 0; i < 4; ++i) fieldFrame([&] { seen = seen || down(SDLK_RETURN); }, 0.4);
    ui.handleEvent(keyEvent(false, SDLK_RETURN));
    fieldFrame([&] { seen = seen || down(SDLK_RETURN); });
    EXPECT_FALSE(seen);
    EXPECT_FALSE(entered);
    EXPECT_TRUE(ui.wantsKeyboard()) << "the field is still open";
}

TEST_F(ToolsUiInputTest, AClickWithinOneFramePressesAButton) {
    int clicks = 0;
    const auto button = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("tools", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        if (ImGui::Button("go", ImVec2(60, 30))) ++clicks;
        ImGui::End();
    };
    SDL_Event motion;
    std::memset(&motion, 0, sizeof motion);
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 50;
    motion.motion.y = 35;
    handle({motion});
    frame(button);
    frame(button);  // the window has its size and the pointer is over the button
    handle({buttonEvent(true, 50, 35), buttonEvent(false, 50, 35)});
    frame(button);
    frame(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
}

// While the studio draws no UI frames (no lanes, no question on screen) a key
// it acts on is followed, not held back: the first UI frame after it does not
// take that key as pressed (Escape would close the value field).
TEST_F(ToolsUiInputTest, KeysFollowedWhileNoFramesAreDrawnAreNotPressedLater) {
    openField();
    for (const SDL_Event& event : {keyEvent(true, SDLK_ESCAPE), keyEvent(false, SDLK_ESCAPE)})
        ui.followEvent(event);
    bool escape = true;
    fieldFrame([&] { escape = pressed(SDLK_ESCAPE) || down(SDLK_ESCAPE); });
    EXPECT_FALSE(escape);
}

}  // namespace
