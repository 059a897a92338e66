// The audio module on Linux and Windows: libmpg123 decodes the whole file when
// the stream is created (audio_decode.cpp); the system's sound output
// (audio_output.h) plays it and says which byte is being heard; the module
// reports that, never backwards. Without a device the stream "plays" on the
// monotonic clock alone.
//
// A device lost during playback (unplugged, the sound server gone): the
// stream plays on silently on the monotonic clock from the byte last heard,
// so the show neither stops nor jumps, and update() opens the default output
// again every kReopenSeconds; once one opens, the sound comes back at the
// byte the clock has reached.
//
// One stream plays at a time. A stream that is not playing (paused, set while
// paused, or never started) holds one byte: it reports that byte and plays on
// from it. Pausing takes the byte being heard and drops what the device still
// holds, so resuming continues exactly where the sound stopped.
#include "platform/audio.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/background_thread.h"
#include "platform/clock.h"
#include "platform/common/audio_decode.h"
#include "platform/common/audio_output.h"

namespace {

constexpr std::uint64_t kBytesPerFrame = audio::kBytesPerSample;
constexpr double kBytesPerSecond = audio::kBytesPerSecond;
constexpr double kReopenSeconds = 2.0;
struct StreamData {
    std::vector<std::uint8_t> pcm;  // 44100 Hz, 16-bit signed, stereo, interleaved
    bool loop = false;
    std::uint64_t held = 0;  // the byte reported and played on from while it is not playing
};

// The stream playing now (handle 0: none).
struct Playback {
    StreamData* stream = nullptr;
    audio::Stream handle = 0;
    bool audible = false;  // through the output; otherwise silently on the monotonic clock
    // Silent: the byte played from and when.
    std::uint64_t from = 0;
    double startedAt = 0.0;
    std::uint64_t lastHeard = 0;  // unwrapped, the last byte reported (audible: the highest)
};

bool muted = false;      // init(0) asked for no sound: no device until shutdown()
bool lost = false;       // the device was lost during the run: update() opens one again
double lostCheckAt = 0;  // when update() tries next
std::map<audio::Stream, std::unique_ptr<StreamData>> streams;
audio::Stream nextHandle = 1;
Playback playback;

// A file decoded ahead on a thread of its own (prefetchFile) until a stream
// takes it; destroying it waits for the thread.
struct Prefetch {
    std::string path;
    std::vector<std::uint8_t> pcm;
    bool ok = false;
    std::thread thread;
    ~Prefetch() {
        if (thread.joinable()) thread.join();
    }
};
std::unique_ptr<Prefetch> prefetched;

// A file decoded on a thread of its own for a stream that is to replace a
// playing one (streamDecodeStart), so that the caller never waits for it. The
// thread fills `pcm`, `ok` and `error`, then sets `finished`; the main thread
// reads them only after seeing `finished`. Destroying it asks the thread to
// stop and waits for it, which takes at most one block of decoding.
struct BackgroundDecode {
    std::string path;
    bool loop = false;
    std::vector<std::uint8_t> pcm;
    bool ok = false;
    std::string error;
    std::atomic<bool> finished{false};
    std::atomic<bool> cancelled{false};
    std::thread thread;
    ~BackgroundDecode() {
        cancelled = true;
        if (thread.joinable()) thread.join();
    }
};
std::map<audio::PendingStream, std::unique_ptr<BackgroundDecode>> decodes;
audio::PendingStream nextPending = 1;
// Decodes given up while their thread still ran: dropped once it has ended,
// so that giving one up never waits.
std::vector<std::unique_ptr<BackgroundDecode>> givenUp;

void dropEndedDecodes() {
    givenUp.erase(std::remove_if(givenUp.begin(), givenUp.end(),
                                 [](const std::unique_ptr<BackgroundDecode>& d) { return d->finished.load(); }),
                  givenUp.end());
}

StreamData* find(audio::Stream stream) {
    auto it = streams.find(stream);
    return it == streams.end() ? nullptr : it->second.get();
}

bool deviceOpen() { return audio_output::isOpen(); }

// Plays the playing stream silently on the monotonic clock from byte `from`.
void playSilently(std::uint64_t from) {
    playback.audible = false;
    playback.from = from;
    playback.startedAt = monotonicSeconds();
    playback.lastHeard = from;
}

// Plays the playing stream through the output from byte `from` (a whole
// frame, at most its length).
void playThroughOutput(std::uint64_t from) {
    Playback& p = playback;
    StreamData& data = *p.stream;
    const std::uint64_t length = data.pcm.size();
    // At its end a stream that does not loop has nothing left to play.
    if (from >= length && !data.loop) {
        audio_output::stop();
        playSilently(from);
        return;
    }
    audio_output::play(data.pcm, data.loop, from % length);
    p.audible = true;
    p.from = from - from % length;  // what the output's unwrapped bytes count on from
    p.lastHeard = from;
}

// The output went away: the stream plays on silently from the byte last heard.
void loseOutput() {
    audio_output::close();
    lost = true;
    lostCheckAt = monotonicSeconds() + kReopenSeconds;
    if (playback.handle && playback.audible) playSilently(playback.lastHeard);
}

// Unwrapped bytes of the playing stream heard now, as described at the top.
std::uint64_t heardUnwrapped() {
    Playback& p = playback;
    if (p.audible && !audio_output::connected()) loseOutput();
    if (!p.audible) {
        const double elapsed = std::max(0.0, monotonicSeconds() - p.startedAt);
        return p.from + std::uint64_t(elapsed * kBytesPerSecond) / kBytesPerFrame * kBytesPerFrame;
    }
    const std::uint64_t report = p.from + audio_output::heardReport();
    p.lastHeard = std::max(p.lastHeard, report / kBytesPerFrame * kBytesPerFrame);
    return p.lastHeard;
}

// The byte of the playing stream `data` being heard now, wrapped when it
// loops and stopped at its end otherwise.
std::uint64_t heardPosition(const StreamData& data) {
    const std::uint64_t heard = heardUnwrapped();
    const std::uint64_t length = data.pcm.size();
    return data.loop ? heard % length : std::min(heard, length);
}

// Makes `data` the playing stream, heard from byte `from` (a whole frame, at
// most its length). The stream playing before keeps the byte it was heard at.
void startPlayback(audio::Stream handle, StreamData* data, std::uint64_t from) {
    Playback& p = playback;
    if (p.stream && p.handle != handle) p.stream->held = heardPosition(*p.stream);
    p = Playback{};
    p.stream = data;
    p.handle = handle;
    if (deviceOpen())
        playThroughOutput(from);
    else
        playSilently(from);
}

void stopPlayback() {
    if (playback.audible && deviceOpen()) audio_output::stop();
    playback = Playback{};
}

}  // namespace

