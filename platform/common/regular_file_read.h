#pragma once

#include <cstddef>
#include <string>

#include "platform/regular_file.h"

// Reads up to `size` bytes of an opened regular file into `buffer`: the bytes
// read, 0 at the end of the file, or -1 with `reason` saying why (a read
// interrupted by a signal is tried again). Each system's own.
long long readFromRegularFile(const RegularFile& file, unsigned char* buffer, std::size_t size, std::string& reason);
