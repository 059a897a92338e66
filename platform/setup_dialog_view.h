#pragma once

#include <functional>
#include <string>
#include <vector>

// The setup dialog's window: it shows what the dialog's behaviour says and
// forwards the viewer's actions to it. It makes no decisions of its own.

// The four check boxes, in the dialog's order.
enum SetupCheckBox { kCheckFullscreen, kCheckVerticalSync, kCheckMultisample, kCheckLoopDemo, kCheckBoxCount };

// What the controls show. The behaviour owns it; the view reads it when the
// dialog opens and again after every action it forwards.
struct SetupDialogControls {
    std::vector<std::string> resolutionItems;  // the resolution list, top to bottom
    int resolutionSelection = -1;              // -1: nothing selected
    std::vector<std::string> aspectItems;      // the aspect list, top to bottom
    int aspectSelection = -1;
    bool checked[kCheckBoxCount] = {};
};

// The viewer's actions. Each call updates the controls before it returns.
struct SetupDialogActions {
    // Either list changed its selection; both selections as the lists have them now.
    std::function<void(int resolutionSelection, int aspectSelection)> selectionChanged;
    std::function<void(SetupCheckBox box, bool ticked)> checkToggled;
};

// How the dialog ended.
enum SetupDialogOutcome { kDialogUnavailable = -1, kDialogQuit = 0, kDialogStart = 1 };

// Shows the dialog modally until the viewer presses "Start" or "Quit" and
// returns which. kDialogUnavailable when it cannot be shown (no display).
// The actions run on the toolkit's own thread while the caller waits.
SetupDialogOutcome showSetupDialogView(const SetupDialogControls& controls, const SetupDialogActions& actions);
