#pragma once

// A test that draws the show's frames with the renderer: the window's size in
// the settings, the post processor and the scene programs made once (from the
// build folder's Data/Shaders), no sync tracks, a scripted soundtrack started,
// and the GL at its baseline state.

#include <gtest/gtest.h>

#include "app/demo_state.h"
#include "doubles/scripted_audio.h"
#include "gl/gl_context.h"
#include "render/post_processor.h"
#include "render/scene_shaders.h"

class ShowFrameTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        demo.settings.width = gltest::kWindowWidth;
        demo.settings.height = gltest::kWindowHeight;
        demo.settings.multisample = 0;
        if (!demo.postProcessor) demo.postProcessor = new PostProcessor(0, gltest::kWindowWidth, gltest::kWindowHeight);
        ASSERT_FALSE(demo.postProcessor->failed) << "run from the build folder, which holds Data/Shaders";
        if (!demo.normalMapShader) {
            ASSERT_TRUE(initSceneShaders());
        }
        for (SyncTrack*& track : demo.tracks) track = nullptr;
        scriptedAudio() = ScriptedAudio{};
        demo.music.start("x.mp3", 0);
        gltest::setBaseline();
    }
};
