#pragma once

#include <string>

// Putting a finished file in place of another on Windows, where a virus
// scanner, the search indexer or a backup tool may hold either file open for
// a moment after it was written: MoveFileExA then fails with access denied,
// a sharing violation or a lock violation. Those three are retried every
// kReplaceRetryMilliseconds for up to kReplaceGiveUpMilliseconds in all;
// any other failure, and one that lasts longer, is reported at once.

constexpr unsigned kReplaceRetryMilliseconds = 50;
constexpr unsigned kReplaceGiveUpMilliseconds = 2000;

// Moves `from` over `to` (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH:
// one step on one volume, on disk when it returns). False with `why` set to
// the system's text for the last failure, followed, when the file stayed held
// for the whole time, by "(still held by another program after 2 s)";
// `from` is then left where it is, and `to` as it was.
bool replaceFileRetrying(const std::string& from, const std::string& to, std::string& why);
