/*
 * Draws a scene with OpenGL in stages: Prepare gathers the draw list and uploads the frame's
 * instances into one buffer, DrawShadows fills the shadow map, and DrawScene draws the solid
 * batches, sky, silhouettes and see-through batches. When smoothing or a reduced resolution is on,
 * the scene goes to an off-screen texture that Present then puts on the caller's framebuffer.
 * Frame holds where each batch starts in the shared buffer, so its lists match only the draw list
 * collected in the same Prepare. Initialise must succeed before SetQuality or Render, and the
 * OpenGL context must be current throughout.
 */
#include "render/Renderer.h"

#include <chrono>
#include <cmath>
#include <map>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/view/Camera.h"
#include "platform/view/Light.h"
#include "platform/view/VisualRegistry.h"
#include "render/Meshes.h"
#include "render/Shaders.h"
#include "render/ShadowMap.h"

namespace stackfort {
namespace {

constexpr int kShadowMapSize = 2048;
// The facets of round shapes by MeshDetail: cones and cylinders (faceted) show them most, balls
// are small and many; coarse meshes for round shapes that look small, the fewest for tiny ones.
struct Facets {
    int faceted, ballSegments, ballRings;
};
// Indexed by MeshDetail's value, finest first. The first row gives cones and cylinders 24 sides
// and balls 12 segments by 8 rings.
constexpr Facets kFacets[] = {{24, 12, 8}, {10, 7, 4}, {5, 5, 2}, {3, 4, 2}};
// Without this, a detail level added to the enum would make Generate read past the table.
static_assert(std::size(kFacets) == kMeshDetails);

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Approximates the sRGB curve with a power of 2.2, so 0.5 becomes about 0.22. Alpha is dropped;
// Stage puts it back unchanged, since coverage is not a colour.
glm::vec3 ToLinear(glm::vec4 colour) {
    return glm::pow(glm::vec3(colour), glm::vec3(2.2f));
}

// One generated primitive in GPU buffers.
struct GpuMesh {
    // Bare handles with no destructor, so copies are harmless; the copy kept in Gpu::meshes is the
    // one that ~Gpu deletes.
    GLuint vertexArray = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    GLsizei indexCount = 0;
};

// Records a mesh's layout in a vertex array: attributes 0 and 1 come from its own vertices, 2 to 6
// from the shared instance buffer. It leaves no vertex array bound.
GpuMesh Upload(const MeshData& mesh, GLuint instanceBuffer) {
    GpuMesh gpu;
    gpu.indexCount = static_cast<GLsizei>(mesh.indices.size());
    glGenVertexArrays(1, &gpu.vertexArray);
    glBindVertexArray(gpu.vertexArray);
    glGenBuffers(1, &gpu.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glGenBuffers(1, &gpu.indices);
    // The vertex array remembers this binding, so it must be made while the array is bound. That
    // is why Draw never binds the indices itself.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    // Four bytes an index, matching the GL_UNSIGNED_INT that Draw passes.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * 4),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // The model matrix's four columns and the colour. A divisor of 1 advances them once per
    // instance instead of once per vertex. Their addresses are left to PointInstances, which must
    // run before each draw.
    for (GLuint attribute = 2; attribute <= 6; ++attribute) {
        glEnableVertexAttribArray(attribute);
        glVertexAttribDivisor(attribute, 1);
    }
    glBindVertexArray(0);
    return gpu;
}

// Called once per distinct key, by Gpu::MeshFor. Boxes and planes come out the same at any detail.
MeshData Generate(const MeshKey& key) {
    const Facets& facets = kFacets[static_cast<int>(key.detail)];
    const int faceted = facets.faceted;
    const int segments = facets.ballSegments;
    const int rings = facets.ballRings;
    switch (key.shape) {
        case PrimitiveShape::Box:
            return meshes::BoxCorner();
        case PrimitiveShape::Cylinder:
            return meshes::CylinderTop(faceted);
        case PrimitiveShape::Sphere:
            return meshes::Sphere(segments, rings);
        case PrimitiveShape::Capsule:
            // The key counts in quarters, so 6 gives 1.5.
            return meshes::Capsule(key.capsuleQuarters / 4.0f, segments, rings);
        case PrimitiveShape::Cone:
            return meshes::Cone(faceted);
        case PrimitiveShape::Plane:
            return meshes::Plane();
    }
    // Reached only by a value that is none of the shapes above.
    return meshes::BoxCorner();
}

// Every pass culls the faces turned from its eye, so boxes are drawn as their corners and
// cylinders with their one cap, facing the eye (a point, or a direction without end).
glm::mat4 FacingEye(PrimitiveShape shape, const glm::mat4& model, glm::vec4 eye) {
    if (shape == PrimitiveShape::Box) return meshes::CornerFacing(model, eye);
    if (shape == PrimitiveShape::Cylinder) return meshes::TopFacing(model, eye);
    return model;
}

// Appends the batches' instances, their colours made linear (once per instance rather than per
// vertex) and their models facing `eye`; where each batch starts.
std::vector<size_t> Stage(const std::vector<DrawBatch>& batches, glm::vec4 eye,
                          std::vector<DrawInstance>& out) {
    std::vector<size_t> first;
    first.reserve(batches.size());
    for (const DrawBatch& batch : batches) {
        // Taken before the batch is appended. Since `out` is shared by a frame's four calls, these
        // are positions in the whole buffer: batches of 3, 0 and 5 instances staged after 10
        // others start at 10, 13 and 13.
        first.push_back(out.size());
        for (const DrawInstance& instance : batch.instances)
            out.push_back({FacingEye(batch.mesh.shape, instance.model, eye),
                           glm::vec4(ToLinear(instance.colour), instance.colour.a)});
    }
    return first;
}

// Points the instanced inputs of the bound vertex array at `first` in the instance buffer.
void PointInstances(size_t first) {
    // With a buffer bound, OpenGL reads the pointer as a byte offset into it, so the instance
    // buffer must be bound to GL_ARRAY_BUFFER here. The columns are read from the start of
    // DrawInstance, so the model has to stay its first member.
    const size_t base = first * sizeof(DrawInstance);
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                              reinterpret_cast<void*>(base + column * sizeof(glm::vec4)));
    }
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                          reinterpret_cast<void*>(base + offsetof(DrawInstance, colour)));
}

