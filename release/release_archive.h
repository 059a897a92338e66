#pragma once

#include <string>
#include <vector>

// One entry of a release archive: a file copied from `sourcePath`, or, when
// that is empty, the literal `text`. `path` is relative to the archive's one
// top folder.
struct ArchiveFile {
    std::string path;
    std::string sourcePath;
    std::string text;
    bool executable = false;
};

enum class ArchiveFormat { Zip, TarGz };

// Writes every file under the folder `topFolder` (the folders between made
// as entries of their own) into a temporary file beside `finalPath`, then
// reads it back and checks that it unpacks into that one folder and holds
// exactly these files. True with `temporaryPath` set on success; the caller
// renames it into place (commitArchive) or removes it. On failure nothing is
// left behind and `error` names the cause ("No space left on device").
bool writeArchive(const std::string& finalPath, ArchiveFormat format, const std::string& topFolder,
                  const std::vector<ArchiveFile>& files, std::string& temporaryPath, std::string& error);

// Moves a written archive to its name, replacing what is there.
bool commitArchive(const std::string& temporaryPath, const std::string& finalPath, std::string& error);
