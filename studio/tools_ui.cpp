#include "studio/tools_ui.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include "platform/linux/font_match.h"
#include "studio/overlay_gl_state.h"

namespace {

constexpr const char* kFontPattern = "Liberation Sans";
constexpr float kFontPixels = 15.0f;

// SDL 1.2's key symbols are below SDLK_LAST, within ImGui's KeysDown.
constexpr int kKeySlots = SDLK_LAST;
static_assert(kKeySlots <= int(sizeof(ImGuiIO::KeysDown) / sizeof(ImGuiIO::KeysDown[0])),
              "every SDL 1.2 key symbol has a place in ImGui's key table");

void mapKeys(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = SDLK_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDLK_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDLK_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDLK_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDLK_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDLK_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDLK_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDLK_HOME;
    io.KeyMap[ImGuiKey_End] = SDLK_END;
    io.KeyMap[ImGuiKey_Insert] = SDLK_INSERT;
    io.KeyMap[ImGuiKey_Delete] = SDLK_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDLK_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = SDLK_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDLK_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDLK_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDLK_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = SDLK_a;
    io.KeyMap[ImGuiKey_C] = SDLK_c;
    io.KeyMap[ImGuiKey_V] = SDLK_v;
    io.KeyMap[ImGuiKey_X] = SDLK_x;
    io.KeyMap[ImGuiKey_Y] = SDLK_y;
    io.KeyMap[ImGuiKey_Z] = SDLK_z;
}

void setModifiers(ImGuiIO& io, SDLMod mod) {
    io.KeyCtrl = (mod & KMOD_CTRL) != 0;
    io.KeyShift = (mod & KMOD_SHIFT) != 0;
    io.KeyAlt = (mod & KMOD_ALT) != 0;
    io.KeySuper = (mod & KMOD_META) != 0;
}

// The modifier keys and the modifier each holds down.
struct ModifierKey {
    SDLKey key;
    SDLMod mod;
};
constexpr ModifierKey kModifierKeys[] = {
    {SDLK_LCTRL, KMOD_LCTRL}, {SDLK_RCTRL, KMOD_RCTRL}, {SDLK_LSHIFT, KMOD_LSHIFT}, {SDLK_RSHIFT, KMOD_RSHIFT},
    {SDLK_LALT, KMOD_LALT},   {SDLK_RALT, KMOD_RALT},   {SDLK_LMETA, KMOD_LMETA},   {SDLK_RMETA, KMOD_RMETA},
};

// SDL 1.2's mouse buttons 1 to 3 as ImGui's 0 (left), 1 (right), 2 (middle).
int imguiButton(int sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

ToolsUi::~ToolsUi() {
    if (context) ImGui::DestroyContext(context);
}

bool ToolsUi::init(std::string& error) {
    std::string file;
    int index = 0;
    if (!findFontFile(kFontPattern, file, index)) {
        error = std::string("fontconfig finds no font for \"") + kFontPattern + "\"";
        return false;
    }
    IMGUI_CHECKVERSION();
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the studio keeps no window layout on disk
    io.LogFilename = nullptr;
    io.BackendPlatformName = "emberwick-studio SDL 1.2";
    mapKeys(io);
    ImFontConfig config;
    config.FontNo = index;
    if (!io.Fonts->AddFontFromFileTTF(file.c_str(), kFontPixels, &config)) {
        error = "ImGui cannot read the font " + file;
        return false;
    }
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 2.0f;
    style.Colors[ImGuiCol_WindowBg].w = 0.78f;
    // The renderer saves and restores only part of the GL state: its set-up
    // runs inside the same guard as every draw.
    {
        const OverlayGlState overlay(1, 1);
        if (!ImGui_ImplOpenGL2_Init() || !ImGui_ImplOpenGL2_CreateDeviceObjects()) {
            error = "ImGui's OpenGL2 renderer cannot make its font texture";
            return false;
        }
    }
    // SDL gives the typed character with each key press only when asked to.
    SDL_EnableUNICODE(1);
    started = true;
    return true;
}

bool ToolsUi::handleEvent(const SDL_Event& event) { return feed(event, true); }

void ToolsUi::followEvent(const SDL_Event& event) { feed(event, false); }

bool ToolsUi::feed(const SDL_Event& event, bool framesFollow) {
    if (!started) return false;
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            heldModifiers = event.key.keysym.mod;
            const bool wanted = (io.WantCaptureKeyboard || io.WantTextInput) && !fieldLetGo;
            const int sym = int(event.key.keysym.sym);
            const bool inTable = sym >= 0 && sym < kKeySlots;
            const std::size_t slot = inTable ? std::size_t(sym) : 0;
            if (event.type == SDL_KEYDOWN) {
                // A key pressed while ImGui takes no keys is the studio's: ImGui
                // never sees it, not even when a field opens while it is held
                // (the Enter that opens the value field must not enter it).
                if (!framesFollow || !wanted) return false;
                if (inTable) {
                    io.KeysDown[sym] = true;
                    keysPressed.set(slot);
                    keysLetGo.reset(slot);
                }
                const Uint16 typed = event.key.keysym.unicode;
                if (typed >= 32 && typed != 127) io.AddInputCharacterUTF16(typed);
                return true;
            }
            // Only a key ImGui saw go down comes up for it.
            if (inTable && io.KeysDown[sym]) {
                if (framesFollow && keysPressed.test(slot)) {
                    keysLetGo.set(slot);  // ImGui has not seen it down yet
                } else {
                    io.KeysDown[sym] = false;
                    keysPressed.reset(slot);
                    keysLetGo.reset(slot);
                }
            }
            return wanted;
        }
        case SDL_MOUSEMOTION:
            io.MousePos = ImVec2(float(event.motion.x), float(event.motion.y));
            return io.WantCaptureMouse;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            io.MousePos = ImVec2(float(event.button.x), float(event.button.y));
            if (event.button.button == SDL_BUTTON_WHEELUP && down) io.MouseWheel += 1.0f;
            if (event.button.button == SDL_BUTTON_WHEELDOWN && down) io.MouseWheel -= 1.0f;
            const int button = imguiButton(event.button.button);
            if (button >= 0) {
                const unsigned bit = 1u << button;
                if (down) {
                    io.MouseDown[button] = true;
                    buttonsPressed = framesFollow ? buttonsPressed | bit : buttonsPressed & ~bit;
                    buttonsLetGo &= ~bit;
                } else if (framesFollow && (buttonsPressed & bit)) {
                    buttonsLetGo |= bit;  // a click within one frame
                } else {
                    io.MouseDown[button] = false;
                    buttonsPressed &= ~bit;
                    buttonsLetGo &= ~bit;
                }
            }
            return io.WantCaptureMouse;
        }
        case SDL_ACTIVEEVENT:
            // Keys let go of while the window had no focus never come up.
            if ((event.active.state & SDL_APPINPUTFOCUS) && !event.active.gain) {
                for (bool& key : io.KeysDown) key = false;
                keysPressed.reset();
                keysLetGo.reset();
                heldModifiers = KMOD_NONE;
            }
            if ((event.active.state & SDL_APPMOUSEFOCUS) && !event.active.gain)
                io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            return false;
        default: return false;
    }
}

