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

enum class GtkStatus { NotStarted, Starting, Running, Unavailable };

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
    // One thread starts GTK; a caller that comes while it starts waits for it
    // too (the wait lets go of the lock, so a second caller must not see
    // "not started" then, or it would start a second GTK thread).
    if (status == GtkStatus::NotStarted) {
        status = GtkStatus::Starting;
        std::thread(gtkThreadMain).detach();
    }
    startChanged.wait(lock, [] { return status != GtkStatus::Starting; });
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
    // Notified under the lock: the caller cannot see `done` and return (which
    // destroys the job) until the lock is let go, and after that nothing here
    // touches the job.
    std::lock_guard<std::mutex> lock(job->mutex);
    job->done = true;
    job->finished.notify_all();
    return G_SOURCE_REMOVE;
}

}  // namespace

bool runOnGtkThread(const std::function<void()>& work) {
    if (!ensureGtkThread()) return false;
    // Called on the GTK thread itself (from inside a dialog): run it there.
    GMainContext* context = g_main_context_default();
    if (g_main_context_is_owner(context)) {
        work();
        return true;
    }
    // Always queued to the GTK thread's main loop. (g_main_context_invoke would
    // run the work on the calling thread whenever that thread could take the
    // context, as it can before the GTK thread enters gtk_main: GTK would then
    // run on two threads at once.)
    Job job;
    job.work = &work;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runJob, &job, nullptr);
    g_source_attach(source, context);
    g_source_unref(source);
    std::unique_lock<std::mutex> lock(job.mutex);
    job.finished.wait(lock, [&] { return job.done; });
    return true;
}
