#include "platform/linux/x_connection.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A reset takes the server a few milliseconds, longer on a busy machine.
constexpr std::chrono::milliseconds kRetryFor(2000);
constexpr std::chrono::milliseconds kRetryPause(20);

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
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kRetryPause);
        if (attempt()) return true;
    }
    return false;
}

Display* heldXConnection() {
    static Display* const display = openHeldConnection();
    return display;
}
