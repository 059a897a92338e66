// Whatever the studio saves, the build takes and gives back byte for byte:
// random edit sequences (inserts, deletes down to no keys, moves and drags,
// typed and nudged values, interpolations, pastes across tracks, undo and
// redo) made through the studio's key operations and history on the show's
// own choreography, saved, then the saved text read the way the build's
// track tool reads it: every one of the 101 track files is the studio's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/demo_main.h"
#include "studio/edit_history.h"
#include "studio/key_edits.h"
#include "studio/track_files.h"
#include "sync/choreography.h"
#include "sync/sync_track.h"
#include "sync/track_names.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<std::string> kNames(std::begin(kTrackNames), std::end(kTrackNames));

// The show's text and the tracks the build makes of it, in a folder of the
// test's own; the studio's side opened over them as the studio opens it.
class TrackSaveProperty : public ::testing::Test {
protected:
    void SetUp() override {
        // Every save flushes its files to disk; a memory file system, where
        // there is one, keeps hundreds of saves quick.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "track_save_property_XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
        previous = fs::current_path();
        fs::current_path(dir);
        textPath = dir + "/choreography.txt";
        fs::copy_file(std::string(EMBERWICK_SOURCE_DIR) + "/content/choreography.txt", textPath);

        Choreography show;
        std::string error;
        ASSERT_TRUE(loadChoreography(textPath, show, error)) << error;
        std::vector<Bytes> built;
        std::vector<std::string> faults;
        ASSERT_TRUE(choreographyTrackFiles(show, kNames, built, faults)) << faults[0];
        const std::string folder = fs::path(kTrackBasePath).parent_path().string();
        fs::create_directories(folder);
        for (std::size_t t = 0; t < kNames.size(); ++t)
            std::ofstream(trackPath(kNames[t]), std::ios::binary)
                .write(reinterpret_cast<const char*>(built[t].data()), std::streamsize(built[t].size()));
        ASSERT_TRUE(writeChoreographyRecord(folder, textPath, error)) << error;

        device = createSyncDevice(kTrackBasePath);
        ASSERT_NE(device, nullptr);
        for (const std::string& name : kNames) ASSERT_NE(getTrack(device, name.c_str()), nullptr);
        files = std::make_unique<TrackFiles>(*device);
        ASSERT_TRUE(files->fromChoreography());
        history = std::make_unique<EditHistory>(*device);
    }
    void TearDown() override {
        files.reset();
        history.reset();
        if (device) destroySyncDevice(device);
        fs::current_path(previous);
        fs::remove_all(dir);
    }

    static std::string trackPath(const std::string& name) {
        return std::string(kTrackBasePath) + "_" + name + ".track";
    }

    std::string dir, textPath;
    fs::path previous;
    SyncDevice* device = nullptr;
    std::unique_ptr<TrackFiles> files;
    std::unique_ptr<EditHistory> history;
};

// Edits as a maker makes them, at random: what each key operation leaves is
// applied to the history as the editor applies it.
class RandomEditor {
public:
    RandomEditor(EditHistory& edits, std::uint32_t seed) : history(edits), random(seed) {}

    void sequence() {
        std::vector<int> tracks;
        for (int count = int(pick(3)) + 1; count > 0; --count) tracks.push_back(int(pick(kTrackCount)));
        for (int steps = int(pick(12)) + 1; steps > 0; --steps) step(tracks[pick(tracks.size())]);
    }

private:
    std::size_t pick(std::size_t n) { return std::size_t(random() % n); }

