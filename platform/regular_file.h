#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

// Opening the files of Data without ever waiting. Anything in Data may be
// replaced by something that is not a file: opening a FIFO that no program
// writes waits for a writer forever, and a device may never end. Every reader
// of Data opens through here: the path is opened without blocking and only a
// regular file (a symbolic link to one too) is kept. A FIFO, a directory, a
// device or a socket is refused at once, and so is a symbolic link loop.

enum class FileRefusal {
    None,        // opened (or read) whole
    CannotOpen,  // missing, not permitted, a symbolic link loop, a socket
    NotRegular,  // a FIFO, a directory or a device
    ReadFailed,  // an error while reading
    TooLarge,    // more bytes than the caller takes
};

// An opened regular file. The caller owns `fd` and closes it.
struct RegularFile {
    int fd = -1;                  // close-on-exec, blocking reads; -1 when refused
    std::uint64_t size = 0;       // bytes when it was opened
    FileRefusal refusal = FileRefusal::None;
    std::string reason;           // why it was refused ("a FIFO, not a regular file"); empty when open
};

// Opens `path` for reading when it names a regular file.
RegularFile openRegularFile(const char* path);

// Closes the descriptor of an opened file and sets it to -1; nothing for a
// refused one.
void closeRegularFile(RegularFile& file);

// As openRegularFile, as a stdio stream for binary reading ("rb"); null when
// refused. `size`, when given, receives the file's size when it was opened.
std::FILE* openRegularFileStream(const char* path, std::uint64_t* size = nullptr);

// Reads the whole regular file at `path` into `bytes`, to its end rather than
// to a size taken beforehand (the file may be growing or shrinking meanwhile).
// More than `maxBytes` bytes stops the reading with TooLarge. On a refusal
// `bytes` is empty and `reason` says why; on success `reason` is empty.
FileRefusal readRegularFile(const char* path, std::vector<unsigned char>& bytes, std::string& reason,
                            std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());
