/*
 * Block edits on the keys within a row range of one track. Value edits go through revalue, which
 * works on a copy and swaps it in only when every new value fits a finite float and at least one
 * bit pattern changed, so a refusal leaves the keys as they were. Type cycling hands each key to
 * cycleKeyType. Deletion, moves in time and row insertion or removal shift or rebuild rows while
 * keeping the keys sorted, one per row.
 */
#include "studio/key_blocks.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// A double as a key stores it: refused (false) when the float is not finite.
bool asKeyValue(double value, float& out) {
    // Values outside the float range are refused before the cast, because converting them to float
    // would not be defined.
    if (!std::isfinite(value) || std::fabs(value) > double(FLT_MAX)) return false;
    out = static_cast<float>(value);
    return std::isfinite(out);
}

// Compares bit patterns, so turning 0 into -0 still counts as a change.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// New values for the keys in the range, computed by `next`; all or nothing.
template <typename Next>
bool revalue(TrackKeys& keys, RowRange rows, Next next, std::string& why) {
    TrackKeys changed = keys;
    bool any = false;
    for (SyncKey& key : changed) {
        if (!rows.holds(key.row)) continue;
        float value = 0.0f;
        if (!asKeyValue(next(double(key.value)), value)) {
            why = "the key at row " + std::to_string(key.row) + " would get a value that is not a number";
            return false;
        }
        if (!sameBits(value, key.value)) any = true;
        key.value = value;
    }
    // The keys are replaced only on a real change. A range holding no keys, or only values that
    // stay the same, returns false and leaves `why` untouched.
    if (any) keys.swap(changed);
    return any;
}

}  // namespace

int firstKeyIn(const TrackKeys& keys, RowRange rows) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (rows.holds(keys[i].row)) return static_cast<int>(i);
    return -1;
}

bool biasKeys(TrackKeys& keys, RowRange rows, double delta, std::string& why) {
    return revalue(keys, rows, [delta](double value) { return value + delta; }, why);
}

bool scaleKeys(TrackKeys& keys, RowRange rows, double factor, double pivot, std::string& why) {
    if (!std::isfinite(factor) || !std::isfinite(pivot)) {
        why = "the factor and the pivot must be numbers";
        return false;
    }
    return revalue(keys, rows, [factor, pivot](double value) { return pivot + (value - pivot) * factor; }, why);
}

bool setKeysValue(TrackKeys& keys, RowRange rows, float value, std::string& why) {
    if (!std::isfinite(value)) {
        why = "not a number";
        return false;
    }
    return revalue(keys, rows, [value](double) { return double(value); }, why);
}

bool cycleKeysType(TrackKeys& keys, RowRange rows) {
    bool any = false;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (rows.holds(keys[i].row)) any = cycleKeyType(keys, static_cast<int>(i)) || any;
    return any;
}

bool deleteKeys(TrackKeys& keys, RowRange rows) {
    // remove_if keeps the survivors in order, so the keys stay sorted.
    const auto gone = std::remove_if(keys.begin(), keys.end(), [rows](const SyncKey& key) { return rows.holds(key.row); });
    if (gone == keys.end()) return false;
    keys.erase(gone, keys.end());
    return true;
}

bool moveKeysInTime(TrackKeys& keys, RowRange rows, int delta, std::string& why) {
    // A zero delta or a range without keys is no change, and `why` is not set.
    if (delta == 0 || firstKeyIn(keys, rows) < 0) return false;
    TrackKeys moved, staying;
    for (const SyncKey& key : keys) {
        if (!rows.holds(key.row)) {
            staying.push_back(key);
            continue;
        }
        // The sum is taken in long long so a delta near the int limits cannot overflow before the
        // check. A key at row 10 moved by -11 lands on -1 and is refused.
        const long long row = static_cast<long long>(key.row) + delta;
        if (row < 0 || row > INT_MAX) {
            why = row < 0 ? "a key would move before row 0" : "a key would move past the last row";
            return false;
        }
        moved.push_back({static_cast<int>(row), key.value, key.type});
    }
    for (const SyncKey& key : moved) {
        // Only keys outside the range can be in the way: the moved keys keep their spacing, so
        // they never meet each other.
        const auto holder = std::find_if(staying.begin(), staying.end(), [&key](const SyncKey& k) { return k.row == key.row; });
        if (holder != staying.end()) {
            why = "a key at row " + std::to_string(key.row) + " is in the way";
            return false;
        }
    }
    staying.insert(staying.end(), moved.begin(), moved.end());
    // The moved keys were appended after the staying ones but may belong before them, so the whole
    // set is re-sorted.
    std::sort(staying.begin(), staying.end(), [](const SyncKey& a, const SyncKey& b) { return a.row < b.row; });
    keys.swap(staying);
    return true;
}

bool insertRows(TrackKeys& keys, int row, int count, std::string& why) {
    // When the last key, which has the largest row, lies before `row`, no key moves.
    if (count <= 0 || keys.empty() || keys.back().row < row) return false;
    // Only the last key needs the range check, since it has the largest row.
    if (static_cast<long long>(keys.back().row) + count > INT_MAX) {
        why = "a key would move past the last row";
        return false;
    }
    for (SyncKey& key : keys)
        if (key.row >= row) key.row += count;
    return true;
}

bool deleteRows(TrackKeys& keys, int row, int count) {
    if (count <= 0 || keys.empty() || keys.back().row < row) return false;
    // With row 10 and count 4, rows 10 to 13 go: a key at 12 is dropped and a key at 15 moves to
    // 11.
    const long long end = static_cast<long long>(row) + count;  // first row after those taken out
    TrackKeys kept;
    kept.reserve(keys.size());
    for (const SyncKey& key : keys) {
        if (key.row < row) kept.push_back(key);
        else if (key.row >= end) kept.push_back({static_cast<int>(key.row - count), key.value, key.type});
    }
    keys.swap(kept);
    return true;
}
