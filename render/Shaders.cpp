/*
 * Compiles and links GLSL programs and supplies the text they are built from. Lit sources are
 * joined from shared blocks of vertex inputs and lighting with a body for each shader. The scene
 * pair lights each pixel; the object pair works out two colours at each corner, in sun and in
 * shadow, and leaves one shadow lookup to the fragment shader. The full-screen sources take no
 * vertex inputs and make their triangle from gl_VertexID. Build must succeed before Use or
 * Uniform, and creating, using and deleting programs need a current OpenGL context.
 */
#include "render/Shaders.h"

#include <epoxy/gl.h>

namespace stackfort {
namespace {

// Gives back a shader the caller has to delete, or 0 with the reason in `error`. A shader that
// fails is deleted here, so a caller that gets 0 has nothing of this stage to free.
GLuint Compile(GLenum stage, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the log's terminating null, and is 0 when there is no log; the buffer
    // then still gets one byte.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader does not compile: " + log;
    glDeleteShader(shader);
    return 0;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    // While program_ is 0 no GL call is made, so an object holding no program can go without a
    // current context.
    if (program_) glDeleteProgram(program_);
}

// Compiles both stages, then links. A failed compile returns before program_ is touched, a failed
// link sets it back to 0, and either way `error` names the step and carries the log.
bool ShaderProgram::Build(const char* vertexSource, const char* fragmentSource,
                          std::string& error) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) return false;
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        // The vertex shader is not attached to a program yet, so this is the last place that can
        // free it.
        glDeleteShader(vertex);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    // GL only marks an attached shader for deletion and frees it along with the program, so
    // deleting both here covers the successful link and the failed one.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint length = 0;
    glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program_, length, nullptr, log.data());
    error = "shader program does not link: " + log;
    glDeleteProgram(program_);
    // The destructor deletes whatever program_ holds. Without the reset it would delete the same
    // name again, which GL may by then have given to another program.
    program_ = 0;
    return false;
}

void ShaderProgram::Use() const {
    glUseProgram(program_);
}

// Gives -1 for a name the linked program does not use, and GL ignores values set at -1. So
// uShadowTexel, read only under FINE_SHADING, can be set on a coarse program without harm.
int ShaderProgram::Uniform(const char* name) const {
    return glGetUniformLocation(program_, name);
}

namespace shaders {

namespace {

// The vertex inputs and the transforms the scene's, the objects' and the depth vertex
// shaders share.
const char* const kInstanceInputs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColour;   // linear colour, alpha as given

mat4 Model() { return mat4(aModel0, aModel1, aModel2, aModel3); }

// Models are rotations and scales: the inverse transpose is the model over squared scales.
vec3 WorldNormal(mat4 model) {
    mat3 m = mat3(model);
    vec3 squared = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    return normalize(m * (aNormal / max(squared, vec3(1e-8))));
}

// The sun's projection is orthographic, so the point interpolates exactly across the triangle.
// It is pushed off the surface along the normal so that lit surfaces do not shadow themselves.
vec3 InShadowMap(mat4 lightViewProjection, vec3 world, vec3 normal) {
    return (lightViewProjection * vec4(world + normal * 0.04, 1.0)).xyz * 0.5 + 0.5;
}
)";

// Passes world-space values on for lighting at each pixel. The normal has unit length only at the
// corners, so the fragment shader normalises it again. WorldNormal keeps it upright on stretched
// models: with x scaled by 2, (1, 1, 0) is divided by 4 and multiplied by 2, giving (0.5, 1, 0)
// before normalising. vSun still lacks the shadow bias, which Sunlight takes off; the objects'
// vertex shader takes it off itself.
const char* const kSceneVertexBody = R"(
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;

out vec3 vWorld;
out vec3 vNormal;
out vec4 vColour;
out vec3 vSun;      // the point in the shadow map: texture coordinates and depth

void main() {
    mat4 model = Model();
    vec4 world = model * vec4(aPosition, 1.0);
    vNormal = WorldNormal(model);
    vWorld = world.xyz;
    vColour = aColour;
    vSun = InShadowMap(uLightViewProjection, world.xyz, vNormal);
    gl_Position = uViewProjection * world;
}
)";

