// Watches the screen and listens to the sound server while the show plays,
// and prints when each of the show's flashes was seen against when the
// music's moment of that flash was heard: picture minus sound.
//
// The sound: the default sink's monitor ("show.monitor" of the private
// PulseAudio that bench/av_sync.sh starts) is recorded, each sample stamped
// with the time the server played it (the read's time minus the recording's
// latency). The soundtrack's first sound is found in the recording, and the
// recording is placed in the music there, to the sample, by cross-correlation
// with the decoded soundtrack; from then on a music time is a heard time.
//
// The picture: every change of the screen (X damage events) is stamped as it
// arrives and the screen's mean brightness read. A flash is the largest rise
// of brightness near the moment its music time was heard.
//
// Usage: av_watch SOUNDTRACK.mp3 SECONDS FIRST_FLASH PERIOD COUNT
//   records for SECONDS; the flashes are at FIRST_FLASH + k * PERIOD seconds
//   of music, k = 0 .. COUNT-1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <pulse/simple.h>
#include <sys/select.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/common/audio_decode.h"

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kReadFrames = 220;  // 5 ms

struct Recording {
    std::vector<float> mono;    // the recording, both channels summed, -1..1
    std::vector<double> starts;  // each read's say of when frame 0 was played
    double playedAt(double frame) const {
        std::vector<double> s = starts;
        std::nth_element(s.begin(), s.begin() + long(s.size() / 2), s.end());
        return s[s.size() / 2] + frame / kRate;
    }
};

std::vector<float> monoOf(const std::vector<std::uint8_t>& pcm) {
    std::vector<float> out(pcm.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto* s = reinterpret_cast<const std::int16_t*>(pcm.data() + i * 4);
        out[i] = (float(s[0]) + float(s[1])) / 65536.0f;
    }
    return out;
}

