#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// Reads a text file line by line through one fixed buffer, so a large file
// never sits in memory whole. A line ends at a line feed; a carriage return
// right before it is not part of the line. A line longer than the maximum ends
// the reading, as if the file ended before it.
class TextLines {
public:
    TextLines(std::size_t maxLineLength, std::size_t chunkSize);
    ~TextLines();
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    // False when the path is not a regular file that can be opened (missing,
    // unreadable, a directory, a FIFO): never waits.
    bool open(const std::string& path);

    // The next line as [begin, end), valid until the next call. False at the end
    // of the file, after a read error, or at a line longer than the maximum.
    bool next(const char*& begin, const char*& end);

    // The size of the open file in bytes.
    std::size_t fileSize() const { return fileSize_; }

private:
    bool refill();

    std::size_t maxLineLength_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t head_ = 0;  // first unread byte
    std::size_t tail_ = 0;  // end of the bytes read
    std::FILE* file_ = nullptr;
    bool endOfFile_ = false;
    bool stopped_ = false;
    std::size_t fileSize_ = 0;
};