// The lighting the scene's fragment shader and the objects' vertex shader share.
const char* const kLighting = R"(
uniform vec3 uToLight;          // unit vector towards the sun
uniform vec3 uLightColour;      // linear, with intensity
uniform vec3 uAmbientSky;       // linear
uniform vec3 uAmbientGround;    // linear
uniform vec3 uFogColour;        // linear
uniform vec2 uFogRange;         // start, end distance
uniform vec3 uCameraPosition;
uniform float uShadowStrength;
uniform float uGlow;            // 0 lit normally, 1 shows its own colour (bursts)
uniform bool uSilhouette;       // flat colour with a bright rim: a hidden object's outline

// Within 0.01 of pow(c, 1 / 2.2) over the colours' range, for two square roots instead of
// three logarithms and three exponentials.
vec3 ToDisplay(vec3 c) {
    vec3 root = sqrt(c);
    return 0.85 * root + 0.15 * sqrt(root);
}

#if COARSE_GRAIN
// Within 0.002 of sin(x), from two parabolas: far cheaper per vertex on a software renderer.
float Wave(float x) {
    float s = 2.0 * fract(x * 0.15915494 + 0.5) - 1.0;
    float y = 4.0 * s * (1.0 - abs(s));
    return y + 0.225 * y * (abs(y) - 1.0);
}
#else
float Wave(float x) { return sin(x); }
#endif

// A gentle large-scale variation keeps wide surfaces (fields, paths) from looking flat.
vec3 Albedo(vec3 colour, vec3 world) {
    float grain = Wave(world.x * 0.55 + world.z * 0.2) * Wave(world.z * 0.45 - world.x * 0.15);
    return colour * (1.0 + 0.06 * grain);
}

// A hidden object's outline: its colour, brighter where it turns away from the eye.
vec3 Outline(vec3 colour, vec3 normal, vec3 toEye) {
    float rim = 1.0 - abs(dot(normal, toEye));
    return ToDisplay(colour) * (0.7 + 0.6 * rim);
}

float Diffuse(float facing) {
    return clamp((facing + 0.2) / 1.2, 0.0, 1.0);
}

vec3 Ambient(vec3 normal) {
    return mix(uAmbientGround, uAmbientSky, normal.y * 0.5 + 0.5);
}

// Glow and fog over the lit colour, then to the display.
vec3 Finish(vec3 colour, vec3 albedo, float eyeDistance) {
    colour = mix(colour, albedo * 1.2, uGlow);
    float fog = smoothstep(uFogRange.x, uFogRange.y, eyeDistance);
    return ToDisplay(mix(colour, uFogColour, fog));
}

// What a point's depth must exceed the map's by to be in shadow: lit surfaces do not shadow
// themselves through the map's rounding.
const float kShadowBias = 0.0015;

// How much of the shadow map's verdict counts: none outside the map and fading out towards its
// rim, so its border never shows.
float ShadowWeight(vec3 sun) {
    vec2 rim = min(sun.xy, 1.0 - sun.xy);
    return sun.z >= 1.0 ? 0.0 : smoothstep(0.0, 0.08, min(rim.x, rim.y));
}
)";

// Coarse shading of objects, lit at their corners: the vertex shader works out the display
// colour a point has in sunlight and in shadow, and the fragment shader only picks between
// them by one shadow-map lookup. Objects are small against the light's and the fog's changes,
// and flat faces light evenly anyway.
const char* const kObjectVertexBody = R"(
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;

// Three outputs rather than four: the software renderer sets up each triangle's interpolation
// per output.
out vec3 vShaded;   // display colours in the shadow of something and in sunlight (and alpha)
out vec4 vLit;
out vec3 vSun;      // the point in the shadow map, its depth less the comparison's bias

void main() {
    mat4 model = Model();
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 normal = WorldNormal(model);
    vec4 colour = aColour;
    gl_Position = uViewProjection * world;
    vSun = InShadowMap(uLightViewProjection, world.xyz, normal) - vec3(0.0, 0.0, kShadowBias);
    vec3 toEye = uCameraPosition - world.xyz;
    float eyeDistance = length(toEye);
    if (uSilhouette) {
        vShaded = Outline(colour.rgb, normal, toEye / eyeDistance);
        vLit = vec4(vShaded, colour.a);
        return;
    }
    vec3 albedo = Albedo(colour.rgb, world.xyz);
    float facing = dot(normal, uToLight);
    vec3 ambient = albedo * Ambient(normal);
    vec3 direct = albedo * uLightColour * Diffuse(facing);
    // Faces turned from the sun are in their own shadow whatever the map says.
    float sunlit = facing > 0.0 ? 1.0 : 1.0 - uShadowStrength;
    vec3 lit = Finish(ambient + direct * sunlit, albedo, eyeDistance);
    vec3 shaded = Finish(ambient + direct * (1.0 - uShadowStrength), albedo, eyeDistance);
    vShaded = mix(lit, shaded, ShadowWeight(vSun));
    vLit = vec4(lit, colour.a);
}
)";

