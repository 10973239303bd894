#include "render/UiRenderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <numbers>

#include <imgui.h>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"
#include "render/IconAtlas.h"
#include "render/Prefetch.h"
#include "render/TextLayout.h"

namespace stackfort {
namespace {

// Baked label sizes in pixels; a label uses the smallest that is at least about its size.
constexpr float kFontPixels[] = {18.0f, 36.0f, 72.0f};
constexpr float kLineSpacing = 1.18f;
constexpr int kRadialSegments = 64;
// A light label's dark outline, as a share of the font size: at least a pixel wide, in four
// directions while it is about that thin (the diagonals add nothing one sees), round beyond.
constexpr float kOutlineFraction = 0.055f;
constexpr float kRoundOutlinePixels = 28.0f;

OutlinedGlyphs::Style OutlineFor(float pixels) {
    return {std::max(1.0f, pixels * kOutlineFraction), pixels < kRoundOutlinePixels ? 4 : 8};
}

// How many canvases ahead the gather asks for a canvas, its object, the lists of the object's
// components and children, the children's transforms, and those components and children: each
// step reads only what an earlier one asked for. The object's ancestors, which its world bound
// reads, are asked for one generation a step from kFetchParents on. Most canvases of a crowd are
// dropped at a glance, so the steps are far apart.
constexpr size_t kFetchCanvas = 20, kFetchObject = 16, kFetchLists = 12, kFetchChildren = 8,
                 kFetchParts = 4;
constexpr size_t kFetchParents = 14, kFetchGenerations = 4, kFetchGenerationStep = 2;

// The ancestor `generation` steps above, whose child was asked for earlier.
void PrefetchAncestor(const Transform& transform, size_t generation) {
    const Transform* t = &transform;
    for (size_t i = 0; i < generation && t; ++i)
        t = t->parent();
    if (t) Prefetch(*t);
}

// What a world canvas's first look allows for, in spheres of its rectangle.
constexpr float kCanvasReach = 3.0f;

void PrefetchLists(const GameObject& object) {
    const auto& components = object.components();
    const auto& children = object.transform().children();
    if (!components.empty()) __builtin_prefetch(components.data());
    if (!children.empty()) __builtin_prefetch(children.data());
}

void PrefetchChildren(const GameObject& object) {
    for (const Transform* child : object.transform().children())
        Prefetch(*child);
}

void PrefetchParts(const GameObject& object) {
    for (const auto& component : object.components())
        Prefetch(*component);
    for (const Transform* child : object.transform().children())
        Prefetch(child->gameObject());
}

ImVec2 ToIm(glm::vec2 v) {
    return {v.x, v.y};
}

ImU32 ToColour(glm::vec4 c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a, 0.0f, 1.0f)));
}

float Luminance(glm::vec4 c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Atlas coordinates for a fraction of an icon, given with v up as fills describe it.
glm::vec2 AtlasUv(const AtlasRegion& region, glm::vec2 fraction) {
    return {region.uvMin.x + (region.uvMax.x - region.uvMin.x) * fraction.x,
            region.uvMax.y + (region.uvMin.y - region.uvMax.y) * fraction.y};
}

bool IsShapeSprite(std::string_view sprite) {
    return sprite == "rounded" || sprite == "pill" || sprite == "panel" || sprite == "circle" ||
           sprite == "ring";
}

// World labels that slide under the HUD's panels, or under a window's dimming, crowd what the
// player reads there: once mostly under one, they fade to this share of their alpha.
constexpr float kUnderBackingAlpha = 0.2f;
constexpr float kCoveredShare = 0.5f;  // of the label's rectangle, for it to count as under
constexpr float kLeastBackingAlpha = 0.3f;

// A panel a world label would show through: the HUD's panels and pills, a window's dimming (a
// plain rectangle); not icons, rings or circles (round buttons, the joystick's handle over the
// hero, whose gains show beneath it).
bool IsBacking(const UiImage& image) {
    const bool filled = image.sprite.empty() || image.sprite == "pill" ||
                        image.sprite == "rounded" || image.sprite == "panel";
    return filled && image.DrawColour().a >= kLeastBackingAlpha && image.VisibleFraction() > 0.0f;
}

}  // namespace

