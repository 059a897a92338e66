#include "platform/linux/x_connection.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A reset takes the server a few milliseconds, longer on a busy machine. The
// pause doubles from try to try: a server that refuses the player outright
// (Xlib prints its reason each time) is asked only a few times.
constexpr std::chrono::milliseconds kRetryFor(2000);
constexpr std::chrono::milliseconds kFirstPause(10);

Display* openHeldConnection() {
    XInitThreads();  // before the first client of the process; later calls do nothing
    Display* display = nullptr;
    retryWhileDisplayResets([&display] {
        display = XOpenDisplay(nullptr);
        return display != nullptr;
    });
    return display;
}

}  // namespace

bool retryWhileDisplayResets(const std::function<bool()>& attempt) {
    if (attempt()) return true;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    const auto deadline = std::chrono::steady_clock::now() + kRetryFor;
    auto pause = std::chrono::steady_clock::duration(kFirstPause);
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
        std::this_thread::sleep_for(std::min(pause, deadline - now));
        if (attempt()) return true;
        pause *= 2;
    }
    return false;
}

Display* heldXConnection() {
    static Display* const display = openHeldConnection();
    return display;
}
