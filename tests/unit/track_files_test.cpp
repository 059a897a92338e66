// The studio's track files on disk: saving edited tracks into the `.track`
// files and the choreography text, taking changes made outside the studio,
// conflicts with unsaved edits, failed saves, the recovery file, and saves
// cut off by SIGKILL.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/demo_main.h"
#include "studio/edit_history.h"
#include "studio/track_files.h"
#include "sync/choreography.h"
#include "sync/sync_track.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// The show's tracks in this folder, in the order the device reads them, with
// the keys of their built files.
const std::vector<std::pair<std::string, TrackKeys>> kTracks = {
    {"camrot", {{0, -0.6f, Linear}, {264, 1.4f, Linear}}},
    {"camdist", {{0, 9.0f, Smooth}, {128, 6.0f, Hold}}},
    {"ember.alpha", {{0, 1.0f, Linear}, {4, 0.0f, Hold}, {8, 1.0f, Linear}, {12, 0.0f, Hold}}},
};

// The text the files were built from, but for camdist, edited since.
const std::string kText =
    "# The test's choreography.\n"
    "\n"
    "track camrot              # orbit angle\n"
    "  0      -0.6   linear\n"
    "  33      1.4   linear    # a slower turn\n"
    "\n"
    "track camdist\n"
    "  0       9.0   smooth\n"
    "  16      5.5   hold      # edited since the last build\n"
    "\n"
    "# ---- the maker's logo\n"
    "track ember.alpha\n"
    "  pulse 0 2 1   1 0 0.5\n";

std::string trackFileName(const std::string& track) {
    return fs::path(kTrackBasePath).filename().string() + "_" + track + ".track";
}
std::string trackPath(const std::string& track) { return std::string(kTrackBasePath) + "_" + track + ".track"; }
const std::string kTrackFolder = fs::path(kTrackBasePath).parent_path().string();

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
Bytes fileBytes(const std::string& path) {
    const std::string text = readText(path);
    return Bytes(text.begin(), text.end());
}
// Written in place, as a plain editor would. Every outside edit in these
// tests changes the text's length, so a look at its status sees it even
// within one tick of the file system's clock.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  std::streamsize(bytes.size()));
}

// `text` with its one occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

Choreography parsed(const std::string& text) {
    Choreography choreography;
    std::string error;
    EXPECT_TRUE(parseChoreography(text, "t.txt", choreography, error)) << error;
    return choreography;
}
// The keys of `track` in `text`, as track file bytes (exact to the bit).
Bytes textTrackBytes(const std::string& text, const std::string& track) {
    const Choreography choreography = parsed(text);
    const ChoreographyTrack* found = findChoreographyTrack(choreography, track);
    EXPECT_NE(found, nullptr) << track;
    return found ? encodeTrackFile(found->keys) : Bytes{};
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A folder of the test's own, made the current directory (the track base path
// and the recovery file are relative to it), holding the tracks' built files;
// the studio's side opened on request, as the studio opens it: the device
// reads the tracks, then TrackFiles, then the history over the device's keys.
class TrackFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "track_files_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
        textPath = dir + "/choreography.txt";
        previous = fs::current_path();
        fs::current_path(dir);
        writeShow(false);
    }
    void TearDown() override {
        close();
        fs::current_path(previous);
        fs::remove_all(dir);
    }

    // The built track files and, with `withText`, the choreography text and
    // the build's record of it. Whatever was there goes.
    void writeShow(bool withText) {
        close();
        fs::remove_all(kTrackFolder);
        fs::remove(textPath);
        fs::create_directories(kTrackFolder);
        for (const auto& track : kTracks) writeBytes(trackPath(track.first), encodeTrackFile(track.second));
        if (!withText) return;
        writeText(textPath, kText);
        std::string error;
        ASSERT_TRUE(writeChoreographyRecord(kTrackFolder, textPath, error)) << error;
    }
    void open() {
        close();
        device = createSyncDevice(kTrackBasePath);
        ASSERT_NE(device, nullptr);
        for (const auto& track : kTracks) ASSERT_NE(getTrack(device, track.first.c_str()), nullptr);
        files = std::make_unique<TrackFiles>(*device);
        history = std::make_unique<EditHistory>(*device);
    }
    void close() {
        files.reset();
        history.reset();
        if (device) destroySyncDevice(device);
        device = nullptr;
    }

    int track(const std::string& name) const { return history->findTrack(name); }
    void edit(const std::string& name, const TrackKeys& keys) { ASSERT_TRUE(history->apply(track(name), keys)) << name; }
    Bytes keyBytes(const std::string& name) const { return encodeTrackFile(history->keys(track(name))); }

    // Polls the text as the studio does between frames: twice within the
    // quiet time, when nothing may be taken yet, then after it.
    void pollSettled(double now, std::vector<ReloadResult>& results) {
        files->pollText(now, *history, results);
        files->pollText(now + 0.05, *history, results);
        EXPECT_TRUE(results.empty()) << "taken before it was quiet: " << results[0].message;
        files->pollText(now + 0.5, *history, results);
    }

    std::string dir, textPath;
    fs::path previous;
    SyncDevice* device = nullptr;
    std::unique_ptr<TrackFiles> files;
    std::unique_ptr<EditHistory> history;
};