// The sun and sky the frame uses: the scene's light, or a default light's values without one.
struct Lighting {
    // LightingOf fills these by position, so the order of the members here and of the values there
    // must change together.
    glm::vec4 colour, ambientSky, ambientGround, skyZenith, skyHorizon;
    float intensity, shadowStrength, shadowDistance, fogStart, fogEnd;
    glm::vec3 direction;
};

Lighting LightingOf(Scene& scene) {
    // Built on the first call and kept. Only its plain values are used; the direction below has
    // its own fallback, so no transform is asked of it.
    static const Light kDefaults;
    const Light* light = scene.System<VisualRegistry>().light();
    const Light& from = light ? *light : kDefaults;
    // The fog's end is held just beyond its start, so a scene with both equal or reversed still
    // gets a range with some width.
    return {from.colour,
            from.ambientSky,
            from.ambientGround,
            from.skyZenith,
            from.skyHorizon,
            from.intensity,
            from.shadowStrength,
            from.shadowDistance,
            from.fogStart,
            std::max(from.fogEnd, from.fogStart + 1e-3f),
            light ? light->transform().forward() : glm::normalize(glm::vec3(0.35f, -0.8f, 0.45f))};
}

struct View {
    glm::mat4 viewProjection{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    float focalLength = 1.0f;  // the projection's, in halves of the screen's height
};

View ViewOf(const Camera* camera, int width, int height) {
    View view;
    if (camera) {
        const glm::mat4 projection = camera->ProjectionMatrix();
        view.viewProjection = projection * camera->ViewMatrix();
        view.position = camera->transform().position();
        view.forward = camera->transform().forward();
        // For a perspective projection this is 1 / tan(half the vertical angle), about 1.73 at 60
        // degrees.
        view.focalLength = projection[1][1];
        return view;
    }
    // Without a camera: the origin from above and behind, with the camera's conventions.
    view.position = {0.0f, 16.0f, -14.0f};
    // The view looks at the origin, so the way there is the position negated.
    view.forward = glm::normalize(-view.position);
    // A height of zero, as a minimised window may have, would otherwise divide by zero.
    const float aspect = static_cast<float>(width) / std::max(height, 1);
    const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.3f, 500.0f);
    view.viewProjection =
        projection * glm::lookAtLH(view.position, glm::vec3(0.0f), glm::vec3(0, 1, 0));
    view.focalLength = projection[1][1];
    return view;
}

