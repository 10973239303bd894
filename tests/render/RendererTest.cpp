#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/view/Camera.h"
#include "platform/view/Light.h"
#include "platform/view/MeshRenderer.h"
#include "render/Renderer.h"

namespace stackfort {
namespace {

constexpr int kSize = 96;

using Pixel = std::array<int, 3>;

// A hidden window's context and an off-screen target to draw into and read back; skipped
// where there is no display.
class RendererFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window_ = SDL_CreateWindow("renderer test", 0, 0, kSize, kSize,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context_ = window_ ? SDL_GL_CreateContext(window_) : nullptr;
        if (!context_) GTEST_SKIP() << "no OpenGL 3.3 context: " << SDL_GetError();
        renderer_ = std::make_unique<Renderer>();
        std::string error;
        ASSERT_TRUE(renderer_->Initialise(error)) << error;
        glGenRenderbuffers(2, buffers_);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSize, kSize);
        glGenFramebuffers(1, &target_);
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  buffers_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  buffers_[1]);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
    }

    void TearDown() override {
        if (context_) {
            renderer_.reset();  // its buffers and programs go while the context is current
            glDeleteFramebuffers(1, &target_);
            glDeleteRenderbuffers(2, buffers_);
            SDL_GL_DeleteContext(context_);
        }
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();  // each SetUp initialises SDL again
    }

    // The software renderer's settings, drawn at full size so that pixels are not stretched.
    void UseSoftwareShading() {
        RenderQuality quality = RenderQuality::For(true);
        quality.resolutionScale = 1.0f;
        std::string error;
        ASSERT_TRUE(renderer_->SetQuality(quality, error)) << error;
    }

    // The middle of the frame `scene` draws from its camera.
    Pixel Middle(Scene& scene) {
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
        renderer_->Render(scene, scene.FindObjectOfType<Camera>(), kSize, kSize);
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
        std::array<uint8_t, 4> rgba{};
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return {rgba[0], rgba[1], rgba[2]};
    }

    std::unique_ptr<Renderer> renderer_;

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLuint buffers_[2] = {};
    GLuint target_ = 0;
};

MeshRenderer& AddBox(Scene& scene, glm::vec3 position, glm::vec3 degrees, glm::vec3 size) {
    GameObject& object = scene.CreateObject("Box");
    object.transform().SetLocalPosition(position);
    object.transform().SetLocalEulerAngles(degrees);
    auto& mesh = object.AddComponent<MeshRenderer>();
    mesh.shape = PrimitiveShape::Box;
    mesh.size = size;
    mesh.colour = {0.8f, 0.45f, 0.2f, 1.0f};
    return mesh;
}

// A camera 45 degrees down at a box whose face fills the middle of the view, under a sun from
// high up; with a slab above it, off the camera's line of sight, the box's middle lies in the
// slab's shadow.
void BuildScene(Scene& scene, glm::vec3 boxDegrees, bool boxCastsShadows, bool slab) {
    GameObject& camera = scene.CreateObject("Camera");
    camera.transform().SetLocalPosition({0, 8, -8});
    camera.transform().SetLocalEulerAngles({45, 0, 0});
    camera.AddComponent<Camera>().SetPixelSize(kSize, kSize);
    GameObject& sun = scene.CreateObject("Sun");
    sun.transform().SetLocalEulerAngles({75, 10, 0});
    sun.AddComponent<Light>();
    AddBox(scene, {0, 0.5f, 0}, boxDegrees, {3, 1, 3}).castShadows = boxCastsShadows;
    if (slab) AddBox(scene, {0, 3.2f, -0.25f}, {0, 0, 0}, {6, 0.2f, 4.5f});
    scene.Activate();
}

struct FaceCase {
    const char* name;
    glm::vec3 degrees;  // the box's turn
    bool shadowed;
};

void PrintTo(const FaceCase& face, std::ostream* out) {
    *out << face.name;
}

class ObjectShadingTest : public RendererFixture, public ::testing::WithParamInterface<FaceCase> {};

