// The audio module on Linux and Windows: libmpg123 decodes the whole file when the stream
// is created; SDL 1.2 audio plays it from its own thread.
//
// What is being heard: every buffer SDL asks for is assumed to play over the
// time until SDL asks for the next one. The position is the bytes handed out
// before the latest buffer plus the part of that buffer whose playing time has
// passed, never less than a position already reported. Without a device the
// stream "plays" on the monotonic clock alone.
//
// One stream plays at a time. A stream that is not playing (paused, set while
// paused, or never started) holds one byte: it reports that byte and plays on
// from it. Pausing takes the byte being heard and drops the rest of the latest
// buffer, so resuming continues exactly where the sound stopped.
#include "platform/audio.h"

#include <SDL/SDL.h>
#include <mpg123.h>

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
#include "platform/regular_file.h"

namespace {

constexpr int kRate = audio::kSampleRate;
constexpr int kBytesPerFrame = int(audio::kBytesPerSample);
constexpr double kBytesPerSecond = audio::kBytesPerSecond;
constexpr Uint16 kDeviceBufferFrames = 1024;

struct StreamData {
    std::vector<Uint8> pcm;  // 44100 Hz, 16-bit signed, stereo, interleaved
    bool loop = false;
    std::uint64_t held = 0;  // the byte reported and played on from while it is not playing
};

// Playback state shared with SDL's audio thread; guarded by SDL_LockAudio when
// a device is open.
struct Playback {
    StreamData* stream = nullptr;
    audio::Stream handle = 0;
    bool playing = false;
    std::uint64_t cursor = 0;        // next byte of pcm to hand out
    std::uint64_t handedBefore = 0;  // unwrapped stream bytes handed out before the latest buffer
    std::uint64_t latestBytes = 0;   // stream bytes in the latest buffer
    double latestAt = 0.0;           // when SDL asked for the latest buffer
    std::uint64_t reported = 0;      // highest unwrapped position reported since the last seek
};

bool deviceOpen = false;
bool muted = false;  // init(0) asked for no sound: no device until shutdown()
std::map<audio::Stream, std::unique_ptr<StreamData>> streams;
audio::Stream nextHandle = 1;
Playback playback;

// A file decoded ahead on a thread of its own (prefetchFile) until a stream
// takes it; destroying it waits for the thread.
struct Prefetch {
    std::string path;
    std::vector<Uint8> pcm;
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
    std::vector<Uint8> pcm;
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

class AudioLock {
public:
    AudioLock() {
        if (deviceOpen) SDL_LockAudio();
    }
    ~AudioLock() {
        if (deviceOpen) SDL_UnlockAudio();
    }
};

void fillBuffer(void*, Uint8* out, int length) {
    Playback& p = playback;
    std::uint64_t handed = 0;
    std::size_t written = 0;
    if (p.playing && p.stream && !p.stream->pcm.empty()) {
        const std::vector<Uint8>& pcm = p.stream->pcm;
        while (written < std::size_t(length)) {
            if (p.cursor >= pcm.size()) {
                if (!p.stream->loop) break;
                p.cursor = 0;
            }
            std::size_t chunk = std::min<std::size_t>(length - written, pcm.size() - p.cursor);
            std::memcpy(out + written, pcm.data() + p.cursor, chunk);
            written += chunk;
            p.cursor += chunk;
            handed += chunk;
        }
    }
    std::memset(out + written, 0, std::size_t(length) - written);
    p.handedBefore += p.latestBytes;
    p.latestBytes = handed;
    p.latestAt = monotonicSeconds();
}

// Decodes the whole file into `pcm`. Only a regular file is opened, without
// waiting (a FIFO or a directory in its place is refused at once). Stops
// early, failing, once `cancelled` is set. On failure `error` says why.
bool decodeFile(const std::string& path, std::vector<Uint8>& pcm, std::string& error,
                const std::atomic<bool>* cancelled = nullptr) {
    static const bool libraryReady = mpg123_init() == MPG123_OK;
    error.clear();
    RegularFile file = openRegularFile(path.c_str());
    if (file.fd < 0) {
        error = "cannot open " + path + ": " + file.reason;
        return false;
    }
    mpg123_handle* decoder = nullptr;
    int status = 0;
    if (libraryReady) decoder = mpg123_new(nullptr, &status);
    if (!decoder) {
        closeRegularFile(file);
        error = "cannot decode " + path + ": the MP3 decoder cannot be started";
        return false;
    }
    // Every file comes out at the device's format, whatever it was encoded with.
    mpg123_param(decoder, MPG123_FORCE_RATE, kRate, 0);
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0);
    mpg123_format_none(decoder);
    mpg123_format(decoder, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // The decoder reads the descriptor that was checked; closing it stays ours.
    bool ok = mpg123_open_fd(decoder, file.fd) == MPG123_OK;
    bool stopped = false;
    if (ok) {
        Uint8 block[65536];
        for (;;) {
            if (cancelled && cancelled->load(std::memory_order_relaxed)) {
                ok = false;
                stopped = true;
                break;
            }
            size_t done = 0;
            int result = mpg123_read(decoder, block, sizeof block, &done);
            pcm.insert(pcm.end(), block, block + done);
            if (result == MPG123_DONE) break;
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
                ok = false;
                break;
            }
        }
        mpg123_close(decoder);
    }
    mpg123_delete(decoder);
    closeRegularFile(file);
    pcm.resize(pcm.size() / kBytesPerFrame * kBytesPerFrame);
    ok = ok && !pcm.empty();
    if (!ok) error = stopped ? "decoding of " + path + " given up" : "cannot decode " + path + " as MP3 audio";
    return ok;
}

StreamData* find(audio::Stream stream) {
    auto it = streams.find(stream);
    return it == streams.end() ? nullptr : it->second.get();
}

// Unwrapped bytes heard since the last seek reference, as described at the top.
std::uint64_t heardUnwrapped(double now) {
    Playback& p = playback;
    double elapsed = std::max(0.0, now - p.latestAt);
    std::uint64_t played = std::uint64_t(elapsed * kBytesPerSecond) / kBytesPerFrame * kBytesPerFrame;
    if (deviceOpen) played = std::min(played, p.latestBytes);  // a silent stream has no buffers
    else if (!p.playing) played = 0;
    return p.handedBefore + played;
}

// The byte of the playing stream `data` being heard now, wrapped when it
// loops and stopped at its end otherwise. Call with the audio lock held.
std::uint64_t heardPosition(const StreamData& data) {
    Playback& p = playback;
    std::uint64_t heard = std::max(heardUnwrapped(monotonicSeconds()), p.reported);
    p.reported = heard;
    std::uint64_t length = data.pcm.size();
    return data.loop ? heard % length : std::min(heard, length);
}

// Makes `data` the playing stream, heard from byte `from` (a whole frame, at
// most its length). The stream playing before keeps the byte it was heard at.
// Call with the audio lock held.
void startPlayback(audio::Stream handle, StreamData* data, std::uint64_t from) {
    Playback& p = playback;
    if (p.stream && p.handle != handle) p.stream->held = heardPosition(*p.stream);
    p = Playback{};
    p.stream = data;
    p.handle = handle;
    p.playing = true;
    p.cursor = from;
    p.handedBefore = from;
    p.reported = from;
    p.latestAt = monotonicSeconds();
}

}  // namespace

