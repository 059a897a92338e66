#version 120
// A general lit model shader (`modelShader`): per-fragment Phong
// lighting in eye space with the material colours of the model renderer
// and its maps. Built and configured at start-up; nothing in the
// timeline binds it.

varying vec2 texCoord;
varying vec3 eyePosition;
varying vec3 eyeNormal;

void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    eyePosition = eye.xyz;
    eyeNormal = gl_NormalMatrix * gl_Normal;
    texCoord = gl_MultiTexCoord0.xy;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
