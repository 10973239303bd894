#include "render/ShadowMap.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Math.h"

namespace stackfort {
namespace {

// What stands on the ground and catches shadows reaches this high (buildings, flyers).
constexpr float kReceiverHeight = 6.0f;
// Casters up to this far beyond the shown area, towards the sun, still shadow it.
constexpr float kCasterReach = 30.0f;
// A share of the shown area's size added on each side, where shadows fade out at the map's rim.
constexpr float kRimMargin = 0.1f;

glm::vec3 Unproject(const glm::mat4& inverse, float x, float y, float depth) {
    const glm::vec4 point = inverse * glm::vec4(x, y, depth, 1.0f);
    return glm::vec3(point) / point.w;
}

// Where the edges of the view cross the ground and the height of what stands on it, each
// pulled in to `reach` from the focus (a view towards the horizon sees much more ground than
// it can show shadows on).
std::array<glm::vec3, 8> ShownPoints(const glm::mat4& viewProjection, glm::vec3 focus,
                                     float reach) {
    const glm::mat4 inverse = glm::inverse(viewProjection);
    std::array<glm::vec3, 8> points;
    size_t next = 0;
    for (const float x : {-1.0f, 1.0f}) {
        for (const float y : {-1.0f, 1.0f}) {
            const glm::vec3 near = Unproject(inverse, x, y, -1.0f);
            const glm::vec3 ray = Unproject(inverse, x, y, 1.0f) - near;
            for (const float height : {0.0f, kReceiverHeight}) {
                const float along =
                    ray.y < -1e-6f ? std::clamp((height - near.y) / ray.y, 0.0f, 1.0f) : 1.0f;
                glm::vec3 point = near + ray * along;
                const glm::vec3 offset = point - focus;
                const float distance = glm::length(offset);
                if (distance > reach) point = focus + offset * (reach / distance);
                points[next++] = point;
            }
        }
    }
    return points;
}

}  // namespace

ShadowMap::~ShadowMap() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_) glDeleteTextures(1, &texture_);
}

bool ShadowMap::Create(int size, bool filtered, std::string& error) {
    size_ = size;
    filtered_ = filtered;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    const GLint filter = filtered ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Hardware comparison: filtered, each lookup is already a 2x2 test.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map's framebuffer is incomplete";
        return false;
    }
    return true;
}

void ShadowMap::BeginPass() {
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    previous_ = static_cast<unsigned>(bound);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, size_, size_);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void ShadowMap::EndPass() const {
    glBindFramebuffer(GL_FRAMEBUFFER, previous_);
}

ShadowFit ShadowMap::Fit(const glm::mat4& viewProjection, glm::vec3 focus, glm::vec3 direction,
                         float reach, int size) {
    glm::vec3 forward = math::Normalized(direction);
    if (forward == glm::vec3(0.0f)) forward = {0.0f, -1.0f, 0.0f};
    // Straight down has no horizontal heading; any up works then.
    const glm::vec3 up = std::abs(forward.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // A turn only: the map's texel grid then stays fixed in the world.
    const glm::mat4 light = glm::lookAt(glm::vec3(0.0f), forward, up);

    glm::vec3 low(FLT_MAX), high(-FLT_MAX);
    for (const glm::vec3& point : ShownPoints(viewProjection, focus, reach)) {
        const glm::vec3 seen{light * glm::vec4(point, 1.0f)};
        low = glm::min(low, seen);
        high = glm::max(high, seen);
    }
    const glm::vec2 shown = (glm::vec2(high) - glm::vec2(low)) * (1.0f + 2.0f * kRimMargin);
    const glm::vec2 extent = glm::max(glm::ceil(shown), glm::vec2(1.0f));
    const glm::vec2 centre = 0.5f * (glm::vec2(low) + glm::vec2(high));
    const glm::vec2 texel = extent / static_cast<float>(size);
    const glm::vec2 corner = glm::round((centre - 0.5f * extent) / texel) * texel;
    // The light looks along -z: distances are -z, and casters lie nearer the light.
    const float nearest = -high.z - kCasterReach;
    const float farthest = -low.z + 1.0f;
    const glm::mat4 projection =
        glm::ortho(corner.x, corner.x + extent.x, corner.y, corner.y + extent.y, nearest, farthest);
    return {projection * light, static_cast<float>(size) / std::max(extent.x, extent.y)};
}

}  // namespace stackfort
