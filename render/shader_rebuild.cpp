#include "render/shader_rebuild.h"

#include <GL/glew.h>

#include "assets/file_name.h"
#include "assets/shader_program.h"

namespace {

bool builtFrom(const ShaderProgram& program, const std::string& fileName) {
    return fileNameOf(program.vertexPath()) == fileName || fileNameOf(program.fragmentPath()) == fileName;
}

}  // namespace

std::vector<ReloadOutcome> rebuildProgramsUsing(const std::string& fileName) {
    std::vector<ReloadOutcome> outcomes;
    const std::vector<ShaderProgram*> programs = ShaderProgram::reloadable();

    // The current program may be one about to be replaced: remember its owner,
    // whose handle changes, rather than the handle.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const ShaderProgram* currentOwner = nullptr;
    for (const ShaderProgram* program : programs)
        if (current != 0 && program->program == GLuint(current)) currentOwner = program;

    for (ShaderProgram* program : programs) {
        if (!builtFrom(*program, fileName)) continue;
        ReloadOutcome outcome{fileName, false, std::string()};
        outcome.ok = program->rebuild(outcome.message);
        if (outcome.ok) {
            // The setters act on the current program.
            program->bind();
            program->fixedUniforms()(*program);
            outcome.message = "reloaded";
        }
        outcomes.push_back(outcome);
    }

    if (outcomes.empty()) return outcomes;
    if (currentOwner)
        currentOwner->bind();
    else
        glUseProgramObjectARB(GLhandleARB(current));
    return outcomes;
}
