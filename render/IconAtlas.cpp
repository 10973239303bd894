/*
 * Paints a set of icons and white discs into one texture when constructed, from shapes described
 * in code, and tells callers where each one lies. A Shape is a function giving the signed distance
 * from a point to an outline, negative inside, and an icon is a list of coloured shapes, the first
 * one lowest. The constructor walks the cells of a grid, has PaintIcon or PaintDisc fill each, and
 * keeps the texture coordinates in regions_ by name or in discs_ by size. Find and Disc look these
 * up later. The recipe table supplies the names and sets the order of the cells.
 */
#include "render/IconAtlas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace stackfort {
namespace {

// ---- Shapes as signed distances, in icon units: the cell spans [-1, 1] with y up. ----

using Shape = std::function<float(glm::vec2)>;

Shape Circle(glm::vec2 centre, float radius) {
    return [=](glm::vec2 p) { return glm::length(p - centre) - radius; };
}

// `half` is the full half-size with the rounding included: the box is shrunk by `rounding`,
// measured, then grown back. With half 0.5 and rounding 0.1, a point 0.6 to the right of the
// centre has q.x = 0.2 and a distance of 0.2 - 0.1 = 0.1. The rounding must not exceed the smaller
// half-size.
Shape Box(glm::vec2 centre, glm::vec2 half, float rounding = 0.0f) {
    return [=](glm::vec2 p) {
        const glm::vec2 q = glm::abs(p - centre) - half + rounding;
        return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - rounding;
    };
}

// A thick line with round ends. `h` is how far along the line the nearest point lies, clamped so
// that points past an end measure to that end. The two ends must differ, or the division is 0 / 0.
Shape Segment(glm::vec2 a, glm::vec2 b, float radius) {
    return [=](glm::vec2 p) {
        const glm::vec2 pa = p - a, ba = b - a;
        const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
        return glm::length(pa - ba * h) - radius;
    };
}

// Any simple polygon, convex or not.
Shape Polygon(std::vector<glm::vec2> v) {
    // Takes the points in either winding order and closes the outline from the last to the first.
    // Neighbouring points must differ, since each edge's squared length is a divisor. Distances
    // stay squared in the loop, so one square root at the end is enough.
    return [v = std::move(v)](glm::vec2 p) {
        float nearest = glm::dot(p - v[0], p - v[0]);
        float sign = 1.0f;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const glm::vec2 e = v[j] - v[i], w = p - v[i];
            const glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
            nearest = std::min(nearest, glm::dot(b, b));
            // Flips the sign for each edge that a ray from p towards +x crosses, so an odd number
            // of crossings means inside. The first test covers edges running up from v[i] to v[j],
            // the second those running down. One end of the height range is inclusive and the
            // other is not, so a ray through a corner does not count it twice.
            const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
        }
        return sign * std::sqrt(nearest);
    };
}

// The width is centred on the radius: radius 0.38 and width 0.16 fill the band from 0.30 to 0.46.
Shape Ring(glm::vec2 centre, float radius, float width) {
    return [=](glm::vec2 p) { return std::abs(glm::length(p - centre) - radius) - width * 0.5f; };
}

// Gives one silhouette with no seam where the parts overlap. The result holds copies of both
// shapes, so the arguments need not outlive the call.
Shape Union(Shape a, Shape b) {
    return [=](glm::vec2 p) { return std::min(a(p), b(p)); };
}

// The edge is exact, but outside a corner the larger distance is less than the true one, so a rim
// grown from it comes out pointed there, not round.
Shape Intersect(Shape a, Shape b) {
    return [=](glm::vec2 p) { return std::max(a(p), b(p)); };
}

// The part of a shape above the line y = height.
Shape Above(Shape a, float height) {
    // The second shape is a half-plane: height - p.y is negative, that is inside, where p.y is
    // greater than height.
    return Intersect(std::move(a), [=](glm::vec2 p) { return height - p.y; });
}

// ---- Painting ----

struct Layer {
    // Layers are painted in list order, so a later one hides what it covers of an earlier one.
    Shape shape;
    glm::vec4 colour;
};

