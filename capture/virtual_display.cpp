/*
 * Runs an Xvfb server for a capture without a display and points DISPLAY at it. Xvfb is given the
 * write end of a pipe with -displayfd and reports on it the display number it chose; start reads
 * that number and sets DISPLAY to it. The destructor sends the server SIGTERM and reaps it.
 */
#include "capture/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "capture/child_process.h"

extern char** environ;

VirtualDisplay::~VirtualDisplay() {
    if (server > 0) {
        kill(server, SIGTERM);
        waitChild(server);
    }
}

bool VirtualDisplay::start(int width, int height, std::string& error) {
    // Xvfb writes the display number it chose to the descriptor given with -displayfd.
    int fds[2];
    if (pipe(fds) != 0) {
        error = "cannot make a pipe for Xvfb";
        return false;
    }
    // The read end is close-on-exec so Xvfb inherits only the write end, whose number its command
    // line names.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // The screen is at least 1280x720 at 24 bits: 1920x1080 gives "1920x1080x24", 640x480 gives
    // "1280x720x24".
    std::string screen = std::to_string(std::max(width, 1280)) + "x" + std::to_string(std::max(height, 720)) + "x24";
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                          "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb's standard error goes to /dev/null, so its messages never mix with the capture's.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int result = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Once the parent's copy of the write end is closed, Xvfb holds the only one, so a read sees
    // end of file if Xvfb exits.
    close(fds[1]);
    if (result != 0) {
        close(fds[0]);
        server = -1;
        error = std::string("there is no display and Xvfb cannot be started: ") + std::strerror(result);
        return false;
    }
    std::string number;
    // Each byte is read after waiting at most 10 s for it; a timeout, end of file or error ends
    // the number early.
    pollfd ready{fds[0], POLLIN, 0};
    char c;
    while (poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // An empty number means Xvfb ended or stayed silent before reporting a display.
    if (number.empty()) {
        error = "the virtual display did not start";
        return false;
    }
    // A number such as "99" becomes DISPLAY=":99", replacing any earlier value.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}
