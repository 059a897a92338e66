// The setup dialog on Windows: dialog resource 101 of the executable
// (resources/emberwick.rc), run modally by DialogBoxParamA and driven by one
// dialog procedure, which shows the controls the dialog's behaviour gives and
// forwards the viewer's actions to it.
#include "platform/setup_dialog_view.h"

#include <windows.h>
#include <commctrl.h>

#include "platform/termination.h"

namespace {

constexpr int kDialogTemplate = 101;
constexpr int kStartButton = 1001;
constexpr int kQuitButton = 1002;
constexpr int kResolutionList = 1003;
constexpr int kAspectList = 1004;
// Check boxes in the order of SetupCheckBox.
constexpr int kCheckBoxes[kCheckBoxCount] = {1006, 1007, 1008, 1012};
// How often the dialog looks for a termination request (Ctrl+C).
constexpr UINT kRequestTimer = 1;
constexpr UINT kRequestPollMilliseconds = 100;

struct View {
    const SetupDialogControls* controls = nullptr;
    const SetupDialogActions* actions = nullptr;
    std::vector<std::string> listedResolutions;
    std::vector<std::string> listedAspects;
    bool updating = false;  // set while the view changes its own controls
};

void fillList(HWND dialog, int list, std::vector<std::string>& listed, const std::vector<std::string>& items) {
    if (listed == items) return;
    SendDlgItemMessageA(dialog, list, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
        SendDlgItemMessageA(dialog, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    listed = items;
}

// Makes the controls show what the behaviour says. Notifications the changes
// cause are not forwarded.
void showControls(HWND dialog, View& view) {
    const SetupDialogControls& controls = *view.controls;
    view.updating = true;
    fillList(dialog, kResolutionList, view.listedResolutions, controls.resolutionItems);
    SendDlgItemMessageA(dialog, kResolutionList, CB_SETCURSEL, WPARAM(controls.resolutionSelection), 0);
    fillList(dialog, kAspectList, view.listedAspects, controls.aspectItems);
    SendDlgItemMessageA(dialog, kAspectList, CB_SETCURSEL, WPARAM(controls.aspectSelection), 0);
    for (int box = 0; box < kCheckBoxCount; ++box)
        CheckDlgButton(dialog, kCheckBoxes[box], controls.checked[box] ? BST_CHECKED : BST_UNCHECKED);
    view.updating = false;
}

int selectionOf(HWND dialog, int list) { return int(SendDlgItemMessageA(dialog, list, CB_GETCURSEL, 0, 0)); }

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    View* view = reinterpret_cast<View*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    switch (message) {
        case WM_INITDIALOG:
            view = reinterpret_cast<View*>(lParam);
            SetWindowLongPtrA(dialog, GWLP_USERDATA, LONG_PTR(view));
            showControls(dialog, *view);
            SetTimer(dialog, kRequestTimer, kRequestPollMilliseconds, nullptr);
            // Without a window manager's help (Wine on a bare X server) the
            // dialog takes the foreground itself, so the keyboard reaches it.
            SetForegroundWindow(dialog);
            return TRUE;  // the dialog manager focuses the first tab stop, "Start"
        case WM_TIMER:
            // A termination request (Ctrl+C) ends the dialog as "Quit" does.
            if (wParam == kRequestTimer && terminationRequested()) EndDialog(dialog, kDialogQuit);
            return FALSE;
        case WM_COMMAND: {
            if (!view) return FALSE;
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (id == kStartButton) {
                EndDialog(dialog, kDialogStart);
            } else if (id == kQuitButton) {
                EndDialog(dialog, kDialogQuit);
            } else if ((id == kResolutionList || id == kAspectList) && code == CBN_SELCHANGE && !view->updating) {
                view->actions->selectionChanged(selectionOf(dialog, kResolutionList), selectionOf(dialog, kAspectList));
                showControls(dialog, *view);
            } else if (code == BN_CLICKED && !view->updating) {
                for (int box = 0; box < kCheckBoxCount; ++box)
                    if (id == kCheckBoxes[box])
                        view->actions->checkToggled(SetupCheckBox(box), IsDlgButtonChecked(dialog, id) == BST_CHECKED);
            }
            // Every other command, Escape's cancel among them, is ignored:
            // the dialog is left only with "Start" or "Quit".
            return FALSE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

SetupDialogOutcome showSetupDialogView(const SetupDialogControls& controls, const SetupDialogActions& actions) {
    InitCommonControls();
    View view;
    view.controls = &controls;
    view.actions = &actions;
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kDialogTemplate),
                                           GetForegroundWindow(), dialogProcedure, reinterpret_cast<LPARAM>(&view));
    if (result == kDialogStart) return kDialogStart;
    if (result == kDialogQuit) return kDialogQuit;
    return kDialogUnavailable;
}