// Where the middle of the view meets the ground, or a point ahead when looking up.
glm::vec3 FocusOf(const View& view) {
    // A nearly level view meets the ground very far off or not at all, so it uses the point ahead
    // instead.
    if (view.forward.y < -0.05f) {
        // How far along the view y reaches zero: from a height of 16 with forward.y at -0.8, 20
        // units. The cap keeps shallow views from pushing the shadows' focus out of sight, and a
        // camera below the ground gets a negative distance and falls through.
        const float distance = std::min(-view.position.y / view.forward.y, 200.0f);
        if (distance > 0.0f) return view.position + view.forward * distance;
    }
    return view.position + view.forward * 20.0f;
}

}  // namespace

// The scene drawn off screen for edge smoothing, resized with the framebuffer.
struct OffscreenTarget {
    GLuint framebuffer = 0, colour = 0, depth = 0;
    int width = 0, height = 0;

    ~OffscreenTarget() { Release(); }
    // Zeroing the handles makes a second call do nothing and tells Fit to build again.
    void Release() {
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        if (colour) glDeleteTextures(1, &colour);
        if (depth) glDeleteRenderbuffers(1, &depth);
        framebuffer = colour = depth = 0;
    }
    // Cheap to call every frame, as it rebuilds only when the size changes. A rebuild leaves its
    // framebuffer bound but the early return does not, so the caller has to bind it either way.
    void Fit(int w, int h) {
        if (framebuffer && w == width && h == height) return;
        Release();
        width = w;
        height = h;
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps, and without them the texture would be
        // incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Keeps samples just past an edge from blending in the opposite side of the picture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
};

struct Renderer::Gpu {
    // Lit per pixel: the ground, and everything when finely shaded.
    std::unique_ptr<ShaderProgram> scene;
    // Coarsely shaded objects, lit per vertex; none when finely shaded.
    std::unique_ptr<ShaderProgram> objects;
    ShaderProgram depth, sky, smooth, stretch;
    std::unique_ptr<ShadowMap> shadowMap = std::make_unique<ShadowMap>();
    OffscreenTarget offscreen;
    GLuint instanceBuffer = 0;
    // Drawing needs some vertex array bound in a core profile, even when no attributes are read,
    // as with the sky and Present's triangle.
    GLuint emptyVertexArray = 0;
    std::map<MeshKey, GpuMesh> meshes;
    // Cleared each frame but kept here, so its memory is reused.
    std::vector<DrawInstance> staging;

    // Needs the context still current. OpenGL ignores handles of zero, so this also works after an
    // Initialise that failed before making the buffers.
    ~Gpu() {
        for (auto& [key, mesh] : meshes) {
            glDeleteVertexArrays(1, &mesh.vertexArray);
            glDeleteBuffers(1, &mesh.vertices);
            glDeleteBuffers(1, &mesh.indices);
        }
        glDeleteBuffers(1, &instanceBuffer);
        glDeleteVertexArrays(1, &emptyVertexArray);
    }

    // Meshes are generated and uploaded on first use, then kept. The reference stays valid while
    // others are added, as std::map never moves its elements. The instance buffer must exist by
    // then, and making a mesh unbinds the current vertex array.
    const GpuMesh& MeshFor(const MeshKey& key) {
        auto found = meshes.find(key);
        if (found == meshes.end())
            found = meshes.emplace(key, Upload(Generate(key), instanceBuffer)).first;
        return found->second;
    }

    // Builds into locals and swaps them in only when everything has compiled, so a failure leaves
    // the programs in use untouched.
    bool BuildScenePrograms(bool fineShading, std::string& error) {
        auto built = std::make_unique<ShaderProgram>();
        const std::string fragment = shaders::SceneFragment(fineShading);
        if (!built->Build(shaders::SceneVertex().c_str(), fragment.c_str(), error)) return false;
        std::unique_ptr<ShaderProgram> coarse;
        if (!fineShading) {
            coarse = std::make_unique<ShaderProgram>();
            if (!coarse->Build(shaders::ObjectVertex().c_str(), shaders::kObjectFragment, error))
                return false;
        }
        scene = std::move(built);
        objects = std::move(coarse);
        return true;
    }

