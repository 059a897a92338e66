#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <string>
#include <vector>

#include "studio/key_edits.h"
#include "studio/track_lanes.h"

namespace {

using Kind = LanesAction::Kind;

constexpr int kTrackA = 3, kTrackB = 7;  // track indices unlike the lanes' own 0 and 1

// The lanes in an ImGui context without GL (the default font's atlas built in
// memory, never uploaded), drawn into a window that fills a 1000x400 display
// with the editor's window flags. Each step is one frame with the pointer
// where it says; the actions are applied to the keys and the selection as
// the editor applies them, so a drag goes on over keys that move.
//
// Two lanes, the play head at 10 s (row 166.7) and the default 8 s window:
//   track 3: a key just before the window (row 116), then rows 176, 208, 240;
//   track 7: rows 160 and 200, far apart in value.
struct Lanes {
    ImGuiContext* context;
    TrackLanes lanes;
    std::vector<std::string> names{"cam:x", "cam:y"};
    TrackKeys keysA{{116, 0.5f, Linear}, {176, 0.0f, Linear}, {208, 1.0f, Linear}, {240, 0.25f, Linear}};
    TrackKeys keysB{{160, 10.0f, Smooth}, {200, -5.0f, Hold}};
    LanesFrame frame;
    bool snapToBeats = false;
    float contentLeft = 0.0f;  // the window's content region, as the lanes see it

    Lanes() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.Fonts->Build();
        io.Fonts->SetTexID(ImTextureID(intptr_t(1)));
        io.DisplaySize = ImVec2(1000.0f, 400.0f);
        io.DeltaTime = 1.0f / 60.0f;
        frame.seconds = 10.0;
        frame.endSeconds = 60.0;
        frame.rowsPerSecond = 50.0 / 3.0;
        frame.rowsPerBeat = 8;
        frame.beatsPerBar = 4;
        frame.lanes.push_back({kTrackA, &names[0], &keysA});
        frame.lanes.push_back({kTrackB, &names[1], &keysB});
        // The window exists, and is hovered, from the frame after its first.
        step(-100.0f, -100.0f, false);
        step(-100.0f, -100.0f, false);
    }
    ~Lanes() { ImGui::DestroyContext(context); }

    TrackKeys& keysOf(int track) { return track == kTrackA ? keysA : keysB; }

    LanesAction step(float x, float y, bool down, float wheel = 0.0f) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = down;
        io.MouseWheel = wheel;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollWithMouse;
        ImGui::Begin("##lanes", nullptr, flags);
        contentLeft = ImGui::GetCursorScreenPos().x;
        const LanesAction action = lanes.draw(frame, snapToBeats);
        ImGui::End();
        ImGui::Render();

        switch (action.kind) {
            case Kind::SelectTrack: frame.selectedTrack = action.track, frame.selectedKey = -1; break;
            case Kind::SelectKey: frame.selectedTrack = action.track, frame.selectedKey = action.key; break;
            case Kind::DragKey: {
                const KeyEdit edit = moveKey(keysOf(action.track), action.key, action.row, action.value);
                if (edit.selected >= 0) frame.selectedKey = edit.selected;
                break;
            }
            default: break;
        }
        return action;
    }

    ImVec2 marker(int track, int key) const {
        ImVec2 at(-1.0f, -1.0f);
        EXPECT_TRUE(lanes.keyMarker(track, key, at.x, at.y)) << "track " << track << " key " << key;
        return at;
    }

    // A press and, on the next frame, the release at the same place; the press's action.
    LanesAction click(ImVec2 at) {
        const LanesAction pressed = step(at.x, at.y, true);
        step(at.x, at.y, false);
        return pressed;
    }
};

TEST(TrackLanes, ClickSelectsTheKeyUnderThePointerOrElseTheLanesTrack) {
    struct {
        const char* what;
        int track, key;  // the marker the click is placed from
        float dx;        // and how far right of it
        Kind kind;
        int selectedTrack, selectedKey;
    } cases[] = {
        {"a key", kTrackA, 2, 0.0f, Kind::SelectKey, kTrackA, 2},
        {"inside a marker's grab", kTrackA, 1, 4.0f, Kind::SelectKey, kTrackA, 1},
        {"a key of the second lane", kTrackB, 1, 0.0f, Kind::SelectKey, kTrackB, 1},
        {"beside a key", kTrackA, 1, 25.0f, Kind::SelectTrack, kTrackA, -1},
        {"beside a key of the second lane", kTrackB, 0, -25.0f, Kind::SelectTrack, kTrackB, -1},
        // The key before the window lies under the label column, where it is clipped away.
        {"the label column over a hidden key", kTrackA, 0, 0.0f, Kind::SelectTrack, kTrackA, -1},
    };
    for (auto& c : cases) {
        Lanes ui;
        ImVec2 at = ui.marker(c.track, c.key);
        at.x += c.dx;
        const LanesAction action = ui.click(at);
        EXPECT_EQ(int(action.kind), int(c.kind)) << c.what;
        EXPECT_EQ(action.track, c.selectedTrack) << c.what;
        EXPECT_EQ(ui.frame.selectedTrack, c.selectedTrack) << c.what;
        EXPECT_EQ(ui.frame.selectedKey, c.selectedKey) << c.what;
    }
    // The hidden key's case means what it says: its marker is inside the window, left of the first key in view.
    Lanes ui;
    EXPECT_GT(ui.marker(kTrackA, 0).x, ui.contentLeft + 20.0f);
    EXPECT_LT(ui.marker(kTrackA, 0).x, ui.marker(kTrackA, 1).x - 40.0f);
}