namespace audio {

bool init(int device, int frequency) {
    if (deviceOpen || muted) return true;
    if (device == 0) {
        muted = true;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = frequency == kRate ? frequency : kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = fillBuffer;
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {  // SDL converts if the device differs
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    deviceOpen = true;
    return true;
}

void prefetchFile(const std::string& path) {
    prefetched = std::make_unique<Prefetch>();  // one that was not taken is finished and dropped
    Prefetch& ahead = *prefetched;
    ahead.path = path;
    ahead.thread = std::thread([&ahead] {
        runThisThreadInBackground();
        std::string error;
        ahead.ok = decodeFile(ahead.path, ahead.pcm, error);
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
        decoded = decodeFile(path, data->pcm, error);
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
        job.ok = decodeFile(job.path, job.pcm, job.error, &job.cancelled);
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
    {
        AudioLock lock;
        if (playback.handle != stream || restart) startPlayback(stream, data, restart ? 0 : data->held);
    }
    if (deviceOpen) SDL_PauseAudio(0);
    return true;
}

bool channelPause(Stream stream) {
    StreamData* data = find(stream);
    if (!data) return false;
    AudioLock lock;
    if (playback.handle != stream) return true;  // not playing: it already holds its byte
    data->held = heardPosition(*data);
    // The callback hands out silence from now on; what the latest buffer had
    // left is not played again, as the stream resumes from `held`.
    playback = Playback{};
    return true;
}

bool channelSetPosition(Stream stream, std::uint64_t bytePosition) {
    StreamData* data = find(stream);
    if (!data || bytePosition > data->pcm.size()) return false;
    bytePosition -= bytePosition % kBytesPerFrame;
    AudioLock lock;
    // Not playing: it holds the byte, its end too (a looping stream plays on
    // from its start), so a stream paused at its end reads its end.
    if (playback.handle != stream) {
        data->held = bytePosition;
        return true;
    }
    Playback& p = playback;
    p.cursor = bytePosition;
    p.handedBefore = bytePosition;
    p.latestBytes = 0;
    p.latestAt = monotonicSeconds();
    p.reported = bytePosition;
    return true;
}

std::uint64_t channelGetPosition(Stream stream) {
    StreamData* data = find(stream);
    if (!data || data->pcm.empty()) return 0;
    AudioLock lock;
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
    // The main thread alone changes a stream's samples; the output thread only reads them.
    const std::size_t values = data->pcm.size() / sizeof(Sint16);
    const std::size_t perBlock = std::size_t(samplesPerBlock) * 2;  // two channels
    peaks.reserve((values + perBlock - 1) / perBlock);
    for (std::size_t first = 0; first < values; first += perBlock) {
        const std::size_t last = std::min(values, first + perBlock);
        int loudest = 0;
        for (std::size_t i = first; i < last; ++i) {
            Sint16 value;
            std::memcpy(&value, data->pcm.data() + i * sizeof value, sizeof value);
            loudest = std::max(loudest, std::abs(int(value)));
        }
        peaks.push_back(std::min(1.0f, float(loudest) / 32767.0f));
    }
    return peaks;
}

void update(int) {}

void streamFree(Stream stream) {
    auto it = streams.find(stream);
    if (it == streams.end()) return;
    {
        AudioLock lock;
        if (playback.handle == stream) playback = Playback{};
    }
    streams.erase(it);
}

void shutdown() {
    // Decodings still running are given up (each stops within a block).
    decodes.clear();
    givenUp.clear();
    muted = false;
    if (!deviceOpen) return;
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceOpen = false;
}

}  // namespace audio