    const ShaderProgram& ObjectProgram() const { return objects ? *objects : *scene; }
};

// What one frame draws from: its view and light, the size the scene is drawn at, and where
// each list's batches start in the instance buffer.
struct Renderer::Frame {
    // `solid`, `casters`, `seeThrough` and `silhouettes` run parallel to the draw list's batches:
    // entry i belongs to batch i.
    View view;
    Lighting lighting;
    ShadowFit shadow;
    int sceneWidth = 1, sceneHeight = 1;
    std::vector<size_t> solid, casters, seeThrough, silhouettes;
};

RenderQuality RenderQuality::For(bool softwareRenderer) {
    // The braces fill the members in their declared order, so reordering RenderQuality would
    // silently change what these mean. Other renderers get its defaults.
    if (softwareRenderer) return {false, 512, 0.6f, false, 1.2f, 8000};
    return {};
}

// Looks for the names of Mesa's software rasterisers. glGetString returns null when it fails, for
// instance without a current context, and that counts as hardware.
bool IsSoftwareRenderer() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    return renderer.find("llvmpipe") != std::string::npos ||
           renderer.find("softpipe") != std::string::npos;
}

// Defined here, where Gpu is a complete type and can be destroyed.
Renderer::Renderer() = default;
Renderer::~Renderer() = default;

bool Renderer::Initialise(std::string& error) {
    gpu_ = std::make_unique<Gpu>();
    // Stops at the first failure, whose reason stays in `error`, and drops whatever was already
    // built.
    if (!gpu_->BuildScenePrograms(fineShading_, error) ||
        !gpu_->depth.Build(shaders::DepthVertex().c_str(), shaders::kDepthFragment, error) ||
        !gpu_->sky.Build(shaders::kSkyVertex, shaders::kSkyFragment, error) ||
        !gpu_->smooth.Build(shaders::kFullScreenVertex, shaders::kEdgeSmoothFragment, error) ||
        !gpu_->stretch.Build(shaders::kFullScreenVertex, shaders::kStretchFragment, error) ||
        !gpu_->shadowMap->Create(kShadowMapSize, fineShading_, error)) {
        gpu_.reset();
        return false;
    }
    glGenBuffers(1, &gpu_->instanceBuffer);
    glGenVertexArrays(1, &gpu_->emptyVertexArray);
    return true;
}

// Programs and shadow map are remade only when their settings change. If one cannot be made, the
// old one stays in use, but the settings already applied above it remain.
bool Renderer::SetQuality(const RenderQuality& quality, std::string& error) {
    smoothing_ = quality.edgeSmoothing;
    resolutionScale_ = std::clamp(quality.resolutionScale, 0.25f, 1.0f);
    smallestShadowCaster_ = std::max(quality.smallestShadowCaster, 0.0f);
    // Negative values become zero, which turns flushing off; cast directly they would become
    // enormous.
    trianglesPerFlush_ = static_cast<size_t>(std::max(quality.trianglesPerFlush, 0));
    if (quality.fineShading != fineShading_) {
        if (!gpu_->BuildScenePrograms(quality.fineShading, error)) return false;
        fineShading_ = quality.fineShading;
    }
    const ShadowMap& map = *gpu_->shadowMap;
    // Fine shading also decides whether the map is filtered, so a change in either calls for a new
    // one.
    if (map.size() == quality.shadowMapSize && map.filtered() == quality.fineShading) return true;
    auto remade = std::make_unique<ShadowMap>();
    if (!remade->Create(quality.shadowMapSize, quality.fineShading, error)) return false;
    gpu_->shadowMap = std::move(remade);
    return true;
}

