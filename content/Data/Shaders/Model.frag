#version 120
// Per-fragment Phong lighting with the material's own colours (set by the
// model renderer through the fixed-function material state), its diffuse map
// on unit 3 ("diffuseMap") and its tangent-space normal map on unit 2
// ("bumpMap"). The light sits at "fvLightPosition" and the viewer at
// "fvEyePosition", both in eye space. The tangent frame comes from
// screen-space derivatives; without a usable frame or map the interpolated
// normal is used.

uniform sampler2D diffuseMap;
uniform sampler2D bumpMap;
uniform float SpecularPower;
uniform vec4 LightColor;
uniform float LightIntensity;
uniform vec3 fvLightPosition;
uniform vec3 fvEyePosition;

varying vec2 texCoord;
varying vec3 eyePosition;
varying vec3 eyeNormal;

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
    if (scale < 1.0e-20) return n;
    float invScale = inversesqrt(scale);

    vec3 turned = mat3(t * invScale, b * invScale, n) * (texel * 2.0 - 1.0);
    float len = length(turned);
    return len > 1.0e-6 ? turned / len : n;
}

void main() {
    vec3 n = eyeNormal;
    float nLength = length(n);
    n = nLength > 1.0e-6 ? n / nLength : vec3(0.0, 0.0, 1.0);
    if (!gl_FrontFacing) n = -n;
    n = perturbedNormal(n, eyePosition, texCoord);

    vec3 toLight = normalize(fvLightPosition - eyePosition);
    vec3 eyeOffset = fvEyePosition - eyePosition;
    float eyeDistance = length(eyeOffset);
    vec3 toEye = eyeDistance > 1.0e-6 ? eyeOffset / eyeDistance : vec3(0.0, 0.0, 1.0);

    vec4 map = texture2D(diffuseMap, texCoord);
    vec3 base = gl_FrontMaterial.diffuse.rgb * map.rgb;
    vec3 light = LightColor.rgb * LightIntensity;

    float lambert = max(dot(n, toLight), 0.0);
    float highlight = 0.0;
    if (lambert > 0.0) highlight = pow(max(dot(reflect(-toLight, n), toEye), 0.0), SpecularPower);

    vec3 colour = gl_FrontMaterial.emission.rgb
                + gl_FrontMaterial.ambient.rgb * map.rgb
                + light * (base * lambert + gl_FrontMaterial.specular.rgb * highlight);

    gl_FragColor = vec4(colour, gl_FrontMaterial.diffuse.a * map.a * gl_Color.a);
}
