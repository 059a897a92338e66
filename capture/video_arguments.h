#pragma once

#include <string>
#include <vector>

// `path` as an ffmpeg URL of its file protocol: taken as a path whatever it
// starts with or holds.
std::string fileUrl(const std::string& path);

// The command line of ffmpeg (its first word "ffmpeg") that encodes raw RGBA
// frames of width x height at `fps` from its standard input, bottom row first
// as GL reads them, into `outputUrl` as H.264 with the soundtrack from `from`
// for `duration` seconds as AAC when `soundtrack` is a file (else without
// sound, which standard error is told).
std::vector<std::string> ffmpegArguments(int width, int height, int fps, double from, double duration,
                                         const std::string& soundtrack, const std::string& outputUrl);
