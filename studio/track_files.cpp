#include "studio/track_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/file_name.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "sync/choreography.h"
#include "sync/sync_track.h"

namespace {

constexpr double kQuietSeconds = 0.1;  // a text changed this long ago is complete
constexpr const char* kRecoveryName = "emberwick-studio-recovery.txt";

// The folder of the track files: the base path without its last component.
std::string folderOf(const std::string& basePath) {
    const std::size_t slash = basePath.rfind('/');
    return slash == std::string::npos ? "." : basePath.substr(0, slash);
}

bool sameStat(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::map<std::string, TrackKeys> keysOf(const Choreography& choreography) {
    std::map<std::string, TrackKeys> keys;
    for (const ChoreographyTrack& track : choreography.tracks) keys[track.name] = track.keys;
    return keys;
}

// The keys `device` reads from the file of `track` now, without touching the track.
bool readTrackKeys(SyncDevice& device, const SyncTrack& track, TrackKeys& keys) {
    SyncTrack fresh{track.name, nullptr, 0};
    if (loadTrack(&device, &fresh) != 0) return false;
    keys.assign(fresh.keys, fresh.keys + fresh.keyCount);
    std::free(fresh.keys);
    return true;
}

}  // namespace

TrackFiles::TrackFiles(SyncDevice& device_) : device(device_), unreadable(std::size_t(device_.trackCount), false) {
    // A track without keys may have a file that is fine but empty; one whose
    // file cannot be read says so.
    std::string unreadableNames;
    for (int t = 0; t < device.trackCount; ++t) {
        TrackKeys keys;
        if (device.tracks[t]->keyCount == 0 && !readTrackKeys(device, *device.tracks[t], keys)) {
            unreadable[std::size_t(t)] = true;
            unreadableNames += std::string(unreadableNames.empty() ? "" : ", ") + device.tracks[t]->name;
        }
    }
    if (!unreadableNames.empty())
        notes.push_back("track files that cannot be read (their lanes stay empty): " + unreadableNames);
    const std::string folder = folderOf(device.basePath);
    std::string path, error;
    if (!readChoreographyRecord(folder, path, error)) return;  // no record: the `.track` files are the source
    textPath = path;
    std::string text;
    Choreography choreography;
    if (!readText(text, error) || !parseChoreography(text, path, choreography, error)) {
        notes.push_back("the tracks' choreography text cannot be used, edits go to the .track files: " + error);
        textPath.clear();
        return;
    }
    textBytes = text;
    textKeys = keysOf(choreography);
    stat(textPath.c_str(), &textStat);
    // The text is the source: where it and a built file differ (edited since
    // the last build), the studio starts from the text.
    for (int t = 0; t < device.trackCount; ++t) {
        auto found = textKeys.find(device.tracks[t]->name);
        if (found == textKeys.end()) continue;
        const SyncTrack& track = *device.tracks[t];
        const TrackKeys current(track.keys, track.keys + track.keyCount);
        if (!sameKeys(current, found->second))
            replaceTrackKeys(device.tracks[t], found->second.data(), int(found->second.size()));
    }
    notes.push_back("keys come from " + textPath + " and edits are saved into it");
}

std::string TrackFiles::trackPath(const std::string& name) const {
    return std::string(device.basePath) + "_" + name + ".track";
}

bool TrackFiles::readText(std::string& text, std::string& error) const {
    std::vector<unsigned char> bytes;
    if (readRegularFile(textPath.c_str(), bytes, error) != FileRefusal::None) {
        error = textPath + ": " + error;
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool TrackFiles::save(EditHistory& history, std::string& message) {
    const std::vector<int> unsaved = history.unsavedTracks();
    if (unsaved.empty()) {
        message = "nothing to save";
        return true;
    }
    std::string error;
    if (fromChoreography()) {
        // The text must still be what the studio read, or its own changes
        // would be lost: those are taken in first, by the next poll.
        std::string onDisk;
        if (!readText(onDisk, error)) {
            message = "not saved: " + error;
            return false;
        }
        if (onDisk != textBytes) {
            textChangedAt = -1.0;
            std::memset(&textStat, 0, sizeof textStat);  // the next poll reads it
            message = "not saved: " + fileNameOf(textPath) + " changed on disk; its changes come in first, then save again";
            return false;
        }
        Choreography choreography;
        std::map<std::string, TrackKeys> replaced;
        for (int track : unsaved) replaced[history.name(track)] = history.keys(track);
        std::string text;
        if (!parseChoreography(textBytes, textPath, choreography, error) ||
            !rewriteChoreography(choreography, replaced, text, error) ||
            !writeFileAtomically(textPath, text.data(), text.size(), error)) {
            message = "not saved: " + error;
            return false;
        }
        textBytes = text;
        for (const auto& entry : replaced) textKeys[entry.first] = entry.second;
        stat(textPath.c_str(), &textStat);
    }
    int written = 0;
    for (int track : unsaved) {
        const std::vector<unsigned char> bytes = encodeTrackFile(history.keys(track));
        const std::string path = trackPath(history.name(track));
        if (!writeFileAtomically(path, bytes.data(), bytes.size(), error)) {
            message = "not saved: " + error;
            if (fromChoreography()) message += " (" + fileNameOf(textPath) + " holds the edits)";
            return false;
        }
        ownWrites[fileNameOf(path)] = bytes;
        history.markSaved(track);
        ++written;
    }
    message = "saved " + std::to_string(written) + (written == 1 ? " track" : " tracks");
    if (fromChoreography()) message += " into " + fileNameOf(textPath) + " and the .track files";
    std::remove(recoveryPath());  // nothing left that it could restore
    return true;
}

bool TrackFiles::onTrackFile(const std::string& name, EditHistory& history, std::vector<ReloadResult>& results) {
    SyncTrack* track = findTrackByFileName(&device, name.c_str());
    if (!track) return false;
    const int index = history.findTrack(track->name);
    if (index < 0) return false;

    // The studio's own save coming back: nothing new.
    auto own = ownWrites.find(name);
    if (own != ownWrites.end()) {
        std::vector<unsigned char> bytes;
        std::string reason;
        const bool same = readRegularFile(trackPath(track->name).c_str(), bytes, reason) == FileRefusal::None &&
                          bytes == own->second;
        ownWrites.erase(own);
        if (same) return true;
    }
    TrackKeys keys;
    const bool readable = readTrackKeys(device, *track, keys);
    if (std::size_t(index) < unreadable.size()) unreadable[std::size_t(index)] = !readable;
    if (!readable) {
        results.push_back(reloadResult(name, false, "cannot be opened or holds no valid key count"));
        return true;
    }
    if (history.unsaved(index) && !sameKeys(keys, history.keys(index))) {
        pending.push_back({index, keys, name});
        results.push_back(reloadResult(name, false,
                                 "changed on disk while the studio holds unsaved edits of " + history.name(index) +
                                     ": choose which keys to keep"));
        return true;
    }
    history.replaceFromDisk(index, keys);
    results.push_back(reloadResult(name, true, ""));
    return true;
}

void TrackFiles::takeTextKeys(const std::map<std::string, TrackKeys>& keys, EditHistory& history,
                              const std::string& source, std::vector<ReloadResult>& results) {
    std::vector<std::string> changed;
    for (const auto& entry : keys) {
        auto before = textKeys.find(entry.first);
        if (before != textKeys.end() && sameKeys(before->second, entry.second)) continue;
        const int index = history.findTrack(entry.first);
        if (index < 0) continue;
        if (history.unsaved(index) && !sameKeys(entry.second, history.keys(index))) {
            pending.push_back({index, entry.second, source});
            results.push_back(reloadResult(source, false,
                                     "changed on disk while the studio holds unsaved edits of " + entry.first +
                                         ": choose which keys to keep"));
        } else {
            history.replaceFromDisk(index, entry.second);
        }
        changed.push_back(entry.first);
    }
    textKeys = keys;
    std::string list;
    for (const std::string& name : changed) list += (list.empty() ? "" : ", ") + name;
    results.push_back(reloadResult(source, true, changed.empty() ? "no track changed" : "tracks changed: " + list));
}

void TrackFiles::pollText(double now, EditHistory& history, std::vector<ReloadResult>& results) {
    if (!fromChoreography()) return;
    struct stat current {};
    if (stat(textPath.c_str(), &current) != 0 || sameStat(current, textStat)) {
        textChangedAt = -1.0;
        return;
    }
    // Taken once it has stayed the same for the quiet time.
    if (textChangedAt < 0.0 || !sameStat(current, pendingStat)) {
        pendingStat = current;
        textChangedAt = now;
        return;
    }
    if (now - textChangedAt < kQuietSeconds) return;
    const double seenAt = textChangedAt;
    textChangedAt = -1.0;
    const std::size_t first = results.size();
    pollTextNow(history, results);
    for (std::size_t i = first; i < results.size(); ++i) results[i].lastWrite = seenAt;
}

void TrackFiles::pollTextNow(EditHistory& history, std::vector<ReloadResult>& results) {
    stat(textPath.c_str(), &textStat);
    std::string text, error;
    if (!readText(text, error)) {
        results.push_back(reloadResult(fileNameOf(textPath), false, error));
        return;
    }
    if (text == textBytes) return;  // the studio's own save, or a save that changed nothing
    Choreography choreography;
    if (!parseChoreography(text, textPath, choreography, error)) {
        results.push_back(reloadResult(fileNameOf(textPath), false, error + "\nthe last good keys stay"));
        return;
    }
    textBytes = text;
    takeTextKeys(keysOf(choreography), history, fileNameOf(textPath), results);
}

std::vector<std::string> TrackFiles::takeNotes() {
    std::vector<std::string> taken;
    taken.swap(notes);
    return taken;
}

const char* TrackFiles::recoveryPath() { return kRecoveryName; }

bool TrackFiles::writeRecovery(const EditHistory& history, std::string& error) {
    // The unsaved tracks as a choreography text of their own: readable, and
    // read back by the same reader.
    std::string skeleton = "# emberwick-studio: unsaved track edits of ./Data, kept when the studio was ended\n";
    std::map<std::string, TrackKeys> keys;
    for (int track : history.unsavedTracks()) {
        skeleton += "track " + history.name(track) + "\n";
        keys[history.name(track)] = history.keys(track);
    }
    Choreography choreography;
    std::string text;
    return parseChoreography(skeleton, kRecoveryName, choreography, error) &&
           rewriteChoreography(choreography, keys, text, error) &&
           writeFileAtomically(kRecoveryName, text.data(), text.size(), error);
}

bool TrackFiles::readRecovery(std::map<std::string, TrackKeys>& keys, std::string& error) {
    error.clear();
    struct stat info {};
    if (stat(kRecoveryName, &info) != 0) return false;
    Choreography choreography;
    if (!loadChoreography(kRecoveryName, choreography, error)) return false;
    keys = keysOf(choreography);
    return true;
}
