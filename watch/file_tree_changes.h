#pragma once

#include <string>
#include <vector>

#include "platform/file_stamps.h"

// The files of `now` that are not in `before` or whose stamp differs there,
// by name in name order. Files only in `before` (gone since) are not changes:
// there is nothing to take from them.
std::vector<std::string> filesChangedBetween(const FileTreeStamps& before, const FileTreeStamps& now);
