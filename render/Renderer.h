#pragma once

#include <memory>
#include <string>

#include "render/DrawList.h"

namespace stackfort {

class Camera;
class Scene;

// Where a frame's time went, when measuring is on (each pass is waited for, which costs a
// little; the debug inspector and the benchmark turn it on).
struct RenderTimings {
    double collectMs = 0.0;
    double shadowMs = 0.0;
    double mainMs = 0.0;
    double smoothingMs = 0.0;
    size_t instances = 0;
    size_t drawCalls = 0;
};

// Draws a scene's visible components with OpenGL 3.3: a sky gradient, then shadows from the
// scene's light, then solid primitives in instanced batches, then see-through ones and bursts.
// Where the framebuffer has no multisampling (software renderers), edge smoothing can draw the
// scene off screen first and smooth its edges on the way to the framebuffer. Needs a current
// context from Initialise to destruction.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool Initialise(std::string& error);

    // Into the bound framebuffer of width x height pixels, from `camera` (a default view of
    // the origin when there is none).
    void Render(Scene& scene, const Camera* camera, int width, int height);

    void SetMeasuring(bool measuring) { measuring_ = measuring; }
    void SetEdgeSmoothing(bool smoothing) { smoothing_ = smoothing; }
    const RenderTimings& timings() const { return timings_; }

private:
    struct Gpu;

    void SmoothEdges(unsigned target, int width, int height);

    std::unique_ptr<Gpu> gpu_;
    DrawList drawList_;
    RenderTimings timings_;
    bool measuring_ = false;
    bool smoothing_ = false;
};

}  // namespace stackfort