void Renderer::Render(Scene& scene, const Camera* camera, int width, int height) {
    timings_ = {};
    sinceFlush_ = 0;
    auto start = Clock::now();
    Frame frame;
    Prepare(scene, camera, width, height, frame);
    // OpenGL queues its work, so the time up to here would cover little more than issuing it.
    // Waiting stalls the pipeline, so it happens only while measuring.
    if (measuring_) glFinish();
    timings_.collectMs = MillisecondsSince(start);

    start = Clock::now();
    DrawShadows(frame);
    if (measuring_) glFinish();
    timings_.shadowMs = MillisecondsSince(start);

    start = Clock::now();
    GLint target = 0;
    // Remembers where the picture must end up before the off-screen target replaces it. This is
    // read after the shadow pass and so relies on that pass leaving the caller's framebuffer
    // bound.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    // Even without smoothing, a scene drawn at another size needs Present to stretch it. When
    // neither applies, it is drawn straight into the caller's framebuffer.
    const bool stretched = frame.sceneWidth != width || frame.sceneHeight != height;
    if (smoothing_ || stretched) {
        gpu_->offscreen.Fit(frame.sceneWidth, frame.sceneHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, gpu_->offscreen.framebuffer);
    }
    DrawScene(frame);
    if (measuring_) glFinish();
    timings_.mainMs = MillisecondsSince(start);
    if (smoothing_ || stretched)
        Present(smoothing_ ? gpu_->smooth : gpu_->stretch, static_cast<unsigned>(target), width,
                height);
}

// Gathers the draw list for the view and puts every instance of the frame in one buffer, which
// the batches point into.
void Renderer::Prepare(Scene& scene, const Camera* camera, int width, int height, Frame& frame) {
    Gpu& gpu = *gpu_;
    frame.view = ViewOf(camera, width, height);
    frame.lighting = LightingOf(scene);
    // At a scale of 0.6, a 1280 x 720 frame is drawn at 768 x 432. At least one pixel is kept so
    // that the off-screen texture has a valid size.
    frame.sceneWidth = std::max(1, static_cast<int>(std::lround(width * resolutionScale_)));
    frame.sceneHeight = std::max(1, static_cast<int>(std::lround(height * resolutionScale_)));
    // Fitted before collecting, because the draw list needs the light's matrix and texel density.
    frame.shadow =
        ShadowMap::Fit(frame.view.viewProjection, FocusOf(frame.view), frame.lighting.direction,
                       frame.lighting.shadowDistance, gpu.shadowMap->size());
    // Half the height times the focal length is the pixels that one unit covers at a distance of
    // one: at 432 lines and 60 degrees, 216 * 1.73, about 374.
    const DrawView drawView{frame.view.position,
                            frame.view.viewProjection,
                            frame.shadow.viewProjection,
                            math::Normalized(frame.lighting.direction),
                            0.5f * static_cast<float>(frame.sceneHeight) * frame.view.focalLength,
                            frame.shadow.texelsPerMetre,
                            smallestShadowCaster_};
    drawList_.Collect(scene, frame.view.position, &drawView);
    timings_.instances = drawList_.instanceCount();

    // The shadow pass keeps the faces turned from the sun: those seen from beyond the casters.
    const glm::vec4 viewer(frame.view.position, 1.0f);
    const glm::vec4 beyondCasters(frame.lighting.direction, 0.0f);
    // Cleared once, before four appending calls; clearing between them would spoil the starts
    // already recorded.
    gpu.staging.clear();
    frame.solid = Stage(drawList_.solid(), viewer, gpu.staging);
    // Casters are staged apart from the solid batches, even where an object is in both, because a
    // box or cylinder is turned differently for each eye.
    frame.casters = Stage(drawList_.shadowCasters(), beyondCasters, gpu.staging);
    frame.seeThrough = Stage(drawList_.seeThrough(), viewer, gpu.staging);
    frame.silhouettes = Stage(drawList_.silhouettes(), viewer, gpu.staging);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.instanceBuffer);
    // Specifying the storage anew lets the driver hand out fresh memory instead of waiting for
    // draws that still read the last frame's.
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(gpu.staging.size() * sizeof(DrawInstance)),
                 gpu.staging.data(), GL_STREAM_DRAW);
}

