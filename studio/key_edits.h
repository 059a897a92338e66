#pragma once

// The studio's operations on one track's keys. Pure: each takes the keys as a
// vector sorted by row with no two keys on a row, edits it in place and says
// whether anything changed; the edit history records the result and the
// editor puts it into the live track. Rows are whole sync rows, snapped by the
// caller; the editor never puts a key on a row below 0 (the show starts at 0).

#include <string>
#include <vector>

#include "sync/sync_track.h"

using TrackKeys = std::vector<SyncKey>;

// What an operation did: whether the keys changed, and the index of the key it
// leaves selected (-1: none). An operation that is refused leaves the keys as
// they were and `changed` false.
struct KeyEdit {
    bool changed;
    int selected;
};

// The same keys: rows, types and the values' bits (what a saved file holds),
// so -0 differs from 0 and a NaN equals the same NaN.
bool sameKeys(const TrackKeys& a, const TrackKeys& b);

// The value keys evaluate to at a fractional `row`, by trackValue's rules.
double keysValueAt(const TrackKeys& keys, double row);

// A value typed for keys: the whole of `text` a number in the choreography
// text's notation, within a float's range (a key stores a float). False for
// anything else, `value` then untouched.
bool keyNumberFromText(const std::string& text, double& value);

// The value the track evaluates to at `row` (trackValue's rules), as a key
// stores it.
float curveValueAt(const TrackKeys& keys, int row);

// Index of the last key strictly before `row` / of the first key strictly
// after it; -1 when there is none.
int previousKey(const TrackKeys& keys, int row);
int nextKey(const TrackKeys& keys, int row);

// A key at `row` holding the curve's current value there, with the type of
// the key before it (Linear when there is none), selected. A key already on
// the row: nothing changes and that key is selected. A row below 0 is refused
// (nothing selected).
KeyEdit insertKey(TrackKeys& keys, int row);

// The key's value set to `value` / moved by `step` (the caller chooses a fine
// or a coarse step). Refused for an index outside the keys or a result that is
// not finite; no change when the value stays the same (a step lost in the
// float's precision included).
bool setKeyValue(TrackKeys& keys, int index, float value);
bool nudgeKeyValue(TrackKeys& keys, int index, float step);

// The key's interpolation to the next one in the order Hold, Linear, Smooth,
// Quadratic (the ramp), Hold; a key of an unknown type becomes Hold.
bool cycleKeyType(TrackKeys& keys, int index);

// The key removed; false for an index outside the keys. Nothing is selected
// afterwards.
bool deleteKey(TrackKeys& keys, int index);

// The key moved to `row` with `value`. It may pass its neighbours: the keys
// stay sorted and the moved key is selected at its new index. Refused (the key
// stays selected where it was) for a row below 0, a row held by another key or
// a value that is not finite; an index outside the keys selects nothing.
KeyEdit moveKey(TrackKeys& keys, int index, int row, float value);

// Keys copied out of a row range: rows relative to the range's first row, and
// the range's length in rows, so a paste replaces a span as long as the one
// copied even where its ends held no key.
struct KeyClipboard {
    TrackKeys keys;
    int length = 0;  // 0: nothing was copied
};

// The keys with rows in [from, to], both included. A range with `to` before
// `from` (or longer than the int range) copies nothing.
KeyClipboard copyKeys(const TrackKeys& keys, int from, int to);

// The clipboard put at `row` of this or any other track: the keys in
// [row, row + length - 1] are replaced by the clipboard's keys, moved by
// `row`. The first pasted key is selected (none when the clipboard held none).
// Refused for an empty clipboard, a row below 0, a span that leaves the int
// range, or a clipboard with a key outside its span or two keys on a row; no
// change when the span already held exactly those keys.
KeyEdit pasteKeys(TrackKeys& keys, const KeyClipboard& clipboard, int row);
