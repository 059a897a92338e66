#version 120
// The scene's model shader (bound by the frame renderer for every
// scene pass). The model comes as client arrays: texture coordinate (unit 0),
// normal and position. Lighting is computed per fragment in eye space, where
// "fvLightPosition" is given; "Time" (music seconds) sways the light.

uniform vec3 fvLightPosition;
uniform float Time;

varying vec2 texCoord;
varying vec3 eyePosition;     // the fragment, eye space
varying vec3 eyeNormal;       // the interpolated vertex normal, eye space
varying vec3 lightPosition;   // the light this frame, eye space
varying float radius;         // distance of the vertex from the model's centre

void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    eyePosition = eye.xyz;
    eyeNormal = gl_NormalMatrix * gl_Normal;
    texCoord = gl_MultiTexCoord0.xy;
    radius = length(gl_Vertex.xyz);

    // The light swings slowly to and fro about the vertical axis, so the
    // highlights wander over the spikes even while the camera rests.
    float swing = 0.7 * sin(Time * 0.35);
    float c = cos(swing);
    float s = sin(swing);
    lightPosition = vec3(c * fvLightPosition.x + s * fvLightPosition.z, fvLightPosition.y,
                         -s * fvLightPosition.x + c * fvLightPosition.z);

    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
