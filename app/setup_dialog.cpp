/*
 * Implements the setup dialog's behaviour apart from any toolkit. The resolution list is filtered
 * from the system's modes by aspect class and colour depth, and it sits with a sorted aspect list
 * and four check boxes in the SetupDialogControls a view displays. runSetupDialog builds the
 * dialog, fills the controls with initialise, then lets the view call selectionChanged and
 * checkToggled. The settings are written only by initialise and start, and lastResolution and
 * rebuiltAspect let selectionChanged tell a resolution pick from an aspect pick.
 */
#include "app/setup_dialog.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The aspect texts in the order they are added to the list; the list itself is sorted.
const char* const kAspects[] = {kAspect16x9, kAspect16x10, kAspect4x3, kAspectOthers};

// h == floor(numerator * w / denominator). Widths and heights are non-negative,
// so integer division rounds down; 64 bits keep the product from overflowing.
bool ratioHolds(int width, int height, long long numerator, long long denominator) {
    return static_cast<long long>(height) == numerator * width / denominator;
}

// Formats as "1920 X 1080"; 32 bytes hold two ints of up to 11 characters each plus the separator.
std::string resolutionText(int width, int height) {
    char text[32];
    std::snprintf(text, sizeof text, "%d X %d", width, height);
    return text;
}

}  // namespace

bool hasAspect(int width, int height, const std::string& aspect) {
    // A 0 x 0 size passes all three tests, so aspectOf files it under "16:9" and "Others" rejects
    // it.
    bool is16x9 = ratioHolds(width, height, 9, 16);
    bool is16x10 = ratioHolds(width, height, 10, 16);
    bool is4x3 = ratioHolds(width, height, 3, 4);
    if (aspect == kAspect16x9) return is16x9;
    if (aspect == kAspect16x10) return is16x10;
    if (aspect == kAspect4x3) return is4x3;
    if (aspect == kAspectOthers) return !is16x9 && !is16x10 && !is4x3;
    return false;
}

const char* aspectOf(int width, int height) {
    for (const char* aspect : {kAspect16x9, kAspect16x10, kAspect4x3})
        if (hasAspect(width, height, aspect)) return aspect;
    return kAspectOthers;
}

SetupDialog::SetupDialog(DemoSettings& settings, std::vector<DisplayMode> displayModes, int desktopWidthPixels,
                         int desktopHeightPixels)
    : editedSettings(settings),
      systemModes(std::move(displayModes)),
      desktopWidth(desktopWidthPixels),
      desktopHeight(desktopHeightPixels) {}

void SetupDialog::listModes(const std::string& aspect) {
    for (const DisplayMode& mode : systemModes) {
        // The list is appended to, not replaced, so callers start from an empty list; filling
        // stops at kMaxModes entries even when later modes would match.
        if (static_cast<int>(modes.size()) >= kMaxModes) break;
        if (!hasAspect(mode.width, mode.height, aspect)) continue;
        if (mode.bitsPerPixel != editedSettings.bitsPerPixel) continue;
        // Only a repeat of the entry just appended is skipped: several modes in a row with one
        // size show once, but a size that recurs later in the system's order appears again.
        if (!modes.empty() && modes.back().width == mode.width && modes.back().height == mode.height) continue;
        modes.push_back({mode.width, mode.height});
        shown.resolutionItems.push_back(resolutionText(mode.width, mode.height));
    }
}

void SetupDialog::initialise() {
    if (editedSettings.width == 0 || editedSettings.height == 0) {
        editedSettings.width = desktopWidth;
        editedSettings.height = desktopHeight;
    }
    initialAspect = aspectOf(editedSettings.width, editedSettings.height);
    listModes(initialAspect);

    // The aspect list is a sorted list: "16:10" comes before "16:9".
    shown.aspectItems.assign(std::begin(kAspects), std::end(kAspects));
    std::sort(shown.aspectItems.begin(), shown.aspectItems.end());

    // The last entry of the settings' size, if the list has one.
    shown.resolutionSelection = -1;
    // There is no break, so with repeated sizes the later index wins; -1 remains when the size is
    // not listed, for example because none of its modes has the settings' colour depth.
    for (int i = 0; i < modeCount(); ++i)
        if (modes[i].width == editedSettings.width && modes[i].height == editedSettings.height)
            shown.resolutionSelection = i;
    // Kept equal to the selection so that a later callback leaving the resolution unchanged is not
    // taken for a resolution pick.
    lastResolution = shown.resolutionSelection;

    shown.checked[kCheckFullscreen] = editedSettings.fullscreen != 0;
    shown.checked[kCheckVerticalSync] = editedSettings.verticalSync != 0;
    shown.checked[kCheckMultisample] = editedSettings.multisample != 0;
    shown.checked[kCheckLoopDemo] = editedSettings.loopDemo != 0;

    // initialAspect is always one of the four kAspects texts, so it is found; with the sorted
    // order "16:10", "16:9", "4:3", "Others", a 1920 x 1080 desktop selects index 1.
    auto found = std::find(shown.aspectItems.begin(), shown.aspectItems.end(), initialAspect);
    shown.aspectSelection = static_cast<int>(found - shown.aspectItems.begin());
}