bool UiRenderer::Mapping::Map(glm::vec2 canvasPoint, glm::vec2& out) const {
    const glm::vec4 world = canvasToWorld * glm::vec4(canvasPoint, 0.0f, 1.0f);
    glm::vec2 pixels{world};
    if (camera) {
        const glm::vec3 screen = projector.WorldToScreenPoint(glm::vec3(world));
        if (screen.z <= camera->nearClipPlane) return false;
        pixels = glm::vec2(screen);
    }
    out = {pixels.x * pointsPerPixel, (screenSize.y - pixels.y) * pointsPerPixel};
    return true;
}

void UiRenderer::Mapping::FindViewPlanes() {
    const glm::mat4 clip = glm::transpose(projector.projection * projector.view);
    const glm::mat4 view = glm::transpose(projector.view);
    // The screen's far sides in normalised device coordinates, for a screen of another size
    // than the camera's.
    const glm::vec2 far = 2.0f * screenSize / projector.pixelSize - 1.0f;
    viewPlanes = {clip[3] + clip[0], far.x * clip[3] - clip[0], clip[3] + clip[1],
                  far.y * clip[3] - clip[1], view[2] - glm::vec4(0, 0, 0, camera->nearClipPlane)};
    for (glm::vec4& plane : viewPlanes)
        plane /= glm::length(glm::vec3(plane));
}

bool UiRenderer::Mapping::MayShow(const WorldSphere& sphere) const {
    return std::all_of(viewPlanes.begin(), viewPlanes.end(), [&](const glm::vec4& plane) {
        return glm::dot(glm::vec3(plane), sphere.centre) + plane.w >= -sphere.radius;
    });
}

bool UiRenderer::Mapping::OnScreen(glm::vec2 min, glm::vec2 max, float margin) const {
    const glm::vec2 screen = screenSize * pointsPerPixel;
    return max.x >= -margin && max.y >= -margin && min.x <= screen.x + margin &&
           min.y <= screen.y + margin;
}

bool UiRenderer::AddFonts(std::string& error) {
    if (!std::filesystem::exists(kFontFile)) {
        error =
            std::string("the label font is missing: ") + kFontFile + " (install fonts-dejavu-core)";
        return false;
    }
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    fonts_.clear();
    outlines_.clear();
    outlines_.reserve(std::size(kFontPixels));
    for (const float pixels : kFontPixels) {
        ImFontConfig config;
        config.OversampleH = pixels < 30.0f ? 2 : 1;
        config.OversampleV = 1;
        config.SizePixels = pixels;
        ImFont* plain =
            atlas.AddFontFromFileTTF(kFontFile, pixels, &config, atlas.GetGlyphRangesDefault());
        fonts_.push_back(plain);
        outlines_.emplace_back(atlas, *plain, kFontFile, config, OutlineFor(pixels));
    }
    // The outlined glyphs' rooms follow from the plain glyphs' sizes, known once built.
    atlas.Build();
    for (OutlinedGlyphs& outline : outlines_)
        outline.Reserve();
    atlas.Build();
    // The outlines are painted into the atlas's RGBA pixels, which this makes.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    for (OutlinedGlyphs& outline : outlines_)
        outline.Paint();
    return true;
}

void UiRenderer::SetIcons(const IconAtlas& atlas, void* texture) {
    atlas_ = &atlas;
    iconTexture_ = texture;
}

