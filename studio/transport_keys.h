#pragma once

// The transport's keys: moving through the show, playing and pausing, loop
// points, speed, the HUD, full screen, screenshots, saving and quitting. They
// act in every view; where a shown view gives a key another meaning (the row
// grid's arrows and digits), the transport's key is reached with Alt held.

#include <vector>

#include "studio/key_table.h"

enum class TransportAction {
    Quit,
    PlayPause,
    BeatBack, BeatForward,          // to the previous / next beat
    BarBack, BarForward,            // to the previous / next bar line
    EightBarsBack, EightBarsForward,
    BoundaryBack, BoundaryForward,  // the timeline's segment boundaries
    ToStart, ToEnd,
    FrameBack, FrameForward,        // one viewer's frame; holds the clock
    QuarterSpeed, HalfSpeed, NormalSpeed, DoubleSpeed,
    FullScreen,
    Screenshot,
    LoopIn, LoopOut, Looping,
    Hud,
    KeyHelp,  // the key help over the show
    Save,
};

const std::vector<KeyBinding<TransportAction>>& transportKeys();
const std::vector<KeyHelp>& transportKeyHelp();
