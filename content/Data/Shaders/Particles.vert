#version 120
// Particles: each particle is a small textured quad (or point sprite) in the
// scene. Passes the texture coordinate and the vertex colour on; the fragment
// stage shapes and colours the particle.

varying vec2 texCoord;
varying vec4 tint;

void main() {
    texCoord = gl_MultiTexCoord0.xy;
    tint = gl_Color;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
