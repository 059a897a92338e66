// What the picture guard costs: decoding the production's pictures as the
// texture store does, with plain DevIL (ilLoadImage on the path) and with the
// guard (the file read once, checked, and decoded from memory with ilLoadL);
// and, per picture, the slowest of 16 cut-short copies against the whole file.
//   cmake --build <build> --target data picture_guard_bench
//   <build>/bench/picture_guard_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <IL/il.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/picture_guard.h"

namespace fs = std::filesystem;

namespace {

// A side limit as large as common GL drivers report.
constexpr int kMaxSide = 16384;

std::vector<fs::path> productionPictures() {
    std::vector<fs::path> files;
    const fs::path data = fs::path(EMBERWICK_BINARY_DIR) / "Data";
    for (const char* sub : {"", "Textures", "Models"}) {
        if (!fs::is_directory(data / sub)) continue;
        for (const fs::directory_entry& e : fs::directory_iterator(data / sub)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".jpg" || ext == ".png")) files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

const std::vector<fs::path>& pictures() {
    static const std::vector<fs::path> files = [] {
        ilInit();
        return productionPictures();
    }();
    return files;
}

// Today's decode: DevIL reads the file itself.
bool decodePlain(const fs::path& file) {
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    const bool ok = ilLoadImage(file.c_str()) && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);
    ilDeleteImages(1, &image);
    return ok;
}

// The guarded decode: read once, check, decode the same bytes.
bool decodeGuarded(const fs::path& file) {
    std::vector<unsigned char> bytes;
    if (readPictureFile(file.c_str(), kMaxSide, bytes) != PictureCheck::Safe) return false;
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    const ILenum type = pictureFormat(bytes.data(), bytes.size()) == PictureFormat::Png ? IL_PNG : IL_JPG;
    const bool ok = ilLoadL(type, bytes.data(), ILuint(bytes.size())) && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);
    ilDeleteImages(1, &image);
    return ok;
}

// Every production picture, one after the other, as start-up loads them.
void allPictures(benchmark::State& state, bool (*decode)(const fs::path&)) {
    if (pictures().empty()) {
        state.SkipWithError("no Data tree: build the 'data' target first");
        return;
    }
    for (auto _ : state)
        for (const fs::path& file : pictures())
            if (!decode(file)) state.SkipWithError(("cannot decode " + file.string()).c_str());
    state.counters["pictures"] = double(pictures().size());
}
BENCHMARK_CAPTURE(allPictures, plain_devil, decodePlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(allPictures, guarded, decodeGuarded)->Unit(benchmark::kMillisecond);

// The guard alone over the whole set (reading and checking, no decoding).
void allPicturesCheckOnly(benchmark::State& state) {
    std::vector<unsigned char> bytes;
    for (auto _ : state)
        for (const fs::path& file : pictures())
            benchmark::DoNotOptimize(readPictureFile(file.c_str(), kMaxSide, bytes));
}
BENCHMARK(allPicturesCheckOnly)->Unit(benchmark::kMillisecond);

// One picture whole, and the slowest of its 16 cut-short copies (from nothing
// to one byte short), each read, checked and refused as the store would.
void onePicture(benchmark::State& state, const fs::path& file) {
    for (auto _ : state) benchmark::DoNotOptimize(decodeGuarded(file));
}

void slowestCut(benchmark::State& state, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path dir = fs::temp_directory_path() / ("emberwick-cuts-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<fs::path> cuts;
    for (std::size_t part = 0; part < 16; ++part) {
        cuts.push_back(dir / (std::to_string(part) + file.extension().string()));
        std::ofstream(cuts.back(), std::ios::binary) << bytes.substr(0, (bytes.size() - 1) * part / 15);
    }
    for (auto _ : state) {
        double slowest = 0;
        for (const fs::path& cut : cuts) {
            const auto start = std::chrono::steady_clock::now();
            if (decodeGuarded(cut)) state.SkipWithError("a cut-short copy decoded");
            slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.SetIterationTime(slowest);
    }
    fs::remove_all(dir);
}

const bool registered = [] {
    for (const fs::path& file : pictures()) {
        const std::string name = file.filename().string();
        benchmark::RegisterBenchmark(("whole/" + name).c_str(), onePicture, file)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("slowest_cut/" + name).c_str(), slowestCut, file)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
