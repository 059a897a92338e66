#pragma once

// Base fixture of the tools UI's GL tests: a ToolsUi made on the shared
// context from the start-up baseline, released at the end with the GL state
// back at that baseline and no GL error left.

#include <string>

#include "gl/gl_context.h"
#include "studio/tools_ui.h"

class ToolsUiTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        gltest::setBaseline();
        std::string error;
        ASSERT_TRUE(ui.init(error)) << error;
    }
    void TearDown() override {
        if (!gltest::openContext().empty()) return;
        ui.release();
        gltest::setBaseline();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    ToolsUi ui;
};
