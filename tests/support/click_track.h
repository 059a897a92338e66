#pragma once

// A soundtrack of clicks for timing what is heard: silence with a short,
// loud burst at each given time, encoded as MP3 with LAME (with the Info tag,
// so the decoder drops the encoder delay). Also finds where the bursts begin
// in 16-bit stereo samples, decoded or recorded alike, so that both are found
// by one rule.
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace click_track {

constexpr int kRate = 44100;
constexpr double kBurstSeconds = 0.004;
constexpr double kLoudness = 0.7;        // the burst's level, of full scale
constexpr double kOnsetLoudness = 0.25;  // what counts as its beginning
constexpr double kQuietSeconds = 0.1;    // silence before a burst, at least

inline bool write(const std::string& path, double seconds, const std::vector<double>& clicks) {
    const std::size_t frames = std::size_t(seconds * kRate);
    std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
    std::uint32_t noise = 12345;
    for (double at : clicks) {
        const std::size_t first = std::size_t(std::llround(at * kRate));
        for (std::size_t i = first; i < std::min(frames, first + std::size_t(kBurstSeconds * kRate)); ++i) {
            noise = noise * 1664525u + 1013904223u;
            // A full-level first sample, then noise of the same level: a sharp edge.
            const float value = i == first ? float(kLoudness) : float(kLoudness * ((noise >> 31) ? 1.0 : -1.0));
            left[i] = right[i] = value;
        }
    }
    lame_global_flags* lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, kRate);
    lame_set_out_samplerate(lame, kRate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 320);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    std::vector<unsigned char> mp3, buffer(std::size_t(1.25 * double(frames) + 7200));
    int bytes = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), int(frames), buffer.data(),
                                              int(buffer.size()));
    if (bytes >= 0) mp3.assign(buffer.begin(), buffer.begin() + bytes);
    bytes = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    if (bytes > 0) mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + bytes);
    std::vector<unsigned char> tag(2880);
    const std::size_t tagBytes = lame_get_lametag_frame(lame, tag.data(), tag.size());
    lame_close(lame);
    if (tagBytes == 0 || tagBytes > mp3.size()) return false;
    std::copy(tag.begin(), tag.begin() + long(tagBytes), mp3.begin());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
    return bool(out);
}

// The loudest of the two channels of each frame of 16-bit stereo samples,
// from 0 to 1 (as the audio module's block peaks of one sample give it).
inline std::vector<float> loudness(const std::int16_t* samples, std::size_t frames) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = float(std::max(std::abs(int(samples[2 * i])), std::abs(int(samples[2 * i + 1])))) / 32767.0f;
    return out;
}

// The frames where bursts begin: the first frame at or above kOnsetLoudness
// after kQuietSeconds below it.
inline std::vector<std::uint64_t> onsets(const std::vector<float>& loudness) {
    std::vector<std::uint64_t> found;
    const std::size_t quiet = std::size_t(kQuietSeconds * kRate);
    std::size_t quietFor = 0;
    for (std::size_t i = 0; i < loudness.size(); ++i) {
        if (loudness[i] >= float(kOnsetLoudness)) {
            if (quietFor >= quiet) found.push_back(i);
            quietFor = 0;
        } else {
            ++quietFor;
        }
    }
    return found;
}

}  // namespace click_track
