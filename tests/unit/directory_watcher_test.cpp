#include "watch/directory_watcher.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "doubles/manual_clock.h"
#include "doubles/recording_message_box.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kOpenFailedMessage = "Failed to open directory - Program will not see any file changes!";

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

void writeFile(const fs::path& path, const std::string& text = "void main() {}\n") {
    std::ofstream(path) << text;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A Data tree of its own, with a watcher on it that is running when the test starts.
struct WatcherFixture : ::testing::Test {
    fs::path root;
    fs::path data;
    DirectoryWatcher watcher;

    void SetUp() override {
        root = fs::temp_directory_path() / ("emberwick-watcher-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        data = root / "Data";
        fs::create_directories(data / "Shaders");
        shownMessages().clear();
    }
    void TearDown() override { fs::remove_all(root); }

    void startWatching() {
        watcher.start(data.string());
        ASSERT_TRUE(eventually([&] { return watcher.phase() == DirectoryWatcher::Phase::Watching; }));
    }
    bool recorded(const std::string& name) {
        return eventually([&] { return contains(watcher.changedFilesSnapshot(), name); });
    }
};

TEST_F(WatcherFixture, SavingAShaderRecordsItsFileName) {
    startWatching();
    writeFile(data / "Shaders" / "Filters.frag");
    EXPECT_TRUE(recorded("Filters.frag"));
    for (const std::string& name : watcher.changedFilesSnapshot()) EXPECT_EQ(name, "Filters.frag");
    EXPECT_TRUE(shownMessages().empty());
}

// Late notifications of a write may still arrive while the test reads, so every
// comparison is against a listing taken afterwards, of which the earlier one is a prefix.
TEST_F(WatcherFixture, ChangesSinceGivesOnlyTheNewChangesWithTheTimeTheyWereRecorded) {
    manualClockNow = 42.0;  // the clock the watcher stamps with; set before its thread starts
    manualClockStep = 0.0;
    startWatching();
    writeFile(data / "Shaders" / "first.frag");
    ASSERT_TRUE(recorded("first.frag"));
    std::size_t seen = watcher.changesSince(0).size();
    writeFile(data / "second.png");
    ASSERT_TRUE(recorded("second.png"));

    std::vector<RecordedChange> fresh = watcher.changesSince(seen);
    std::vector<std::string> snapshot = watcher.changedFilesSnapshot();
    std::vector<RecordedChange> all = watcher.changesSince(0);
    ASSERT_GE(all.size(), seen + fresh.size());
    ASSERT_GE(all.size(), snapshot.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(fresh[i].name, all[seen + i].name) << i;
    for (std::size_t i = 0; i < snapshot.size(); ++i) EXPECT_EQ(snapshot[i], all[i].name) << i;
    for (std::size_t i = 0; i < seen; ++i) EXPECT_EQ(all[i].name, "first.frag") << "recorded before `seen`";
    EXPECT_TRUE(std::any_of(fresh.begin(), fresh.end(), [](const RecordedChange& c) { return c.name == "second.png"; }));
    for (const RecordedChange& change : all) EXPECT_EQ(change.at, 42.0) << change.name;
    EXPECT_TRUE(watcher.changesSince(all.size() + 100).empty());
}

TEST_F(WatcherFixture, SeesFilesInSubdirectoriesCreatedWhileWatching) {
    startWatching();
    // Filled at once, before the watcher can have noticed the new directories.
    fs::create_directories(data / "Models" / "Spiky");
    writeFile(data / "Models" / "Spiky" / "Spikeball.obj");
    EXPECT_TRUE(recorded("Spikeball.obj"));
    EXPECT_TRUE(recorded("Models"));  // a new directory is recorded under its own name

    // And later changes in the new directory are seen as well.
    writeFile(data / "Models" / "Spiky" / "Spikeball.mtl");
    EXPECT_TRUE(recorded("Spikeball.mtl"));
    writeFile(data / "Models" / "README");
    EXPECT_TRUE(recorded("README"));
}

TEST_F(WatcherFixture, WithoutTheDirectoryItShowsTheMessageOnceAndRecordsNothing) {
    fs::remove_all(data);
    watcher.start(data.string());
    ASSERT_TRUE(eventually([&] { return watcher.phase() == DirectoryWatcher::Phase::Ended; }));
    ASSERT_TRUE(eventually([] { return !shownMessages().empty(); }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(shownMessages(), std::vector<std::string>{kOpenFailedMessage});

    fs::create_directories(data);
    writeFile(data / "late.png");
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(watcher.changedFilesSnapshot().empty());
}

TEST_F(WatcherFixture, ABurstOfChangesNeitherCrashesNorKeepsTheThreadBusy) {
    startWatching();
    constexpr int kFiles = 6000;
    for (int i = 0; i < kFiles; ++i) writeFile(data / "Shaders" / ("burst" + std::to_string(i) + ".frag"), "x");

    // Either everything was recorded, or the system dropped changes and the
    // watcher stopped recording; both end with the thread idle.
    ASSERT_TRUE(eventually([&] {
        return watcher.phase() == DirectoryWatcher::Phase::StoppedRecording ||
               contains(watcher.changedFilesSnapshot(), "burst" + std::to_string(kFiles - 1) + ".frag");
    }));
    std::size_t count = watcher.changedFilesSnapshot().size();
    if (watcher.phase() == DirectoryWatcher::Phase::Watching) {
        EXPECT_GE(count, static_cast<std::size_t>(kFiles));
    }

    // Idle: half a second of waiting costs (next to) no processor time.
    std::this_thread::sleep_for(100ms);
    double cpuBefore = processCpuSeconds();
    std::this_thread::sleep_for(500ms);
    EXPECT_LT(processCpuSeconds() - cpuBefore, 0.1);
}

TEST_F(WatcherFixture, StartsOnceAndStopsWhenDestroyedWhileWaiting) {
    auto other = std::make_unique<DirectoryWatcher>();
    other->start(data.string());
    other->start((root / "elsewhere").string());  // ignored
    ASSERT_TRUE(eventually([&] { return other->phase() == DirectoryWatcher::Phase::Watching; }));
    EXPECT_EQ(other->watchedPath(), data.string());
    other.reset();  // returns only once the thread is gone
    writeFile(data / "after.frag");
    EXPECT_TRUE(shownMessages().empty());
}

TEST(StartDirectoryWatcherTest, WatchesDataBelowTheCurrentDirectory) {
    fs::path previous = fs::current_path();
    fs::path root = fs::temp_directory_path() / ("emberwick-cwd-" + std::to_string(getpid()));
    fs::create_directories(root / "Data" / "Textures");
    fs::current_path(root);
    {
        DirectoryWatcher watcher;
        startDirectoryWatcher(watcher);
        EXPECT_EQ(watcher.watchedPath(), (fs::current_path() / "Data").string());
        ASSERT_TRUE(eventually([&] { return watcher.phase() == DirectoryWatcher::Phase::Watching; }));
        writeFile(root / "Data" / "Textures" / "01.png");
        EXPECT_TRUE(eventually([&] { return contains(watcher.changedFilesSnapshot(), "01.png"); }));
    }
    fs::current_path(previous);
    fs::remove_all(root);
}

}  // namespace