TEST_F(TrackFilesTest, WithoutARecordASaveWritesTheEditedTracksFilesOnly) {
    open();
    EXPECT_FALSE(files->fromChoreography());
    EXPECT_TRUE(files->takeNotes().empty());
    const ino_t camdistFile = inodeOf(trackPath("camdist"));

    edit("camrot", {{-8, 1.0f, Linear}, {8, 2.5f, Smooth}});
    edit("ember.alpha", {});  // every key deleted: a file with a key count of 0
    std::string message;
    ASSERT_TRUE(files->save(*history, message)) << message;
    EXPECT_EQ(message, "saved 2 tracks");
    EXPECT_EQ(fileBytes(trackPath("camrot")), keyBytes("camrot"));
    EXPECT_EQ(fileBytes(trackPath("ember.alpha")), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(inodeOf(trackPath("camdist")), camdistFile) << "a track without edits is not written";
    EXPECT_TRUE(history->unsavedTracks().empty());
    EXPECT_EQ(namesIn(kTrackFolder), (std::vector<std::string>{"sync_camdist.track", "sync_camrot.track",
                                                               "sync_ember.alpha.track"}));
    EXPECT_EQ(namesIn("."), std::vector<std::string>{"Data"}) << "no text, no recovery file";
    ASSERT_TRUE(files->save(*history, message)) << message;
    EXPECT_EQ(message, "nothing to save");
    history->takeChangedTracks();

    // The watcher reports the studio's own writes: taken, with nothing to report.
    std::vector<ReloadResult> results;
    EXPECT_TRUE(files->onTrackFile(trackFileName("camrot"), *history, results));
    EXPECT_TRUE(files->onTrackFile(trackFileName("ember.alpha"), *history, results));
    EXPECT_TRUE(results.empty()) << results[0].file << ": " << results[0].message;
    EXPECT_TRUE(history->takeChangedTracks().empty());
    // Files of no track are left to the show's reload.
    EXPECT_FALSE(files->onTrackFile("sync_camview.x.track", *history, results));
    EXPECT_FALSE(files->onTrackFile("Filters.frag", *history, results));

    // A file rewritten outside the studio after its save is no echo of it.
    edit("camrot", {{0, 3.0f, Hold}});
    ASSERT_TRUE(files->save(*history, message)) << message;
    const TrackKeys outside = {{0, 4.0f, Hold}, {16, 5.0f, Linear}};
    writeBytes(trackPath("camrot"), encodeTrackFile(outside));
    EXPECT_TRUE(files->onTrackFile(trackFileName("camrot"), *history, results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok) << results[0].message;
    EXPECT_EQ(keyBytes("camrot"), encodeTrackFile(outside));
    EXPECT_FALSE(history->unsaved(track("camrot")));
}

TEST_F(TrackFilesTest, WithARecordTheTextIsTheSourceAndASaveChangesOnlyTheEditedBlock) {
    writeShow(true);
    open();
    ASSERT_TRUE(files->fromChoreography());
    EXPECT_EQ(files->choreographyPath(), textPath);
    EXPECT_EQ(files->takeNotes(), std::vector<std::string>{"keys come from " + textPath + " and edits are saved into it"});
    // The device starts from the text where it differs from a built file.
    ASSERT_NE(fileBytes(trackPath("camdist")), textTrackBytes(kText, "camdist"));
    for (const auto& t : kTracks) {
        EXPECT_EQ(keyBytes(t.first), textTrackBytes(kText, t.first)) << t.first;
        const SyncTrack& live = *device->tracks[track(t.first)];
        EXPECT_EQ(encodeTrackFile(TrackKeys(live.keys, live.keys + live.keyCount)), textTrackBytes(kText, t.first));
    }
    EXPECT_TRUE(history->unsavedTracks().empty());

    const TrackKeys edited = {{0, -1.0f, Linear}, {100, 2.5f, Quadratic}, {101, 1.0f / 3, Hold}};
    edit("camrot", edited);
    std::string message;
    ASSERT_TRUE(files->save(*history, message)) << message;
    EXPECT_EQ(message, "saved 1 track into choreography.txt and the .track files");
    EXPECT_EQ(fileBytes(trackPath("camrot")), encodeTrackFile(edited));

    const std::string saved = readText(textPath);
    const Choreography before = parsed(kText);
    const ChoreographyTrack& block = *findChoreographyTrack(before, "camrot");
    std::string head, tail;
    for (std::size_t line = 0; line < before.lines.size(); ++line) {
        if (line <= block.firstLine) head += before.lines[line];
        else if (line >= block.endLine) tail += before.lines[line];
    }
    EXPECT_EQ(saved.substr(0, head.size()), head) << "the lines before the block and its track line stay";
    ASSERT_GE(saved.size(), tail.size());
    EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail) << "the lines after the block stay";
    EXPECT_EQ(textTrackBytes(saved, "camrot"), encodeTrackFile(edited));
    EXPECT_EQ(parsed(saved).tracks.size(), kTracks.size());

    // The text the studio wrote is no outside change.
    std::vector<ReloadResult> results;
    files->pollText(10.0, *history, results);
    files->pollText(11.0, *history, results);
    EXPECT_TRUE(results.empty()) << results[0].message;
}

TEST_F(TrackFilesTest, ARecordWhoseTextCannotBeUsedLeavesTheTrackFilesTheSource) {
    struct Case {
        const char* what;
        bool present;
        std::string text, reason;
    };
    const Case cases[] = {
        {"missing", false, "", "cannot be opened"},
        {"broken", true, "track camrot\n  0 1 bounce\n", textPath + ":2: expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeShow(true);
        if (c.present) writeText(textPath, c.text);
        else fs::remove(textPath);
        open();
        EXPECT_FALSE(files->fromChoreography());
        const std::vector<std::string> notes = files->takeNotes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].find("the tracks' choreography text cannot be used, edits go to the .track files: "), 0u)
            << notes[0];
        EXPECT_NE(notes[0].find(textPath), std::string::npos) << notes[0];
        EXPECT_TRUE(files->takeNotes().empty()) << "a note is taken once";
        EXPECT_EQ(keyBytes("camdist"), encodeTrackFile(kTracks[1].second)) << "the built file's keys";

        edit("camdist", {{0, 2.0f, Hold}});
        std::string message;
        ASSERT_TRUE(files->save(*history, message)) << message;
        EXPECT_EQ(message, "saved 1 track");
        EXPECT_EQ(fileBytes(trackPath("camdist")), keyBytes("camdist"));
        EXPECT_EQ(fs::exists(textPath), c.present);
        if (c.present) {
            EXPECT_EQ(readText(textPath), c.text);
        }
    }
}

