/*
 * Tests single-key edits on a sorted TrackKeys: finding neighbouring keys, inserting, moving,
 * setting and nudging values, cycling the type, deleting, and copying and pasting a span. Most
 * edits return a KeyEdit whose changed flag says whether the track differs. Its selected field
 * gives the index of the key to select afterwards, or −1. Each case edits its own copy, and every
 * refused or no-op edit must leave the track's text form exactly as before.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "studio/key_edits.h"
#include "support/keys_text.h"

namespace {

std::string describe(const TrackKeys& keys) { return describeKeys(keys); }

// These return indices, not rows. A key on the queried row counts as neither previous nor next,
// and −1 means there is no such key.
TEST(KeyEdits, PreviousAndNextKeyAreStrictlyBeforeAndAfter) {
    const TrackKeys keys{{4, 0, Linear}, {8, 0, Linear}, {12, 0, Linear}};
    struct {
        int row, previous, next;
    } cases[] = {{0, -1, 0}, {4, -1, 1}, {5, 0, 1}, {8, 0, 2}, {12, 1, -1}, {100, 2, -1}};
    for (auto c : cases) {
        EXPECT_EQ(previousKey(keys, c.row), c.previous) << c.row;
        EXPECT_EQ(nextKey(keys, c.row), c.next) << c.row;
    }
    EXPECT_EQ(previousKey({}, 5), -1);
    EXPECT_EQ(nextKey({}, 5), -1);
}

// The new key holds the curve's value at its row, so inserting it leaves a
// linear or held curve as it was, and carries the type of the key before it.
TEST(KeyEdits, InsertTakesTheCurvesValueAndThePrecedingType) {
    // The new value follows the preceding key's curve at the new row. Row 1 on a 0→1 segment over
    // four rows is t = 0.25, giving 0.25 for linear and 0.0625 for quadratic. Smooth gives 1 +
    // 2·(3t² − 2t³) = 1.3125 at row 5.
    const TrackKeys three{{0, 0, Linear}, {4, 1, Smooth}, {8, 3, Hold}};
    struct {
        const char* what;
        TrackKeys keys;
        int row;
        bool changed;
        // This is the new key's index, or the existing key's index when the row is already taken.
        // Before the first key, the new key takes that key's value but the Linear type, and an
        // empty track gets value 0.
        int selected;
        const char* after;
    } cases[] = {
        {"on a key", three, 4, false, 1, "0:0/L 4:1/S 8:3/H"},
        {"after linear", three, 1, true, 1, "0:0/L 1:0.25/L 4:1/S 8:3/H"},
        {"after smooth", three, 5, true, 2, "0:0/L 4:1/S 5:1.3125/S 8:3/H"},
        {"after the last", three, 9, true, 3, "0:0/L 4:1/S 8:3/H 9:3/H"},
        {"after quadratic", {{0, 0, Quadratic}, {4, 1, Linear}}, 1, true, 1, "0:0/Q 1:0.0625/Q 4:1/L"},
        {"after hold", {{0, 2, Hold}, {4, 5, Linear}}, 3, true, 1, "0:2/H 3:2/H 4:5/L"},
        {"after an unknown type", {{0, 2, 7}, {4, 1, Linear}}, 2, true, 1, "0:2/7 2:0/7 4:1/L"},
        {"before the first", {{4, 3, Smooth}, {8, 1, Hold}}, 1, true, 0, "1:3/L 4:3/S 8:1/H"},
        {"into no keys", {}, 5, true, 0, "5:0/L"},
        {"below row 0", three, -1, false, -1, "0:0/L 4:1/S 8:3/H"},
    };
    for (auto& c : cases) {
        TrackKeys keys = c.keys;
        const KeyEdit edit = insertKey(keys, c.row);
        EXPECT_EQ(edit.changed, c.changed) << c.what;
        EXPECT_EQ(edit.selected, c.selected) << c.what;
        EXPECT_EQ(describe(keys), c.after) << c.what;
    }
}

TEST(KeyEdits, MoveKeepsTheKeysSortedAndRefusesTakenOrNegativeRows) {
    // Moving re-sorts the track, and selected follows the key to its new index: key 0 sent to row
    // 25 ends last, at index 2. A refused move keeps the old index, and a bad index gives −1.
    const TrackKeys keys{{0, 0, Linear}, {10, 1, Smooth}, {20, 2, Hold}};
    struct {
        const char* what;
        int index, row;
        float value;
        bool changed;
        int selected;
        const char* after;
    } cases[] = {
        {"past both neighbours", 0, 25, 5, true, 2, "10:1/S 20:2/H 25:5/L"},
        {"back past one", 2, 5, 2, true, 1, "0:0/L 5:2/H 10:1/S"},
        {"between its neighbours", 1, 15, 1, true, 1, "0:0/L 15:1/S 20:2/H"},
        {"value only", 1, 10, 7, true, 1, "0:0/L 10:7/S 20:2/H"},
        {"onto a taken row", 1, 20, 9, false, 1, "0:0/L 10:1/S 20:2/H"},
        {"below row 0", 1, -1, 1, false, 1, "0:0/L 10:1/S 20:2/H"},
        {"to where it is", 1, 10, 1, false, 1, "0:0/L 10:1/S 20:2/H"},
        {"a value that is not finite", 1, 12, NAN, false, 1, "0:0/L 10:1/S 20:2/H"},
        {"no such key", 3, 30, 1, false, -1, "0:0/L 10:1/S 20:2/H"},
    };
    for (auto& c : cases) {
        TrackKeys edited = keys;
        const KeyEdit edit = moveKey(edited, c.index, c.row, c.value);
        EXPECT_EQ(edit.changed, c.changed) << c.what;
        EXPECT_EQ(edit.selected, c.selected) << c.what;
        EXPECT_EQ(describe(edited), c.after) << c.what;
    }
}

TEST(KeyEdits, ValuesAreSetAndNudgedOnlyToFiniteNewValues) {
    TrackKeys keys{{0, 1, Linear}, {8, 1000, Linear}};
    EXPECT_TRUE(setKeyValue(keys, 0, 4.5f));
    EXPECT_FALSE(setKeyValue(keys, 0, 4.5f)) << "the same value";
    EXPECT_FALSE(setKeyValue(keys, 0, INFINITY));
    EXPECT_FALSE(setKeyValue(keys, 2, 1.0f)) << "no such key";
    EXPECT_TRUE(nudgeKeyValue(keys, 0, -0.25f));
    // Float spacing near 1000 is about 6e-5, so adding 1e-6 leaves 1000 unchanged, which counts as
    // no edit.
    EXPECT_FALSE(nudgeKeyValue(keys, 1, 1e-6f)) << "a step below the float's precision at 1000";
    keys[1].value = FLT_MAX;
    // FLT_MAX + FLT_MAX overflows to infinity, which is refused like any non-finite value.
    EXPECT_FALSE(nudgeKeyValue(keys, 1, FLT_MAX)) << "overflows";
    EXPECT_EQ(describe(keys), "0:4.25/L 8:3.40282347e+38/L");
}

// Types outside the four known ones, whether below or above them, restart the cycle at Hold. The
// neighbouring key's type must not change.
TEST(KeyEdits, CycleGoesHoldLinearSmoothRampAndUnknownTypesToHold) {
    struct {
        int from, to;
    } cases[] = {{Hold, Linear}, {Linear, Smooth}, {Smooth, Quadratic}, {Quadratic, Hold}, {7, Hold}, {-1, Hold}};
    for (auto c : cases) {
        TrackKeys keys{{0, 1, Linear}, {4, 2, c.from}};
        EXPECT_TRUE(cycleKeyType(keys, 1));
        EXPECT_EQ(keys[1].type, c.to) << c.from;
        EXPECT_EQ(keys[0].type, Linear);
    }
    TrackKeys none;
    EXPECT_FALSE(cycleKeyType(none, 0));
}

TEST(KeyEdits, DeleteRemovesOnlyAnExistingKey) {
    TrackKeys keys{{0, 0, Linear}, {10, 1, Smooth}, {20, 2, Hold}};
    EXPECT_FALSE(deleteKey(keys, 3));
    EXPECT_FALSE(deleteKey(keys, -1));
    EXPECT_TRUE(deleteKey(keys, 1));
    EXPECT_EQ(describe(keys), "0:0/L 20:2/H");
}

TEST(KeyEdits, CopyTakesAnInclusiveRangeRelativeToItsStart) {
    const TrackKeys keys{{0, 1, Linear}, {8, 2, Smooth}, {12, 3, Hold}, {16, 4, Linear}, {24, 5, Linear}};
    // Both ends count, so rows 8..16 give length 9, and the key rows become offsets from 8.
    KeyClipboard clipboard = copyKeys(keys, 8, 16);
    EXPECT_EQ(clipboard.length, 9);
    EXPECT_EQ(describe(clipboard.keys), "0:2/S 4:3/H 8:4/L");
    clipboard = copyKeys(keys, 9, 11);
    EXPECT_EQ(clipboard.length, 3);
    EXPECT_TRUE(clipboard.keys.empty());
    // A reversed range gives length 0, which the paste test below treats as nothing copied.
    EXPECT_EQ(copyKeys(keys, 16, 8).length, 0) << "a reversed range";
}

// A paste replaces the span as long as the one copied, ends included, on
// whichever track it lands.
TEST(KeyEdits, PasteReplacesTheKeysInsideTheSpan) {
    const TrackKeys source{{0, 1, Linear}, {5, 2, Smooth}, {10, 3, Hold}, {20, 4, Linear}};
    const KeyClipboard firstEleven = copyKeys(source, 0, 10);  // 0..10: three keys
    const KeyClipboard emptyThree = copyKeys(source, 1, 3);    // 1..3: no keys
    const KeyClipboard nothing = copyKeys(source, 3, 2);
    struct {
        const char* what;
        TrackKeys keys;
        const KeyClipboard& clipboard;
        int row;
        bool changed;
        // The index of the first pasted key, or −1 when the pasted span holds no keys.
        int selected;
        const char* after;
    } cases[] = {
        {"another track", {{2, 9, Hold}, {32, 8, Linear}, {40, 7, Linear}}, firstEleven, 30, true, 1,
         "2:9/H 30:1/L 35:2/S 40:3/H"},
        {"the span's ends", {{14, 9, Hold}, {15, 9, Hold}, {25, 9, Hold}, {26, 9, Hold}}, firstEleven, 15, true, 1,
         "14:9/H 15:1/L 20:2/S 25:3/H 26:9/H"},
        {"overlapping its own source", source, firstEleven, 5, true, 1, "0:1/L 5:1/L 10:2/S 15:3/H 20:4/L"},
        {"back where it came from", source, firstEleven, 0, false, 0, "0:1/L 5:2/S 10:3/H 20:4/L"},
        {"a span without keys clears it", {{0, 9, Hold}, {1, 9, Hold}, {3, 9, Hold}, {4, 9, Hold}}, emptyThree, 1,
         true, -1, "0:9/H 4:9/H"},
        {"below row 0", source, firstEleven, -1, false, -1, "0:1/L 5:2/S 10:3/H 20:4/L"},
        {"nothing copied", source, nothing, 2, false, -1, "0:1/L 5:2/S 10:3/H 20:4/L"},
    };
    // A paste at row r clears every key in r..r+length−1 and adds the clipboard's keys shifted by
    // r. So firstEleven at 30 clears 32 and 40 but keeps 2, and at 15 it clears both ends, 15 and
    // 25. A result identical to the old track reports no change.
    for (auto& c : cases) {
        TrackKeys keys = c.keys;
        const KeyEdit edit = pasteKeys(keys, c.clipboard, c.row);
        EXPECT_EQ(edit.changed, c.changed) << c.what;
        EXPECT_EQ(edit.selected, c.selected) << c.what;
        EXPECT_EQ(describe(keys), c.after) << c.what;
    }
}

TEST(KeyEdits, APasteNeverBreaksTheOrderOrLeavesTheIntRange) {
    const TrackKeys keys{{0, 1, Linear}, {4, 2, Linear}};
    KeyClipboard outside{{{0, 5, Hold}, {3, 6, Hold}}, 3};  // row 3 lies outside a 3-row span
    KeyClipboard twice{{{1, 5, Hold}, {1, 6, Hold}}, 3};
    KeyClipboard unsorted{{{2, 5, Hold}, {0, 6, Smooth}}, 3};
    TrackKeys edited = keys;
    // Clipboard keys that lie outside their own length, or that share a row, are refused.
    EXPECT_FALSE(pasteKeys(edited, outside, 0).changed);
    EXPECT_FALSE(pasteKeys(edited, twice, 0).changed);
    // Length 5 from row INT_MAX − 3 would end at INT_MAX + 1, so the paste is refused.
    EXPECT_FALSE(pasteKeys(edited, copyKeys(keys, 0, 4), INT_MAX - 3).changed);
    EXPECT_EQ(describe(edited), "0:1/L 4:2/L");
    // Unsorted clipboard keys are accepted and land sorted: row 0 goes to 10 and row 2 goes to 12.
    EXPECT_TRUE(pasteKeys(edited, unsorted, 10).changed);
    EXPECT_EQ(describe(edited), "0:1/L 4:2/L 10:6/S 12:5/H");
}

}  // namespace
