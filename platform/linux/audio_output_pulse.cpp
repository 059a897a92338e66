// The sound output on Linux: a PulseAudio playback stream (PipeWire serves the
// same protocol), fed from a thread of its own in blocks of kBlockFrames.
//
// What is heard is the sound server's own account: the bytes written since
// playback started minus the stream's latency, which the server reports
// (interpolated between its timing updates) as the time the written samples
// still need to reach the speaker: what waits in the stream's buffer and in
// the device.
//
// Between plays the thread writes silence, so the stream never runs dry: a
// sound server starts a stream that joins an idle device only once what the
// device was given ahead has played out (up to two seconds on a null sink),
// and that wait then falls on the opening of the output (before the player's
// loading screen), not on the music's start.
//
// A play, a seek or a stop never waits on the server: the writing thread
// takes the new position for its next block, and what the server already
// holds plays out first (at most kBufferSeconds and the device's latency).
// The latency the server reports counts that too, so the bytes written since
// the request minus the latency is still the part of the new sound that has
// been heard. (Dropping what it holds, a flush, would restart the stream,
// which on a device that renders ahead waits for as long again.)
#include "platform/common/audio_output.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio.h"

namespace {

constexpr std::uint64_t kBytesPerFrame = audio::kBytesPerSample;
// Small blocks keep short a request's wait and the time the server holds
// part of a block that is not counted as written yet (a block goes in
// pieces when the server has less room than the block), during which what
// is heard reads a little late.
constexpr std::size_t kBlockFrames = 128;  // 2.9 ms
// The stream's buffer: enough to ride out the writing thread waiting for a
// busy machine's cores (50 ms ran dry while software GL drew on both),
// small enough that a seek or a pause is soon heard (the server also adds
// its device's own latency).
constexpr double kBufferSeconds = 0.1;

pa_simple* server = nullptr;
std::thread writer;
std::mutex mutex;  // guards what follows
const std::vector<std::uint8_t>* pcm = nullptr;
bool loop = false;
bool playing = false;
bool quitting = false;
bool lost = false;
std::uint64_t from = 0;     // the byte the current play started at
std::uint64_t cursor = 0;   // the next byte of pcm to write
std::uint64_t written = 0;  // bytes written to the server since the play started
std::uint64_t generation = 0;

void writeLoop() {
    std::vector<std::uint8_t> block(kBlockFrames * kBytesPerFrame);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (quitting) return;
        // The next block, wrapped at the end when looping; silence after the
        // end otherwise, and while nothing plays.
        std::size_t size = 0;
        while (playing && pcm && size < block.size()) {
            if (cursor >= pcm->size()) {
                if (!loop) break;
                cursor = 0;
            }
            const std::size_t chunk = std::min<std::size_t>(block.size() - size, pcm->size() - cursor);
            std::memcpy(block.data() + size, pcm->data() + cursor, chunk);
            size += chunk;
            cursor += chunk;
        }
        // After the end of a stream that does not loop, the silence counts on,
        // so that what is heard reaches the end once the end has played.
        const std::size_t counted = playing && pcm ? block.size() : 0;
        std::memset(block.data() + size, 0, block.size() - size);
        size = block.size();
        const std::uint64_t taken = generation;
        lock.unlock();
        int error = 0;
        const bool ok = pa_simple_write(server, block.data(), size, &error) >= 0;
        lock.lock();
        if (!ok) {
            lost = true;
            return;
        }
        if (generation == taken) written += counted;
    }
}

// Leaves a new state for the writer. Call with the mutex held.
void request(bool play) {
    playing = play;
    written = 0;
    ++generation;  // a block being written now is of the old state
}

}  // namespace

namespace audio_output {

bool open() {
    if (server) return true;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, audio::kSampleRate, 2};
    pa_buffer_attr buffer;
    buffer.maxlength = std::uint32_t(-1);
    buffer.tlength = std::uint32_t(kBufferSeconds * audio::kBytesPerSecond) / kBytesPerFrame * kBytesPerFrame;
    buffer.prebuf = std::uint32_t(-1);
    buffer.minreq = std::uint32_t(-1);
    buffer.fragsize = std::uint32_t(-1);
    int error = 0;
    server = pa_simple_new(nullptr, "Emberwick", PA_STREAM_PLAYBACK, nullptr, "Soundtrack", &spec, nullptr, &buffer,
                           &error);
    if (!server) return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pcm = nullptr;
        playing = quitting = lost = false;
        written = 0;
    }
    writer = std::thread(writeLoop);
    return true;
}

void close() {
    if (!server) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
    }
    writer.join();  // a write under way ends within one block
    pa_simple_free(server);
    server = nullptr;
}

bool isOpen() { return server != nullptr; }

bool connected() {
    std::lock_guard<std::mutex> lock(mutex);
    return server && !lost;
}

void play(const std::vector<std::uint8_t>& samples, bool loops, std::uint64_t fromByte) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        pcm = &samples;
        loop = loops;
        from = cursor = fromByte;
        request(true);
    }
}

void stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        request(false);
        pcm = nullptr;
    }
}

std::uint64_t heardReport() {
    std::uint64_t start, sent;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (lost) return from;
        start = from;
        sent = written;
    }
    int error = 0;
    const pa_usec_t latency = pa_simple_get_latency(server, &error);
    if (latency == pa_usec_t(-1)) return start;
    const std::uint64_t waiting = std::uint64_t(double(latency) * 1e-6 * audio::kSampleRate) * kBytesPerFrame;
    return start + (sent > waiting ? sent - waiting : 0);
}

}  // namespace audio_output