// The text changed outside the studio: a save would write over those
// changes, so it waits for them; the next poll takes the tracks that changed,
// and a text that does not parse keeps the keys the studio has.
TEST_F(TrackFilesTest, ATextChangedOnDiskComesInBeforeTheNextSave) {
    writeShow(true);
    open();
    const TrackKeys edited = {{0, 0.5f, Smooth}};
    edit("camrot", edited);
    const std::string outside =
        replaced(kText, "  16      5.5   hold", "  16      4.25  hold\n  24      3.0   linear");
    writeText(textPath, outside);

    std::string message;
    EXPECT_FALSE(files->save(*history, message));
    EXPECT_EQ(message, "not saved: choreography.txt changed on disk; its changes come in first, then save again");
    EXPECT_EQ(readText(textPath), outside);
    EXPECT_EQ(fileBytes(trackPath("camrot")), encodeTrackFile(kTracks[0].second));
    EXPECT_EQ(history->unsavedTracks(), std::vector<int>{track("camrot")});
    history->takeChangedTracks();

    std::vector<ReloadResult> results;
    pollSettled(20.0, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].file, "choreography.txt");
    EXPECT_EQ(results[0].message, "tracks changed: camdist");
    EXPECT_EQ(history->takeChangedTracks(), std::vector<int>{track("camdist")}) << "only the changed track";
    EXPECT_EQ(keyBytes("camdist"), textTrackBytes(outside, "camdist"));
    EXPECT_EQ(keyBytes("camrot"), encodeTrackFile(edited));
    EXPECT_EQ(history->unsavedTracks(), std::vector<int>{track("camrot")});
    EXPECT_TRUE(files->conflicts().empty());

    // A fall as long as the period: the pulse line is a fault.
    const std::string broken = replaced(outside, "  pulse 0 2 1   1 0 0.5", "  pulse 0 2 1   1 0 1.0");
    const auto brokenLine = 1 + std::count(broken.begin(), broken.begin() + broken.find("  pulse"), '\n');
    writeText(textPath, broken);
    results.clear();
    pollSettled(30.0, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(results[0].message.find(textPath + ":" + std::to_string(brokenLine) + ": pulse "), 0u)
        << results[0].message;
    EXPECT_NE(results[0].message.find("the last good keys stay"), std::string::npos) << results[0].message;
    EXPECT_TRUE(history->takeChangedTracks().empty());
    EXPECT_EQ(keyBytes("ember.alpha"), textTrackBytes(kText, "ember.alpha"));

    const std::string mended = replaced(outside, "  pulse 0 2 1   1 0 0.5", "  pulse 0 3 1   0.5 0 0.5");
    writeText(textPath, mended);
    results.clear();
    pollSettled(40.0, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].message, "tracks changed: ember.alpha");
    EXPECT_EQ(history->takeChangedTracks(), std::vector<int>{track("ember.alpha")});
    EXPECT_EQ(keyBytes("ember.alpha"), textTrackBytes(mended, "ember.alpha"));

    ASSERT_TRUE(files->save(*history, message)) << message;
    const std::string saved = readText(textPath);
    EXPECT_EQ(textTrackBytes(saved, "camrot"), encodeTrackFile(edited));
    EXPECT_EQ(textTrackBytes(saved, "camdist"), textTrackBytes(outside, "camdist"));
    EXPECT_EQ(textTrackBytes(saved, "ember.alpha"), textTrackBytes(mended, "ember.alpha"));
}

