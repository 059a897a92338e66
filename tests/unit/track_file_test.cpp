/*
 * Tests the reading of binary sync track files, each named base + "_" + track name + ".track" and
 * holding a little-endian 32-bit key count, then keys of row (int32), value (float32) and type
 * (one signed byte). TrackBytes builds such files, and the fixture makes a temporary folder per
 * process and a SyncDevice on its "sync" base path. Each test writes files before asking getTrack
 * for them. Tracks are cached by exact name, a malformed file gives a track holding only the whole
 * keys it contains, reloadTrack replaces keys in place, and files are opened through the device's
 * open callback. Files written by the tracker editor are checked against the keys its project file
 * lists.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sync/sync_track.h"
#include "sync/track_names.h"

namespace fs = std::filesystem;

namespace {

// Bytes of a track file, built field by field in little-endian order.
struct TrackBytes {
    std::string bytes;
    // Writes the low byte first by shifting the unsigned value, so a negative number gives its
    // two's-complement bytes: -8 becomes F8 FF FF FF.
    TrackBytes& i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(char((std::uint32_t(v) >> (8 * i)) & 0xff));
        return *this;
    }
    // memcpy takes the float's bit pattern, which is then written as an integer, so the value read
    // back is bit for bit the one written.
    TrackBytes& f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return i32(std::int32_t(bits));
    }
    // char(v) keeps only the low byte; -1 is stored as FF, and the test below expects it to be
    // read back as -1.
    TrackBytes& i8(int v) {
        bytes.push_back(char(v));
        return *this;
    }
    // One key is nine bytes: four of row, four of value and one of type, in that order.
    TrackBytes& key(int row, float value, int type) { return i32(row).f32(value).i8(type); }
};

class TrackFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes that run at the same time apart.
        dir = fs::temp_directory_path() / ("emberwick_tracks_" + std::to_string(getpid()));
        fs::create_directories(dir);
        base = (dir / "sync").string();
        device = createSyncDevice(base.c_str());
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        destroySyncDevice(device);
        fs::remove_all(dir);
    }
    void write(const std::string& name, const std::string& bytes) {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the next getTrack reads it.
        std::ofstream(base + "_" + name + ".track", std::ios::binary) << bytes;
    }
    fs::path dir;
    std::string base;
    SyncDevice* device = nullptr;
};

TEST_F(TrackFileTest, ReadsKeysFromTheNamedFile) {
    // Row -8, type -1, row 100000 and value 3e9 are all expected back unchanged, so the reader
    // applies no range check to a key's fields.
    write("camview.x", TrackBytes().i32(3).key(0, 1.5f, Linear).key(-8, -2.25f, -1).key(100000, 3e9f, Quadratic).bytes +
                           "trailing bytes are ignored");
    SyncTrack* track = getTrack(device, "camview.x");
    ASSERT_NE(track, nullptr);
    EXPECT_STREQ(track->name, "camview.x");
    ASSERT_EQ(track->keyCount, 3);
    EXPECT_EQ(track->keys[0].row, 0);
    EXPECT_EQ(track->keys[0].value, 1.5f);
    EXPECT_EQ(track->keys[0].type, Linear);
    EXPECT_EQ(track->keys[1].row, -8);
    EXPECT_EQ(track->keys[1].value, -2.25f);
    EXPECT_EQ(track->keys[1].type, -1) << "the type byte is sign-extended";
    EXPECT_EQ(track->keys[2].row, 100000);
    EXPECT_EQ(track->keys[2].value, 3e9f);
}

TEST_F(TrackFileTest, SecondRequestReturnsTheSameTrackWithoutReadingAgain) {
    write("camdist", TrackBytes().i32(1).key(0, 4.0f, Hold).bytes);
    SyncTrack* first = getTrack(device, "camdist");
    // The file changes after the first read, yet the track keeps the value 4 because getTrack
    // returns the cached record and does not read the file again.
    write("camdist", TrackBytes().i32(1).key(0, 9.0f, Hold).bytes);
    EXPECT_EQ(getTrack(device, "camdist"), first);
    EXPECT_EQ(trackValue(first, 0), 4.0);
    EXPECT_NE(getTrack(device, "CAMDIST"), first) << "names are case-sensitive";
    // Two records exist: camdist and CAMDIST.
    EXPECT_EQ(device->trackCount, 2);
}

// Files that are missing, empty or lie about their size all leave a track
// that evaluates safely from the keys it really has.
TEST_F(TrackFileTest, MalformedFilesLeaveSafeTracks) {
    // valueAt5 is the track's value at row 5; with keys at rows 0 and 10 holding 1 and 2 and
    // linear type, that is 1.5.
    struct {
        const char* name;
        std::string bytes;
        int keys;
        double valueAt5;
    } cases[] = {
        {"zero", TrackBytes().i32(0).bytes, 0, 0.0},
        {"empty", "", 0, 0.0},
        {"short count", "\x02\x00", 0, 0.0},
        {"negative", TrackBytes().i32(-5).key(0, 1, Linear).bytes, 0, 0.0},
        {"huge count", TrackBytes().i32(0x7fffffff).key(0, 1, Linear).key(10, 2, Linear).bytes, 2, 1.5},
        {"cut key", TrackBytes().i32(3).key(0, 1, Linear).key(10, 2, Linear).i32(20).bytes, 2, 1.5},
        {"cut in value", TrackBytes().i32(2).key(0, 7, Hold).i32(20).i8(1).bytes, 1, 7.0},
        {"cut before type", TrackBytes().i32(1).i32(0).f32(3).bytes, 0, 0.0},
    };
    for (auto& c : cases) {
        write(c.name, c.bytes);
        SyncTrack* track = getTrack(device, c.name);
        ASSERT_NE(track, nullptr) << c.name;
        EXPECT_EQ(track->keyCount, c.keys) << c.name;
        EXPECT_DOUBLE_EQ(trackValue(track, 5.0), c.valueAt5) << c.name;
        // Before its first key a track gives that key's value; with no keys it gives 0.
        EXPECT_EQ(trackValue(track, -1e6), c.keys ? track->keys[0].value : 0.0) << c.name;
    }
    // A file that does not exist still gives a non-null track, with no keys.
    SyncTrack* missing = getTrack(device, "no such file");
    EXPECT_EQ(missing->keyCount, 0);
    EXPECT_EQ(trackValue(missing, 12.0), 0.0);
}

TEST_F(TrackFileTest, LongPathsAreComposedWhole) {
    fs::path deep = dir;
    // Eight folders of 40 characters push the full file name past 300 characters, which the
    // assertion below checks.
    for (int i = 0; i < 8; ++i) deep /= std::string(40, char('a' + i));
    fs::create_directories(deep);
    std::string deepBase = (deep / "sync").string();
    ASSERT_GT(deepBase.size() + std::strlen("_camrot.track"), 300u);
    std::ofstream(deepBase + "_camrot.track", std::ios::binary) << TrackBytes().i32(1).key(0, 2.0f, Hold).bytes;
    SyncDevice* deepDevice = createSyncDevice(deepBase.c_str());
    // Getting the value 2 shows that the file was opened by its whole composed path.
    EXPECT_EQ(trackValue(getTrack(deepDevice, "camrot"), 0.0), 2.0);
    destroySyncDevice(deepDevice);
}

// Another source of track data can take the place of the file functions.
TEST_F(TrackFileTest, AllAccessGoesThroughTheCallbacks) {
    // A lambda that captures nothing is needed to convert it to the plain function pointer open
    // takes, so the record it fills is a static.
    static std::vector<std::string> opened;
    opened.clear();
    // Returning nullptr makes the read act as if the file were missing; only the path and mode
    // asked for are recorded.
    device->open = [](const char* path, const char* mode) -> FILE* {
        opened.push_back(std::string(path) + " " + mode);
        return nullptr;
    };
    getTrack(device, "flint.alpha");
    // Exactly one open, with the composed path and binary read mode.
    EXPECT_EQ(opened, (std::vector<std::string>{base + "_flint.alpha.track rb"}));
}

TEST(TrackNames, TheShowsTracksInRequestOrder) {
    EXPECT_STREQ(kTrackNames[0], "camview.x");
    EXPECT_STREQ(kTrackNames[4], "camrot");
    // kOverlayTracks, kUnderlayTracks and kEmberTracks are start indices. The checks expect each
    // overlay and underlay to take three consecutive names ending in alpha, so overlay 20's alpha
    // sits at start + 3 × 19 + 2.
    EXPECT_STREQ(kTrackNames[kOverlayTracks], "overlay01.x");
    EXPECT_STREQ(kTrackNames[kOverlayTracks + 3 * 19 + 2], "overlay20.alpha");
    EXPECT_STREQ(kTrackNames[kUnderlayTracks], "underlay01.x");
    EXPECT_STREQ(kTrackNames[kUnderlayTracks + 3 * 9 + 2], "underlay10.alpha");
    EXPECT_STREQ(kTrackNames[kEmberTracks + 1], "ember.y");
    EXPECT_STREQ(kTrackNames[kTrackCount - 1], "flint.alpha");
    // The set is as large as the table only if no name repeats.
    std::set<std::string> unique(kTrackNames, kTrackNames + kTrackCount);
    EXPECT_EQ(unique.size(), size_t(kTrackCount));
}

// Track files written by the tracker editor, against the keys its project file lists.
struct EditorKey {
    int row;
    double value;
    int type;
};

// Reads the editor's project text with regular expressions rather than an XML parser: anyTag finds
// opening track tags and key tags in document order, and each key goes to the most recent track. A
// key before any track goes under the empty name, and a missing attribute leaves its field zero.
// std::stoi and std::stod throw on text that is not a number.
std::map<std::string, std::vector<EditorKey>> readEditorProject(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    std::map<std::string, std::vector<EditorKey>> tracks;
    const std::regex anyTag(R"re(<track\s+name="[^"]*"|<key\s[^>]*>)re");
    const std::regex trackTag(R"re(<track\s+name="([^"]*)")re");
    const std::regex row(R"re(\brow="([^"]*)")re"), value(R"re(\bvalue="([^"]*)")re"),
        interpolation(R"re(\binterpolation="([^"]*)")re");
    std::string current;
    for (std::sregex_iterator it(xml.begin(), xml.end(), anyTag), end; it != end; ++it) {
        std::smatch m;
        std::string tag = it->str();
        if (std::regex_search(tag, m, trackTag)) {
            current = m[1];
            // Creates an empty entry, so a track with no keys is still listed.
            tracks[current];
        } else {
            // The editor writes a key's attributes in either order.
            EditorKey key{};
            if (std::regex_search(tag, m, row)) key.row = std::stoi(m[1]);
            if (std::regex_search(tag, m, value)) key.value = std::stod(m[1]);
            if (std::regex_search(tag, m, interpolation)) key.type = std::stoi(m[1]);
            tracks[current].push_back(key);
        }
    }
    return tracks;
}

TEST(EditorTrackFiles, MatchTheEditorsProject) {
    const fs::path root = fs::path(EMBERWICK_TESTDATA) / "tracks";
    struct {
        const char* project;
        const char* basePath;
    } sets[] = {{"graffathon2023/rocket.rocket", "graffathon2023/res/rocket/sync"},
                {"cookiedough/rocket-tracks/directors-cut.rocket", "cookiedough/target/sync/"}};
    // When the shared data folder is absent, the test is skipped rather than failed.
    if (!fs::exists(root)) GTEST_SKIP() << "shared test data not present at " << root;
    for (auto& set : sets) {
        auto project = readEditorProject(root / set.project);
        ASSERT_FALSE(project.empty()) << set.project;
        SyncDevice* device = createSyncDevice((root / set.basePath).string().c_str());
        int compared = 0;
        for (auto& [name, keys] : project) {
            // Colons in a track name appear as -3A in its file name, so the file and the track are
            // looked up in that form.
            std::string fileName = std::regex_replace(name, std::regex(":"), "-3A");
            // Tracks without a file are skipped and not counted.
            if (!fs::exists((root / set.basePath).string() + "_" + fileName + ".track")) continue;
            SyncTrack* track = getTrack(device, fileName.c_str());
            ASSERT_EQ(track->keyCount, int(keys.size())) << name;
            for (size_t k = 0; k < keys.size(); ++k) {
                EXPECT_EQ(track->keys[k].row, keys[k].row) << name;
                // The tolerance grows with the value, since the file stores a float and the
                // project's text is read as a double.
                EXPECT_NEAR(track->keys[k].value, keys[k].value, 1e-6 + 1e-6 * std::abs(keys[k].value)) << name;
                EXPECT_EQ(track->keys[k].type, keys[k].type) << name;
            }
            // Between two keys the value lies within their range for every known type.
            for (size_t k = 0; k + 1 < keys.size(); ++k) {
                // A quarter row past the midpoint, e.g. 5.25 for rows 0 and 10. When two keys
                // share a row, say 3 and 3, mid is 3.25, which is not below the next key, so the
                // check below is skipped.
                double mid = (keys[k].row + keys[k + 1].row) / 2.0 + 0.25;
                double v = trackValue(track, mid), lo = std::min(keys[k].value, keys[k + 1].value),
                       hi = std::max(keys[k].value, keys[k + 1].value);
                if (keys[k + 1].row > mid) {
                    EXPECT_GE(v, lo - 1e-5) << name << " row " << mid;
                    EXPECT_LE(v, hi + 1e-5) << name << " row " << mid;
                }
            }
            ++compared;
        }
        // At least ten tracks per set must be compared, so a base path that matches no files fails
        // here.
        EXPECT_GE(compared, 10) << set.project;
        destroySyncDevice(device);
    }
}

}  // namespace

// Live reload: the same track record takes the file's new keys, or keeps its
// old ones when the file gives no valid count.
TEST_F(TrackFileTest, ReloadReplacesTheKeysOrKeepsTheOldOnes) {
    // The record starts with two keys, valued 1 and 3, which are the values expected whenever a
    // reload returns -1.
    const std::string original = TrackBytes().i32(2).key(0, 1.0f, Linear).key(10, 3.0f, Hold).bytes;
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        int result;
        std::vector<float> values;  // the keys' values afterwards
    };
    // A valid count, even zero or with keys cut short, returns 0 and keeps only the whole keys. A
    // count cut short, a negative count, an empty file or a missing file returns -1 and leaves the
    // old keys.
    const Case cases[] = {
        {"new keys", true, TrackBytes().i32(1).key(5, 7.0f, Smooth).bytes, 0, {7.0f}},
        {"valid count of zero", true, TrackBytes().i32(0).bytes, 0, {}},
        {"keys cut short", true, TrackBytes().i32(3).key(5, 7.0f, Smooth).bytes + "xy", 0, {7.0f}},
        {"count cut short", true, std::string("\x02\x00", 2), -1, {1.0f, 3.0f}},
        {"empty file", true, "", -1, {1.0f, 3.0f}},
        {"negative count", true, TrackBytes().i32(-4).key(5, 7.0f, Smooth).bytes, -1, {1.0f, 3.0f}},
        {"file missing", false, "", -1, {1.0f, 3.0f}},
    };
    write("camdist", original);
    SyncTrack* track = getTrack(device, "camdist");
    ASSERT_EQ(track->keyCount, 2);
    for (const Case& c : cases) {
        write("camdist", original);
        // Reloading the original first brings the record back to two keys, so each case starts
        // from the same state whatever the previous one left.
        ASSERT_EQ(reloadTrack(device, track), 0) << c.what;
        if (c.present)
            write("camdist", c.bytes);
        else
            fs::remove(base + "_camdist.track");

        EXPECT_EQ(reloadTrack(device, track), c.result) << c.what;
        // The record's address does not change on reload, so pointers that callers already hold
        // still refer to it.
        EXPECT_EQ(getTrack(device, "camdist"), track) << c.what;
        std::vector<float> values;
        for (int k = 0; k < track->keyCount; ++k) values.push_back(track->keys[k].value);
        EXPECT_EQ(values, c.values) << c.what;
    }
}

TEST_F(TrackFileTest, FindsATrackByItsFileName) {
    SyncTrack* camview = getTrack(device, "camview.x");
    SyncTrack* alpha = getTrack(device, "overlay01.alpha");
    struct Case {
        const char* fileName;
        SyncTrack* expected;
    };
    // Only a name that is exactly the base's last component, an underscore, the name of a track
    // already requested and .track matches; a change of case, separator or extension, or a track
    // never asked for, gives nullptr.
    const Case cases[] = {
        {"sync_camview.x.track", camview},
        {"sync_overlay01.alpha.track", alpha},
        {"sync_camview.y.track", nullptr},  // no such track asked for
        {"camview.x.track", nullptr},
        {"Sync_camview.x.track", nullptr},
        {"syncXcamview.x.track", nullptr},
        {"sync_camview.x.trac", nullptr},
        {"sync_camview.x", nullptr},
        {"sync_.track", nullptr},
        {"sync.track", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(findTrackByFileName(device, c.fileName), c.expected) << c.fileName;

    // Only the last component of the base path is part of the file name.
    SyncDevice* bare = createSyncDevice("tracks");
    SyncTrack* inBare = getTrack(bare, "camrot");
    EXPECT_EQ(findTrackByFileName(bare, "tracks_camrot.track"), inBare);
    // The device whose base is sync does not match a file name that starts with tracks_.
    EXPECT_EQ(findTrackByFileName(device, "tracks_camrot.track"), nullptr);
    destroySyncDevice(bare);
}
