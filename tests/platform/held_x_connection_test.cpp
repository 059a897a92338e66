// The player's X connection on a server that resets when its last client
// leaves (an X server started without -noreset).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/display.h"

namespace {

// An Xvfb of this test's own, on a free display number, without -noreset.
class ResettingServer {
public:
    ResettingServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c;
        std::string number;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name = ":" + number;
    }
    ~ResettingServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    const std::string& display() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};

constexpr const char* kProbeAtom = "EMBERWICK_RESET_PROBE";

// A client of its own interns an atom and leaves. A server that resets then
// forgets every atom it was told.
void leaveAnAtomBehind(const std::string& display) {
    Display* other = XOpenDisplay(display.c_str());
    if (!other) return;
    XInternAtom(other, kProbeAtom, False);
    XSync(other, False);
    XCloseDisplay(other);
}

bool atomStillKnown(const std::string& display) {
    Display* other = XOpenDisplay(display.c_str());
    if (!other) return false;  // dropped by a reset
    bool known = XInternAtom(other, kProbeAtom, True) != None;
    XCloseDisplay(other);
    return known;
}

// Runs in a process of its own (see below): the player's connection is opened
// once per process, on the display DISPLAY names at that moment.
int desktopSizeKeepsTheServerUp() {
    ResettingServer server;
    if (server.display().empty()) return 2;
    setenv("DISPLAY", server.display().c_str(), 1);
    int width = 0;
    int height = 0;
    if (!desktopSize(width, height) || width != 640 || height != 480) return 3;
    leaveAnAtomBehind(server.display());
    // Time for a server that would reset to see the other client go.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!atomStillKnown(server.display())) return 4;
    if (displayModes().empty()) return 5;  // the held connection still works
    return 0;
}

bool haveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

}  // namespace

// Once the player has asked for the desktop size it is one of the server's
// clients for good, so other clients coming and going cannot make the server
// reset under the connections it opens later (the toolkit's, the window's).
TEST(HeldXConnectionTest, KeepsAServerThatResetsFromResetting) {
    if (!haveXvfb()) GTEST_SKIP() << "no Xvfb";
    // A fresh process (not a fork of this one), whose connection is not yet open.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(std::exit(desktopSizeKeepsTheServerUp()), ::testing::ExitedWithCode(0), "");
}
