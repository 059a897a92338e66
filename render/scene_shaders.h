#pragma once

class ShaderProgram;

// Builds the three scene programs into demo.normalMapShader,
// demo.sineShader and demo.modelShader and sets their fixed uniforms (light
// constants, material texture units 3 = diffuse and 2 = bump, the resolution of
// demo.settings). Needs the GL context and GLEW. Returns false after showing
// "Vertex and fragment shaders not supported!" (nothing built) or "Error
// compiling normalMapShader" / "... modelShader" / "... sineShader" (the first
// fragment shader that failed, checked in that order; modelShader stays bound).
// On success no program is current. The programs are never freed.
bool initSceneShaders();

// The fixed uniforms of each scene program, set on the program that is current
// (bind `program` first). Start-up calls them once; the studio calls them again
// after a program has been rebuilt.
void setNormalMapUniforms(const ShaderProgram& program);
void setSineUniforms(const ShaderProgram& program);
void setModelUniforms(const ShaderProgram& program);
