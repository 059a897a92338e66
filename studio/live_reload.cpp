#include "studio/live_reload.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "app/demo_main.h"
#include "app/demo_state.h"
#include "assets/file_name.h"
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

ReloadResult resultOf(const ReloadOutcome& outcome) {
    return reloadResult(outcome.file, outcome.ok, outcome.ok ? "" : outcome.message);
}

// Every picture of that name, in both stores, each from the file it was read from.
void reloadPicture(const std::string& name, std::vector<ReloadResult>& results) {
    for (TextureStore* store : {&demo.startupTextures, &demo.demoTextures}) {
        for (const std::string& path : store->pathsNamed(name)) {
            std::string error;
            bool ok = store->reloadTexture(path.c_str(), name, error);
            results.push_back(reloadResult(name, ok, ok ? "" : error));
        }
    }
}

void reloadTrackFile(const std::string& name, std::vector<ReloadResult>& results) {
    if (!demo.syncDevice) return;
    SyncTrack* track = findTrackByFileName(demo.syncDevice, name.c_str());
    if (!track) return;
    bool ok = reloadTrack(demo.syncDevice, track) == 0;
    results.push_back(reloadResult(name, ok, ok ? "" : "cannot be opened or holds no valid key count"));
}

void reloadPrograms(const std::string& name, std::vector<ReloadResult>& results) {
    for (const ReloadOutcome& outcome : rebuildProgramsUsing(name)) results.push_back(resultOf(outcome));
}

void reloadModel(const std::string& name, std::vector<ReloadResult>& results) {
    for (const ReloadOutcome& outcome : demo.modelStore.reloadModelsNamed(name)) results.push_back(resultOf(outcome));
}

void reloadModelsUsingLibrary(const std::string& name, std::vector<ReloadResult>& results) {
    for (const ReloadOutcome& outcome : demo.modelStore.reloadModelsUsingLibrary(name))
        results.push_back(resultOf(outcome));
}

// Decoded on a thread; its result comes from a later reloadSettled.
void reloadSoundtrack(const std::string& name, std::vector<ReloadResult>&) {
    studioSoundtrackReload().start(demo.music, kSoundtrackPath, name);
}

using Reloader = void (*)(const std::string& name, std::vector<ReloadResult>& results);

// The kinds of file the show reads, by extension (any letter case), and
// what reloads each: the one list, so that a file the show reads cannot be
// taken and then dropped. The soundtrack is known by its name.
struct FileKind {
    const char* extension;
    Reloader reload;
};
constexpr FileKind kFileKinds[] = {
    {".vert", reloadPrograms}, {".frag", reloadPrograms}, {".png", reloadPicture}, {".jpg", reloadPicture},
    {".obj", reloadModel},     {".mtl", reloadModelsUsingLibrary}, {".track", reloadTrackFile},
};

// What reloads the file `name`; null for a file the show does not read (an
// editor's temporary and backup files among them), which is then passed over
// before it is even waited for.
Reloader reloaderFor(const std::string& name) {
    if (name == fileNameOf(kSoundtrackPath)) return reloadSoundtrack;
    const std::string extension = lowerExtension(name);
    for (const FileKind& kind : kFileKinds)
        if (extension == kind.extension) return kind.reload;
    return nullptr;
}

}  // namespace

std::vector<ReloadResult> reloadShowFile(const std::string& name) {
    std::vector<ReloadResult> results;
    if (Reloader reload = reloaderFor(name)) reload(name, results);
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
        // A removed file is tried too: the reload fails, the last good
        // version stays, and the report names the file and why.
        const bool settled = leavesCompleteFile(change.kind) || change.kind == ChangeKind::Removed;
        if (!settled || !reloaderFor(change.name)) continue;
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
        std::vector<ReloadResult> reloaded;
        if (!take || !take(name, reloaded)) reloaded = reloadShowFile(name);
        for (ReloadResult& result : reloaded) {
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
