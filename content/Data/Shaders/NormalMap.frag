#version 120
// Normal-mapped lighting of the scene's model. The material's
// diffuse map is on unit 3 ("diffuseMap") and its tangent-space normal map on
// unit 2 ("bumpMap"). The model carries no tangents, so the tangent frame is
// rebuilt per fragment from the screen-space derivatives of the position and
// the texture coordinate. Where a frame cannot be built (no texture
// coordinates, or line primitives) or no normal map is bound (texture 0 reads
// black), the interpolated normal is used as it is.
//
// Colour = ambient x diffuse map
//        + light x (diffuse x map x N.L + specular x (R.V)^power)
//        + a cool rim
//        + the glow of the map's molten (bright, warm) parts, in waves of heat
//          that run outward with "Time" (the glow filter makes them shine).

uniform sampler2D diffuseMap;
uniform sampler2D bumpMap;
uniform vec4 Ambient;
uniform vec4 Diffuse;
uniform vec4 Specular;
uniform vec4 LightColor;
uniform float SpecularPower;
uniform float LightIntensity;
uniform float Time;

varying vec2 texCoord;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec3 lightPosition;
varying float radius;

// The interpolated normal turned by the normal map's texel.
vec3 perturbedNormal(vec3 n, vec3 p, vec2 uv) {
    vec3 texel = texture2D(bumpMap, uv).rgb;
    if (dot(texel, texel) < 0.01) return n;  // no map bound

    vec3 dp1 = dFdx(p);
    vec3 dp2 = dFdy(p);
    vec2 duv1 = dFdx(uv);
    vec2 duv2 = dFdy(uv);
    vec3 dp2perp = cross(dp2, n);
    vec3 dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    float scale = max(dot(t, t), dot(b, b));
    if (scale < 1.0e-20) return n;  // texture coordinates do not vary here
    float invScale = inversesqrt(scale);

    vec3 mapped = texel * 2.0 - 1.0;
    vec3 turned = mat3(t * invScale, b * invScale, n) * mapped;
    float len = length(turned);
    return len > 1.0e-6 ? turned / len : n;
}

void main() {
    vec3 n = eyeNormal;
    float nLength = length(n);
    n = nLength > 1.0e-6 ? n / nLength : vec3(0.0, 0.0, 1.0);
    if (!gl_FrontFacing) n = -n;
    n = perturbedNormal(n, eyePosition, texCoord);

    vec3 toLight = normalize(lightPosition - eyePosition);
    float eyeDistance = length(eyePosition);
    vec3 toEye = eyeDistance > 1.0e-6 ? -eyePosition / eyeDistance : vec3(0.0, 0.0, 1.0);

    vec4 base = texture2D(diffuseMap, texCoord);
    vec3 light = LightColor.rgb * LightIntensity;

    float lambert = max(dot(n, toLight), 0.0);
    float highlight = 0.0;
    if (lambert > 0.0) highlight = pow(max(dot(reflect(-toLight, n), toEye), 0.0), SpecularPower);

    vec3 colour = Ambient.rgb * base.rgb
                + light * (Diffuse.rgb * base.rgb * lambert + Specular.rgb * highlight);

    // A cool rim where the surface turns away from the viewer.
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0);
    colour += light * 0.2 * rim;

    // Molten matter glows by itself: the bright, warm parts of the diffuse
    // map (red well above blue) emit their own colour, in waves of heat that
    // run outward from the centre along the spikes, about one every 2.5 s.
    float heat = smoothstep(0.25, 0.7, base.r - base.b);
    float wave = pow(0.5 + 0.5 * sin(radius * 5.0 - Time * 2.5), 4.0);
    colour += base.rgb * heat * (0.55 + 0.6 * wave);

    gl_FragColor = vec4(colour, base.a * gl_Color.a);
}
