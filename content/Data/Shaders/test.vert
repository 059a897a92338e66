#version 120
// The sine test program (`sineShader`): a full-screen textured quad
// whose picture is warped by sine waves. Built and configured at start-up;
// nothing in the timeline binds it.

varying vec2 texCoord;

void main() {
    texCoord = gl_MultiTexCoord0.xy;
    gl_FrontColor = gl_Color;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
