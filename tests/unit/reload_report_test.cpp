/*
 * Checks how reload outcomes are turned into HUD lines. A failed reload keeps its file listed,
 * with up to three lines of its message, until the same file reloads cleanly. Each success
 * replaces the one shown before it. Watcher notices are kept as a short rolling list at the end.
 */
#include <gtest/gtest.h>

#include "studio/reload_report.h"

namespace {

using Kind = HudReportLine::Kind;

// Builds one reload outcome. An empty message is enough for successes.
ReloadResult result(const std::string& file, bool ok, const std::string& message = "") {
    ReloadResult r;
    r.file = file;
    r.ok = ok;
    r.message = message;
    return r;
}

// A broken file stays on the HUD, with the start of its error, until a reload
// of that same file works, however many other files reload meanwhile.
TEST(ReloadReport, ABrokenFileStaysListedUntilItReloads) {
    ReloadReport report;
    report.add(result("NormalMap.frag", false, "0:3(12): error: syntax error\nline two\nline three\nline four\n"));
    report.add(result("02.png", true));
    report.add(result("01.png", false, "DevIL failed to load: 01.png"));
    for (int i = 0; i < 20; ++i) report.add(result("sync_camdist.track", true));
    // Broken files stay in the order of their first failure, and twenty later successes of another
    // file do not push them out.
    EXPECT_EQ(report.brokenFiles(), (std::vector<std::string>{"NormalMap.frag", "01.png"}));

    std::vector<HudReportLine> lines = report.lines();
    // The count is one line for the latest success (02.png's success no longer shows), the
    // shader's heading plus three message lines, and 01.png's heading plus its one line.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].text, "sync_camdist.track: reloaded");
    EXPECT_EQ(lines[0].kind, Kind::Reloaded);
    EXPECT_EQ(lines[1].text, "NormalMap.frag: not reloaded, the last good version stays");
    EXPECT_EQ(lines[1].kind, Kind::Failed);
    EXPECT_EQ(lines[2].text, "0:3(12): error: syntax error");
    // The message has four lines but only three are shown, so "line four" is dropped.
    EXPECT_EQ(lines[4].text, "line three") << "three lines of the message at most";
    EXPECT_EQ(lines[4].kind, Kind::Detail);
    EXPECT_EQ(lines[5].text, "01.png: not reloaded, the last good version stays");

    // Broken again with a new error: listed once, with the new error.
    report.add(result("01.png", false, "a newer complaint"));
    lines = report.lines();
    EXPECT_EQ(lines.back().text, "a newer complaint");
    EXPECT_EQ(report.brokenFiles().size(), 2u);

    // A success of a broken file takes it off the list and becomes the success line shown first.
    report.add(result("NormalMap.frag", true));
    EXPECT_EQ(report.brokenFiles(), (std::vector<std::string>{"01.png"}));
    EXPECT_EQ(report.lines()[0].text, "NormalMap.frag: reloaded");
}

TEST(ReloadReport, KeepsTheLatestWatcherNotices) {
    ReloadReport report;
    // Four notices go in, and the oldest, "one", is gone. So `kNotices` must be 3, with the newest
    // last.
    for (const char* notice : {"one", "two", "three", "four"}) report.addNotice(notice);
    std::vector<HudReportLine> lines = report.lines();
    ASSERT_EQ(lines.size(), ReloadReport::kNotices);
    EXPECT_EQ(lines.front().text, "two");
    EXPECT_EQ(lines.back().text, "four");
    EXPECT_EQ(lines.back().kind, Kind::Notice);
}

}  // namespace
