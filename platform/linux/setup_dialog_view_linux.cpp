/*
 * Shows the setup dialog on the GTK thread and keeps its widgets in step with a
 * SetupDialogControls. showSetupDialogView hands runDialog to runOnGtkThread and waits for it.
 * runDialog loads the widgets from the registered resource bundle into a View, fills them through
 * showControls, connects the handlers and runs the dialog until Start, Quit or a termination
 * request answers it. What the user changes goes to SetupDialogActions; after a list change the
 * widgets are redrawn from the controls, and the View's updating flag keeps those redraws from
 * being reported back. Tab and Escape are handled by the view's own key handler.
 */
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/linux/gtk_thread.h"
#include "platform/linux/termination_linux.h"
#include "platform/setup_dialog_view.h"

// The GResource bundle built from resources/ (setup_dialog.ui and its pictures).
extern "C" void emberwick_setup_dialog_register_resource(void);

namespace {

constexpr const char* kResourcePath = "/org/emberwick/demosystem/";
// Own response ids for the two buttons. They are positive, so they never match GTK's negative
// built-in responses such as GTK_RESPONSE_DELETE_EVENT.
constexpr gint kResponseStart = 1;
constexpr gint kResponseQuit = 2;

// Keyboard order of the controls, the order they are declared in the dialog's
// description. Tab and Shift+Tab cycle through them.
constexpr const char* kTabOrder[] = {"startButton",     "quitButton",        "resolutionList",   "aspectList",
                                     "fullscreenCheck", "verticalSyncCheck", "multisampleCheck", "loopDemoCheck"};
// Number of entries in kTabOrder (8). It sizes View::tabStops and bounds the cycling in
// onKeyPress.
constexpr int kTabStops = sizeof kTabOrder / sizeof kTabOrder[0];

// Check boxes in the order of SetupCheckBox.
constexpr const char* kCheckBoxes[kCheckBoxCount] = {"fullscreenCheck", "verticalSyncCheck", "multisampleCheck",
                                                     "loopDemoCheck"};

// State every handler reaches through its user data. It lives on runDialog's stack, so each
// handler and the termination watch must be gone before runDialog returns.
struct View {
    const SetupDialogControls* controls = nullptr;
    const SetupDialogActions* actions = nullptr;
    GtkWidget* dialog = nullptr;
    GtkComboBoxText* resolutionList = nullptr;
    GtkComboBoxText* aspectList = nullptr;
    GtkToggleButton* checks[kCheckBoxCount] = {};
    GtkWidget* tabStops[kTabStops] = {};
    // What each list holds now, so fillList can leave an unchanged list untouched.
    std::vector<std::string> listedResolutions;
    std::vector<std::string> listedAspects;
    bool updating = false;  // set while the view changes its own widgets
    guint terminationWatch = 0;
};

// Rebuilding a list clears its active entry, so showControls sets the selection again right after
// each call.
void fillList(GtkComboBoxText* list, std::vector<std::string>& listed, const std::vector<std::string>& items) {
    if (listed == items) return;
    gtk_combo_box_text_remove_all(list);
    for (const std::string& item : items) gtk_combo_box_text_append_text(list, item.c_str());
    listed = items;
}

// Makes the widgets show the controls. Changes made here are not forwarded.
void showControls(View& view) {
    const SetupDialogControls& controls = *view.controls;
    // The calls below emit "changed" and "toggled". onListChanged and onCheckToggled see this flag
    // and do not pass those signals on to the actions.
    view.updating = true;
    fillList(view.resolutionList, view.listedResolutions, controls.resolutionItems);
    gtk_combo_box_set_active(GTK_COMBO_BOX(view.resolutionList), controls.resolutionSelection);
    fillList(view.aspectList, view.listedAspects, controls.aspectItems);
    gtk_combo_box_set_active(GTK_COMBO_BOX(view.aspectList), controls.aspectSelection);
    for (int box = 0; box < kCheckBoxCount; ++box) gtk_toggle_button_set_active(view.checks[box], controls.checked[box]);
    view.updating = false;
}

void onListChanged(GtkComboBox*, gpointer data) {
    View& view = *static_cast<View*>(data);
    if (view.updating) return;
    // Both indexes are sent whichever list changed; a list with nothing chosen gives -1. The
    // actions may change the controls, for example the items of the other list, so showControls
    // then redraws every widget from them.
    view.actions->selectionChanged(gtk_combo_box_get_active(GTK_COMBO_BOX(view.resolutionList)),
                                   gtk_combo_box_get_active(GTK_COMBO_BOX(view.aspectList)));
    showControls(view);
}

void onCheckToggled(GtkToggleButton* check, gpointer data) {
    View& view = *static_cast<View*>(data);
    if (view.updating) return;
    // The toggled widget is found by its position in checks, which follows kCheckBoxes and
    // therefore SetupCheckBox.
    for (int box = 0; box < kCheckBoxCount; ++box)
        if (view.checks[box] == check)
            view.actions->checkToggled(static_cast<SetupCheckBox>(box), gtk_toggle_button_get_active(check));
}

void onStart(GtkButton*, gpointer data) { gtk_dialog_response(GTK_DIALOG(static_cast<View*>(data)->dialog), kResponseStart); }

void onQuit(GtkButton*, gpointer data) { gtk_dialog_response(GTK_DIALOG(static_cast<View*>(data)->dialog), kResponseQuit); }

// The dialog can only be left with "Start" or "Quit": closing requests from the
// window manager and the dialog's own Escape binding are ignored.
gboolean onDeleteRequest(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

// A focus inside a stop counts for that stop. Gives -1 when nothing in the window has the focus or
// the focus is outside every stop.
int focusedTabStop(const View& view) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(view.dialog));
    for (int i = 0; focus && i < kTabStops; ++i)
        if (focus == view.tabStops[i] || gtk_widget_is_ancestor(focus, view.tabStops[i])) return i;
    return -1;
}

gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    View& view = *static_cast<View*>(data);
    // Returning TRUE ends the key here, before any default handling sees it.
    if (event->keyval == GDK_KEY_Escape) return TRUE;
    bool tab = event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_KP_Tab || event->keyval == GDK_KEY_ISO_Left_Tab;
    // Tab with Ctrl or Alt is left to GTK's own handling.
    if (!tab || (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) return FALSE;
    bool backwards = event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK);
    int current = focusedTabStop(view);
    for (int step = 1; step <= kTabStops; ++step) {
        // Without focus, forward tries 0, 1, 2… and backward tries 7, 6, 5…. From stop 2, forward
        // tries 3, 4… and ends back at 2. Backward from 2 gives (2+7)%8=1, then 0, then 7.
        int index = current < 0 ? (backwards ? kTabStops - step : step - 1)
                                : (current + (backwards ? kTabStops - step : step)) % kTabStops;
        GtkWidget* stop = view.tabStops[index];
        // Hidden or disabled stops are skipped. If no stop takes the focus, the focus stays where
        // it was, and TRUE still keeps GTK from moving it.
        if (!gtk_widget_get_visible(stop) || !gtk_widget_get_sensitive(stop)) continue;
        gtk_widget_grab_focus(stop);
        if (focusedTabStop(view) == index) break;  // else it cannot take the focus now: try the next
    }
    return TRUE;
}

// A termination request (SIGINT, SIGTERM) ends the dialog as "Quit" does.
gboolean onTerminationRequest(gint, GIOCondition, gpointer data) {
    View* view = static_cast<View*>(data);
    view->terminationWatch = 0;
    gtk_dialog_response(GTK_DIALOG(view->dialog), kResponseQuit);
    return G_SOURCE_REMOVE;
}

// Keeps a second run of the dialog from registering the bundle again.
void registerResources() {
    static bool registered = false;  // only touched on the GTK thread
    if (registered) return;
    emberwick_setup_dialog_register_resource();
    registered = true;
}

