#pragma once
// GLSL 3.30 sources of the scene renderer.
//
// Lighting (lit and hair): colours are sRGB, lit in linear space and written back as sRGB.
// A warm key light from above the camera's left shoulder (so whatever the camera sees is
// lit), a hemispheric ambient between the sky colour (camera up) and the warm horizon
// colour (camera down), a wrapped diffuse for soft terminators and a sky-tinted rim that
// keeps silhouettes readable against the sky.

namespace frontend::shaders {

inline constexpr const char* kLightingCommon = R"(
uniform vec3 uCameraPos;
uniform vec3 uLightDir;   // unit, towards the light
uniform vec3 uUp;         // camera up: where the sky is
uniform vec3 uSkyTop;     // sRGB
uniform vec3 uSkyBottom;  // sRGB
vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 ToSrgb(vec3 c) { return pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)); }
const vec3 kKey = vec3(1.05, 0.97, 0.86);
vec3 Ambient(vec3 n) {
  float h = dot(n, uUp) * 0.5 + 0.5;
  return mix(ToLinear(uSkyBottom) * 0.55, ToLinear(uSkyTop) * 0.62, h);
}
)";

inline constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  // One triangle over the whole screen.
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vUv;
uniform vec3 uSkyTop;
uniform vec3 uSkyBottom;
out vec4 fragColor;
void main() {
  float t = smoothstep(0.0, 1.0, vUv.y);
  vec3 c = mix(uSkyBottom, uSkyTop, t);
  // A soft glow low on the screen, where the horizon light comes from.
  float glow = exp(-pow(length((vUv - vec2(0.5, 0.1)) * vec2(1.4, 2.2)), 2.0));
  c = mix(c, vec3(1.0, 0.97, 0.9), 0.22 * glow);
  // Half a step of noise hides the bands of an 8-bit gradient.
  float noise = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
  fragColor = vec4(c + (noise - 0.5) / 255.0, 1.0);
}
)";

inline constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aRow0;
layout(location = 3) in vec4 aRow1;
layout(location = 4) in vec4 aRow2;
layout(location = 5) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
void main() {
  mat4 model = transpose(mat4(aRow0, aRow1, aRow2, vec4(0.0, 0.0, 0.0, 1.0)));
  vec4 world = model * vec4(aPosition, 1.0);
  // For rotation times scale the inverse transpose is M·S⁻², cheaper than inverse().
  mat3 m = mat3(model);
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vNormal = m * (aNormal / max(s2, vec3(1e-10)));
  vWorldPos = world.xyz;
  vColor = aColor;
  gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kLitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
uniform float uSmoothness;
uniform int uUnlit;
out vec4 fragColor;
void main() {
  if (uUnlit == 1) {
    fragColor = vColor;
    return;
  }
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 v = normalize(uCameraPos - vWorldPos);
  vec3 l = uLightDir;
  vec3 albedo = ToLinear(vColor.rgb);
  float ndl = dot(n, l);
  float diffuse = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
  vec3 h = normalize(l + v);
  float power = exp2(10.0 * uSmoothness + 1.0);
  float spec = pow(max(dot(n, h), 0.0), power) * uSmoothness * 0.7 * smoothstep(0.0, 0.2, ndl);
  float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
  vec3 c = albedo * (kKey * diffuse + Ambient(n)) + kKey * spec + ToLinear(uSkyTop) * rim * 0.3;
  fragColor = vec4(ToSrgb(c), vColor.a);
}
)";

