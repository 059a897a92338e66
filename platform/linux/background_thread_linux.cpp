#include "platform/background_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Nice 10: about a tenth of the processor's time against a thread at 0 while
// both want it, and all of it while the main thread waits.
constexpr int kBackgroundNice = 10;

}  // namespace

void runThisThreadInBackground() {
    // On Linux each thread has its own nice value, set through its thread id.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), kBackgroundNice);
}
