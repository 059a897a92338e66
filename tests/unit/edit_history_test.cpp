#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "studio/edit_history.h"
#include "sync/sync_track.h"

namespace {

// Two tracks, each one key at row 0 whose value names the version: both start
// (and are saved) at 0.
TrackKeys version(float value) { return {{0, value, Linear}}; }

// Disk: a version from disk taken; OnDisk: one the disk holds, not taken;
// Gone: the disk holds none.
enum class Op { Apply, Undo, Redo, Begin, End, Save, Disk, OnDisk, Gone };

struct Step {
    Op op;
    int track;    // Apply, Save, Disk
    float value;  // Apply, Disk: the version put in
    bool result;  // what Apply, Undo and Redo return
    // Afterwards:
    float a, b;
    std::vector<int> unsaved;
    bool canUndo, canRedo;
};

void run(const std::vector<Step>& script) {
    EditHistory history({{"a", version(0)}, {"b", version(0)}});
    for (std::size_t i = 0; i < script.size(); ++i) {
        const Step& s = script[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        switch (s.op) {
            case Op::Apply: EXPECT_EQ(history.apply(s.track, version(s.value)), s.result); break;
            case Op::Undo: EXPECT_EQ(history.undo(), s.result); break;
            case Op::Redo: EXPECT_EQ(history.redo(), s.result); break;
            case Op::Begin: history.beginGesture(); break;
            case Op::End: history.endGesture(); break;
            case Op::Save: history.markSaved(s.track); break;
            case Op::Disk: history.replaceFromDisk(s.track, version(s.value)); break;
            case Op::OnDisk: history.setSavedVersion(s.track, version(s.value)); break;
            case Op::Gone: history.forgetSavedVersion(s.track); break;
        }
        EXPECT_EQ(history.keys(0)[0].value, s.a);
        EXPECT_EQ(history.keys(1)[0].value, s.b);
        EXPECT_EQ(history.unsavedTracks(), s.unsaved);
        for (int track = 0; track < 2; ++track) {
            const bool listed = std::find(s.unsaved.begin(), s.unsaved.end(), track) != s.unsaved.end();
            EXPECT_EQ(history.unsaved(track), listed) << track;
        }
        EXPECT_EQ(history.canUndo(), s.canUndo);
        EXPECT_EQ(history.canRedo(), s.canRedo);
    }
}

constexpr bool T = true, F = false;

TEST(EditHistory, UndoAndRedoAndANewEditDropsTheRedoBranch) {
    run({
        // op          track value result  a  b  unsaved  undo redo
        {Op::Apply, 0, 1, T, 1, 0, {0}, T, F},
        {Op::Apply, 0, 2, T, 2, 0, {0}, T, F},
        {Op::Undo, 0, 0, T, 1, 0, {0}, T, T},
        {Op::Undo, 0, 0, T, 0, 0, {}, F, T},
        {Op::Undo, 0, 0, F, 0, 0, {}, F, T},
        {Op::Redo, 0, 0, T, 1, 0, {0}, T, T},
        {Op::Apply, 0, 1, F, 1, 0, {0}, T, T},  // the keys it has: no step, the redo branch stays
        {Op::Apply, 1, 5, T, 1, 5, {0, 1}, T, F},
        {Op::Redo, 0, 0, F, 1, 5, {0, 1}, T, F},
        {Op::Undo, 0, 0, T, 1, 0, {0}, T, T},
        {Op::Undo, 0, 0, T, 0, 0, {}, F, T},
        {Op::Redo, 0, 0, T, 1, 0, {0}, T, T},
        {Op::Redo, 0, 0, T, 1, 5, {0, 1}, T, F},
    });
}

TEST(EditHistory, AGestureIsOneStep) {
    run({
        {Op::Begin, 0, 0, T, 0, 0, {}, F, F},
        {Op::Apply, 0, 1, T, 1, 0, {0}, F, F},
        {Op::Apply, 0, 2, T, 2, 0, {0}, F, F},
        {Op::Apply, 1, 3, T, 2, 3, {0, 1}, F, F},
        {Op::Undo, 0, 0, F, 2, 3, {0, 1}, F, F},  // refused while the gesture is open
        {Op::End, 0, 0, T, 2, 3, {0, 1}, T, F},
        {Op::Undo, 0, 0, T, 0, 0, {}, F, T},
        {Op::Redo, 0, 0, T, 2, 3, {0, 1}, T, F},
        {Op::Undo, 0, 0, T, 0, 0, {}, F, T},
        // A drag that ends where it began records nothing and keeps the redo branch.
        {Op::Begin, 0, 0, T, 0, 0, {}, F, F},
        {Op::Apply, 0, 7, T, 7, 0, {0}, F, F},
        {Op::Apply, 0, 0, T, 0, 0, {}, F, F},
        {Op::End, 0, 0, T, 0, 0, {}, F, T},
        {Op::Redo, 0, 0, T, 2, 3, {0, 1}, T, F},
    });
}

TEST(EditHistory, AnUndoBackToTheSavedKeysMakesATrackSaved) {
    run({
        {Op::Apply, 0, 1, T, 1, 0, {0}, T, F},
        {Op::Save, 0, 0, T, 1, 0, {}, T, F},
        {Op::Apply, 0, 2, T, 2, 0, {0}, T, F},
        {Op::Undo, 0, 0, T, 1, 0, {}, T, T},
        {Op::Undo, 0, 0, T, 0, 0, {0}, F, T},  // the saved version is 1 now
        {Op::Redo, 0, 0, T, 1, 0, {}, T, T},
        {Op::Apply, 1, 4, T, 1, 4, {1}, T, F},
        {Op::Save, 1, 0, T, 1, 4, {}, T, F},
        {Op::Undo, 0, 0, T, 1, 0, {1}, T, T},
    });
}

// A version from disk is the saved version and one undoable step, so the
// session's own keys can always be had back.
TEST(EditHistory, AVersionFromDiskIsSavedAndUndoable) {
    run({
        {Op::Apply, 0, 1, T, 1, 0, {0}, T, F},
        {Op::Disk, 0, 5, T, 5, 0, {}, T, F},
        {Op::Undo, 0, 0, T, 1, 0, {0}, T, T},
        {Op::Undo, 0, 0, T, 0, 0, {0}, F, T},
        {Op::Redo, 0, 0, T, 1, 0, {0}, T, T},
        {Op::Redo, 0, 0, T, 5, 0, {}, T, F},
        {Op::Apply, 0, 6, T, 6, 0, {0}, T, F},
        {Op::Disk, 0, 6, T, 6, 0, {}, T, F},  // what the session has: saved, no step
        {Op::Undo, 0, 0, T, 5, 0, {0}, T, T},
        {Op::Disk, 1, 9, T, 5, 9, {0}, T, F},  // a new step: the redo branch goes
        {Op::Undo, 0, 0, T, 5, 0, {0, 1}, T, T},
    });
}

// What the disk holds decides "unsaved", taken or not: an undo back to the
// studio's last save is unsaved once the disk holds another version, and a
// track the disk holds no version of is unsaved whatever its keys.
TEST(EditHistory, TheSavedVersionIsWhatTheDiskHolds) {
    run({
        {Op::Apply, 0, 1, T, 1, 0, {0}, T, F},
        {Op::OnDisk, 0, 5, T, 1, 0, {0}, T, F},  // kept the edits: no step
        {Op::Undo, 0, 0, T, 0, 0, {0}, F, T},    // the last save, but not the disk's
        {Op::OnDisk, 0, 0, T, 0, 0, {}, F, T},   // the disk holds them again
        {Op::Redo, 0, 0, T, 1, 0, {0}, T, F},
        {Op::OnDisk, 0, 1, T, 1, 0, {}, T, F},   // ... or holds the edits
        {Op::Gone, 0, 0, T, 1, 0, {0}, T, F},
        {Op::Undo, 0, 0, T, 0, 0, {0}, F, T},
        {Op::Save, 0, 0, T, 0, 0, {}, F, T},
        {Op::Gone, 1, 0, T, 0, 0, {1}, F, T},
        {Op::Disk, 1, 0, T, 0, 0, {}, F, T},     // the same keys back from disk: saved, no step
    });
}

TEST(EditHistory, AVersionFromDiskDuringAGestureSplitsIt) {
    run({
        {Op::Begin, 0, 0, T, 0, 0, {}, F, F},
        {Op::Apply, 0, 1, T, 1, 0, {0}, F, F},
        {Op::Disk, 1, 7, T, 1, 7, {0}, F, F},
        {Op::Apply, 0, 2, T, 2, 7, {0}, F, F},
        {Op::End, 0, 0, T, 2, 7, {0}, T, F},
        {Op::Undo, 0, 0, T, 1, 7, {0}, T, T},
        {Op::Undo, 0, 0, T, 1, 0, {0, 1}, T, T},
        {Op::Undo, 0, 0, T, 0, 0, {1}, F, T},
    });
}

TEST(EditHistory, ReportsEachChangedTrackOnceAndRefusesUnknownTracks) {
    EditHistory history({{"a", version(0)}, {"b", version(0)}, {"c", version(0)}});
    EXPECT_TRUE(history.takeChangedTracks().empty());
    EXPECT_FALSE(history.apply(3, version(1)));
    EXPECT_FALSE(history.apply(-1, version(1)));
    EXPECT_TRUE(history.takeChangedTracks().empty());
    history.apply(2, version(1));
    history.apply(0, version(1));
    history.apply(2, version(2));
    EXPECT_EQ(history.takeChangedTracks(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(history.takeChangedTracks().empty());
    history.undo();
    EXPECT_EQ(history.takeChangedTracks(), (std::vector<int>{2}));
    history.markSaved(0);
    history.replaceFromDisk(1, version(0));  // the keys it has
    EXPECT_TRUE(history.takeChangedTracks().empty());
    history.replaceFromDisk(1, version(3));
    EXPECT_EQ(history.takeChangedTracks(), (std::vector<int>{1}));
    EXPECT_FALSE(history.unsaved(3));
}

// The editor's loop over a real device: the history starts from the live
// tracks, and the changed tracks' keys go back into them.
TEST(EditHistory, StartsFromTheDeviceAndItsEditsReachTheLiveTracks) {
    SyncDevice* device = createSyncDevice("/nonexistent/emberwick/sync");
    ASSERT_NE(device, nullptr);
    SyncTrack* camera = getTrack(device, "camview.x");
    SyncTrack* alpha = getTrack(device, "overlay01.alpha");
    ASSERT_TRUE(camera && alpha);
    const SyncKey ramp[] = {{0, 0, Linear}, {10, 1, Linear}};
    ASSERT_EQ(replaceTrackKeys(alpha, ramp, 2), 0);

    EditHistory history(*device);
    ASSERT_EQ(history.trackCount(), 2);
    EXPECT_EQ(history.name(1), "overlay01.alpha");
    EXPECT_EQ(history.findTrack("camview.x"), 0);
    EXPECT_EQ(history.findTrack("camview"), -1);
    EXPECT_TRUE(history.keys(0).empty());
    EXPECT_EQ(history.keys(1).size(), 2u);
    EXPECT_TRUE(history.unsavedTracks().empty());

    TrackKeys keys = history.keys(1);
    moveKey(keys, 1, 20, 1);  // half the slope
    history.apply(1, keys);
    for (int track : history.takeChangedTracks()) {
        const TrackKeys& edited = history.keys(track);
        ASSERT_EQ(replaceTrackKeys(device->tracks[track], edited.data(), static_cast<int>(edited.size())), 0);
    }
    EXPECT_EQ(device->tracks[1], alpha);
    EXPECT_DOUBLE_EQ(trackValue(alpha, 10), 0.5);
    EXPECT_DOUBLE_EQ(trackValue(alpha, 20), 1.0);
    destroySyncDevice(device);
}

}  // namespace