// The first frame louder than `level` after at least 0.2 s quieter than it
// (or from the start).
long firstSound(const std::vector<float>& mono, float level) {
    std::size_t quiet = kRate / 5;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        if (std::fabs(mono[i]) >= level) {
            if (quiet >= std::size_t(kRate / 5)) return long(i);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return -1;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const std::size_t i = std::size_t(at);
    return i + 1 < v.size() ? v[i] + (v[i + 1] - v[i]) * (at - double(i)) : v[i];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: av_watch SOUNDTRACK.mp3 SECONDS FIRST_FLASH PERIOD COUNT\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]), firstFlash = std::atof(argv[3]), period = std::atof(argv[4]);
    const int count = std::atoi(argv[5]);
    std::vector<std::uint8_t> pcm;
    std::string error;
    if (!decodeMp3File(argv[1], pcm, error)) {
        std::fprintf(stderr, "av_watch: %s\n", error.c_str());
        return 1;
    }
    const std::vector<float> music = monoOf(pcm);

    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0;
    if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "av_watch: no X display with the DAMAGE extension\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes rootAttributes;
    XGetWindowAttributes(display, root, &rootAttributes);
    XDamageCreate(display, root, XDamageReportNonEmpty);

    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.fragsize = kReadFrames * 4;
    int pulseError = 0;
    pa_simple* monitor = pa_simple_new(nullptr, "av_watch", PA_STREAM_RECORD, "show.monitor", "monitor", &spec, nullptr,
                                       &attributes, &pulseError);
    if (!monitor) {
        std::fprintf(stderr, "av_watch: cannot record show.monitor (is PULSE_SERVER set?)\n");
        return 1;
    }
    Recording recording;
    std::atomic<bool> stop{false};
    std::thread listener([&] {
        std::vector<std::int16_t> block(kReadFrames * 2);
        while (!stop) {
            if (pa_simple_read(monitor, block.data(), block.size() * 2, nullptr) < 0) break;
            const double readAt = monotonicSeconds();
            const double latency = double(pa_simple_get_latency(monitor, nullptr)) * 1e-6;
            for (std::size_t i = 0; i < kReadFrames; ++i)
                recording.mono.push_back((float(block[2 * i]) + float(block[2 * i + 1])) / 65536.0f);
            recording.starts.push_back(readAt - latency - double(recording.mono.size()) / kRate);
        }
    });

    // The screen: each change stamped, and its mean brightness (every 4th pixel).
    struct Picture {
        double at, brightness;
    };
    std::vector<Picture> pictures;
    const double end = monotonicSeconds() + seconds;
    const int fd = ConnectionNumber(display);
    while (monotonicSeconds() < end) {
        if (!XPending(display)) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            timeval wait{0, 100000};
            select(fd + 1, &readable, nullptr, nullptr, &wait);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != damageEvent + XDamageNotify) continue;
        const double at = monotonicSeconds();
        XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
        XImage* image = XGetImage(display, root, 0, 0, rootAttributes.width, rootAttributes.height, AllPlanes, ZPixmap);
        if (!image) continue;
        double sum = 0;
        long n = 0;
        for (int y = 0; y < image->height; y += 4)
            for (int x = 0; x < image->width; x += 4) {
                const unsigned long p = XGetPixel(image, x, y);
                sum += double((p >> 16) & 255) + double((p >> 8) & 255) + double(p & 255);
                ++n;
            }
        XDestroyImage(image);
        pictures.push_back({at, sum / double(3 * n)});
    }
    stop = true;
    listener.join();
    pa_simple_free(monitor);

    // The music's first sound in the recording, then the sample-exact place
    // by cross-correlating a second of it.
    const long musicStart = firstSound(music, 0.02f), heardStart = firstSound(recording.mono, 0.02f);
    if (musicStart < 0 || heardStart < 0) {
        float loudest = 0;
        for (float v : recording.mono) loudest = std::max(loudest, std::fabs(v));
        std::fprintf(stderr, "av_watch: the soundtrack was not heard in the recording (%.1f s recorded, loudest %.3f)\n",
                     double(recording.mono.size()) / kRate, double(loudest));
        return 1;
    }
    long best = 0;
    double bestScore = -1e30;
    const long window = kRate, reach = kRate / 20;
    for (long lag = -reach; lag <= reach; ++lag) {
        double score = 0;
        for (long i = 0; i < window; ++i) {
            const long r = heardStart + lag + i, m = musicStart + i;
            if (r < 0 || r >= long(recording.mono.size()) || m >= long(music.size())) break;
            score += double(recording.mono[std::size_t(r)]) * double(music[std::size_t(m)]);
        }
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    const double recordingFrameOfMusicZero = double(heardStart + best - musicStart);

    // Each flash's moment of the music is placed anew, near where the last
    // one was found: the sound may have been held up on its way (an output
    // that ran dry plays on later).
    const auto correlation = [&](long recordingFrame, long musicFrame, long length, long step) {
        double score = 0;
        for (long i = 0; i < length; i += step) {
            const long r = recordingFrame + i, m = musicFrame + i;
            if (r < 0 || m < 0 || r >= long(recording.mono.size()) || m >= long(music.size())) return -1e30;
            score += double(recording.mono[std::size_t(r)]) * double(music[std::size_t(m)]);
        }
        return score;
    };
    double offset = recordingFrameOfMusicZero;  // recording frame minus music frame
    std::vector<double> differences;
    for (int k = 0; k < count; ++k) {
        const double musicTime = firstFlash + k * period;
        const long musicFrame = long((musicTime - 0.15) * kRate);
        long found = long(offset), coarse = long(offset);
        double top = -1e30;
        for (long lag = -kRate / 2; lag <= kRate / 2; lag += 22) {
            const double score = correlation(long(offset) + lag + musicFrame, musicFrame, kRate / 4, 4);
            if (score > top) top = score, coarse = long(offset) + lag;
        }
        top = -1e30;
        for (long lag = -30; lag <= 30; ++lag) {
            const double score = correlation(coarse + lag + musicFrame, musicFrame, kRate / 4, 1);
            if (score > top) top = score, found = coarse + lag;
        }
        offset = double(found);
        const double heardFrame = offset + musicTime * kRate;
        if (heardFrame >= double(recording.mono.size())) break;
        const double heardAt = recording.playedAt(heardFrame);
        double rise = 0, seenAt = 0;
        for (std::size_t i = 1; i < pictures.size(); ++i) {
            if (pictures[i].at < heardAt - 0.4 || pictures[i].at > heardAt + 0.6) continue;
            const double r = pictures[i].brightness - pictures[i - 1].brightness;
            if (r > rise) {
                rise = r;
                seenAt = pictures[i].at;
            }
        }
        if (rise < 4.0) {
            std::printf("flash %2d at %7.3f s of music: not seen\n", k, musicTime);
            continue;
        }
        differences.push_back((seenAt - heardAt) * 1e3);
        std::printf("flash %2d at %7.3f s of music: picture minus sound %+7.1f ms\n", k, musicTime, differences.back());
    }
    if (differences.empty()) {
        std::fprintf(stderr, "av_watch: no flash seen\n");
        return 1;
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < pictures.size(); ++i) gaps.push_back((pictures[i].at - pictures[i - 1].at) * 1e3);
    std::printf("picture minus sound over %zu flashes: median %+.1f ms, p10 %+.1f ms, p90 %+.1f ms "
                "(screen updates: median %.1f ms apart)\n",
                differences.size(), percentile(differences, 0.5), percentile(differences, 0.1),
                percentile(differences, 0.9), gaps.empty() ? 0.0 : percentile(gaps, 0.5));
    return 0;
}
