#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A scripted audio module: tests choose what each call returns and set the
// playback position by hand; every call is recorded by name.
struct ScriptedAudio {
    bool deviceAvailable = true;
    bool fileExists = true;
    std::uint64_t position = 0;      // bytes; what channelGetPosition reports
    std::uint64_t advancePerQuery = 0;  // bytes the position moves on after each query
    std::uint32_t lastFlags = 0;     // flags of the last streamCreateFile
    std::vector<std::string> calls;  // "init", "create", "play", "setpos", "getpos", ...
};

// The audio module's state, reset to defaults by the test.
ScriptedAudio& scriptedAudio();

// Sets the reported position to the byte nearest `seconds`.
void setScriptedSeconds(double seconds);
