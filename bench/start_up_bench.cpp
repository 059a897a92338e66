// Start-up of the show, from "Start" to the first frame of the show, on the
// production's Data at 1280x720, with the loading screen's workers at 0 (each
// entry read and decoded on the main thread when its turn comes, the way the
// player loaded before it had workers), 1 and as many as the machine has
// cores: each start in a fresh process of its own, the three interleaved,
// several rounds, medians printed. Then, for 1 worker and for all cores, each
// entry's decoding time (on its worker), the main thread's wait for it and
// its upload, and the peak resident memory of each start.
//
// Usage (on an X display; software GL as the tests use it):
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/start_up_bench [rounds] [data-folder]
// rounds defaults to 5, the data folder to the build folder (which holds Data).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <GL/glew.h>

#include "app/demo_main.h"
#include "app/demo_settings.h"
#include "app/demo_state.h"
#include "assets/loading_screen.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "render/frame_renderer.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// One start, in this process: prints the time to the first show frame, the
// peak resident memory and each entry's times, one line each.
int runChild() {
    setToolSettings(demo.settings, kWidth, kHeight);
    const double start = monotonicSeconds();
    if (!startShow()) return 1;
    audio::update(0);
    demo.currentRow = demo.music.syncRow();
    renderFrame();
    glFinish();
    const double firstFrame = monotonicSeconds() - start;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("first %.4f\npeak %ld\n", firstFrame, usage.ru_maxrss);
    for (std::size_t i = 0; i < loadingTimes.size(); ++i)
        std::printf("entry %s %.5f %.5f %.5f\n", demo.assetCatalogue.names[i].c_str(), loadingTimes[i].prepareSeconds,
                    loadingTimes[i].waitSeconds, loadingTimes[i].uploadSeconds);
    std::fflush(stdout);
    std::_Exit(0);  // nothing to tear down: the process ends here
}

struct Start {
    double firstFrame = 0.0;
    long peakKb = 0;
    std::vector<std::string> names;
    std::vector<EntryTimes> entries;
};

// This program's own file, which each start runs as a child.
std::string ownExecutable() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

bool runStart(unsigned workers, Start& start) {
    setenv("EMBERWICK_DECODE_THREADS", std::to_string(workers).c_str(), 1);
    const std::string command = "'" + ownExecutable() + "' --child";
    FILE* child = popen(command.c_str(), "r");
    if (!child) return false;
    char line[512];
    while (std::fgets(line, sizeof line, child)) {
        char name[256];
        EntryTimes times;
        if (std::sscanf(line, "first %lf", &start.firstFrame) == 1) continue;
        if (std::sscanf(line, "peak %ld", &start.peakKb) == 1) continue;
        if (std::sscanf(line, "entry %255s %lf %lf %lf", name, &times.prepareSeconds, &times.waitSeconds,
                        &times.uploadSeconds) == 4) {
            start.names.push_back(name);
            start.entries.push_back(times);
        }
    }
    return pclose(child) == 0 && start.firstFrame > 0.0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// An entry's times, each the median over the rounds.
EntryTimes medianTimes(const std::vector<Start>& starts, std::size_t entry) {
    std::vector<double> prepare, wait, upload;
    for (const Start& start : starts) {
        prepare.push_back(start.entries[entry].prepareSeconds);
        wait.push_back(start.entries[entry].waitSeconds);
        upload.push_back(start.entries[entry].uploadSeconds);
    }
    return EntryTimes{median(prepare), median(wait), median(upload)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--child") return runChild();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string folder = argc > 2 ? argv[2] : EMBERWICK_BINARY_DIR;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "start_up_bench needs an X display (run it under xvfb-run)\n");
        return 2;
    }
    if (chdir(folder.c_str()) != 0 || access("Data", F_OK) != 0) {
        std::fprintf(stderr, "no Data in %s\n", folder.c_str());
        return 2;
    }
    // The soundtrack plays to the sound server PULSE_SERVER names (without
    // one, the start-up shows the sound device's message box and waits).

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<unsigned> configurations{0, 1};
    if (cores > 1) configurations.push_back(cores);
    std::map<unsigned, std::vector<Start>> starts;
    for (int round = 0; round < rounds; ++round)
        for (unsigned workers : configurations) {
            Start start;
            if (!runStart(workers, start)) {
                std::fprintf(stderr, "a start with %u workers failed\n", workers);
                return 1;
            }
            starts[workers].push_back(start);
        }

    std::printf("Start to first show frame at %dx%d, median of %d starts each (%u cores):\n", kWidth, kHeight, rounds,
                cores);
    const double before = median([&] {
        std::vector<double> v;
        for (const Start& s : starts[0]) v.push_back(s.firstFrame);
        return v;
    }());
    for (unsigned workers : configurations) {
        std::vector<double> seconds;
        long peak = 0;
        for (const Start& start : starts[workers]) {
            seconds.push_back(start.firstFrame);
            peak = std::max(peak, start.peakKb);
        }
        const double m = median(seconds);
        std::printf("  %2u worker%s %s %6.3f s  (%.2fx)  min %.3f  max %.3f  peak resident %ld kB\n", workers,
                    workers == 1 ? " " : "s", workers == 0 ? "(sequential)" : "            ", m, m / before,
                    *std::min_element(seconds.begin(), seconds.end()),
                    *std::max_element(seconds.begin(), seconds.end()), peak);
    }

    for (unsigned workers : configurations) {
        if (workers == 0) continue;
        const std::vector<Start>& runs = starts[workers];
        std::printf("\nPer entry with %u worker%s, medians in ms (decode: on its worker; wait: the main thread's; "
                    "upload: to the GL):\n",
                    workers, workers == 1 ? "" : "s");
        std::printf("  %-28s %8s %8s %8s\n", "entry", "decode", "wait", "upload");
        EntryTimes total;
        for (std::size_t i = 0; i < runs.front().names.size(); ++i) {
            const EntryTimes t = medianTimes(runs, i);
            total.prepareSeconds += t.prepareSeconds;
            total.waitSeconds += t.waitSeconds;
            total.uploadSeconds += t.uploadSeconds;
            std::printf("  %-28s %8.1f %8.1f %8.1f\n", runs.front().names[i].c_str(), t.prepareSeconds * 1e3,
                        t.waitSeconds * 1e3, t.uploadSeconds * 1e3);
        }
        std::printf("  %-28s %8.1f %8.1f %8.1f\n", "sum", total.prepareSeconds * 1e3, total.waitSeconds * 1e3,
                    total.uploadSeconds * 1e3);
    }
    return 0;
}
