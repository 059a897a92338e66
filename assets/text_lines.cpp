#include "assets/text_lines.h"

#include <cstdint>
#include <cstring>

#include "platform/regular_file.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first line feed in [from, from + length), or null. Lines are short, so
// an inline 16-byte scan beats a library call per line.
const char* findLineFeed(const char* from, std::size_t length) {
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    while (length >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed));
        if (mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
        from += 16;
        length -= 16;
    }
#endif
    return static_cast<const char*>(std::memchr(from, '\n', length));
}

}  // namespace

TextLines::TextLines(std::size_t maxLineLength, std::size_t chunkSize)
    : maxLineLength_(maxLineLength),
      // After moving an unfinished line (at most maxLineLength + 1 bytes: its
      // text and a carriage return) to the front, a whole chunk still fits.
      capacity_(chunkSize + maxLineLength + 2),
      buffer_(new char[capacity_]) {}

TextLines::~TextLines() {
    if (file_) std::fclose(file_);
}

bool TextLines::open(const std::string& path) {
    if (file_) std::fclose(file_);
    head_ = tail_ = 0;
    endOfFile_ = stopped_ = false;
    // A FIFO or a directory is refused at once rather than waited on.
    std::uint64_t size = 0;
    file_ = openRegularFileStream(path.c_str(), &size);
    if (!file_) return false;
    fileSize_ = static_cast<std::size_t>(size);
    // Reads go straight into our buffer.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

bool TextLines::refill() {
    if (head_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + head_, tail_ - head_);
        tail_ -= head_;
        head_ = 0;
    }
    const std::size_t got = std::fread(buffer_.get() + tail_, 1, capacity_ - tail_, file_);
    tail_ += got;
    if (got == 0) endOfFile_ = true;
    return got != 0;
}

bool TextLines::next(const char*& begin, const char*& end) {
    if (!file_ || stopped_) return false;
    for (;;) {
        char* start = buffer_.get() + head_;
        const std::size_t available = tail_ - head_;
        char* feed = const_cast<char*>(findLineFeed(start, available));
        if (feed || endOfFile_) {
            if (!feed && available == 0) return false;
            char* stop = feed ? feed : start + available;
            if (feed && stop != start && stop[-1] == '\r') --stop;
            if (static_cast<std::size_t>(stop - start) > maxLineLength_) {
                stopped_ = true;
                return false;
            }
            begin = start;
            end = stop;
            head_ = feed ? static_cast<std::size_t>(feed + 1 - buffer_.get()) : tail_;
            return true;
        }
        if (available > maxLineLength_ + 1) {
            // No line feed within the longest line allowed (plus its carriage return).
            stopped_ = true;
            return false;
        }
        refill();
    }
}
