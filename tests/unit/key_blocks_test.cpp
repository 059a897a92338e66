/*
 * Runs each block operation on its own copy of a four-key track, then checks the changed flag, the
 * track's text form afterwards and the reason text. Ranges are inclusive rows, so {3, 9} deletes
 * the keys at 4 and 8. Per the cases, a refusal returns false, names its cause in the reason and
 * leaves every key in place. A call that finds nothing to do returns false with an empty reason.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

#include "studio/key_blocks.h"
#include "support/keys_text.h"

namespace {

// The text form shows each key as row:value/type letter, separated by spaces, as the expected
// strings show.
std::string describe(const TrackKeys& keys) { return describeKeys(keys); }

// One key of each type every four rows, so an operation's effect on rows, values and types all
// shows in a single string.
const TrackKeys kFour{{0, 1, Linear}, {4, 2, Smooth}, {8, -3, Hold}, {12, 4, Quadratic}};

// Every block operation on the same keys: what changes, what is refused and
// why, and that a refusal leaves every key as it was.
TEST(KeyBlocks, EachOperationOnARangeOfRows) {
    using Op = bool (*)(TrackKeys&, std::string&);
    // Worked numbers: scaling {0, 8} by 2 about 1 maps v to (v − 1)·2 + 1, so 2 becomes 3 and −3
    // becomes −7. Moving {4, 12} by −4 is refused because of row 0, not because of rows 4 and 8,
    // which the block itself vacates.
    struct {
        const char* what;
        TrackKeys keys;
        Op op;
        // True whenever any key moved or changed: deleting the empty rows 5 and 6 still shifts the
        // keys at 8 and 12 back to 6 and 10.
        bool changed;
        const char* after;
        const char* why;  // a part of the refusal's reason; "" for none
    } cases[] = {
        {"bias the middle", kFour, [](TrackKeys& k, std::string& w) { return biasKeys(k, {4, 8}, 0.5, w); }, true,
         "0:1/L 4:2.5/S 8:-2.5/H 12:4/Q", ""},
        {"bias an empty range", kFour, [](TrackKeys& k, std::string& w) { return biasKeys(k, {5, 7}, 1, w); }, false,
         "0:1/L 4:2/S 8:-3/H 12:4/Q", ""},
        {"bias past the float range", kFour,
         [](TrackKeys& k, std::string& w) { return biasKeys(k, {0, 12}, 2.0 * double(FLT_MAX), w); }, false,
         "0:1/L 4:2/S 8:-3/H 12:4/Q", "not a number"},
        {"scale about 1", kFour, [](TrackKeys& k, std::string& w) { return scaleKeys(k, {0, 8}, 2, 1, w); }, true,
         "0:1/L 4:3/S 8:-7/H 12:4/Q", ""},
        {"scale by nothing", kFour, [](TrackKeys& k, std::string& w) { return scaleKeys(k, {0, 8}, 1, 5, w); }, false,
         "0:1/L 4:2/S 8:-3/H 12:4/Q", ""},
        {"set", kFour, [](TrackKeys& k, std::string& w) { return setKeysValue(k, {4, 12}, 0.25f, w); }, true,
         "0:1/L 4:0.25/S 8:0.25/H 12:0.25/Q", ""},
        {"cycle types", kFour, [](TrackKeys& k, std::string&) { return cycleKeysType(k, {0, 8}); }, true,
         "0:1/S 4:2/Q 8:-3/L 12:4/Q", ""},
        {"delete", kFour, [](TrackKeys& k, std::string&) { return deleteKeys(k, {3, 9}); }, true,
         "0:1/L 12:4/Q", ""},
        {"move later past empty rows", kFour,
         [](TrackKeys& k, std::string& w) { return moveKeysInTime(k, {4, 8}, 3, w); }, true,
         "0:1/L 7:2/S 11:-3/H 12:4/Q", ""},
        {"move onto a key outside the block", kFour,
         [](TrackKeys& k, std::string& w) { return moveKeysInTime(k, {4, 8}, 4, w); }, false,
         "0:1/L 4:2/S 8:-3/H 12:4/Q", "row 12 is in the way"},
        {"move within the block's own rows", kFour,
         [](TrackKeys& k, std::string& w) { return moveKeysInTime(k, {4, 12}, -4, w); }, false,
         "0:1/L 4:2/S 8:-3/H 12:4/Q", "row 0 is in the way"},
        {"move before row 0", kFour, [](TrackKeys& k, std::string& w) { return moveKeysInTime(k, {0, 4}, -1, w); },
         false, "0:1/L 4:2/S 8:-3/H 12:4/Q", "before row 0"},
        {"move past the last row", {{INT_MAX - 1, 1, Linear}},
         [](TrackKeys& k, std::string& w) { return moveKeysInTime(k, {0, INT_MAX}, 2, w); }, false,
         "2147483646:1/L", "past the last row"},
        {"insert rows", kFour, [](TrackKeys& k, std::string& w) { return insertRows(k, 4, 2, w); }, true,
         "0:1/L 6:2/S 10:-3/H 14:4/Q", ""},
        {"insert rows after the last key", kFour, [](TrackKeys& k, std::string& w) { return insertRows(k, 13, 2, w); },
         false, "0:1/L 4:2/S 8:-3/H 12:4/Q", ""},
        {"insert rows past the last row", {{INT_MAX - 1, 1, Linear}},
         [](TrackKeys& k, std::string& w) { return insertRows(k, 0, 2, w); }, false, "2147483646:1/L",
         "past the last row"},
        {"delete rows with a key", kFour, [](TrackKeys& k, std::string&) { return deleteRows(k, 3, 2); }, true,
         "0:1/L 6:-3/H 10:4/Q", ""},
        {"delete empty rows", kFour, [](TrackKeys& k, std::string&) { return deleteRows(k, 5, 2); }, true,
         "0:1/L 4:2/S 6:-3/H 10:4/Q", ""},
    };
    for (auto& c : cases) {
        std::string why;
        EXPECT_EQ(c.op(c.keys, why), c.changed) << c.what;
        EXPECT_EQ(describe(c.keys), c.after) << c.what;
        // The reason is matched as a substring, so only its key phrase is fixed. Cases with no
        // expected reason require an empty one.
        if (c.why[0]) EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
        else EXPECT_EQ(why, "") << c.what;
    }
}

}  // namespace