// In runs that end where the triangles since the last flush reach the flushing interval.
void Renderer::Draw(const DrawBatch& batch, size_t first) {
    // Fetched before binding, as a mesh made on first use leaves no vertex array bound.
    const GpuMesh& mesh = gpu_->MeshFor(batch.mesh);
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, gpu_->instanceBuffer);
    // Used as a divisor below, hence at least 1.
    const size_t triangles = std::max<size_t>(static_cast<size_t>(mesh.indexCount) / 3, 1);
    for (size_t done = 0; done < batch.instances.size();) {
        size_t run = batch.instances.size() - done;
        // sinceFlush_ stays below the interval here, as it is reset on reaching it, so the
        // subtraction cannot wrap. With an interval of 8000 and 1000 instances of 12 triangles,
        // the first run is 666 (7992 triangles), the second the minimum of 1 (8004, so a flush),
        // and the third the remaining 333. The minimum guarantees progress when one instance
        // exceeds what is left.
        if (trianglesPerFlush_ > 0)
            run =
                std::min(run, std::max<size_t>((trianglesPerFlush_ - sinceFlush_) / triangles, 1));
        // Each run starts at a different instance, so the inputs are pointed again before every
        // call.
        PointInstances(first + done);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(run));
        ++timings_.drawCalls;
        done += run;
        sinceFlush_ += run * triangles;
        // The count carries over between batches and passes, so many small batches add up to a
        // flush too.
        if (trianglesPerFlush_ > 0 && sinceFlush_ >= trianglesPerFlush_) {
            glFlush();
            sinceFlush_ = 0;
        }
    }
}

