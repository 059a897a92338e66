#version 120
// Warps the texture on unit "filterMap" with crossed sine waves whose size is
// fixed in pixels: "resolution" (the display mode, in pixels) turns the
// window position into the waves' phase, so they look the same at every
// display size. Tinted by the current colour.

uniform sampler2D filterMap;
uniform vec2 resolution;

varying vec2 texCoord;

const float kWavelength = 96.0;  // pixels
const float kAmplitude = 6.0;    // pixels

void main() {
    vec2 size = max(resolution, vec2(1.0));
    vec2 phase = gl_FragCoord.xy * (6.2831853 / kWavelength);
    vec2 shift = vec2(sin(phase.y), sin(phase.x)) * (kAmplitude / size);
    gl_FragColor = texture2D(filterMap, texCoord + shift) * gl_Color;
}