struct IconStyle {
    bool outlined = true;  // a dark rim and a soft drop shadow, as game icons have
};

constexpr glm::vec4 kOutline{0.13f, 0.11f, 0.16f, 1.0f};
constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kOutlineWidth = 0.075f;

// Blends colours whose rgb is not multiplied by alpha, hence the division by the resulting alpha.
// White at coverage 0.5 over nothing gives white with alpha 0.5, not grey; over opaque black it
// gives mid-grey with alpha 1.
glm::vec4 Over(glm::vec4 below, glm::vec4 above, float coverage) {
    const float a = above.a * coverage;
    const float outA = a + below.a * (1.0f - a);
    // Nothing on either side: the division below would be 0 / 0.
    if (outA <= 0.0f) return glm::vec4(0.0f);
    const glm::vec3 rgb = (glm::vec3(above) * a + glm::vec3(below) * below.a * (1.0f - a)) / outA;
    return {rgb, outA};
}

// Softens an edge over one pixel: 0.5 on the edge itself, 1 from half a pixel inside and 0 from
// half a pixel outside. Both arguments must be in the same unit; PaintIcon passes icon units,
// PaintDisc texels.
float Coverage(float distance, float pixel) {
    return std::clamp(0.5f - distance / pixel, 0.0f, 1.0f);
}

// Each layer's distance is computed once per pixel; the rim and the shadow reuse their union,
// the shadow read a few pixels away.
void PaintIcon(Image& atlas, int cellX, int cellY, const std::vector<Layer>& layers,
               IconStyle style) {
    constexpr int kSize = IconAtlas::kCellSize;
    constexpr int kShadowX = -2, kShadowY = 4;  // the shadow falls right and down, in pixels
    // The cell is 2 icon units wide, so this is the size of one pixel in those units.
    const float pixel = 2.0f / kSize;
    std::vector<float> distances(layers.size() * kSize * kSize);
    std::vector<float> outline(kSize * kSize);
    // This pass has to finish before any painting, because the shadow of a pixel reads the outline
    // at another one.
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Samples at the pixel's centre. Rows run downwards in the image while y runs up in
            // the icon, so row 0 lies near y = 1.
            const glm::vec2 p{(x + 0.5f) * pixel - 1.0f, 1.0f - (y + 0.5f) * pixel};
            float nearest = 1e9f;
            for (size_t i = 0; i < layers.size(); ++i) {
                const float d = layers[i].shape(p);
                distances[(y * kSize + x) * layers.size() + i] = d;
                nearest = std::min(nearest, d);
            }
            // Subtracting the width grows the joined shape by that much on every side, which makes
            // the rim's outer edge.
            outline[y * kSize + x] = nearest - kOutlineWidth;
        }
    }
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            glm::vec4 colour(0.0f);
            if (style.outlined) {
                // Looks back against the shadow's direction: pixel (10, 10) reads the outline at
                // (8, 6), so the shadow lands 2 pixels right and 4 down. At the cell's border the
                // clamp repeats the outermost sample.
                const int sx = std::clamp(x + kShadowX, 0, kSize - 1);
                const int sy = std::clamp(y - kShadowY, 0, kSize - 1);
                const float shadow = outline[sy * kSize + sx];
                // Divides by 0.12 where Coverage divides by a pixel, so the shadow fades from full
                // to nothing between 0.06 inside and 0.06 outside the outline.
                colour = Over(colour, {0, 0, 0, 0.3f}, std::clamp(0.5f - shadow / 0.12f, 0.f, 1.f));
                // Fills the whole outline, not just a band. The layers cover its middle, and their
                // soft edges blend into the dark rim rather than into what lies behind the icon.
                colour = Over(colour, kOutline, Coverage(outline[y * kSize + x], pixel));
            }
            for (size_t i = 0; i < layers.size(); ++i) {
                const float d = distances[(y * kSize + x) * layers.size() + i];
                colour = Over(colour, layers[i].colour, Coverage(d, pixel));
            }
            uint8_t* out = atlas.Pixel(cellX * kSize + x, cellY * kSize + y);
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>(std::lround(std::clamp(colour[c], 0.0f, 1.0f) * 255));
        }
    }
}

