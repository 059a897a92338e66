#include "platform/file_stamps.h"

#include <windows.h>

namespace {

// Windows times count 100 ns steps since 1601. Taken from 1970 on, as Linux
// counts, they fit in 64 bits as nanoseconds (from 1601 they would not).
std::int64_t nanosecondsOf(std::int64_t stepsSince1601) {
    constexpr std::int64_t kStepsFrom1601To1970 = 116444736000000000;
    return (stepsSince1601 - kStepsFrom1601To1970) * 100;
}

std::int64_t nanosecondsOf(const FILETIME& time) {
    return nanosecondsOf(std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime));
}

// Adds the files of root/relative and its subdirectories. A folder that
// cannot be read leaves out only what is in it. Reparse points to folders
// (junctions, folder links) are not followed, as the watch does not follow them.
void stampFolder(const std::string& root, const std::string& relative, FileTreeStamps& stamps) {
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "/*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string entry = found.cFileName;
        if (entry == "." || entry == "..") continue;
        const std::string name = relative.empty() ? entry : relative + "/" + entry;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) stampFolder(root, name, stamps);
            continue;
        }
        FileStamp stamp;
        if (stampFile(root + "/" + name, stamp)) stamps[name] = stamp;
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace

bool stampFile(const std::string& path, FileStamp& stamp) {
    // Opened to read its attributes only, which no sharing mode forbids, so a
    // file another program holds open without sharing is still stamped.
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    const bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                    !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(file);
    if (!ok) return false;
    stamp.modifiedNanoseconds = nanosecondsOf(info.ftLastWriteTime);
    stamp.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // The file index is the volume's inode number, the volume's serial number its device.
    stamp.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.changedNanoseconds = nanosecondsOf(basic.ChangeTime.QuadPart);
    return true;
}

FileTreeStamps stampFileTree(const std::string& root) {
    FileTreeStamps stamps;
    stampFolder(root, "", stamps);
    return stamps;
}
