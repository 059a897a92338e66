#include "studio/tools_ui.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include "platform/linux/font_match.h"
#include "studio/overlay_gl_state.h"

namespace {

constexpr const char* kFontPattern = "Liberation Sans";
constexpr float kFontPixels = 15.0f;

// SDL 1.2's key symbols are below 512, ImGui's KeysDown size.
constexpr int kKeySlots = int(sizeof(ImGuiIO::KeysDown) / sizeof(ImGuiIO::KeysDown[0]));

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

bool ToolsUi::handleEvent(const SDL_Event& event) {
    if (!started) return false;
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            const int sym = int(event.key.keysym.sym);
            if (sym >= 0 && sym < kKeySlots) io.KeysDown[sym] = down;
            setModifiers(io, event.key.keysym.mod);
            const Uint16 typed = event.key.keysym.unicode;
            if (down && typed >= 32 && typed != 127) io.AddInputCharacterUTF16(typed);
            return io.WantCaptureKeyboard || io.WantTextInput;
        }
        case SDL_MOUSEMOTION:
            io.MousePos = ImVec2(float(event.motion.x), float(event.motion.y));
            return io.WantCaptureMouse;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            io.MousePos = ImVec2(float(event.button.x), float(event.button.y));
            switch (event.button.button) {
                case SDL_BUTTON_LEFT: io.MouseDown[0] = down; break;
                case SDL_BUTTON_RIGHT: io.MouseDown[1] = down; break;
                case SDL_BUTTON_MIDDLE: io.MouseDown[2] = down; break;
                case SDL_BUTTON_WHEELUP: if (down) io.MouseWheel += 1.0f; break;
                case SDL_BUTTON_WHEELDOWN: if (down) io.MouseWheel -= 1.0f; break;
                default: break;
            }
            return io.WantCaptureMouse;
        }
        case SDL_ACTIVEEVENT:
            // Keys let go of while the window had no focus never come up.
            if ((event.active.state & SDL_APPINPUTFOCUS) && !event.active.gain)
                for (bool& key : io.KeysDown) key = false;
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
    setModifiers(io, SDL_GetModState());
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    inFrame = true;
}

void ToolsUi::draw() {
    if (!started || !inFrame) return;
    ImGui::SetCurrentContext(context);
    ImGui::Render();
    inFrame = false;
    ImDrawData* data = ImGui::GetDrawData();
    if (!data || data->CmdListsCount == 0) return;
    const OverlayGlState overlay(int(data->DisplaySize.x), int(data->DisplaySize.y));
    ImGui_ImplOpenGL2_RenderDrawData(data);
}

bool ToolsUi::wantsKeyboard() const {
    if (!started) return false;
    ImGui::SetCurrentContext(context);
    return ImGui::GetIO().WantCaptureKeyboard || ImGui::GetIO().WantTextInput;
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
