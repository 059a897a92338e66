/*
 * Checks DirectoryWatch, which, once opened on a directory, reports changes anywhere below it with
 * names relative to that directory, including directories made after the open. waitForChanges
 * blocks, reads events into the caller's buffer and appends them to the caller's list, returning
 * Changes, Overflow, FolderLeft or Stopped. Reports::All adds closes after writing, removals and
 * the watched directory leaving; WritesAndArrivals gives only creations, writes and moves in.
 * stop() ends a wait from another thread, close() drops the watch, and waitForDirectory blocks
 * until a path is a directory. The fixture gives each test its own tree and a collect helper
 * guarded by a watchdog.
 */
#include "platform/directory_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Opens, writes and closes at once, so a new file yields Created, Written and ClosedAfterWrite
// under Reports::All.
void writeFile(const fs::path& path) { std::ofstream(path) << "data"; }

bool contains(const std::vector<ReportedChange>& changes, const std::string& name) {
    return std::any_of(changes.begin(), changes.end(), [&](const ReportedChange& c) { return c.name == name; });
}

std::size_t count(const std::vector<ReportedChange>& changes, const std::string& name, ChangeKind kind) {
    return std::count_if(changes.begin(), changes.end(),
                         [&](const ReportedChange& c) { return c.name == name && c.kind == kind; });
}

struct WatchFixture : ::testing::Test {
    fs::path root;
    DirectoryWatch watch;
    // Every wait reads into this one 16 KiB buffer, which is shared by the watch and the fixture.
    std::vector<char> buffer = std::vector<char>(16384);

    void SetUp() override {
        // The process id and the test's name give each test its own tree, and removing it first
        // clears what an earlier run left behind.
        root = fs::temp_directory_path() / ("emberwick-watch-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Shaders");
    }
    void TearDown() override { fs::remove_all(root); }

    // Waits on the watch until `done` holds for the changes so far, or the
    // watch reports something other than changes; a watchdog stops the watch
    // after a few seconds so a missing change fails the test instead of hanging it.
    DirectoryWatch::Wait collect(std::vector<ReportedChange>& changes,
                                 const std::function<bool(const std::vector<ReportedChange>&)>& done) {
        // Shared with the watchdog: set once collect is done, so the watchdog exits within one 25
        // ms tick instead of stopping the watch.
        std::atomic<bool> finished{false};
        std::thread watchdog([&] {
            // At most 200 ticks of 25 ms, about five seconds, before stop() makes the pending wait
            // return Stopped and end the loop below.
            for (int i = 0; i < 200 && !finished; ++i) std::this_thread::sleep_for(25ms);
            if (!finished) watch.stop();
        });
        DirectoryWatch::Wait result = DirectoryWatch::Wait::Changes;
        while (!done(changes) && result == DirectoryWatch::Wait::Changes) result = watch.waitForChanges(buffer, changes);
        finished = true;
        // The watchdog holds references to locals of this call, so it must be joined before they
        // go out of scope.
        watchdog.join();
        return result;
    }
};

TEST_F(WatchFixture, RefusesWhatIsNotAWatchableDirectory) {
    writeFile(root / "plain.txt");
    // Refused: an empty path, a missing one, a plain file, and a path of over 5000 characters,
    // longer than the 4096-byte limit Linux puts on a path.
    const std::string refused[] = {"", (root / "missing").string(), (root / "plain.txt").string(),
                                   root.string() + "/" + std::string(5000, 'x')};
    for (const std::string& path : refused) {
        // A watch of its own for each path, so that one refusal cannot affect the next.
        DirectoryWatch other;
        EXPECT_FALSE(other.open(path)) << path.substr(0, 80);
    }
}

