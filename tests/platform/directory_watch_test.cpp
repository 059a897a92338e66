#include "platform/directory_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void writeFile(const fs::path& path) { std::ofstream(path) << "data"; }

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct WatchFixture : ::testing::Test {
    fs::path root;
    DirectoryWatch watch;
    std::vector<char> buffer = std::vector<char>(16384);

    void SetUp() override {
        root = fs::temp_directory_path() / ("emberwick-watch-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Shaders");
    }
    void TearDown() override { fs::remove_all(root); }

    // Waits on the watch until `done` holds for the names so far, or the
    // watch reports something other than changes; a watchdog stops the watch
    // after a few seconds so a missing change fails the test instead of hanging it.
    DirectoryWatch::Wait collect(std::vector<std::string>& names,
                                 const std::function<bool(const std::vector<std::string>&)>& done) {
        std::atomic<bool> finished{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 200 && !finished; ++i) std::this_thread::sleep_for(25ms);
            if (!finished) watch.stop();
        });
        DirectoryWatch::Wait result = DirectoryWatch::Wait::Changes;
        while (!done(names) && result == DirectoryWatch::Wait::Changes) result = watch.waitForChanges(buffer, names);
        finished = true;
        watchdog.join();
        return result;
    }
};

TEST_F(WatchFixture, RefusesWhatIsNotAWatchableDirectory) {
    writeFile(root / "plain.txt");
    const std::string refused[] = {"", (root / "missing").string(), (root / "plain.txt").string(),
                                   root.string() + "/" + std::string(5000, 'x')};
    for (const std::string& path : refused) {
        DirectoryWatch other;
        EXPECT_FALSE(other.open(path)) << path.substr(0, 80);
    }
}

TEST_F(WatchFixture, ReportsChangesWithNamesRelativeToTheWatchedDirectory) {
    fs::create_directories(root / "Textures" / "Deep");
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
        std::vector<std::string> names;
        c.change();
        EXPECT_EQ(collect(names, [&](const auto& got) { return contains(got, c.expected); }),
                  DirectoryWatch::Wait::Changes);
    }
    // A file in the new directory after its watch is in place.
    std::vector<std::string> names;
    writeFile(root / "New" / "Inner" / "b.mtl");
    EXPECT_EQ(collect(names, [](const auto& got) { return contains(got, "New/Inner/b.mtl"); }),
              DirectoryWatch::Wait::Changes);
    fs::remove_all(outside);
}

TEST_F(WatchFixture, ADirectoryMovedOutIsNoLongerWatched) {
    fs::path outside = root.string() + "-outside";
    fs::remove_all(outside);
    fs::create_directories(root / "Moving");
    ASSERT_TRUE(watch.open(root.string()));
    fs::rename(root / "Moving", outside);
    writeFile(outside / "gone.png");
    writeFile(root / "marker.png");
    std::vector<std::string> names;
    collect(names, [](const auto& got) { return contains(got, "marker.png"); });
    EXPECT_FALSE(contains(names, "Moving/gone.png"));
    fs::remove_all(outside);
}

TEST_F(WatchFixture, AQueueOverflowIsReported) {
    ASSERT_TRUE(watch.open(root.string()));
    int limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    // Nobody reads while these pile up.
    for (int i = 0; i <= limit; ++i) writeFile(root / "Shaders" / ("f" + std::to_string(i)));
    std::vector<std::string> names;
    EXPECT_EQ(collect(names, [](const auto&) { return false; }), DirectoryWatch::Wait::Overflow);
}

TEST_F(WatchFixture, StopEndsAWaitFromAnotherThreadAlsoAfterClose) {
    ASSERT_TRUE(watch.open(root.string()));
    watch.close();
    writeFile(root / "ignored.png");  // no longer watched
    std::atomic<bool> returned{false};
    DirectoryWatch::Wait result = DirectoryWatch::Wait::Changes;
    std::thread waiter([&] {
        std::vector<std::string> names;
        result = watch.waitForChanges(buffer, names);
        returned = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(returned);  // nothing but stop() ends this wait
    watch.stop();
    waiter.join();
    EXPECT_EQ(result, DirectoryWatch::Wait::Stopped);
}

}  // namespace
