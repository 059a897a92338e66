#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/bulk_allocator.h"

#include <vector>

// The corners of a model's faces, in reading order. Each corner holds 0-based
// indices into the model's positions, texture coordinates and normals; a
// corner always has a position, kNoIndex marks a missing texture coordinate or
// normal. While every index fits 21 bits (lists of up to about two million
// entries) a corner takes 8 bytes, three indices packed into one word; the
// first larger index widens the list to 12 bytes a corner.
class CornerList {
public:
    static constexpr std::int32_t kNoIndex = -1;

    std::size_t size() const { return wide_ ? wideCorners_.size() : packedCorners_.size(); }

    std::int32_t position(std::size_t corner) const {
        return wide_ ? wideCorners_[corner].position : unpack(packedCorners_[corner], 0);
    }
    std::int32_t texCoord(std::size_t corner) const {
        return wide_ ? wideCorners_[corner].texCoord : unpack(packedCorners_[corner], 21);
    }
    std::int32_t normal(std::size_t corner) const {
        return wide_ ? wideCorners_[corner].normal : unpack(packedCorners_[corner], 42);
    }

    void push(std::int32_t position, std::int32_t texCoord, std::int32_t normal) {
        if (!wide_) {
            if (position < kNone && texCoord < kNone && normal < kNone) {
                packedCorners_.push_back(pack(position) | pack(texCoord) << 21 | pack(normal) << 42);
                return;
            }
            widen();
        }
        wideCorners_.push_back(WideCorner{position, texCoord, normal});
    }

    // Drops the corners from `size` on.
    void truncate(std::size_t size) {
        if (wide_) {
            wideCorners_.resize(size);
        } else {
            packedCorners_.resize(size);
        }
    }

    void clear();

    // Room for `count` corners without moving them.
    void reserve(std::size_t count) { packedCorners_.reserve(count); }

    // Gives the memory of the capacity beyond the corners back to the system.
    void releaseUnused();

private:
    struct WideCorner {
        std::int32_t position;
        std::int32_t texCoord;
        std::int32_t normal;
    };

    static constexpr std::int32_t kNone = 0x1FFFFF;  // a packed field's "no index"

    static std::uint64_t pack(std::int32_t index) {
        return index < 0 ? std::uint64_t(kNone) : static_cast<std::uint64_t>(index);
    }
    static std::int32_t unpack(std::uint64_t corner, int shift) {
        const auto field = static_cast<std::int32_t>((corner >> shift) & std::uint64_t(kNone));
        return field == kNone ? kNoIndex : field;
    }

    void widen();

    bool wide_ = false;
    std::vector<std::uint64_t, BulkAllocator<std::uint64_t>> packedCorners_;
    std::vector<WideCorner, BulkAllocator<WideCorner>> wideCorners_;
};
