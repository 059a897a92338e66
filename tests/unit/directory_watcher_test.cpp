#include "watch/directory_watcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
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

// Rewrites `file` in place with other text of the same length and puts its
// modification time back, as an archive unpacked over the tree or a copy that
// keeps times does on a reused inode: the size, the time and the inode are as
// before, only the change time tells. That time moves with the system's clock
// tick, so the time is put back until the tick has passed.
void rewriteKeepingSizeAndTime(const fs::path& file) {
    std::string text;
    std::getline(std::ifstream(file), text, '\0');
    ASSERT_FALSE(text.empty());
    text[0] = text[0] == 'v' ? 'V' : 'v';
    const fs::file_time_type modified = fs::last_write_time(file);
    FileStamp before, after;
    ASSERT_TRUE(stampFile(file.string(), before));
    after = before;
    while (after.changedNanoseconds == before.changedNanoseconds) {
        std::this_thread::sleep_for(2ms);
        std::ofstream(file) << text;
        fs::last_write_time(file, modified);
        ASSERT_TRUE(stampFile(file.string(), after));
    }
    ASSERT_EQ(after.modifiedNanoseconds, before.modifiedNanoseconds);
    ASSERT_EQ(after.inode, before.inode);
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

    void startWatching(DirectoryWatcher::Mode mode = DirectoryWatcher::Mode::RecordOnly) {
        watcher.start(data.string(), mode);
        ASSERT_TRUE(eventually([&] { return watcher.phase() == DirectoryWatcher::Phase::Watching; }));
    }
    bool recorded(const std::string& name) {
        return eventually([&] { return contains(watcher.changedFilesSnapshot(), name); });
    }
    // How often `name` was recorded by a change that leaves it complete.
    std::size_t completions(const std::string& name) const {
        std::size_t count = 0;
        for (const RecordedChange& change : watcher.changesSince(0))
            count += change.name == name && leavesCompleteFile(change.kind);
        return count;
    }
    bool recordedComplete(const std::string& name, std::size_t times = 1) {
        return eventually([&] { return completions(name) >= times; });
    }
    std::size_t noticesWith(const std::string& part) const {
        std::size_t count = 0;
        for (const std::string& notice : watcher.noticesSince(0)) count += notice.find(part) != std::string::npos;
        return count;
    }
    bool noticed(const std::string& part, std::size_t times = 1) {
        return eventually([&] { return noticesWith(part) >= times; });
    }
};

