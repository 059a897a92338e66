// The pass timer around real frames of the show's renderer: which passes a
// frame of each stretch runs, that the passes lie inside the frame's own time,
// and that results come back in frame order whether read late or drained.
#include <gtest/gtest.h>

#include <vector>

#include "gl/show_frame_fixture.h"
#include "render/frame_renderer.h"
#include "render/pass_timer.h"

namespace {

class PassTimerTest : public ShowFrameTest {
protected:
    void SetUp() override {
        ShowFrameTest::SetUp();
        // A fatal failure in the base SetUp ends this SetUp early, and googletest then skips the
        // test body. The support query is not made in that case.
        if (HasFatalFailure()) return;
        // A skip from SetUp still runs TearDown, which stops the timer and checks the GL error
        // flag.
        if (!passTimer::supported()) GTEST_SKIP() << "this GL has no timestamp queries";
    }
    void TearDown() override {
        // Stopping here also covers tests that end on a failed ASSERT while the timer is still
        // running.
        passTimer::stop();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // One timed frame at `seconds`, waited for.
    PassTimes timedFrame(double seconds) {
        // EveryFrame readback lets drain wait for this single frame. If the count is wrong, the
        // last result or an empty PassTimes comes back, so the caller's checks fail instead of
        // reading past the vector.
        EXPECT_TRUE(passTimer::start(passTimer::Readback::EveryFrame));
        passTimer::beginFrame();
        drawFrameAt(float(seconds));
        passTimer::endFrame();
        std::vector<PassTimes> done;
        passTimer::drain(done);
        EXPECT_EQ(done.size(), 1u);
        return done.empty() ? PassTimes{} : done.back();
    }
};

// Stretches by time: at 5 s and 20 s the scene and glow are drawn, and only at 20 s the crossfade
// too. At 50 s and 103 s none of the three is drawn. Particles and HUD are never timed in these
// frames.
TEST_F(PassTimerTest, EachStretchTimesThePassesItDraws) {
    struct {
        double seconds;
        bool scene, glow, crossfade;
    } cases[] = {{5.0, true, true, false}, {20.0, true, true, true}, {50.0, false, false, false},
                 {103.0, false, false, false}};
    for (auto c : cases) {
        const PassTimes times = timedFrame(c.seconds);
        auto ms = [&](Pass pass) { return times.passMs[int(pass)]; };
        EXPECT_EQ(ms(Pass::Scene) > 0.0, c.scene) << c.seconds;
        EXPECT_EQ(ms(Pass::Glow) > 0.0, c.glow) << c.seconds;
        EXPECT_EQ(ms(Pass::Crossfade) > 0.0, c.crossfade) << c.seconds;
        EXPECT_EQ(ms(Pass::Particles), 0.0) << c.seconds;
        EXPECT_EQ(ms(Pass::Hud), 0.0) << c.seconds;
        // The passes lie inside the frame, so together they never exceed it.
        EXPECT_GT(times.frameMs, 0.0) << c.seconds;
        // The factor 1.0001 allows one part in ten thousand, for example 0.01 ms on a 100 ms
        // frame.
        EXPECT_LE(times.passesMs(), times.frameMs * 1.0001) << c.seconds;
        // Allows 5 percent of the frame, for example 5 ms on a 100 ms frame.
        EXPECT_NEAR(times.passesMs() + times.otherMs(), times.frameMs, times.frameMs * 0.05) << c.seconds;
        // timedFrame starts the timer again, so each case has to stop it first.
        passTimer::stop();
    }
}

TEST_F(PassTimerTest, WorkBetweenPassesIsTheFramesOther) {
    ASSERT_TRUE(passTimer::start(passTimer::Readback::EveryFrame));
    passTimer::beginFrame();
    drawFrameAt(20.0f);
    // Untimed work after the last pass: a few full-window clears.
    for (int i = 0; i < 200; ++i) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    passTimer::endFrame();
    std::vector<PassTimes> done;
    passTimer::drain(done);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_GT(done[0].otherMs(), 0.0);
    // Unlike the 5 percent slack in the test above, here the two parts must add up to the frame to
    // within 1e-9 ms.
    EXPECT_NEAR(done[0].passesMs() + done[0].otherMs(), done[0].frameMs, 1e-9);
}

TEST_F(PassTimerTest, ResultsComeInFrameOrder) {
    // Latest readback may leave frames untimed, while EveryFrame times each one. Both must hand
    // back results in the order the frames began.
    for (auto readback : {passTimer::Readback::Latest, passTimer::Readback::EveryFrame}) {
        ASSERT_TRUE(passTimer::start(readback));
        std::vector<PassTimes> done;
        std::vector<long long> begun;
        for (int i = 0; i < 12; ++i) {
            begun.push_back(passTimer::beginFrame());
            drawFrameAt(20.0f);
            passTimer::endFrame();
            // collect only takes results that are already available. Whatever is still pending is
            // picked up by the drain after the loop.
            passTimer::collect(&done);  // never waits
        }
        passTimer::drain(done);
        std::vector<long long> timed;
        for (long long frame : begun)
            if (frame >= 0) timed.push_back(frame);
        std::vector<long long> read;
        for (const PassTimes& times : done) read.push_back(times.frame);
        EXPECT_EQ(read, timed);
        if (readback == passTimer::Readback::EveryFrame) {
            // Only EveryFrame guarantees that all 12 frames were timed.
            EXPECT_EQ(timed.size(), 12u);
        }
        ASSERT_NE(passTimer::latest(), nullptr);
        // latest() is the last result read, which is the last frame in order.
        EXPECT_EQ(passTimer::latest()->frame, read.back());
        passTimer::stop();
    }
}

TEST_F(PassTimerTest, OffTimesNothing) {
    // Nothing started the timer in this test, so beginFrame, endFrame, collect and drain must all
    // do nothing.
    EXPECT_FALSE(passTimer::running());
    EXPECT_EQ(passTimer::beginFrame(), -1);
    drawFrameAt(20.0f);
    passTimer::endFrame();
    std::vector<PassTimes> done;
    EXPECT_EQ(passTimer::collect(&done), 0);
    passTimer::drain(done);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(passTimer::latest(), nullptr);
}

}  // namespace
