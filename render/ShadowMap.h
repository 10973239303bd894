#pragma once

#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace stackfort {

// The sun's view of the area a frame shows: the light's view-projection over it, and how
// finely the map resolves it.
struct ShadowFit {
    glm::mat4 viewProjection{1.0f};
    float texelsPerMetre = 0.0f;
};

// The sun's depth picture of what the camera sees, for soft shadows. Needs a current OpenGL 3.3
// context from Create to destruction.
class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // A filtered map compares 2x2 texels per lookup; otherwise one.
    bool Create(int size, bool filtered, std::string& error);
    int size() const { return size_; }
    bool filtered() const { return filtered_; }
    unsigned texture() const { return texture_; }

    // Binds the depth target and clears it; the caller draws the casters, then EndPass binds
    // the framebuffer that was bound before again.
    void BeginPass();
    void EndPass() const;

    // The light's view-projection, seen along `direction`, over what `viewProjection` shows:
    // the ground and whatever stands on it a few metres high, out to `reach` metres from
    // `focus`, with a margin where the shadows fade out, and room towards the light for what
    // casts shadows into it. Its size goes in whole metres and it moves in whole texels of a
    // map of `size`, so shadow edges stay still while the camera glides.
    static ShadowFit Fit(const glm::mat4& viewProjection, glm::vec3 focus, glm::vec3 direction,
                         float reach, int size);

private:
    unsigned framebuffer_ = 0;
    unsigned texture_ = 0;
    unsigned previous_ = 0;
    int size_ = 0;
    bool filtered_ = true;
};

}  // namespace stackfort