glm::vec4 Rgb(float r, float g, float b, float a = 1.0f) {
    return {r, g, b, a};
}

// ---- The icons ----

std::vector<Layer> Coin() {
    // The inner disc sits 0.03 higher than the outer one, so the darker edge is 0.17 wide at the
    // bottom and 0.11 at the top, which gives the coin its thickness.
    return {{Circle({0, 0}, 0.86f), Rgb(0.93f, 0.62f, 0.1f)},
            {Circle({0, 0.03f}, 0.72f), Rgb(1.0f, 0.8f, 0.2f)},
            {Ring({0, 0.03f}, 0.56f, 0.07f), Rgb(0.93f, 0.64f, 0.12f)},
            {Box({0, 0.03f}, {0.11f, 0.3f}, 0.08f), Rgb(0.93f, 0.64f, 0.12f)},
            {Circle({-0.38f, 0.42f}, 0.11f), Rgb(1.0f, 1.0f, 0.9f, 0.8f)}};
}

std::vector<Layer> Resource() {
    // Three facets meeting at (0, 0.12) lie over the full outline, and the base colour left
    // showing at the lower left and right makes two more.
    return {{Polygon({{0, 0.92f}, {0.6f, 0.35f}, {0.42f, -0.8f}, {-0.42f, -0.8f}, {-0.6f, 0.35f}}),
             Rgb(0.25f, 0.62f, 0.98f)},
            {Polygon({{0, 0.92f}, {0.6f, 0.35f}, {0, 0.12f}}), Rgb(0.62f, 0.88f, 1.0f)},
            {Polygon({{0, 0.92f}, {0, 0.12f}, {-0.6f, 0.35f}}), Rgb(0.42f, 0.76f, 1.0f)},
            {Polygon({{0, 0.12f}, {0.42f, -0.8f}, {-0.42f, -0.8f}}), Rgb(0.16f, 0.45f, 0.86f)}};
}

std::vector<Layer> Building() {
    // The walls reach up to 0.14 and the roof starts at 0.08, so the overlap leaves no gap between
    // them.
    return {{Box({0, -0.32f}, {0.62f, 0.46f}), Rgb(0.98f, 0.9f, 0.74f)},
            {Polygon({{-0.84f, 0.08f}, {0.84f, 0.08f}, {0, 0.86f}}), Rgb(0.88f, 0.3f, 0.24f)},
            {Box({0, -0.52f}, {0.16f, 0.26f}, 0.04f), Rgb(0.55f, 0.33f, 0.18f)},
            {Box({-0.38f, -0.2f}, {0.12f, 0.12f}, 0.02f), Rgb(0.55f, 0.8f, 0.95f)},
            {Box({0.38f, -0.2f}, {0.12f, 0.12f}, 0.02f), Rgb(0.55f, 0.8f, 0.95f)}};
}

std::vector<Layer> Arrow() {
    return {{Union(Polygon({{-0.72f, 0.05f}, {0.72f, 0.05f}, {0, 0.86f}}),
                   Box({0, -0.38f}, {0.26f, 0.5f}, 0.06f)),
             kWhite}};
}

std::vector<Layer> Heart() {
    // The triangle's upper corners, at x = 0.74, lie close to where the circles' outer edges pass
    // that height (about 0.73), so the sides run on almost smoothly.
    return {{Union(Union(Circle({-0.34f, 0.26f}, 0.42f), Circle({0.34f, 0.26f}, 0.42f)),
                   Polygon({{-0.74f, 0.1f}, {0, -0.82f}, {0.74f, 0.1f}})),
             Rgb(0.95f, 0.26f, 0.32f)},
            {Circle({-0.4f, 0.36f}, 0.13f), Rgb(1.0f, 0.7f, 0.72f)}};
}