namespace audio {

bool init(int device, int frequency) {
    (void)frequency;  // every stream is decoded to kSampleRate, and the device opened at it
    if (deviceOpen() || muted) return true;
    if (device == 0) {
        muted = true;
        return true;
    }
    return audio_output::open();
}

void prefetchFile(const std::string& path) {
    prefetched = std::make_unique<Prefetch>();  // one that was not taken is finished and dropped
    Prefetch& ahead = *prefetched;
    ahead.path = path;
    ahead.thread = std::thread([&ahead] {
        runThisThreadInBackground();
        std::string error;
        ahead.ok = decodeMp3File(ahead.path, ahead.pcm, error);
    });
}

Stream streamCreateFile(const std::string& path, std::uint32_t flags) {
    auto data = std::make_unique<StreamData>();
    bool decoded = false;
    if (prefetched && prefetched->path == path) {
        prefetched->thread.join();
        decoded = prefetched->ok;
        data->pcm = std::move(prefetched->pcm);
        prefetched.reset();
    } else {
        std::string error;
        decoded = decodeMp3File(path, data->pcm, error);
    }
    if (!decoded) return 0;
    data->loop = (flags & kSampleLoop) != 0;
    Stream handle = nextHandle++;
    streams[handle] = std::move(data);
    return handle;
}

PendingStream streamDecodeStart(const std::string& path, std::uint32_t flags) {
    dropEndedDecodes();
    auto decode = std::make_unique<BackgroundDecode>();
    BackgroundDecode& job = *decode;
    job.path = path;
    job.loop = (flags & kSampleLoop) != 0;
    job.thread = std::thread([&job] {
        runThisThreadInBackground();
        job.ok = decodeMp3File(job.path, job.pcm, job.error, &job.cancelled);
        job.finished.store(true, std::memory_order_release);
    });
    const PendingStream pending = nextPending++;
    decodes[pending] = std::move(decode);
    return pending;
}

bool streamDecodeFinished(PendingStream pending, Stream& stream, std::string& error) {
    stream = 0;
    error.clear();
    auto it = decodes.find(pending);
    if (it == decodes.end()) {
        error = "no such decoding";
        return true;
    }
    BackgroundDecode& job = *it->second;
    if (!job.finished.load(std::memory_order_acquire)) return false;
    job.thread.join();  // it has finished: no wait
    if (job.ok) {
        auto data = std::make_unique<StreamData>();
        data->pcm = std::move(job.pcm);
        data->loop = job.loop;
        stream = nextHandle++;
        streams[stream] = std::move(data);
    } else {
        error = job.error;
    }
    decodes.erase(it);
    return true;
}

void streamDecodeCancel(PendingStream pending) {
    auto it = decodes.find(pending);
    if (it == decodes.end()) return;
    it->second->cancelled = true;
    givenUp.push_back(std::move(it->second));
    decodes.erase(it);
    dropEndedDecodes();
}

bool channelPlay(Stream stream, bool restart) {
    StreamData* data = find(stream);
    if (!data) return false;
    if (playback.handle != stream || restart) startPlayback(stream, data, restart ? 0 : data->held);
    return true;
}

bool channelPause(Stream stream) {
    StreamData* data = find(stream);
    if (!data) return false;
    if (playback.handle != stream) return true;  // not playing: it already holds its byte
    data->held = heardPosition(*data);
    // What the device still holds plays out; the stream resumes from `held`.
    stopPlayback();
    return true;
}

bool channelSetPosition(Stream stream, std::uint64_t bytePosition) {
    StreamData* data = find(stream);
    if (!data || bytePosition > data->pcm.size()) return false;
    bytePosition -= bytePosition % kBytesPerFrame;
    // Not playing: it holds the byte, its end too (a looping stream plays on
    // from its start), so a stream paused at its end reads its end.
    if (playback.handle != stream) {
        data->held = bytePosition;
        return true;
    }
    if (playback.audible)
        playThroughOutput(bytePosition);
    else
        playSilently(bytePosition);
    return true;
}

std::uint64_t channelGetPosition(Stream stream) {
    StreamData* data = find(stream);
    if (!data || data->pcm.empty()) return 0;
    if (playback.handle != stream) return data->held;
    return heardPosition(*data);
}

std::uint64_t channelGetLength(Stream stream) {
    StreamData* data = find(stream);
    return data ? data->pcm.size() : 0;
}

double channelBytes2Seconds(Stream stream, std::uint64_t bytePosition) {
    return find(stream) ? double(bytePosition) / kBytesPerSecond : 0.0;
}

std::vector<float> channelBlockPeaks(Stream stream, int samplesPerBlock) {
    std::vector<float> peaks;
    StreamData* data = find(stream);
    if (!data || samplesPerBlock < 1) return peaks;
    const std::size_t values = data->pcm.size() / sizeof(std::int16_t);
    const std::size_t perBlock = std::size_t(samplesPerBlock) * 2;  // two channels
    peaks.reserve((values + perBlock - 1) / perBlock);
    for (std::size_t first = 0; first < values; first += perBlock) {
        const std::size_t last = std::min(values, first + perBlock);
        int loudest = 0;
        for (std::size_t i = first; i < last; ++i) {
            std::int16_t value;
            std::memcpy(&value, data->pcm.data() + i * sizeof value, sizeof value);
            loudest = std::max(loudest, std::abs(int(value)));
        }
        peaks.push_back(std::min(1.0f, float(loudest) / 32767.0f));
    }
    return peaks;
}

// Notices a device lost between two position queries, and after a loss opens
// the default output again now and then.
void update(int) {
    if (deviceOpen()) {
        if (playback.audible && !audio_output::connected()) loseOutput();
        return;
    }
    if (!lost || monotonicSeconds() < lostCheckAt) return;
    lostCheckAt = monotonicSeconds() + kReopenSeconds;
    if (!audio_output::open()) return;
    lost = false;
    if (playback.handle) {
        StreamData& data = *playback.stream;
        const std::uint64_t heard = heardPosition(data);
        playThroughOutput(heard);
    }
}

void streamFree(Stream stream) {
    auto it = streams.find(stream);
    if (it == streams.end()) return;
    if (playback.handle == stream) stopPlayback();
    streams.erase(it);
}

void shutdown() {
    // Decodings still running are given up (each stops within a block).
    decodes.clear();
    givenUp.clear();
    muted = false;
    lost = false;
    if (playback.handle) stopPlayback();
    audio_output::close();
}

}  // namespace audio
