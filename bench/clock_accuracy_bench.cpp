// How far the music clock is from what the audio output has actually played.
//
// SDL's disk audio output writes every buffer it plays to a file, one buffer per
// buffer-length of time. This program plays a stream through it, polls the
// file's size and the module's position side by side for a while and reports:
//   - the error against the played sound: each buffer is heard from the moment
//     the output writes it, at 44100 frames per second, until it is used up;
//     where the stream's byte 0 lies in the file is found from its contents.
//   - how often the position went backwards (it never should, loops aside).
//
// Usage: clock_accuracy_bench [mp3-file] [seconds]
#include <SDL/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"

namespace {

constexpr double kBytesPerMs = 176.4;

long long fileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * values.size()))];
}

}  // namespace

int main(int argc, char** argv) {
    std::string mp3 = argc > 1 ? argv[1] : std::string(EMBERWICK_TESTDATA) + "/mp3/sweep.mp3";
    double duration = argc > 2 ? std::atof(argv[2]) : 10.0;
    std::string out = "/tmp/emberwick_clock_bench_" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "23", 1);  // one 1024-frame buffer per 23 ms, as a real device would ask

    if (!audio::init(1, 44100)) {
        std::fprintf(stderr, "cannot open SDL's disk audio output\n");
        return 1;
    }
    audio::Stream stream = audio::streamCreateFile(mp3, audio::kStreamPrescan | audio::kSampleLoop);
    if (!stream) {
        std::fprintf(stderr, "cannot decode %s\n", mp3.c_str());
        return 1;
    }
    const double length = double(audio::channelGetLength(stream));
    // Rewind while the output is between two buffers, so that the next buffer
    // it writes is the first one from byte 0.
    audio::channelPlay(stream, true);
    SDL_Delay(300);
    audio::channelSetPosition(stream, 0);

    // Polled side by side: our position (unwrapped across loops) and the
    // file's growth. SDL writes through a stdio buffer that reaches the file a
    // few device buffers at a time; the last buffer of each flush is the one
    // the output has just begun to play.
    struct Sample {
        double position, heard;
    };
    std::vector<Sample> samples;
    long long size = fileSize(out);
    double changedAt = monotonicSeconds();
    double unwrapOffset = 0.0, previous = -1.0;
    int backwards = 0;
    const double bufferBytes = 4096.0;
    const double start = monotonicSeconds();
    while (monotonicSeconds() - start < duration) {
        long long nowSize = fileSize(out);
        double now = monotonicSeconds();
        double position = double(audio::channelGetPosition(stream)) + unwrapOffset;
        if (previous >= 0 && position < previous - length / 2) {  // the loop wrapped
            unwrapOffset += length;
            position += length;
        }
        if (previous >= 0 && position < previous) ++backwards;
        previous = position;
        if (nowSize != size) {
            size = nowSize;
            changedAt = now;
        }
        // Until the next buffer is written the file says nothing new; only the
        // time while its last buffer plays is compared.
        double sincePlayStarted = (now - changedAt) * kBytesPerMs * 1000.0;
        if (sincePlayStarted < bufferBytes) samples.push_back({position, double(size) - bufferBytes + sincePlayStarted});
        SDL_Delay(1);
    }
    audio::streamFree(stream);
    audio::shutdown();
    // Where byte 0 of the stream lies in the file: the stream's opening bytes
    // appear once when playing starts and again right after the rewind.
    std::vector<unsigned char> file;
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
        unsigned char block[65536];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) file.insert(file.end(), block, block + n);
        std::fclose(f);
    }
    std::remove(out.c_str());
    const size_t signature = 256;
    size_t first = 0;
    while (first + signature < file.size() && std::all_of(file.begin() + first, file.begin() + first + 4,
                                                          [](unsigned char b) { return b == 0; }))
        first += 4;
    double origin = -1;
    for (size_t at = first + 4; at + signature < file.size(); at += 4)
        if (std::equal(file.begin() + first, file.begin() + first + signature, file.begin() + at)) {
            origin = double(at);
            break;
        }
    if (origin < 0) {
        std::fprintf(stderr, "the rewind was not found in what was played\n");
        return 1;
    }
    std::vector<double> played;
    for (const Sample& sample : samples)
        if (sample.heard >= origin) played.push_back(std::fabs(sample.position + origin - sample.heard) / kBytesPerMs);

    double mean = 0;
    for (double e : played) mean += e;
    mean /= std::max<size_t>(1, played.size());
    std::printf("samples %zu over %.1f s\n", played.size(), duration);
    std::printf("error against the played sound: mean %.2f ms, p99 %.2f ms, max %.2f ms\n", mean,
                percentile(played, 0.99), percentile(played, 1.0));
    std::printf("backward steps: %d\n", backwards);
    return 0;
}
