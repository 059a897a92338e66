#version 120
// Particles, chosen by "filterNumber":
//
//   1  a soft round particle: the texture on unit "filterMap" faded out
//      towards the edge of the quad, its brightness mapped through a two-step
//      ramp: below "colorLine" towards "colorValue2", above it towards
//      "colorValue1".
//   other  the texture as it is, tinted by the vertex colour.

uniform sampler2D filterMap;
uniform int filterNumber;
uniform float colorLine;
uniform vec4 colorValue1;
uniform vec4 colorValue2;

varying vec2 texCoord;
varying vec4 tint;

void main() {
    vec4 texel = texture2D(filterMap, texCoord) * tint;
    if (filterNumber != 1) {
        gl_FragColor = texel;
        return;
    }

    // 1 in the middle of the quad, 0 from its inscribed circle outwards.
    float radius = length(texCoord - vec2(0.5)) * 2.0;
    float falloff = 1.0 - smoothstep(0.5, 1.0, radius);

    float brightness = dot(texel.rgb, vec3(0.299, 0.587, 0.114));
    vec4 ramp = brightness < colorLine
        ? mix(colorValue2, texel, brightness / max(colorLine, 1.0e-4))
        : mix(texel, colorValue1, (brightness - colorLine) / max(1.0 - colorLine, 1.0e-4));

    gl_FragColor = vec4(ramp.rgb, ramp.a * texel.a * falloff);
}