std::vector<glm::vec2> StarPoints(float outer, float inner) {
    std::vector<glm::vec2> points;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, the first straight up, with tips at even indices and
        // notches at odd ones.
        const float angle = std::numbers::pi_v<float> * (0.5f + i * 0.2f);
        const float r = i % 2 == 0 ? outer : inner;
        // A star reaches further above its centre than below, so it is moved down a little: with
        // an outer radius of 0.92 it spans about -0.79 to 0.87.
        points.push_back({r * std::cos(angle), r * std::sin(angle) - 0.05f});
    }
    return points;
}

std::vector<Layer> Star() {
    return {{Polygon(StarPoints(0.92f, 0.42f)), Rgb(1.0f, 0.8f, 0.18f)},
            {Polygon(StarPoints(0.6f, 0.27f)), Rgb(1.0f, 0.9f, 0.45f)}};
}

std::vector<Layer> Lock() {
    // The shackle is a whole ring; the body, painted after it, hides everything below y = 0.1.
    return {{Ring({0, 0.22f}, 0.38f, 0.16f), Rgb(0.72f, 0.74f, 0.78f)},
            {Box({0, -0.35f}, {0.6f, 0.45f}, 0.12f), Rgb(0.98f, 0.74f, 0.2f)},
            {Union(Circle({0, -0.25f}, 0.12f), Box({0, -0.45f}, {0.05f, 0.16f})),
             Rgb(0.45f, 0.3f, 0.1f)}};
}

std::vector<Layer> Check() {
    // Both strokes end at the same point, where their round ends form the bend.
    return {{Union(Segment({-0.62f, 0.02f}, {-0.18f, -0.48f}, 0.16f),
                   Segment({-0.18f, -0.48f}, {0.66f, 0.56f}, 0.16f)),
             kWhite}};
}

std::vector<Layer> Close() {
    return {{Union(Segment({-0.56f, -0.56f}, {0.56f, 0.56f}, 0.17f),
                   Segment({-0.56f, 0.56f}, {0.56f, -0.56f}, 0.17f)),
             kWhite}};
}

std::vector<Layer> Pause() {
    return {{Union(Box({-0.32f, 0}, {0.17f, 0.62f}, 0.08f), Box({0.32f, 0}, {0.17f, 0.62f}, 0.08f)),
             kWhite}};
}

std::vector<Layer> Video() {
    return {{Box({0, 0}, {0.82f, 0.62f}, 0.2f), Rgb(0.58f, 0.36f, 0.96f)},
            {Polygon({{-0.24f, 0.34f}, {-0.24f, -0.34f}, {0.38f, 0}}), kWhite}};
}

std::vector<Layer> Hammer() {
    return {{Segment({-0.55f, -0.65f}, {0.18f, 0.22f}, 0.1f), Rgb(0.66f, 0.42f, 0.22f)},
            {Polygon({{-0.1f, 0.62f}, {0.3f, 0.88f}, {0.82f, 0.28f}, {0.42f, 0.02f}}),
             Rgb(0.6f, 0.64f, 0.7f)}};
}

std::vector<Layer> Sword() {
    // The second polygon is the blade's right half again in a darker shade, which leaves a ridge
    // down the middle. Its points must follow those of the first.
    return {
        {Polygon({{-0.11f, -0.22f}, {0.11f, -0.22f}, {0.11f, 0.6f}, {0, 0.88f}, {-0.11f, 0.6f}}),
         Rgb(0.86f, 0.9f, 0.95f)},
        {Polygon({{0, -0.22f}, {0.11f, -0.22f}, {0.11f, 0.6f}, {0, 0.88f}}),
         Rgb(0.7f, 0.76f, 0.84f)},
        {Box({0, -0.3f}, {0.4f, 0.08f}, 0.04f), Rgb(0.95f, 0.72f, 0.2f)},
        {Box({0, -0.58f}, {0.08f, 0.22f}, 0.03f), Rgb(0.5f, 0.32f, 0.18f)},
        {Circle({0, -0.84f}, 0.1f), Rgb(0.95f, 0.72f, 0.2f)}};
}

