#include "studio/live_reload.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "app/demo_main.h"
#include "app/demo_state.h"
#include "assets/reload_outcome.h"
#include "render/shader_rebuild.h"
#include "studio/soundtrack_reload.h"
#include "watch/directory_watcher.h"

namespace {

std::string lowerExtension(const std::string& name) {
    std::string extension = std::filesystem::path(name).extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The files a reload can act on: everything else (an editor's temporary and
// backup files among them) is passed over before it is even waited for.
bool mayBeShowFile(const std::string& name) {
    static const char* const kExtensions[] = {".vert", ".frag", ".png", ".jpg", ".obj", ".mtl", ".track"};
    const std::string extension = lowerExtension(name);
    if (name == std::filesystem::path(kSoundtrackPath).filename().string()) return true;
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* known) { return extension == known; });
}

ReloadResult resultOf(const ReloadOutcome& outcome) {
    ReloadResult result;
    result.file = outcome.file;
    result.ok = outcome.ok;
    if (!outcome.ok) result.message = outcome.message;
    return result;
}

ReloadResult resultOf(const std::string& file, bool ok, const std::string& message) {
    return resultOf(ReloadOutcome{file, ok, message});
}

// Every store that holds a picture of that name, each from its own folder.
void reloadPicture(const std::string& name, std::vector<ReloadResult>& results) {
    struct Source {
        TextureStore* store;
        const char* folder;
    } sources[] = {{&demo.startupTextures, "Data/"}, {&demo.demoTextures, "Data/Textures/"}};
    for (const Source& source : sources) {
        const auto& entries = source.store->entries();
        if (std::none_of(entries.begin(), entries.end(), [&](const TextureEntry& e) { return e.name == name; }))
            continue;
        std::string error;
        bool ok = source.store->reloadTexture((source.folder + name).c_str(), name, error);
        results.push_back(resultOf(name, ok, error));
    }
}

void reloadTrackFile(const std::string& name, std::vector<ReloadResult>& results) {
    if (!demo.syncDevice) return;
    SyncTrack* track = findTrackByFileName(demo.syncDevice, name.c_str());
    if (!track) return;
    bool ok = reloadTrack(demo.syncDevice, track) == 0;
    results.push_back(resultOf(name, ok, ok ? "" : "cannot be opened or holds no valid key count"));
}

}  // namespace

std::vector<ReloadResult> reloadShowFile(const std::string& name) {
    std::vector<ReloadResult> results;
    const std::string extension = lowerExtension(name);
    if (extension == ".vert" || extension == ".frag") {
        for (const ReloadOutcome& outcome : rebuildProgramsUsing(name)) results.push_back(resultOf(outcome));
    } else if (extension == ".png" || extension == ".jpg") {
        reloadPicture(name, results);
    } else if (extension == ".obj") {
        for (const ReloadOutcome& outcome : demo.modelStore.reloadModelsNamed(name)) results.push_back(resultOf(outcome));
    } else if (extension == ".mtl") {
        for (const ReloadOutcome& outcome : demo.modelStore.reloadModelsUsingLibrary(name))
            results.push_back(resultOf(outcome));
    } else if (extension == ".track") {
        reloadTrackFile(name, results);
    } else if (name == std::filesystem::path(kSoundtrackPath).filename().string()) {
        // Decoded on a thread; its result comes from a later reloadSettled.
        studioSoundtrackReload().start(demo.music, kSoundtrackPath, name);
    }
    return results;
}

void LiveReload::collect(const DirectoryWatcher& watcher) {
    for (std::string& notice : watcher.noticesSince(notices.size())) {
        std::fprintf(stderr, "emberwick-studio: %s\n", notice.c_str());
        notices.push_back(std::move(notice));
    }
    std::vector<RecordedChange> changes = watcher.changesSince(seen);
    seen += changes.size();
    for (const RecordedChange& change : changes) {
        if (!leavesCompleteFile(change.kind) || !mayBeShowFile(change.name)) continue;
        pending.note(change.name, change.at);
        auto known = std::find_if(lastWrites.begin(), lastWrites.end(),
                                  [&](const std::pair<std::string, double>& w) { return w.first == change.name; });
        if (known == lastWrites.end()) lastWrites.emplace_back(change.name, change.at);
        else known->second = change.at;
    }
}

std::vector<ReloadResult> LiveReload::reloadSettled(double now) {
    std::vector<ReloadResult> results;
    auto lastWriteOf = [&](const std::string& name) {
        double lastWrite = now;
        for (const auto& write : lastWrites)
            if (write.first == name) lastWrite = write.second;
        return lastWrite;
    };
    for (const std::string& name : pending.takeQuiet(now)) {
        const double lastWrite = lastWriteOf(name);
        for (ReloadResult& result : reloadShowFile(name)) {
            result.lastWrite = lastWrite;
            results.push_back(std::move(result));
        }
    }
    // A soundtrack whose decoding has ended since the last call (after the
    // saves just taken, so that a newer save has already replaced an older one).
    for (ReloadResult& result : studioSoundtrackReload().poll(demo.music)) {
        result.lastWrite = lastWriteOf(result.file);
        results.push_back(std::move(result));
    }
    return results;
}