// Shadow casters, drawn by their back faces so lit surfaces do not shadow themselves.
void Renderer::DrawShadows(const Frame& frame) {
    Gpu& gpu = *gpu_;
    gpu.shadowMap->BeginPass();
    // Sets the state it depends on, since DrawScene leaves culling off and uses the opposite
    // winding.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_FRONT);
    gpu.depth.Use();
    glUniformMatrix4fv(gpu.depth.Uniform("uLightViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(frame.shadow.viewProjection));
    for (size_t i = 0; i < drawList_.shadowCasters().size(); ++i)
        Draw(drawList_.shadowCasters()[i], frame.casters[i]);
    gpu.shadowMap->EndPass();
}

// Uniforms belong to a program and are set on the one in use, so this activates it first and is
// called for each program the scene is lit with.
void Renderer::SetLighting(const Frame& frame, const ShaderProgram& program) const {
    const Lighting& lighting = frame.lighting;
    program.Use();
    glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(frame.view.viewProjection));
    glUniformMatrix4fv(program.Uniform("uLightViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(frame.shadow.viewProjection));
    // Negated, as the light's direction is the way it travels and the shader gets the way back to
    // it.
    glUniform3fv(program.Uniform("uToLight"), 1, glm::value_ptr(-lighting.direction));
    // Intensity is applied after the conversion to linear, so doubling it doubles the light.
    glUniform3fv(program.Uniform("uLightColour"), 1,
                 glm::value_ptr(ToLinear(lighting.colour) * lighting.intensity));
    glUniform3fv(program.Uniform("uAmbientSky"), 1, glm::value_ptr(ToLinear(lighting.ambientSky)));
    glUniform3fv(program.Uniform("uAmbientGround"), 1,
                 glm::value_ptr(ToLinear(lighting.ambientGround)));
    // Fog takes the horizon's colour, so distant things fade towards the sky behind them.
    glUniform3fv(program.Uniform("uFogColour"), 1, glm::value_ptr(ToLinear(lighting.skyHorizon)));
    glUniform2f(program.Uniform("uFogRange"), lighting.fogStart, lighting.fogEnd);
    glUniform3fv(program.Uniform("uCameraPosition"), 1, glm::value_ptr(frame.view.position));
    glUniform1f(program.Uniform("uShadowStrength"), lighting.shadowStrength);
    // Uniforms keep their values between frames, and the last see-through batch may have left the
    // glow on.
    glUniform1f(program.Uniform("uGlow"), 0.0f);
    glUniform1i(program.Uniform("uSilhouette"), 0);
    const float texel = 1.0f / static_cast<float>(gpu_->shadowMap->size());
    glUniform2f(program.Uniform("uShadowTexel"), texel, texel);
    glUniform1i(program.Uniform("uShadowMap"), 0);
}

// Draws one half of the solid batches. The index runs over all of them, skipped ones included, to
// stay in step with frame.solid.
void Renderer::DrawSolid(const Frame& frame, bool casters, const ShaderProgram& program) {
    program.Use();
    for (size_t i = 0; i < drawList_.solid().size(); ++i) {
        const DrawBatch& batch = drawList_.solid()[i];
        if (batch.castShadows == casters) Draw(batch, frame.solid[i]);
    }
}

// The sky where nothing solid was drawn: behind everything, and after it so that the depth test
// spares the sky's pixels where the ground fills the view.
void Renderer::DrawSky(const Frame& frame) {
    // Nothing is nearer than the cleared depth where no object was drawn, and GL_LESS would reject
    // a sky lying exactly at it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    gpu_->sky.Use();
    // Passed as they are, without ToLinear, unlike the fog's copy of the horizon colour in
    // SetLighting.
    glUniform3fv(gpu_->sky.Uniform("uZenith"), 1,
                 glm::value_ptr(glm::vec3(frame.lighting.skyZenith)));
    glUniform3fv(gpu_->sky.Uniform("uHorizon"), 1,
                 glm::value_ptr(glm::vec3(frame.lighting.skyHorizon)));
    glBindVertexArray(gpu_->emptyVertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_CULL_FACE);
    // Restores the test the later passes expect. Depth writes stay off, which they want as well.
    glDepthFunc(GL_LESS);
}

// The solid batches, the sky, then outlines and see-through ones, into the bound framebuffer at
// the scene's size.
void Renderer::DrawScene(const Frame& frame) {
    Gpu& gpu = *gpu_;
    glViewport(0, 0, frame.sceneWidth, frame.sceneHeight);
    // Colour needs no clearing, as the sky fills what the solid batches leave. Clearing obeys the
    // depth mask, so depth writes must still be on from the shadow pass.
    glClear(GL_DEPTH_BUFFER_BIT);

    // The camera's view is left-handed, so outward faces arrive clockwise.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu.shadowMap->texture());
    const ShaderProgram& program = gpu.ObjectProgram();
    SetLighting(frame, *gpu.scene);
    // With fine shading both are the same program, already set up by the line above.
    if (&program != gpu.scene.get()) SetLighting(frame, program);
    // Shadow casters (objects) before the rest (mostly ground), so the depth test spares the
    // ground's pixels that objects cover.
    DrawSolid(frame, true, program);
    DrawSolid(frame, false, *gpu.scene);
    DrawSky(frame);
    // DrawSolid and DrawSky have switched programs, and the uniforms set below go to whichever is
    // in use.
    program.Use();

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still tested against the solid ones but write no depth, so they cannot
    // hide each other. What lies over what follows the draw list's order.
    glDepthMask(GL_FALSE);
    // Outlines of what must stay in sight, only where something nearer covers it.
    if (!drawList_.silhouettes().empty()) {
        // Passes only where the depth already drawn is nearer, so the solid batches must come
        // first.
        glDepthFunc(GL_GREATER);
        glUniform1i(program.Uniform("uSilhouette"), 1);
        for (size_t i = 0; i < drawList_.silhouettes().size(); ++i)
            Draw(drawList_.silhouettes()[i], frame.silhouettes[i]);
        glUniform1i(program.Uniform("uSilhouette"), 0);
        glDepthFunc(GL_LESS);
    }
    for (size_t i = 0; i < drawList_.seeThrough().size(); ++i) {
        const DrawBatch& batch = drawList_.seeThrough()[i];
        glUniform1f(program.Uniform("uGlow"), batch.glow ? 0.75f : 0.0f);
        Draw(batch, frame.seeThrough[i]);
    }
    // Depth writes have to be on again for the next clear to take effect.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
}

// The off-screen scene over `target`, through the edge smoothing or the plain stretch (which
// has no uTexel: setting an absent uniform does nothing).
void Renderer::Present(const ShaderProgram& program, unsigned target, int width, int height) {
    const auto start = Clock::now();
    Gpu& gpu = *gpu_;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    // The target's own depth buffer may hold anything and must not reject the picture.
    glDisable(GL_DEPTH_TEST);
    program.Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu.offscreen.colour);
    glUniform1i(program.Uniform("uScene"), 0);
    // The size of one texel in texture coordinates, taken from the off-screen size rather than the
    // window's.
    glUniform2f(program.Uniform("uTexel"), 1.0f / gpu.offscreen.width, 1.0f / gpu.offscreen.height);
    glBindVertexArray(gpu.emptyVertexArray);
    // One triangle whose corners come from the vertex shader, with no buffers read.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    if (measuring_) glFinish();
    timings_.smoothingMs = MillisecondsSince(start);
}

}  // namespace stackfort