std::vector<Layer> Shield() {
    const std::vector<glm::vec2> outline{{0, 0.86f},  {0.74f, 0.58f},   {0.62f, -0.22f},
                                         {0, -0.88f}, {-0.62f, -0.22f}, {-0.74f, 0.58f}};
    // The second polygon repeats the right half of `outline`, so the two have to be changed
    // together.
    return {{Polygon(outline), Rgb(0.26f, 0.5f, 0.92f)},
            {Polygon({{0, 0.86f}, {0.74f, 0.58f}, {0.62f, -0.22f}, {0, -0.88f}}),
             Rgb(0.36f, 0.62f, 1.0f)}};
}

// ---- Unit kinds ----

std::vector<Layer> MeleeSoldier() {
    // A sword on the diagonal: each part mirrors itself across the line y = x.
    return {
        {Polygon({{-0.34f, -0.2f}, {0.62f, 0.76f}, {0.8f, 0.8f}, {0.76f, 0.62f}, {-0.2f, -0.34f}}),
         Rgb(0.86f, 0.9f, 0.95f)},
        {Segment({-0.5f, -0.04f}, {-0.04f, -0.5f}, 0.07f), Rgb(0.95f, 0.72f, 0.2f)},
        {Segment({-0.3f, -0.3f}, {-0.62f, -0.62f}, 0.07f), Rgb(0.5f, 0.32f, 0.18f)},
        {Circle({-0.68f, -0.68f}, 0.1f), Rgb(0.95f, 0.72f, 0.2f)}};
}

std::vector<Layer> Soldier() {
    // The helmet is a circle cut flat at y = 0.16, and the brim, from 0.13 to 0.23, covers the
    // cut.
    return {{Box({0, -0.66f}, {0.56f, 0.3f}, 0.22f), Rgb(0.36f, 0.56f, 0.3f)},
            {Circle({0, 0.06f}, 0.44f), Rgb(1.0f, 0.8f, 0.62f)},
            {Above(Circle({0, 0.12f}, 0.54f), 0.16f), Rgb(0.3f, 0.48f, 0.26f)},
            {Box({0, 0.18f}, {0.6f, 0.05f}, 0.04f), Rgb(0.24f, 0.4f, 0.2f)}};
}

std::vector<Layer> Sniper() {
    const glm::vec4 red = Rgb(0.92f, 0.22f, 0.22f);
    return {{Ring({0, 0}, 0.6f, 0.14f), red},
            {Segment({0, 0.8f}, {0, 0.3f}, 0.06f), red},
            {Segment({0, -0.8f}, {0, -0.3f}, 0.06f), red},
            {Segment({0.8f, 0}, {0.3f, 0}, 0.06f), red},
            {Segment({-0.8f, 0}, {-0.3f, 0}, 0.06f), red},
            {Circle({0, 0}, 0.1f), red}};
}

std::vector<Layer> RocketScientist() {
    return {{Circle({0, -0.72f}, 0.2f), Rgb(1.0f, 0.62f, 0.15f)},
            {Polygon({{-0.2f, -0.2f}, {-0.5f, -0.62f}, {-0.2f, -0.5f}}), Rgb(0.88f, 0.26f, 0.24f)},
            {Polygon({{0.2f, -0.2f}, {0.2f, -0.5f}, {0.5f, -0.62f}}), Rgb(0.88f, 0.26f, 0.24f)},
            {Box({0, -0.05f}, {0.22f, 0.52f}, 0.1f), Rgb(0.94f, 0.95f, 0.97f)},
            {Polygon({{-0.22f, 0.4f}, {0.22f, 0.4f}, {0, 0.9f}}), Rgb(0.88f, 0.26f, 0.24f)},
            {Circle({0, 0.12f}, 0.1f), Rgb(0.4f, 0.72f, 0.95f)}};
}

