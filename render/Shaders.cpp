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
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColour;

uniform mat4 uViewProjection;

out vec3 vWorld;
out vec3 vNormal;
out vec4 vColour;

void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Models are rotations and scales: the inverse transpose is the model over squared scales.
    mat3 m = mat3(model);
    vec3 squared = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = m * (aNormal / max(squared, vec3(1e-8)));
    vWorld = world.xyz;
    vColour = aColour;
    gl_Position = uViewProjection * world;
}
)";

const char* const kSceneFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColour;

uniform vec3 uToLight;          // unit vector towards the sun
uniform vec3 uLightColour;      // linear, with intensity
uniform vec3 uAmbientSky;       // linear
uniform vec3 uAmbientGround;    // linear
uniform vec3 uFogColour;        // linear
uniform vec2 uFogRange;         // start, end distance
uniform vec3 uCameraPosition;
uniform float uShadowStrength;
uniform float uGlow;            // 0 lit normally, 1 shows its own colour (bursts)
uniform mat4 uLightViewProjection;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;

out vec4 fragColour;

vec3 ToLinear(vec3 c) { return pow(c, vec3(2.2)); }
vec3 ToDisplay(vec3 c) { return pow(c, vec3(1.0 / 2.2)); }

// Share of sunlight reaching the point: 3x3 filtered taps for soft edges, fading out towards
// the rim of the shadowed area so its border never shows.
float Sunlight(vec3 normal) {
    vec4 light = uLightViewProjection * vec4(vWorld + normal * 0.04, 1.0);
    vec3 p = light.xyz / light.w * 0.5 + 0.5;
    vec2 rim = min(p.xy, 1.0 - p.xy);
    float edge = smoothstep(0.0, 0.08, min(rim.x, rim.y));
    if (edge <= 0.0 || p.z >= 1.0) return 1.0;
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel * 1.25, p.z - 0.0015));
    return mix(1.0, lit / 9.0, edge);
}

void main() {
    vec3 normal = normalize(vNormal) * (gl_FrontFacing ? 1.0 : -1.0);
    vec3 albedo = ToLinear(vColour.rgb);
    vec3 toEye = normalize(uCameraPosition - vWorld);

    float facing = dot(normal, uToLight);
    float diffuse = clamp((facing + 0.2) / 1.2, 0.0, 1.0);
    float sun = facing > 0.0 ? mix(1.0, Sunlight(normal), uShadowStrength) : 1.0 - uShadowStrength;
    vec3 ambient = mix(uAmbientGround, uAmbientSky, normal.y * 0.5 + 0.5);

    vec3 colour = albedo * (ambient + uLightColour * diffuse * sun);
    vec3 halfway = normalize(uToLight + toEye);
    colour += uLightColour * pow(max(dot(normal, halfway), 0.0), 40.0) * 0.06 * sun;
    colour += uAmbientSky * pow(1.0 - max(dot(normal, toEye), 0.0), 3.0) * 0.1;
    colour = mix(colour, albedo * 1.2, uGlow);

    float fog = smoothstep(uFogRange.x, uFogRange.y, length(uCameraPosition - vWorld));
    colour = mix(colour, uFogColour, fog);
    fragColour = vec4(ToDisplay(colour), vColour.a);
}
)";

const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;

uniform mat4 uLightViewProjection;

void main() {
    gl_Position = uLightViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) *
                  vec4(aPosition, 1.0);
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

}  // namespace shaders
}  // namespace stackfort
