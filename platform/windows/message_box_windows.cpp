// Message boxes on Windows: MessageBoxA with no owner window, caption "ERROR",
// the warning icon and an OK button. The box is modal for the calling thread
// only, so the watcher's thread can show one while the show goes on.
#include "platform/message_box.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/termination.h"
#include "platform/windows/termination_windows.h"

namespace {

// The guard and its owner. The functions and `steppedAside` are used only on
// the owner thread; other threads only compare their id with `owner`.
std::atomic<std::thread::id> owner{};
void (*stepAside)() = nullptr;
void (*comeBack)() = nullptr;
bool steppedAside = false;

// Boxes up right now that were shown from threads other than the owner.
std::atomic<int> boxesFromOtherThreads{0};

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

bool onOwnerThread() { return std::this_thread::get_id() == owner.load() && stepAside; }

}  // namespace

void showMessageBox(const char* text) {
    if (terminationRequested()) {
        std::fprintf(stderr, "ERROR: %s\n", text);
        return;
    }
    const bool fromOwner = onOwnerThread();
    if (fromOwner) {
        if (!steppedAside) stepAside();
        steppedAside = true;
    } else {
        ++boxesFromOtherThreads;
    }

    runBox(text);

    if (fromOwner) {
        // Boxes of other threads still up keep the room made; attendMessageBoxes
        // comes back after them.
        if (boxesFromOtherThreads.load() == 0) {
            comeBack();
            steppedAside = false;
        }
    } else {
        --boxesFromOtherThreads;
    }
}

void setMessageBoxGuard(void (*stepAsideFunction)(), void (*comeBackFunction)()) {
    stepAside = stepAsideFunction;
    comeBack = comeBackFunction;
    steppedAside = false;
    owner.store(stepAsideFunction && comeBackFunction ? std::this_thread::get_id() : std::thread::id());
}

void attendMessageBoxes() {
    if (!onOwnerThread()) return;
    const bool boxesUp = boxesFromOtherThreads.load() > 0;
    if (boxesUp && !steppedAside) {
        stepAside();
        steppedAside = true;
    } else if (!boxesUp && steppedAside) {
        comeBack();
        steppedAside = false;
    }
}
