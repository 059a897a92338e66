#include "platform/message_box.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "platform/linux/gtk_thread.h"

void showMessageBox(const char* text) {
    bool shown = runOnGtkThread([text] {
        GtkWidget* dialog =
            gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text);
        gtk_window_set_title(GTK_WINDOW(dialog), "ERROR");
        gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
        while (gtk_events_pending()) gtk_main_iteration();
    });
    if (!shown) std::fprintf(stderr, "ERROR: %s\n", text);
}
