#pragma once

// The track lanes' keys (with the lanes shown).

#include <vector>

#include "studio/key_table.h"

enum class LanesKey {
    NextGroup, PreviousGroup,
    TrackAbove, TrackBelow,
    PreviousKey, NextKey,  // of the selected track; the play head goes there
    InsertKey,             // at the play head's row, with the curve's value
    TypeValue,             // the selected key's value, typed
    NudgeUp, NudgeDown, NudgeUpCoarse, NudgeDownCoarse,
    CycleType,
    DeleteKey,
    Copy,   // the keys inside the loop
    Paste,  // at the play head
};

const std::vector<KeyBinding<LanesKey>>& lanesKeys();
const std::vector<KeyHelp>& lanesKeyHelp();