void UiRenderer::Draw(ImDrawList& list, Scene& scene, const Camera* camera, float pointsPerPixel,
                      std::span<const glm::vec2> heldPointers) {
    list_ = &list;
    pixelsPerPoint_ = 1.0f / pointsPerPixel;
    UiSystem& ui = scene.System<UiSystem>();
    pressed_.clear();
    for (const glm::vec2 pointer : heldPointers) {
        const UiGraphic* hit = ui.Raycast(pointer);
        if (const UiButton* button =
                hit ? hit->gameObject().GetComponentInParent<UiButton>() : nullptr)
            pressed_.push_back(button);
    }
    const std::vector<Canvas*> canvases = ui.CanvasesInDrawOrder();

    Mapping mapping;
    mapping.screenSize = ui.screenSize();
    mapping.pointsPerPixel = pointsPerPixel;

    Mapping world = mapping;
    world.camera = camera;
    if (camera) {
        world.projector = camera->Projector();
        world.FindViewPlanes();
    }
    GatherCanvases(canvases, world);
    FindBackings(mapping);
    for (const Gathered& canvas : inWorld_) {
        world.canvasToWorld = canvas.canvasToWorld;
        world.alpha = UnderBacking(canvas.placement) ? kUnderBackingAlpha : 1.0f;
        DrawGraphics({graphics_.data() + canvas.first, canvas.count}, world);
    }
    for (const Gathered& canvas : onScreen_) {
        mapping.canvasToWorld = canvas.canvas->CanvasToWorld();
        DrawGraphics({graphics_.data() + canvas.first, canvas.count}, mapping);
    }
    for (const OverlayDraw& draw : ui.overlay().draws())
        DrawOverlay(draw, pointsPerPixel);
}

// A unit's health bar and the damage numbers over it are canvases of their own: a crowd has
// hundreds, most of them off the screen or showing nothing (full health). Those are left out
// before their graphics are looked for (a world canvas's graphics stay about its rectangle),
// most of those off the screen before their world matrices are composed, and the loop asks
// for the canvases a few steps ahead.
void UiRenderer::GatherCanvases(const std::vector<Canvas*>& canvases, Mapping world) {
    const Camera* camera = world.camera;
    const glm::vec3 eye = camera ? camera->transform().position() : glm::vec3(0.0f);
    onScreen_.clear();
    inWorld_.clear();
    graphics_.clear();
    for (size_t i = 0; i < canvases.size(); ++i) {
        if (i + kFetchCanvas < canvases.size()) Prefetch(*canvases[i + kFetchCanvas]);
        if (i + kFetchObject < canvases.size()) Prefetch(canvases[i + kFetchObject]->gameObject());
        if (i + kFetchLists < canvases.size())
            PrefetchLists(canvases[i + kFetchLists]->gameObject());
        if (i + kFetchChildren < canvases.size())
            PrefetchChildren(canvases[i + kFetchChildren]->gameObject());
        if (i + kFetchParts < canvases.size())
            PrefetchParts(canvases[i + kFetchParts]->gameObject());
        for (size_t g = 1; g <= kFetchGenerations; ++g) {
            const size_t ahead = kFetchParents - (g - 1) * kFetchGenerationStep;
            if (i + ahead < canvases.size()) PrefetchAncestor(canvases[i + ahead]->transform(), g);
        }
        const Canvas* canvas = canvases[i];
        const bool screen = canvas->renderMode == CanvasRenderMode::ScreenSpace;
        if (screen) {
            const size_t first = graphics_.size();
            canvas->AppendGraphicsInDrawOrder(graphics_);
            onScreen_.push_back(
                {canvas, first, graphics_.size() - first, 0.0f, glm::mat4(1.0f), Placement{}});
            continue;
        }
        if (!camera) continue;
        // Place keeps a canvas while its rectangle grown by half its diagonal touches the
        // screen: a sphere of three times the rectangle's holds that with room to spare for
        // perspective, so this first look drops none that Place would keep.
        WorldSphere reach = canvas->WorldBound();
        reach.radius *= kCanvasReach;
        if (!world.MayShow(reach)) continue;
        world.canvasToWorld = canvas->CanvasToWorld();
        Placement placement;
        if (!Place(canvas->rect(), world, placement)) continue;
        const size_t first = graphics_.size();
        canvas->AppendGraphicsInDrawOrder(graphics_);
        if (graphics_.size() == first) continue;
        const float distance = glm::distance(eye, canvas->transform().position());
        inWorld_.push_back(
            {canvas, first, graphics_.size() - first, distance, world.canvasToWorld, placement});
    }
    std::stable_sort(inWorld_.begin(), inWorld_.end(),
                     [](const Gathered& a, const Gathered& b) { return a.distance > b.distance; });
}

