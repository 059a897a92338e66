#include "studio/track_files.h"

#include <algorithm>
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
        history.markSaved(track);
        dropConflict(track);  // the edits are on disk now, over whatever was there
        ++written;
    }
    message = "saved " + std::to_string(written) + (written == 1 ? " track" : " tracks");
    if (fromChoreography()) message += " into " + fileNameOf(textPath) + " and the .track files";
    return true;
}

bool TrackFiles::onTrackFile(const std::string& name, EditHistory& history, std::vector<ReloadResult>& results) {
    SyncTrack* track = findTrackByFileName(&device, name.c_str());
    if (!track) return false;
    const int index = history.findTrack(track->name);
    if (index < 0) return false;

    TrackKeys keys;
    const bool readable = readTrackKeys(device, *track, keys);
    const bool wasUnreadable = std::size_t(index) < unreadable.size() && unreadable[std::size_t(index)];
    if (std::size_t(index) < unreadable.size()) unreadable[std::size_t(index)] = !readable;
    if (!readable) {
        results.push_back(reloadResult(name, false, "cannot be opened or holds no valid key count"));
        return true;
    }
    switch (takeDiskKeys(index, keys, name, history)) {
        case Taken::Nothing:
            // The keys the studio has on record (its own save coming back):
            // worth a word only when the file could not be read before.
            if (wasUnreadable) results.push_back(reloadResult(name, true, ""));
            break;
        case Taken::Replaced:
        case Taken::Saved: results.push_back(reloadResult(name, true, "")); break;
        case Taken::Conflict:
            results.push_back(reloadResult(name, false,
                                           "changed on disk while the studio holds unsaved edits of " +
                                               history.name(index) + ": choose which keys to keep"));
            break;
    }
    return true;
}

TrackConflict* TrackFiles::conflictOf(int track) {
    for (TrackConflict& conflict : pending)
        if (conflict.track == track) return &conflict;
    return nullptr;
}

void TrackFiles::dropConflict(int track) {
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [track](const TrackConflict& conflict) { return conflict.track == track; }),
                  pending.end());
}

TrackFiles::Taken TrackFiles::takeDiskKeys(int track, const TrackKeys& keys, const std::string& source,
                                           EditHistory& history) {
    if (history.isSavedVersion(track, keys)) return Taken::Nothing;
    if (!history.unsaved(track)) {
        history.replaceFromDisk(track, keys);
        dropConflict(track);
        return Taken::Replaced;
    }
    // The disk holds these keys now, whatever the maker chooses: the track is
    // unsaved against them (an undo back to the studio's last save included).
    history.setSavedVersion(track, keys);
    if (sameKeys(keys, history.keys(track))) {
        dropConflict(track);  // the disk holds exactly the edits
        return Taken::Saved;
    }
    TrackConflict* conflict = conflictOf(track);
    if (!conflict) {
        pending.push_back(TrackConflict());
        conflict = &pending.back();
    }
    *conflict = TrackConflict{track, keys, source, false};
    return Taken::Conflict;
}

void TrackFiles::resolveConflict(bool takeDisk, EditHistory& history, std::string& note) {
    note.clear();
    if (pending.empty()) return;
    const TrackConflict conflict = pending.front();
    pending.erase(pending.begin());
    const std::string& name = history.name(conflict.track);
    const std::string text = fileNameOf(textPath);
    if (takeDisk) {
        // The saved version is the disk's already; for a gone block, the keys
        // it last held, which its `.track` file holds since the last build or
        // save.
        history.replaceFromDisk(conflict.track, conflict.diskKeys);
        note = conflict.blockGone
                   ? name + ": dropped the edits; it keeps its last saved keys and stays out of " + text +
                         " (Ctrl+Z brings the edits back)"
                   : name + ": took the keys from " + conflict.source + " (Ctrl+Z brings the edits back)";
    } else {
        note = conflict.blockGone ? name + ": kept the studio's edits; Ctrl+S puts the track back into " + text
                                  : name + ": kept the studio's edits; Ctrl+S saves them over " + conflict.source;
    }
}

void TrackFiles::takeTextKeys(const std::map<std::string, TrackKeys>& keys, EditHistory& history,
                              const std::string& source, std::vector<ReloadResult>& results) {
    std::vector<std::string> changed, gone;
    for (const auto& entry : keys) {
        auto before = textKeys.find(entry.first);
        if (before != textKeys.end() && sameKeys(before->second, entry.second)) continue;
        const int index = history.findTrack(entry.first);
        if (index < 0) continue;
        if (takeDiskKeys(index, entry.second, source, history) == Taken::Conflict)
            results.push_back(reloadResult(source, false,
                                           "changed on disk while the studio holds unsaved edits of " + entry.first +
                                               ": choose which keys to keep"));
        changed.push_back(entry.first);
    }
    // A block renamed or removed: the disk holds no version of its track. One
    // without unsaved edits keeps its keys (the text is the maker's to
    // mend); one with them asks what becomes of them.
    for (const auto& entry : textKeys) {
        if (keys.count(entry.first)) continue;
        const int index = history.findTrack(entry.first);
        if (index < 0) continue;
        gone.push_back(entry.first);
        if (!history.unsaved(index) && !conflictOf(index)) continue;
        history.forgetSavedVersion(index);
        TrackConflict* conflict = conflictOf(index);
        if (!conflict) {
            pending.push_back(TrackConflict());
            conflict = &pending.back();
        }
        *conflict = TrackConflict{index, entry.second, source, true};
        results.push_back(reloadResult(source, false,
                                       "the block of " + entry.first +
                                           " is gone while the studio holds unsaved edits of it: choose what "
                                           "becomes of them"));
    }
    textKeys = keys;
    auto listed = [](const std::vector<std::string>& names) {
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
        return list;
    };
    std::string summary = changed.empty() ? "no track changed" : "tracks changed: " + listed(changed);
    if (!gone.empty()) summary += "; no longer in the text: " + listed(gone);
    results.push_back(reloadResult(source, true, summary));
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
    // A file the maker left for later keeps what this session did not edit.
    std::map<std::string, TrackKeys> earlier;
    std::string ignored;  // one that cannot be read is replaced
    if (readRecovery(earlier, ignored)) {
        for (const auto& entry : earlier) {
            if (keys.count(entry.first)) continue;
            skeleton += "track " + entry.first + "\n";
            keys[entry.first] = entry.second;
        }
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
