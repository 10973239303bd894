/*
 * Draws the simulated advert screens into an ImGui draw list from the current state of
 * SimulatedAds, which it only reads. AdLayout gives the places in screen pixels with y up, and
 * Mapper turns them into draw list points with y down. The helpers work in pixels and leave that
 * conversion to Mapper, so lengths passed to it must not be scaled beforehand. Sizes written as
 * multiples of the layout's unit keep their proportion to the rest of the layout.
 */
#include "render/AdOverlay.h"

#include <cmath>
#include <string>

#include <fmt/format.h>
#include <imgui.h>

#include "platform/services/AdLayout.h"
#include "platform/services/SimulatedAds.h"

namespace stackfort {

namespace {

// The last number is alpha: 242 and 250 of 255 let a trace of what lies beneath show through.
constexpr ImU32 kShade = IM_COL32(12, 16, 24, 242);
constexpr ImU32 kPanel = IM_COL32(34, 44, 60, 250);
constexpr ImU32 kText = IM_COL32(240, 244, 250, 255);
constexpr ImU32 kMuted = IM_COL32(170, 184, 200, 255);
constexpr ImU32 kBlue = IM_COL32(61, 143, 214, 255);
constexpr ImU32 kOrange = IM_COL32(242, 154, 46, 255);
constexpr ImU32 kBanner = IM_COL32(246, 246, 246, 255);
constexpr ImU32 kBannerText = IM_COL32(40, 40, 40, 255);

// Lower-left pixels to the draw list's upper-left points.
struct Mapper {
    glm::vec2 screen;
    float scale;
    ImVec2 operator()(glm::vec2 pixel) const {
        // With a screen 1920 high and scale 0.5, pixel (100, 1900) near the top becomes point (50,
        // 10).
        return {pixel.x * scale, (screen.y - pixel.y) * scale};
    }
    void Rect(ImDrawList& list, const AdRect& rect, ImU32 colour, float rounding = 0.0f) const {
        // Flipping y swaps which corner is on top: the draw list's upper-left corner is min.x with
        // max.y.
        const ImVec2 a = (*this)({rect.min.x, rect.max.y});
        const ImVec2 b = (*this)({rect.max.x, rect.min.y});
        list.AddRectFilled(a, b, colour, rounding * scale);
    }
    // Text centred on `at`, `size` in pixels of the screen.
    void Text(ImDrawList& list, glm::vec2 at, float size, ImU32 colour,
              const std::string& text) const {
        ImFont* font = ImGui::GetFont();
        const float points = size * scale;
        // The wrap width of 0 turns wrapping off and the huge maximum keeps the measurement from
        // stopping early, so the extent is that of the whole text.
        const ImVec2 extent = font->CalcTextSizeA(points, 1e9f, 0.0f, text.c_str());
        const ImVec2 centre = (*this)(at);
        // AddText takes the upper-left corner, hence half the extent is subtracted on both axes.
        list.AddText(font, points, {centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f}, colour,
                     text.c_str());
    }
};

// The close button: a ring with a cross, so it reads without colour.
void DrawClose(ImDrawList& list, const Mapper& map, const AdRect& rect) {
    const ImVec2 centre = map(rect.center());
    // The radius comes from the width alone, so the ring fits a square rectangle exactly.
    const float radius = (rect.max.x - rect.min.x) * 0.5f * map.scale;
    list.AddCircleFilled(centre, radius, IM_COL32(0, 0, 0, 160));
    list.AddCircle(centre, radius, kText, 0, 3.0f);
    // The arms run diagonally and reach 0.45 * 1.41, about 0.64 of the radius, so the cross stays
    // inside the ring.
    const float arm = radius * 0.45f;
    list.AddLine({centre.x - arm, centre.y - arm}, {centre.x + arm, centre.y + arm}, kText, 4.0f);
    list.AddLine({centre.x - arm, centre.y + arm}, {centre.x + arm, centre.y - arm}, kText, 4.0f);
}

void DrawAdvert(ImDrawList& list, const Mapper& map, const AdLayout& layout,
                const SimulatedAds::Showing& showing) {
    map.Rect(list, layout.Advert(), kShade);
    const glm::vec2 middle = layout.screen * 0.5f;
    const float u = layout.unit;
    const bool rewarded = showing.format == AdFormat::Rewarded;
    // Positions here are in y-up pixels: adding to the middle moves text up, subtracting moves it
    // down.
    map.Text(list, middle + glm::vec2(0.0f, 260.0f * u), 90.0f * u, rewarded ? kOrange : kBlue,
             rewarded ? "Rewarded advert" : "Advert");
    map.Text(list, middle + glm::vec2(0.0f, 120.0f * u), 54.0f * u, kMuted, showing.placement);
    if (rewarded) {
        // Rounding up shows 5 for 4.2 seconds left and reaches 0 only when the time has run out;
        // the max keeps a negative remainder from being shown.
        const int seconds = static_cast<int>(std::ceil(std::max(0.0, showing.secondsLeft)));
        map.Text(list, middle - glm::vec2(0.0f, 60.0f * u), 200.0f * u, kText,
                 std::to_string(seconds));
        map.Text(list, middle - glm::vec2(0.0f, 230.0f * u), 44.0f * u, kMuted,
                 "Closing now gives no reward");
    } else {
        map.Text(list, middle - glm::vec2(0.0f, 60.0f * u), 54.0f * u, kText, "Tap X to close");
    }
    // Drawn last so that the button lies over the shade and the texts.
    DrawClose(list, map, layout.CloseButton());
}

void DrawBanner(ImDrawList& list, const Mapper& map, const AdLayout& layout,
                BannerPosition position) {
    const AdRect strip = layout.Banner(position);
    map.Rect(list, strip, kBanner);
    map.Text(list, strip.center(), 42.0f * layout.unit, kBannerText, "Simulated banner");
}

void DrawButton(ImDrawList& list, const Mapper& map, const AdRect& rect, ImU32 colour,
                const std::string& label, float unit) {
    // The rounding is given in pixels; Rect scales it to points.
    map.Rect(list, rect, colour, 24.0f * unit);
    map.Text(list, rect.center(), 46.0f * unit, kText, label);
}

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

void DrawDebugger(ImDrawList& list, const Mapper& map, const AdLayout& layout,
                  const SimulatedAds& ads) {
    const float u = layout.unit;
    const AdRect panel = layout.DebuggerPanel();
    // Dims the advert area first, so the panel stands out against it.
    map.Rect(list, layout.Advert(), IM_COL32(0, 0, 0, 120));
    map.Rect(list, panel, kPanel, 30.0f * u);
    // A cursor for the centre of the next row, starting 90 units below the panel's top edge.
    glm::vec2 line{panel.center().x, panel.max.y - 90.0f * u};
    const float step = 66.0f * u;
    auto write = [&](const std::string& text, ImU32 colour, float size) {
        map.Text(list, line, size * u, colour, text);
        // Every row moves the cursor down by the same step whatever its text size. After the six
        // fixed rows the first placement is centred 90 + 6 * 66 = 486 units below the top.
        line.y -= step;
    };
    write("Mediation debugger", kText, 64.0f);
    write(fmt::format("mode {}, ready {}", AdsModeName(ads.mode()), YesNo(ads.Ready())), kMuted,
          44.0f);
    write(fmt::format("rewarded loaded {}, interstitial loaded {}", YesNo(ads.RewardedLoaded()),
                      YesNo(ads.InterstitialLoaded())),
          kMuted, 44.0f);
    write(fmt::format("interstitial cooldown {:.0f} s", ads.InterstitialCooldownLeft()), kMuted,
          44.0f);
    write(fmt::format("keywords: {}", fmt::join(ads.keywords(), ", ")), kMuted, 44.0f);
    write("last placements:", kText, 46.0f);
    for (const std::string& placement : ads.lastPlacements())
        write(placement, kMuted, 40.0f);
    // The buttons take their places from the layout, not from the cursor, so the number of
    // placements listed does not move them.
    DrawButton(list, map, layout.DebuggerTestButton(), kOrange, "Test advert", u);
    DrawButton(list, map, layout.DebuggerCloseButton(), kBlue, "Close", u);
}

}  // namespace

void DrawAdScreens(ImDrawList& list, const SimulatedAds& ads, glm::vec2 screen,
                   float pointsPerPixel) {
    const AdLayout layout(screen);
    const Mapper map{screen, pointsPerPixel};
    // The order sets what covers what: the debugger goes over the banner, and an advert over both.
    // The three tests are independent, so several can be drawn in one frame.
    if (ads.bannerShown()) DrawBanner(list, map, layout, ads.bannerPosition());
    if (ads.debuggerOpen()) DrawDebugger(list, map, layout, ads);
    // showing() is tested before it is dereferenced, since it may be empty.
    if (ads.showing()) DrawAdvert(list, map, layout, *ads.showing());
}

}  // namespace stackfort