void UiRenderer::FindBackings(Mapping mapping) {
    backings_.clear();
    for (const Gathered& canvas : onScreen_) {
        mapping.canvasToWorld = canvas.canvas->CanvasToWorld();
        for (size_t i = canvas.first; i < canvas.first + canvas.count; ++i) {
            const auto* image = dynamic_cast<const UiImage*>(graphics_[i]);
            Placement placement;
            if (image && IsBacking(*image) && Place(image->CanvasRect(), mapping, placement))
                backings_.push_back(placement);
        }
    }
}

// Mostly hidden by one backing: a label that only grazes one still reads.
bool UiRenderer::UnderBacking(const Placement& placement) const {
    const glm::vec2 size = placement.max - placement.min;
    const float area = size.x * size.y;
    return std::any_of(backings_.begin(), backings_.end(), [&](const Placement& backing) {
        const glm::vec2 overlap = glm::max(
            glm::min(placement.max, backing.max) - glm::max(placement.min, backing.min), 0.0f);
        return overlap.x * overlap.y >= kCoveredShare * area && area > 0.0f;
    });
}

void UiRenderer::DrawGraphics(std::span<const UiGraphic* const> graphics, const Mapping& mapping) {
    for (const UiGraphic* graphic : graphics) {
        if (const auto* image = dynamic_cast<const UiImage*>(graphic))
            DrawImage(*image, mapping);
        else if (const auto* text = dynamic_cast<const UiText*>(graphic))
            DrawText(*text, mapping);
    }
}

bool UiRenderer::Place(const UiRect& rect, const Mapping& mapping, Placement& out) const {
    const glm::vec2 corners[4] = {
        rect.min, {rect.max().x, rect.min.y}, rect.max(), {rect.min.x, rect.max().y}};
    for (int i = 0; i < 4; ++i) {
        if (!mapping.Map(corners[i], out.corners[i])) return false;
    }
    out.min = glm::min(glm::min(out.corners[0], out.corners[1]),
                       glm::min(out.corners[2], out.corners[3]));
    out.max = glm::max(glm::max(out.corners[0], out.corners[1]),
                       glm::max(out.corners[2], out.corners[3]));
    // A margin for what is drawn beyond the rectangle: a panel's shadow, a label's outline
    // and overflow.
    if (!mapping.OnScreen(out.min, out.max, 0.5f * glm::length(out.max - out.min))) return false;
    if (rect.size.x > 0.0f)
        out.unitScale = glm::distance(out.corners[0], out.corners[1]) / rect.size.x;
    else if (rect.size.y > 0.0f)
        out.unitScale = glm::distance(out.corners[0], out.corners[3]) / rect.size.y;
    else
        out.unitScale = glm::distance(glm::vec2(0.0f), glm::vec2(mapping.canvasToWorld[0]));
    return true;
}

glm::vec4 UiRenderer::ButtonTint(const UiImage& image, glm::vec4 colour) const {
    const UiButton* button = image.GetComponent<UiButton>();
    if (!button || !button->isActiveAndEnabled()) return colour;
    if (!button->IsInteractable()) return {glm::vec3(colour) * 0.78f, colour.a * 0.5f};
    if (std::find(pressed_.begin(), pressed_.end(), button) != pressed_.end())
        return {glm::vec3(colour) * 0.8f, colour.a};
    return colour;
}

