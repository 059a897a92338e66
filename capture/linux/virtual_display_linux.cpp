/*
 * Starts an Xvfb server when no display exists and points DISPLAY and XAUTHORITY at it. start
 * makes an authority file, launches Xvfb with a pipe on which it reports its chosen display
 * number, and waits up to ten seconds for that line before setting the environment. stop ends the
 * server and removes the authority file; it runs on every failure path and from the destructor.
 * startWhereNeeded leaves an existing non-empty DISPLAY alone.
 */
#include "capture/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "capture/linux/child_process.h"
#include "capture/linux/display_authority.h"

namespace {

// How long Xvfb may take to say which display it chose.
constexpr int kStartMilliseconds = 10000;

long long nowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Monotonic milliseconds, so a change of the wall clock cannot stretch or cut the deadline.
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// The line Xvfb writes to `fd` once it accepts connections: its display
// number. Empty when it ends or says nothing in time.
std::string readDisplayNumber(int fd) {
    std::string number;
    long long deadline = nowMilliseconds() + kStartMilliseconds;
    for (;;) {
        long long left = deadline - nowMilliseconds();
        if (left <= 0) return "";
        pollfd ready{fd, POLLIN, 0};
        // Each wait covers only what is left of the deadline, recomputed after an interrupted
        // call; a timeout gives 0 and ends with an empty result.
        int result = poll(&ready, 1, int(left));
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return "";
        char c;
        ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1) return "";
        if (c == '\n') return number;
        number += c;
    }
}

}  // namespace

VirtualDisplay::~VirtualDisplay() { stop(); }

bool VirtualDisplay::start(int width, int height, std::string& error) {
    if (!makeDisplayAuthority(authority, error)) {
        authority.clear();
        return false;
    }
    // Xvfb writes the display number it chose to the descriptor given with -displayfd.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for Xvfb";
        stop();
        return false;
    }
    // Never below 1280x720 on either axis: 800x600 asks for 1280x720, 1920x600 for 1920x720.
    std::string screen = std::to_string(std::max(width, 1280)) + "x" + std::to_string(std::max(height, 720)) + "x24";
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-auth", authority,
                                          "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    ChildSetup setup;
    setup.quiet = true;
    setup.keepFd = fds[1];
    setup.parentDeathSignal = SIGTERM;
    int unused;
    server = startChild(arguments, setup, unused, error);
    // With the parent's write end closed, an Xvfb that exits without a line makes read return 0 at
    // once instead of waiting out the deadline.
    close(fds[1]);
    if (server < 0) {
        close(fds[0]);
        error = "there is no display and " + error;
        stop();
        return false;
    }
    std::string number = readDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        error = "the virtual display did not start";
        stop();
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("XAUTHORITY", authority.c_str(), 1);
    return true;
}

void VirtualDisplay::stop() {
    if (server > 0) {
        kill(pid_t(server), SIGTERM);
        waitChild(server);
        // Reset so that a second stop, as from the destructor, does nothing.
        server = -1;
    }
    if (!authority.empty()) {
        unlink(authority.c_str());
        authority.clear();
    }
}

bool VirtualDisplay::startWhereNeeded(int width, int height, std::string& error) {
    const char* existing = std::getenv("DISPLAY");
    return (existing && *existing) || start(width, height, error);
}
