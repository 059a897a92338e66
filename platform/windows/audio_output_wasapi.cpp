// The sound output on Windows: a shared-mode WASAPI stream on the default
// render device, fed from a thread of its own that also owns every COM
// object (a multithreaded apartment of its own, whatever the main thread's).
//
// What is heard is the device's own clock (IAudioClock): the stream position
// of the sample playing through the speakers, with the performance-counter
// time it was read at. The thread reads it after each buffer it fills (every
// kPeriod); in between, the main thread carries it on at the stream's rate
// from that time.
//
// A play, a seek or a stop never waits on the device: the thread takes the
// new position for its next write, and what the device already holds plays
// out first (at most kBufferSeconds). The frame at which the new sound
// starts in the stream is known exactly (everything written before it), so
// the clock's position minus that frame is the part of the new sound heard.
// Between plays the thread writes silence, so the stream never stops.
#include "platform/common/audio_output.h"

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio.h"
#include "platform/clock.h"

namespace {

constexpr std::uint64_t kBytesPerFrame = audio::kBytesPerSample;
constexpr double kBufferSeconds = 0.05;
constexpr DWORD kPeriodMilliseconds = 5;
constexpr REFERENCE_TIME kHundredNanosecondsPerSecond = 10000000;

std::thread renderer;
std::mutex mutex;  // guards what follows
std::condition_variable started;
enum class Opening { none, running, failed } opening = Opening::none;
bool quitting = false;
bool lost = false;
const std::vector<std::uint8_t>* pcm = nullptr;
bool loop = false;
bool playing = false;
bool restartPending = false;  // a play or stop the thread has not yet taken
std::uint64_t from = 0;        // the byte the current play started at
std::uint64_t cursor = 0;      // the next byte of pcm to write
std::uint64_t startFrame = 0;  // the stream frame at which the current play's sound starts
bool startKnown = false;
// The device clock's last reading: the stream frame heard, and when.
double heardFrame = 0.0;
double heardAt = 0.0;
bool clockRead = false;

template <typename T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

struct Device {
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    IAudioClock* clock = nullptr;
    UINT32 bufferFrames = 0;
    UINT64 clockFrequency = 1;
    ~Device() {
        if (client) client->Stop();
        release(clock);
        release(render);
        release(client);
        release(device);
        release(enumerator);
    }
    bool open() {
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                    reinterpret_cast<void**>(&enumerator))))
            return false;
        if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device))) return false;
        if (FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client))))
            return false;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = audio::kSampleRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = audio::kSampleRate * 4;
        // The device mixes at its own rate and format; Windows converts.
        const DWORD flags = AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
        if (FAILED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags,
                                      REFERENCE_TIME(kBufferSeconds * kHundredNanosecondsPerSecond), 0, &format,
                                      nullptr)))
            return false;
        if (FAILED(client->GetBufferSize(&bufferFrames))) return false;
        if (FAILED(client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render)))) return false;
        if (FAILED(client->GetService(__uuidof(IAudioClock), reinterpret_cast<void**>(&clock)))) return false;
        if (FAILED(clock->GetFrequency(&clockFrequency)) || clockFrequency == 0) return false;
        return true;
    }
};

// Fills what the device has room for; false when the device is gone.
bool fill(Device& out, std::uint64_t& framesWritten) {
    UINT32 padding = 0;
    if (FAILED(out.client->GetCurrentPadding(&padding))) return false;
    const UINT32 room = out.bufferFrames - std::min(padding, out.bufferFrames);
    if (room == 0) return true;
    BYTE* data = nullptr;
    if (FAILED(out.render->GetBuffer(room, &data))) return false;
    std::size_t size = 0;
    const std::size_t wanted = std::size_t(room) * kBytesPerFrame;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (restartPending) {
            restartPending = false;
            startFrame = framesWritten;
            startKnown = true;
        }
        while (playing && pcm && size < wanted) {
            if (cursor >= pcm->size()) {
                if (!loop) break;
                cursor = 0;
            }
            const std::size_t chunk = std::min<std::size_t>(wanted - size, pcm->size() - cursor);
            std::memcpy(data + size, pcm->data() + cursor, chunk);
            size += chunk;
            cursor += chunk;
        }
    }
    std::memset(data + size, 0, wanted - size);
    if (FAILED(out.render->ReleaseBuffer(room, 0))) return false;
    framesWritten += room;
    return true;
}

// Reads the device clock into heardFrame/heardAt; false when the device is gone.
bool readClock(Device& out) {
    UINT64 position = 0, counter = 0;
    if (FAILED(out.clock->GetPosition(&position, &counter))) return false;
    // The counter time is the performance counter's, in 100-nanosecond units:
    // the monotonic clock's time base.
    const double at = double(counter) / double(kHundredNanosecondsPerSecond);
    std::lock_guard<std::mutex> lock(mutex);
    heardFrame = double(position) / double(out.clockFrequency) * audio::kSampleRate;
    heardAt = at;
    clockRead = true;
    return true;
}

void renderLoop() {
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    {
        Device out;
        bool ok = out.open();
        std::uint64_t framesWritten = 0;
        ok = ok && fill(out, framesWritten) && SUCCEEDED(out.client->Start());
        {
            std::lock_guard<std::mutex> lock(mutex);
            opening = ok ? Opening::running : Opening::failed;
        }
        started.notify_all();
        while (ok) {
            Sleep(kPeriodMilliseconds);
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (quitting) break;
            }
            if (!fill(out, framesWritten) || !readClock(out)) {
                std::lock_guard<std::mutex> lock(mutex);
                lost = true;
                break;
            }
        }
    }
    if (com) CoUninitialize();
}

}  // namespace

namespace audio_output {

bool open() {
    if (renderer.joinable()) return true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        opening = Opening::none;
        quitting = lost = playing = restartPending = startKnown = clockRead = false;
        pcm = nullptr;
    }
    renderer = std::thread(renderLoop);
    std::unique_lock<std::mutex> lock(mutex);
    started.wait(lock, [] { return opening != Opening::none; });
    if (opening == Opening::running) return true;
    lock.unlock();
    renderer.join();
    return false;
}

void close() {
    if (!renderer.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
    }
    renderer.join();
}

bool isOpen() { return renderer.joinable(); }

bool connected() {
    std::lock_guard<std::mutex> lock(mutex);
    return renderer.joinable() && !lost;
}

void play(const std::vector<std::uint8_t>& samples, bool loops, std::uint64_t fromByte) {
    std::lock_guard<std::mutex> lock(mutex);
    pcm = &samples;
    loop = loops;
    from = cursor = fromByte;
    playing = true;
    restartPending = true;
    startKnown = false;
}

void stop() {
    std::lock_guard<std::mutex> lock(mutex);
    playing = false;
    pcm = nullptr;
    restartPending = true;
    startKnown = false;
}

std::uint64_t heardReport() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!startKnown || !clockRead || lost) return from;
    const double frame = heardFrame + std::max(0.0, monotonicSeconds() - heardAt) * audio::kSampleRate;
    const double since = frame - double(startFrame);
    return from + (since > 0.0 ? std::uint64_t(since) * kBytesPerFrame : 0);
}

}  // namespace audio_output
