/*
 * Checks the setup dialog that picks a screen mode and options before the demo starts. The dialog
 * is built on a settings record, the system's list of display modes and the desktop size, and
 * `initialise` fills in the lists of aspects and 32-bit resolutions. `selectionChanged` rebuilds
 * the resolution list when an aspect other than the listed one is picked. `start` writes the
 * chosen size and check boxes into the settings and returns 1, while `quit` returns 0 and leaves
 * them as they were.
 */
#include "app/setup_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A display as the system lists it: ascending sizes, each size at two refresh
// rates in a row, with a few 16-bit modes mixed in.
const std::vector<DisplayMode> kDisplayModes = {
    {640, 480, 16},   {640, 480, 32},   {800, 600, 32},   {800, 600, 32},   {1024, 768, 32},   {1024, 768, 32},
    {1024, 768, 16},  {1280, 720, 32},  {1280, 800, 32},  {1280, 1024, 32}, {1360, 768, 32},   {1366, 768, 32},
    {1680, 1050, 32}, {1680, 1050, 32}, {1920, 1080, 16}, {1920, 1080, 32}, {1920, 1080, 32},
};

struct DialogFixture : ::testing::Test {
    DemoSettings settings;
    void SetUp() override { setDefaultSettings(settings); }

    // Gives the index of the aspect's text in the list, or the list's size when the text is not
    // there. The dialog then treats that index as no selection.
    int aspectIndex(const SetupDialog& dialog, const std::string& aspect) {
        const auto& items = dialog.controls().aspectItems;
        return static_cast<int>(std::find(items.begin(), items.end(), aspect) - items.begin());
    }
    // A negative selection means nothing is selected, and it prints as "(none)" in failures.
    std::string selectedResolution(const SetupDialog& dialog) {
        int selection = dialog.controls().resolutionSelection;
        return selection < 0 ? "(none)" : dialog.controls().resolutionItems.at(selection);
    }
    // The viewer picks `aspect` in the aspect list; the resolution list keeps its selection.
    void pickAspect(SetupDialog& dialog, const std::string& aspect) {
        // Passes the resolution list's current selection along with the new aspect, as the dialog
        // receives both together.
        dialog.selectionChanged(dialog.controls().resolutionSelection, aspectIndex(dialog, aspect));
    }
    // The viewer picks item `index` of the resolution list.
    void pickResolution(SetupDialog& dialog, int index) {
        dialog.selectionChanged(index, dialog.controls().aspectSelection);
    }
};

TEST(AspectTest, ClassifiesWithRoundedDownIntegerRatios) {
    struct Case {
        int width, height;
        const char* aspect;
    };
    const Case cases[] = {
        {1920, 1080, "16:9"}, {1366, 768, "16:9"},  {1280, 720, "16:9"},   {1680, 1050, "16:10"}, {1280, 800, "16:10"},
        {1024, 768, "4:3"},   {640, 480, "4:3"},    {1280, 1024, "Others"}, {1360, 768, "Others"}, {1365, 768, "Others"},
    };
    // The table agrees with a check of height against width × 9/16 in integer division. For 1366
    // that gives 768, so it counts as 16:9, while 1365 gives 767 and falls under Others. 1360
    // gives 765, also Others.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_STREQ(aspectOf(c.width, c.height), c.aspect);
        for (const char* other : {"16:9", "16:10", "4:3", "Others"})
            EXPECT_EQ(hasAspect(c.width, c.height, other), std::string(other) == c.aspect) << other;
    }
    // The aspect text must match exactly, so "16:09" is not 16:9.
    EXPECT_FALSE(hasAspect(1920, 1080, "16:09"));
}