TEST_F(TrackFilesTest, AChangeOnDiskOfATrackWithUnsavedEditsBecomesAConflict) {
    const TrackKeys edits = {{0, 7.0f, Hold}};
    const TrackKeys disk = {{0, 3.0f, Smooth}, {40, 4.0f, Linear}};
    struct Case {
        const char* what;
        bool viaText;  // else through the track file
        const TrackKeys* edited;
        bool conflict;
    };
    const Case cases[] = {
        {"track file, unsaved edits", false, &edits, true},
        {"track file, no unsaved edits", false, nullptr, false},
        {"track file holding exactly the edits", false, &disk, false},
        {"text block, unsaved edits", true, &edits, true},
        {"text block, no unsaved edits", true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeShow(true);
        open();
        if (c.edited) edit("camrot", *c.edited);
        std::vector<ReloadResult> results;
        const std::string source = c.viaText ? "choreography.txt" : trackFileName("camrot");
        if (c.viaText) {
            writeText(textPath, replaced(kText, "  0      -0.6   linear\n  33      1.4   linear    # a slower turn\n",
                                         "  0  3 smooth\n  5  4 linear\n"));
            pollSettled(1.0, results);
        } else {
            writeBytes(trackPath("camrot"), encodeTrackFile(disk));
            EXPECT_TRUE(files->onTrackFile(source, *history, results));
        }
        ASSERT_FALSE(results.empty());
        if (c.conflict) {
            ASSERT_EQ(files->conflicts().size(), 1u);
            const TrackConflict& conflict = files->conflicts()[0];
            EXPECT_EQ(conflict.track, track("camrot"));
            EXPECT_EQ(encodeTrackFile(conflict.diskKeys), encodeTrackFile(disk));
            EXPECT_EQ(conflict.source, source);
            EXPECT_EQ(keyBytes("camrot"), encodeTrackFile(edits)) << "the edits stay";
            EXPECT_TRUE(history->unsaved(track("camrot")));
            EXPECT_FALSE(results[0].ok);
            EXPECT_EQ(results[0].file, source);
            EXPECT_EQ(results[0].message,
                      "changed on disk while the studio holds unsaved edits of camrot: choose which keys to keep");
        } else {
            EXPECT_TRUE(files->conflicts().empty());
            EXPECT_EQ(keyBytes("camrot"), encodeTrackFile(disk));
            EXPECT_FALSE(history->unsaved(track("camrot")));
            for (const ReloadResult& result : results) EXPECT_TRUE(result.ok) << result.message;
        }
    }
}

// A folder in the way of one track file: rename(2) cannot put a file over it,
// whatever the rights (the tests run as the super-user, who writes through
// permission bits).
TEST_F(TrackFilesTest, AFailedSaveNamesTheFileKeepsTheEditsAndLeavesEveryFileWhole) {
    for (const bool withText : {false, true}) {
        SCOPED_TRACE(withText ? "with the text" : "track files only");
        writeShow(withText);
        open();
        std::map<std::string, Bytes> old, edited;
        for (const auto& t : kTracks) {
            old[t.first] = fileBytes(trackPath(t.first));
            TrackKeys keys = history->keys(track(t.first));
            keys.push_back({4000, 0.25f, Smooth});
            edit(t.first, keys);
            edited[t.first] = encodeTrackFile(keys);
        }
        fs::remove(trackPath("camdist"));
        fs::create_directory(trackPath("camdist"));

        std::string message;
        EXPECT_FALSE(files->save(*history, message));
        EXPECT_EQ(message, "not saved: cannot write " + trackPath("camdist") +
                               ": cannot put the new version in place: Is a directory" +
                               (withText ? " (choreography.txt holds the edits)" : ""));
        EXPECT_TRUE(history->unsaved(track("camdist")));
        for (const char* name : {"camrot", "ember.alpha"}) {
            const Bytes now = fileBytes(trackPath(name));
            EXPECT_TRUE(now == old[name] || now == edited[name]) << name << ": cut";
            EXPECT_EQ(history->unsaved(track(name)), now == old[name]) << name << ": saved only when written";
        }
        if (withText) {
            for (const auto& t : kTracks) EXPECT_EQ(textTrackBytes(readText(textPath), t.first), edited[t.first]);
        }
        EXPECT_EQ(namesIn(kTrackFolder).size(), kTracks.size() + (withText ? 1 : 0)) << "no temporary file is left";

        fs::remove(trackPath("camdist"));
        ASSERT_TRUE(files->save(*history, message)) << message;
        for (const auto& t : kTracks) EXPECT_EQ(fileBytes(trackPath(t.first)), edited[t.first]) << t.first;
        EXPECT_TRUE(history->unsavedTracks().empty());
    }
}

TEST_F(TrackFilesTest, TheRecoveryFileGivesBackTheUnsavedKeysToTheBit) {
    open();
    std::map<std::string, TrackKeys> recovered;
    std::string error = "stale";
    EXPECT_FALSE(TrackFiles::readRecovery(recovered, error));
    EXPECT_EQ(error, "") << "no recovery file is no error";

    const TrackKeys camrot = {{INT_MIN, -0.0f, Hold},
                              {-1, 1.0f / 3, Linear},
                              {7, 1e-45f, Smooth},
                              {9, 0.1f, Linear},
                              {INT_MAX, FLT_MAX, Quadratic}};
    const TrackKeys ember = {{0, -FLT_MIN, Linear}, {12345, 16777215.0f, Hold}, {12346, 1e-7f, Smooth}};
    edit("camrot", camrot);
    edit("ember.alpha", ember);
    ASSERT_TRUE(TrackFiles::writeRecovery(*history, error)) << error;
    EXPECT_TRUE(fs::exists(dir + "/" + TrackFiles::recoveryPath())) << "beside Data, in the current directory";

    ASSERT_TRUE(TrackFiles::readRecovery(recovered, error)) << error;
    ASSERT_EQ(recovered.size(), 2u);
    EXPECT_EQ(encodeTrackFile(recovered["camrot"]), encodeTrackFile(camrot));
    EXPECT_EQ(encodeTrackFile(recovered["ember.alpha"]), encodeTrackFile(ember));

    // A save leaves it (the maker may have left it for later: only an answer
    // to its question removes it), and the next one keeps the tracks this
    // session did not edit.
    std::string message;
    ASSERT_TRUE(files->save(*history, message)) << message;
    EXPECT_TRUE(fs::exists(TrackFiles::recoveryPath()));
    const TrackKeys camdist = {{3, 2.5f, Smooth}};
    edit("camdist", camdist);
    edit("camrot", {{0, 7.0f, Hold}});
    ASSERT_TRUE(TrackFiles::writeRecovery(*history, error)) << error;
    ASSERT_TRUE(TrackFiles::readRecovery(recovered, error)) << error;
    ASSERT_EQ(recovered.size(), 3u);
    EXPECT_EQ(encodeTrackFile(recovered["camrot"]), encodeTrackFile({{0, 7.0f, Hold}})) << "this session's edits";
    EXPECT_EQ(encodeTrackFile(recovered["camdist"]), encodeTrackFile(camdist));
    EXPECT_EQ(encodeTrackFile(recovered["ember.alpha"]), encodeTrackFile(ember)) << "kept from the earlier file";

    writeText(TrackFiles::recoveryPath(), "track camrot\n  0 1 bounce\n");
    EXPECT_FALSE(TrackFiles::readRecovery(recovered, error));
    EXPECT_EQ(error.find(std::string(TrackFiles::recoveryPath()) + ":2: "), 0u) << error;
}

// The truth of "unsaved" and of conflicts through any order of what a maker
// and the disk do: edits, undo and redo, changes made outside the studio
// (some to the keys the disk already holds, as a rebuild writes them, some to
// the studio's own keys), answers to conflicts and saves. After every step
// each track is unsaved exactly when its keys differ from what the disk
// holds (so the title, "nothing to save" and the quit question follow the
// disk), and each conflict names what the disk holds and differs from the
// edits. While a conflict waits, the studio's box takes every key: only the
// disk and the answers act then.
TEST_F(TrackFilesTest, UnsavedMarksAndConflictsTellWhatTheDiskHoldsInAnyOrder) {
    std::vector<std::string> names;
    for (const auto& t : kTracks) names.push_back(t.first);
    long stamp = 1000000;  // the text's modification times, each write its own
    double clock = 0.0;
    for (const bool withText : {false, true}) {
        for (const std::uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(withText ? "text" : "track files") + ", seed " + std::to_string(seed));
            writeShow(withText);
            open();
            std::mt19937 random(seed);
            auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
            // Versions from a small set, so that edits, outside changes and
            // undos often meet the same keys.
            auto version = [&] {
                TrackKeys keys;
                for (int k = int(pick(3)); k > 0; --k) keys.push_back({8 * k, float(pick(3)), Linear});
                std::reverse(keys.begin(), keys.end());
                return keys;
            };
            auto disk = [&](const std::string& name) {
                return withText ? textTrackBytes(readText(textPath), name) : fileBytes(trackPath(name));
            };
            auto changeOutside = [&](const std::string& name, const TrackKeys& keys) {
                std::vector<ReloadResult> results;
                if (withText) {
                    std::string text, error;
                    ASSERT_TRUE(rewriteChoreography(parsed(readText(textPath)), {{name, keys}}, text, error)) << error;
                    writeText(textPath, text);
                    const timespec times[2] = {{0, UTIME_OMIT}, {stamp++, 0}};
                    ASSERT_EQ(utimensat(AT_FDCWD, textPath.c_str(), times, 0), 0);
                    clock += 1.0;
                    pollSettled(clock, results);
                } else {
                    writeBytes(trackPath(name), encodeTrackFile(keys));
                    EXPECT_TRUE(files->onTrackFile(trackFileName(name), *history, results));
                }
            };
            for (int step = 0; step < 120; ++step) {
                SCOPED_TRACE("step " + std::to_string(step + 1));
                const std::string name = names[pick(names.size())];
                if (!files->conflicts().empty()) {
                    std::string note;
                    switch (pick(3)) {
                        case 0: changeOutside(name, version()); break;
                        case 1: files->resolveConflict(true, *history, note); break;
                        default: files->resolveConflict(false, *history, note); break;
                    }
                } else {
                    switch (pick(10)) {
                        case 0:
                        case 1:
                        case 2: history->apply(track(name), version()); break;
                        case 3: history->undo(); break;
                        case 4: history->redo(); break;
                        case 5: changeOutside(name, version()); break;
                        case 6: changeOutside(name, history->keys(track(name))); break;
                        case 7: {  // a rebuild: the file rewritten with what the disk holds
                            const Bytes bytes = disk(name);
                            writeBytes(trackPath(name), bytes);
                            std::vector<ReloadResult> results;
                            EXPECT_TRUE(files->onTrackFile(trackFileName(name), *history, results));
                            EXPECT_TRUE(results.empty()) << results[0].message;
                            break;
                        }
                        default: {
                            const bool nothing = history->unsavedTracks().empty();
                            std::string message;
                            ASSERT_TRUE(files->save(*history, message)) << message;
                            EXPECT_EQ(message == "nothing to save", nothing) << message;
                            break;
                        }
                    }
                }
                for (const std::string& t : names)
                    ASSERT_EQ(history->unsaved(track(t)), keyBytes(t) != disk(t)) << t;
                for (const TrackConflict& conflict : files->conflicts()) {
                    const std::string& t = history->name(conflict.track);
                    ASSERT_EQ(encodeTrackFile(conflict.diskKeys), disk(t)) << t;
                    ASSERT_NE(keyBytes(t), disk(t)) << t << ": a conflict that is not there";
                }
            }
        }
    }
}