void ToolsUi::beginFrame(int width, int height, double seconds) {
    if (!started) return;
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DeltaTime = seconds > 1e-4 ? float(seconds) : 1e-4f;  // ImGui wants time to pass
    // The modifiers as of the last key event handled (SDL's own state may be
    // ahead of it, with events still in its queue); one let go of since the
    // last frame still holds for the key pressed with it (Ctrl+A typed faster
    // than a frame).
    unsigned mod = heldModifiers;
    for (const ModifierKey& modifier : kModifierKeys)
        if (keysLetGo.test(std::size_t(modifier.key))) mod |= modifier.mod;
    setModifiers(io, SDLMod(mod));
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    inFrame = true;
    textInputAtStart = io.WantTextInput;
    fieldLetGo = false;
}

void ToolsUi::draw() {
    if (!started || !inFrame) return;
    ImGui::SetCurrentContext(context);
    ImGui::Render();
    inFrame = false;
    // A field that had the keyboard and let it go in this frame (Enter,
    // Escape): ImGui's flags say it wants keys until its next frame, but the
    // keys that follow are the studio's again.
    fieldLetGo = textInputAtStart && !ImGui::IsAnyItemActive();
    // The frame has seen every key and button pressed since the last one
    // down (its widgets read them while it is built); those already let go
    // of come up for the next.
    ImGuiIO& io = ImGui::GetIO();
    for (int sym = 0; sym < kKeySlots; ++sym)
        if (keysLetGo.test(std::size_t(sym))) io.KeysDown[sym] = false;
    for (int button = 0; button < 3; ++button)
        if (buttonsLetGo & (1u << button)) io.MouseDown[button] = false;
    keysPressed.reset();
    keysLetGo.reset();
    buttonsPressed = buttonsLetGo = 0;
    ImDrawData* data = ImGui::GetDrawData();
    if (!data || data->CmdListsCount == 0) return;
    const OverlayGlState overlay(int(data->DisplaySize.x), int(data->DisplaySize.y));
    ImGui_ImplOpenGL2_RenderDrawData(data);
}

bool ToolsUi::wantsKeyboard() const {
    if (!started) return false;
    ImGui::SetCurrentContext(context);
    return (ImGui::GetIO().WantCaptureKeyboard || ImGui::GetIO().WantTextInput) && !fieldLetGo;
}

bool ToolsUi::wantsPointer() const {
    if (!started) return false;
    ImGui::SetCurrentContext(context);
    return ImGui::GetIO().WantCaptureMouse;
}

void ToolsUi::release() {
    if (!context) return;
    ImGui::SetCurrentContext(context);
    if (started) {
        if (inFrame) ImGui::EndFrame();
        ImGui_ImplOpenGL2_Shutdown();
    }
    started = false;
    inFrame = false;
}
