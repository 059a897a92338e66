#include "platform/termination.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/termination_linux.h"

namespace {

// Written by the signal handler: lock-free, so safe there.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free number");

// The self-pipe: the handler writes one byte, nobody ever reads it, so the
// read end stays readable for every watcher from the first request on.
int wakePipe[2] = {-1, -1};

void restoreDefaultAction(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

extern "C" void onTerminationSignal(int signal) {
    int savedErrno = errno;
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    requested.store(true);
    // The next request, of either kind, ends the process at once.
    restoreDefaultAction(SIGINT);
    restoreDefaultAction(SIGTERM);
    if (wakePipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t written = write(wakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

void catchTerminationRequests() {
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // The threads' blocking reads and waits go on undisturbed.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool terminationRequested() { return requested.load(std::memory_order_relaxed); }

int terminationSignal() { return firstSignal.load(); }

int terminationWakeFd() { return wakePipe[0]; }

void endByTerminationSignal() {
    const int signal = terminationSignal();
    if (signal == 0) return;
    std::fflush(nullptr);
    restoreDefaultAction(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    std::_Exit(128 + signal);  // not reached: the default action ends the process
}
