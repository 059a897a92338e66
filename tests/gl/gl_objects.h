#pragma once

// How many GL objects of each kind are alive in the shared context, found by
// asking every name up to a bound far above what the tests create. A path that
// leaves an object behind shows as a larger count afterwards.

#include <GL/glew.h>

#include <ostream>

namespace gltest {

struct GlObjectCount {
    int programs = 0, shaders = 0, textures = 0, buffers = 0;
    bool operator==(const GlObjectCount& o) const {
        return programs == o.programs && shaders == o.shaders && textures == o.textures && buffers == o.buffers;
    }
};

inline std::ostream& operator<<(std::ostream& out, const GlObjectCount& c) {
    return out << "{programs " << c.programs << ", shaders " << c.shaders << ", textures " << c.textures
               << ", buffers " << c.buffers << "}";
}

inline GlObjectCount countGlObjects() {
    constexpr GLuint kHighestName = 65536;
    GlObjectCount count;
    for (GLuint name = 1; name <= kHighestName; ++name) {
        count.programs += glIsProgram(name) ? 1 : 0;
        count.shaders += glIsShader(name) ? 1 : 0;
        count.textures += glIsTexture(name) ? 1 : 0;
        count.buffers += glIsBuffer(name) ? 1 : 0;
    }
    return count;
}

}  // namespace gltest