// Objects (shadow casters) are lit at their corners on the software settings, the ground (what
// casts no shadow) at each pixel: on a flat face the two agree, in sunlight and in shadow.
TEST_P(ObjectShadingTest, AFlatFaceLitAtItsCornersMatchesOneLitAtEachPixel) {
    UseSoftwareShading();
    Scene byCorners, byPixels;
    BuildScene(byCorners, GetParam().degrees, true, GetParam().shadowed);
    BuildScene(byPixels, GetParam().degrees, false, GetParam().shadowed);
    const Pixel corners = Middle(byCorners), pixels = Middle(byPixels);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(corners[channel], pixels[channel], 3) << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P(Faces, ObjectShadingTest,
                         ::testing::Values(FaceCase{"Top", {0, 0, 0}, false},
                                           FaceCase{"TiltedTowardsTheCamera", {-30, 0, 0}, false},
                                           FaceCase{"TurnedAndTilted", {20, 45, 15}, false},
                                           FaceCase{"TopInShadow", {0, 0, 0}, true},
                                           FaceCase{"TiltedInShadow", {-30, 0, 0}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RendererFixture, AnObjectInAnothersShadowIsDarkerThanInSunlight) {
    UseSoftwareShading();
    Scene sunlit, shadowed;
    BuildScene(sunlit, {0, 0, 0}, true, false);
    BuildScene(shadowed, {0, 0, 0}, true, true);
    const Pixel lit = Middle(sunlit), dark = Middle(shadowed);
    EXPECT_LT(dark[0] + dark[1] + dark[2] + 30, lit[0] + lit[1] + lit[2]);
}

// A cube (or another shape) in the middle of a camera's view from `eye`, turned by `degrees`,
// in front of the sky (none at all when `degrees` is null).
void BuildCubeScene(Scene& scene, glm::vec3 eye, glm::vec3 eyeDegrees, const glm::vec3* degrees,
                    PrimitiveShape shape = PrimitiveShape::Box, glm::vec3 size = {2, 2, 2}) {
    GameObject& camera = scene.CreateObject("Camera");
    camera.transform().SetLocalPosition(eye);
    camera.transform().SetLocalEulerAngles(eyeDegrees);
    camera.AddComponent<Camera>().SetPixelSize(kSize, kSize);
    GameObject& sun = scene.CreateObject("Sun");
    sun.transform().SetLocalEulerAngles({50, 35, 0});
    sun.AddComponent<Light>();
    if (degrees) AddBox(scene, {0, 0, 0}, *degrees, size).shape = shape;
    scene.Activate();
}

struct EyeCase {
    const char* name;
    glm::vec3 position, degrees;  // looking at the origin
};

void PrintTo(const EyeCase& eye, std::ostream* out) {
    *out << eye.name;
}

class TurnedCubeTest : public RendererFixture, public ::testing::WithParamInterface<EyeCase> {};

// A cube turned by its own symmetries is the same cube: whichever of its faces come round to the
// eye, it looks the same from every side, with either settings. One renderer draws the turns one
// frame after another, as a unit turning would be.
TEST_P(TurnedCubeTest, LooksTheSameTurnedByItsSymmetriesFromEverySide) {
    const glm::vec3 turns[] = {{0, 0, 0},  {180, 0, 0}, {0, 90, 0},   {90, 0, 0},
                               {0, 0, 90}, {0, 0, 270}, {90, 180, 0}, {180, 270, 90}};
    const EyeCase& eye = GetParam();
    for (bool software : {false, true}) {
        if (software) UseSoftwareShading();
        Scene empty;
        BuildCubeScene(empty, eye.position, eye.degrees, nullptr);
        const Pixel sky = Middle(empty);
        Pixel first{};
        for (const glm::vec3& turn : turns) {
            Scene scene;
            BuildCubeScene(scene, eye.position, eye.degrees, &turn);
            const Pixel shown = Middle(scene);
            if (&turn == &turns[0]) {
                first = shown;
                EXPECT_GT(std::abs(shown[0] - sky[0]) + std::abs(shown[2] - sky[2]), 60)
                    << "the cube hides the sky";
            }
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(shown[channel], first[channel], 2)
                    << "turned " << turn.x << ", " << turn.y << ", " << turn.z << "; software "
                    << software << "; channel " << channel;
        }
    }
}

// Half a turn about its width maps a cylinder, whatever its facets, onto itself: from below as
// from above, it shows the cap on the eye's side (a flat one's, which the middle of the view
// meets from above and below).
TEST_P(TurnedCubeTest, ACylinderLooksTheSameTurnedEndOverEnd) {
    const EyeCase& eye = GetParam();
    for (bool software : {false, true}) {
        if (software) UseSoftwareShading();
        Scene empty, upright, overturned;
        const glm::vec3 none{0, 0, 0}, over{180, 0, 0};
        BuildCubeScene(empty, eye.position, eye.degrees, nullptr);
        const glm::vec3 flat{2.0f, 0.5f, 2.0f};
        BuildCubeScene(upright, eye.position, eye.degrees, &none, PrimitiveShape::Cylinder, flat);
        BuildCubeScene(overturned, eye.position, eye.degrees, &over, PrimitiveShape::Cylinder,
                       flat);
        const Pixel sky = Middle(empty), shown = Middle(upright), turned = Middle(overturned);
        EXPECT_GT(std::abs(shown[0] - sky[0]) + std::abs(shown[2] - sky[2]), 60)
            << "the cylinder hides the sky";
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(turned[channel], shown[channel], 2)
                << "software " << software << "; channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(Eyes, TurnedCubeTest,
                         ::testing::Values(EyeCase{"Above", {0, 8, -8}, {45, 0, 0}},
                                           EyeCase{"Below", {0, -8, -8}, {-45, 0, 0}},
                                           EyeCase{"Behind", {0, 0, 9}, {0, 180, 0}},
                                           EyeCase{"FromTheLeftBelow", {-8, -5, 0}, {-32, 90, 0}},
                                           EyeCase{"AlongAnEdge", {6, 0, -6}, {0, -45, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A half see-through cube shows half its colour over the sky behind it, with either settings.
TEST_F(RendererFixture, AHalfSeeThroughCubeShowsHalfItsColourOverTheSky) {
    const glm::vec3 eye{0, 8, -8}, eyeDegrees{45, 0, 0}, none{0, 0, 0};
    for (bool software : {false, true}) {
        if (software) UseSoftwareShading();
        Scene empty, opaque, half;
        BuildCubeScene(empty, eye, eyeDegrees, nullptr);
        BuildCubeScene(opaque, eye, eyeDegrees, &none);
        BuildCubeScene(half, eye, eyeDegrees, &none);
        half.FindObjectOfType<MeshRenderer>()->colour.a = 0.5f;
        const Pixel sky = Middle(empty), solid = Middle(opaque), blended = Middle(half);
        EXPECT_GT(std::abs(solid[0] - sky[0]) + std::abs(solid[2] - sky[2]), 60)
            << "the cube hides the sky";
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(blended[channel], (solid[channel] + sky[channel]) / 2.0, 2)
                << "software " << software << "; channel " << channel;
    }
}

// The shadow pass draws boxes turned to the sun: a slab half turned over, or turned end for end,
// shades the box under it as the slab does unturned.
TEST_F(RendererFixture, ASlabTurnedByItsSymmetriesCastsTheSameShadow) {
    for (bool software : {false, true}) {
        if (software) UseSoftwareShading();
        Scene plain, sunlit;
        BuildScene(plain, {0, 0, 0}, true, true);
        BuildScene(sunlit, {0, 0, 0}, true, false);
        const Pixel shadowed = Middle(plain), lit = Middle(sunlit);
        EXPECT_LT(shadowed[0] + shadowed[1] + shadowed[2] + 30, lit[0] + lit[1] + lit[2]);
        for (const glm::vec3 turn : {glm::vec3(180, 0, 0), glm::vec3(0, 180, 0),
                                     glm::vec3(0, 0, 180), glm::vec3(180, 180, 0)}) {
            Scene scene;
            BuildScene(scene, {0, 0, 0}, true, false);
            AddBox(scene, {0, 3.2f, -0.25f}, turn, {6, 0.2f, 4.5f});
            scene.Activate();
            const Pixel shown = Middle(scene);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(shown[channel], shadowed[channel], 2)
                    << "turned " << turn.x << ", " << turn.y << ", " << turn.z << "; software "
                    << software << "; channel " << channel;
        }
    }
}

}  // namespace
}  // namespace stackfort
