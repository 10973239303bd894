#pragma once

#include <memory>
#include <string>

#include "render/DrawList.h"

namespace stackfort {

class Camera;
class Scene;
class ShaderProgram;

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

// How much the renderer spends on a frame. A software renderer pays for every pixel and
// texel on the processor: it draws without edge smoothing and with a smaller shadow map.
struct RenderQuality {
    bool edgeSmoothing = true;  // where the framebuffer has no multisampling
    int shadowMapSize = 2048;
    // The scene is drawn at this share of the framebuffer's width and height and stretched to
    // it; the user interface stays sharp at full size.
    float resolutionScale = 1.0f;
    // Four filtered shadow lookups a pixel instead of one, and a highlight and rim light;
    // otherwise objects (all but the ground) are lit at their corners, with one lookup a pixel.
    bool fineShading = true;
    // Casters narrower than this (metres) leave no shadow: the blob shadows under units stand
    // in for theirs.
    float smallestShadowCaster = 0.0f;
    // A software renderer's threads rasterise what was drawn when it is flushed: handing them
    // the triangles every this many lets them work while the rest is set up. 0: never.
    int trianglesPerFlush = 0;
    static RenderQuality For(bool softwareRenderer);
};

// True when the current context draws on the processor (Mesa's llvmpipe or softpipe).
bool IsSoftwareRenderer();

// Draws a scene's visible components with OpenGL 3.3: shadows from the scene's light, then solid
// primitives in instanced batches, a sky gradient behind them, then see-through ones and bursts.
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
    // Smoothing and the shadow map's size; false (keeping the old map) when a map of the new
    // size cannot be made.
    bool SetQuality(const RenderQuality& quality, std::string& error);
    const RenderTimings& timings() const { return timings_; }

private:
    struct Gpu;
    struct Frame;

    void Prepare(Scene& scene, const Camera* camera, int width, int height, Frame& frame);
    void Draw(const DrawBatch& batch, size_t first);
    void DrawShadows(const Frame& frame);
    void SetLighting(const Frame& frame, const ShaderProgram& program) const;
    void DrawScene(const Frame& frame);
    void DrawSolid(const Frame& frame, bool casters, const ShaderProgram& program);
    void DrawSky(const Frame& frame);
    void Present(const ShaderProgram& program, unsigned target, int width, int height);

    std::unique_ptr<Gpu> gpu_;
    DrawList drawList_;
    RenderTimings timings_;
    bool measuring_ = false;
    bool smoothing_ = false;
    bool fineShading_ = true;
    float smallestShadowCaster_ = 0.0f;
    size_t trianglesPerFlush_ = 0;
    size_t sinceFlush_ = 0;
    float resolutionScale_ = 1.0f;
};

}  // namespace stackfort
