/*
 * Checks filesChangedBetween against a table of before/now stamp maps keyed by relative path. Per
 * the cases, a path counts as changed when it is new or when its stamp differs in any one field,
 * including an earlier time. A path that has disappeared is not reported, and the result is sorted
 * by name. Each case prints its description when it fails.
 */
#include "watch/file_tree_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(FileTreeChangesTest, NamesTheFilesThatAreNewOrDifferNowInNameOrder) {
    // a and b differ in every field given, so mixing them up in any case would show.
    const FileStamp a{100, 10, 1}, b{200, 20, 2};
    struct {
        const char* what;
        FileTreeStamps before, now;
        Names changed;
    } cases[] = {
        {"nothing changed", {{"a.frag", a}, {"Textures/b.png", b}}, {{"a.frag", a}, {"Textures/b.png", b}}, {}},
        {"a later modification time", {{"a.frag", a}}, {{"a.frag", {101, 10, 1}}}, {"a.frag"}},
        {"another size at the same time", {{"a.frag", a}}, {{"a.frag", {100, 11, 1}}}, {"a.frag"}},
        {"another file in its place (a copy, or a rename over it)", {{"a.frag", a}}, {{"a.frag", {100, 10, 7}}},
         {"a.frag"}},
        {"an earlier modification time (an older version put back)", {{"a.frag", a}}, {{"a.frag", {50, 10, 1}}},
         {"a.frag"}},
        {"only the change time (size and time put back on a reused inode)", {{"a.frag", a}},
         {{"a.frag", {100, 10, 1, 0, 5}}}, {"a.frag"}},
        {"the same inode on another file system", {{"a.frag", a}}, {{"a.frag", {100, 10, 1, 3}}}, {"a.frag"}},
        {"files that appeared, in name order", {{"m.obj", a}}, {{"z.png", b}, {"m.obj", a}, {"Models/a.mtl", a}},
         {"Models/a.mtl", "z.png"}},
        {"a file that is gone is no change", {{"a.frag", a}, {"gone.png", b}}, {{"a.frag", a}}, {}},
        {"the same stamp under another folder is another file", {{"One/a.png", a}}, {{"Two/a.png", a}},
         {"Two/a.png"}},
        {"a whole tree the first time", {}, {{"a.frag", a}, {"b.png", b}}, {"a.frag", "b.png"}},
    };
    // EXPECT_EQ compares whole vectors, so a wrong order or an extra name fails just as a missing
    // one does.
    for (const auto& c : cases) EXPECT_EQ(filesChangedBetween(c.before, c.now), c.changed) << c.what;
}

}  // namespace
