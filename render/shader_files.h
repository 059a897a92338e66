#pragma once

// The show's GLSL programs: each a vertex and a fragment shader file, read
// whole relative to the current directory.
struct ShaderFiles {
    const char* vertex;
    const char* fragment;
};

constexpr ShaderFiles kFilterShaderFiles = {"Data/Shaders/Filters.vert", "Data/Shaders/Filters.frag"};
constexpr ShaderFiles kNormalMapShaderFiles = {"Data/Shaders/NormalMap.vert", "Data/Shaders/NormalMap.frag"};
constexpr ShaderFiles kSineShaderFiles = {"Data/Shaders/test.vert", "Data/Shaders/test.frag"};
constexpr ShaderFiles kModelShaderFiles = {"Data/Shaders/Model.vert", "Data/Shaders/Model.frag"};
constexpr ShaderFiles kParticleShaderFiles = {"Data/Shaders/Particles.vert", "Data/Shaders/Particles.frag"};

// Every program the show compiles.
constexpr ShaderFiles kShowShaderFiles[] = {kFilterShaderFiles, kNormalMapShaderFiles, kSineShaderFiles,
                                            kModelShaderFiles, kParticleShaderFiles};