void UiRenderer::DrawImage(const UiImage& image, const Mapping& mapping) {
    glm::vec4 colour = ButtonTint(image, image.DrawColour());
    colour.a *= mapping.alpha;
    if (colour.a <= 0.0f || image.VisibleFraction() <= 0.0f) return;
    const UiRect whole = image.CanvasRect();
    Placement all, shown;
    if (!Place(whole, mapping, all) || !Place(image.FilledPart(whole), mapping, shown)) return;

    const AtlasRegion* icon =
        atlas_ && !image.sprite.empty() ? atlas_->Find(image.sprite) : nullptr;
    const bool radial =
        image.type == ImageType::Filled && image.fillMethod == FillMethod::Radial360;
    if (radial && image.fillAmount() < 1.0f) {
        if (icon) {
            DrawRadial(all, image.fillAmount(), colour, iconTexture_, AtlasUv(*icon, {0, 1}),
                       AtlasUv(*icon, {1, 0}));
        } else {
            const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
            DrawRadial(all, image.fillAmount(), colour, ImGui::GetIO().Fonts->TexID,
                       {white.x, white.y}, {white.x, white.y});
        }
        return;
    }
    if (icon) {
        const glm::vec4 uv = image.FilledUv();
        list_->AddImageQuad(iconTexture_, ToIm(shown.corners[0]), ToIm(shown.corners[1]),
                            ToIm(shown.corners[2]), ToIm(shown.corners[3]),
                            ToIm(AtlasUv(*icon, {uv.x, uv.y})), ToIm(AtlasUv(*icon, {uv.z, uv.y})),
                            ToIm(AtlasUv(*icon, {uv.z, uv.w})), ToIm(AtlasUv(*icon, {uv.x, uv.w})),
                            ToColour(colour));
        return;
    }
    if (!image.sprite.empty() && !IsShapeSprite(image.sprite)) ReportUnknownSprite(image.sprite);
    DrawShape(image.sprite, all, shown, colour);
}

void UiRenderer::DrawShape(std::string_view sprite, const Placement& whole, const Placement& shown,
                           glm::vec4 colour) {
    if (!IsShapeSprite(sprite)) {
        list_->AddQuadFilled(ToIm(shown.corners[0]), ToIm(shown.corners[1]), ToIm(shown.corners[2]),
                             ToIm(shown.corners[3]), ToColour(colour));
        return;
    }
    const glm::vec2 size = whole.max - whole.min;
    const float shortest = std::min(size.x, size.y);
    // A partly filled shape is the whole shape cut at the fill's edge.
    const bool cut = shown.min != whole.min || shown.max != whole.max || !atlas_;
    if (cut) list_->PushClipRect(ToIm(shown.min), ToIm(shown.max), true);
    if (sprite == "circle" || sprite == "ring") {
        // Only without the atlas, whose icons of these names are drawn instead, so always cut.
        const glm::vec2 centre = (whole.min + whole.max) * 0.5f;
        const float radius = shortest * 0.5f;
        if (sprite == "circle")
            list_->AddCircleFilled(ToIm(centre), radius, ToColour(colour));
        else
            list_->AddCircle(ToIm(centre), radius * 0.92f, ToColour(colour), 0, radius * 0.14f);
    } else {
        float rounding = shortest * 0.5f;
        if (sprite == "rounded") rounding = std::min(rounding, 18.0f * whole.unitScale);
        if (sprite == "panel") {
            rounding = std::min(rounding, 32.0f * whole.unitScale);
            const glm::vec2 drop{0.0f, 10.0f * whole.unitScale};
            if (cut) {
                list_->PopClipRect();
                list_->PushClipRect(ToIm(shown.min), ToIm(shown.max + drop * 2.0f), true);
            }
            DrawRoundedRect(whole.min + drop, whole.max + drop, rounding,
                            ToColour({0.05f, 0.04f, 0.12f, 0.25f * colour.a}));
        }
        DrawRoundedRect(whole.min, whole.max, rounding, ToColour(colour));
    }
    if (cut) list_->PopClipRect();
}

