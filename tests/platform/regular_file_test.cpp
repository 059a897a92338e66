// Opening the files of Data: only regular files, and never a wait. A FIFO with
// no writer would block a plain open for good, so every case here answering
// at all is part of what is tested.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/regular_file.h"

namespace {

namespace fs = std::filesystem;

// Builds, under a folder named after the process id, one of each entry the readers must tell
// apart: a file with content, an empty file, a directory, a FIFO, a link to the file, two links
// that point at each other, and a link to the FIFO.
class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("emberwick-regular-file-" + std::to_string(::getpid()));
        // Clears whatever a run that died before TearDown left under the same name, so the
        // creations below start from nothing.
        fs::remove_all(dir);
        fs::create_directories(dir / "folder");
        std::ofstream(dir / "file.txt", std::ios::binary) << "twelve bytes";
        std::ofstream(dir / "empty.txt", std::ios::binary);
        // ASSERT stops the test here if no FIFO can be made, since two of the cases depend on it.
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
        fs::create_symlink(dir / "file.txt", dir / "link.txt");
        // loop-a and loop-b point at each other, so following either never ends in a file and the
        // open fails with ELOOP, whose message is the reason the loop-a case expects.
        fs::create_symlink(dir / "loop-b", dir / "loop-a");
        fs::create_symlink(dir / "loop-a", dir / "loop-b");
        fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

TEST_F(RegularFileTest, OnlyRegularFilesAreReadAndNothingWaits) {
    struct Case {
        std::string path;
        FileRefusal expected;
        std::string bytes;
        std::string reason;  // the start of the reason given
    };
    const Case cases[] = {
        {at("file.txt"), FileRefusal::None, "twelve bytes", ""},
        {at("empty.txt"), FileRefusal::None, "", ""},
        {at("link.txt"), FileRefusal::None, "twelve bytes", ""},
        {at("fifo"), FileRefusal::NotRegular, "", "a FIFO, not a regular file"},
        {at("link-to-fifo"), FileRefusal::NotRegular, "", "a FIFO, not a regular file"},
        {at("folder"), FileRefusal::NotRegular, "", "a directory, not a regular file"},
        {"/dev/null", FileRefusal::NotRegular, "", "a character device, not a regular file"},
        {at("loop-a"), FileRefusal::CannotOpen, "", "Too many levels of symbolic links"},
        {at("missing"), FileRefusal::CannotOpen, "", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each output starts with a value that no case expects, so the checks show that every call
        // overwrites both outputs, even when it refuses the file.
        std::vector<unsigned char> bytes{'x'};
        std::string reason = "stale";
        EXPECT_EQ(readRegularFile(c.path.c_str(), bytes, reason), c.expected);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        EXPECT_EQ(reason, c.reason);

        RegularFile file = openRegularFile(c.path.c_str());
        EXPECT_EQ(file.refusal, c.expected);
        // A descriptor is held exactly when the file is accepted.
        EXPECT_EQ(file.fd >= 0, c.expected == FileRefusal::None);
        EXPECT_EQ(file.reason, c.reason);
        if (file.fd >= 0) {
            EXPECT_EQ(file.size, c.bytes.size());
        }
        // Called for refused files too; either way the descriptor reads -1 afterwards.
        closeRegularFile(file);
        EXPECT_EQ(file.fd, -1);

        // Starts at 99 so a successful open has to set it to the file's real size.
        std::uint64_t size = 99;
        std::FILE* stream = openRegularFileStream(c.path.c_str(), &size);
        EXPECT_EQ(stream != nullptr, c.expected == FileRefusal::None);
        if (stream) {
            // The largest content is 12 bytes, so the zeroed 64-byte buffer keeps its terminator
            // and fread stops at end of file with the whole content.
            char text[64] = {};
            EXPECT_EQ(std::fread(text, 1, sizeof text, stream), c.bytes.size());
            EXPECT_EQ(std::string(text), c.bytes);
            EXPECT_EQ(size, c.bytes.size());
            std::fclose(stream);
        }
    }
}

// The limit is the largest size still accepted: the 12-byte file is refused with a limit of 11
// (bytes left empty, the limit named in the reason) and read whole with a limit of 12.
TEST_F(RegularFileTest, AFileLargerThanTheLimitIsRefusedAndAtTheLimitRead) {
    std::vector<unsigned char> bytes;
    std::string reason;
    EXPECT_EQ(readRegularFile(at("file.txt").c_str(), bytes, reason, 11), FileRefusal::TooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(reason, "larger than 11 bytes");
    EXPECT_EQ(readRegularFile(at("file.txt").c_str(), bytes, reason, 12), FileRefusal::None);
    EXPECT_EQ(bytes.size(), 12u);
}

}  // namespace
