#pragma once

// What the benchmarks of the studio's tools UI (the lanes, the row grid)
// share: the show's tracks from the build's Data tree, an ImGui context as
// the studio sets it up less the GL, and the thread's CPU clock with the
// counters made from it.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "sync/sync_track.h"
#include "sync/track_names.h"

// The show's tracks as the player requests them, from the build's Data tree.
struct ShowTracks {
    SyncDevice* device = nullptr;
    bool anyKeys = false;

    ShowTracks() {
        const std::string base =
            (std::filesystem::path(EMBERWICK_BINARY_DIR) / "Data" / "Rocket" / "sync").string();
        device = createSyncDevice(base.c_str());
        if (!device) return;
        for (const char* name : kTrackNames) {
            const SyncTrack* track = getTrack(device, name);
            if (track && track->keyCount > 0) anyKeys = true;
        }
    }
    ~ShowTracks() { destroySyncDevice(device); }
    ShowTracks(const ShowTracks&) = delete;
    ShowTracks& operator=(const ShowTracks&) = delete;
};

// An ImGui context as the studio's tools UI sets it up, less the GL: the
// default font's atlas built in memory, a 1280x720 display, 60 frames a second.
struct UiContext {
    ImGuiContext* context;

    UiContext() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.Fonts->Build();
        io.Fonts->SetTexID(ImTextureID(intptr_t(1)));
        io.DisplaySize = ImVec2(1280.0f, 720.0f);
        io.DeltaTime = 1.0f / 60.0f;
    }
    ~UiContext() { ImGui::DestroyContext(context); }
    UiContext(const UiContext&) = delete;
    UiContext& operator=(const UiContext&) = delete;
};

// The calling thread's CPU time in seconds: what the frame cost this thread,
// without the time other processes held the core.
inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// "cpu_us", "cpu_p99_us" and "cpu_max_us": the mean, 99th percentile and
// slowest of the frames' CPU times (seconds).
inline void reportCpuTimes(benchmark::State& state, std::vector<double> cpu) {
    if (cpu.empty()) return;
    double total = 0.0;
    for (double c : cpu) total += c;
    std::sort(cpu.begin(), cpu.end());
    state.counters["cpu_us"] = total * 1e6 / double(cpu.size());
    state.counters["cpu_p99_us"] = cpu[cpu.size() * 99 / 100] * 1e6;
    state.counters["cpu_max_us"] = cpu.back() * 1e6;
}