// Up to nine slices of a disc baked about the corners' size: a few quads where ImGui's path
// takes about a hundred triangles, with the same soft edge. They reach half a pixel beyond the
// rectangle, where the disc's edge fades out.
void UiRenderer::DrawRoundedRect(glm::vec2 min, glm::vec2 max, float rounding, ImU32 colour) {
    if (!atlas_) {
        list_->AddRectFilled(ToIm(min), ToIm(max), colour, rounding);
        return;
    }
    // ImGui's own limit, which the shapes were drawn with: half the shorter side, less a point.
    rounding = std::min(rounding, std::min(max.x - min.x, max.y - min.y) * 0.5f - 1.0f);
    if (rounding < 0.5f) {
        list_->AddRectFilled(ToIm(min), ToIm(max), colour);
        return;
    }
    const AtlasDisc& disc = atlas_->Disc(rounding * pixelsPerPoint_);
    const float fade = 0.5f / pixelsPerPoint_;
    const glm::vec2 reach = disc.radius * (rounding + fade) / rounding;
    const float xs[4] = {min.x - fade, min.x + rounding, max.x - rounding, max.x + fade};
    const float ys[4] = {min.y - fade, min.y + rounding, max.y - rounding, max.y + fade};
    const float us[4] = {disc.centre.x - reach.x, disc.centre.x, disc.centre.x,
                         disc.centre.x + reach.x};
    const float vs[4] = {disc.centre.y - reach.y, disc.centre.y, disc.centre.y,
                         disc.centre.y + reach.y};
    list_->PushTextureID(iconTexture_);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (xs[column + 1] <= xs[column] || ys[row + 1] <= ys[row]) continue;
            list_->PrimReserve(6, 4);
            list_->PrimRectUV({xs[column], ys[row]}, {xs[column + 1], ys[row + 1]},
                              {us[column], vs[row]}, {us[column + 1], vs[row + 1]}, colour);
        }
    }
    list_->PopTextureID();
}

// A pie clockwise from the top, reaching the rectangle's edges.
void UiRenderer::DrawRadial(const Placement& whole, float amount, glm::vec4 colour, void* texture,
                            glm::vec2 uvMin, glm::vec2 uvMax) {
    const glm::vec2 centre = (whole.min + whole.max) * 0.5f;
    const glm::vec2 half = glm::max((whole.max - whole.min) * 0.5f, glm::vec2(1e-3f));
    const int segments = std::max(2, static_cast<int>(std::ceil(amount * kRadialSegments)));
    const ImU32 col = ToColour(colour);
    auto uvAt = [&](glm::vec2 p) {
        const glm::vec2 f = (p - whole.min) / (half * 2.0f);
        return uvMin + (uvMax - uvMin) * f;
    };
    list_->PushTextureID(texture);
    list_->PrimReserve(segments * 3, segments + 2);
    const auto first = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    list_->PrimWriteVtx(ToIm(centre), ToIm(uvAt(centre)), col);
    for (int i = 0; i <= segments; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * amount * i / segments;
        const glm::vec2 direction{std::sin(angle), -std::cos(angle)};
        const float reach =
            1.0f / std::max(std::abs(direction.x) / half.x, std::abs(direction.y) / half.y);
        const glm::vec2 p = centre + direction * reach;
        list_->PrimWriteVtx(ToIm(p), ToIm(uvAt(p)), col);
    }
    for (int i = 0; i < segments; ++i) {
        list_->PrimWriteIdx(first);
        list_->PrimWriteIdx(static_cast<ImDrawIdx>(first + 1 + i));
        list_->PrimWriteIdx(static_cast<ImDrawIdx>(first + 2 + i));
    }
    list_->PopTextureID();
}

