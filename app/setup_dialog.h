#pragma once

#include <string>
#include <vector>

#include "app/demo_settings.h"
#include "platform/display.h"
#include "platform/setup_dialog_view.h"

// Aspect classes of a display size. The tests use integer arithmetic with
// division rounding down, so 1366 x 768 counts as "16:9".
constexpr const char* kAspect16x9 = "16:9";
constexpr const char* kAspect16x10 = "16:10";
constexpr const char* kAspect4x3 = "4:3";
constexpr const char* kAspectOthers = "Others";

// True when width x height belongs to `aspect` (one of the four texts above;
// "Others" means none of the three ratios holds). False for any other text.
bool hasAspect(int width, int height, const std::string& aspect);

// The first of "16:9", "16:10", "4:3" that the size passes, else "Others".
const char* aspectOf(int width, int height);

// The behaviour of the setup dialog, without any toolkit: what the lists hold,
// how they are rebuilt, and what "Start" and "Quit" do to the settings. A view
// (platform/setup_dialog_view.h) shows controls() and forwards the viewer's
// actions here.
class SetupDialog {
public:
    static constexpr int kMaxModes = 4096;  // capacity of the resolution list

    // `displayModes` is the display's mode list in the order the system reports
    // it; the desktop size is used when `settings` holds no size yet.
    SetupDialog(DemoSettings& settings, std::vector<DisplayMode> displayModes, int desktopWidth, int desktopHeight);

    // Fills the controls as the dialog opens: the desktop size into the settings
    // when they have none, the modes of that size's aspect, the aspect list,
    // the selections and the check boxes.
    void initialise();

    // A list changed its selection (both lists are handled alike): a new
    // resolution is only remembered; a different aspect rebuilds the resolution
    // list with that aspect's modes and selects the last of them.
    void selectionChanged(int resolutionSelection, int aspectSelection);

    void checkToggled(SetupCheckBox box, bool ticked);

    // "Start": the selected resolution and the four check boxes go into the
    // settings. With no resolution selected the settings keep the size they
    // have (the desktop size set by initialise). Returns 1.
    int start();

    // "Quit": the settings stay as they are. Returns 0.
    int quit();

    const SetupDialogControls& controls() const { return shown; }
    int modeCount() const { return static_cast<int>(modes.size()); }
    int lastResolutionIndex() const { return lastResolution; }
    const std::string& listAspect() const { return rebuiltAspect; }

private:
    struct Size {
        int width;
        int height;
    };

    // Appends the modes of `aspect` with the settings' colour depth to the
    // resolution list, a size that repeats its predecessor only once.
    void listModes(const std::string& aspect);

    DemoSettings& editedSettings;
    std::vector<DisplayMode> systemModes;
    int desktopWidth;
    int desktopHeight;

    std::vector<Size> modes;        // entry i is item i of the resolution list
    int lastResolution = -1;        // selection of the resolution list as last seen; -1 = none
    std::string initialAspect;      // aspect of the settings' size when the dialog opened
    std::string rebuiltAspect;      // aspect the list was last rebuilt for; empty until then
    SetupDialogControls shown;
};

// Shows the setup dialog for `settings` with the primary display's modes.
// 1 when the viewer pressed "Start", 0 for "Quit", -1 when the dialog cannot
// be shown (no display).
int runSetupDialog(DemoSettings& settings);
