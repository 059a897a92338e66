#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Decodes a whole MP3 file with libmpg123 to 44100 Hz, 16-bit signed stereo,
// interleaved, into `pcm`. Only a regular file is opened, without waiting (a
// FIFO or a directory in its place is refused at once). Stops early, failing,
// once `cancelled` is set. On failure `error` says why: "cannot open <path>:
// <reason>", "cannot decode <path> as MP3 audio" or "decoding of <path> given up".
bool decodeMp3File(const std::string& path, std::vector<std::uint8_t>& pcm, std::string& error,
                   const std::atomic<bool>* cancelled = nullptr);