TEST_F(WatcherFixture, SavingAShaderRecordsItsFileName) {
    startWatching();
    writeFile(data / "Shaders" / "Filters.frag");
    EXPECT_TRUE(recorded("Filters.frag"));
    for (const std::string& name : watcher.changedFilesSnapshot()) EXPECT_EQ(name, "Filters.frag");
    EXPECT_TRUE(shownMessagesSnapshot().empty());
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
    ASSERT_TRUE(eventually([] { return !shownMessagesSnapshot().empty(); }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(shownMessagesSnapshot(), std::vector<std::string>{kOpenFailedMessage});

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
    EXPECT_TRUE(shownMessagesSnapshot().empty());
}

// The player's list is the same in both modes; only the recovering watcher
// records when a file is complete, once, after its writer closes it.
TEST_F(WatcherFixture, AFileWrittenInPartsWithinOneOpenIsCompleteOnlyOnceItIsClosed) {
    for (DirectoryWatcher::Mode mode : {DirectoryWatcher::Mode::RecordOnly, DirectoryWatcher::Mode::Recover}) {
        const bool recovers = mode == DirectoryWatcher::Mode::Recover;
        SCOPED_TRACE(recovers ? "Recover" : "RecordOnly");
        DirectoryWatcher modeWatcher;
        modeWatcher.start(data.string(), mode);
        ASSERT_TRUE(eventually([&] { return modeWatcher.phase() == DirectoryWatcher::Phase::Watching; }));
        const std::string name = recovers ? "Recover.frag" : "RecordOnly.frag";
        auto entries = [&] {
            auto names = modeWatcher.changedFilesSnapshot();
            return std::count(names.begin(), names.end(), name);
        };
        auto closes = [&] {
            auto all = modeWatcher.changesSince(0);
            return std::count_if(all.begin(), all.end(), [&](const RecordedChange& c) {
                return c.name == name && c.kind == ChangeKind::ClosedAfterWrite;
            });
        };
        int fd = ::open((data / "Shaders" / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(eventually([&] { return entries() == 1; }));  // the creation
        for (const char* part : {"void main()", " {", " }\n"}) {
            const auto before = entries();
            ASSERT_EQ(::write(fd, part, std::strlen(part)), ssize_t(std::strlen(part)));
            ASSERT_TRUE(eventually([&] { return entries() == before + 1; }));  // one entry per write
        }
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(closes(), 0);
        ::close(fd);
        writeFile(data / "marker");
        ASSERT_TRUE(eventually([&] { return contains(modeWatcher.changedFilesSnapshot(), "marker"); }));
        EXPECT_EQ(closes(), recovers ? 1 : 0);
        EXPECT_EQ(entries(), 4) << "the close is no entry of the player's list";
    }
}

// Notifications pile up while the thread is held, until the system drops them.
TEST_F(WatcherFixture, AfterTheSystemDropsChangesOnlyTheRecoveringWatcherGoesOn) {
    int limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    writeFile(data / "Shaders" / "Unchanged.frag");
    writeFile(data / "Shaders" / "Rewritten.frag");
    struct Case {
        DirectoryWatcher::Mode mode;
        DirectoryWatcher::Phase after;
        const char* notice;
        bool recordsLater;
    } cases[] = {
        {DirectoryWatcher::Mode::RecordOnly, DirectoryWatcher::Phase::StoppedRecording, "nothing more is recorded", false},
        {DirectoryWatcher::Mode::Recover, DirectoryWatcher::Phase::Watching, "rescanned", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        DirectoryWatcher held;
        held.start(data.string(), c.mode);
        ASSERT_TRUE(eventually([&] { return held.phase() == DirectoryWatcher::Phase::Watching; }));
        held.holdReading(true);
        writeFile(data / "wake");  // ends the wait the thread is in
        ASSERT_TRUE(eventually([&] { return held.readingHeld(); }));
        // Two notifications at least for each new file: more than the queue holds.
        const int files = limit / 2 + 1;
        for (int i = 0; i < files; ++i) writeFile(data / ("held" + std::to_string(i)), "x");
        writeFile(data / "Shaders" / "Rewritten.frag", "void main() { discard; }\n");
        held.holdReading(false);

        auto heldNoticed = [&](const std::string& part) {
            return eventually([&] {
                for (const std::string& notice : held.noticesSince(0))
                    if (notice.find(part) != std::string::npos) return true;
                return false;
            });
        };
        ASSERT_TRUE(heldNoticed(c.notice));
        EXPECT_EQ(held.phase(), c.after);
        std::vector<RecordedChange> all = held.changesSince(0);
        auto completes = [&](const std::string& name) {
            return std::count_if(all.begin(), all.end(), [&](const RecordedChange& change) {
                return change.name == name && leavesCompleteFile(change.kind);
            });
        };
        if (c.recordsLater) {
            // Every file the held thread never heard of is made up for by the
            // rescan; a file nobody touched is not.
            EXPECT_EQ(completes("Rewritten.frag"), 1);
            EXPECT_EQ(completes("held0"), 1);
            EXPECT_EQ(completes("held" + std::to_string(files - 1)), 1);
            EXPECT_EQ(completes("Unchanged.frag"), 0);
        }
        writeFile(data / "Shaders" / "later.frag");
        const bool later = eventually([&] { return contains(held.changedFilesSnapshot(), "later.frag"); },
                                      c.recordsLater ? 5000ms : 300ms);
        EXPECT_EQ(later, c.recordsLater);
        for (int i = 0; i < files; ++i) fs::remove(data / ("held" + std::to_string(i)));
        fs::remove(data / "Shaders" / "later.frag");
        fs::remove(data / "wake");
    }
}

TEST_F(WatcherFixture, TheRecoveringWatcherFollowsDataAndItsFoldersWhenTheyAreReplacedOrComeBack) {
    const fs::path old = root / "Data.old", first = root / "First", second = root / "Second";
    struct Case {
        const char* what;
        std::function<void()> replace;
        const char* notice;  // part of the notice it leaves; null for none
    } cases[] = {
        {"mv Data Data.old; cp -r Data.old Data",
         [&] { fs::rename(data, old); fs::copy(old, data, fs::copy_options::recursive); }, "a new Data is watched"},
        {"Data removed, then made again",
         [&] {
             fs::remove_all(data);
             ASSERT_TRUE(eventually([&] { return watcher.phase() == DirectoryWatcher::Phase::WaitingForFolder; }));
             fs::create_directories(data / "Shaders");
             writeFile(data / "Shaders" / "Kept.frag", "void main() { }\n");
         },
         "a new Data is watched"},
        {"mv Data/Shaders Data/Shaders.old; cp -r Data/Shaders.old Data/Shaders",
         [&] {
             fs::rename(data / "Shaders", data / "Shaders.old");
             fs::copy(data / "Shaders.old", data / "Shaders", fs::copy_options::recursive);
         },
         nullptr},
        {"mv Data Data.old; Kept.frag unpacked over with its size and time; mv Data.old Data",
         [&] {
             fs::rename(data, old);
             ASSERT_TRUE(eventually([&] { return watcher.phase() == DirectoryWatcher::Phase::WaitingForFolder; }));
             rewriteKeepingSizeAndTime(old / "Shaders" / "Kept.frag");
             fs::rename(old, data);
         },
         "a new Data is watched"},
        {"Data made a link to a copy of it",
         [&] {
             fs::copy(data, first, fs::copy_options::recursive);
             fs::remove_all(data);
             fs::create_directory_symlink(first, data);
         },
         "a new Data is watched"},
        // Only the link changes: the folder it led to stays, and stays watched
        // unless the link itself is.
        {"the link pointed at another copy (ln -sfn)",
         [&] {
             fs::copy(first, second, fs::copy_options::recursive);
             fs::create_directory_symlink(second, root / "Data.new");
             fs::rename(root / "Data.new", data);
         },
         "Data now leads to "},
    };
    writeFile(data / "Shaders" / "Kept.frag");
    startWatching(DirectoryWatcher::Mode::Recover);
    int saves = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t keptBefore = completions("Kept.frag");
        const std::size_t noticesBefore = c.notice ? noticesWith(c.notice) : 0;
        c.replace();
        // The new copies are new files: they are recorded, so they reload.
        EXPECT_TRUE(recordedComplete("Kept.frag", keptBefore + 1));
        if (c.notice) {
            EXPECT_TRUE(noticed(c.notice, noticesBefore + 1));
            EXPECT_EQ(watcher.phase(), DirectoryWatcher::Phase::Watching);
        }
        const std::string saved = "Saved" + std::to_string(++saves) + ".frag";
        writeFile(data / "Shaders" / saved);
        EXPECT_TRUE(recordedComplete(saved));
        fs::remove_all(old);
        fs::remove_all(data / "Shaders.old");
    }
    EXPECT_TRUE(noticed("Data was moved away or removed"));
}

TEST_F(WatcherFixture, AFolderThatCannotBeWatchedIsNamedInANotice) {
    // A chain of folders deeper than the longest path the system takes.
    const std::string level(200, 'd');
    int fd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::size_t length = data.string().size();
    std::string relative;
    while (length < 4200) {
        ASSERT_EQ(mkdirat(fd, level.c_str(), 0755), 0);
        int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        length += level.size() + 1;
        if (length < 4096) relative += "/" + level;
    }
    ::close(fd);
    startWatching(DirectoryWatcher::Mode::Recover);
    EXPECT_TRUE(noticed("cannot watch Data" + relative + "/" + level.substr(0, 20)));
    writeFile(data / "Shaders" / "still.frag");  // the rest is watched
    EXPECT_TRUE(recordedComplete("still.frag"));
    EXPECT_EQ(std::system(("rm -rf '" + (data / level).string() + "'").c_str()), 0);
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
