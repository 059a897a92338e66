#include <gtest/gtest.h>

#include "sync/sync_track.h"

namespace {

// A device whose tracks have no files: every track starts without keys.
class ReplaceTrackKeys : public ::testing::Test {
protected:
    void SetUp() override {
        device = createSyncDevice("/nonexistent/emberwick/sync");
        ASSERT_NE(device, nullptr);
        track = getTrack(device, "camdist");
        ASSERT_NE(track, nullptr);
    }
    void TearDown() override { destroySyncDevice(device); }  // frees what the track was given
    SyncDevice* device = nullptr;
    SyncTrack* track = nullptr;
};

TEST_F(ReplaceTrackKeys, TheTrackOwnsACopyAndStaysWhereItIs) {
    SyncKey keys[] = {{0, 2, Linear}, {10, 4, Hold}};
    ASSERT_EQ(replaceTrackKeys(track, keys, 2), 0);
    keys[0].value = 100;  // the caller's array is not the track's
    EXPECT_EQ(getTrack(device, "camdist"), track);
    EXPECT_EQ(track->keyCount, 2);
    EXPECT_DOUBLE_EQ(trackValue(track, 5), 3.0);

    // Replaced again (the old copy freed), then from its own keys.
    const SyncKey one[] = {{4, 7, Smooth}};
    ASSERT_EQ(replaceTrackKeys(track, one, 1), 0);
    ASSERT_EQ(replaceTrackKeys(track, track->keys, track->keyCount), 0);
    EXPECT_EQ(track->keyCount, 1);
    EXPECT_EQ(trackValue(track, 0), 7.0);
}

TEST_F(ReplaceTrackKeys, NoKeysEmptiesTheTrackAndANegativeCountIsRefused) {
    const SyncKey keys[] = {{0, 2, Linear}, {10, 4, Hold}};
    ASSERT_EQ(replaceTrackKeys(track, keys, 2), 0);
    EXPECT_EQ(replaceTrackKeys(track, keys, -1), -1);
    EXPECT_EQ(track->keyCount, 2);
    EXPECT_DOUBLE_EQ(trackValue(track, 5), 3.0);
    ASSERT_EQ(replaceTrackKeys(track, nullptr, 0), 0);
    EXPECT_EQ(track->keyCount, 0);
    EXPECT_EQ(trackValue(track, 5), 0.0);
}

}  // namespace
