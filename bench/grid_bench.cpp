// What the row grid costs the CPU per frame: all 101 of the show's tracks as
// columns (as many as fit 1280 pixels drawn, the widths fitted to the values
// shown), 40 rows, the cursor row moving down the show at 60 frames a second.
// Each iteration is one tools-UI frame: ImGui::NewFrame, the grid,
// ImGui::Render (which finishes the draw lists). No GL: the default font
// atlas is built on the CPU and never uploaded.
//   cmake --build <build> --target data grid_bench
//   <build>/bench/grid_bench --benchmark_repetitions=5
// The target is under 1 ms a frame. "cpu_us", "cpu_p99_us" and "cpu_max_us"
// (mean, 99th percentile, slowest) come from the thread's CPU clock. The
// second case adds a block operation to each frame, as a key that biases
// every key in the 40 rows of all 101 tracks would (one undo step, taken
// back after the frame so the history does not grow): the edit and the frame
// that shows it.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/lib/tools_ui_bench.h"
#include "studio/row_grid.h"
#include "studio/row_grid_view.h"
#include "sync/music.h"

namespace {

constexpr int kRows = 40;
constexpr int kFromRow = 20 * 50 / 3, kToRow = 110 * 50 / 3;

void allTracks(benchmark::State& state, bool blockOperation) {
    ShowTracks show;
    if (!show.device || !show.anyKeys) {
        state.SkipWithError("no show tracks: build the 'data' target first");
        return;
    }
    UiContext ui;
    EditHistory history(*show.device);
    RowGrid grid(history);
    std::vector<int> every;
    for (int t = 0; t < kTrackCount; ++t) every.push_back(t);
    grid.showTracks(every);
    RowGridView view;
    RowGridFrame frame;
    frame.grid = &grid;
    frame.edits = &history;
    frame.lastRow = 125 * 50 / 3;
    frame.rowsPerSecond = kRowsPerSecond;

    int shown = 0;
    auto drawFrame = [&](int row) {
        frame.cursorRow = row;
        ImGui::NewFrame();
        // A window that holds the header and 40 rows, as wide as the display.
        const float line = std::floor(ImGui::GetTextLineHeight() + 2.0f);
        const ImVec2 size(1264.0f, line * float(kRows + 2) + 2.0f * ImGui::GetStyle().WindowPadding.y + 1.0f);
        ImGui::SetNextWindowPos(ImVec2(8.0f, 8.0f));
        ImGui::SetNextWindowSize(size);
        ImGui::Begin("##grid", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
        view.draw(frame);
        ImGui::End();
        ImGui::Render();
        shown = view.rowsShown();
    };
    // A new window has its size from its second frame on.
    drawFrame(kFromRow);
    drawFrame(kFromRow);
    if (shown != kRows) {
        state.SkipWithError(("the window shows " + std::to_string(shown) + " rows, not 40").c_str());
        return;
    }

    int row = kFromRow;
    std::vector<double> cpu;
    cpu.reserve(std::size_t(state.max_iterations));
    std::string message;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        if (blockOperation) {
            grid.clearSelection();
            grid.placeCursorOn(0);
            grid.goToRow(row, row - kRows / 2, frame.lastRow, false);
            grid.stepColumn(kTrackCount, row - kRows / 2, true);
            grid.goToRow(row - kRows / 2, row + kRows / 2, frame.lastRow, true);
            grid.bias(row, 1, message);
            grid.clearSelection();
        }
        drawFrame(row);
        const double cpuTook = threadCpuSeconds() - cpuStart;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(cpuTook);
        if (blockOperation) history.undo();
        (void)history.takeChangedTracks();
        if (++row > kToRow) row = kFromRow;
    }
    reportCpuTimes(state, cpu);
    const ImDrawData* drawn = ImGui::GetDrawData();
    state.counters["vertices"] = drawn ? double(drawn->TotalVtxCount) : 0.0;
}

BENCHMARK_CAPTURE(allTracks, frame, false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(allTracks, bias_and_frame, true)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
