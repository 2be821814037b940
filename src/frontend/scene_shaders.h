#pragma once
// Shader sources of the scene renderer. Each stage is the version header (`kGlslHeader`:
// GLSL 3.30 core here; GLSL ES 3.00 with precision statements for WebGL2) followed by the
// sources below, which are written in the common subset of the two: no buffer textures
// (strand data are texels of a float 2D texture read with texelFetch), no
// gl_VertexID-free tricks, integer arithmetic only where ES 3.00 has it.
//
// Lighting (lit and hair): colours are sRGB, lit in linear space and written back as sRGB.
// A warm key light from above the camera's left shoulder (so whatever the camera sees is
// lit), a hemispheric ambient between the sky colour (camera up) and the warm horizon
// colour (camera down), a wrapped diffuse for soft terminators and a sky-tinted rim that
// keeps silhouettes readable against the sky.

namespace frontend::shaders {

inline constexpr const char* kGlslHeader = "#version 330 core\n";

inline constexpr const char* kLightingCommon = R"(
uniform vec3 uCameraPos;
uniform vec3 uLightDir;       // unit, towards the light
uniform vec3 uUp;             // camera up: where the sky is
uniform vec3 uAmbientSky;     // linear: the ambient light from the sky and from the horizon
uniform vec3 uAmbientGround;
uniform vec3 uRimColor;       // linear sky colour of silhouettes
vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 ToSrgb(vec3 c) { return pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)); }
const vec3 kKey = vec3(1.05, 0.97, 0.86);
vec3 Ambient(vec3 n) { return mix(uAmbientGround, uAmbientSky, dot(n, uUp) * 0.5 + 0.5); }
)";

inline constexpr const char* kSkyVertex = R"(
out vec2 vUv;
void main() {
  // One triangle over the whole screen.
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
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

inline constexpr const char* kLitVertex = R"(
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
  vec3 c = albedo * (kKey * diffuse + Ambient(n)) + kKey * spec + uRimColor * rim * 0.3;
  fragColor = vec4(ToSrgb(c), vColor.a);
}
)";

