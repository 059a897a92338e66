// Requests to end the program on Windows come as console control events:
// Ctrl+C and Ctrl+Break in the console, the console window being closed, the
// user logging off or the system shutting down. Ctrl+C counts as SIGINT, the
// rest as SIGTERM. The handler runs on a thread the system starts for it.
#include "platform/termination.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "platform/windows/termination_windows.h"

namespace {

std::atomic<bool> requested{false};
std::atomic<int> firstSignal{0};
// Signalled on the first request and never reset, so that every waiter
// (message boxes, the setup dialog) sees it from then on.
HANDLE requestEvent = nullptr;

// The exit status of a process ended by Ctrl+C (STATUS_CONTROL_C_EXIT), which
// Windows shells show as such; other requests end with the same status.
constexpr UINT kEndedByRequest = 0xC000013Au;

BOOL WINAPI onControlEvent(DWORD event) {
    const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, signal)) {
        // A second request ends the process at once.
        ExitProcess(kEndedByRequest);
    }
    requested.store(true);
    if (requestEvent) SetEvent(requestEvent);
    // The console's close, log-off and shut-down end the process when the
    // handler returns: give the main thread time to finish its frame and
    // clean up (the system allows about five seconds).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(4000);
    return TRUE;
}

}  // namespace

void catchTerminationRequests() {
    if (!requestEvent) requestEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

bool terminationRequested() { return requested.load(std::memory_order_relaxed); }

int terminationSignal() { return firstSignal.load(); }

void* terminationEvent() { return requestEvent; }

void endByTerminationSignal() {
    if (terminationSignal() == 0) return;
    std::fflush(nullptr);
    ExitProcess(kEndedByRequest);
}