// A track's block renamed or removed in the text while it has unsaved edits:
// a question for that track alone, whose answers put the track back into the
// text at the next save or drop the edits; the other tracks save either way.
TEST_F(TrackFilesTest, ABlockGoneFromTheTextIsAConflictOfItsTrackAlone) {
    const std::string camrotBlock =
        "track camrot              # orbit angle\n  0      -0.6   linear\n  33      1.4   linear    # a slower turn\n";
    const TrackKeys camrotEdits = {{0, 0.5f, Linear}};
    const TrackKeys camdistEdits = {{0, 2.0f, Hold}};
    struct Case {
        const char* what;
        std::string block;  // camrot's block after the change
        bool drop;
    };
    const Case cases[] = {
        {"removed, put back", "", false},
        {"removed, edits dropped", "", true},
        {"renamed, put back", "track camrot.old\n  0 1 hold\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeShow(true);
        open();
        edit("camrot", camrotEdits);
        edit("camdist", camdistEdits);
        writeText(textPath, replaced(kText, camrotBlock, c.block));
        std::vector<ReloadResult> results;
        pollSettled(1.0, results);
        ASSERT_EQ(files->conflicts().size(), 1u);
        const TrackConflict& conflict = files->conflicts()[0];
        EXPECT_EQ(conflict.track, track("camrot"));
        EXPECT_TRUE(conflict.blockGone);
        EXPECT_EQ(encodeTrackFile(conflict.diskKeys), encodeTrackFile(kTracks[0].second)) << "what it last held";
        ASSERT_EQ(results.size(), 2u);
        EXPECT_FALSE(results[0].ok);
        EXPECT_EQ(results[0].message, "the block of camrot is gone while the studio holds unsaved edits of it: "
                                      "choose what becomes of them");
        EXPECT_EQ(results[1].message, "no track changed; no longer in the text: camrot");
        // The disk holds no version: unsaved even back at the old keys.
        history->undo();
        history->undo();
        EXPECT_EQ(keyBytes("camrot"), encodeTrackFile(kTracks[0].second));
        EXPECT_EQ(history->unsavedTracks(), std::vector<int>{track("camrot")});
        history->redo();
        history->redo();

        std::string note, message;
        files->resolveConflict(c.drop, *history, note);
        EXPECT_TRUE(files->conflicts().empty());
        if (c.drop) {
            EXPECT_EQ(note, "camrot: dropped the edits; it keeps its last saved keys and stays out of "
                            "choreography.txt (Ctrl+Z brings the edits back)");
            EXPECT_EQ(keyBytes("camrot"), encodeTrackFile(kTracks[0].second));
            EXPECT_FALSE(history->unsaved(track("camrot")));
        } else {
            EXPECT_EQ(note, "camrot: kept the studio's edits; Ctrl+S puts the track back into choreography.txt");
            EXPECT_TRUE(history->unsaved(track("camrot")));
        }
        ASSERT_TRUE(files->save(*history, message)) << message;
        EXPECT_EQ(message, std::string("saved ") + (c.drop ? "1 track" : "2 tracks") +
                               " into choreography.txt and the .track files");
        const std::string saved = readText(textPath);
        EXPECT_EQ(textTrackBytes(saved, "camdist"), encodeTrackFile(camdistEdits));
        EXPECT_EQ(fileBytes(trackPath("camdist")), encodeTrackFile(camdistEdits));
        const Choreography after = parsed(saved);
        if (c.drop) {
            EXPECT_EQ(findChoreographyTrack(after, "camrot"), nullptr) << "it stays out of the text";
            EXPECT_EQ(fileBytes(trackPath("camrot")), encodeTrackFile(kTracks[0].second));
        } else {
            EXPECT_EQ(textTrackBytes(saved, "camrot"), encodeTrackFile(camrotEdits));
            EXPECT_EQ(fileBytes(trackPath("camrot")), encodeTrackFile(camrotEdits));
            const std::string added = "\ntrack camrot\n  0       0.5   linear\n";
            ASSERT_GE(saved.size(), added.size());
            EXPECT_EQ(saved.substr(saved.size() - added.size()), added) << "a block of its own at the end";
        }
        EXPECT_TRUE(history->unsavedTracks().empty());
    }
}

// A read-only file or folder (read-only even to the super-user the tests run
// as) is not replaced: the save says so, every file stays as it was, and the
// edits stay unsaved until the maker makes room and saves again.
TEST_F(TrackFilesTest, ASaveIntoAReadOnlyFileOrFolderIsRefusedAndTheEditsStay) {
    struct Case {
        const char* what;
        bool withText;
        std::string locked;  // chmod a-w
        std::string reason;
    };
    const Case cases[] = {
        {"track file", false, trackPath("camrot"), "cannot write " + trackPath("camrot") + ": the file is read-only"},
        {"track folder", false, kTrackFolder, "cannot write " + trackPath("camrot") + ": the folder " + kTrackFolder +
                                                  " is read-only"},
        {"text", true, "choreography.txt", "cannot write " + textPath + ": the file is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeShow(c.withText);
        open();
        const std::string locked = c.locked == "choreography.txt" ? textPath : c.locked;
        const std::string text = c.withText ? readText(textPath) : "";
        const Bytes camrot = fileBytes(trackPath("camrot"));
        edit("camrot", {{0, 0.5f, Linear}});
        const mode_t mode = fs::is_directory(locked) ? 0555 : 0444;
        ASSERT_EQ(chmod(locked.c_str(), mode), 0);
        std::string message;
        EXPECT_FALSE(files->save(*history, message));
        EXPECT_EQ(message, "not saved: " + c.reason);
        EXPECT_TRUE(history->unsaved(track("camrot")));
        EXPECT_EQ(fileBytes(trackPath("camrot")), camrot);
        if (c.withText) {
            EXPECT_EQ(readText(textPath), text);
        }
        struct stat status {};
        ASSERT_EQ(stat(locked.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode) << "left as the maker set it";

        ASSERT_EQ(chmod(locked.c_str(), mode | 0200), 0);
        ASSERT_TRUE(files->save(*history, message)) << message;
        EXPECT_EQ(fileBytes(trackPath("camrot")), keyBytes("camrot"));
        EXPECT_TRUE(history->unsavedTracks().empty());
    }
}

// Two versions of every track, of different lengths, unlike each other's.
TrackKeys killVersion(std::size_t track, bool b) {
    TrackKeys keys;
    for (int i = 0; i < (b ? 230 : 150); ++i)
        keys.push_back({i * 4, float(track * 1000 + i) + (b ? 0.5f : 0.25f), i % 4});
    return keys;
}

// Saves version A and B of every track in turn until killed; a byte on
// `ready` once the tracks are read.
[[noreturn]] void saveUntilKilled(int ready) {
    SyncDevice* device = createSyncDevice(kTrackBasePath);
    for (const auto& t : kTracks)
        if (!device || !getTrack(device, t.first.c_str())) _exit(2);
    TrackFiles files(*device);
    EditHistory history(*device);
    if (write(ready, "r", 1) != 1) _exit(2);
    for (bool b = false;; b = !b) {
        for (std::size_t t = 0; t < kTracks.size(); ++t) history.apply(int(t), killVersion(t, b));
        std::string message;
        if (!files.save(history, message)) _exit(1);
    }
}

// SIGKILL at any moment of a save leaves every track file whole: the old
// version or the new one.
TEST_F(TrackFilesTest, ASaveKilledAtAnyMomentLeavesEveryTrackFileWhole) {
    for (std::size_t t = 0; t < kTracks.size(); ++t)
        writeBytes(trackPath(kTracks[t].first), encodeTrackFile(killVersion(t, false)));
    // A temporary file of the atomic write: the writer killed between making
    // it and renaming it over the track file (or removing it) never gets to
    // clean up, as nothing runs on SIGKILL. It is a dot file with a random
    // extension, which no reader takes for a track file, and the track file
    // beside it still holds a whole version.
    const std::regex temporary(R"(\.sync_.+\.track\.[A-Za-z0-9]{6})");
    // From before the first write is done to several saves in (each write
    // waits for the disk twice).
    const int delaysMicroseconds[] = {200, 3100, 900, 7300, 17000, 12000, 500, 31000, 2500, 47000, 23000, 61000};
    for (const int delay : delaysMicroseconds) {
        SCOPED_TRACE("killed after " + std::to_string(delay) + " us");
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            saveUntilKilled(pipeEnds[1]);
        }
        ::close(pipeEnds[1]);
        char ready = 0;
        const bool started = read(pipeEnds[0], &ready, 1) == 1;
        ::close(pipeEnds[0]);
        usleep(useconds_t(delay));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "the child could not read the tracks";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "a save failed";

        std::vector<std::string> names = namesIn(kTrackFolder);
        for (std::size_t t = 0; t < kTracks.size(); ++t) {
            const std::string name = trackFileName(kTracks[t].first);
            const auto at = std::find(names.begin(), names.end(), name);
            ASSERT_NE(at, names.end()) << name << " is gone";
            names.erase(at);
            const Bytes bytes = fileBytes(kTrackFolder + "/" + name);
            EXPECT_TRUE(bytes == encodeTrackFile(killVersion(t, false)) || bytes == encodeTrackFile(killVersion(t, true)))
                << name << " holds " << bytes.size() << " bytes, neither version";
        }
        for (const std::string& name : names)
            EXPECT_TRUE(std::regex_match(name, temporary)) << name << " is neither a track file nor a temporary file";
    }
}

}  // namespace