// Without its version line and the shared lighting: SceneFragment puts those and the shading's
// fineness first.
const char* const kSceneFragmentBody = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColour;    // linear
in vec3 vSun;

uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;

out vec4 fragColour;

// Share of sunlight reaching the point. Finely shaded, each tap is a 2x2 filtered comparison
// and four of them, spread over a texel, make softer edges; otherwise one tap compares one
// texel.
float Sunlight() {
    float weight = ShadowWeight(vSun);
    if (weight <= 0.0) return 1.0;
    vec3 at = vec3(vSun.xy, vSun.z - kShadowBias);
#if FINE_SHADING
    vec2 t = uShadowTexel * 0.75;
    float lit = 0.25 * (texture(uShadowMap, at + vec3(-t.x, -t.y, 0.0)) +
                        texture(uShadowMap, at + vec3(t.x, -t.y, 0.0)) +
                        texture(uShadowMap, at + vec3(-t.x, t.y, 0.0)) +
                        texture(uShadowMap, at + vec3(t.x, t.y, 0.0)));
#else
    float lit = texture(uShadowMap, at);
#endif
    return mix(1.0, lit, weight);
}

// x to the 40th, by squaring.
float Shine(float x) {
    float x2 = x * x;
    float x8 = x2 * x2 * x2 * x2;
    float x32 = x8 * x8 * x8 * x8;
    return x32 * x8;
}

void main() {
    vec3 normal = normalize(vNormal) * (gl_FrontFacing ? 1.0 : -1.0);
    vec3 toEye = uCameraPosition - vWorld;
    float eyeDistance = length(toEye);
    toEye /= eyeDistance;
    if (uSilhouette) {
        fragColour = vec4(Outline(vColour.rgb, normal, toEye), vColour.a);
        return;
    }
    vec3 albedo = Albedo(vColour.rgb, vWorld);
    float facing = dot(normal, uToLight);
    float sun = facing > 0.0 ? mix(1.0, Sunlight(), uShadowStrength) : 1.0 - uShadowStrength;
    vec3 colour = albedo * (Ambient(normal) + uLightColour * Diffuse(facing) * sun);
#if FINE_SHADING
    // A faint highlight, and the sky's light on the rims.
    vec3 halfway = normalize(uToLight + toEye);
    colour += uLightColour * Shine(max(dot(normal, halfway), 0.0)) * 0.06 * sun;
    float rim = 1.0 - max(dot(normal, toEye), 0.0);
    colour += uAmbientSky * (rim * rim * rim) * 0.1;
#endif
    fragColour = vec4(Finish(colour, albedo, eyeDistance), vColour.a);
}
)";

}  // namespace

// The inputs go first because they carry the #version line, which GLSL wants ahead of all other
// code, and the functions that the body calls.
std::string SceneVertex() {
    return std::string(kInstanceInputs) + kSceneVertexBody;
}

std::string SceneFragment(bool fine) {
    return std::string("#version 330 core\n#define FINE_SHADING ") + (fine ? "1" : "0") +
           "\n#define COARSE_GRAIN 0\n" + kLighting + kSceneFragmentBody;
}

// The shared inputs bring the #version line, so only the define stands between them and the
// lighting. It selects the parabola form of Wave: for x = pi / 6, s is 1/6, y is 0.556 and the
// correction takes off 0.056, leaving 0.5 as sin does. FINE_SHADING is not needed, as only the
// scene's fragment body tests it.
std::string ObjectVertex() {
    return std::string(kInstanceInputs) + "#define COARSE_GRAIN 1\n" + kLighting +
           kObjectVertexBody;
}

// The lookup gives the lit share, 0 for vShaded and 1 for vLit. No branch is needed where the map
// must not count: for silhouettes, corners turned from the sun and corners outside the map, the
// vertex shader has made both colours equal, so any result gives the same pixel. vSun already has
// the bias taken off. The depth texture must have its comparison mode on, or a sampler2DShadow
// lookup is undefined.
const char* const kObjectFragment = R"(#version 330 core
in vec3 vShaded;
in vec4 vLit;
in vec3 vSun;

uniform sampler2DShadow uShadowMap;

out vec4 fragColour;

