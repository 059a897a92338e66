// Children are started with fork(2) and execv(2), not posix_spawn(3): the
// parent-death signal can only be set by the child itself, with prctl(2),
// between the two. The capture has threads by the time ffmpeg starts, so the
// child does nothing but async-signal-safe calls before exec: the program is
// looked up on PATH and every argument prepared in the parent.
#include "capture/linux/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// The file that execvp(3) would run for `name`: `name` itself when it holds a
// slash, else the first executable file of that name in a PATH folder.
std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// In the child, after fork: set up and exec, or report errno on `report` and
// leave. Async-signal-safe calls only.
[[noreturn]] void becomeChild(const char* program, char* const* argv, const ChildSetup& setup, int stdinFd,
                              int nullFd, int report, pid_t parent) {
    int failure = 0;
    auto check = [&](bool ok) {
        if (!ok && failure == 0) failure = errno;
    };
    if (setup.parentDeathSignal != 0) {
        check(prctl(PR_SET_PDEATHSIG, setup.parentDeathSignal) == 0);
        // The parent may have gone before the request took effect.
        if (getppid() != parent) _exit(127);
    }
    check(setpgid(0, 0) == 0);
    sigset_t none;
    sigemptyset(&none);
    check(sigprocmask(SIG_SETMASK, &none, nullptr) == 0);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    check(sigaction(SIGPIPE, &byDefault, nullptr) == 0);
    if (stdinFd >= 0) check(dup2(stdinFd, STDIN_FILENO) >= 0);
    check(dup2(nullFd, STDOUT_FILENO) >= 0);
    if (setup.quiet) check(dup2(nullFd, STDERR_FILENO) >= 0);
    if (setup.keepFd >= 0) check(fcntl(setup.keepFd, F_SETFD, 0) == 0);
    if (failure == 0) {
        execve(program, argv, environ);
        failure = errno;
    }
    [[maybe_unused]] ssize_t written = write(report, &failure, sizeof failure);
    _exit(127);
}

}  // namespace

pid_t startChild(const std::vector<std::string>& arguments, const ChildSetup& setup, int& stdinFd,
                 std::string& error) {
    stdinFd = -1;
    std::string program = findProgram(arguments.at(0));
    if (program.empty()) {
        error = "cannot start " + arguments[0] + ": " + std::strerror(ENOENT);
        return -1;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int input[2] = {-1, -1}, report[2] = {-1, -1};
    int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    bool ready = nullFd >= 0 && pipe2(report, O_CLOEXEC) == 0 && (!setup.stdinPipe || pipe2(input, O_CLOEXEC) == 0);
    pid_t child = -1;
    if (ready) {
        pid_t parent = getpid();
        child = fork();
        if (child == 0) becomeChild(program.c_str(), argv.data(), setup, input[0], nullFd, report[1], parent);
    }
    int reason = errno;
    for (int fd : {nullFd, input[0], report[1]})
        if (fd >= 0) close(fd);
    if (!ready || child < 0) {
        for (int fd : {input[1], report[0]})
            if (fd >= 0) close(fd);
        error = "cannot start " + arguments[0] + ": " + std::strerror(reason);
        return -1;
    }
    // The report pipe closes at exec (success) or carries the child's errno.
    int failure = 0;
    ssize_t got;
    do got = read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == ssize_t(sizeof failure)) {
        waitChild(child);
        if (input[1] >= 0) close(input[1]);
        error = "cannot start " + arguments[0] + ": " + std::strerror(failure);
        return -1;
    }
    stdinFd = input[1];
    return child;
}

int waitChild(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

std::string describeChildEnd(int waitStatus) {
    if (waitStatus < 0) return "its end could not be observed";
    if (WIFEXITED(waitStatus)) return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus))
        return "killed by signal " + std::to_string(WTERMSIG(waitStatus)) + " (" + strsignal(WTERMSIG(waitStatus)) +
               ")";
    return "wait status " + std::to_string(waitStatus);
}
