#include "platform/linux/gtk_thread.h"

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/linux/x_connection.h"

namespace {

// X must be told about threads before any client (SDL, GTK) connects.
[[maybe_unused]] const int xThreadsReady = XInitThreads();

enum class GtkStatus { NotStarted, Running, Unavailable };

std::mutex startMutex;
std::condition_variable startChanged;
GtkStatus status = GtkStatus::NotStarted;

// GTK opens a connection of its own. The process's held connection comes
// first, so the server cannot reset while GTK connects; should GTK still meet
// a reset, it is started again for a bounded time.
bool startGtk() {
    if (std::getenv("DISPLAY") == nullptr || heldXConnection() == nullptr) return false;
    return retryWhileDisplayResets([] { return gtk_init_check(nullptr, nullptr) != FALSE; });
}

void gtkThreadMain() {
    bool ok = startGtk();
    {
        std::lock_guard<std::mutex> lock(startMutex);
        status = ok ? GtkStatus::Running : GtkStatus::Unavailable;
    }
    startChanged.notify_all();
    if (ok) gtk_main();
}

bool ensureGtkThread() {
    std::unique_lock<std::mutex> lock(startMutex);
    if (status == GtkStatus::NotStarted) {
        std::thread(gtkThreadMain).detach();
        startChanged.wait(lock, [] { return status != GtkStatus::NotStarted; });
    }
    return status == GtkStatus::Running;
}

struct Job {
    const std::function<void()>* work;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

gboolean runJob(gpointer data) {
    Job* job = static_cast<Job*>(data);
    (*job->work)();
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->done = true;
    }
    job->finished.notify_all();
    return G_SOURCE_REMOVE;
}

}  // namespace

bool runOnGtkThread(const std::function<void()>& work) {
    if (!ensureGtkThread()) return false;
    Job job;
    job.work = &work;
    g_main_context_invoke(nullptr, runJob, &job);
    std::unique_lock<std::mutex> lock(job.mutex);
    job.finished.wait(lock, [&] { return job.done; });
    return true;
}
