/*
 * Checks what the UI renderer puts into an ImGui draw list for a small scene of canvases, images,
 * buttons and labels. The fixture sets up ImGui and its font atlas, then the scene; a test adds
 * elements, draws a frame and reads back the vertices that use the icon or the font texture.
 * Positions, texture coordinates, colours and vertex counts stand in for looking at the picture.
 * For rounded shapes a small software rasteriser turns the triangles into pixel coverage, which is
 * compared with ImGui's own paths and with the exact shape.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"
#include "render/IconAtlas.h"
#include "render/UiRenderer.h"

namespace stackfort {
namespace {

// ImGui without a window or GL: the draw list is built and read back, nothing is shown.
void* const kIconTexture = reinterpret_cast<void*>(1);
// Must differ from the icon texture's id, since Draw tells icons from glyphs and plain fills by
// that id alone.
void* const kFontTexture = reinterpret_cast<void*>(2);

// A copy of what a test needs from an ImGui vertex, as the draw list is reset when the next frame
// uses it.
struct Vertex {
    glm::vec2 position;
    glm::vec2 uv;
    ImU32 colour;
};

// The scene is declared before `ui`, which is a reference taken from it during construction. The
// ImGui context exists only from SetUp to TearDown, so drawing has to happen between the two.
struct UiRendererFixture : ::testing::Test {
    Scene scene;
    UiSystem& ui = scene.System<UiSystem>();
    IconAtlas atlas;
    UiRenderer renderer;
    GameObject* canvasObject = nullptr;

    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Keeps ImGui from reading or writing a settings file while the tests run.
        io.IniFilename = nullptr;
        io.DisplaySize = {1080, 1920};
        io.DeltaTime = 1.0f / 60.0f;
        // Exact shapes: no soft fringe vertices around fills.
        ImGui::GetStyle().AntiAliasedFill = false;
        ImGui::GetStyle().AntiAliasedLines = false;
        std::string error;
        // Fonts have to be added before the atlas is built by GetTexDataAsRGBA32 below. The pixels
        // themselves are not used; the call is there for the build, which has to be done before a
        // frame starts.
        ASSERT_TRUE(renderer.AddFonts(error)) << error;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        io.Fonts->SetTexID(kFontTexture);
        renderer.SetIcons(atlas, kIconTexture);
        // The same size as ImGui's display, so that canvas units and pixels agree in the numbers
        // the tests expect.
        ui.SetScreenSize({1080, 1920});
        canvasObject = &scene.CreateObject("Canvas");
        canvasObject->AddComponent<Canvas>();
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // Anchors and pivot are all at the lower left, so `position` is the element's lower left
    // corner measured upwards from that of its parent. Without a parent it goes straight onto the
    // screen canvas.
    GameObject& Element(const std::string& name, glm::vec2 position, glm::vec2 size,
                        GameObject* parent = nullptr) {
        GameObject& object =
            scene.CreateObject(name, &(parent ? parent : canvasObject)->transform());
        auto& rect = object.AddComponent<RectTransform>();
        rect.anchorMin = rect.anchorMax = {0, 0};
        rect.pivot = {0, 0};
        rect.anchoredPosition = position;
        rect.sizeDelta = size;
        return object;
    }

    // A 1080 x 1920 camera at the origin, looking down +z.
    Camera& ScreenCamera() {
        auto& camera = scene.CreateObject("Camera").AddComponent<Camera>();
        camera.SetPixelSize(1080, 1920);
        return camera;
    }

    // A red bar on a world-space canvas, 2 m wide, at `position`.
    GameObject& WorldBar(glm::vec3 position) {
        // The canvas is 200 x 20 units and scaled by 0.01, which makes it 2 m by 0.2 m. The image
        // is a child object, so tests reach it as child 0 to recolour or hide it.
        GameObject& bar = scene.CreateObject("Bar");
        auto& world = bar.AddComponent<Canvas>();
        world.renderMode = CanvasRenderMode::WorldSpace;
        world.referenceResolution = {200, 20};
        bar.transform().SetLocalScale(glm::vec3(0.01f));
        bar.transform().SetLocalPosition(position);
        scene.CreateObject("Fill", &bar.transform()).AddComponent<UiImage>().colour = {1, 0, 0, 1};
        return bar;
    }

    // Draws the UI once and returns the vertices drawn with `texture`.
    std::vector<Vertex> Draw(void* texture, const Camera* camera = nullptr,
                             std::vector<glm::vec2> held = {}) {
        // Activation waits for the first draw, so a test can build its objects first; later draws
        // in the same test reuse the active scene.
        if (!scene.isActivated()) scene.Activate();
        ImGui::NewFrame();
        ImDrawList& list = *ImGui::GetBackgroundDrawList();
        renderer.Draw(list, scene, camera, 1.0f, held);
        std::vector<Vertex> vertices;
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.TextureId != texture) continue;
            for (unsigned i = 0; i < command.ElemCount; ++i) {
                // Follows the index buffer, so a vertex shared by two triangles is listed twice: a
                // quad gives 6 entries, not 4. The vertex counts in the tests rest on this.
                const ImDrawVert& v =
                    list.VtxBuffer[list.IdxBuffer[command.IdxOffset + i] + command.VtxOffset];
                vertices.push_back({{v.pos.x, v.pos.y}, {v.uv.x, v.uv.y}, v.col});
            }
        }
        // The vertices are copied by now. The frame is ended without rendering, which lets the
        // next Draw start a new one.
        ImGui::EndFrame();
        return vertices;
    }
};

struct Bounds {
    // Starts inside out so that the first vertex sets both corners. With no vertices it stays that
    // way and its width is negative, so a test that expects a positive size fails.
    glm::vec2 min{1e9f}, max{-1e9f};
};
Bounds BoundsOf(const std::vector<Vertex>& vertices, bool uv = false) {
    Bounds b;
    for (const Vertex& v : vertices) {
        b.min = glm::min(b.min, uv ? v.uv : v.position);
        b.max = glm::max(b.max, uv ? v.uv : v.position);
    }
    return b;
}

// Returned as a signed int so that it can be compared within a tolerance and so that -1 can mean
// nothing was found.
int Alpha(ImU32 colour) {
    return static_cast<int>((colour >> IM_COL32_A_SHIFT) & 0xff);
}

TEST_F(UiRendererFixture, AnIconIsDrawnOverItsRectangleFromTheTopOfTheScreen) {
    GameObject& object = Element("Coin", {100, 200}, {80, 60});
    object.AddComponent<UiImage>().sprite = "coin";
    const auto vertices = Draw(kIconTexture);
    ASSERT_FALSE(vertices.empty());
    const Bounds at = BoundsOf(vertices);
    EXPECT_FLOAT_EQ(at.min.x, 100.0f);
    EXPECT_FLOAT_EQ(at.max.x, 180.0f);
    // The element spans 200 to 260 from the bottom, which is 1660 to 1720 from the top.
    EXPECT_FLOAT_EQ(at.min.y, 1920.0f - 260.0f) << "screen Y grows downwards";
    EXPECT_FLOAT_EQ(at.max.y, 1920.0f - 200.0f);
    const Bounds uv = BoundsOf(vertices, true);
    const AtlasRegion& coin = *atlas.Find("coin");
    EXPECT_FLOAT_EQ(uv.min.x, coin.uvMin.x);
    EXPECT_FLOAT_EQ(uv.max.y, coin.uvMax.y);
}

TEST_F(UiRendererFixture, AHorizontalFillShowsTheLeftPartOfImageAndTexture) {
    GameObject& object = Element("Bar", {0, 0}, {400, 50});
    auto& image = object.AddComponent<UiImage>();
    image.sprite = "heart";
    image.type = ImageType::Filled;
    image.SetFillAmount(0.25f);
    const Bounds at = BoundsOf(Draw(kIconTexture));
    // A quarter of 400 units. The texture is cut by the same share below, so the heart is cropped
    // and not squeezed.
    EXPECT_FLOAT_EQ(at.max.x - at.min.x, 100.0f);
    const AtlasRegion& heart = *atlas.Find("heart");
    const Bounds uv = BoundsOf(Draw(kIconTexture), true);
    EXPECT_NEAR(uv.max.x - uv.min.x, (heart.uvMax.x - heart.uvMin.x) * 0.25f, 1e-6f);

    image.SetFillAmount(0.0f);
    EXPECT_TRUE(Draw(kIconTexture).empty()) << "an empty fill draws nothing";
}

TEST_F(UiRendererFixture, ARadialFillIsAPieFromTheTop) {
    GameObject& object = Element("Timer", {0, 0}, {100, 100});
    auto& image = object.AddComponent<UiImage>();
    image.type = ImageType::Filled;
    image.fillMethod = FillMethod::Radial360;
    image.SetFillAmount(0.5f);
    // No sprite is set, so the pie is a plain fill and comes with the font texture.
    const Bounds half = BoundsOf(Draw(kFontTexture));
    EXPECT_NEAR(half.min.x, 50.0f, 0.5f) << "half a turn clockwise covers the right half";
    EXPECT_NEAR(half.max.x, 100.0f, 0.5f);
    EXPECT_NEAR(half.max.y - half.min.y, 100.0f, 0.5f);
}

TEST_F(UiRendererFixture, CanvasGroupsFadeAndHiddenElementsAreNotDrawn) {
    GameObject& group = Element("Window", {0, 0}, {500, 500});
    group.AddComponent<CanvasGroup>().alpha = 0.5f;
    GameObject& panel = Element("Panel", {10, 10}, {100, 100}, &group);
    auto& image = panel.AddComponent<UiImage>();
    image.colour = {1, 1, 1, 1};
    auto vertices = Draw(kFontTexture);
    ASSERT_FALSE(vertices.empty());
    // The group's 0.5 multiplies the image's full alpha: 0.5 x 255 = 127.5, hence 128 give or take
    // one.
    for (const Vertex& v : vertices)
        EXPECT_NEAR(Alpha(v.colour), 128, 1);

    image.SetEnabled(false);
    EXPECT_TRUE(Draw(kFontTexture).empty());
    // Shown again before the next way of hiding is tried, so that each empty result has a single
    // cause.
    image.SetEnabled(true);
    group.SetActive(false);
    EXPECT_TRUE(Draw(kFontTexture).empty());
    group.SetActive(true);
    image.colour.a = 0.0f;
    EXPECT_TRUE(Draw(kFontTexture).empty()) << "a transparent image only catches touches";
}

ImU32 Red(ImU32 colour) {
    return (colour >> IM_COL32_R_SHIFT) & 0xff;
}

TEST_F(UiRendererFixture, AButtonDarkensWhileHeldAndFadesWhenNotInteractable) {
    GameObject& object = Element("Buy", {100, 100}, {200, 80});
    object.AddComponent<UiImage>().colour = {1, 1, 1, 1};
    auto& button = object.AddComponent<UiButton>();
    GameObject& label = Element("Label", {0, 0}, {200, 80}, &object);
    label.AddComponent<UiImage>().colour = {1, 1, 1, 1};

    auto drawn = Draw(kFontTexture);
    // Two quads of 6 entries: 0 to 5 are the button's own image and 6 to 11 the label's, as a
    // parent is drawn before its child.
    ASSERT_EQ(drawn.size(), 12u);
    EXPECT_EQ(Red(drawn[0].colour), 255u) << "at rest";

    // The held point is in canvas units with Y up: (150, 120) lies within the button's 100 to 300
    // by 100 to 180. The tint takes red from 255 to 204, a factor of 0.8.
    drawn = Draw(kFontTexture, nullptr, {{150, 120}});
    EXPECT_EQ(Red(drawn[0].colour), 204u) << "held down";
    EXPECT_EQ(Red(drawn[6].colour), 255u) << "only the button's own image is tinted";
    EXPECT_EQ(Red(Draw(kFontTexture, nullptr, {{500, 500}})[0].colour), 255u) << "held elsewhere";

    // No touch is held here, so the darker colour and the halved alpha come from the disabled
    // state alone.
    button.interactable = false;
    drawn = Draw(kFontTexture);
    EXPECT_EQ(Red(drawn[0].colour), 199u);
    EXPECT_NEAR(Alpha(drawn[0].colour), 128, 1);
}

TEST_F(UiRendererFixture, AnUnknownSpriteFallsBackToAPlainRectangle) {
    GameObject& object = Element("Odd", {0, 0}, {30, 30});
    object.AddComponent<UiImage>().sprite = "no-such-sprite";
    // Nothing may use the icon texture; the rectangle shows up among the plain fills instead,
    // still at its full width of 30.
    EXPECT_TRUE(Draw(kIconTexture).empty());
    EXPECT_EQ(BoundsOf(Draw(kFontTexture)).max.x, 30.0f);
}

TEST_F(UiRendererFixture, LabelsShowInlineSpritesAfterTheirText) {
    GameObject& object = Element("Gain", {0, 0}, {600, 100});
    auto& text = object.AddComponent<UiText>();
    text.fontSize = 50;
    text.alignment = TextAlignment::Left;
    text.colour = {0.1f, 0.1f, 0.1f, 1.0f};  // dark: no shadow copy
    text.SetText("+5 <sprite=0>");
    // Glyphs and sprites use different textures, so two draws of the same label separate the
    // text's bounds from the coin's.
    const Bounds glyphs = BoundsOf(Draw(kFontTexture));
    const auto icon = Draw(kIconTexture);
    ASSERT_EQ(icon.size(), 6u) << "one quad";
    const Bounds coin = BoundsOf(icon);
    EXPECT_GT(coin.min.x, glyphs.max.x) << "the coin follows the text";
    EXPECT_NEAR(coin.max.x - coin.min.x, 50.0f, 0.01f) << "as big as the text";
    // The texture coordinates show that sprite number 0 in a label is the atlas's coin.
    EXPECT_FLOAT_EQ(BoundsOf(icon, true).min.x, atlas.Find("coin")->uvMin.x);
    EXPECT_GE(glyphs.min.x, 0.0f);
    EXPECT_LT(glyphs.min.x, 10.0f) << "left aligned";

    text.alignment = TextAlignment::Right;
    // The sprite ends the line, so its right edge shows where a right aligned line ends in the 600
    // wide element.
    EXPECT_NEAR(BoundsOf(Draw(kIconTexture)).max.x, 600.0f, 3.0f) << "right aligned";
}

TEST_F(UiRendererFixture, ALightLabelIsOneQuadAGlyphWithItsOutlineBakedIn) {
    GameObject& object = Element("Level", {0, 0}, {600, 100});
    auto& text = object.AddComponent<UiText>();
    text.fontSize = 40;
    text.SetText("Level 9");  // six glyphs with pixels
    // The same label is drawn dark and then light, so differences between the two come from the
    // colour alone.
    text.colour = {0.1f, 0.1f, 0.1f, 1.0f};
    const auto dark = Draw(kFontTexture);
    text.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    const auto light = Draw(kFontTexture);
    // The space adds no quad: L, e, v, e, l and 9 make 6 quads of 6 entries.
    ASSERT_EQ(dark.size(), 6u * 6u);
    EXPECT_EQ(light.size(), dark.size()) << "no copies around the text";
    EXPECT_NE(BoundsOf(light, true).min.x, BoundsOf(dark, true).min.x) << "the outlined glyphs";
    EXPECT_LT(BoundsOf(light).min.x, BoundsOf(dark).min.x) << "grown by the outline";
    EXPECT_EQ(light.front().colour, IM_COL32(255, 255, 255, 255));
}

TEST_F(UiRendererFixture, WorldSpaceCanvasesProjectThroughTheCameraAndVanishBehindIt) {
    const Camera& camera = ScreenCamera();
    GameObject& bar = WorldBar({0, 0, 10});

    const Bounds ahead = BoundsOf(Draw(kFontTexture, &camera));
    // The bar is straight ahead of the camera, so its middle lands on the middle of the 1080 x
    // 1920 screen.
    EXPECT_NEAR((ahead.min.x + ahead.max.x) * 0.5f, 540.0f, 0.5f) << "centred on screen";
    EXPECT_NEAR((ahead.min.y + ahead.max.y) * 0.5f, 960.0f, 0.5f);
    EXPECT_GT(ahead.max.x - ahead.min.x, 10.0f);

    bar.transform().SetLocalPosition({0, 0, -10});
    EXPECT_TRUE(Draw(kFontTexture, &camera).empty()) << "behind the camera";
    EXPECT_TRUE(Draw(kFontTexture, nullptr).empty()) << "no camera, no world-space UI";
}

TEST_F(UiRendererFixture, WorldSpaceCanvasesDrawFarFirstAndHiddenOnesNotAtAll) {
    const Camera& camera = ScreenCamera();
    // Made near first; the colours tell them apart.
    GameObject& nearBar = WorldBar({0.5f, 0, 5});
    GameObject& hiddenBar = WorldBar({0, 0, 8});
    GameObject& farBar = WorldBar({-0.5f, 0, 12});
    nearBar.transform().GetChild(0).gameObject().GetComponent<UiImage>()->colour = {0, 1, 0, 1};
    farBar.transform().GetChild(0).gameObject().GetComponent<UiImage>()->colour = {0, 0, 1, 1};
    hiddenBar.transform().GetChild(0).gameObject().SetActive(false);

    // Merges runs of one colour, so the list gives the order in which the bars were drawn. A bar
    // drawn in two separate parts would show up twice and fail the comparison.
    const auto drawnColours = [&] {
        std::vector<ImU32> colours;
        for (const Vertex& v : Draw(kFontTexture, &camera)) {
            if (colours.empty() || colours.back() != v.colour) colours.push_back(v.colour);
        }
        return colours;
    };
    const ImU32 red = IM_COL32(255, 0, 0, 255), green = IM_COL32(0, 255, 0, 255),
                blue = IM_COL32(0, 0, 255, 255);
    // Blue is at 12 m and green at 5 m, the reverse of the order they were made in; red at 8 m is
    // hidden and leaves no entry.
    EXPECT_EQ(drawnColours(), (std::vector<ImU32>{blue, green}));

    hiddenBar.transform().GetChild(0).gameObject().SetActive(true);
    // The depths are now 8 for red, 5 for green and 3 for blue, so blue goes from first to last.
    farBar.transform().SetLocalPosition({-0.5f, 0, 3});
    EXPECT_EQ(drawnColours(), (std::vector<ImU32>{red, green, blue}))
        << "shown again, and the bar moved nearest drawn last";
}

TEST_F(UiRendererFixture, WorldLabelsFadeUnderTheHudsBackingsButNotUnderItsIcons) {
    struct Case {
        const char* name;
        const char* sprite;
        float alpha;
        bool faded;
    };
    // Whether a backing counts depends on its sprite as well as its alpha: a circle at 0.8 and a
    // ring at 1.0 do not fade the label, while a pill does at 0.8 but not at 0.1.
    const std::vector<Case> cases{
        {"a pill", "pill", 0.8f, true},   {"a window's dimming", "", 0.5f, true},
        {"a ring", "ring", 1.0f, false},  {"a joystick's handle", "circle", 0.8f, false},
        {"an icon", "coin", 1.0f, false}, {"a pill almost clear", "pill", 0.1f, false},
    };
    const Camera& camera = ScreenCamera();
    GameObject& bar = WorldBar({0, 0, 10});  // about the middle of the screen
    // Spans 440 to 640 across and 860 to 1060 up, centred on the screen's middle at (540, 960)
    // where the bar is projected.
    GameObject& backing = Element("Backing", {440, 860}, {200, 200});
    auto& image = backing.AddComponent<UiImage>();
    const auto barAlpha = [&] {
        for (const Vertex& v : Draw(kFontTexture, &camera)) {
            // The mask drops the alpha byte, so the bar is found by its pure red however faded it
            // is. The backing's dark grey cannot match.
            if ((v.colour & 0x00ffffff) == IM_COL32(255, 0, 0, 0)) return Alpha(v.colour);
        }
        return -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.sprite = c.sprite;
        image.colour = {0.1f, 0.1f, 0.1f, c.alpha};
        bar.transform().SetLocalPosition({0, 0, 10});
        EXPECT_EQ(barAlpha() < 255, c.faded);
        // Moved 4 m sideways the bar must be opaque again, which shows that the overlap fades it
        // and not the mere presence of a backing.
        bar.transform().SetLocalPosition({4, 0, 10});
        EXPECT_EQ(barAlpha(), 255) << "clear of it";
    }
    // The loop ends on a pill that is almost clear, so a backing that does fade the bar is set up
    // again before the grazing case.
    image.sprite = "pill";
    image.colour = {0.1f, 0.1f, 0.1f, 1.0f};
    bar.transform().SetLocalPosition({0, 0, 10});
    ASSERT_LT(barAlpha(), 255);
    // The backing now starts at x = 680, to the right of the middle, so it meets no more than the
    // bar's end.
    backing.GetComponent<RectTransform>()->anchoredPosition = {680, 860};
    EXPECT_EQ(barAlpha(), 255) << "a bar that only grazes a backing still reads";
}

TEST_F(UiRendererFixture, WhatLiesOffTheScreenIsNotDrawn) {
    struct Case {
        const char* name;
        glm::vec2 at;
        bool drawn;
    };
    // 80 x 60 coins on a 1080 x 1920 screen.
    for (const Case& c : std::vector<Case>{{"inside", {500, 900}, true},
                                           {"across the right edge", {1050, 900}, true},
                                           {"just beyond the right edge", {1150, 900}, false},
                                           {"far above", {500, 40000}, false},
                                           {"below", {500, -300}, false}}) {
        SCOPED_TRACE(c.name);
        GameObject& coin = Element(c.name, c.at, {80, 60});
        coin.AddComponent<UiImage>().sprite = "coin";
        EXPECT_EQ(!Draw(kIconTexture).empty(), c.drawn);
        // The coin has to be gone before the next case, or one that is still drawn would spoil a
        // case that expects nothing.
        scene.Destroy(coin);
        scene.Step(1.0f / 60.0f);
    }

    // A world-space label far off to the side of the camera's view.
    const Camera& camera = ScreenCamera();
    // 40 m aside at 10 m ahead is about 76 degrees off the camera's axis.
    GameObject& bar = WorldBar({40, 0, 10});
    EXPECT_TRUE(Draw(kFontTexture, &camera).empty());
    bar.transform().SetLocalPosition({0, 0, 10});
    EXPECT_FALSE(Draw(kFontTexture, &camera).empty());
    // Centred on the screen's side edge, half of it shows.
    const float pixelsPerMetre = camera.WorldToScreenPoint({1, 0, 10}).x - 540.0f;
    // Measured at the bar's own depth of 10 m, where half the screen is 540 pixels. At 100 pixels
    // a metre, for example, this would be 5.4 m, which puts the bar's middle at x = 1080.
    bar.transform().SetLocalPosition({540.0f / pixelsPerMetre, 0, 10});
    const Bounds across = BoundsOf(Draw(kFontTexture, &camera));
    EXPECT_LT(across.min.x, 1080.0f);
    // The vertices run past 1080, so the bar is kept whole rather than cut at the screen's edge.
    EXPECT_GT(across.max.x, 1080.0f) << "drawn across the edge";
}

// Coverage of a screen of pixels (alpha, 0 to 1) by a draw list's triangles, as a GPU fills
// them: at pixel centres, the vertices' alpha interpolated and times the texture's, sampled
// bilinearly from the atlas (the font texture's white pixel is opaque). Clip rectangles are
// left out: the shapes' own edges are what is compared.
struct Coverage {
    int width, height;
    std::vector<float> alpha;
    int triangles = 0;
    // Pixels are stored row by row from the top; x and y must lie within the width and height, as
    // nothing is checked here.
    float at(int x, int y) const { return alpha[static_cast<size_t>(y * width + x)]; }
};

float SampleAlpha(const Image& image, glm::vec2 uv) {
    // Texel centres lie at half positions, hence the 0.5: in an image 4 wide, u = 0.5 gives 1.5,
    // halfway between texels 1 and 2.
    const glm::vec2 p = uv * glm::vec2(image.width, image.height) - 0.5f;
    const glm::ivec2 base = glm::ivec2(glm::floor(p));
    const glm::vec2 f = p - glm::vec2(base);
    const auto texel = [&](int x, int y) {
        // At the image's border a neighbour can fall outside; u = 0 gives -0.5, so texel -1 is
        // asked for and the edge texel stands in.
        x = std::clamp(x, 0, image.width - 1);
        y = std::clamp(y, 0, image.height - 1);
        return image.Pixel(x, y)[3] / 255.0f;
    };
    return glm::mix(glm::mix(texel(base.x, base.y), texel(base.x + 1, base.y), f.x),
                    glm::mix(texel(base.x, base.y + 1), texel(base.x + 1, base.y + 1), f.x), f.y);
}

Coverage Rasterise(const ImDrawList& list, const Image& icons, int width, int height) {
    Coverage out{width, height, std::vector<float>(static_cast<size_t>(width * height), 0.0f)};
    for (const ImDrawCmd& command : list.CmdBuffer) {
        // The count goes up in the loop's step, so triangles skipped below for having no area are
        // counted too.
        for (unsigned i = 0; i + 2 < command.ElemCount; i += 3, ++out.triangles) {
            ImDrawVert v[3];
            for (int k = 0; k < 3; ++k)
                v[k] =
                    list.VtxBuffer[list.IdxBuffer[command.IdxOffset + i + k] + command.VtxOffset];
            const glm::vec2 a{v[0].pos.x, v[0].pos.y}, b{v[1].pos.x, v[1].pos.y},
                c{v[2].pos.x, v[2].pos.y};
            // Twice the signed area. The weights below are divided by it, so the sign cancels and
            // both windings fill.
            const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            // A triangle without area covers no pixels and would make the weights divide by zero.
            if (std::abs(area) < 1e-9f) continue;
            // The box of pixels to visit is cut to the screen, which also keeps the writes inside
            // the coverage array.
            const glm::ivec2 lo =
                glm::max(glm::ivec2(glm::floor(glm::min(a, glm::min(b, c)))), glm::ivec2(0));
            const glm::ivec2 hi = glm::min(glm::ivec2(glm::ceil(glm::max(a, glm::max(b, c)))),
                                           glm::ivec2(width, height));
            for (int y = lo.y; y < hi.y; ++y) {
                for (int x = lo.x; x < hi.x; ++x) {
                    const glm::vec2 p{x + 0.5f, y + 0.5f};
                    // Each weight is the share of the triangle opposite its corner. For (0,0),
                    // (4,0), (0,4) the doubled area is 16, and the pixel centre (0.5, 0.5) gets 12
                    // / 16 = 0.75, then 0.125 and 0.125. A negative weight means the centre lies
                    // outside.
                    const float w0 = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area;
                    const float w1 = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / area;
                    const float w2 = 1.0f - w0 - w1;
                    if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
                    float alpha = 0.0f;
                    // The comparisons pick the weight that belongs to corner k, so this sums the
                    // three corners' alphas by weight.
                    for (int k = 0; k < 3; ++k)
                        alpha += (w0 * (k == 0) + w1 * (k == 1) + w2 * (k == 2)) * Alpha(v[k].col) /
                                 255.0f;
                    // The icon atlas shapes its edges by the texture's alpha; other commands count
                    // as opaque in the texture.
                    if (command.TextureId == kIconTexture) {
                        const glm::vec2 uv = w0 * glm::vec2(v[0].uv.x, v[0].uv.y) +
                                             w1 * glm::vec2(v[1].uv.x, v[1].uv.y) +
                                             w2 * glm::vec2(v[2].uv.x, v[2].uv.y);
                        alpha *= SampleAlpha(icons, uv);
                    }
                    float& into = out.alpha[static_cast<size_t>(y * width + x)];
                    // Lays the triangle over what is there: two layers of 0.5 give 0.5 + 0.5 x 0.5
                    // = 0.75.
                    into = alpha + into * (1.0f - alpha);
                }
            }
        }
    }
    return out;
}

// Rounded shapes are slices of the atlas's discs: a few triangles where ImGui's anti-aliased
// paths took many, with pixels within a shade of the true shape's and of those paths' (which
// show facets along their arcs).
TEST_F(UiRendererFixture, RoundedShapesAreFewTrianglesWithTheLookOfImGuisPaths) {
    struct Case {
        const char* name;
        const char* sprite;
        glm::vec2 size;
        float rounding;  // of the true shape, in pixels
        int mostTriangles;
    };
    // The pills' rounding is half the height less one: 45 / 2 - 1 = 21.5 and 18 / 2 - 1 = 8. The
    // limit of 18 triangles is what nine quads take.
    const std::vector<Case> cases{
        {"a HUD counter's pill", "pill", {130, 45}, 21.5f, 18},
        {"a small pill", "pill", {60, 18}, 8.0f, 18},
        {"a rounded button", "rounded", {200, 80}, 18.0f, 18},
    };
    const glm::vec2 at{40.3f, 30.6f};  // off the pixel grid, as laid out shapes are
    const int width = 300, height = 160;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& shape = Element(c.name, {0, 0}, c.size);
        auto& rect = *shape.GetComponent<RectTransform>();
        // Hung from the top left corner, since `at` counts downwards. The pivot is the lower left,
        // so for the first pill the bottom is at -30.6 - 45 = -75.6 and its top at -30.6.
        rect.anchorMin = rect.anchorMax = {0, 1};
        rect.anchoredPosition = {at.x, -at.y - c.size.y};
        shape.AddComponent<UiImage>().sprite = c.sprite;
        const auto coverage = [&](bool sliced) {
            if (!scene.isActivated()) scene.Activate();
            // SetUp turns soft edges off; ImGui's paths need them here, or the comparison would be
            // with jagged shapes.
            ImGui::GetStyle().AntiAliasedFill = true;
            ImGui::NewFrame();
            ImDrawList& list = *ImGui::GetBackgroundDrawList();
            // A renderer that was never given the atlas draws the same scene by the other route,
            // which makes the two results comparable pixel by pixel.
            UiRenderer plain;  // without icons: ImGui's paths
            UiRenderer& drawer = sliced ? renderer : plain;
            drawer.Draw(list, scene, nullptr, 1.0f);
            // Has to come before the frame ends and the next one reuses the list.
            Coverage drawn = Rasterise(list, atlas.image(), width, height);
            ImGui::EndFrame();
            return drawn;
        };
        const Coverage sliced = coverage(true);
        const Coverage paths = coverage(false);
        EXPECT_LE(sliced.triangles, c.mostTriangles);
        // More than 36 triangles, so the paths are shown to cost over twice the sliced limit.
        EXPECT_GT(paths.triangles, 2 * c.mostTriangles);

        float worstToPaths = 0.0f, worstToTrue = 0.0f, areaSliced = 0.0f, areaTrue = 0.0f,
              edgeToPaths = 0.0f, edgeBias = 0.0f;
        int edgePixels = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The true shape's coverage, from 8 x 8 samples.
                float inside = 0.0f;
                for (int s = 0; s < 64; ++s) {
                    // Sample s sits at column s % 8 and row s / 8, in the middle of its cell;
                    // sample 0 is 0.0625 in from the pixel's corner both ways.
                    const glm::vec2 p = glm::vec2(x, y) + (glm::vec2(s % 8, s / 8) + 0.5f) / 8.0f;
                    const glm::vec2 q =
                        glm::abs(p - (at + c.size * 0.5f)) - c.size * 0.5f + c.rounding;
                    // The signed distance to a rounded rectangle, negative inside. At the centre
                    // of the 130 x 45 pill, q is (-43.5, -1), so d = 0 - 1 - 21.5 = -22.5, which
                    // is the distance to the top or bottom edge.
                    const float d = glm::length(glm::max(q, 0.0f)) +
                                    std::min(std::max(q.x, q.y), 0.0f) - c.rounding;
                    inside += d <= 0.0f ? 1.0f / 64.0f : 0.0f;
                }
                const float toPaths = std::abs(sliced.at(x, y) - paths.at(x, y));
                worstToPaths = std::max(worstToPaths, toPaths);
                // Takes pixels with 2 to 62 of their 64 samples inside. Those wholly in or out
                // would water the average down.
                if (std::abs(inside - 0.5f) < 0.48f) {  // along the edge
                    edgeToPaths += toPaths;
                    // Kept signed, unlike the difference to the paths: a shape that is too big
                    // gives a positive mean and one too small a negative, while evenly spread
                    // errors cancel.
                    edgeBias += sliced.at(x, y) - inside;
                    ++edgePixels;
                }
                worstToTrue = std::max(worstToTrue, std::abs(sliced.at(x, y) - inside));
                areaSliced += sliced.at(x, y);
                areaTrue += inside;
            }
        }
        EXPECT_LT(worstToTrue, 0.25f);
        EXPECT_LT(worstToPaths, 0.4f) << "the paths' facets";
        // The paths lie a little inside the true edge (about 0.05 of a pixel's coverage).
        EXPECT_LT(edgeToPaths / edgePixels, 0.1f) << "on average along the edge";
        EXPECT_NEAR(edgeBias / edgePixels, 0.0f, 0.03f) << "neither grown nor shrunk";
        // Within half a percent of the exact area.
        EXPECT_NEAR(areaSliced, areaTrue, 0.005f * areaTrue) << "as big";
        scene.Destroy(shape);
        scene.Step(1.0f / 60.0f);
    }
}

// The first look at world canvases bounds them from their objects' local poses: swept across
// every edge of the screen under a turned, stretched parent, a bar still draws wherever any
// of it shows, and not where all of it lies well beyond the edge.
TEST_F(UiRendererFixture, AWorldCanvasDrawsWhereverAnyOfItShowsUnderATurnedParent) {
    const Camera& camera = ScreenCamera();
    GameObject& unit = scene.CreateObject("Unit");
    // The bar has its own tilt below an uneven scale, which skews it, so its extent cannot be had
    // from one rotation and one scale factor.
    unit.transform().SetLocalEulerAngles({25, 40, 0});
    unit.transform().SetLocalScale({2, 1, 0.5f});
    GameObject& bar = WorldBar({0, 1, 0});
    bar.transform().SetParent(&unit.transform(), false);
    bar.transform().SetLocalEulerAngles({55, 0, 0});
    const Canvas& canvas = *bar.GetComponent<Canvas>();
    int shown = 0, hidden = 0;
    for (const glm::vec3 step : {glm::vec3(0.05f, 0, 0), glm::vec3(0, 0.05f, 0)}) {
        // 801 positions from -20 m to 20 m, sideways first and then up and down, at a steady depth
        // of 12 m for the parent.
        for (int i = -400; i <= 400; ++i) {
            unit.transform().SetLocalPosition(step * static_cast<float>(i) + glm::vec3(0, -1, 12));
            Bounds onScreen;
            for (const glm::vec2 corner :
                 {glm::vec2(0, 0), glm::vec2(200, 0), glm::vec2(200, 20), glm::vec2(0, 20)}) {
                // The expected place comes from the canvas's own four corners, worked out apart
                // from the renderer's bounds.
                const glm::vec4 at = canvas.CanvasToWorld() * glm::vec4(corner, 0, 1);
                const glm::vec2 pixel{camera.WorldToScreenPoint(glm::vec3(at))};
                onScreen.min = glm::min(onScreen.min, pixel);
                onScreen.max = glm::max(onScreen.max, pixel);
            }
            // The diagonal of the bar's box on the screen is the margin granted to the renderer's
            // rougher bounds. Between touching the screen and lying further off than this, either
            // answer is accepted.
            const float reach = glm::length(onScreen.max - onScreen.min);
            const auto touches = [&](float grown) {
                return onScreen.max.x >= -grown && onScreen.max.y >= -grown &&
                       onScreen.min.x <= 1080.0f + grown && onScreen.min.y <= 1920.0f + grown;
            };
            const bool drawn = !Draw(kFontTexture, &camera).empty();
            if (touches(0.0f)) {
                ++shown;
                EXPECT_TRUE(drawn) << "partly on the screen at " << i;
            } else if (!touches(reach)) {
                ++hidden;
                EXPECT_FALSE(drawn) << "wholly off the screen at " << i;
            }
        }
    }
    // Guards the sweep itself: if the bar stayed in view or out of it throughout, one of the two
    // checks would never have run.
    EXPECT_GT(shown, 100);
    EXPECT_GT(hidden, 100);
}

// Owns an overlay callback.
class Marker : public Component {
public:
    static constexpr std::string_view kTypeName = "Marker";
    static void Declare(Declaration<Marker>&) {}
};

TEST_F(UiRendererFixture, OverlayDrawsGoOnTopThroughTheirMatrix) {
    Element("Under", {0, 0}, {10, 10}).AddComponent<UiImage>().sprite = "star";
    GameObject& owner = scene.CreateObject("Marker");
    auto& marker = owner.AddComponent<Marker>();
    // The callback belongs to the marker component and is handed an Overlay to draw with; it adds
    // a 40 x 20 rectangle moved by (500, 300).
    ui.AddOverlay(marker, [](Overlay& overlay) {
        const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(500, 300, 0));
        overlay.DrawTexture(moved, {{0, 0}, {40, 20}}, "arrow", {1, 1, 1, 0.5f});
    });
    // Activated here and not left to Draw, because a step is run before the first draw.
    scene.Activate();
    scene.Step(1.0f / 60.0f);
    const auto vertices = Draw(kIconTexture);
    ASSERT_EQ(vertices.size(), 12u) << "the star, then the arrow";
    // The first 6 entries are the star's quad, so the arrow's begin at 6.
    const std::vector<Vertex> arrow(vertices.begin() + 6, vertices.end());
    const Bounds at = BoundsOf(arrow);
    EXPECT_FLOAT_EQ(at.min.x, 500.0f);
    // Y runs from 300 to 320 from the top, without the flip that canvas elements get.
    EXPECT_FLOAT_EQ(at.max.y, 320.0f) << "overlay rectangles are Y down";
    EXPECT_NEAR(Alpha(arrow[0].colour), 128, 1);
    const Bounds uv = BoundsOf(arrow, true);
    EXPECT_FLOAT_EQ(uv.min.y, atlas.Find("arrow")->uvMin.y);
}

}  // namespace
}  // namespace stackfort
