#pragma once

// The row grid's block operations on one track's keys: a range of rows of a
// track at a time. Pure, like the single-key operations (studio/key_edits.h):
// each takes keys sorted by row with no two on a row, edits them in place and
// says whether anything changed. A refused operation leaves the keys as they
// were and says why in `why` (for the HUD); no operation puts a key on a row
// below 0, two keys on one row, or a value that is not finite, so whatever
// comes out can be saved into the choreography text and the track files.

#include <string>

#include "studio/key_edits.h"

// The keys with rows in [from, to], both included.
struct RowRange {
    int from = 0, to = -1;
    bool holds(int row) const { return row >= from && row <= to; }
    bool empty() const { return to < from; }
};

// Every key in the range gets `delta` added to its value. Refused when a
// value would not be finite.
bool biasKeys(TrackKeys& keys, RowRange rows, double delta, std::string& why);

// Every key in the range scaled by `factor` about `pivot`:
// pivot + (value - pivot) * factor. Refused when a value would not be finite
// or `factor` / `pivot` is not.
bool scaleKeys(TrackKeys& keys, RowRange rows, double factor, double pivot, std::string& why);

// Every key in the range gets `value`. Refused for a value that is not finite.
bool setKeysValue(TrackKeys& keys, RowRange rows, float value, std::string& why);

// The interpolation of every key in the range goes on to the next one (Hold,
// Linear, Smooth, Quadratic, Hold), each key from its own.
bool cycleKeysType(TrackKeys& keys, RowRange rows);

// The keys in the range removed.
bool deleteKeys(TrackKeys& keys, RowRange rows);

// The keys in the range moved by `delta` rows, together. Refused when one
// would land before row 0 or past the int range, or on a row held by a key
// outside the range (the keys in the way are named in `why`): moving never
// overwrites a key.
bool moveKeysInTime(TrackKeys& keys, RowRange rows, int delta, std::string& why);

// `count` empty rows put in at `row`: every key at or after it moves `count`
// rows later. Refused when a key would leave the int range.
bool insertRows(TrackKeys& keys, int row, int count, std::string& why);

// The rows [row, row + count) taken out: their keys go, every key after them
// moves `count` rows earlier.
bool deleteRows(TrackKeys& keys, int row, int count);

// The first key in the range, or -1.
int firstKeyIn(const TrackKeys& keys, RowRange rows);
