#version 120
// Post-processing filters, chosen by "filterNumber":
//
//   1  glow pass: a one-dimensional Gaussian blur of "filterMap" along
//      "filterVec2". The PostProcessor runs it twice, vertically then
//      horizontally, with a step of radius pixels, so the two passes make a
//      separable two-dimensional Gaussian with a standard deviation of radius
//      pixels (it reaches out to three times the radius). A step of (0, 0)
//      copies the texture.
//   2  bright pass: keeps what is brighter than "colorLine" (tinted by
//      "colorValue1") and turns the rest into "colorValue2".
//   other  a plain copy.
//
// Filter 1 maps each result through the ramp from "colorValue2" (black) to
// "colorValue1" (white); the PostProcessor's values, (0, 0, 0, 1) and
// (1, 1, 1, 1), keep the colour and make the result opaque, which the
// additive composite (blend GL_SRC_ALPHA, GL_ONE) needs so that the glow also
// spreads over the scene's empty, transparent background.

uniform sampler2D filterMap;
uniform int filterNumber;
uniform vec2 filterVec2;
uniform float colorLine;
uniform vec4 colorValue1;
uniform vec4 colorValue2;

varying vec2 texCoord;

// The kernel reaches three standard deviations (where the Gaussian has fallen
// below 1.2 %). It is read at whole texels from the fragment's own texel, two
// texels per fetch: a linearly filtered fetch between texels i and i + 1, at
// the point that splits their weights, returns exactly their weighted sum.
// Up to kMaxPairs fetches on each side; a wider kernel steps over several
// texels at a time and reads a coarser mipmap level (the framebuffer textures
// are mipmapped), so no texel is skipped and thin lines never flicker.
const int kMaxPairs = 16;
const float kReach = 3.0;  // standard deviations

vec4 gaussianAlongStep() {
    // One texel of the target in texture coordinates, and the step in texels.
    vec2 texel = abs(dFdx(texCoord)) + abs(dFdy(texCoord));
    vec2 stepTexels = filterVec2 / max(texel, vec2(1.0e-8));
    float sigma = length(stepTexels);  // texels
    if (sigma < 0.05) return texture2D(filterMap, texCoord);

    float reach = kReach * sigma;
    float spacing = max(1.0, reach / float(2 * kMaxPairs));  // texels between kernel points
    float lodBias = log2(spacing);
    vec2 pointStep = filterVec2 / sigma * spacing;  // one kernel point, in texture coordinates
    float pointSigma = sigma / spacing;
    float points = ceil(reach / spacing);

    // Clamped to the outermost texel centres: the texture repeats, but the glow
    // of something at one edge must not show at the opposite edge.
    vec2 lowest = 0.5 * texel;
    vec2 highest = 1.0 - 0.5 * texel;

    vec4 sum = texture2D(filterMap, texCoord, lodBias);
    float weightSum = 1.0;
    for (int pair = 0; pair < kMaxPairs; ++pair) {
        float i = float(2 * pair + 1);
        if (i > points) break;
        float w1 = exp(-0.5 * (i * i) / (pointSigma * pointSigma));
        float w2 = exp(-0.5 * ((i + 1.0) * (i + 1.0)) / (pointSigma * pointSigma));
        float weight = w1 + w2;
        vec2 offset = pointStep * ((i * w1 + (i + 1.0) * w2) / weight);
        sum += weight * (texture2D(filterMap, clamp(texCoord + offset, lowest, highest), lodBias) +
                         texture2D(filterMap, clamp(texCoord - offset, lowest, highest), lodBias));
        weightSum += 2.0 * weight;
    }
    return sum / weightSum;
}

float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

void main() {
    if (filterNumber == 1) {
        vec4 blurred = gaussianAlongStep();
        gl_FragColor = mix(colorValue2, colorValue1, blurred);
    } else if (filterNumber == 2) {
        vec4 texel = texture2D(filterMap, texCoord);
        float keep = smoothstep(colorLine - 0.05, colorLine + 0.05, luminance(texel.rgb));
        gl_FragColor = mix(colorValue2, texel * colorValue1, keep);
    } else {
        gl_FragColor = texture2D(filterMap, texCoord);
    }
}
