#include "render/Shaders.h"

#include <epoxy/gl.h>

namespace stackfort {
namespace {

GLuint Compile(GLenum stage, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader does not compile: " + log;
    glDeleteShader(shader);
    return 0;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::Build(const char* vertexSource, const char* fragmentSource,
                          std::string& error) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) return false;
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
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
    program_ = 0;
    return false;
}

void ShaderProgram::Use() const {
    glUseProgram(program_);
}

int ShaderProgram::Uniform(const char* name) const {
    return glGetUniformLocation(program_, name);
}

namespace shaders {

const char* const kSceneVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aCopy;

// Per instance five texels: the model matrix's columns, then the linear colour (alpha as
// given). A draw's copies are the instances from uFirstInstance on.
uniform samplerBuffer uInstances;
uniform int uFirstInstance;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;

out vec3 vWorld;
out vec3 vNormal;
out vec4 vColour;
out vec3 vSun;      // the point in the shadow map: texture coordinates and depth

void main() {
    int at = (uFirstInstance + int(aCopy)) * 5;
    mat4 model = mat4(texelFetch(uInstances, at), texelFetch(uInstances, at + 1),
                      texelFetch(uInstances, at + 2), texelFetch(uInstances, at + 3));
    vec4 world = model * vec4(aPosition, 1.0);
    // Models are rotations and scales: the inverse transpose is the model over squared scales.
    mat3 m = mat3(model);
    vec3 squared = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = normalize(m * (aNormal / max(squared, vec3(1e-8))));
    vWorld = world.xyz;
    vColour = texelFetch(uInstances, at + 4);
    // The sun's projection is orthographic, so the point interpolates exactly across the
    // triangle. It is pushed off the surface along the normal so that lit surfaces do not
    // shadow themselves.
    vSun = (uLightViewProjection * vec4(world.xyz + vNormal * 0.04, 1.0)).xyz * 0.5 + 0.5;
    gl_Position = uViewProjection * world;
}
)";

namespace {

// Without its version line: SceneFragment puts that and the shading's fineness first.
const char* const kSceneFragmentBody = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColour;    // linear
in vec3 vSun;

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
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;

out vec4 fragColour;

// Within 0.01 of pow(c, 1 / 2.2) over the colours' range, for two square roots instead of
// three logarithms and three exponentials.
vec3 ToDisplay(vec3 c) {
    vec3 root = sqrt(c);
    return 0.85 * root + 0.15 * sqrt(root);
}

// Share of sunlight reaching the point, fading out towards the rim of the shadowed area so its
// border never shows. Finely shaded, each tap is a 2x2 filtered comparison and four of them,
// spread over a texel, make softer edges; otherwise one tap compares one texel.
float Sunlight() {
    vec2 rim = min(vSun.xy, 1.0 - vSun.xy);
    float edge = smoothstep(0.0, 0.08, min(rim.x, rim.y));
    if (edge <= 0.0 || vSun.z >= 1.0) return 1.0;
    vec3 at = vec3(vSun.xy, vSun.z - 0.0015);
#if FINE_SHADING
    vec2 t = uShadowTexel * 0.75;
    float lit = 0.25 * (texture(uShadowMap, at + vec3(-t.x, -t.y, 0.0)) +
                        texture(uShadowMap, at + vec3(t.x, -t.y, 0.0)) +
                        texture(uShadowMap, at + vec3(-t.x, t.y, 0.0)) +
                        texture(uShadowMap, at + vec3(t.x, t.y, 0.0)));
#else
    float lit = texture(uShadowMap, at);
#endif
    return mix(1.0, lit, edge);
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
    if (uSilhouette) {
        float rim = 1.0 - abs(dot(normal, normalize(uCameraPosition - vWorld)));
        fragColour = vec4(ToDisplay(vColour.rgb) * (0.7 + 0.6 * rim), vColour.a);
        return;
    }
    // A gentle large-scale variation keeps wide surfaces (fields, paths) from looking flat.
    float grain = sin(vWorld.x * 0.55 + vWorld.z * 0.2) * sin(vWorld.z * 0.45 - vWorld.x * 0.15);
    vec3 albedo = vColour.rgb * (1.0 + 0.06 * grain);
    vec3 toEye = uCameraPosition - vWorld;
    float eyeDistance = length(toEye);
    toEye /= eyeDistance;

    float facing = dot(normal, uToLight);
    float diffuse = clamp((facing + 0.2) / 1.2, 0.0, 1.0);
    float sun = facing > 0.0 ? mix(1.0, Sunlight(), uShadowStrength) : 1.0 - uShadowStrength;
    vec3 ambient = mix(uAmbientGround, uAmbientSky, normal.y * 0.5 + 0.5);

    vec3 colour = albedo * (ambient + uLightColour * diffuse * sun);
#if FINE_SHADING
    // A faint highlight, and the sky's light on the rims.
    vec3 halfway = normalize(uToLight + toEye);
    colour += uLightColour * Shine(max(dot(normal, halfway), 0.0)) * 0.06 * sun;
    float rim = 1.0 - max(dot(normal, toEye), 0.0);
    colour += uAmbientSky * (rim * rim * rim) * 0.1;
#endif
    colour = mix(colour, albedo * 1.2, uGlow);

    float fog = smoothstep(uFogRange.x, uFogRange.y, eyeDistance);
    colour = mix(colour, uFogColour, fog);
    fragColour = vec4(ToDisplay(colour), vColour.a);
}
)";

}  // namespace

std::string SceneFragment(bool fine) {
    return std::string("#version 330 core\n#define FINE_SHADING ") + (fine ? "1" : "0") + "\n" +
           kSceneFragmentBody;
}

const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in float aCopy;

uniform samplerBuffer uInstances;   // as the scene's vertex shader reads them
uniform int uFirstInstance;
uniform mat4 uLightViewProjection;

void main() {
    int at = (uFirstInstance + int(aCopy)) * 5;
    mat4 model = mat4(texelFetch(uInstances, at), texelFetch(uInstances, at + 1),
                      texelFetch(uInstances, at + 2), texelFetch(uInstances, at + 3));
    gl_Position = uLightViewProjection * model * vec4(aPosition, 1.0);
}
)";

const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

// A full-screen triangle behind everything, from the horizon colour at the bottom of the
// screen to the zenith colour at the top.
const char* const kSkyVertex = R"(#version 330 core
out float vHeight;
void main() {
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vHeight = corner.y;
    gl_Position = vec4(corner * 2.0 - 1.0, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
in float vHeight;
uniform vec3 uZenith;
uniform vec3 uHorizon;
out vec4 fragColour;
void main() {
    fragColour = vec4(mix(uHorizon, uZenith, smoothstep(0.0, 1.0, vHeight)), 1.0);
}
)";

// Fast approximate antialiasing for renderers that draw without multisampling: where the
// brightness changes sharply, blend along the edge's direction, and keep the wider blend only
// when it stays within the local range of brightness.
const char* const kEdgeSmoothVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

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
