/*
 * Single-key edits on one track's keys, plus copy and paste of row spans. Lookups use binary
 * searches (firstAtOrAfter, nextKey), which rely on the keys being sorted by row. Evaluation wraps
 * the vector's storage in a temporary SyncTrack for trackValue. Edits that could break the order
 * (insert, move, paste) place keys by search or rebuild the vector. Value comparisons are bitwise
 * throughout.
 */
#include "studio/key_edits.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "sync/number_text.h"

namespace {

bool sameValue(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool validIndex(const TrackKeys& keys, int index) { return index >= 0 && index < static_cast<int>(keys.size()); }

// Index of the first key at or after `row` (the keys' count when there is none).
int firstAtOrAfter(const TrackKeys& keys, int row) {
    // Gives the first key whose row is at least `row`. With keys at 0, 8 and 16, row 8 gives index
    // 1 and row 9 gives index 2.
    auto at = std::lower_bound(keys.begin(), keys.end(), row, [](const SyncKey& key, int r) { return key.row < r; });
    return static_cast<int>(at - keys.begin());
}

bool byRow(const SyncKey& a, const SyncKey& b) { return a.row < b.row; }

}  // namespace

bool sameKeys(const TrackKeys& a, const TrackKeys& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].row != b[i].row || a[i].type != b[i].type || !sameValue(a[i].value, b[i].value)) return false;
    return true;
}

bool keyNumberFromText(const std::string& text, double& value) {
    double read = 0.0;
    // The FLT_MAX check keeps a value that is later narrowed to a key's float finite. `value` is
    // written only on success.
    if (!parseNumber(text, read) || std::fabs(read) > double(FLT_MAX)) return false;
    value = read;
    return true;
}

double keysValueAt(const TrackKeys& keys, double row) {
    // trackValue only reads the keys; the record is a view of the vector.
    SyncTrack view{nullptr, const_cast<SyncKey*>(keys.data()), static_cast<int>(keys.size())};
    return trackValue(&view, row);
}

float curveValueAt(const TrackKeys& keys, int row) { return static_cast<float>(keysValueAt(keys, row)); }

// The index before the first key at or after `row` is the last key strictly before it. With keys
// at 0, 8 and 16, row 8 gives 0 and row 0 gives -1.
int previousKey(const TrackKeys& keys, int row) { return firstAtOrAfter(keys, row) - 1; }

int nextKey(const TrackKeys& keys, int row) {
    // upper_bound finds the first key with a larger row. With keys at 0, 8 and 16, row 8 gives 2,
    // and row 16 reaches the end, so -1.
    auto after = std::upper_bound(keys.begin(), keys.end(), row, [](int r, const SyncKey& key) { return r < key.row; });
    return after == keys.end() ? -1 : static_cast<int>(after - keys.begin());
}

KeyEdit insertKey(TrackKeys& keys, int row) {
    if (row < 0) return {false, -1};
    const int index = firstAtOrAfter(keys, row);
    if (validIndex(keys, index) && keys[index].row == row) return {false, index};
    // The key before the row sets how the curve leaves it; the new key carries
    // that on so the segment after it keeps its kind.
    const int type = index > 0 ? keys[index - 1].type : Linear;
    // The new key starts with the value the curve already has at that row.
    const SyncKey key{row, curveValueAt(keys, row), type};
    keys.insert(keys.begin() + index, key);
    return {true, index};
}

bool setKeyValue(TrackKeys& keys, int index, float value) {
    if (!validIndex(keys, index) || !std::isfinite(value)) return false;
    // The comparison is bitwise, so setting -0 on a key holding 0 is a change.
    if (sameValue(keys[index].value, value)) return false;
    keys[index].value = value;
    return true;
}

bool nudgeKeyValue(TrackKeys& keys, int index, float step) {
    if (!validIndex(keys, index)) return false;
    // The sum is formed in float. A step too small for the value's magnitude rounds away and
    // reports no change, and a sum that overflows to infinity is refused by setKeyValue.
    return setKeyValue(keys, index, keys[index].value + step);
}

