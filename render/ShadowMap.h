#pragma once

#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace stackfort {

// The sun's depth picture of the area around the camera's focus, for soft shadows. Needs a
// current OpenGL 3.3 context from Create to destruction.
class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    bool Create(int size, std::string& error);
    int size() const { return size_; }
    unsigned texture() const { return texture_; }

    // Binds the depth target and clears it; the caller draws the casters, then EndPass binds
    // the framebuffer that was bound before again.
    void BeginPass();
    void EndPass() const;

    // The light's view-projection over a square of halfSize metres around focus, seen along
    // `direction`. The square moves in whole texels of a map of `size`, so shadow edges stay
    // still while the camera glides.
    static glm::mat4 Fit(glm::vec3 focus, glm::vec3 direction, float halfSize, int size);

private:
    unsigned framebuffer_ = 0;
    unsigned texture_ = 0;
    unsigned previous_ = 0;
    int size_ = 0;
};

}  // namespace stackfort
