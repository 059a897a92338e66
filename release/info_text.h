#pragma once

#include <string>

enum class ReleasePlatform { Windows, Linux };

// The info text of one archive: the makers' text (the show's title, makers
// and credits), then what the platform must have and how to start the show
// `programName`. Windows' copy has CRLF line ends, so Notepad shows it as written.
std::string releaseInfoText(const std::string& makersText, const std::string& programName, ReleasePlatform platform);

// The production's own makers' text, used when none is given.
const char* defaultMakersText();
