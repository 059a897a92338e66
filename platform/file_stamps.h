#pragma once

#include <cstdint>
#include <map>
#include <string>

// What tells one version of a file from another without reading it: a save
// changes the modification time or the size, a replacement the inode. Both
// can be put back as they were (a copy that keeps the time, an archive
// unpacked over the tree, a freed inode number given to the new file), but
// not the change time: the system sets it to the present whenever a file's
// content or times change or the file is made, and copies and archives do
// not put it back (it also moves when only the permissions or the links
// change: such a file is taken for changed, which costs a reload and loses
// nothing). The device tells apart files of the same inode number on
// different file systems (a Data folder that now leads to another disk).
struct FileStamp {
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t size = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileStamp& other) const {
        return modifiedNanoseconds == other.modifiedNanoseconds && size == other.size && inode == other.inode &&
               device == other.device && changedNanoseconds == other.changedNanoseconds;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamps of every regular file below a directory, by name relative to it
// with "/" between components ("Shaders/Filters.frag").
using FileTreeStamps = std::map<std::string, FileStamp>;

// The stamp of the regular file at `path` (symbolic links followed). False
// when there is none: missing, or not a regular file.
bool stampFile(const std::string& path, FileStamp& stamp);

// Every regular file below `root`, in its subdirectories too; symbolic links
// to directories are not followed (as the directory watch does not follow
// them). Empty when `root` cannot be read.
FileTreeStamps stampFileTree(const std::string& root);
