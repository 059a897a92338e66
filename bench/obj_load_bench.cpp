// Loading a large OBJ model: our reader (file to coordinate lists, faces,
// interleaved vertex array and draw batches; no GL upload) against
// tinyobjloader's ObjReader (file to its attribute arrays and shapes, no
// triangulation) on the same file, in one run.
//
// Time: Google Benchmark runs each loader repeatedly with the file in the page
// cache. Peak memory: each loader runs once in a fresh process (this program
// re-executed) that resets its peak resident set size just before loading and
// reports how far it rose.
//
// Usage: obj_load_bench [--obj=<file>] [Google Benchmark flags]
// The default file is made by the big_obj build target (tools/make_big_obj.cpp).

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "assets/model.h"

namespace {

std::string objPath = EMBERWICK_BIG_OBJ;
// Best single load of each loader: thread CPU time (steady on a busy machine)
// and wall time.
double bestCpu[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
double bestWall[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};

double threadCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

enum Loader { Ours = 0, Theirs = 1 };

struct Summary {
    std::size_t positions = 0;
    std::size_t corners = 0;
    std::size_t materials = 0;
};

Summary loadOurs(const std::string& path) {
    Model model;
    readObjModel(path, model);
    benchmark::DoNotOptimize(model.vertexData.data());
    return {model.positions.size(), static_cast<std::size_t>(model.emittedVertexCount), model.materials.size()};
}

Summary loadTheirs(const std::string& path) {
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    tinyobj::ObjReader reader;
    reader.ParseFromFile(path, config);
    Summary s;
    s.positions = reader.GetAttrib().vertices.size() / 3;
    for (const auto& shape : reader.GetShapes()) s.corners += shape.mesh.indices.size();
    s.materials = reader.GetMaterials().size();
    benchmark::DoNotOptimize(reader.GetAttrib().vertices.data());
    return s;
}

Summary load(Loader loader, const std::string& path) {
    return loader == Ours ? loadOurs(path) : loadTheirs(path);
}

void benchLoad(benchmark::State& state, Loader loader) {
    struct stat info;
    stat(objPath.c_str(), &info);
    Summary s;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        s = load(loader, objPath);
        const double cpu = threadCpuSeconds() - cpuStart;
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        if (cpu < bestCpu[loader]) bestCpu[loader] = cpu;
        if (wall.count() < bestWall[loader]) bestWall[loader] = wall.count();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * info.st_size);
    state.counters["positions"] = static_cast<double>(s.positions);
    state.counters["corners"] = static_cast<double>(s.corners);
    state.counters["materials"] = static_cast<double>(s.materials);
}

// Runs this program again as "--peak-of <loader> <file>" and returns how far
// the resident set of that fresh process rose during the load, in kilobytes
// (-1 on failure). The child resets its peak before loading, so whatever the
// process held before (inherited at fork, the program itself) does not count.
long peakKilobytes(const char* self, const char* loader) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl(self, self, "--peak-of", loader, objPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    char text[64] = {};
    const ssize_t got = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || got <= 0)
        return -1;
    return std::atol(text);
}

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long statusKilobytes(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') value = std::atol(line + length + 1);
    }
    std::fclose(status);
    return value;
}

int measurePeak(const std::string& which, const std::string& path) {
    // Writing 5 resets the peak resident set size to the current one.
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear || std::fputs("5", clear) < 0 || std::fclose(clear) != 0) return 1;
    const long before = statusKilobytes("VmRSS");
    if (which == "ours") loadOurs(path);
    if (which == "theirs") loadTheirs(path);
    std::printf("%ld\n", statusKilobytes("VmHWM") - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--peak-of") == 0) return measurePeak(argv[2], argv[3]);

    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--obj=", 6) == 0) {
            objPath = argv[i] + 6;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    struct stat info;
    if (stat(objPath.c_str(), &info) != 0) {
        std::fprintf(stderr, "%s is missing: build the big_obj target or pass --obj=<file>\n", objPath.c_str());
        return 1;
    }

    const Summary ours = loadOurs(objPath);
    const Summary theirs = loadTheirs(objPath);
    if (ours.positions != theirs.positions || ours.corners != theirs.corners || ours.materials != theirs.materials) {
        std::fprintf(stderr, "the loaders disagree: positions %zu/%zu, corners %zu/%zu, materials %zu/%zu\n",
                     ours.positions, theirs.positions, ours.corners, theirs.corners, ours.materials, theirs.materials);
    }

    const long peakOurs = peakKilobytes(argv[0], "ours");
    const long peakTheirs = peakKilobytes(argv[0], "theirs");

    benchmark::RegisterBenchmark("load/emberwick", benchLoad, Ours)->Unit(benchmark::kMillisecond)->MinTime(3.0);
    benchmark::RegisterBenchmark("load/tinyobjloader", benchLoad, Theirs)->Unit(benchmark::kMillisecond)->MinTime(3.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double megabytes = static_cast<double>(info.st_size) / (1024.0 * 1024.0);
    std::printf("\nfile: %s (%.1f MB)\n", objPath.c_str(), megabytes);
    std::printf("best CPU time: ours %.1f ms (%.0f MB/s), tinyobjloader %.1f ms (%.0f MB/s)\n",
                bestCpu[Ours] * 1e3, megabytes / bestCpu[Ours], bestCpu[Theirs] * 1e3, megabytes / bestCpu[Theirs]);
    std::printf("best wall time: ours %.1f ms, tinyobjloader %.1f ms\n", bestWall[Ours] * 1e3, bestWall[Theirs] * 1e3);
    std::printf("peak memory of the load: ours %.1f MB, tinyobjloader %.1f MB\n", peakOurs / 1024.0,
                peakTheirs / 1024.0);
    std::printf("time ours/theirs (CPU):  %.3f\n", bestCpu[Ours] / bestCpu[Theirs]);
    std::printf("time ours/theirs (wall): %.3f\n", bestWall[Ours] / bestWall[Theirs]);
    std::printf("peak memory ours/theirs: %.3f\n", static_cast<double>(peakOurs) / static_cast<double>(peakTheirs));
    return 0;
}
