/*
 * Checks listFiles, which takes a directory path, with or without a trailing separator, and an
 * extension, and returns the names directly inside it whose extension matches regardless of case,
 * sorted, with links to files included and directories and subfolders' contents left out. A
 * missing or empty directory, or a path naming a plain file, gives an empty list. Each test works
 * in a directory of its own that is made fresh before it and removed after it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/directory_listing.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary folder, removed afterwards.
class ListingDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        // Named by process id so test processes running side by side never share the folder;
        // removing first clears what a run with the same id left behind.
        dir = fs::temp_directory_path() / ("emberwick-listing-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void touch(const std::string& name) { std::ofstream(dir / name) << "x"; }
    std::string path() const { return dir.string() + "/"; }

    fs::path dir;
};

TEST_F(ListingDirectory, ListsMatchingRegularFilesSortedWithoutRecursion) {
    for (const char* name : {"b.jpg", "A.JPG", "c.Jpg", "d.jpeg", "e.png", "f.jpg.bak", "gjpg", ".jpg", "z.jpg"})
        touch(name);
    fs::create_directories(dir / "folder.jpg");
    fs::create_directories(dir / "sub");
    touch("sub/inner.jpg");
    fs::create_symlink(dir / "z.jpg", dir / "link.jpg");

    struct Case {
        const char* extension;
        std::vector<std::string> expected;
    };
    // The order is plain byte order, ".jpg" (46) before "A.JPG" (65) before "b.jpg" (98);
    // "f.jpg.bak", "gjpg", the directory "folder.jpg" and "sub/inner.jpg" never match, while
    // "link.jpg" does.
    const Case cases[] = {
        {"jpg", {".jpg", "A.JPG", "b.jpg", "c.Jpg", "link.jpg", "z.jpg"}},
        {"JPG", {".jpg", "A.JPG", "b.jpg", "c.Jpg", "link.jpg", "z.jpg"}},
        {"png", {"e.png"}},
        {"jpeg", {"d.jpeg"}},
        {"tga", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(listFiles(path(), c.extension), c.expected) << c.extension;
    // The same listing without the trailing separator.
    EXPECT_EQ(listFiles(dir.string(), "png"), std::vector<std::string>{"e.png"});
}

TEST_F(ListingDirectory, MissingOrEmptyDirectoryGivesNothing) {
    EXPECT_TRUE(listFiles(path(), "png").empty());
    EXPECT_TRUE(listFiles(path() + "absent/", "png").empty());
    touch("plain.png");
    EXPECT_TRUE(listFiles(path() + "plain.png/", "png").empty());  // a file, not a directory
}

}  // namespace
