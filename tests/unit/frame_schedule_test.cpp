#include <gtest/gtest.h>

#include "studio/frame_schedule.h"

namespace {

using Step = FrameSchedule::Step;

// Drives the schedule as the studio's loop does: ask, carry out, repeat.
Step pass(FrameSchedule& schedule, bool playing) {
    Step step = schedule.next(playing);
    schedule.done(step);
    return step;
}

TEST(FrameSchedule, PlaybackDrawsOverItsLastFrameAndEveryJumpRebuilds) {
    FrameSchedule schedule;
    EXPECT_EQ(pass(schedule, true), Step::DrawFromHistory) << "nothing kept yet";
    EXPECT_EQ(pass(schedule, true), Step::DrawOver);
    EXPECT_EQ(pass(schedule, true), Step::DrawOver);
    schedule.timeMoved();  // a seek while playing
    EXPECT_EQ(pass(schedule, true), Step::DrawFromHistory);
    EXPECT_EQ(pass(schedule, true), Step::DrawOver);
    schedule.contentChanged();  // a reload while playing: the next frame shows it anyway
    EXPECT_EQ(pass(schedule, true), Step::DrawOver);
    schedule.overlayChanged();
    EXPECT_EQ(pass(schedule, true), Step::DrawOver);
}

TEST(FrameSchedule, HeldStillItRebuildsOnChangeAndOtherwiseWaits) {
    FrameSchedule schedule;
    EXPECT_EQ(pass(schedule, false), Step::DrawFromHistory) << "the first frame while paused";
    EXPECT_EQ(pass(schedule, false), Step::Wait);
    schedule.overlayChanged();  // a key that changes the HUD only
    EXPECT_EQ(pass(schedule, false), Step::Present);
    EXPECT_EQ(pass(schedule, false), Step::Wait);
    // A reload while held: the same time drawn again, never over itself.
    schedule.contentChanged();
    EXPECT_EQ(pass(schedule, false), Step::DrawFromHistory);
    EXPECT_EQ(pass(schedule, false), Step::Wait);
    // Paused after playing, or a seek while paused.
    EXPECT_EQ(pass(schedule, true), Step::DrawOver);
    schedule.timeMoved();
    EXPECT_EQ(pass(schedule, false), Step::DrawFromHistory);
    schedule.timeMoved();
    schedule.overlayChanged();
    EXPECT_EQ(pass(schedule, false), Step::DrawFromHistory);
    EXPECT_EQ(pass(schedule, false), Step::Wait);
    // Playing again goes on from the rebuilt frame.
    EXPECT_EQ(pass(schedule, true), Step::DrawOver);
}

// Asking twice without carrying out gives the same step: nothing is lost when
// a pass ends early (the studio quits before drawing).
TEST(FrameSchedule, AStepIsForgottenOnlyOnceCarriedOut) {
    FrameSchedule schedule;
    pass(schedule, false);
    schedule.contentChanged();
    EXPECT_EQ(schedule.next(false), Step::DrawFromHistory);
    EXPECT_EQ(schedule.next(false), Step::DrawFromHistory);
    schedule.done(Step::Present);
    EXPECT_EQ(schedule.next(false), Step::DrawFromHistory);
}

}  // namespace
