// What the track lanes cost the CPU per frame: a whole tools-UI frame with the
// lanes panel at 1280x720 showing eight of the show's tracks (the camera's five
// and the first overlay's three) over the soundtrack's waveform, with a loop
// set and the play head moving through the show. Each iteration is one frame:
// ImGui::NewFrame, the editor's panel, ImGui::Render (which finishes the draw
// lists). No GL: the default font atlas is built on the CPU and never uploaded.
//   cmake --build <build> --target data lanes_bench
//   <build>/bench/lanes_bench --benchmark_repetitions=5
// The target is under 1 ms a frame. The time column is each frame's wall time
// and "max_us" the slowest of a run; "cpu_us", "cpu_p99_us" and "cpu_max_us"
// (mean, 99th percentile, slowest) come from the thread's CPU clock, which
// leaves out time the core spent elsewhere (on a busy machine the wall maximum
// is mostly preemption). "first_cpu_us": the frame that opens the panel.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "bench/lib/tools_ui_bench.h"
#include "studio/track_editor.h"
#include "sync/track_names.h"

namespace {

constexpr double kShowSeconds = 132.0;       // the soundtrack's length
constexpr double kPeakSeconds = 256.0 / audio::kSampleRate;  // one waveform block: the studio reads blockPeaks(256)
constexpr double kHeadFrom = 20.0, kHeadTo = 110.0;
constexpr double kFrameSeconds = 1.0 / 60.0;

// Loudness blocks for the whole soundtrack (random, as a stand-in for the decoded music).
std::vector<float> wavePeaks() {
    std::vector<float> peaks(std::size_t(kShowSeconds / kPeakSeconds));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> loudness(0.0f, 1.0f);
    for (float& peak : peaks) peak = loudness(random);
    return peaks;
}

// Frames of the panel with eight lanes; `zoom` widens the default 8 s window.
void eightLanes(benchmark::State& state, double zoom) {
    ShowTracks show;
    if (!show.device || !show.anyKeys) {
        state.SkipWithError("no show tracks: build the 'data' target first");
        return;
    }
    UiContext ui;
    TrackEditor editor(*show.device, StudioGrid{});
    std::vector<int> tracks;
    for (int t = 0; t < 5; ++t) tracks.push_back(kCameraTracks + t);
    for (int t = 0; t < 3; ++t) tracks.push_back(kOverlayTracks + t);
    editor.pickTracks(tracks);
    editor.toggleView(EditorView::Lanes);
    const double span = editor.zoomLanes(zoom);

    const std::vector<float> peaks = wavePeaks();
    EditorFrame frame;
    frame.endSeconds = kShowSeconds;
    frame.loopShown = true;
    frame.looping = true;
    frame.loopIn = 48.0;
    frame.loopOut = 56.0;
    frame.peaks = &peaks;
    frame.secondsPerPeak = kPeakSeconds;

    auto drawFrame = [&](double head) {
        frame.seconds = head;
        ImGui::NewFrame();
        editor.drawPanel(frame, false);
        ImGui::Render();
    };
    // The frame that opens the panel creates its window and grows the draw
    // lists' buffers: a one-off, reported apart from the running frames.
    const double firstStart = threadCpuSeconds();
    drawFrame(kHeadFrom);
    const double firstCpu = threadCpuSeconds() - firstStart;

    double head = kHeadFrom;
    double slowest = 0.0;
    std::vector<double> cpu;
    cpu.reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        drawFrame(head);
        const double cpuTook = threadCpuSeconds() - cpuStart;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        slowest = std::max(slowest, took);
        cpu.push_back(cpuTook);
        head += kFrameSeconds;
        if (head > kHeadTo) head = kHeadFrom;
    }
    const ImDrawData* drawn = ImGui::GetDrawData();
    state.counters["max_us"] = slowest * 1e6;
    reportCpuTimes(state, cpu);
    state.counters["first_cpu_us"] = firstCpu * 1e6;
    state.counters["span_s"] = span;
    state.counters["vertices"] = drawn ? double(drawn->TotalVtxCount) : 0.0;
}

BENCHMARK_CAPTURE(eightLanes, default_zoom, 1.0)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(eightLanes, whole_show, kShowSeconds / 8.0)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