void main() {
    fragColour = vec4(mix(vShaded, vLit.rgb, texture(uShadowMap, vSun)), vLit.a);
}
)";

// Uses the same attribute locations and Model() as the drawing shaders, so one vertex layout
// serves them all. uLightViewProjection must be the matrix the lookups use, or shadows land
// elsewhere. Casters are drawn unmoved; only the lookup is pushed 0.04 along the normal.
std::string DepthVertex() {
    return std::string(kInstanceInputs) + R"(
uniform mat4 uLightViewProjection;

void main() {
    gl_Position = uLightViewProjection * Model() * vec4(aPosition, 1.0);
}
)";
}

// Empty on purpose: the depth of the rasterised triangle is stored without any output from here,
// and no colour is written.
const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

// A full-screen triangle at the far plane, from the horizon colour at the bottom of the
// screen to the zenith colour at the top.
const char* const kSkyVertex = R"(#version 330 core
out float vHeight;
void main() {
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vHeight = corner.y;
    gl_Position = vec4(corner * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The vertex shader's corners (0, 0), (2, 0) and (0, 2) reach past the screen, so vHeight runs
// from 0 to 1 over the visible part. Smoothstep flattens both ends: a quarter of the way up, the
// zenith's share is 0.16. The colours are written as given, without the ToDisplay step of the lit
// shaders. The triangle's depth is exactly 1, so over a depth buffer cleared to 1 the test must
// let equal depths pass.
const char* const kSkyFragment = R"(#version 330 core
in float vHeight;
uniform vec3 uZenith;
uniform vec3 uHorizon;
out vec4 fragColour;
void main() {
    fragColour = vec4(mix(uHorizon, uZenith, smoothstep(0.0, 1.0, vHeight)), 1.0);
}
)";

// A triangle over the whole screen, its texture coordinates 0 to 1 across what shows.
const char* const kFullScreenVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The scene drawn at a smaller size, stretched over the framebuffer by one filtered lookup a
// pixel.
const char* const kStretchFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColour;
void main() {
    fragColour = texture(uScene, vUv);
}
)";

// Fast approximate antialiasing for renderers that draw without multisampling: where the
// brightness changes sharply, blend along the edge's direction, and keep the wider blend only
// when it stays within the local range of brightness.
const char* const kEdgeSmoothFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 fragColour;

const float kReduceMultiplier = 1.0 / 8.0;
const float kReduceMinimum = 1.0 / 128.0;
const float kSpanMaximum = 8.0;

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
    vec3 nw = texture(uScene, vUv + vec2(-1.0, -1.0) * uTexel).rgb;
    vec3 ne = texture(uScene, vUv + vec2(1.0, -1.0) * uTexel).rgb;
    vec3 sw = texture(uScene, vUv + vec2(-1.0, 1.0) * uTexel).rgb;
    vec3 se = texture(uScene, vUv + vec2(1.0, 1.0) * uTexel).rgb;
    vec3 middle = texture(uScene, vUv).rgb;
    float lNw = Luma(nw), lNe = Luma(ne), lSw = Luma(sw), lSe = Luma(se), lM = Luma(middle);
    float lowest = min(lM, min(min(lNw, lNe), min(lSw, lSe)));
    float highest = max(lM, max(max(lNw, lNe), max(lSw, lSe)));
    if (highest - lowest < 0.04) {
        fragColour = vec4(middle, 1.0);
        return;
    }
    vec2 direction = vec2(-((lNw + lNe) - (lSw + lSe)), (lNw + lSw) - (lNe + lSe));
    float reduce = max((lNw + lNe + lSw + lSe) * 0.25 * kReduceMultiplier, kReduceMinimum);
    float scale = 1.0 / (min(abs(direction.x), abs(direction.y)) + reduce);
    direction = clamp(direction * scale, vec2(-kSpanMaximum), vec2(kSpanMaximum)) * uTexel;
    vec3 near = 0.5 * (texture(uScene, vUv + direction * (1.0 / 3.0 - 0.5)).rgb +
                       texture(uScene, vUv + direction * (2.0 / 3.0 - 0.5)).rgb);
    vec3 wide = near * 0.5 + 0.25 * (texture(uScene, vUv - direction * 0.5).rgb +
                                     texture(uScene, vUv + direction * 0.5).rgb);
    float lWide = Luma(wide);
    fragColour = vec4(lWide < lowest || lWide > highest ? near : wide, 1.0);
}
)";

}  // namespace shaders
}  // namespace stackfort
