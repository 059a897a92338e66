// The Windows platform layer under Wine: directory scans with their search
// pattern, the regular-file check against devices and folders, atomic
// replacement, and the watcher recording what ReadDirectoryChangesW reports.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/directory_listing.h"
#include "platform/regular_file.h"
#include "platform/windows/file_replace_windows.h"
#include "watch/directory_watcher.h"

namespace fs = std::filesystem;

namespace {

class WindowsPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        char name[64];
        std::snprintf(name, sizeof name, "emberwick-test-%lu-%lu", GetCurrentProcessId(), GetTickCount());
        folder = (fs::temp_directory_path() / name).string();
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories(fs::path(folder + "/" + relative).parent_path());
        std::ofstream(folder + "/" + relative, std::ios::binary) << text;
    }
    std::string folder;
};

TEST_F(WindowsPlatform, ScansFindFilesOfOneExtensionInAnyCaseSorted) {
    for (const char* name : {"b.jpg", "A.JPG", "c.jpeg", "d.png", "e.jpgx"}) write(name, "x");
    fs::create_directories(folder + "/folder.jpg");
    EXPECT_EQ(listFiles(folder + "/", "jpg"), (std::vector<std::string>{"A.JPG", "b.jpg"}));
    EXPECT_EQ(listFiles(folder + "/", "png"), (std::vector<std::string>{"d.png"}));
    EXPECT_TRUE(listFiles(folder + "/missing/", "jpg").empty());
}

TEST_F(WindowsPlatform, OnlyRegularFilesAreOpened) {
    write("show.txt", "12345");
    fs::create_directories(folder + "/folder");
    const struct {
        std::string path;
        FileRefusal expected;
    } cases[] = {
        {folder + "/show.txt", FileRefusal::None},
        {folder + "/folder", FileRefusal::NotRegular},
        {folder + "/missing.txt", FileRefusal::CannotOpen},
        {"NUL", FileRefusal::NotRegular},
        {"CON", FileRefusal::NotRegular},
        {folder + "/CON", FileRefusal::NotRegular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<unsigned char> bytes;
        std::string reason;
        const FileRefusal refusal = readRegularFile(c.path.c_str(), bytes, reason);
        // Some Windows versions cannot open a console from a process without one.
        if (c.path.find("CON") != std::string::npos && refusal == FileRefusal::CannotOpen) continue;
        EXPECT_EQ(refusal, c.expected) << reason;
        if (c.expected == FileRefusal::None) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "12345");
        }
    }
}

TEST_F(WindowsPlatform, AtomicWritesReplaceWholeAndRefuseReadOnlyFiles) {
    const std::string path = folder + "/tracks.txt";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "first", 5, error)) << error;
    ASSERT_TRUE(writeFileAtomically(path, "second", 6, error)) << error;
    std::vector<unsigned char> bytes;
    std::string reason;
    ASSERT_EQ(readRegularFile(path.c_str(), bytes, reason), FileRefusal::None);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(writeFileAtomically(path, "third", 5, error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) entries += entry.path().filename() == "tracks.txt" ? 0 : 1;
    EXPECT_EQ(entries, 0);
}

// Starts hold_file (beside this test) on `path` for `milliseconds` and
// returns once it holds the file; null when it could not.
HANDLE holdFromAnotherProcess(const std::string& path, unsigned milliseconds) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command = "\"" + (fs::path(self).parent_path() / "hold_file.exe").string() + "\" \"" + path + "\" " +
                          std::to_string(milliseconds);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    for (int i = 0; i < 200; ++i) {
        HANDLE probe = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
        if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) return process.hProcess;
        if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
        if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) break;
    }
    CloseHandle(process.hProcess);
    return nullptr;
}

// A file that another program holds with no sharing for a moment is replaced
// once it is let go; one held for longer than the retries last is refused
// with a message that says so, and the old version stays whole.
TEST_F(WindowsPlatform, AtomicWritesWaitForAFileAnotherProgramHoldsForAMoment) {
    const struct {
        unsigned holdMilliseconds;
        bool replaced;
    } cases[] = {
        {500, true},  // well within the retries,
        {kReplaceGiveUpMilliseconds + 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holdMilliseconds);
        const std::string path = folder + "/frame.png";
        std::string error;
        ASSERT_TRUE(writeFileAtomically(path, "old", 3, error)) << error;
        HANDLE holder = holdFromAnotherProcess(path, c.holdMilliseconds);
        ASSERT_NE(holder, nullptr) << "hold_file did not hold " << path;
        const bool written = writeFileAtomically(path, "new!", 4, error);
        WaitForSingleObject(holder, INFINITE);
        CloseHandle(holder);
        std::vector<unsigned char> bytes;
        std::string reason;
        ASSERT_EQ(readRegularFile(path.c_str(), bytes, reason), FileRefusal::None) << reason;
        EXPECT_EQ(written, c.replaced) << error;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.replaced ? "new!" : "old");
        if (!c.replaced) {
            EXPECT_NE(error.find("still held by another program after 2 s"), std::string::npos) << error;
        }
        int others = 0;
        for (const auto& entry : fs::directory_iterator(folder)) others += entry.path().filename() == "frame.png" ? 0 : 1;
        EXPECT_EQ(others, 0) << "a temporary file was left behind";
    }
}

// Waits up to ten seconds for the watcher to have recorded `name`; says what
// it recorded when it does not.
::testing::AssertionResult recorded(const DirectoryWatcher& watcher, const std::string& name) {
    std::string seen;
    for (int i = 0; i < 200; ++i) {
        seen.clear();
        for (const std::string& changed : watcher.changedFilesSnapshot()) {
            if (changed == name) return ::testing::AssertionSuccess();
            seen += " " + changed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ::testing::AssertionFailure() << name << " not recorded; recorded:" << seen;
}

TEST_F(WindowsPlatform, TheWatcherRecordsFilesSavedAnywhereBelowData) {
    write("Data/Shaders/Filters.frag", "old");
    DirectoryWatcher watcher;
    watcher.start(folder + "\\Data");
    for (int i = 0; i < 100 && watcher.phase() != DirectoryWatcher::Phase::Watching; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(watcher.phase(), DirectoryWatcher::Phase::Watching);

    write("Data/Skyloom.txt", "top");
    EXPECT_TRUE(recorded(watcher, "Skyloom.txt"));
    write("Data/Shaders/Filters.frag", "new");
    EXPECT_TRUE(recorded(watcher, "Filters.frag"));
    // A folder made after the watch began is watched too.
    write("Data/Textures/Deep/UL01.png", "picture");
    EXPECT_TRUE(recorded(watcher, "UL01.png"));
    // Names keep the file name and extension only.
    for (const std::string& name : watcher.changedFilesSnapshot()) EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << name;
}

}  // namespace
