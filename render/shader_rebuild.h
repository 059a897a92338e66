#pragma once

#include <string>
#include <vector>

#include "assets/reload_outcome.h"

// Live reload of the show's GLSL programs (the studio's, never the player's).
//
// Rebuilds every program the show keeps (each that was given its fixed
// uniforms through ShaderProgram::keepFixedUniforms: the three scene programs,
// the post-processing filter, the particle program) whose vertex or fragment
// file is named `fileName` ("Filters.frag", compared exactly with the file name
// of each path). A rebuilt program gets its fixed uniforms again, from the same
// function start-up used; a program that fails to build keeps running as it
// was. Whatever program was current before is current again afterwards (the
// rebuilt one, when it was the old program of a rebuilt object). One outcome
// per program the name matched, in the order they were set up: ok with
// "reloaded", or the build log. A name no program uses gives an empty list. Needs the GL context
// current; main thread only.
std::vector<ReloadOutcome> rebuildProgramsUsing(const std::string& fileName);
