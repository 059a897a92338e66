#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"

// A scripted audio module: tests choose what each call returns and set the
// playback position by hand; every call is recorded by name. Every stream
// created gets a handle of its own; all of them share the one position.
struct ScriptedAudio {
    bool deviceAvailable = true;
    bool fileExists = true;
    std::uint64_t position = 0;      // bytes; what channelGetPosition reports
    std::uint64_t advancePerQuery = 0;  // bytes the position moves on after each query
    std::uint64_t length = 0;        // bytes; what channelGetLength reports for a live stream
    std::uint32_t lastFlags = 0;     // flags of the last streamCreateFile
    // "init", "create", "play" (restart), "resume" (play on), "pause", "setpos", "free", "shutdown",
    // "decode" (a decoding started), "cancel" (one given up)
    std::vector<std::string> calls;
    std::vector<audio::Stream> liveStreams;  // created and not yet freed
    audio::Stream nextStream = 7;           // handle of the next stream created

    // Decodings on a thread of their own (streamDecodeStart): they end when
    // the test says so, with a stream when fileExists is set, otherwise with
    // `decodeError`. A stream they make is `decodedLength` bytes long (the
    // shared `length` when 0).
    bool decodesEnded = true;
    std::string decodeError = "cannot decode the file";
    std::uint64_t decodedLength = 0;
    std::vector<audio::PendingStream> runningDecodes;  // started, not yet ended or given up
    audio::PendingStream nextDecode = 3;
    std::map<audio::Stream, std::uint64_t> streamLengths;  // lengths of their own, for decoded streams
};

// The audio module's state, reset to defaults by the test.
ScriptedAudio& scriptedAudio();

// Sets the reported position to the byte nearest `seconds`.
void setScriptedSeconds(double seconds);
