// Replacing a file atomically: the new bytes and the old permissions, or on
// failure the old file whole and no temporary file left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a private folder of its own from mkdtemp. The helpers read back bytes, permission
// bits and folder listings so a test can compare the state before and after a write.
class AtomicFileTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX of pattern in place, so dir takes the created name. A null
    // return stops the test before any path built from dir is used.
    void SetUp() override {
        char pattern[] = "/tmp/atomic_file_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Open to everyone, for the case that runs without super-user rights.
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
    // Owner rights go back onto the test folder itself before remove_all. Subfolders that a test
    // locks are unlocked by that test.
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    // Reads the file as raw bytes, so CR LF and zero bytes survive. A missing or unreadable path
    // gives an empty string rather than an exception.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Masking with 07777 keeps the permission, set-ID and sticky bits and drops the file type. A
    // stat failure, such as a vanished file, gives 0.
    static mode_t modeOf(const std::string& path) {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }
    // Gives bare file names, not paths, so a listing can be compared with {"tracks.txt"} or with
    // an earlier listing of the same folder.
    std::vector<std::string> namesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Adapts a string to the pointer-and-length form of writeFileAtomically. An empty string
    // passes size 0, which the last step of the first test relies on.
    bool write(const std::string& path, const std::string& bytes, std::string& error) {
        return writeFileAtomically(path, bytes.data(), bytes.size(), error);
    }
    std::string dir;
};

TEST_F(AtomicFileTest, ReplacesTheContentAndKeepsThePermissions) {
    const std::string path = dir + "/tracks.txt";
    // The old content is longer than "new", so any leftover tail from writing over the old bytes
    // in place would show in contents(path).
    std::ofstream(path) << "the old version, longer than the new one";
    // 0751 is not a mode a new file gets by default, so finding it afterwards shows the old file's
    // bits were carried over.
    ASSERT_EQ(chmod(path.c_str(), 0751), 0);
    // The error starts non-empty, so the next expectation also shows that a success clears it.
    std::string error = "stale";
    ASSERT_TRUE(write(path, "new", error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(modeOf(path), mode_t(0751));
    // Any leftover temporary file would appear as a second name in the folder.
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"tracks.txt"}) << "no temporary file is left";

    // 3 << 20 is 3145728 bytes, compared whole. The empty write after it shows that zero bytes
    // leave an empty file, not the old content.
    const std::string big(3 << 20, 'x');
    ASSERT_TRUE(write(path, big, error)) << error;
    EXPECT_EQ(contents(path), big);
    ASSERT_TRUE(write(path, "", error)) << error;
    EXPECT_EQ(contents(path), "");
}

TEST_F(AtomicFileTest, ANewFileGetsTheUsualModeUnderTheUmask) {
    // With umask 027, a file created as 0666 becomes 0666 & ~027 = 0640, the mode expected below.
    const mode_t previous = umask(027);
    std::string error;
    const bool written = write(dir + "/new.track", "bytes", error);
    // The umask is restored before any ASSERT can leave the test, so later tests run with the
    // previous mask.
    umask(previous);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(contents(dir + "/new.track"), "bytes");
    EXPECT_EQ(modeOf(dir + "/new.track"), mode_t(0640));
}

// Runs `write` without super-user rights (which write into read-only
// folders) where the process has them: in a child process that gives them up,
// so the test process's own rights never change. Returns what it returned,
// with its error.
bool writeUnprivileged(const std::function<bool(std::string&)>& write, std::string& error) {
    // A process that is not the super-user is already bound by permission bits, so the write runs
    // here, without a child.
    if (geteuid() != 0) return write(error);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return true;  // reported as a failed expectation by the caller
    const pid_t child = fork();
    if (child == 0) {
        // The child only writes its report, so it closes the read end.
        close(pipeEnds[0]);
        std::string childError;
        // The && skips the write when seteuid to 65534 fails; the report is then "0" with an empty
        // reason.
        const bool written = seteuid(65534) == 0 && write(childError);
        // The report is one status character followed by the error text. For example, "0cannot
        // write …" means failure with that message.
        const std::string report = (written ? "1" : "0") + childError;
        ssize_t sent = ::write(pipeEnds[1], report.data(), report.size());
        // _exit ends the child without running exit handlers or destructors copied from the test
        // process. The parent never reads this exit code.
        _exit(sent == ssize_t(report.size()) ? 0 : 1);
    }
    // The parent drops its copy of the write end, so read returns 0 once the child has exited.
    close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    // The loop reads until end of file or an error, so reports longer than the 512-byte buffer
    // arrive whole.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, std::size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    // waitpid reaps the child; its status is not inspected.
    waitpid(child, &status, 0);
    // An empty report (the child could not send one) returns true, which makes the caller's
    // EXPECT_FALSE fail.
    if (report.empty()) return true;
    // Everything after the status character is the error text.
    error = report.substr(1);
    return report[0] == '1';
}

