#include "render/ShadowMap.h"

#include <cmath>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Math.h"

namespace stackfort {

ShadowMap::~ShadowMap() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_) glDeleteTextures(1, &texture_);
}

bool ShadowMap::Create(int size, std::string& error) {
    size_ = size;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Hardware comparison: each lookup is already a 2x2 filtered test.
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

glm::mat4 ShadowMap::Fit(glm::vec3 focus, glm::vec3 direction, float halfSize, int size) {
    glm::vec3 forward = math::Normalized(direction);
    if (forward == glm::vec3(0.0f)) forward = {0.0f, -1.0f, 0.0f};
    // Straight down has no horizontal heading; any up works then.
    const glm::vec3 up = std::abs(forward.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const float depth = halfSize * 4.0f;
    const glm::mat4 view = glm::lookAt(focus - forward * depth * 0.5f, focus, up);
    const glm::mat4 projection = glm::ortho(-halfSize, halfSize, -halfSize, halfSize, 0.0f, depth);
    glm::mat4 viewProjection = projection * view;

    // Keep the world's origin on a texel corner, so the texel grid is fixed in the world.
    const glm::vec4 origin = viewProjection * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const float texelsPerUnit = size * 0.5f;
    const glm::vec2 snapped = glm::round(glm::vec2(origin) * texelsPerUnit) / texelsPerUnit;
    const glm::vec2 shift = snapped - glm::vec2(origin);
    return glm::translate(glm::mat4(1.0f), glm::vec3(shift, 0.0f)) * viewProjection;
}

}  // namespace stackfort