std::vector<Layer> Tank() {
    // The barrel comes before the turret box, which hides the barrel's inner end.
    return {{Box({0, -0.46f}, {0.82f, 0.2f}, 0.18f), Rgb(0.26f, 0.28f, 0.3f)},
            {Box({0, -0.16f}, {0.68f, 0.17f}, 0.04f), Rgb(0.4f, 0.55f, 0.28f)},
            {Segment({0.1f, 0.16f}, {0.86f, 0.3f}, 0.07f), Rgb(0.32f, 0.44f, 0.22f)},
            {Box({-0.08f, 0.14f}, {0.32f, 0.17f}, 0.1f), Rgb(0.45f, 0.6f, 0.32f)},
            {Circle({-0.52f, -0.46f}, 0.09f), Rgb(0.55f, 0.56f, 0.58f)},
            {Circle({0, -0.46f}, 0.09f), Rgb(0.55f, 0.56f, 0.58f)},
            {Circle({0.52f, -0.46f}, 0.09f), Rgb(0.55f, 0.56f, 0.58f)}};
}

std::vector<Layer> Hummer() {
    return {{Polygon({{-0.48f, 0.06f}, {0.32f, 0.06f}, {0.16f, 0.46f}, {-0.42f, 0.46f}}),
             Rgb(0.8f, 0.7f, 0.46f)},
            {Polygon({{-0.36f, 0.12f}, {0.22f, 0.12f}, {0.11f, 0.38f}, {-0.32f, 0.38f}}),
             Rgb(0.6f, 0.84f, 0.96f)},
            {Box({0, -0.16f}, {0.84f, 0.24f}, 0.08f), Rgb(0.86f, 0.76f, 0.5f)},
            {Circle({-0.5f, -0.44f}, 0.24f), Rgb(0.2f, 0.2f, 0.22f)},
            {Circle({0.5f, -0.44f}, 0.24f), Rgb(0.2f, 0.2f, 0.22f)},
            {Circle({-0.5f, -0.44f}, 0.1f), Rgb(0.62f, 0.62f, 0.64f)},
            {Circle({0.5f, -0.44f}, 0.1f), Rgb(0.62f, 0.62f, 0.64f)}};
}

std::vector<Layer> MovementTurret() {
    // The barrel starts inside the dome and is painted first, so it seems to come out of it.
    return {{Segment({0.05f, 0.0f}, {0.82f, 0.46f}, 0.08f), Rgb(0.42f, 0.44f, 0.48f)},
            {Above(Circle({0, -0.28f}, 0.46f), -0.28f), Rgb(0.62f, 0.66f, 0.72f)},
            {Box({0, -0.44f}, {0.66f, 0.16f}, 0.06f), Rgb(0.5f, 0.54f, 0.6f)},
            {Circle({-0.42f, -0.64f}, 0.17f), Rgb(0.2f, 0.2f, 0.22f)},
            {Circle({0.42f, -0.64f}, 0.17f), Rgb(0.2f, 0.2f, 0.22f)}};
}

std::vector<Layer> Airplane() {
    const glm::vec4 body = Rgb(0.78f, 0.84f, 0.9f);
    // The wings and the tail are single outlines with a notch at the middle, and the fuselage is
    // painted over both.
    return {{Polygon({{0, 0.36f},
                      {0.92f, -0.1f},
                      {0.92f, -0.26f},
                      {0, -0.06f},
                      {-0.92f, -0.26f},
                      {-0.92f, -0.1f}}),
             Rgb(0.6f, 0.68f, 0.78f)},
            {Polygon({{0, -0.5f},
                      {0.36f, -0.74f},
                      {0.36f, -0.84f},
                      {0, -0.74f},
                      {-0.36f, -0.84f},
                      {-0.36f, -0.74f}}),
             Rgb(0.6f, 0.68f, 0.78f)},
            {Segment({0, -0.72f}, {0, 0.72f}, 0.14f), body},
            {Circle({0, 0.5f}, 0.07f), Rgb(0.3f, 0.55f, 0.85f)}};
}

