// Reading a whole regular file, the same on every system; opening, reading
// a block and closing are the system's own (platform/linux, platform/windows).
#include "platform/common/regular_file_read.h"
#include "platform/regular_file.h"

#include <string>
#include <vector>

FileRefusal readRegularFile(const char* path, std::vector<unsigned char>& bytes, std::string& reason,
                            std::uint64_t maxBytes) {
    bytes.clear();
    reason.clear();
    RegularFile file = openRegularFile(path);
    if (file.fd < 0) {
        reason = file.reason;
        return file.refusal;
    }
    // The size at opening is only a hint for the first allocation.
    if (file.size <= maxBytes) bytes.reserve(std::size_t(file.size));
    FileRefusal result = FileRefusal::None;
    unsigned char chunk[65536];
    for (;;) {
        const long long got = readFromRegularFile(file, chunk, sizeof chunk, reason);
        if (got < 0) {
            result = FileRefusal::ReadFailed;
            break;
        }
        if (got == 0) break;
        if (std::uint64_t(got) > maxBytes - bytes.size()) {
            result = FileRefusal::TooLarge;
            reason = "larger than " + std::to_string(maxBytes) + " bytes";
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    closeRegularFile(file);
    if (result != FileRefusal::None) {
        bytes.clear();
        bytes.shrink_to_fit();
    }
    return result;
}