void SetupDialog::selectionChanged(int resolutionSelection, int aspectSelection) {
    // The lists hold these selections now, whatever follows.
    if (resolutionSelection < 0 || resolutionSelection >= modeCount()) resolutionSelection = -1;
    if (aspectSelection < 0 || aspectSelection >= static_cast<int>(shown.aspectItems.size())) aspectSelection = -1;
    shown.resolutionSelection = resolutionSelection;
    shown.aspectSelection = aspectSelection;

    std::string comboText = aspectSelection >= 0 ? shown.aspectItems[aspectSelection] : std::string();
    // With no aspect selected the text is empty, matches none of the four, and the list is left as
    // it is.
    if (std::find(std::begin(kAspects), std::end(kAspects), comboText) == std::end(kAspects)) return;

    // A changed resolution counts as the pick even if the aspect also changed in the same call.
    if (resolutionSelection != lastResolution) {
        // The viewer picked a resolution.
        lastResolution = resolutionSelection;
        return;
    }
    // The list already holds this aspect's modes.
    if (rebuiltAspect == comboText) return;

    // The viewer picked another aspect (or the shown one for the first time).
    rebuiltAspect = comboText;
    // Example: resolution still 3, as last seen, and the aspect moved to "4:3": the list is
    // emptied, refilled with the 4:3 modes and its last entry selected.
    modes.clear();
    shown.resolutionItems.clear();
    listModes(comboText);
    // With no modes of this aspect at the settings' depth this is -1, and start then keeps the
    // current size.
    shown.resolutionSelection = modeCount() - 1;
    lastResolution = shown.resolutionSelection;
}

void SetupDialog::checkToggled(SetupCheckBox box, bool ticked) {
    if (box >= 0 && box < kCheckBoxCount) shown.checked[box] = ticked;
}

int SetupDialog::start() {
    int selection = shown.resolutionSelection;
    if (selection >= 0 && selection < modeCount()) {
        editedSettings.width = modes[selection].width;
        editedSettings.height = modes[selection].height;
    }
    editedSettings.fullscreen = shown.checked[kCheckFullscreen] ? 1 : 0;
    editedSettings.verticalSync = shown.checked[kCheckVerticalSync] ? 1 : 0;
    editedSettings.multisample = shown.checked[kCheckMultisample] ? 1 : 0;
    editedSettings.loopDemo = shown.checked[kCheckLoopDemo] ? 1 : 0;
    return 1;
}

int SetupDialog::quit() { return 0; }

int runSetupDialog(DemoSettings& settings) {
    int desktopWidthPixels = 0;
    int desktopHeightPixels = 0;
    // Without a desktop size no dialog is built and the settings stay untouched.
    if (!desktopSize(desktopWidthPixels, desktopHeightPixels)) return -1;

    SetupDialog dialog(settings, displayModes(), desktopWidthPixels, desktopHeightPixels);
    dialog.initialise();
    SetupDialogActions actions;
    // The callbacks hold the local dialog by reference, so they must not be called after this
    // function returns.
    actions.selectionChanged = [&dialog](int resolution, int aspect) { dialog.selectionChanged(resolution, aspect); };
    actions.checkToggled = [&dialog](SetupCheckBox box, bool ticked) { dialog.checkToggled(box, ticked); };

    switch (showSetupDialogView(dialog.controls(), actions)) {
        case kDialogStart: return dialog.start();
        case kDialogQuit: return dialog.quit();
        case kDialogUnavailable: break;
    }
    return -1;
}