std::vector<Layer> Helicopter() {
    const glm::vec4 olive = Rgb(0.46f, 0.56f, 0.32f);
    // No strut joins the skid to the body. The gap is 0.09 at its narrowest, less than two rim
    // widths (0.15), so the dark rims meet and hold them together.
    return {{Segment({-0.1f, 0.2f}, {-0.1f, 0.52f}, 0.05f), Rgb(0.3f, 0.3f, 0.32f)},
            {Segment({-0.86f, 0.54f}, {0.66f, 0.54f}, 0.05f), Rgb(0.3f, 0.3f, 0.32f)},
            {Segment({-0.5f, -0.68f}, {0.28f, -0.68f}, 0.05f), Rgb(0.3f, 0.3f, 0.32f)},
            {Segment({0.2f, -0.04f}, {0.86f, 0.16f}, 0.09f), olive},
            {Circle({-0.12f, -0.12f}, 0.42f), olive},
            {Circle({-0.3f, -0.02f}, 0.17f), Rgb(0.6f, 0.84f, 0.96f)}};
}

// A fixed gun: a plinth, a domed head and one long barrel, no wheels.
std::vector<Layer> Turret() {
    return {{Segment({0.1f, 0.02f}, {0.86f, 0.5f}, 0.09f), Rgb(0.2f, 0.27f, 0.38f)},
            {Circle({0.88f, 0.51f}, 0.12f), Rgb(0.2f, 0.27f, 0.38f)},
            {Above(Circle({0, -0.28f}, 0.5f), -0.3f), Rgb(0.31f, 0.53f, 0.8f)},
            {Polygon({{-0.74f, -0.86f}, {0.74f, -0.86f}, {0.56f, -0.32f}, {-0.56f, -0.32f}}),
             Rgb(0.55f, 0.6f, 0.67f)}};
}

std::vector<Layer> PlainCircle() {
    // Drawn without a rim, so the 0.06 left to the cell's edge is room for the soft edge.
    return {{Circle({0, 0}, 0.94f), kWhite}};
}

std::vector<Layer> PlainRing() {
    return {{Ring({0, 0}, 0.84f, 0.14f), kWhite}};
}

// `layers` is a function, not a list, so the shapes exist only while their cell is being painted.
struct IconRecipe {
    std::string_view name;
    std::vector<Layer> (*layers)();
    IconStyle style;
};

// The position here decides an icon's cell. Names must be unique, since a repeated one would
// overwrite the earlier region, and they are matched with case. The array's size has to equal the
// number of entries: a spare one would hold a null function that the constructor calls.
const std::array<IconRecipe, 26> kRecipes{{
    {"coin", Coin, {}},
    {"resource", Resource, {}},
    {"building", Building, {}},
    {"arrow", Arrow, {}},
    {"circle", PlainCircle, {false}},
    {"ring", PlainRing, {false}},
    {"heart", Heart, {}},
    {"star", Star, {}},
    {"lock", Lock, {}},
    {"check", Check, {}},
    {"close", Close, {}},
    {"pause", Pause, {}},
    {"video", Video, {}},
    {"hammer", Hammer, {}},
    {"shield", Shield, {}},
    {"sword", Sword, {}},
    {"MeleeSoldier", MeleeSoldier, {}},
    {"Soldier", Soldier, {}},
    {"Sniper", Sniper, {}},
    {"RocketScientist", RocketScientist, {}},
    {"Tank", Tank, {}},
    {"Hummer", Hummer, {}},
    {"MovementTurret", MovementTurret, {}},
    {"Airplane", Airplane, {}},
    {"Helicopter", Helicopter, {}},
    {"turret", Turret, {}},
}};

// Radii in texels, a factor of about the square root of two apart: a disc drawn at the size
// nearest its own has an edge from 0.84 to 1.19 pixels soft.
constexpr std::array<float, 7> kDiscRadii{8.0f, 11.3f, 16.0f, 22.6f, 32.0f, 45.2f, 60.0f};

// White all over, so filtering at the edge never darkens it; only the alpha holds the disc.
void PaintDisc(Image& atlas, int cellX, int cellY, float radius) {
    constexpr int kSize = IconAtlas::kCellSize;
    const glm::vec2 centre{kSize * 0.5f};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Measured in texels, unlike the icons, so a pixel is 1 in the Coverage call below.
            const float d = glm::length(glm::vec2(x + 0.5f, y + 0.5f) - centre) - radius;
            uint8_t* out = atlas.Pixel(cellX * kSize + x, cellY * kSize + y);
            out[0] = out[1] = out[2] = 255;
            out[3] = static_cast<uint8_t>(std::lround(Coverage(d, 1.0f) * 255));
        }
    }
}

