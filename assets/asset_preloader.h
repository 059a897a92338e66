#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "assets/asset_catalogue.h"
#include "assets/texture_store.h"

class Model;

// A catalogue entry made ready up to the point where the GL is needed.
struct PreparedAsset {
    // Pictures (TextureAsset): how decoding ended and, when it worked, the picture.
    DecodeFailure failure = DecodeFailure::Load;
    DecodedPicture picture;
    // Models (ModelAsset): the model as readObjModel left it (`loaded` says
    // whether the file could be read); nothing uploaded yet.
    std::unique_ptr<Model> model;
    // Wall time spent preparing the entry, waits for DevIL's lock included.
    double prepareSeconds = 0.0;
};

// Reads and decodes a catalogue's entries ahead of the loading screen, on
// worker threads, in catalogue order, while the main thread takes them one by
// one, in the same order, and gives them to the GL. Pictures go through
// TextureStore::decodePicture (the picture guard, then DevIL, whose calls take
// turns under its lock); models through readObjModel. Nothing here touches GL.
//
// Memory stays bounded: a worker starts on an entry only while fewer than
// kMaxAhead entries are prepared or being prepared and not yet taken.
// With no workers nothing runs ahead: take() prepares its entry itself, on
// the calling thread, as a plain sequential load would.
class AssetPreloader {
public:
    // Entries prepared or in preparation beyond the last one taken, at most.
    // Decoding takes turns under DevIL's lock and a picture decodes faster
    // than the loading screen shows and uploads one, so two keep the main
    // thread from waiting; more would only hold decoded pictures (8 MB each
    // at 1920x1080) in memory.
    static constexpr std::size_t kMaxAhead = 2;

    // Starts `workers` threads (at most kMaxAhead are ever useful, so no more
    // are started) on the entries of `catalogue` (which it copies).
    // `maxPictureSide` is the GL's largest texture side.
    AssetPreloader(const AssetCatalogue& catalogue, int maxPictureSide, unsigned workers);
    // Stops the workers (each finishes the entry in its hands) and waits for them;
    // entries not taken are dropped.
    ~AssetPreloader();
    AssetPreloader(const AssetPreloader&) = delete;
    AssetPreloader& operator=(const AssetPreloader&) = delete;

    // Entry `entry`, waiting until it is ready. Entries are taken once each,
    // in order from 0.
    PreparedAsset take(std::size_t entry);

    // The worker threads started.
    unsigned workerCount() const { return unsigned(threads.size()); }
    // The entries workers have started on so far (taken ones included).
    std::size_t startedEntries();

private:
    void work();
    PreparedAsset prepare(std::size_t entry) const;

    const AssetCatalogue catalogue;
    const int maxPictureSide;

    std::mutex lock;
    std::condition_variable changed;    // an entry got ready, one was taken, or stop
    std::vector<std::unique_ptr<PreparedAsset>> ready;  // per entry; null until prepared and after taken
    std::size_t nextToPrepare = 0;      // the entry the next free worker starts on
    std::size_t taken = 0;              // entries taken so far
    bool stopping = false;
    std::vector<std::thread> threads;
};

// How many workers the loading screen starts: the machine's cores (at least
// one), or the EMBERWICK_DECODE_THREADS environment variable when it holds a
// number from 0 to 64 (0: none, each entry is prepared when its turn comes),
// which the start-up benchmark uses to compare.
unsigned preloadWorkerCount();