// Runs on the GTK thread.
SetupDialogOutcome runDialog(const SetupDialogControls& controls, const SetupDialogActions& actions) {
    registerResources();
    GtkBuilder* builder = gtk_builder_new();
    // The error is discarded. A missing description gives kDialogUnavailable, the same outcome as
    // having no GTK.
    if (!gtk_builder_add_from_resource(builder, (std::string(kResourcePath) + "setup_dialog.ui").c_str(), nullptr)) {
        g_object_unref(builder);
        return kDialogUnavailable;
    }
    auto widget = [builder](const char* id) { return GTK_WIDGET(gtk_builder_get_object(builder, id)); };

    View view;
    view.controls = &controls;
    view.actions = &actions;
    view.dialog = widget("setupDialog");
    view.resolutionList = GTK_COMBO_BOX_TEXT(widget("resolutionList"));
    view.aspectList = GTK_COMBO_BOX_TEXT(widget("aspectList"));
    for (int box = 0; box < kCheckBoxCount; ++box) view.checks[box] = GTK_TOGGLE_BUTTON(widget(kCheckBoxes[box]));
    for (int i = 0; i < kTabStops; ++i) view.tabStops[i] = widget(kTabOrder[i]);

    // The icon is optional: without it the dialog keeps the default one. The window keeps its own
    // reference, so this one is dropped.
    GdkPixbuf* icon = gdk_pixbuf_new_from_resource((std::string(kResourcePath) + "emberwick.png").c_str(), nullptr);
    if (icon) {
        gtk_window_set_icon(GTK_WINDOW(view.dialog), icon);
        g_object_unref(icon);
    }

    // The widgets are filled before any handler is connected, so the first fill reaches no handler
    // at all.
    showControls(view);
    g_signal_connect(view.resolutionList, "changed", G_CALLBACK(onListChanged), &view);
    g_signal_connect(view.aspectList, "changed", G_CALLBACK(onListChanged), &view);
    for (GtkToggleButton* check : view.checks) g_signal_connect(check, "toggled", G_CALLBACK(onCheckToggled), &view);
    g_signal_connect(widget("startButton"), "clicked", G_CALLBACK(onStart), &view);
    g_signal_connect(widget("quitButton"), "clicked", G_CALLBACK(onQuit), &view);
    g_signal_connect(view.dialog, "delete-event", G_CALLBACK(onDeleteRequest), nullptr);
    g_signal_connect(view.dialog, "key-press-event", G_CALLBACK(onKeyPress), &view);

    gtk_window_set_keep_above(GTK_WINDOW(view.dialog), TRUE);
    gtk_widget_grab_default(widget("startButton"));
    gtk_window_set_focus(GTK_WINDOW(view.dialog), widget("startButton"));

    // The watch exists only when the pipe does. onTerminationRequest zeroes terminationWatch when
    // it fires, so the source is removed only once.
    if (terminationWakeFd() >= 0)
        view.terminationWatch = g_unix_fd_add(terminationWakeFd(), G_IO_IN, onTerminationRequest, &view);

    gint response;
    // A delete-event answer never ends the dialog: the dialog is simply run again.
    do response = gtk_dialog_run(GTK_DIALOG(view.dialog));
    while (response == GTK_RESPONSE_DELETE_EVENT);

    // The source points at the View on this stack, so it must be removed before the View goes
    // away.
    if (view.terminationWatch) g_source_remove(view.terminationWatch);

    gtk_widget_destroy(view.dialog);
    g_object_unref(builder);
    // Let the window disappear before the caller opens its own.
    while (gtk_events_pending()) gtk_main_iteration();
    // Only "Start" starts; anything else that ends the dialog counts as "Quit".
    return response == kResponseStart ? kDialogStart : kDialogQuit;
}

}  // namespace

SetupDialogOutcome showSetupDialogView(const SetupDialogControls& controls, const SetupDialogActions& actions) {
    SetupDialogOutcome outcome = kDialogUnavailable;
    // The work captures by reference. That holds because runOnGtkThread returns only after the
    // work has run. If GTK cannot start, outcome keeps kDialogUnavailable.
    if (!runOnGtkThread([&] { outcome = runDialog(controls, actions); })) return kDialogUnavailable;
    return outcome;
}
