#include "platform/message_box.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstdio>
#include <vector>

#include "platform/common/message_box_guard.h"
#include "platform/linux/gtk_thread.h"
#include "platform/linux/termination_linux.h"
#include "platform/termination.h"

namespace {

// Every box on screen, innermost last. GTK thread only.
std::vector<GtkWidget*> openBoxes;

// There is no window manager to stack and focus new windows: the box does it
// itself, so it shows above a full-screen window and gets the keys.
void bringForward(GtkWidget* box) {
    GdkWindow* window = gtk_widget_get_window(box);
    if (!window || !gtk_widget_get_mapped(box)) return;
    gdk_window_raise(window);
    gdk_window_focus(window, GDK_CURRENT_TIME);
}

gboolean onBoxMapped(GtkWidget* box, GdkEvent*, gpointer) {
    bringForward(box);
    return FALSE;
}

struct TerminationWatch {
    GtkWidget* box;
    guint source = 0;
};

// A termination request answers the box as OK would.
gboolean onTerminationRequest(gint, GIOCondition, gpointer data) {
    TerminationWatch* watch = static_cast<TerminationWatch*>(data);
    watch->source = 0;
    gtk_dialog_response(GTK_DIALOG(watch->box), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
}

// Runs on the GTK thread; returns when the box has been answered.
void runBox(const char* text) {
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), "ERROR");
    gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_OK))
        gtk_widget_grab_focus(ok);  // Return and Space press OK
    g_signal_connect(box, "map-event", G_CALLBACK(onBoxMapped), nullptr);

    TerminationWatch watch{box};
    if (terminationWakeFd() >= 0) watch.source = g_unix_fd_add(terminationWakeFd(), G_IO_IN, onTerminationRequest, &watch);
    openBoxes.push_back(box);

    gtk_dialog_run(GTK_DIALOG(box));

    openBoxes.erase(std::find(openBoxes.begin(), openBoxes.end(), box));
    if (watch.source) g_source_remove(watch.source);
    gtk_widget_destroy(box);
    while (gtk_events_pending()) gtk_main_iteration();
}

// Boxes up right now, shown from any thread.
std::atomic<int> boxesUp{0};

// The program is ending while a box of another thread (the watcher's) is
// still up: the box is answered as OK would answer it, and the exit waits a
// moment for it to go, so that GTK is not in the middle of a dialog while the
// process's objects and libraries are torn down.
void closeBoxesAtExit() {
    if (boxesUp.load() == 0) return;
    runOnGtkThread([] {
        for (GtkWidget* box : openBoxes) gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    });
    for (int i = 0; i < 200 && boxesUp.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

void showMessageBox(const char* text) {
    if (terminationRequested()) {
        std::fprintf(stderr, "ERROR: %s\n", text);
        return;
    }
    const bool fromOwner = beginGuardedBox();

    // Registered once, at the first box: it runs before the objects that
    // were built before it are destroyed.
    static const int exitHandler = std::atexit(closeBoxesAtExit);
    (void)exitHandler;
    ++boxesUp;
    bool shown = runOnGtkThread([text] { runBox(text); });
    --boxesUp;

    endGuardedBox(fromOwner);
    if (!shown) std::fprintf(stderr, "ERROR: %s\n", text);
}

// The owner's comeBack puts the full-screen window back by itself.
void afterComingBack() {}

void attendMessageBoxes() {
    if (!attendGuardedBoxes()) return;
    // The boxes went up before the room was made: raise them again and hand
    // them the keyboard, which the full-screen window may have held.
    runOnGtkThread([] {
        for (GtkWidget* box : openBoxes) bringForward(box);
    });
}