void UiRenderer::DrawText(const UiText& text, const Mapping& mapping) {
    glm::vec4 colour = text.DrawColour();
    colour.a *= mapping.alpha;
    if (colour.a <= 0.0f || text.text().empty()) return;
    Placement box;
    if (!Place(text.CanvasRect(), mapping, box)) return;
    const float size = text.fontSize * box.unitScale;
    if (size < 2.0f) return;
    // Light labels get a dark outline so they read over sky, grass and sand alike.
    const bool outlined = Luminance(colour) > 0.5f;
    const int baked = FontFor(size);
    if (baked < 0) return;
    ImFont* font = fonts_[baked];
    ImFont* drawn = outlined ? &outlines_[baked].font() : font;

    const auto measure = [&](std::string_view s) {
        return font->CalcTextSizeA(size, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
    };
    const std::vector<TextLine> lines =
        TextLayout::Lay(text.runs(), size, box.max.x - box.min.x, measure);
    const float lineHeight = size * kLineSpacing;
    const float height = lineHeight * lines.size();
    const int alignment = static_cast<int>(text.alignment);
    const int column = alignment % 3, row = alignment / 3;  // left/centre/right, top/middle/bottom
    float y = row == 0   ? box.min.y
              : row == 1 ? (box.min.y + box.max.y - height) * 0.5f
                         : box.max.y - height;

    const ImU32 main = ToColour(outlined ? outlines_[baked].LabelColour(colour) : colour);
    for (const TextLine& line : lines) {
        const float x = column == 0   ? box.min.x
                        : column == 1 ? (box.min.x + box.max.x - line.width) * 0.5f
                                      : box.max.x - line.width;
        const float top = y + (lineHeight - size) * 0.5f;
        for (const PlacedPiece& piece : line.pieces) {
            const ImVec2 at{x + piece.x, top};
            if (piece.kind == TextRun::Kind::Text) {
                list_->AddText(drawn, size, at, main, piece.text.data(),
                               piece.text.data() + piece.text.size());
                continue;
            }
            const std::string_view name =
                IconAtlas::InlineSpriteName(text.spriteSheet, piece.sprite);
            const AtlasRegion* icon = atlas_ && !name.empty() ? atlas_->Find(name) : nullptr;
            if (!icon) continue;
            list_->AddImage(iconTexture_, at, {at.x + size, at.y + size}, ToIm(icon->uvMin),
                            ToIm(icon->uvMax), ToColour({1.0f, 1.0f, 1.0f, colour.a}));
        }
        y += lineHeight;
    }
}

void UiRenderer::DrawOverlay(const OverlayDraw& draw, float pointsPerPixel) {
    const glm::vec2 corners[4] = {draw.rect.min,
                                  {draw.rect.max().x, draw.rect.min.y},
                                  draw.rect.max(),
                                  {draw.rect.min.x, draw.rect.max().y}};
    ImVec2 points[4];
    for (int i = 0; i < 4; ++i) {
        const glm::vec4 p = draw.matrix * glm::vec4(corners[i], 0.0f, 1.0f);
        points[i] = {p.x * pointsPerPixel, p.y * pointsPerPixel};
    }
    const AtlasRegion* icon =
        atlas_ && !draw.texture.empty() ? atlas_->Find(draw.texture) : nullptr;
    if (!icon) {
        if (!draw.texture.empty()) ReportUnknownSprite(draw.texture);
        list_->AddQuadFilled(points[0], points[1], points[2], points[3], ToColour(draw.colour));
        return;
    }
    // Overlay rectangles are Y down: their min corner is the icon's top left.
    list_->AddImageQuad(iconTexture_, points[0], points[1], points[2], points[3], ToIm(icon->uvMin),
                        {icon->uvMax.x, icon->uvMin.y}, ToIm(icon->uvMax),
                        {icon->uvMin.x, icon->uvMax.y}, ToColour(draw.colour));
}

int UiRenderer::FontFor(float points) const {
    const float pixels = points * pixelsPerPoint_;
    for (size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i]->FontSize >= pixels * 0.9f) return static_cast<int>(i);
    }
    return static_cast<int>(fonts_.size()) - 1;
}

void UiRenderer::ReportUnknownSprite(std::string_view name) {
    if (reported_.contains(name)) return;
    reported_.emplace(name);
    LogWarning("UiRenderer", "no sprite named \"{}\"; drawing a plain rectangle", name);
}

}  // namespace stackfort
