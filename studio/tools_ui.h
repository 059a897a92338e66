#pragma once

#include <SDL/SDL.h>

#include <bitset>
#include <string>

// The studio's tools UI: a Dear ImGui context fed from SDL 1.2's events and
// drawn with ImGui's OpenGL2 renderer over the finished frame, in a system
// font found through fontconfig. Everything the studio draws over the show
// goes through it: the HUD (hud::addToUiFrame), the track lanes and the
// questions. One per studio; main thread only, with the GL context current
// for init, draw and release.
class ToolsUi {
public:
    ToolsUi() = default;
    ToolsUi(const ToolsUi&) = delete;
    ToolsUi& operator=(const ToolsUi&) = delete;
    ~ToolsUi();  // destroys the ImGui context; call release() first while the GL context is current

    // Makes the ImGui context, the font atlas and its texture. False with
    // `error` when no font or texture can be made (nothing is drawn then).
    bool init(std::string& error);
    bool ready() const { return started; }

    // Passes one event on to ImGui. True when ImGui takes it for itself (a
    // click on one of its windows, typing into a field): the studio then
    // does not act on it. ImGui sees only the keys pressed while it takes
    // keys. A key or button pressed and let go of before the next frame is
    // seen down in that frame and up in the one after, so a press quicker
    // than a frame still counts, with the modifiers held for it.
    bool handleEvent(const SDL_Event& event);

    // Keeps ImGui's key and button state whole while no UI frames are drawn:
    // it sees no key pressed, and what is let go of comes up at once, so that
    // nothing pressed meanwhile shows as pressed when the UI is next drawn.
    void followEvent(const SDL_Event& event);

    // Starts a UI frame for a `width` x `height` window, `seconds` after the
    // previous one, and makes the context current. ImGui calls describing the
    // frame follow, then draw().
    void beginFrame(int width, int height, double seconds);

    // Draws the frame's UI into the window's framebuffer over whatever it
    // holds, and leaves the GL state as it found it (see OverlayGlState):
    // the background draw list first, then ImGui's windows.
    void draw();

    // ImGui wants the keyboard (a text field is active; not once the last
    // frame closed it) or the pointer.
    bool wantsKeyboard() const;
    bool wantsPointer() const;

    // Frees the font texture and the context's GL objects (context current).
    void release();

private:
    bool feed(const SDL_Event& event, bool framesFollow);

    bool started = false;
    // Keys and buttons pressed since the last frame, and those of them
    // already let go of (their release waits for the frame after).
    std::bitset<SDLK_LAST> keysPressed;
    std::bitset<SDLK_LAST> keysLetGo;
    unsigned buttonsPressed = 0;
    unsigned buttonsLetGo = 0;
    SDLMod heldModifiers = KMOD_NONE;  // as of the last key event
    bool textInputAtStart = false;     // a text field had the keyboard when the last frame began
    bool fieldLetGo = false;           // and none had it when that frame ended
    bool inFrame = false;
    struct ImGuiContext* context = nullptr;
};
