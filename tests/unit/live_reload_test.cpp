#include "studio/live_reload.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "watch/directory_watcher.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Calls `step` until `condition` holds, for a few seconds at most.
bool eventually(const std::function<void()>& step, const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        step();
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// What the studio's live reload takes from a recovering watcher on a Data
// tree of its own. Only collect() is used: nothing here is reloaded.
struct LiveReloadFixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("emberwick-live-reload-" + std::to_string(getpid()));
    fs::path data = root / "Data";
    DirectoryWatcher watcher;
    LiveReload reload;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(data / "Shaders");
        watcher.start(data.string(), DirectoryWatcher::Mode::Recover);
        ASSERT_TRUE(eventually([] {}, [&] { return watcher.phase() == DirectoryWatcher::Phase::Watching; }));
    }
    void TearDown() override { fs::remove_all(root); }

    bool waiting() const { return std::isfinite(reload.nextDue()); }
    // Collects until the watcher has recorded everything up to a marker file.
    void collectAll() {
        std::ofstream(data / "marker") << "x";
        std::size_t count = 0;
        ASSERT_TRUE(eventually([&] { reload.collect(watcher); }, [&] {
            auto all = watcher.changesSince(count);
            count += all.size();
            for (const RecordedChange& change : all)
                if (change.name == "marker" && change.kind == ChangeKind::ClosedAfterWrite) return true;
            return false;
        }));
        reload.collect(watcher);
    }
};

TEST_F(LiveReloadFixture, AFileIsTakenOnlyOnceItsWriterHasClosedIt) {
    int fd = ::open((data / "Shaders" / "NormalMap.frag").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (const char* part : {"void main()", " {", " }\n"}) {
        ASSERT_EQ(::write(fd, part, std::strlen(part)), ssize_t(std::strlen(part)));
        std::this_thread::sleep_for(150ms);  // longer than the quiet time between writes
        collectAll();
        EXPECT_FALSE(waiting()) << "taken while still open";
    }
    ::close(fd);
    EXPECT_TRUE(eventually([&] { reload.collect(watcher); }, [&] { return waiting(); }));
}

TEST_F(LiveReloadFixture, AFileRenamedIntoPlaceIsTakenAndItsTemporaryFileIsNot) {
    std::ofstream(data / "Shaders" / ".NormalMap.frag.swp") << "void main() { }\n";
    collectAll();
    EXPECT_FALSE(waiting());
    fs::rename(data / "Shaders" / ".NormalMap.frag.swp", data / "Shaders" / "NormalMap.frag");
    EXPECT_TRUE(eventually([&] { reload.collect(watcher); }, [&] { return waiting(); }));
}

// A show file deleted while the studio runs is taken too: its reload fails
// and says so, while the last good version stays.
TEST_F(LiveReloadFixture, ADeletedShowFileIsTaken) {
    std::ofstream(data / "Shaders" / "Model.frag") << "void main() { }\n";
    std::ofstream(data / "notes.txt") << "x";
    EXPECT_TRUE(eventually([&] { reload.collect(watcher); }, [&] { return waiting(); }));
    reload.reloadSettled(reload.nextDue());  // nothing of the show's is loaded here
    ASSERT_FALSE(waiting());
    fs::remove(data / "notes.txt");
    collectAll();
    EXPECT_FALSE(waiting()) << "a file the show does not read";
    fs::remove(data / "Shaders" / "Model.frag");
    EXPECT_TRUE(eventually([&] { reload.collect(watcher); }, [&] { return waiting(); }));
}

TEST_F(LiveReloadFixture, TheWatchersNoticesAreKeptInOrder) {
    fs::rename(data, root / "Data.old");
    ASSERT_TRUE(eventually([&] { reload.collect(watcher); }, [&] { return reload.watcherNotices().size() == 1; }));
    fs::create_directories(data);
    ASSERT_TRUE(eventually([&] { reload.collect(watcher); }, [&] { return reload.watcherNotices().size() == 2; }));
    EXPECT_EQ(reload.watcherNotices()[0], "Data was moved away or removed: waiting for a new Data");
    EXPECT_EQ(reload.watcherNotices()[1].rfind("a new Data is watched", 0), 0u) << reload.watcherNotices()[1];
}

}  // namespace
