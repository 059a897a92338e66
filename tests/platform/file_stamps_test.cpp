#include "platform/file_stamps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
