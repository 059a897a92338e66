/*
 * Checks ChangeCoalescer, which gathers noted file names and releases each once it has been quiet.
 * note(name, time) records a change; takeQuiet(now) returns, in the order names were first noted,
 * those whose latest note is old enough, and forgets them. nextDue gives the time the earliest
 * pending name turns quiet, or infinity when nothing is pending. The first case list shows the
 * default quiet time lies between 0.095 and 0.105: b.obj, last noted at 0.06, is held at 0.155 and
 * released at 0.165.
 */
#include "studio/change_coalescer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// One step of a script: a note of `name` at `at`, or (name null) a
// takeQuiet(at) that must return `taken`.
struct Step {
    // A null name marks the step as a takeQuiet call instead of a note.
    const char* name;
    double at;
    Names taken;
};

Step note(const char* name, double at) { return {name, at, {}}; }
Step take(double now, Names taken) { return {nullptr, now, std::move(taken)}; }

// In the first case the note at 1.09 restarts the wait, so the takes at 1.12 and 1.15 return
// nothing and the one at 1.2 returns the name once.
TEST(ChangeCoalescerTest, TakesEachNameOnceItHasBeenQuiet) {
    struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a burst of writes to one file gives it once, after the last write",
         {note("Filters.frag", 1.0), note("Filters.frag", 1.03), note("Filters.frag", 1.06),
          take(1.12, {}), note("Filters.frag", 1.09), take(1.15, {}), take(1.2, {"Filters.frag"}), take(5.0, {})}},
        {"a temporary file renamed over the real one: both, in the order first noted",
         {note(".Filters.frag.swp", 2.0), note(".Filters.frag.swp", 2.01), note("Filters.frag", 2.02),
          take(2.5, {".Filters.frag.swp", "Filters.frag"})}},
        {"two files written in turns give two names, each when it is quiet",
         {note("a.png", 0.0), note("b.obj", 0.02), note("a.png", 0.04), note("b.obj", 0.06),
          take(0.145, {"a.png"}), take(0.155, {}), take(0.165, {"b.obj"})}},
        {"the order is that of the first note, not of the last",
         {note("late.frag", 0.0), note("early.frag", 0.01), note("late.frag", 0.05), take(1.0, {"late.frag", "early.frag"})}},
        {"a name noted again after it was taken comes back",
         {note("x.mtl", 0.0), take(0.2, {"x.mtl"}), note("x.mtl", 0.3), take(0.35, {}), take(0.45, {"x.mtl"})}},
        {"a note that arrives late with an older time does not shorten the wait",
         {note("m.obj", 1.0), note("m.obj", 0.5), take(1.05, {}), take(1.11, {"m.obj"})}},
        {"nothing noted, nothing taken", {take(100.0, {})}},
    };
    // Each case gets a fresh coalescer, so no names carry over between scripts.
    for (const auto& c : cases) {
        ChangeCoalescer coalescer;
        for (const Step& step : c.steps) {
            if (step.name)
                coalescer.note(step.name, step.at);
            else
                EXPECT_EQ(coalescer.takeQuiet(step.at), step.taken) << c.what << ", at " << step.at;
        }
    }
}

TEST(ChangeCoalescerTest, NextDueIsWhenTheFirstPendingNameBecomesQuiet) {
    // With a quiet time of 0.25, "a" noted at 1.0 is due at 1.25 and "b" at 1.35. Noting "a" again
    // at 1.2 moves it to 1.45, after "b".
    ChangeCoalescer coalescer(0.25);
    EXPECT_TRUE(std::isinf(coalescer.nextDue())) << "nothing pending";
    coalescer.note("a", 1.0);
    coalescer.note("b", 1.1);
    EXPECT_DOUBLE_EQ(coalescer.nextDue(), 1.25);
    coalescer.note("a", 1.2);  // a is now due after b
    EXPECT_DOUBLE_EQ(coalescer.nextDue(), 1.35);

    // A caller that sleeps until then gets the name at exactly that time, not later.
    double due = coalescer.nextDue();
    // One representable step before the due time returns nothing, and the due time itself releases
    // "b". A name therefore becomes quiet exactly when its note time plus the quiet time is
    // reached.
    EXPECT_EQ(coalescer.takeQuiet(std::nextafter(due, 0.0)), Names{});
    EXPECT_EQ(coalescer.takeQuiet(due), Names{"b"});
    // Once "b" is taken, the re-noted "a" is next, due at 1.2 + 0.25.
    EXPECT_DOUBLE_EQ(coalescer.nextDue(), 1.45);
    EXPECT_EQ(coalescer.takeQuiet(coalescer.nextDue()), Names{"a"});
    EXPECT_TRUE(std::isinf(coalescer.nextDue()));
}

}  // namespace
