#pragma once

// The keys of the track editor, in every view of it: the views themselves,
// undo and redo. The keys of each view are in studio/lanes_keys.h and
// studio/grid_keys.h.

#include <vector>

#include "studio/key_table.h"

enum class EditorAction { Lanes, Grid, Undo, Redo };

const std::vector<KeyBinding<EditorAction>>& editorKeys();
