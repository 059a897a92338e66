/*
 * Widens, empties and trims the corner list's two storages; once widened, every read and push goes
 * to the wide array.
 */
#include "assets/corner_list.h"

void CornerList::widen() {
    wideCorners_.reserve(packedCorners_.size() * 2 + 1);
    for (std::size_t i = 0; i < packedCorners_.size(); ++i) {
        const std::uint64_t c = packedCorners_[i];
        wideCorners_.push_back(WideCorner{unpack(c, 0), unpack(c, 21), unpack(c, 42)});
    }
    // Swapping with an empty vector frees the packed memory, which clear() alone would keep.
    decltype(packedCorners_)().swap(packedCorners_);
    wide_ = true;
}

void CornerList::clear() {
    decltype(packedCorners_)().swap(packedCorners_);
    decltype(wideCorners_)().swap(wideCorners_);
    wide_ = false;
}

void CornerList::releaseUnused() {
    releaseUnusedCapacity(packedCorners_);
    releaseUnusedCapacity(wideCorners_);
}