bool cycleKeyType(TrackKeys& keys, int index) {
    if (!validIndex(keys, index)) return false;
    int& type = keys[index].type;
    switch (type) {
        case Hold: type = Linear; break;
        case Linear: type = Smooth; break;
        case Smooth: type = Quadratic; break;
        default: type = Hold; break;  // Quadratic, and any type the evaluator does not know
    }
    return true;
}

bool deleteKey(TrackKeys& keys, int index) {
    if (!validIndex(keys, index)) return false;
    keys.erase(keys.begin() + index);
    return true;
}

KeyEdit moveKey(TrackKeys& keys, int index, int row, float value) {
    if (!validIndex(keys, index)) return {false, -1};
    if (row < 0 || !std::isfinite(value)) return {false, index};
    const int holder = firstAtOrAfter(keys, row);
    // The moving key's own row does not block it, so a key can keep its row and take a new value.
    if (validIndex(keys, holder) && keys[holder].row == row && holder != index) return {false, index};

    SyncKey moved = keys[index];
    if (moved.row == row && sameValue(moved.value, value)) return {false, index};
    moved.row = row;
    moved.value = value;
    keys.erase(keys.begin() + index);
    // The search runs after the erase so the index ignores the moved key. With keys at 0, 8 and
    // 16, moving index 0 to row 12 leaves 8 and 16 and inserts it at index 1.
    const int movedIndex = firstAtOrAfter(keys, row);
    keys.insert(keys.begin() + movedIndex, moved);
    return {true, movedIndex};
}

KeyClipboard copyKeys(const TrackKeys& keys, int from, int to) {
    KeyClipboard clipboard;
    if (to < from) return clipboard;
    // The length is computed in long long: the range 0 to INT_MAX spans INT_MAX + 1 rows and is
    // refused.
    const long long length = static_cast<long long>(to) - from + 1;
    if (length > INT_MAX) return clipboard;
    clipboard.length = static_cast<int>(length);
    for (const SyncKey& key : keys)
        if (key.row >= from && key.row <= to)
            clipboard.keys.push_back({static_cast<int>(static_cast<long long>(key.row) - from), key.value, key.type});
    return clipboard;
}

KeyEdit pasteKeys(TrackKeys& keys, const KeyClipboard& clipboard, int row) {
    if (clipboard.length <= 0 || row < 0) return {false, -1};
    const long long last = static_cast<long long>(row) + clipboard.length - 1;
    if (last > INT_MAX) return {false, -1};
    // The clipboard's keys in row order, each inside the span it replaces and
    // no two on a row, or the paste is refused.
    TrackKeys incoming = clipboard.keys;
    // Sorted so the duplicate check only needs to compare neighbours.
    std::stable_sort(incoming.begin(), incoming.end(), byRow);
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        if (incoming[i].row < 0 || incoming[i].row >= clipboard.length) return {false, -1};
        if (i > 0 && incoming[i].row == incoming[i - 1].row) return {false, -1};
    }
    // Shifted into place only after every key has passed the span check.
    for (SyncKey& key : incoming) key.row += row;

    TrackKeys pasted;
    pasted.reserve(keys.size() + incoming.size());
    // The keys before the span, the incoming block and the keys after it are appended in that
    // order, so the result stays sorted.
    for (const SyncKey& key : keys)
        if (key.row < row) pasted.push_back(key);
    const int firstPasted = static_cast<int>(pasted.size());
    pasted.insert(pasted.end(), incoming.begin(), incoming.end());
    for (const SyncKey& key : keys)
        if (key.row > last) pasted.push_back(key);

    const int selected = clipboard.keys.empty() ? -1 : firstPasted;
    // An unchanged paste still reports the selection, so the first pasted key stays selected.
    if (sameKeys(pasted, keys)) return {false, selected};
    keys.swap(pasted);
    return {true, selected};
}
