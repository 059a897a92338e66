#include "platform/file_stamps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

TEST(FileStampsTest, StampsEveryRegularFileOfTheTreeAndOnlyThose) {
    const fs::path root = fs::temp_directory_path() / ("emberwick-stamps-" + std::to_string(getpid()));
    const fs::path outside = root.string() + "-outside";
    fs::remove_all(root);
    fs::create_directories(root / "Textures" / "Deep");
    fs::create_directories(outside);
    std::ofstream(root / "a.frag") << "void main() {}";
    std::ofstream(root / "Textures" / "Deep" / "01.png") << "png";
    std::ofstream(outside / "elsewhere.png") << "png";
    fs::create_directory_symlink(outside, root / "Linked");  // not followed, as the watch does not
    fs::create_symlink(root / "a.frag", root / "alias.frag");  // a file through a link is a file
    ASSERT_EQ(mkfifo((root / "fifo.png").c_str(), 0644), 0);

    FileTreeStamps stamps = stampFileTree(root.string());
    std::vector<std::string> names;
    for (const auto& entry : stamps) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"Textures/Deep/01.png", "a.frag", "alias.frag"}));
    EXPECT_EQ(stamps["a.frag"].size, 14u);
    EXPECT_EQ(stamps["a.frag"], stamps["alias.frag"]);

    // A rewrite of the same length changes the time; a replacement the inode.
    FileStamp stamp;
    ASSERT_TRUE(stampFile((root / "a.frag").string(), stamp));
    fs::last_write_time(root / "a.frag", fs::last_write_time(root / "a.frag") + std::chrono::seconds(1));
    FileStamp later;
    ASSERT_TRUE(stampFile((root / "a.frag").string(), later));
    EXPECT_NE(later.modifiedNanoseconds, stamp.modifiedNanoseconds);
    fs::copy_file(root / "a.frag", root / "copy");
    fs::rename(root / "copy", root / "a.frag");
    FileStamp replaced;
    ASSERT_TRUE(stampFile((root / "a.frag").string(), replaced));
    EXPECT_NE(replaced.inode, later.inode);

    EXPECT_FALSE(stampFile((root / "missing").string(), stamp));
    EXPECT_FALSE(stampFile((root / "Textures").string(), stamp));
    EXPECT_FALSE(stampFile((root / "fifo.png").string(), stamp));
    EXPECT_TRUE(stampFileTree((root / "missing").string()).empty());
    fs::remove_all(root);
    fs::remove_all(outside);
}

// A file rewritten in place with its size and modification time put back (an
// archive unpacked over the tree, a copy that keeps the time, a freed inode
// number given to the replacement) has the stamp it had in all but the change
// time; the same inode number on another file system is another file.
TEST(FileStampsTest, AFileWithItsSizeTimeAndInodePutBackIsToldByItsChangeTime) {
    const fs::path file = fs::temp_directory_path() / ("emberwick-ctime-" + std::to_string(getpid()) + ".frag");
    std::ofstream(file) << "void main() {}\n";
    FileStamp before;
    ASSERT_TRUE(stampFile(file.string(), before));
    const fs::file_time_type modified = fs::last_write_time(file);

    FileStamp after = before;
    // The change time moves with the system's clock tick: put the time back
    // until the tick has passed.
    while (after.changedNanoseconds == before.changedNanoseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::ofstream(file) << "void main(){ }\n";
        fs::last_write_time(file, modified);
        ASSERT_TRUE(stampFile(file.string(), after));
    }
    EXPECT_EQ(after.modifiedNanoseconds, before.modifiedNanoseconds);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.device, before.device);
    EXPECT_NE(after, before);

    // The device is the file system's: a file in another one (/dev/shm, where
    // it is a mount of its own) differs there.
    struct stat shm, temp;
    if (stat("/dev/shm", &shm) == 0 && stat(fs::temp_directory_path().c_str(), &temp) == 0 && shm.st_dev != temp.st_dev) {
        const fs::path elsewhere = "/dev/shm/emberwick-ctime-" + std::to_string(getpid());
        std::ofstream(elsewhere) << "x";
        FileStamp other;
        EXPECT_TRUE(stampFile(elsewhere.string(), other));
        EXPECT_EQ(other.device, std::uint64_t(shm.st_dev));
        EXPECT_NE(other.device, before.device);
        fs::remove(elsewhere);
    }
    fs::remove(file);
}

}  // namespace
