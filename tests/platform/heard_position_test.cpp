// The music clock against the sound server itself: a soundtrack of clicks
// plays through the audio module to the test's PulseAudio (test.sh starts it
// with a null sink, "show", and names it in PULSE_SERVER) while the sink's
// monitor is recorded. The server stamps each recorded sample with the time
// it was played (the read's time minus the recording's latency, which the
// server reports); the clock must have reached each click's byte at the
// moment the server played that click.
#include <gtest/gtest.h>
#include <pulse/simple.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "support/click_track.h"

namespace {

constexpr double kClicks[] = {0.5, 0.9, 1.3, 1.7, 2.1, 2.5, 2.9, 3.3};
constexpr double kTrackSeconds = 3.6;
// What the heard clock may differ from the server by: the median within a
// few milliseconds, each click within a frame at 60 Hz (the server's timing
// updates and the recording's own account of its latency each add a little).
constexpr double kMedianToleranceSeconds = 0.005;
constexpr double kWorstToleranceSeconds = 0.016;

// Records the sink's monitor on a thread of its own: every sample, and for
// each read the monotonic time at which its last sample was played.
class MonitorRecording {
public:
    bool start() {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, click_track::kRate, 2};
        // Reads of about 5 ms, so that each read's time is close to its samples'.
        pa_buffer_attr attributes{};
        attributes.maxlength = std::uint32_t(-1);
        attributes.fragsize = 220 * 4;
        int error = 0;
        pulse_ = pa_simple_new(nullptr, "heard_position_test", PA_STREAM_RECORD, "show.monitor", "monitor", &spec,
                               nullptr, &attributes, &error);
        if (!pulse_) return false;
        thread_ = std::thread([this] {
            std::vector<std::int16_t> block(220 * 2);
            while (!stop_) {
                if (pa_simple_read(pulse_, block.data(), block.size() * sizeof(std::int16_t), nullptr) < 0) break;
                const double readAt = monotonicSeconds();
                const pa_usec_t latency = pa_simple_get_latency(pulse_, nullptr);
                samples_.insert(samples_.end(), block.begin(), block.end());
                // Where the recording's frame 0 was played, by this read.
                starts_.push_back(readAt - double(latency) * 1e-6 - double(samples_.size() / 2) / click_track::kRate);
            }
        });
        return true;
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (pulse_) pa_simple_free(pulse_);
        pulse_ = nullptr;
    }
    ~MonitorRecording() { stop(); }

    // The monotonic time at which recorded frame `frame` was played: the
    // median of every read's say.
    double playedAt(std::uint64_t frame) const {
        std::vector<double> starts = starts_;
        std::nth_element(starts.begin(), starts.begin() + long(starts.size() / 2), starts.end());
        return starts[starts.size() / 2] + double(frame) / click_track::kRate;
    }
    const std::vector<std::int16_t>& samples() const { return samples_; }

private:
    pa_simple* pulse_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::vector<std::int16_t> samples_;
    std::vector<double> starts_;
};

TEST(HeardPosition, TheClockReachesEachClickWhenTheSoundServerPlaysIt) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "no sound server (test.sh starts one and names it in PULSE_SERVER)";
    std::string folder = (std::filesystem::temp_directory_path() / "emberwick_heard_XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string track = folder + "/clicks.mp3";
    ASSERT_TRUE(click_track::write(track, kTrackSeconds, std::vector<double>(std::begin(kClicks), std::end(kClicks))));

    ASSERT_TRUE(audio::init(1, 44100));
    const audio::Stream stream = audio::streamCreateFile(track, audio::kStreamPrescan);
    ASSERT_NE(stream, 0u);
    const std::vector<std::uint64_t> clickFrames = click_track::onsets(audio::channelBlockPeaks(stream, 1));
    ASSERT_EQ(clickFrames.size(), std::size(kClicks));

    // A null sink that was idle has rendered silence up to two seconds ahead:
    // a stream that joins it is first heard when that has played out, and the
    // latency the server reports is right only from then on (the player opens
    // its device before the loading screen). The output is given that time.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    MonitorRecording monitor;
    ASSERT_TRUE(monitor.start());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the recording under way
    ASSERT_TRUE(audio::channelPlay(stream, true));
    ASSERT_TRUE(audio::channelSetPosition(stream, 0));
    // Asked as a frame loop would, every millisecond or so: when the clock
    // reached each click's byte.
    std::vector<double> reachedAt(clickFrames.size(), 0.0);
    std::uint64_t previous = 0;
    const double startedAt = monotonicSeconds();
    while (monotonicSeconds() - startedAt < kTrackSeconds + 0.5) {
        const double before = monotonicSeconds();
        const std::uint64_t position = audio::channelGetPosition(stream);
        const double after = monotonicSeconds();
        ASSERT_GE(position, previous);
        for (std::size_t i = 0; i < clickFrames.size(); ++i) {
            if (reachedAt[i] == 0.0 && position >= clickFrames[i] * audio::kBytesPerSample) {
                // The clock reads what is heard at the moment of the call: carry
                // it back to the moment the click's byte was reached.
                const double beyond = double(position - clickFrames[i] * audio::kBytesPerSample) / audio::kBytesPerSecond;
                reachedAt[i] = (before + after) / 2 - beyond;
            }
        }
        previous = position;
        std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
    monitor.stop();
    audio::streamFree(stream);
    audio::shutdown();
    std::filesystem::remove_all(folder);

    const std::vector<std::int16_t>& recorded = monitor.samples();
    const std::vector<std::uint64_t> heardFrames =
        click_track::onsets(click_track::loudness(recorded.data(), recorded.size() / 2));
    ASSERT_EQ(heardFrames.size(), clickFrames.size()) << "every click is heard once";
    std::vector<double> errors;
    for (std::size_t i = 0; i < clickFrames.size(); ++i) {
        ASSERT_GT(reachedAt[i], 0.0) << "click " << i << " never reached";
        errors.push_back(reachedAt[i] - monitor.playedAt(heardFrames[i]));
        std::printf("click %zu: the clock reached it %+.2f ms from when the server played it\n", i, errors.back() * 1e3);
    }
    std::vector<double> sorted = errors;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[sorted.size() / 2], 0.0, kMedianToleranceSeconds) << "median";
    EXPECT_LE(std::max(std::fabs(sorted.front()), std::fabs(sorted.back())), kWorstToleranceSeconds) << "worst";
}

}  // namespace
