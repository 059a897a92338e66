/*
 * Runs a bounded read-ahead of catalogue entries. Workers claim entries in order under one mutex,
 * prepare them unlocked and park each result in its slot of `ready`. take() waits on the condition
 * variable for its slot and frees room for another claim. The counters nextToPrepare and taken,
 * both guarded by the lock, hold the window, and the destructor sets stopping and joins every
 * worker.
 */
#include "assets/asset_preloader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "assets/model.h"
#include "platform/background_thread.h"

AssetPreloader::AssetPreloader(const AssetCatalogue& entries, int maxSide, unsigned workers)
    : catalogue(entries), maxPictureSide(maxSide), ready(entries.names.size()) {
    // For example 8 workers requested and 40 entries start 2 threads; an empty catalogue starts
    // none.
    const std::size_t useful = std::min<std::size_t>({workers, kMaxAhead, entries.names.size()});
    for (std::size_t i = 0; i < useful; ++i) threads.emplace_back([this] { work(); });
}

AssetPreloader::~AssetPreloader() {
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads) thread.join();
}

PreparedAsset AssetPreloader::take(std::size_t entry) {
    // With no workers the entry is prepared here on the calling thread, and startedEntries stays
    // 0.
    if (threads.empty()) {
        ++taken;
        return prepare(entry);
    }
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return ready[entry] != nullptr; });
    std::unique_ptr<PreparedAsset> asset = std::move(ready[entry]);
    ++taken;
    guard.unlock();
    changed.notify_all();  // room for one more entry ahead
    return std::move(*asset);
}

std::size_t AssetPreloader::startedEntries() {
    const std::lock_guard<std::mutex> guard(lock);
    return nextToPrepare;
}

void AssetPreloader::work() {
    runThisThreadInBackground();
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [&] {
            // A worker claims only while fewer than kMaxAhead entries are unclaimed by take: with
            // taken at 3 it may claim entries 3 and 4, and entry 5 waits until take(3) returns.
            return stopping || nextToPrepare == ready.size() || nextToPrepare < taken + kMaxAhead;
        });
        if (stopping || nextToPrepare == ready.size()) return;
        const std::size_t entry = nextToPrepare++;
        // The lock is released while preparing so that take and the other worker are not held up.
        guard.unlock();
        auto asset = std::make_unique<PreparedAsset>(prepare(entry));
        guard.lock();
        ready[entry] = std::move(asset);
        changed.notify_all();
    }
}

PreparedAsset AssetPreloader::prepare(std::size_t entry) const {
    const auto start = std::chrono::steady_clock::now();
    PreparedAsset asset;
    const std::string& path = catalogue.paths[entry];
    switch (catalogue.kinds[entry]) {
    case TextureAsset:
        asset.failure = TextureStore::decodePicture(path.c_str(), maxPictureSide, asset.picture);
        break;
    case ModelAsset:
        asset.model = std::make_unique<Model>();
        readObjModel(path, *asset.model);  // a file that cannot be read leaves `loaded` false
        break;
    }
    asset.prepareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return asset;
}

unsigned preloadWorkerCount() {
    // Only a whole decimal number from 0 to 64 is used; text such as "4x", an empty value or "100"
    // falls back to the core count, which may read 0 and is raised to 1.
    if (const char* text = std::getenv("EMBERWICK_DECODE_THREADS")) {
        char* end = nullptr;
        const long count = std::strtol(text, &end, 10);
        if (*text != '\0' && *end == '\0' && count >= 0 && count <= 64) return unsigned(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}