// Has to stay below kRecipes, as objects in one source file that are initialised at run time are
// set up in order of definition.
const std::array<std::string_view, kRecipes.size()> kNames = [] {
    std::array<std::string_view, kRecipes.size()> names{};
    for (size_t i = 0; i < kRecipes.size(); ++i)
        names[i] = kRecipes[i].name;
    return names;
}();

}  // namespace

IconAtlas::IconAtlas() {
    const size_t cells = kRecipes.size() + kDiscRadii.size();
    // Rounds up, so a partly filled last row still gets its space: 33 cells in 8 columns would
    // need (33 + 7) / 8 = 5 rows.
    const int rows = static_cast<int>((cells + kColumns - 1) / kColumns);
    image_ = Image(kColumns * kCellSize, rows * kCellSize);
    // Turns pixel positions into texture coordinates from 0 to 1, separately in x and y because
    // the image need not be square.
    const glm::vec2 texel{1.0f / image_.width, 1.0f / image_.height};
    for (size_t i = 0; i < cells; ++i) {
        const int column = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
        const glm::vec2 corner{column * kCellSize, row * kCellSize};
        // The discs follow the icons: with 26 recipes, cell 26 holds the first radius.
        if (i >= kRecipes.size()) {
            const float radius = kDiscRadii[i - kRecipes.size()];
            PaintDisc(image_, column, row, radius);
            discs_.push_back({(corner + kCellSize * 0.5f) * texel, radius * texel, radius});
            continue;
        }
        PaintIcon(image_, column, row, kRecipes[i].layers(), kRecipes[i].style);
        // Half a texel in, so filtering never reads the neighbouring icon.
        regions_[std::string(kRecipes[i].name)] = {(corner + 0.5f) * texel,
                                                   (corner + float(kCellSize) - 0.5f) * texel};
    }
}

// Never fails: the constructor has filled discs_, and sizes beyond either end get the smallest or
// the largest disc.
const AtlasDisc& IconAtlas::Disc(float pixels) const {
    // Nearest as a ratio: the one whose radius over `pixels` is closest to 1.
    const auto misfit = [pixels](const AtlasDisc& disc) {
        // The logarithm makes too large and too small by the same factor count alike. For 13.5
        // pixels, 16 is off by a factor of 1.185 and 11.3 by 1.195, so 16 wins although 11.3 is
        // nearer by difference. The lower limit keeps a size of zero or less from breaking the
        // division and the logarithm.
        return std::abs(std::log(disc.radiusTexels / std::max(pixels, 1e-3f)));
    };
    return *std::min_element(
        discs_.begin(), discs_.end(),
        [&](const AtlasDisc& a, const AtlasDisc& b) { return misfit(a) < misfit(b); });
}

// Null for an unknown name; discs have none and cannot be found here. The pointer leads into
// regions_, so it is valid no longer than the atlas.
const AtlasRegion* IconAtlas::Find(std::string_view name) const {
    auto found = regions_.find(std::string(name));
    return found == regions_.end() ? nullptr : &found->second;
}

std::span<const std::string_view> IconAtlas::Names() {
    return kNames;
}

// Resolves a sprite given by sheet and index to an icon's name, or to an empty view if there is
// none. In the sheet "icons", index 2 is "heart", while -1 and 4 are out of range. Any other sheet
// must itself be an icon's name, with index 0.
std::string_view IconAtlas::InlineSpriteName(std::string_view sheet, int index) {
    constexpr std::array<std::string_view, 4> kInline{"coin", "resource", "heart", "star"};
    if (sheet == "icons") {
        return index >= 0 && index < static_cast<int>(kInline.size()) ? kInline[index] : "";
    }
    const bool oneIcon = std::find(kNames.begin(), kNames.end(), sheet) != kNames.end();
    // This hands back the caller's own `sheet`, not the entry in kNames, so the result lives only
    // as long as the caller's text.
    return oneIcon && index == 0 ? sheet : std::string_view();
}

}  // namespace stackfort