    int row() {
        switch (pick(8)) {
            case 0: return INT_MAX - int(pick(100));  // the far end of the rows
            case 1: return int(random() % unsigned(INT_MAX));
            default: return int(pick(3000));
        }
    }
    float value() {
        switch (pick(6)) {
            case 0: return 0.25f;  // as typed
            case 1: return -1.5e-3f;
            case 2: return -0.0f;
            case 3: return float(pick(2001)) / 100.0f - 10.0f;
            default:
                for (;;) {
                    const std::uint32_t bits = random();
                    float any;
                    std::memcpy(&any, &bits, sizeof any);
                    if (std::isfinite(any)) return any;
                }
        }
    }
    int anyKey(const TrackKeys& keys) { return keys.empty() ? -1 : int(pick(keys.size())); }

    void apply(int track, const TrackKeys& keys) { history.apply(track, keys); }

    void step(int track) {
        TrackKeys keys = history.keys(track);
        switch (pick(12)) {
            case 0:
            case 1:
                if (insertKey(keys, row()).changed) apply(track, keys);
                break;
            case 2:
                if (deleteKey(keys, anyKey(keys))) apply(track, keys);
                break;
            case 3:  // every key, one by one
                while (deleteKey(keys, 0)) apply(track, keys);
                break;
            case 4:
                if (moveKey(keys, anyKey(keys), row(), value()).changed) apply(track, keys);
                break;
            case 5: {  // a drag: many small moves, one step
                history.beginGesture();
                int index = anyKey(keys);
                for (int moves = int(pick(6)); moves > 0 && index >= 0; --moves) {
                    const SyncKey& key = keys[std::size_t(index)];
                    const KeyEdit edit = moveKey(keys, index, std::max(0, key.row + int(pick(9)) - 4),
                                                 key.value + float(pick(5)) * 0.125f - 0.25f);
                    if (edit.changed) apply(track, keys);
                    index = edit.selected;
                }
                history.endGesture();
                break;
            }
            case 6:
                if (setKeyValue(keys, anyKey(keys), value())) apply(track, keys);
                break;
            case 7:
                if (nudgeKeyValue(keys, anyKey(keys), pick(2) ? 0.01f : -0.1f)) apply(track, keys);
                break;
            case 8:
                if (cycleKeyType(keys, anyKey(keys))) apply(track, keys);
                break;
            case 9: {  // the keys of a span of any track, pasted here
                const TrackKeys& source = history.keys(int(pick(kTrackCount)));
                const int from = int(pick(2500));
                const KeyClipboard clipboard = copyKeys(source, from, from + int(pick(400)));
                if (pasteKeys(keys, clipboard, row()).changed) apply(track, keys);
                break;
            }
            case 10: history.undo(); break;
            default: history.redo(); break;
        }
    }

    EditHistory& history;
    std::mt19937 random;
};

TEST_F(TrackSaveProperty, TheBuildGivesBackEveryTrackFileTheStudioSaves) {
    RandomEditor editor(*history, 20261214);
    int emptied = 0;
    for (int sequence = 0; sequence < 300; ++sequence) {
        SCOPED_TRACE("sequence " + std::to_string(sequence + 1));
        editor.sequence();
        std::string message;
        ASSERT_TRUE(files->save(*history, message)) << message;
        ASSERT_TRUE(history->unsavedTracks().empty());

        Choreography saved;
        std::string error;
        ASSERT_TRUE(loadChoreography(textPath, saved, error)) << error;
        std::vector<Bytes> built;
        std::vector<std::string> faults;
        ASSERT_TRUE(choreographyTrackFiles(saved, kNames, built, faults)) << faults[0];
        for (int t = 0; t < kTrackCount; ++t) {
            const std::string written = readText(trackPath(kNames[std::size_t(t)]));
            ASSERT_EQ(Bytes(written.begin(), written.end()), built[std::size_t(t)]) << kNames[std::size_t(t)];
            ASSERT_EQ(encodeTrackFile(history->keys(t)), built[std::size_t(t)]) << kNames[std::size_t(t)];
        }
        for (int t = 0; t < kTrackCount; ++t) emptied += history->keys(t).empty() ? 1 : 0;
    }
    EXPECT_GT(emptied, 0) << "no sequence left a track without keys";
}

}  // namespace