TEST_F(WatchFixture, ReportsChangesWithNamesRelativeToTheWatchedDirectory) {
    fs::create_directories(root / "Textures" / "Deep");
    // A sibling of root, outside the watch, so a rename from it into root arrives as a move in.
    fs::path outside = root.string() + "-outside";
    fs::create_directories(outside);
    ASSERT_TRUE(watch.open(root.string()));

    struct Case {
        std::function<void()> change;
        const char* expected;
    };
    const Case cases[] = {
        {[&] { writeFile(root / "Loading.jpg"); }, "Loading.jpg"},
        {[&] { writeFile(root / "Shaders" / "Filters.frag"); }, "Shaders/Filters.frag"},
        {[&] { writeFile(root / "Textures" / "Deep" / "01.png"); }, "Textures/Deep/01.png"},
        {[&] { fs::create_directories(root / "New" / "Inner"); writeFile(root / "New" / "Inner" / "a.obj"); },
         "New/Inner/a.obj"},
        {[&] { writeFile(outside / "saved.tmp"); fs::rename(outside / "saved.tmp", root / "Shaders" / "Model.vert"); },
         "Shaders/Model.vert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<ReportedChange> changes;
        // The change is made before the wait; its events queue up until collect reads them.
        c.change();
        EXPECT_EQ(collect(changes, [&](const auto& got) { return contains(got, c.expected); }),
                  DirectoryWatch::Wait::Changes);
    }
    // A file in the new directory after its watch is in place.
    std::vector<ReportedChange> changes;
    // New/Inner was made by an earlier case and is already watched, so this write needs no race to
    // be won.
    writeFile(root / "New" / "Inner" / "b.mtl");
    EXPECT_EQ(collect(changes, [](const auto& got) { return contains(got, "New/Inner/b.mtl"); }),
              DirectoryWatch::Wait::Changes);
    fs::remove_all(outside);
}

TEST_F(WatchFixture, ADirectoryMovedOutIsNoLongerWatched) {
    fs::path outside = root.string() + "-outside";
    fs::remove_all(outside);
    fs::create_directories(root / "Moving");
    ASSERT_TRUE(watch.open(root.string()));
    // Moved out before anything is written in it, so writes under its new path must not be
    // reported under "Moving/".
    fs::rename(root / "Moving", outside);
    writeFile(outside / "gone.png");
    writeFile(root / "marker.png");
    std::vector<ReportedChange> changes;
    // The marker is written last, so once it is seen every report of the writes before it has been
    // read.
    collect(changes, [](const auto& got) { return contains(got, "marker.png"); });
    EXPECT_FALSE(contains(changes, "Moving/gone.png"));
    fs::remove_all(outside);
}

TEST_F(WatchFixture, AQueueOverflowIsReported) {
    ASSERT_TRUE(watch.open(root.string()));
    int limit = 16384;
    // Reads the system's limit on queued events, keeping 16384 if the file cannot be read; limit +
    // 1 files, each giving several events, overflow the queue.
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    // Nobody reads while these pile up.
    for (int i = 0; i <= limit; ++i) writeFile(root / "Shaders" / ("f" + std::to_string(i)));
    std::vector<ReportedChange> changes;
    // done never holds, so only a result other than Changes ends the wait; Stopped here would mean
    // the watchdog ended it and the overflow was never reported.
    EXPECT_EQ(collect(changes, [](const auto&) { return false; }), DirectoryWatch::Wait::Overflow);

    // Closed and opened again, the watch sees changes once more.
    watch.close();
    ASSERT_TRUE(watch.open(root.string()));
    changes.clear();
    writeFile(root / "Shaders" / "after.frag");
    EXPECT_EQ(collect(changes, [](const auto& got) { return contains(got, "Shaders/after.frag"); }),
              DirectoryWatch::Wait::Changes);
}

TEST_F(WatchFixture, ReportsWhatHappenedToEachFile) {
    fs::path outside = root.string() + "-outside";
    fs::create_directories(outside);
    writeFile(root / "Shaders" / "Old.frag");
    struct Case {
        DirectoryWatch::Reports reports;
        std::function<void()> change;
        const char* name;
        std::vector<ChangeKind> kinds;  // reported once each, and no other kind
    };
    using K = ChangeKind;
    // All reports every kind; basic is what the player uses, without closes or removals.
    const auto all = DirectoryWatch::Reports::All, basic = DirectoryWatch::Reports::WritesAndArrivals;
    const Case cases[] = {
        {all, [&] { writeFile(root / "Shaders" / "New.frag"); }, "Shaders/New.frag",
         {K::Created, K::Written, K::ClosedAfterWrite}},
        {all, [&] { writeFile(root / "Shaders" / "Old.frag"); }, "Shaders/Old.frag",
         {K::Written, K::ClosedAfterWrite}},
        {all, [&] { writeFile(outside / "t"); fs::rename(outside / "t", root / "Moved.png"); }, "Moved.png",
         {K::MovedIn}},
        {all, [&] { writeFile(root / "Gone.png"); fs::remove(root / "Gone.png"); }, "Gone.png",
         {K::Created, K::Written, K::ClosedAfterWrite, K::Removed}},
        {all, [&] { writeFile(root / "Away.png"); fs::rename(root / "Away.png", outside / "a"); }, "Away.png",
         {K::Created, K::Written, K::ClosedAfterWrite, K::Removed}},
        // The player's watch: the same writes, but no closes and no removals.
        {basic, [&] { writeFile(root / "Shaders" / "Basic.frag"); }, "Shaders/Basic.frag", {K::Created, K::Written}},
        {basic, [&] { writeFile(root / "Shaders" / "Old.frag"); }, "Shaders/Old.frag", {K::Written}},
        {basic, [&] { fs::remove(root / "Shaders" / "Old.frag"); }, "Shaders/Old.frag", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A watch of its own for each case, opened after the earlier cases, so their events never
        // show up here.
        DirectoryWatch fresh;
        ASSERT_TRUE(fresh.open(root.string(), c.reports));
        c.change();
        writeFile(root / "marker");  // reported after everything of the change
        std::vector<ReportedChange> changes;
        while (!contains(changes, "marker")) ASSERT_EQ(fresh.waitForChanges(buffer, changes), DirectoryWatch::Wait::Changes);
        for (K kind : {K::Written, K::Created, K::ClosedAfterWrite, K::MovedIn, K::Removed}) {
            bool expected = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
            // Each listed kind exactly once and each other kind never; for example, "Away.png"
            // renamed out of the tree counts as Removed, and there is no separate kind for a move
            // out.
            EXPECT_EQ(count(changes, c.name, kind), expected ? 1u : 0u) << "kind " << int(kind);
        }
    }
    fs::remove_all(outside);
}

TEST_F(WatchFixture, AFileWrittenInPartsWithinOneOpenIsReportedClosedOnceAfterTheClose) {
    ASSERT_TRUE(watch.open(root.string(), DirectoryWatch::Reports::All));
    const std::string name = "Shaders/Parts.frag";
    // A raw descriptor keeps the file open across all three writes, which writeFile, closing at
    // once, would not.
    int fd = ::open((root / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::vector<ReportedChange> changes;
    for (const char* part : {"void main()", " {", " }\n"}) {
        ASSERT_EQ(::write(fd, part, std::strlen(part)), ssize_t(std::strlen(part)));
        std::size_t writes = count(changes, name, ChangeKind::Written);
        // The count taken before the wait makes collect wait for one more Written than was seen
        // before this part.
        collect(changes, [&](const auto& got) { return count(got, name, ChangeKind::Written) > writes; });
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(count(changes, name, ChangeKind::ClosedAfterWrite), 0u) << "reported complete while still open";
    ::close(fd);
    // The marker is written after the close, so seeing it means the close's report has been read.
    writeFile(root / "marker");
    collect(changes, [](const auto& got) { return contains(got, "marker"); });
    EXPECT_EQ(count(changes, name, ChangeKind::ClosedAfterWrite), 1u);
}

TEST_F(WatchFixture, TheWatchedDirectoryLeavingIsReportedToAWatchOfAllReports) {
    fs::path away = root.string() + "-away";
    struct Case {
        const char* what;
        DirectoryWatch::Reports reports;
        std::function<void()> leave;
        DirectoryWatch::Wait expected;
    };
    const Case cases[] = {
        {"moved away", DirectoryWatch::Reports::All, [&] { fs::rename(root, away); }, DirectoryWatch::Wait::FolderLeft},
        {"removed", DirectoryWatch::Reports::All, [&] { fs::remove_all(root); }, DirectoryWatch::Wait::FolderLeft},
        // The player's watch says nothing and goes on with the moved directory.
        {"moved away, basic", DirectoryWatch::Reports::WritesAndArrivals,
         [&] { fs::rename(root, away); writeFile(away / "Shaders" / "later.frag"); }, DirectoryWatch::Wait::Changes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh root with Shaders, since the previous case moved root away
        // or removed it.
        fs::remove_all(away);
        fs::create_directories(root / "Shaders");
        DirectoryWatch fresh;
        ASSERT_TRUE(fresh.open(root.string(), c.reports));
        c.leave();
        std::vector<ReportedChange> changes;
        // A single wait: under All the directory leaving is the first thing reported.
        EXPECT_EQ(fresh.waitForChanges(buffer, changes), c.expected);
        if (c.expected == DirectoryWatch::Wait::Changes) {
            // The basic watch follows the moved directory, so a file under "away" is still named
            // relative to it, as Shaders/later.frag.
            while (!contains(changes, "Shaders/later.frag"))
                ASSERT_EQ(fresh.waitForChanges(buffer, changes), DirectoryWatch::Wait::Changes);
        }
    }
    fs::remove_all(away);
}

// A watched path that is a symbolic link: pointed elsewhere, it leaves the
// directory it led to where it was, so the link itself is what tells.
TEST_F(WatchFixture, AWatchedLinkPointedElsewhereIsReportedAsTheFolderLeaving) {
    // Data is a link in root; the watch is opened on the link's path, not on First.
    const fs::path first = root / "First", second = root / "Second", link = root / "Data";
    fs::create_directories(first);
    fs::create_directories(second);
    auto repoint = [&] {  // as ln -sfn does: a new link renamed over the old one
        fs::create_directory_symlink(second, root / "Data.new");
        fs::rename(root / "Data.new", link);
    };
    struct Case {
        const char* what;
        DirectoryWatch::Reports reports;
        std::function<void()> change;
        DirectoryWatch::Wait expected;
    };
    const Case cases[] = {
        {"pointed elsewhere", DirectoryWatch::Reports::All, repoint, DirectoryWatch::Wait::FolderLeft},
        {"removed and made again", DirectoryWatch::Reports::All,
         [&] { fs::remove(link); fs::create_directory_symlink(second, link); }, DirectoryWatch::Wait::FolderLeft},
        {"entries beside it come and go", DirectoryWatch::Reports::All,
         [&] {
             // A link made and removed beside Data in the same parent, whose name is not the
             // watched one, must not count as the folder leaving.
             fs::create_directory_symlink(second, root / "Other");
             fs::remove(root / "Other");
             writeFile(first / "later.frag");
         },
         DirectoryWatch::Wait::Changes},
        // The player's watch says nothing and goes on with the directory it watches.
        {"pointed elsewhere, basic", DirectoryWatch::Reports::WritesAndArrivals,
         [&] { repoint(); writeFile(first / "later.frag"); }, DirectoryWatch::Wait::Changes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with Data pointing at First and no later.frag, so the file written last
        // is new each time.
        fs::remove(link);
        fs::remove(first / "later.frag");
        fs::create_directory_symlink(first, link);
        DirectoryWatch fresh;
        ASSERT_TRUE(fresh.open(link.string(), c.reports));
        c.change();
        // Waits until the watch reports something other than changes, or
        // the file written last; a watchdog stops a wait that would never end.
        std::atomic<bool> finished{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 200 && !finished; ++i) std::this_thread::sleep_for(25ms);
            if (!finished) fresh.stop();
        });
        std::vector<ReportedChange> changes;
        DirectoryWatch::Wait result = DirectoryWatch::Wait::Changes;
        // later.frag is written at the top of First, so it is reported under that bare name.
        while (result == DirectoryWatch::Wait::Changes && !contains(changes, "later.frag"))
            result = fresh.waitForChanges(buffer, changes);
        finished = true;
        watchdog.join();
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(WatchFixture, WaitForDirectoryReturnsOnceTheDirectoryExists) {
    const fs::path later = root / "Later";
    // Already there: at once.
    EXPECT_EQ(watch.waitForDirectory(root.string(), buffer), DirectoryWatch::Wait::Changes);
    // Made by another thread, first as a file of that name, then as a directory.
    std::thread maker([&] {
        std::this_thread::sleep_for(100ms);
        writeFile(later);
        std::this_thread::sleep_for(50ms);
        fs::remove(later);
        fs::create_directory(later);
    });
    EXPECT_EQ(watch.waitForDirectory(later.string(), buffer), DirectoryWatch::Wait::Changes);
    // Checks that the wait ended because of the directory, not the plain file before it.
    EXPECT_TRUE(fs::is_directory(later));
    maker.join();
    // The watch is closed afterwards, and can be opened on what arrived.
    EXPECT_TRUE(watch.open(later.string()));
    watch.close();
    // A link whose directory is made where it leads, out of its parent's sight.
    const fs::path link = root / "Link";
    fs::create_directory_symlink(root / "Shaders" / "Target", link);
    std::atomic<bool> arrived{false}, stoppedByWatchdog{false};
    std::thread linkMaker([&] {
        std::this_thread::sleep_for(100ms);
        fs::create_directory(root / "Shaders" / "Target");
        // Also a watchdog: if the wait has not returned within about five seconds, it records that
        // and calls stop().
        for (int i = 0; i < 200 && !arrived; ++i) std::this_thread::sleep_for(25ms);
        if (!arrived) {  // a wait that would never end fails the test instead of hanging it
            stoppedByWatchdog = true;
            watch.stop();
        }
    });
    EXPECT_EQ(watch.waitForDirectory(link.string(), buffer), DirectoryWatch::Wait::Changes);
    arrived = true;
    linkMaker.join();
    EXPECT_FALSE(stoppedByWatchdog) << "the directory the link leads to was not seen arriving";
    // Never made: only stop() ends the wait.
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        watch.stop();
    });
    // Stopped is the only way this wait can end, since the directory is never made.
    EXPECT_EQ(watch.waitForDirectory((root / "Never").string(), buffer), DirectoryWatch::Wait::Stopped);
    stopper.join();
}

TEST_F(WatchFixture, StopEndsAWaitFromAnotherThreadAlsoAfterClose) {
    ASSERT_TRUE(watch.open(root.string()));
    watch.close();
    // Written after close, so it gives the waiter nothing to return.
    writeFile(root / "ignored.png");  // no longer watched
    std::atomic<bool> returned{false};
    DirectoryWatch::Wait result = DirectoryWatch::Wait::Changes;
    std::thread waiter([&] {
        std::vector<ReportedChange> changes;
        result = watch.waitForChanges(buffer, changes);
        returned = true;
    });
    std::this_thread::sleep_for(100ms);
    // Still blocked after 100 ms: a closed watch does not return on its own.
    EXPECT_FALSE(returned);  // nothing but stop() ends this wait
    watch.stop();
    waiter.join();
    // result is read only after the join, so the waiter has finished writing it.
    EXPECT_EQ(result, DirectoryWatch::Wait::Stopped);
}

}  // namespace
