#pragma once

#include <cstddef>
#include <string>

// Replacing a file so that every reader sees either the whole old version or
// the whole new one, never a half-written file, and a crash or a full disk
// leaves the old version in place.
//
// The bytes go to a temporary file in the same folder, named
// ".<file name>.XXXXXX" (a dot file whose extension is six random
// characters, so nothing that picks files by their extension takes it for a
// show file), are flushed to disk and then renamed over `path`; the folder is
// flushed too, so the new name survives a crash. The new file keeps the
// permission bits of the file it replaces; a file that did not exist gets
// 0644 masked by the process's umask. Owner and group are the writer's. A
// symbolic link at `path` is replaced by the file itself, not followed.
//
// A read-only file is not replaced, whoever the writer is: "cannot write
// Data/x.txt: the file is read-only" (on Windows a file with the read-only
// attribute; on Linux a file without any write permission bit, or one the
// writer's rights do not let it write). On Linux a folder of that kind takes
// no new file either ("the folder Data is read-only").
//
// True when `path` holds exactly `bytes`. False with `error` naming the file
// and the reason ("cannot write Data/x.txt: No space left on device"): the
// temporary file is then removed and the file at `path` is as it was before
// the call. The one exception is a folder that cannot be flushed after the
// rename: `path` then holds the new bytes and `error` says so.
bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size, std::string& error);
