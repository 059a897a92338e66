// Message boxes on Windows: MessageBoxA with no owner window, caption "ERROR",
// the warning icon and an OK button. The box is modal for the calling thread
// only, so the watcher's thread can show one while the show goes on.
#include "platform/message_box.h"

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <windows.h>

#include <cstdio>

#include "platform/common/message_box_guard.h"
#include "platform/termination.h"
#include "platform/windows/termination_windows.h"

namespace {

struct CloseOnRequest {
    DWORD boxThread;
    HANDLE done;
};

// Finds the box of the thread that shows it and answers it as OK would.
BOOL CALLBACK closeBoxOfThread(HWND window, LPARAM) {
    char className[16] = "";
    // #32770 is the class of every dialog, message boxes included.
    if (GetClassNameA(window, className, sizeof className) && lstrcmpA(className, "#32770") == 0)
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

// Waits for a termination request while the box is up, then closes the box.
DWORD WINAPI watchForRequest(void* data) {
    const CloseOnRequest* watch = static_cast<CloseOnRequest*>(data);
    HANDLE waits[2] = {watch->done, HANDLE(terminationEvent())};
    const DWORD count = waits[1] ? 2 : 1;
    if (WaitForMultipleObjects(count, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        // The box may not be up yet: try until it is answered.
        while (WaitForSingleObject(watch->done, 50) == WAIT_TIMEOUT)
            EnumThreadWindows(watch->boxThread, closeBoxOfThread, 0);
    }
    return 0;
}

void runBox(const char* text) {
    CloseOnRequest watch{GetCurrentThreadId(), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE watcher = watch.done ? CreateThread(nullptr, 0, watchForRequest, &watch, 0, nullptr) : nullptr;
    // Task-modal with no owner; topmost and brought forward, so it shows
    // above a full-screen window and takes the keyboard.
    MessageBoxA(nullptr, text, "ERROR", MB_OK | MB_ICONWARNING | MB_TOPMOST | MB_SETFOREGROUND);
    if (watch.done) SetEvent(watch.done);
    if (watcher) {
        WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
    }
    if (watch.done) CloseHandle(watch.done);
}

// SDL's Windows video driver cannot leave full screen for a box (it has no
// full-screen toggle), so the box takes the focus from the full-screen show,
// and SDL answers that loss by minimising the show's window and putting the
// desktop's display mode back. Nothing brings the window back by itself once
// the box is answered: the show would go on minimised while the music plays.
// So the window is restored, put in front and given the keyboard; SDL sets its
// full-screen display mode again when its window is activated, and if the
// display is still in another mode it is set here. The clock (the music) is
// not touched.
void bringShowBack() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen || SDL_GetWMInfo(&info) != 1 || !info.window) return;
    const HWND show = info.window;
    if (IsIconic(show)) ShowWindow(show, SW_RESTORE);
    SetForegroundWindow(show);
    SetFocus(show);
    if (!(screen->flags & SDL_FULLSCREEN)) return;
    DEVMODEA current;
    ZeroMemory(&current, sizeof current);
    current.dmSize = sizeof current;
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current) && int(current.dmPelsWidth) == screen->w &&
        int(current.dmPelsHeight) == screen->h)
        return;
    DEVMODEA mode;
    ZeroMemory(&mode, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = DWORD(screen->w);
    mode.dmPelsHeight = DWORD(screen->h);
    mode.dmBitsPerPel = current.dmBitsPerPel ? current.dmBitsPerPel : 32;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
    SetWindowPos(show, HWND_TOPMOST, 0, 0, screen->w, screen->h, SWP_SHOWWINDOW);
}

}  // namespace

void afterComingBack() { bringShowBack(); }

void showMessageBox(const char* text) {
    if (terminationRequested()) {
        std::fprintf(stderr, "ERROR: %s\n", text);
        return;
    }
    const bool fromOwner = beginGuardedBox();
    runBox(text);

    endGuardedBox(fromOwner);
}

// A box of another thread takes the foreground itself (MB_SETFOREGROUND).
void attendMessageBoxes() { attendGuardedBoxes(); }
