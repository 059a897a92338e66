/*
 * Checks trackValue and findKey against tracks built from key vectors held in the test. KeyedTrack
 * points a SyncTrack at its own vector, so each track stays valid only while its KeyedTrack lives.
 * Parameterised cases pin the shape of a two-key segment for each key type. The plain tests cover
 * keys hit exactly, unknown types, empty and one-key tracks, fractional and negative rows, rows
 * beyond the int range, and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sync/sync_track.h"

namespace {

// A track over keys held in the test, without a device.
struct KeyedTrack {
    std::vector<SyncKey> keys;
    SyncTrack track;
    // The default copy constructor copies track.keys as a raw pointer, so a copy's track would
    // still read the original's vector.
    explicit KeyedTrack(std::vector<SyncKey> k) : keys(std::move(k)) {
        track.name = nullptr;
        // An empty vector gives a null keys pointer alongside keyCount 0, rather than whatever
        // data() returns for an empty vector.
        track.keys = keys.empty() ? nullptr : keys.data();
        track.keyCount = int(keys.size());
    }
};

struct ValueCase {
    int type;
    double row;
    double expected;
};

class TwoKeyTrack : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TwoKeyTrack, EvaluatesSegmentByFirstKeyType) {
    const ValueCase& c = GetParam();
    // Only the first key's type varies, so each case shows how that type shapes rows 0 to 10.
    // Smooth at 2.5 has t = 0.25, and t²(3 − 2t) = 0.15625. Quadratic at 2.5 gives t² = 0.0625.
    KeyedTrack t({{0, 0.0f, c.type}, {10, 1.0f, Linear}});
    EXPECT_NEAR(trackValue(&t.track, c.row), c.expected, 1e-12) << "type " << c.type << " row " << c.row;
}

// Hold keeps 0 until row 10 itself. The unknown types 7 and -1 give 0 inside the segment. Any type
// gives the first key's value before row 0 and the last key's value from row 10 onward.
INSTANTIATE_TEST_SUITE_P(Interpolation, TwoKeyTrack,
                         ::testing::Values(ValueCase{Linear, 5, 0.5}, ValueCase{Linear, 5.5, 0.55},
                                           ValueCase{Linear, -3, 0.0}, ValueCase{Linear, 10, 1.0},
                                           ValueCase{Linear, 1000, 1.0}, ValueCase{Linear, 9.999, 0.9999},
                                           ValueCase{Smooth, 5, 0.5}, ValueCase{Smooth, 2.5, 0.15625},
                                           ValueCase{Quadratic, 5, 0.25}, ValueCase{Quadratic, 2.5, 0.0625},
                                           ValueCase{Hold, 0, 0.0}, ValueCase{Hold, 9.99, 0.0},
                                           ValueCase{Hold, 10, 1.0}, ValueCase{7, 5, 0.0}, ValueCase{7, 0, 0.0},
                                           ValueCase{-1, 3, 0.0}, ValueCase{7, 10, 1.0}, ValueCase{7, -1, 0.0}));

TEST(TrackValue, KeyOnRowReturnsItsValueForKnownTypes) {
    for (int type : {Hold, Linear, Smooth, Quadratic}) {
        // The last key has type 9, which is unknown, and its value is still returned on its own
        // row.
        KeyedTrack t({{0, 2.0f, Linear}, {4, 3.0f, type}, {8, 5.0f, type}, {12, -1.0f, 9}});
        EXPECT_EQ(trackValue(&t.track, 4.0), 3.0) << type;
        EXPECT_EQ(trackValue(&t.track, 8.0), 5.0) << type;
        EXPECT_EQ(trackValue(&t.track, 12.0), -1.0) << "last key, whatever its type";
    }
}

TEST(TrackValue, UnknownTypeOnlyZeroesItsOwnSegment) {
    // Type 7 at row 10 zeroes rows 10 to 19, including its own row. The segments on either side
    // still interpolate: row 5 gives 1.5 and row 25 gives 5.0.
    KeyedTrack t({{0, 1.0f, Linear}, {10, 2.0f, 7}, {20, 4.0f, Linear}, {30, 6.0f, Linear}});
    EXPECT_DOUBLE_EQ(trackValue(&t.track, 5), 1.5);
    EXPECT_EQ(trackValue(&t.track, 10), 0.0);
    EXPECT_EQ(trackValue(&t.track, 15), 0.0);
    EXPECT_DOUBLE_EQ(trackValue(&t.track, 25), 5.0);
}

TEST(TrackValue, NoKeysAndSingleKey) {
    KeyedTrack none({});
    for (double row : {-5.0, 0.0, 3.5, 1e9}) EXPECT_EQ(trackValue(&none.track, row), 0.0);
    EXPECT_EQ(trackValue(nullptr, 3.0), 0.0);
    KeyedTrack one({{50, 0.25f, Smooth}});
    for (double row : {-5.0, 0.0, 50.0, 50.5, 1e9}) EXPECT_EQ(trackValue(&one.track, row), 0.25);
}

TEST(TrackValue, FlooredRowFindsKeyButFractionInterpolates) {
    // Row 9.5 lies between keys 0 and 10 even though floor(9.5) = 9.
    KeyedTrack t({{0, 0.0f, Linear}, {10, 10.0f, Linear}, {11, 100.0f, Linear}});
    // Row 10.5 lies halfway between 10 and 100, giving 55.
    EXPECT_DOUBLE_EQ(trackValue(&t.track, 9.5), 9.5);
    EXPECT_DOUBLE_EQ(trackValue(&t.track, 10.5), 55.0);
    // Negative fractional rows floor downwards: -0.5 is before key 0 at row 0.
    KeyedTrack late({{0, 3.0f, Linear}, {2, 5.0f, Linear}});
    EXPECT_EQ(trackValue(&late.track, -0.5), 3.0);
}

TEST(TrackValue, ExtremeRowsStayDefined) {
    KeyedTrack t({{INT32_MIN, 0.0f, Linear}, {INT32_MAX, 1.0f, Linear}});
    // The keys span 4294967295 rows, more than an int holds, yet row 0 must come out at about t =
    // 0.5.
    EXPECT_NEAR(trackValue(&t.track, 0.0), 0.5, 1e-9);
    EXPECT_EQ(trackValue(&t.track, 1e300), 1.0);
    KeyedTrack near({{-100, 2.0f, Linear}, {100, 4.0f, Linear}});
    EXPECT_EQ(trackValue(&near.track, -1e300), 2.0);
    EXPECT_EQ(trackValue(&near.track, 1e300), 4.0);
}

TEST(TrackValue, NanRowGivesFirstKeyValue) {
    // Built with UBSan's float-cast-overflow check, a NaN reaching an int
    // conversion would stop the test here.
    for (double row : {std::nan(""), -std::nan("")}) {
        KeyedTrack t({{-4, 3.0f, Linear}, {8, 9.0f, Smooth}, {20, 1.0f, Linear}});
        EXPECT_EQ(trackValue(&t.track, row), 3.0);
        KeyedTrack none({});
        EXPECT_EQ(trackValue(&none.track, row), 0.0);
    }
}

// Rows outside the int range search the keys at INT_MIN or INT_MAX; the value
// must stay within the keys of the segment found, whatever its type.
TEST(TrackValue, RowsBeyondIntRangeNeverExtrapolate) {
    struct {
        int type;
        double row, expected;
    } cases[] = {
        {Linear, -1e12, 5.0},        {Smooth, -1e12, 5.0},     {Quadratic, -1e12, 5.0},
        {Linear, -2147483649.0, 5.0}, {Linear, -INFINITY, 5.0}, {Linear, INFINITY, 7.0},
        {Linear, 1e12, 7.0},
    };
    for (const auto& c : cases) {
        // Row -1e12 lies past INT32_MIN, so it must give the first key's value, 5, for every type.
        KeyedTrack t({{INT32_MIN, 5.0f, c.type}, {0, 6.0f, c.type}, {INT32_MAX, 7.0f, c.type}});
        EXPECT_EQ(trackValue(&t.track, c.row), c.expected) << "type " << c.type << " row " << c.row;
    }
    // A row just inside the range still interpolates with its fraction.
    KeyedTrack low({{INT32_MIN, 0.0f, Linear}, {INT32_MIN + 2, 2.0f, Linear}});
    // The fraction 0.5 over a two-row segment gives t = 0.25, so the value is 0.5.
    EXPECT_DOUBLE_EQ(trackValue(&low.track, double(INT32_MIN) + 0.5), 0.5);
}

TEST(FindKey, ExactPrecedingOrMinusOne) {
    KeyedTrack t({{2, 0, 0}, {4, 0, 0}, {8, 0, 0}, {16, 0, 0}});
    struct {
        int row, index;
    } cases[] = {{0, -1}, {1, -1}, {2, 0}, {3, 0}, {4, 1}, {7, 1}, {8, 2}, {15, 2}, {16, 3}, {100, 3}};
    for (auto c : cases) EXPECT_EQ(findKey(&t.track, c.row), c.index) << c.row;
    KeyedTrack none({});
    EXPECT_EQ(findKey(&none.track, 0), -1);
}

}  // namespace