TEST_F(DialogFixture, OpensOnTheDesktopSizeWithItsAspectAndModes) {
    SetupDialog dialog(settings, kDisplayModes, 1920, 1080);
    dialog.initialise();
    const SetupDialogControls& shown = dialog.controls();

    // The settings come in with no size, so the desktop size 1920 × 1080 is written into them when
    // the dialog opens.
    EXPECT_EQ(settings.width, 1920);
    EXPECT_EQ(settings.height, 1080);
    // Aspects are listed in text order, so "16:10" comes before "16:9".
    EXPECT_EQ(shown.aspectItems, (std::vector<std::string>{"16:10", "16:9", "4:3", "Others"}));
    EXPECT_EQ(shown.aspectItems.at(shown.aspectSelection), "16:9");
    // Only 32-bit 16:9 modes appear, and 1920 × 1080 appears once although it is offered twice at
    // 32 bits.
    EXPECT_EQ(shown.resolutionItems, (std::vector<std::string>{"1280 X 720", "1366 X 768", "1920 X 1080"}));
    EXPECT_EQ(selectedResolution(dialog), "1920 X 1080");
    EXPECT_EQ(dialog.lastResolutionIndex(), shown.resolutionSelection);
    // No aspect has been picked yet, so the list is marked as built for none. The first pick of
    // any aspect therefore rebuilds it.
    EXPECT_EQ(dialog.listAspect(), "");
    EXPECT_TRUE(shown.checked[kCheckFullscreen]);
    EXPECT_TRUE(shown.checked[kCheckVerticalSync]);
    EXPECT_TRUE(shown.checked[kCheckMultisample]);
    EXPECT_FALSE(shown.checked[kCheckLoopDemo]);
}

TEST_F(DialogFixture, KeepsASizeAlreadyInTheSettings) {
    settings.width = 1280;
    settings.height = 1024;
    SetupDialog dialog(settings, kDisplayModes, 1920, 1080);
    dialog.initialise();
    EXPECT_EQ(settings.width, 1280);
    EXPECT_EQ(dialog.controls().aspectItems.at(dialog.controls().aspectSelection), "Others");
    // 1366 × 768 is 16:9, so only 1280 × 1024 and 1360 × 768 fall under Others.
    EXPECT_EQ(dialog.controls().resolutionItems, (std::vector<std::string>{"1280 X 1024", "1360 X 768"}));
    EXPECT_EQ(selectedResolution(dialog), "1280 X 1024");
}

TEST_F(DialogFixture, PickingAnAspectListsItsModesOnceEachAndSelectsTheLast) {
    SetupDialog dialog(settings, kDisplayModes, 1920, 1080);
    dialog.initialise();
    pickAspect(dialog, "4:3");
    // 32-bit only, a size repeated in a row listed once, in the display's order.
    EXPECT_EQ(dialog.controls().resolutionItems, (std::vector<std::string>{"640 X 480", "800 X 600", "1024 X 768"}));
    EXPECT_EQ(dialog.controls().resolutionSelection, 2);
    EXPECT_EQ(dialog.lastResolutionIndex(), 2);
    EXPECT_EQ(dialog.listAspect(), "4:3");

    // `start` saves the last item of the rebuilt list, which was selected automatically.
    EXPECT_EQ(dialog.start(), 1);
    EXPECT_EQ(settings.width, 1024);
    EXPECT_EQ(settings.height, 768);
}

TEST_F(DialogFixture, PickingAResolutionThenStartStoresExactlyIt) {
    SetupDialog dialog(settings, kDisplayModes, 1920, 1080);
    dialog.initialise();
    pickResolution(dialog, 1);
    EXPECT_EQ(dialog.lastResolutionIndex(), 1);
    // Picking a resolution only moves the selection. The list still has its three 16:9 items.
    EXPECT_EQ(dialog.controls().resolutionItems.size(), 3u);  // the list is not rebuilt
    EXPECT_EQ(dialog.start(), 1);
    EXPECT_EQ(settings.width, 1366);
    EXPECT_EQ(settings.height, 768);
}

TEST_F(DialogFixture, StartStoresTheCheckBoxesAsOneOrZero) {
    SetupDialog dialog(settings, kDisplayModes, 1920, 1080);
    dialog.initialise();
    dialog.checkToggled(kCheckFullscreen, false);
    dialog.checkToggled(kCheckMultisample, false);
    dialog.checkToggled(kCheckLoopDemo, true);
    dialog.start();
    EXPECT_EQ(settings.fullscreen, 0);
    // Vertical sync was left on, so it is saved as 1.
    EXPECT_EQ(settings.verticalSync, 1);
    EXPECT_EQ(settings.multisample, 0);
    EXPECT_EQ(settings.loopDemo, 1);
}