// Hair strands by vertex pulling: no vertex attributes. Strand k's instance is texels
// 2k (root position, width scale) and 2k+1 (length axis, packed RGBA8 colour) of
// uInstances; corner c of the strand shape is texel c of uShape (x across, y along,
// z depth, w height 0..1). The shape's x turns to face the camera around the strand's
// axis, each strand leans and sways a little by a hash of its root, and strands facing
// away from the camera (the far side of the body) are moved out of the clip volume.
inline constexpr const char* kHairVertex = R"(#version 330 core
#ifdef GL_ES
// WebGL2 has no buffer textures: rows of 2048 texels of a 2D float texture (gl::TexelBuffer).
#define TexelBuffer highp sampler2D
vec4 FetchTexel(highp sampler2D s, int i) { return texelFetch(s, ivec2(i & 2047, i >> 11), 0); }
#else
#define TexelBuffer samplerBuffer
vec4 FetchTexel(samplerBuffer s, int i) { return texelFetch(s, i); }
#endif
uniform TexelBuffer uInstances;
uniform TexelBuffer uShape;
uniform int uShapeVertices;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform float uTime;
out vec3 vNormal;
out vec3 vTangent;
out vec3 vWorldPos;
out vec4 vColor;
out float vHeight;
out float vShade;
vec4 UnpackColor(float f) {
  uint u = floatBitsToUint(f);
  return vec4(float(u & 255u), float((u >> 8) & 255u), float((u >> 16) & 255u), float(u >> 24)) / 255.0;
}
float Hash(vec3 p) {
  p = fract(p * 0.3183099 + vec3(0.71, 0.113, 0.419));
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
void main() {
  int strand = gl_VertexID / uShapeVertices;
  int corner = gl_VertexID - strand * uShapeVertices;
  vec4 a = FetchTexel(uInstances, strand * 2);
  vec4 b = FetchTexel(uInstances, strand * 2 + 1);
  vec4 s = FetchTexel(uShape, corner);
  vec3 root = a.xyz;
  float len = length(b.xyz);
  vec3 up = b.xyz / max(len, 1e-6);
  vec3 toCamera = uCameraPos - root;
  float distance = max(length(toCamera), 1e-6);
  // Holes (all-zero instances) and strands facing away go outside the clip volume.
  if (len < 1e-6 || dot(up, toCamera) < -0.3 * distance) {
    gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
    vNormal = up; vTangent = up; vWorldPos = root; vColor = vec4(0.0); vHeight = 0.0; vShade = 1.0;
    return;
  }
  vec3 side = cross(up, toCamera);
  float sideLength = length(side);
  side = sideLength > 1e-5 ? side / sideLength : vec3(1.0, 0.0, 0.0);
  vec3 depth = cross(side, up);
  float r = Hash(root);
  vec3 reference = abs(up.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  vec3 b1 = normalize(cross(up, reference));
  vec3 b2 = cross(up, b1);
  float angle = r * 6.2831853;
  vec3 lean = cos(angle) * b1 + sin(angle) * b2;
  float h = s.w;
  float bend = (0.18 + 0.22 * fract(r * 7.31) + 0.05 * sin(uTime * 1.7 + r * 40.0)) * h * h;
  vec3 world = root + b.xyz * s.y + (side * s.x + depth * s.z) * a.w + lean * (bend * len);
  vTangent = normalize(up + lean * (2.0 * bend));
  vNormal = normalize(up + lean * bend + normalize(toCamera) * 0.25);
  vWorldPos = world;
  vColor = UnpackColor(b.w);
  vHeight = h;
  vShade = 0.82 + 0.36 * fract(r * 13.37);  // no two neighbours quite alike
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

inline constexpr const char* kHairFragment = R"(
in vec3 vNormal;
in vec3 vTangent;
in vec3 vWorldPos;
in vec4 vColor;
in float vHeight;
in float vShade;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec3 t = normalize(vTangent);
  vec3 l = uLightDir;
  vec3 v = normalize(uCameraPos - vWorldPos);
  // Roots in the shade of their neighbours, tips in the light.
  vec3 albedo = ToLinear(vColor.rgb) * mix(0.42, 1.3, vHeight) * vShade;
  float diffuse = clamp((dot(n, l) + 0.5) / 1.5, 0.0, 1.0);
  // Strand highlight along the tangent.
  vec3 hv = normalize(l + v);
  float th = dot(t, hv);
  float spec = pow(sqrt(max(1.0 - th * th, 0.0)), 48.0) * 0.22 * vHeight;
  vec3 c = albedo * (kKey * diffuse + Ambient(n)) + kKey * spec;
  fragColor = vec4(ToSrgb(c), 1.0);
}
)";

inline constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec4 aCenterSize;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUpAxis;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1) * 2.0 - 1.0, float(gl_VertexID >> 1) * 2.0 - 1.0);
  vec3 world = aCenterSize.xyz + (uCameraRight * corner.x + uCameraUpAxis * corner.y) * aCenterSize.w;
  vCorner = corner;
  vColor = aColor;
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float d = length(vCorner);
  float alpha = (1.0 - smoothstep(0.55, 1.0, d)) * vColor.a;
  if (alpha <= 0.003) discard;
  fragColor = vec4(vColor.rgb * (1.15 - 0.3 * d), alpha);
}
)";

// Soft contact shadows: a disc on the ground plane of each animated body (its origin,
// perpendicular to its up axis), lifted a little so it does not fight the surface.
inline constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec4 aCenterRadius;
layout(location = 1) in vec4 aUpAlpha;
uniform mat4 uViewProj;
out vec2 vCorner;
out float vAlpha;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1) * 2.0 - 1.0, float(gl_VertexID >> 1) * 2.0 - 1.0);
  vec3 up = aUpAlpha.xyz;
  vec3 reference = abs(up.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  vec3 a = normalize(cross(up, reference));
  vec3 b = cross(up, a);
  vec3 world = aCenterRadius.xyz + up * 0.03 + (a * corner.x + b * corner.y) * aCenterRadius.w;
  vCorner = corner;
  vAlpha = aUpAlpha.w;
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

inline constexpr const char* kShadowFragment = R"(#version 330 core
in vec2 vCorner;
in float vAlpha;
out vec4 fragColor;
void main() {
  float d = length(vCorner);
  float alpha = (1.0 - smoothstep(0.2, 1.0, d)) * vAlpha;
  if (alpha <= 0.003) discard;
  fragColor = vec4(0.18, 0.08, 0.08, alpha);
}
)";

inline constexpr const char* kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace frontend::shaders
