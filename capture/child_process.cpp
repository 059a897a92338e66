/*
 * Starts a program through posix_spawnp, optionally feeding its standard input from a pipe, and
 * waits for it to end.
 */
#include "capture/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

pid_t startChild(const std::vector<std::string>& arguments, bool stdinPipe, int& stdinFd, std::string& error) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (stdinPipe) {
        // Both ends are close-on-exec; the dup2 file action gives the child an inheritable copy of
        // the read end as its standard input.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error = std::string("cannot make a pipe: ") + std::strerror(errno);
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    }
    pid_t child = -1;
    // environ hands the child the capture's own environment.
    int result = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps only the write end, so the pipe's sole reader is the child and writes fail
    // once it has ended.
    if (stdinPipe) close(fds[0]);
    if (result != 0) {
        error = "cannot start " + arguments[0] + ": " + std::strerror(result);
        if (stdinPipe) close(fds[1]);
        return -1;
    }
    stdinFd = stdinPipe ? fds[1] : -1;
    return child;
}

int waitChild(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child ended by a signal gives -1, like a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