TEST_F(DialogFixture, QuitLeavesTheSettingsAsTheyWere) {
    SetupDialog dialog(settings, kDisplayModes, 1920, 1080);
    dialog.initialise();
    pickResolution(dialog, 0);
    dialog.checkToggled(kCheckFullscreen, false);
    // `quit` throws away the picked size (1280 × 720) and the unchecked full-screen box.
    EXPECT_EQ(dialog.quit(), 0);
    EXPECT_EQ(settings.width, 1920);
    EXPECT_EQ(settings.height, 1080);
    EXPECT_EQ(settings.fullscreen, 1);
}

TEST_F(DialogFixture, TheFirstPickOfTheShownAspectRebuildsOnce) {
    settings.width = 1366;
    settings.height = 768;
    SetupDialog dialog(settings, kDisplayModes, 1920, 1080);
    dialog.initialise();
    ASSERT_EQ(selectedResolution(dialog), "1366 X 768");

    // The list was already showing 16:9, but it was built before any pick, so this first pick
    // still rebuilds it and selects the last item.
    pickAspect(dialog, "16:9");  // rebuilt: same modes, selection moves to the last
    EXPECT_EQ(dialog.listAspect(), "16:9");
    EXPECT_EQ(selectedResolution(dialog), "1920 X 1080");

    pickResolution(dialog, 0);
    // The list is now marked as built for 16:9, so picking it again keeps the user's choice of
    // item 0.
    pickAspect(dialog, "16:9");  // already rebuilt for it: nothing happens
    EXPECT_EQ(selectedResolution(dialog), "1280 X 720");
    EXPECT_EQ(dialog.lastResolutionIndex(), 0);
}

TEST_F(DialogFixture, StartWithoutASelectedResolutionKeepsTheDesktopSize) {
    struct Case {
        const char* name;
        std::vector<DisplayMode> modes;
        const char* pickedAspect;  // nullptr: start right after opening
    };
    const Case cases[] = {
        // The desktop size is not among the modes: nothing is selected on opening.
        {"desktop size not offered", {{1280, 720, 32}, {1366, 768, 32}}, nullptr},
        // An aspect with only 16-bit modes leaves the list empty.
        {"aspect without 32-bit modes", {{1920, 1080, 32}, {1680, 1050, 16}}, "16:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoSettings chosen;
        setDefaultSettings(chosen);
        SetupDialog dialog(chosen, c.modes, 1920, 1080);
        dialog.initialise();
        if (c.pickedAspect) pickAspect(dialog, c.pickedAspect);
        ASSERT_EQ(dialog.controls().resolutionSelection, -1);
        EXPECT_EQ(dialog.start(), 1);
        EXPECT_EQ(chosen.width, 1920);
        EXPECT_EQ(chosen.height, 1080);
    }
}

TEST_F(DialogFixture, ListsAtMostTheCapacityOfModes) {
    std::vector<DisplayMode> many;
    // Every mode is 16i × 9i, so all are 16:9, and the last one kept is i = kMaxModes. From 16 ×
    // kMaxModes = 65536 it follows that kMaxModes is 4096.
    for (int i = 1; i <= SetupDialog::kMaxModes + 500; ++i) many.push_back({16 * i, 9 * i, 32});
    SetupDialog dialog(settings, many, 1920, 1080);
    dialog.initialise();
    EXPECT_EQ(dialog.modeCount(), SetupDialog::kMaxModes);
    EXPECT_EQ(dialog.controls().resolutionItems.size(), static_cast<std::size_t>(SetupDialog::kMaxModes));
    EXPECT_EQ(dialog.controls().resolutionItems.back(), "65536 X 36864");
}

TEST_F(DialogFixture, SelectionsOutsideTheListsAreTakenAsNone) {
    SetupDialog dialog(settings, kDisplayModes, 1920, 1080);
    dialog.initialise();
    // Both indices are out of range and become -1. With no aspect text there is nothing to rebuild
    // the list for, so it keeps its three items.
    dialog.selectionChanged(99, 99);
    EXPECT_EQ(dialog.controls().resolutionSelection, -1);
    EXPECT_EQ(dialog.controls().aspectSelection, -1);
    EXPECT_EQ(dialog.controls().resolutionItems.size(), 3u);  // no aspect text: no rebuild
    dialog.start();
    EXPECT_EQ(settings.width, 1920);
}

}  // namespace
