#pragma once

// The row grid's keys (with the grid shown), as the tracker-style sync
// editors have them where they do not collide with the studio's own. The
// cursor row is the play head's row: moving it moves the play head.

#include <vector>

#include "studio/key_table.h"

enum class GridKey {
    RowUp, RowDown, ColumnLeft, ColumnRight, BeatUp, BeatDown, FirstRow, LastRow,
    PreviousKey, NextKey,  // in the cursor's column
    // The same moves with Shift: the selection grows from where it began.
    SelectRowUp, SelectRowDown, SelectColumnLeft, SelectColumnRight, SelectBeatUp, SelectBeatDown,
    SelectFirstRow, SelectLastRow,
    StartNumber,  // a digit, '-' or '.': the value field opens with it
    Enter,        // on a key: type its value; on an empty row: a key with the curve's value
    DeleteKeys,
    CycleType,
    Copy, Cut, Paste,
    BiasUp, BiasDown, SmallerStep, LargerStep,
    Scale,       // by a typed factor about the pivot
    NextPivot,   // the first key, zero, a typed value
    SetValue,    // every key of the block to a typed value
    MoveEarlier, MoveLater,  // the block's keys a row up / down in time
    InsertRows, DeleteRows,  // at the cursor, in the block's tracks
    Bookmark, PreviousBookmark, NextBookmark,
    NextGroup, PreviousGroup,
    Fold,        // the cursor's group of columns folded into one / unfolded
    FoldOthers,  // every other group folded, or all unfolded
    Filter,      // a typed part of the names of the tracks shown
};

const std::vector<KeyBinding<GridKey>>& gridKeys();
const std::vector<KeyHelp>& gridKeyHelp();
