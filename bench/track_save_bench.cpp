// What the studio's save costs: every one of the show's 101 tracks edited and
// saved, each file atomically, into a copy of the build's Data/Rocket; once
// into the .track files alone and once into the choreography text as well (a
// copy of the text the build's record names, with a record naming the copy).
//   cmake --build <build> --target data track_save_bench
//   <build>/bench/track_save_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// A save waits for the disk (every file and its folder are flushed), so the
// figures are wall-clock time and depend on the disk under the temporary
// directory more than on the processor.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/demo_main.h"
#include "studio/edit_history.h"
#include "studio/track_files.h"
#include "sync/choreography.h"
#include "sync/sync_track.h"
#include "sync/track_names.h"

namespace fs = std::filesystem;

namespace {

// A copy of the build's track files, and with `withText` of its choreography
// text, in a folder of its own that is the current directory while the copy
// lives (the track base path and the recovery file are relative).
class ShowCopy {
public:
    ShowCopy(bool withText, std::string& error) {
        const fs::path trackFolder = fs::path(kTrackBasePath).parent_path();
        const fs::path built = fs::path(EMBERWICK_BINARY_DIR) / trackFolder;
        if (!fs::is_directory(built)) {
            error = "no " + built.string() + ": build the 'data' target first";
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "track_save_bench_XXXXXX").string();
        if (!mkdtemp(&pattern[0])) {
            error = "cannot make a folder in " + fs::temp_directory_path().string();
            return;
        }
        dir = pattern;
        fs::create_directories(dir / trackFolder);
        for (const fs::directory_entry& entry : fs::directory_iterator(built))
            if (entry.path().extension() == ".track") fs::copy_file(entry.path(), dir / trackFolder / entry.path().filename());
        if (withText) {
            std::string textPath;
            if (!readChoreographyRecord(built.string(), textPath, error)) return;
            const fs::path copy = dir / "choreography.txt";
            fs::copy_file(textPath, copy);
            if (!writeChoreographyRecord((dir / trackFolder).string(), copy.string(), error)) return;
        }
        previous = fs::current_path();
        fs::current_path(dir);
    }
    ~ShowCopy() {
        if (!previous.empty()) fs::current_path(previous);
        if (!dir.empty()) fs::remove_all(dir);
    }
    ShowCopy(const ShowCopy&) = delete;
    ShowCopy& operator=(const ShowCopy&) = delete;

private:
    fs::path dir, previous;
};

// The keys of every track moved a quarter up, or one key given to a track
// without keys: a version unlike the one the track has.
std::vector<TrackKeys> editedVersion(const EditHistory& history) {
    std::vector<TrackKeys> version;
    for (int t = 0; t < history.trackCount(); ++t) {
        TrackKeys keys = history.keys(t);
        for (SyncKey& key : keys) key.value += 0.25f;
        if (keys.empty()) keys.push_back({0, 1.0f, Linear});
        version.push_back(keys);
    }
    return version;
}

// One save of all tracks, each edited since the last save: the edits are made
// outside the timed part, alternating between the tracks as built and an
// edited version.
void saveAllTracks(benchmark::State& state, bool withText) {
    std::string error;
    ShowCopy copy(withText, error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    SyncDevice* device = createSyncDevice(kTrackBasePath);
    if (!device) {
        state.SkipWithError("out of memory");
        return;
    }
    for (const char* name : kTrackNames) getTrack(device, name);
    {
        TrackFiles files(*device);
        EditHistory history(*device);
        std::vector<TrackKeys> built;
        for (int t = 0; t < history.trackCount(); ++t) built.push_back(history.keys(t));
        const std::vector<TrackKeys> versions[2] = {editedVersion(history), built};
        if (files.fromChoreography() != withText) state.SkipWithError("the copy's choreography record is not taken");
        int next = 0;
        std::string message;
        for (auto _ : state) {
            state.PauseTiming();
            for (int t = 0; t < history.trackCount(); ++t) history.apply(t, versions[next][t]);
            next = 1 - next;
            const bool allEdited = int(history.unsavedTracks().size()) == kTrackCount;
            state.ResumeTiming();
            if (!allEdited) {
                state.SkipWithError("not every track is edited");
                break;
            }
            if (!files.save(history, message)) {
                state.SkipWithError(message.c_str());
                break;
            }
        }
        state.counters["tracks"] = kTrackCount;
    }
    destroySyncDevice(device);
}
// On a shared machine the fastest repetition is the steadiest figure.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK_CAPTURE(saveAllTracks, track_files_only, false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(saveAllTracks, with_choreography_text, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