// Hair strands by vertex pulling: no vertex attributes. Strand k is three texels of
// uStrands (RGBA32F, kStrandsPerRow strands a row): its root and width scale; its length
// axis and packed RGBA8 colour; its lean (where the tip bends to, in strand lengths) and
// how much the bend shortens it. The renderer computes the lean and the colour variation
// once per strand when it uploads it, so a vertex only places and lights itself. Corner
// c of the strand shape is uShape[c] (x across, y along, z where a strand of a tuft stands
// beside the unit's root, w height 0..1).
//
// A strand is a ribbon turned to face the camera around its own direction, tapered by the
// shape, leaving the skin at an angle and curving towards its lean (with a little sway),
// and lit per vertex as part of a coat: the body's normal (the strand's root direction)
// gives the coat its volume, roots sit in the shade of the coat, tips catch the key light
// and a highlight along the strand, and the silhouette gets a sky-tinted fringe. Strands facing away from the camera
// (the far side of the body) and holes (all-zero strands) leave the clip volume.
inline constexpr const char* kHairVertex = R"(
uniform sampler2D uStrands;
uniform vec4 uShape[16];
uniform int uShapeVertices;
uniform float uShapeHeight;  // the shape's length, mesh units
uniform float uPixelsPerUnit;  // on-screen pixels of a unit at distance 1
uniform float uLodPixels;      // strands shorter on screen than this are thinned out: 0 never
uniform float uLodMinKeep;
uniform mat4 uViewProj;
uniform float uTime;
out vec3 vColor;
out float vAcross;
const int kStrandsPerRow = 512;
vec3 UnpackColor(float f) {
  uint u = floatBitsToUint(f);
  return vec3(float(u & 255u), float((u >> 8) & 255u), float((u >> 16) & 255u)) / 255.0;
}
void main() {
  int strand = gl_VertexID / uShapeVertices;
  int corner = gl_VertexID - strand * uShapeVertices;
  int column = (strand - (strand / kStrandsPerRow) * kStrandsPerRow) * 3;
  ivec2 at = ivec2(column, strand / kStrandsPerRow);
  vec4 a = texelFetch(uStrands, at, 0);
  vec4 b = texelFetch(uStrands, at + ivec2(1, 0), 0);
  vec4 c = texelFetch(uStrands, at + ivec2(2, 0), 0);
  vec4 s = uShape[corner];
  vec3 root = a.xyz;
  float len = length(b.xyz);
  vec3 up = b.xyz / max(len, 1e-6);
  vec3 toCamera = uCameraPos - root;
  float distance = max(length(toCamera), 1e-6);
  if (len < 1e-6 || dot(up, toCamera) < -0.3 * distance) {
    gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
    vColor = vec3(0.0);
    vAcross = 0.0;
    return;
  }
  vec3 view = toCamera / distance;
  float h = s.w;
  // Strands leave the skin at an angle and curve further towards their lean: the centre
  // line is root + axis·y·(1 − k·h) + lean·(h + h²)/2, k shortening it as it bends.
  float sway = 1.0 + 0.07 * sin(uTime * 1.7 + dot(root, vec3(3.1, 2.7, 1.9)));
  vec3 leanDirection = c.xyz;
  float tone = 1.0;
  // A tuft: the strands of one unit stand side by side across its lean (the shape's z,
  // in the unit's width) and fan out a little.
  if (s.z != 0.0) {
    vec3 across = cross(up, c.xyz);
    float acrossLength = length(across);
    across = acrossLength > 1e-6 ? across / acrossLength : vec3(0.0);
    root += across * (s.z * a.w);
    float turn = s.z > 0.0 ? 0.3 : -0.3;
    leanDirection = c.xyz * cos(turn) + cross(up, c.xyz) * sin(turn);
    tone = s.z > 0.0 ? 1.07 : 0.93;
  }
  vec3 lean = leanDirection * (len * uShapeHeight * sway);
  vec3 tangent = normalize(b.xyz * (uShapeHeight * (1.0 - 2.0 * c.w * h)) + lean * (0.5 + h));
  vec3 side = cross(tangent, view);
  float sideLength = length(side);
  side = sideLength > 1e-4 ? side / sideLength : vec3(1.0, 0.0, 0.0);
  // Seen from above a strand is short on screen: it widens so the coat still hides the skin.
  float facing = max(dot(up, view), 0.0);
  float widen = 1.0 + 0.9 * facing * facing;
  // Far away only a share k of the coat is drawn (the renderer's distance thinning): the
  // strands that are drawn widen by k^-3/4, which keeps most of the cover without blobs.
  if (uLodPixels > 0.0) {
    float pixels = len * uShapeHeight * uPixelsPerUnit / (distance * uLodPixels);
    widen *= pow(clamp(pixels * pixels, uLodMinKeep, 1.0), -0.75);
  }
  vec3 world = root + b.xyz * (s.y * (1.0 - c.w * h)) + lean * (0.5 * (h + h * h)) + side * (s.x * a.w * widen);
  gl_Position = uViewProj * vec4(world, 1.0);

  vec3 l = uLightDir;
  float diffuse = clamp((dot(up, l) + 0.45) / 1.45, 0.0, 1.0);
  // Kajiya-Kay: the highlight runs along the strand, sin(T, H) to the 48th power.
  vec3 hv = normalize(l + view);
  float th = dot(tangent, hv);
  float s2 = max(1.0 - th * th, 0.0);
  float s8 = s2 * s2; s8 *= s8;
  float s24 = s8 * s8 * s8;
  float spec = s24 * 0.3 * h * diffuse;
  float edge = 1.0 - max(dot(up, view), 0.0);
  vec3 albedo = UnpackColor(b.w);
  albedo *= albedo;  // to linear (gamma 2)
  // Dark roots deep in the coat, lighter tips that the sun has bleached a little.
  vec3 tip = mix(albedo, vec3(dot(albedo, vec3(0.3, 0.5, 0.2))) * 1.3 + vec3(0.04, 0.03, 0.01), 0.22);
  albedo = mix(albedo * 0.32, tip * 1.2, h);
  float occlusion = mix(0.45, 1.0, h);
  vec3 lit = albedo * (kKey * diffuse + Ambient(up) * occlusion) + kKey * spec +
             uRimColor * (edge * edge * 0.3 * h);
  vColor = sqrt(clamp(lit * tone, 0.0, 1.0));
  vAcross = s.x == 0.0 ? 0.0 : sign(s.x);
}
)";

// Flat colour from the vertices, a little darker at a strand's edges so it reads round.
inline constexpr const char* kHairFragment = R"(
in vec3 vColor;
in float vAcross;
out vec4 fragColor;
void main() { fragColor = vec4(vColor * (1.0 - 0.3 * vAcross * vAcross), 1.0); }
)";

// Particles are clippings: short pieces of strand, each a quad along its own (tumbling)
// axis and turned to the camera around it, shaded darker at one end like a cut strand.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec4 aCenterWidth;
layout(location = 1) in vec4 aAxisShade;  // half the piece, world units; brightness
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1) * 2.0 - 1.0, float(gl_VertexID >> 1) * 2.0 - 1.0);
  vec3 axis = aAxisShade.xyz;
  vec3 side = cross(axis, uCameraPos - aCenterWidth.xyz);
  float sideLength = length(side);
  side = sideLength > 1e-8 ? side / sideLength : vec3(1.0, 0.0, 0.0);
  vec3 world = aCenterWidth.xyz + axis * corner.y + side * (corner.x * aCenterWidth.w);
  vCorner = corner;
  vColor = vec4(aColor.rgb * (aAxisShade.w * (0.8 + 0.25 * corner.y)), aColor.a);
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float alpha = (1.0 - smoothstep(0.75, 1.0, abs(vCorner.x))) * (1.0 - smoothstep(0.8, 1.0, abs(vCorner.y))) * vColor.a;
  if (alpha <= 0.003) discard;
  fragColor = vec4(vColor.rgb, alpha);
}
)";

// Soft contact shadows: a disc on the ground plane of each animated body (its origin,
// perpendicular to its up axis), lifted a little so it does not fight the surface.
inline constexpr const char* kShadowVertex = R"(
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

inline constexpr const char* kShadowFragment = R"(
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

inline constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace frontend::shaders