TEST_F(AtomicFileTest, AFailureLeavesTheOldFileWholeAndNoTemporaryFile) {
    // prepare runs after the old file is written. unprivileged routes the write through
    // writeUnprivileged, because a super-user would otherwise write into the read-only folder.
    struct Case {
        const char* what;
        std::string folder, name;
        std::function<void(const std::string& folder)> prepare;
        bool unprivileged;   // written without super-user rights
        std::string reason;  // after "cannot write <path>: "
    };
    const Case cases[] = {
        {"read-only folder", dir + "/locked", "file.txt",
         [](const std::string& folder) { ASSERT_EQ(chmod(folder.c_str(), 0555), 0); }, true,
         "the folder " + dir + "/locked is read-only"},
        {"another's file", dir + "/theirs", "file.txt",
         [](const std::string& folder) {
             // The folder is writable by anyone, so only the file's own 0644 bits, owned by the
             // test process, stand between the lowered user and the file. The expected reason
             // names the file, not the folder.
             ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
             ASSERT_EQ(chmod((folder + "/file.txt").c_str(), 0644), 0);
         },
         true,
         "the file is read-only"},
        {"missing folder", dir + "/missing", "file.txt", [](const std::string& folder) { fs::remove_all(folder); }, false,
         "cannot make a temporary file in " + dir + "/missing: No such file or directory"},
        {"a folder in the way", dir + "/taken", "file.txt",
         [](const std::string& folder) {
             // A directory now sits where the file was, so a temporary file can be made beside it
             // but putting it in place fails with "Is a directory".
             fs::remove(folder + "/file.txt");
             fs::create_directory(folder + "/file.txt");
         },
         false, "cannot put the new version in place: Is a directory"},
    };
    for (const Case& c : cases) {
        fs::create_directory(c.folder);
        const std::string path = c.folder + "/" + c.name;
        std::ofstream(path) << "the old version";
        // Each case changes its folder only after the old file exists. For "missing folder" the
        // file goes away with its folder.
        c.prepare(c.folder);
        // Once prepare has removed the folder there is nothing to list, so the leftover-file check
        // is skipped.
        const bool present = fs::exists(c.folder);
        const std::vector<std::string> before = present ? namesIn(c.folder) : std::vector<std::string>{};
        // old is read after prepare: "" for the missing folder, and whatever reading the directory
        // gives for "a folder in the way". The later read is compared with that.
        const std::string old = contents(path);

        bool written = true;
        std::string error;
        auto attempt = [&] { written = write(path, "the new version", error); };
        if (c.unprivileged)
            written = writeUnprivileged([&](std::string& why) { return write(path, "the new version", why); }, error);
        else
            attempt();
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(error, "cannot write " + path + ": " + c.reason) << c.what;
        EXPECT_EQ(contents(path), old) << c.what;
        if (present) {
            // An unchanged listing shows the failed write left no temporary file behind.
            EXPECT_EQ(namesIn(c.folder), before) << c.what << ": no temporary file is left";
            // Unlocks the read-only folder so that TearDown's remove_all can delete what is inside
            // it.
            fs::permissions(c.folder, fs::perms::owner_all, fs::perm_options::add);
        }
    }
}

// Read-only by its permission bits: refused whoever writes, the super-user
// too (whom the bits do not stop), as Windows refuses a read-only file. The
// file stays as it was, read-only.
TEST_F(AtomicFileTest, AReadOnlyFileOrFolderIsRefusedToEveryWriter) {
    // locked is the entry made read-only, either the file itself or its folder. path is where the
    // write goes, which in the third case is a file that does not exist yet.
    struct Case {
        const char* what;
        std::string locked;  // made read-only
        mode_t mode;
        std::string path, reason;
    };
    const Case cases[] = {
        {"file", dir + "/a/file.txt", 0444, dir + "/a/file.txt", "the file is read-only"},
        {"folder", dir + "/b", 0555, dir + "/b/file.txt", "the folder " + dir + "/b is read-only"},
        {"folder, new file", dir + "/c", 0555, dir + "/c/new.txt", "the folder " + dir + "/c is read-only"},
    };
    for (const Case& c : cases) {
        // Every case also gets a file.txt holding the old version in the folder being written to.
        fs::create_directories(fs::path(c.path).parent_path());
        std::ofstream(fs::path(c.path).parent_path() / "file.txt") << "the old version";
        ASSERT_EQ(chmod(c.locked.c_str(), c.mode), 0);
        std::string error;
        EXPECT_FALSE(write(c.path, "the new version", error)) << c.what;
        EXPECT_EQ(error, "cannot write " + c.path + ": " + c.reason) << c.what;
        EXPECT_EQ(contents(fs::path(c.path).parent_path() / "file.txt"), "the old version") << c.what;
        // new.txt must never appear, whichever case runs; only the third case writes to it.
        EXPECT_FALSE(fs::exists(dir + "/c/new.txt")) << c.what;
        EXPECT_EQ(modeOf(c.locked), c.mode) << c.what;
        // The folder must hold only file.txt, so no temporary file and no new.txt.
        EXPECT_EQ(namesIn(fs::path(c.path).parent_path()).size(), 1u) << c.what << ": no temporary file";
        // Adding the owner write bit (0444 becomes 0644, 0555 becomes 0755) must be enough for the
        // same write to succeed. It also lets TearDown delete the folder.
        ASSERT_EQ(chmod(c.locked.c_str(), c.mode | 0200), 0);
        EXPECT_TRUE(write(c.path, "the new version", error)) << c.what << ": " << error;
    }
}

}  // namespace
