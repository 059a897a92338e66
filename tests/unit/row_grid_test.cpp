/*
 * Exercises the row grid editor over the show's full track list: folding and filtering of columns,
 * typing at the cursor, block edits over a selection of rows and tracks, moving, copy and paste,
 * and bookmarks. The grid reads and changes tracks through the `EditHistory` it is built on, so
 * every edit is seen in `history.keys` and can be undone there. The keys are compared as
 * "row:value" text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/row_grid.h"
#include "studio/track_groups.h"
#include "sync/track_names.h"
#include "support/keys_text.h"

namespace {


// The show's 101 tracks; camview.x (0) and camview.y (1) hold keys.
struct Grid : ::testing::Test {
    // `history` is declared before `grid`, so it is built first and the grid can hold onto it.
    // Then every track is shown as a column.
    Grid() : history(tracks()), grid(history) {
        std::vector<int> all;
        for (int t = 0; t < kTrackCount; ++t) all.push_back(t);
        grid.showTracks(all);
    }
    static std::vector<EditHistory::Track> tracks() {
        std::vector<EditHistory::Track> made;
        for (int t = 0; t < kTrackCount; ++t) made.push_back({kTrackNames[t], {}});
        // Track 0 has linear keys 1 at row 0 and 3 at row 8. Track 1 has one hold key, 10 at row
        // 4. All other tracks start empty.
        made[0].keys = {{0, 1, Linear}, {8, 3, Linear}};
        made[1].keys = {{4, 10, Hold}};
        return made;
    }
    std::string keys(int track) const { return describeKeys(history.keys(track), false); }
    EditHistory history;
    RowGrid grid;
    std::string message;
};

TEST_F(Grid, FoldingAndTheFilterDecideTheColumnsAndTheCursorKeepsItsTrack) {
    ASSERT_EQ(grid.columns().size(), std::size_t(kTrackCount));
    ASSERT_TRUE(grid.placeCursorOn(7));  // overlay01.alpha
    grid.toggleFold();                    // overlay01 becomes one column
    // Folding the cursor's group takes away two columns, so overlay01 has three tracks (5, 6 and
    // 7) and they become one column.
    EXPECT_EQ(grid.columns().size(), std::size_t(kTrackCount - 2));
    EXPECT_EQ(grid.cursorTrack(), -1) << "the cursor stays on the folded group";
    // The folded column is not a single track, so typing is refused and the message says to
    // unfold.
    EXPECT_FALSE(grid.typeValue(0, "1", message));
    EXPECT_NE(message.find("unfold"), std::string::npos);
    grid.toggleFold();
    EXPECT_EQ(grid.cursorTrack(), 5) << "unfolded, the cursor is on the group's first track";

    grid.foldOthers();  // all but overlay01 folded: camera, 19 overlays, 10 underlays, ember, flint
    // That makes 35 columns: overlay01's three open tracks plus one column per other group.
    // Calling `foldOthers` again opens everything.
    EXPECT_EQ(grid.columns().size(), std::size_t(3 + 1 + 19 + 10 + 2));
    grid.foldOthers();
    EXPECT_EQ(grid.columns().size(), std::size_t(kTrackCount));

    ASSERT_TRUE(grid.placeCursorOn(94));  // underlay10.alpha
    grid.setFilter("alpha");
    // The filter keeps 32 tracks whose names contain "alpha", including the cursor's track 94, so
    // the cursor stays.
    EXPECT_EQ(grid.columns().size(), std::size_t(20 + 10 + 2));
    EXPECT_EQ(grid.cursorTrack(), 94);
    grid.setFilter("camdist");
    EXPECT_EQ(grid.cursorTrack(), 3) << "a track filtered out moves the cursor to what is shown";
    grid.setFilter("no such track");
    EXPECT_TRUE(grid.columns().empty());
    EXPECT_FALSE(grid.typeValue(0, "1", message)) << "nothing to type into";
}

// A typed value goes into the cursor's cell (a new key, or the key there);
// a word that is no number, or no float, changes nothing and says so.
TEST_F(Grid, TypedValuesAtTheCursor) {
    struct {
        int row;
        const char* text;
        bool changed;
        const char* after;
    } cases[] = {
        {4, "2.5", true, "0:1 4:2.5 8:3"},  {8, "-7", true, "0:1 4:2.5 8:-7"},   {8, "-7", false, "0:1 4:2.5 8:-7"},
        {6, "two", false, "0:1 4:2.5 8:-7"}, {6, "1e39", false, "0:1 4:2.5 8:-7"}, {6, "", false, "0:1 4:2.5 8:-7"},
        {6, "nan", false, "0:1 4:2.5 8:-7"}, {6, "1,5", false, "0:1 4:2.5 8:-7"},
    };
    for (const auto& c : cases) {
        message.clear();
        EXPECT_EQ(grid.typeValue(c.row, c.text, message), c.changed) << c.text;
        EXPECT_EQ(keys(0), c.after) << c.text;
        if (!c.changed && std::string(c.text) != "-7") {
            EXPECT_NE(message.find("not a value"), std::string::npos) << c.text;
        }
    }
    // The key typed at row 4 lies between two linear keys and takes the type of the key before it.
    EXPECT_EQ(history.keys(0)[1].type, Linear) << "a new key carries the interpolation before it";
    EXPECT_TRUE(grid.insertKey(2, message));
    // On an empty row the value is read from the curve: 1 + (2.5 - 1) × 2/4 = 1.75.
    EXPECT_EQ(keys(0), "0:1 2:1.75 4:2.5 8:-7") << "Enter on an empty row: the curve's value";
}

// A selection of rows x tracks: each block operation changes every selected
// track in one undo step, and undo puts all of them back.
TEST_F(Grid, BlockOperationsAreOneUndoStepEach) {
    const std::string before0 = keys(0), before1 = keys(1);
    // The cursor goes to track 0 row 0, then the selection is widened one column to track 1 and
    // down to row 8.
    auto select = [&] {  // rows 0..8 of camview.x and camview.y
        grid.placeCursorOn(0);
        grid.goToRow(0, 0, 100, false);
        grid.stepColumn(1, 0, true);
        grid.goToRow(0, 8, 100, true);
    };
    struct {
        const char* what;
        bool (*op)(RowGrid&, std::string&);
        const char *after0, *after1;
    } cases[] = {
        {"bias", [](RowGrid& g, std::string& m) { return g.bias(8, 1, m); }, "0:2 8:4", "4:11"},
        {"scale about the first key", [](RowGrid& g, std::string& m) { return g.scale(8, "2", m); }, "0:1 8:5", "4:10"},
        {"set", [](RowGrid& g, std::string& m) { return g.setValues(8, "0.5", m); }, "0:0.5 8:0.5", "4:0.5"},
        {"delete", [](RowGrid& g, std::string& m) { return g.deleteKeys(8, m); }, "", ""},
        {"insert rows", [](RowGrid& g, std::string& m) { return g.insertRows(8, m); }, "9:1 17:3", "13:10"},
        {"delete rows", [](RowGrid& g, std::string& m) { return g.deleteRows(8, m); }, "", ""},
    };
    for (const auto& c : cases) {
        select();
        ASSERT_TRUE(c.op(grid, message)) << c.what << ": " << message;
        EXPECT_EQ(keys(0), c.after0) << c.what;
        EXPECT_EQ(keys(1), c.after1) << c.what;
        ASSERT_TRUE(history.undo()) << c.what;
        EXPECT_EQ(keys(0), before0) << c.what << ": one undo puts both tracks back";
        EXPECT_EQ(keys(1), before1) << c.what;
        // No undo being left after the one undo proves that each operation was recorded as a
        // single step.
        EXPECT_FALSE(history.canUndo()) << c.what;
    }
    // Pivots: zero and a typed value.
    select();
    // The next pivot is zero, so scaling by 2 doubles each value: 1→2 and 3→6.
    grid.nextPivot();
    ASSERT_TRUE(grid.scale(8, "2", message));
    EXPECT_EQ(keys(0), "0:2 8:6");
    history.undo();
    select();
    ASSERT_TRUE(grid.setPivotValue("3", message));
    // About a pivot of 3, scaling by -1 gives 3 + (v - 3) × -1. Track 0 gets 1→5 and 3→3, and
    // track 1 gets 10→-4.
    ASSERT_TRUE(grid.scale(8, "-1", message));
    EXPECT_EQ(keys(0), "0:5 8:3");
    EXPECT_EQ(keys(1), "4:-4");
    // The bias steps run from 0.01 to 100.
    for (int i = 0; i < 6; ++i) grid.smallerStep();
    EXPECT_DOUBLE_EQ(grid.biasStep(), 0.01);
    for (int i = 0; i < 6; ++i) grid.largerStep();
    EXPECT_DOUBLE_EQ(grid.biasStep(), 100.0);
}

TEST_F(Grid, MovingAndPastingRefuseWhatWouldCollideOrNotFit) {
    // The block moves with its keys, and the cursor with it.
    grid.placeCursorOn(0);
    grid.goToRow(0, 8, 100, false);
    grid.goToRow(8, 10, 100, true);  // rows 8..10 of camview.x
    int row = 10;
    // The key at row 8 moves to 9, and the cursor row, passed by reference, goes from 10 to 11.
    // The selection moves with it to 9..11.
    ASSERT_TRUE(grid.moveInTime(row, 1, message)) << message;
    EXPECT_EQ(row, 11);
    EXPECT_EQ(keys(0), "0:1 9:3");
    RowRange rows;
    int first = 0, last = 0;
    ASSERT_TRUE(grid.selection(rows, first, last));
    EXPECT_EQ(rows.from, 9);
    EXPECT_EQ(rows.to, 11);
    grid.goToRow(row, 0, 100, false);
    row = 0;
    EXPECT_FALSE(grid.moveInTime(row, -1, message)) << "before row 0";
    EXPECT_EQ(row, 0);
    EXPECT_EQ(keys(0), "0:1 9:3");
    grid.goToRow(0, 9, 100, false);
    row = 9;
    // The key at row 9 steps up one row at a time to row 1. The ninth step would land on the key
    // at row 0 and is refused, with a message naming that row.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(grid.moveInTime(row, -1, message)) << i;
    EXPECT_FALSE(grid.moveInTime(row, -1, message)) << "onto the key at row 0";
    EXPECT_NE(message.find("row 0 is in the way"), std::string::npos) << message;
    EXPECT_EQ(keys(0), "0:1 1:3");

    // Two columns copied; pasted at the cursor into the next two tracks.
    grid.goToRow(1, 0, 100, false);
    grid.stepColumn(1, 0, true);
    grid.goToRow(0, 4, 100, true);
    // Copies rows 0..4 of tracks 0 and 1. The paste keeps row offsets from the top of the block,
    // so row 20 takes 0:1 1:3 → 20:1 21:3, and 4:10 → 24:10.
    grid.copy(4, message);
    grid.clearSelection();
    grid.placeCursorOn(2);
    ASSERT_TRUE(grid.paste(20, message)) << message;
    EXPECT_EQ(keys(2), "20:1 21:3");
    EXPECT_EQ(keys(3), "24:10");
    ASSERT_TRUE(grid.placeCursorOn(kTrackCount - 1));
    // The two copied columns need two tracks from the cursor, but the last track has no neighbour.
    EXPECT_FALSE(grid.paste(20, message)) << "one column left for two";
    EXPECT_NE(message.find("2 columns"), std::string::npos) << message;
    ASSERT_TRUE(grid.placeCursorOn(4));
    grid.stepColumn(1, 20, false);  // onto overlay01.x
    grid.toggleFold();              // overlay01 folded: camrot and the folded group follow the cursor...
    // With overlay01 folded, a paste at track 4 would reach into the folded column, so all of it
    // is refused and track 4 gets no keys.
    ASSERT_TRUE(grid.placeCursorOn(4));
    EXPECT_FALSE(grid.paste(20, message)) << "a folded group does not take a paste";
    EXPECT_EQ(keys(4), "");
}

TEST_F(Grid, BookmarksToggleAndStep) {
    grid.setBookmarks({40, -3, 8, 40, 16});
    // The bookmarks are sorted, with duplicates and negative rows dropped.
    EXPECT_EQ(grid.bookmarks(), (std::vector<int>{8, 16, 40}));
    grid.toggleBookmark(16);
    grid.toggleBookmark(24);
    EXPECT_EQ(grid.bookmarks(), (std::vector<int>{8, 24, 40}));
    struct {
        int row, direction, to;
    } cases[] = {{8, -1, -1}, {8, 1, 24}, {30, -1, 24}, {30, 1, 40}, {40, 1, -1}, {100, -1, 40}};
    for (auto c : cases) EXPECT_EQ(grid.bookmarkRow(c.row, c.direction), c.to) << c.row << " " << c.direction;
}

}  // namespace