// The key follows the pointer: its row snapped from the pointer's time, its
// value from the pointer's height in the value range the lane had when the
// drag began, so a key dragged past the range's top keeps following the
// pointer instead of the range growing under it. Letting go ends the drag.
TEST(TrackLanes, DragMovesTheKeySnappedAndKeepsTheValueRangeUntilRelease) {
    struct {
        bool snapToBeats;
        int firstRow, secondRow;
    } cases[] = {{false, 214, 223}, {true, 216, 224}};
    for (auto& c : cases) {
        Lanes ui;
        ui.snapToBeats = c.snapToBeats;
        // The scale from the markers: keys 1 and 2 are 32 rows and a value of 1 apart.
        const ImVec2 zero = ui.marker(kTrackA, 1), one = ui.marker(kTrackA, 2);
        const float pixelsPerRow = (one.x - zero.x) / 32.0f;
        const float pixelsPerValue = zero.y - one.y;
        ASSERT_GT(pixelsPerRow, 2.0f);
        ASSERT_GT(pixelsPerValue, 20.0f);

        LanesAction action = ui.step(one.x, one.y, true);
        EXPECT_EQ(int(action.kind), int(Kind::SelectKey));
        EXPECT_TRUE(ui.lanes.dragging());

        // 6.3 rows right (214.3) and 15 pixels up: past the largest value in view. ImGui floors the pointer to
        // whole pixels, so the expectations start from the pixels it will see.
        const float x1 = std::floor(one.x + 6.3f * pixelsPerRow), x2 = std::floor(one.x + 15.3f * pixelsPerRow);
        const float y = std::floor(one.y - 15.0f);
        action = ui.step(x1, y, true);
        ASSERT_EQ(int(action.kind), int(Kind::DragKey)) << c.snapToBeats;
        EXPECT_EQ(action.track, kTrackA);
        EXPECT_EQ(action.key, 2);
        EXPECT_EQ(action.row, c.firstRow) << c.snapToBeats;
        EXPECT_NEAR(action.value, 1.0f + (one.y - y) / pixelsPerValue, 1e-3f) << c.snapToBeats;
        const float value = action.value;
        ASSERT_EQ(ui.keysA[2].row, c.firstRow);

        // Further right at the same height: the same value though the key now tops the range.
        action = ui.step(x2, y, true);
        ASSERT_EQ(int(action.kind), int(Kind::DragKey)) << c.snapToBeats;
        EXPECT_EQ(action.row, c.secondRow) << c.snapToBeats;
        EXPECT_EQ(action.value, value) << c.snapToBeats;
        EXPECT_NEAR(ui.marker(kTrackA, 2).y, y, 0.01f) << "the marker stays under the pointer";

        action = ui.step(x2, y, false);
        EXPECT_EQ(int(action.kind), int(Kind::EndDrag));
        EXPECT_EQ(action.track, kTrackA);
        EXPECT_FALSE(ui.lanes.dragging());
        EXPECT_EQ(int(ui.step(x2, y, false).kind), int(Kind::None));
    }
}

TEST(TrackLanes, WheelZoomsTheTimeWindowWithinItsLimits) {
    Lanes ui;
    const ImVec2 over = ui.marker(kTrackB, 0);
    const double start = ui.lanes.spanSeconds();
    ui.step(over.x, over.y, false, 1.0f);
    const double narrower = ui.lanes.spanSeconds();
    EXPECT_LT(narrower, start);
    ui.step(over.x, over.y, false, -2.0f);
    EXPECT_GT(ui.lanes.spanSeconds(), start);

    struct {
        float wheel;
        double limit;
    } cases[] = {{5.0f, 0.5}, {-5.0f, 140.0}};
    for (auto& c : cases) {
        for (int i = 0; i < 40; ++i) ui.step(20.0f, 200.0f, false, c.wheel);
        EXPECT_EQ(ui.lanes.spanSeconds(), c.limit) << c.wheel;
    }
}

}  // namespace
