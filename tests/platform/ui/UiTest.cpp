/*
 * Builds small scenes in memory and checks what the UI layer makes of them: rectangles, draw
 * order, pointer and key routing, buttons, sliders, image fills, text runs and overlay draws.
 * UiFixture owns the scene and the helpers, and the routing, key and slider fixtures add
 * ready-made panels on top of it. Input follows one path: a pointer event or key is queued on the
 * UiSystem, Scene::Step delivers it, and handlers append to a vector that is compared, in order,
 * with the expected list. Delivery waits for the step, so a check on events has to come after one.
 */
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiWindow.h"

namespace stackfort {
namespace {

// Compares the corner and the size separately, so a failure tells a misplaced rectangle from a
// wrongly sized one. The tolerance is absolute, a thousandth of a unit, which leaves room for
// float rounding in coordinates of up to a few thousand. `what` is printed on failure and should
// identify the table row.
void ExpectRect(const UiRect& actual, const UiRect& expected, const std::string& what) {
    EXPECT_NEAR(actual.min.x, expected.min.x, 1e-3f) << what;
    EXPECT_NEAR(actual.min.y, expected.min.y, 1e-3f) << what;
    EXPECT_NEAR(actual.size.x, expected.size.x, 1e-3f) << what;
    EXPECT_NEAR(actual.size.y, expected.size.y, 1e-3f) << what;
}

// Writes down every pointer event it receives, with the receiving object's name.
class Recorder : public Component,
                 public PointerDownHandler,
                 public DragHandler,
                 public PointerUpHandler,
                 public PointerClickHandler {
public:
    static constexpr std::string_view kTypeName = "Recorder";
    static void Declare(Declaration<Recorder>&) {}

    // Borrowed, not owned: the vector belongs to the test or fixture. While it is null the
    // recorder stays silent, so a recorder has to be given a log before its events can be checked.
    std::vector<std::string>* log = nullptr;
    // Overwritten by each drag, so it holds the movement of the latest drag event and not the sum
    // since the press.
    glm::vec2 lastDelta{0.0f};

    void OnPointerDown(const PointerEventData&) override { Log("down"); }
    void OnDrag(const PointerEventData& data) override {
        lastDelta = data.delta;
        Log("drag");
    }
    void OnPointerUp(const PointerEventData&) override { Log("up"); }
    void OnPointerClick(const PointerEventData&) override { Log("click"); }

private:
    // Entries have the form "Front.down". The object is the one carrying this component, which
    // need not be the element under the pointer when an event has bubbled up from a child.
    void Log(const char* what) {
        if (log) log->push_back(gameObject().name() + "." + what);
    }
};

// Each test gets a new instance, and with it an empty scene and log. `ui` is bound from `scene`
// during construction, so `scene` has to stay declared before it.
struct UiFixture : ::testing::Test {
    Scene scene;
    UiSystem& ui = scene.System<UiSystem>();
    std::vector<std::string> log;

    GameObject& MakeCanvas(const std::string& name, int sortOrder = 0) {
        GameObject& object = scene.CreateObject(name);
        // Sort order is set right after the canvas is added, but tests may change it later, since
        // the draw order is expected to follow the current value.
        object.AddComponent<Canvas>().sortOrder = sortOrder;
        object.AddComponent<RectTransform>();
        return object;
    }

    // A raycast-target image covering `rect` (canvas units from the lower left).
    GameObject& MakePanel(const std::string& name, Transform& parent, UiRect rect,
                          bool recorded = true) {
        GameObject& object = scene.CreateObject(name, &parent);
        auto& layout = object.AddComponent<RectTransform>();
        // With both anchors and the pivot at the parent's lower left, anchoredPosition becomes the
        // offset of the panel's own lower-left corner and sizeDelta its full size. Any other
        // anchors would make `rect` mean something else.
        layout.anchorMin = layout.anchorMax = layout.pivot = glm::vec2(0.0f);
        layout.anchoredPosition = rect.min;
        layout.sizeDelta = rect.size;
        object.AddComponent<UiImage>();
        // Tests that only need layout, keys or clicks pass false, which keeps the panel from
        // handling pointer events itself and writing to the log.
        if (recorded) object.AddComponent<Recorder>().log = &log;
        return object;
    }

    void Press(glm::vec2 at) { Pointer(at, PointerPhase::Down); }
    void Release(glm::vec2 at) { Pointer(at, PointerPhase::Up); }
    // Queues one event and steps a single frame, so its handlers have run by the time this
    // returns. Press and Release use pointer 0; another id stands for a separate finger. To get
    // several events into one frame, call QueuePointer directly and step once.
    void Pointer(glm::vec2 at, PointerPhase phase, int id = 0) {
        ui.QueuePointer(id, at, phase);
        scene.Step(1.0f / 60.0f);
    }
};

// ---- Layout ----

TEST_F(UiFixture, ScaleFactorBlendsWidthAndHeightRatios) {
    Canvas& canvas = *MakeCanvas("Canvas").GetComponent<Canvas>();
    struct Case {
        glm::vec2 screen;
        float match;
        float scale;
    };
    // The 0.5 row fixes the kind of blend. At 2160 x 1920 the width ratio is 2 and the height
    // ratio 1; a geometric blend gives 2^0.5 * 1^0.5 = 1.414, where a plain average would give
    // 1.5. In the last row the ratios are 1 and 0.5, and a match of 1 takes the height's.
    const Case cases[] = {
        {{1080, 1920}, 0.0f, 1.0f},
        {{540, 960}, 0.0f, 0.5f},
        {{2160, 1920}, 0.0f, 2.0f},
        {{2160, 1920}, 1.0f, 1.0f},
        {{2160, 1920}, 0.5f, std::sqrt(2.0f)},
        {{1080, 960}, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        ui.SetScreenSize(c.screen);
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y;
        // The canvas size in units times the scale must give back the screen. For 540 x 960 at
        // scale 0.5 the canvas is 1080 x 1920 units.
        EXPECT_NEAR(canvas.size().x * canvas.scaleFactor(), c.screen.x, 1e-2f);
        EXPECT_NEAR(canvas.size().y * canvas.scaleFactor(), c.screen.y, 1e-2f);
    }
}

// Worked for the counter on the 720 x 960 screen: height matching gives scale 960 / 1920 = 0.5 and
// a canvas of 1440 x 1920 units. The top-right pivot lands at (1420, 1890), so the lower-left
// corner is (1220, 1790) in units, or (610, 895) in pixels.
TEST_F(UiFixture, AnchoredRectanglesFollowTheScreenAtTwoSizes) {
    GameObject& canvasObject = MakeCanvas("Canvas");
    canvasObject.GetComponent<Canvas>()->matchWidthOrHeight = 1.0f;

    // A counter in the top-right corner, 20 by 30 units in from the edges.
    GameObject& counter = scene.CreateObject("Counter", &canvasObject.transform());
    auto& corner = counter.AddComponent<RectTransform>();
    corner.anchorMin = corner.anchorMax = corner.pivot = glm::vec2(1.0f);
    corner.anchoredPosition = {-20, -30};
    corner.sizeDelta = {200, 100};

    // A bar along the bottom tenth, 20 units in from each side.
    GameObject& bar = scene.CreateObject("Bar", &canvasObject.transform());
    auto& stretch = bar.AddComponent<RectTransform>();
    stretch.anchorMin = {0.0f, 0.0f};
    stretch.anchorMax = {1.0f, 0.1f};
    // Where the anchors are apart, sizeDelta is added to the span between them. The width is 1080
    // - 40 = 1040 on the reference screen, and with the pivot in the middle the missing 40 units
    // are split into 20 on each side. The height comes from the anchors alone: a tenth of 1920 is
    // 192.
    stretch.sizeDelta = {-40, 0};

    // Inside the bar, a centred icon.
    GameObject& icon = scene.CreateObject("Icon", &bar.transform());
    auto& centred = icon.AddComponent<RectTransform>();
    // Anchors and pivot keep their defaults, which the expected values show to be the centre. On
    // the reference screen the bar's centre is (540, 96), so a 50-unit icon starts at (515, 71).
    centred.sizeDelta = {50, 50};

    struct Case {
        glm::vec2 screen;
        UiRect counter, bar, icon;  // screen pixels
    };
    const Case cases[] = {
        // The reference screen: one pixel per unit.
        {{1080, 1920}, {{860, 1790}, {200, 100}}, {{20, 0}, {1040, 192}}, {{515, 71}, {50, 50}}},
        // A wider, half-height screen matching height: half a pixel per unit, 1440 units wide.
        {{720, 960}, {{610, 895}, {100, 50}}, {{10, 0}, {700, 96}}, {{347.5f, 35.5f}, {25, 25}}},
    };
    for (const Case& c : cases) {
        ui.SetScreenSize(c.screen);
        const std::string size = std::to_string(c.screen.x) + " x " + std::to_string(c.screen.y);
        ExpectRect(corner.ScreenRect(), c.counter, "counter at " + size);
        ExpectRect(stretch.ScreenRect(), c.bar, "bar at " + size);
        ExpectRect(centred.ScreenRect(), c.icon, "icon at " + size);
    }
    // Runs after the loop, so the screen still has the size of the last row.
    ExpectRect(canvasObject.GetComponent<RectTransform>()->ScreenRect(), {{0, 0}, {720, 960}},
               "the canvas's own rectangle is the screen");
}

// SetPosition takes screen pixels while anchoredPosition is stored in canvas units. At 540 x 960
// both ratios are 0.5, so the scale is 0.5 whatever the match setting, and pixel (100, 200) is
// stored as (200, 400).
TEST_F(UiFixture, MovingAnElementToAScreenPointMovesItsPivotThere) {
    GameObject& canvasObject = MakeCanvas("Canvas");
    ui.SetScreenSize({540, 960});
    GameObject& knob = scene.CreateObject("Knob", &canvasObject.transform());
    auto& rect = knob.AddComponent<RectTransform>();
    // Anchoring to the lower left makes anchoredPosition count from the canvas origin; with
    // centred anchors the stored numbers would be offsets from the middle.
    rect.anchorMin = rect.anchorMax = glm::vec2(0.0f);
    rect.SetPosition({100, 200});
    EXPECT_NEAR(rect.position().x, 100.0f, 1e-4f);
    EXPECT_NEAR(rect.position().y, 200.0f, 1e-4f);
    EXPECT_NEAR(rect.anchoredPosition.x, 200.0f, 1e-4f) << "in canvas units";
    EXPECT_NEAR(rect.anchoredPosition.y, 400.0f, 1e-4f);
}

TEST_F(UiFixture, WorldSpaceCanvasesMapTheirUnitsThroughTheirObject) {
    GameObject& bar = scene.CreateObject("HealthBar");
    auto& canvas = bar.AddComponent<Canvas>();
    canvas.renderMode = CanvasRenderMode::WorldSpace;
    canvas.referenceResolution = {200, 40};
    bar.transform().SetPosition({5, 2, 0});
    bar.transform().SetLocalScale(glm::vec3(0.01f));
    EXPECT_FLOAT_EQ(canvas.scaleFactor(), 1.0f);
    const glm::vec4 lowerLeft = canvas.CanvasToWorld() * glm::vec4(0, 0, 0, 1);
    const glm::vec4 upperRight = canvas.CanvasToWorld() * glm::vec4(200, 40, 0, 1);
    EXPECT_NEAR(lowerLeft.x, 4.0f, 1e-5f);
    EXPECT_NEAR(lowerLeft.y, 1.8f, 1e-5f);
    EXPECT_NEAR(upperRight.x, 6.0f, 1e-5f);
    EXPECT_NEAR(upperRight.y, 2.2f, 1e-5f);
}

// Two demands are made of the bounding sphere: it must contain the rectangle under every listed
// transform, and where the scales are uniform in size it must also be no larger than needed.
TEST_F(UiFixture, AWorldCanvasesBoundHoldsItsRectangleUnderTurnedAndStretchedParents) {
    struct Case {
        const char* name;
        glm::vec3 parentScale;
        glm::vec3 parentEuler;
        glm::vec3 localPosition;
        glm::vec3 localScale;
        glm::vec3 localEuler;
        float tightest;  // the radius for uniform scales: half the rectangle's diagonal, scaled
    };
    // For 300 x 70 units this is about 154.03, so the plain row expects a radius near 1.54. The
    // turned row doubles the factor to 0.02 because the parent's scale of 2 multiplies the local
    // 0.01, and the mirrored row counts the -1 by its size alone.
    const float halfDiagonal = 0.5f * std::sqrt(300.0f * 300.0f + 70.0f * 70.0f);
    const std::vector<Case> cases{
        {"plain", glm::vec3(1), {}, {0, 1.5f, 0}, glm::vec3(0.01f), {}, 0.01f * halfDiagonal},
        {"turned",
         glm::vec3(2),
         {0, 90, 0},
         {1, 2, 0},
         glm::vec3(0.01f),
         {55, 0, 0},
         0.02f * halfDiagonal},
        {"stretched",
         {3, 1, 0.5f},
         {10, 30, 0},
         {0.5f, 1, -2},
         {0.01f, 0.02f, 0.01f},
         {55, 0, 20},
         0.0f},
        {"mirrored",
         {-1, 1, 1},
         {0, 0, 45},
         {2, 0, 0},
         glm::vec3(0.004f),
         {0, 180, 0},
         0.004f * halfDiagonal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& unit = scene.CreateObject("Unit");
        unit.transform().SetLocalPosition({5, 0, 8});
        unit.transform().SetLocalEulerAngles(c.parentEuler);
        unit.transform().SetLocalScale(c.parentScale);
        GameObject& bar = scene.CreateObject("HealthBar", &unit.transform());
        auto& canvas = bar.AddComponent<Canvas>();
        canvas.renderMode = CanvasRenderMode::WorldSpace;
        canvas.referenceResolution = {300, 70};
        bar.transform().SetLocalPosition(c.localPosition);
        bar.transform().SetLocalScale(c.localScale);
        bar.transform().SetLocalEulerAngles(c.localEuler);

        const WorldSphere bound = canvas.WorldBound();
        const glm::vec3 centre = bar.transform().position();
        EXPECT_NEAR(glm::distance(bound.centre, centre), 0.0f, 1e-4f) << "on the canvas's object";
        for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(300, 0), glm::vec2(300, 70),
                                       glm::vec2(0, 70), glm::vec2(150, 35)}) {
            // Checks the four corners and the middle. A sphere is convex, so holding the corners
            // means holding the whole flat rectangle. The factor 1.0001 allows for rounding when a
            // corner lies exactly on the surface of a tight sphere.
            const glm::vec3 at{canvas.CanvasToWorld() * glm::vec4(corner, 0, 1)};
            EXPECT_LE(glm::distance(at, bound.centre), bound.radius * 1.0001f)
                << corner.x << ", " << corner.y;
        }
        // Zero marks a row without a known tightest radius. The stretched row uses it because
        // uneven scales combined with rotations leave no single factor for the diagonal.
        if (c.tightest > 0.0f) {
            EXPECT_NEAR(bound.radius, c.tightest, 1e-4f) << "no looser";
        }
        // Removes this row's unit, and the step lets the scene process the removal before the next
        // row builds another one.
        scene.Destroy(unit);
        scene.Step(1.0f / 60.0f);
    }
}

// Elements are listed parent first, then its children, then the next sibling. B is a child of A
// and therefore comes before C, although both are drawn after A. The inactive panel must not
// appear in the list at all.
TEST_F(UiFixture, CanvasesDrawBySortOrderAndElementsInHierarchyOrder) {
    GameObject& top = MakeCanvas("Top", 5);
    GameObject& bottom = MakeCanvas("Bottom", -1);
    GameObject& a = MakePanel("A", bottom.transform(), {{0, 0}, {10, 10}}, false);
    MakePanel("B", a.transform(), {{0, 0}, {10, 10}}, false);
    MakePanel("C", bottom.transform(), {{0, 0}, {10, 10}}, false);
    MakePanel("Hidden", bottom.transform(), {{0, 0}, {10, 10}}, false).SetActive(false);
    scene.Step(1.0f / 60.0f);  // canvases join as they are enabled
    const std::vector<Canvas*> canvases = ui.CanvasesInDrawOrder();
    ASSERT_EQ(canvases.size(), 2u);
    EXPECT_EQ(canvases[0], bottom.GetComponent<Canvas>());
    EXPECT_EQ(canvases[1], top.GetComponent<Canvas>());
    // Takes effect without a step: -2 is below the other canvas's -1, so this canvas moves to the
    // front of the list on the next query. The original value is put back before the element order
    // is read.
    top.GetComponent<Canvas>()->sortOrder = -2;
    EXPECT_EQ(ui.CanvasesInDrawOrder().front(), top.GetComponent<Canvas>())
        << "a sort order changed after the canvases joined";
    top.GetComponent<Canvas>()->sortOrder = 5;
    std::vector<std::string> order;
    for (const UiGraphic* graphic : canvases[0]->GraphicsInDrawOrder())
        order.push_back(graphic->gameObject().name());
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
}

// ---- Pointer routing ----

struct RoutingFixture : UiFixture {
    // Back covers 0 to 500 on both axes and Front 100 to 300. Front is created later under the
    // same parent, so it is drawn over Back. The tests use the same numbers for pointer positions
    // and panel rectangles, which relies on a scale of 1 while no screen size has been set.
    GameObject& canvas = MakeCanvas("Canvas");
    GameObject& back = MakePanel("Back", canvas.transform(), {{0, 0}, {500, 500}});
    GameObject& front = MakePanel("Front", canvas.transform(), {{100, 100}, {200, 200}});
    const glm::vec2 overlap{150, 150};
    const glm::vec2 backOnly{400, 400};
};

// Pointer 0 is never released here. The second press ends the one on Front before Back hears of
// its own, and the third hits nothing yet still ends the one on Back. No click is logged, since in
// both cases the new press lies outside the element being released.
TEST_F(RoutingFixture, APressGoesToTheTopmostElementOnly) {
    Press(overlap);
    Press(backOnly);
    Press({900, 900});  // nothing there
    EXPECT_EQ(log, (std::vector<std::string>{"Front.down", "Front.up", "Back.down", "Back.up"}))
        << "pressing again with the same pointer releases the earlier press first";
}

TEST_F(RoutingFixture, ElementsThatAreHiddenOrNotTargetsLetThePressThrough) {
    struct Case {
        const char* what;
        void (*hide)(GameObject& front);
    };
    const Case cases[] = {
        {"inactive object", [](GameObject& f) { f.SetActive(false); }},
        {"disabled image", [](GameObject& f) { f.GetComponent<UiImage>()->SetEnabled(false); }},
        {"not a raycast target",
         [](GameObject& f) { f.GetComponent<UiImage>()->raycastTarget = false; }},
        {"group not blocking",
         [](GameObject& f) { f.AddComponent<CanvasGroup>().blocksRaycasts = false; }},
        {"group fully transparent",
         [](GameObject& f) { f.AddComponent<CanvasGroup>().alpha = 0.0f; }},
    };
    for (const Case& c : cases) {
        // Each row gets its own scene because the changes, such as an added CanvasGroup, would
        // otherwise pile up on one Front panel and a later row could pass because of an earlier
        // one.
        Scene local;
        UiSystem& localUi = local.System<UiSystem>();
        GameObject& root = local.CreateObject("Canvas");
        root.AddComponent<Canvas>();
        std::vector<std::string> seen;
        // Does the work of MakePanel for the row's own scene; the fixture's helper would place the
        // panel in the shared scene and write to the shared log.
        auto panel = [&](const char* name, UiRect rect) -> GameObject& {
            GameObject& object = local.CreateObject(name, &root.transform());
            auto& layout = object.AddComponent<RectTransform>();
            layout.anchorMin = layout.anchorMax = layout.pivot = glm::vec2(0.0f);
            layout.anchoredPosition = rect.min;
            layout.sizeDelta = rect.size;
            object.AddComponent<UiImage>();
            object.AddComponent<Recorder>().log = &seen;
            return object;
        };
        panel("Back", {{0, 0}, {500, 500}});
        // Front is changed before the first step of the scene, so the press is routed with the
        // change already in place. With Front out of the way the same point must reach Back.
        c.hide(panel("Front", {{100, 100}, {200, 200}}));
        localUi.QueuePointer(0, overlap, PointerPhase::Down);
        local.Step(1.0f / 60.0f);
        EXPECT_EQ(seen, std::vector<std::string>{"Back.down"}) << c.what;
    }
}

TEST_F(RoutingFixture, ATransparentImageIsStillATouchArea) {
    // Only the image's own colour is cleared. This differs from a CanvasGroup with alpha 0, which
    // the preceding test expects to let presses through.
    front.GetComponent<UiImage>()->colour.a = 0.0f;
    Press(overlap);
    EXPECT_EQ(log, std::vector<std::string>{"Front.down"});
}

// The point (125, 125) lies in Inner, in Innermost and in Front. The first two are drawn later and
// would win, but the group on Window stops both from blocking, so the press falls to Front.
// Innermost's own group shows that the switches of nested groups combine instead of the nearest
// one deciding.
TEST_F(RoutingFixture, AGroupAffectsEverythingBelowIt) {
    GameObject& window = scene.CreateObject("Window", &canvas.transform());
    window.AddComponent<CanvasGroup>().blocksRaycasts = false;
    MakePanel("Inner", window.transform(), {{100, 100}, {50, 50}});
    GameObject& innermost = MakePanel("Innermost", window.transform(), {{120, 120}, {10, 10}});
    innermost.AddComponent<CanvasGroup>();  // cannot undo its parent's switch
    Press({125, 125});
    EXPECT_EQ(log, std::vector<std::string>{"Front.down"});
}

// Dialog covers the whole 1080 x 1920 area, so canvas order alone decides who gets the press. The
// second press also ends the one still held on Front, which is where "Front.up" comes from.
TEST_F(RoutingFixture, CanvasSortOrderDecidesBeforeHierarchy) {
    GameObject& popup = MakeCanvas("Popup", 10);
    MakePanel("Dialog", popup.transform(), {{0, 0}, {1080, 1920}});
    popup.GetComponent<Canvas>()->sortOrder = -10;  // now beneath the first canvas
    Press(overlap);
    popup.GetComponent<Canvas>()->sortOrder = 10;
    Press(overlap);
    EXPECT_EQ(log, (std::vector<std::string>{"Front.down", "Front.up", "Dialog.down"}));
}

TEST_F(RoutingFixture, AClickIsAPressAndAReleaseOnTheSameElement) {
    Press(overlap);
    // A different point from the press but still within Front's 100 to 300, so the click counts:
    // the element has to match, not the position.
    Release({120, 280});
    Press(overlap);
    Release(backOnly);
    EXPECT_EQ(log, (std::vector<std::string>{"Front.down", "Front.up", "Front.click", "Front.down",
                                             "Front.up"}))
        << "released elsewhere: the press still ends, but no click";
}

// The second move and the release lie at (450, 450), outside Front, yet Front keeps receiving
// events because the press ties the pointer to it. Pointer 1 has no press of its own, so its move
// reaches nobody. The release outside Front gives "up" without "click".
TEST_F(RoutingFixture, DragsFollowThePressedElementWhereverThePointerGoes) {
    Press(overlap);
    Pointer({170, 140}, PointerPhase::Move);
    Pointer({450, 450}, PointerPhase::Move);
    Pointer({460, 455}, PointerPhase::Move, 1);  // another finger that never pressed
    Release({450, 450});
    EXPECT_EQ(log,
              (std::vector<std::string>{"Front.down", "Front.drag", "Front.drag", "Front.up"}));
    // The delta is measured from the previous move: (450 - 170, 450 - 140) = (280, 310). Measured
    // from the press at (150, 150) it would be (300, 300).
    EXPECT_EQ(front.GetComponent<Recorder>()->lastDelta, glm::vec2(280, 310));
}

// The label covers 150 to 250 within Front, so it is what the pointer hits at (200, 200). It has
// no handler, so each event climbs to Front's recorder. The click shows that press and release are
// matched even though neither landed on the handling object directly.
TEST_F(RoutingFixture, EventsBubbleToTheNearestAncestorThatHandlesThem) {
    GameObject& label = scene.CreateObject("Label", &front.transform());
    label.AddComponent<RectTransform>();  // 100 x 100, centred in Front
    auto& text = label.AddComponent<UiText>();
    text.raycastTarget = true;
    Press({200, 200});
    Release({200, 200});
    EXPECT_EQ(log, (std::vector<std::string>{"Front.down", "Front.up", "Front.click"}));
}

TEST_F(RoutingFixture, EveryPointerIsRoutedOnItsOwn) {
    // Four events go into one frame. They must be handled in the order queued, with a press
    // remembered per pointer: if pointer 2 replaced pointer 1's press, Front would be released too
    // early and lose its click.
    ui.QueuePointer(1, overlap, PointerPhase::Down);
    ui.QueuePointer(2, backOnly, PointerPhase::Down);
    ui.QueuePointer(1, overlap, PointerPhase::Up);
    ui.QueuePointer(2, backOnly, PointerPhase::Up);
    EXPECT_TRUE(log.empty()) << "queued input waits for the frame's input phase";
    scene.Step(1.0f / 60.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"Front.down", "Back.down", "Front.up", "Front.click",
                                             "Back.up", "Back.click"}));
}

// ---- Buttons and sliders ----

TEST_F(UiFixture, ButtonsClickOnlyWhileInteractable) {
    GameObject& canvas = MakeCanvas("Canvas");
    GameObject& object = MakePanel("Buy", canvas.transform(), {{0, 0}, {100, 100}}, false);
    auto& button = object.AddComponent<UiButton>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    // A full press and release over two frames, ending on the button, so that interactability is
    // the one thing that can stop the click.
    auto click = [&] {
        Press({50, 50});
        Release({50, 50});
    };
    click();
    EXPECT_EQ(clicks, 1);
    button.interactable = false;
    click();
    EXPECT_EQ(clicks, 1);
    // Switched back on so that the group on the canvas is the sole reason for the third click
    // being refused.
    button.interactable = true;
    canvas.AddComponent<CanvasGroup>().interactable = false;
    click();
    EXPECT_EQ(clicks, 1) << "a group above can switch buttons off";
}

// Two panels, one over the other, each with an OK button taking Enter and Escape. Not marked
// as windows, so the topmost button that takes a key has it.
struct KeyFixture : UiFixture {
    // Later siblings are drawn on top, so the order of these members is the stacking order: Pause
    // lowest, then Lower, then Upper. Reordering them would change which button takes a key.
    GameObject& canvas = MakeCanvas("Canvas");
    GameObject& hud = MakePanel("Pause", canvas.transform(), {{0, 900}, {100, 100}}, false);
    GameObject& lower = MakePanel("Lower", canvas.transform(), {{0, 0}, {500, 500}}, false);
    GameObject& upper = MakePanel("Upper", canvas.transform(), {{100, 100}, {300, 300}}, false);
    std::vector<std::string> pressed;

    // Adds a button as a child of `window`, so it is shown and hidden together with it. Pressing
    // it records the window's name followed by "/OK", for example "Upper/OK", which is how tests
    // tell the buttons apart.
    UiButton& Button(GameObject& window, bool enter, bool escape) {
        GameObject& ok =
            MakePanel(window.name() + "/OK", window.transform(), {{0, 0}, {80, 40}}, false);
        auto& button = ok.AddComponent<UiButton>();
        button.enterKey = enter;
        button.escapeKey = escape;
        button.onClick.AddListener([this, &ok] { pressed.push_back(ok.name()); });
        return button;
    }
    // Steps one frame after queueing, so any button the key presses has already run its listeners
    // on return.
    void Key(UiKey key) {
        ui.QueueKey(key);
        scene.Step(1.0f / 60.0f);
    }
};

// A screen drawn over the interface (an advert) takes the keys it wants before any button.
TEST_F(KeyFixture, AKeyTakenByTheLayerAboveReachesNoButton) {
    Button(upper, true, true);
    std::vector<UiKey> taken;
    // The interceptor sees each key first. Returning true uses the key up, as for Escape here;
    // returning false passes it on to the buttons, as for Enter. `taken` shows that it was asked
    // both times.
    ui.SetKeyInterceptor([&](UiKey key) {
        taken.push_back(key);
        return key == UiKey::Escape;
    });
    Key(UiKey::Escape);
    EXPECT_TRUE(pressed.empty());
    Key(UiKey::Enter);
    EXPECT_EQ(pressed, std::vector<std::string>{"Upper/OK"});
    EXPECT_EQ(taken, (std::vector<UiKey>{UiKey::Escape, UiKey::Enter}));
}

TEST_F(KeyFixture, EnterAndEscapePressTheTopmostShownButtonThatTakesThem) {
    Button(hud, false, true);
    Button(lower, true, true);
    UiButton& top = Button(upper, true, false);
    struct Case {
        std::string what;
        UiKey key;
        std::function<void()> before;
        std::string expected;
    };
    // The rows run in order and build on each other: `before` changes the state the previous row
    // left behind. Moving or removing a row can therefore alter the expected button of those after
    // it.
    const std::vector<Case> cases = {
        {"Enter: the window on top", UiKey::Enter, [] {}, "Upper/OK"},
        {"Escape: the top window takes no Escape, the one below does", UiKey::Escape, [] {},
         "Lower/OK"},
        {"a button that is not interactable is passed over", UiKey::Enter,
         [&] { top.interactable = false; }, "Lower/OK"},
        {"a hidden window is passed over", UiKey::Enter,
         [&] {
             // Undoes the previous row's change, so that hiding Upper is the reason its button is
             // skipped and not the interactable switch.
             top.interactable = true;
             upper.SetActive(false);
         },
         "Lower/OK"},
        {"with no window, the HUD's Escape button", UiKey::Escape, [&] { lower.SetActive(false); },
         "Pause/OK"},
    };
    for (const Case& c : cases) {
        c.before();
        pressed.clear();
        Key(c.key);
        EXPECT_EQ(pressed, std::vector<std::string>{c.expected}) << c.what;
    }
    // Both windows are still hidden from the last rows, leaving the Pause button, which was set to
    // take Escape but not Enter.
    pressed.clear();
    Key(UiKey::Enter);
    EXPECT_TRUE(pressed.empty()) << "no shown button takes Enter";
}

// The same screen with both windows marked as windows: the one on top keeps the keys.
struct WindowKeyFixture : KeyFixture {
    // Runs after the KeyFixture members exist, so both panels can be marked here before any test
    // adds buttons or sends keys.
    WindowKeyFixture() {
        lower.AddComponent<UiWindow>();
        upper.AddComponent<UiWindow>();
    }
};

// Differs from the unmarked case in what happens when the top window has no use for a key. The key
// stops there and nothing is pressed, instead of being offered to Lower. As above, each row starts
// from the state left by the one before.
TEST_F(WindowKeyFixture, EnterAndEscapeReachOnlyTheWindowOnTop) {
    Button(hud, false, true);
    Button(lower, true, true);
    UiButton& top = Button(upper, true, false);
    struct Case {
        std::string what;
        UiKey key;
        std::function<void()> before;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Enter: the window on top", UiKey::Enter, [] {}, {"Upper/OK"}},
        {"Escape: the window on top takes none and lets it go no further",
         UiKey::Escape,
         [] {},
         {}},
        {"its button not interactable, no button beneath is pressed instead",
         UiKey::Enter,
         [&] { top.interactable = false; },
         {}},
        {"the window on top hidden, the one below has the keys",
         UiKey::Escape,
         [&] {
             // Makes Upper's button usable again before hiding the window, so the row shows that a
             // hidden window no longer holds the keys.
             top.interactable = true;
             upper.SetActive(false);
         },
         {"Lower/OK"}},
        {"with no window up, the HUD's Escape button",
         UiKey::Escape,
         [&] { lower.SetActive(false); },
         {"Pause/OK"}},
        {"and no HUD button takes Enter", UiKey::Enter, [] {}, {}},
    };
    for (const Case& c : cases) {
        c.before();
        pressed.clear();
        Key(c.key);
        EXPECT_EQ(pressed, c.expected) << c.what;
    }
}

// Badge is created last and so drawn over both windows, but it is not a window itself. Being on
// top is not enough: while Upper is shown, Escape goes to Upper's button, and Enter is dropped
// although Badge's button would take it.
TEST_F(WindowKeyFixture, AWindowKeepsTheKeysFromAHudButtonDrawnOverIt) {
    GameObject& badge = MakePanel("Badge", canvas.transform(), {{900, 900}, {100, 100}}, false);
    Button(badge, true, true);
    Button(upper, false, true);
    lower.SetActive(false);
    Key(UiKey::Escape);
    EXPECT_EQ(pressed, std::vector<std::string>{"Upper/OK"});
    pressed.clear();
    Key(UiKey::Enter);
    EXPECT_TRUE(pressed.empty()) << "the window has no Enter button";
}

TEST_F(WindowKeyFixture, TheLastDrawnWindowIsOnTopWithinAWindowAndOnAHigherCanvas) {
    Button(upper, true, true);
    // A child of Upper is drawn after it, which makes Confirm the top window although both are
    // shown. Its button takes Enter alone, so the Escape that follows can test whether the key
    // leaks out to Upper, whose button takes both.
    GameObject& confirm = MakePanel("Confirm", upper.transform(), {{150, 150}, {100, 100}}, false);
    confirm.AddComponent<UiWindow>();
    Button(confirm, true, false);
    Key(UiKey::Enter);
    EXPECT_EQ(pressed, std::vector<std::string>{"Confirm/OK"}) << "the window opened inside";
    pressed.clear();
    Key(UiKey::Escape);
    EXPECT_TRUE(pressed.empty()) << "nor does Escape reach the window around it";

    // Sort order 1 places this canvas over the fixture's, which has 0. Notice then outranks
    // Confirm, however deeply Confirm is nested in its own canvas.
    GameObject& overlay = MakeCanvas("Overlay", 1);
    GameObject& notice = MakePanel("Notice", overlay.transform(), {{0, 0}, {50, 50}}, false);
    notice.AddComponent<UiWindow>();
    Button(notice, true, true);
    pressed.clear();
    Key(UiKey::Escape);
    EXPECT_EQ(pressed, std::vector<std::string>{"Notice/OK"}) << "a canvas drawn above";
}

// Provides a slider on a bar 400 units wide starting at x = 100, a fill child whose anchors the
// slider drives, and a record of every value it announces.
struct SliderFixture : UiFixture {
    GameObject& canvas = MakeCanvas("Canvas");
    GameObject& bar = MakePanel("HealthBar", canvas.transform(), {{100, 100}, {400, 40}}, false);
    UiSlider& slider = bar.AddComponent<UiSlider>();
    RectTransform& fill =
        scene.CreateObject("Fill", &bar.transform()).AddComponent<RectTransform>();
    std::vector<float> changes;

    // The listener is attached before any test sets a value, so `changes` is complete from the
    // first change on.
    SliderFixture() {
        slider.fillRect = &fill;
        slider.onValueChanged.AddListener([this](float v) { changes.push_back(v); });
    }
};

TEST_F(SliderFixture, ValuesAreClampedToTheBoundsAndShownByTheFill) {
    // Raising the maximum leaves the value at 0, so nothing is announced; the first entry in
    // `changes` is the 50 from the loop.
    slider.SetMaxValue(200.0f);
    struct Case {
        float set;
        float value;
        float fill;
    };
    // The fill's right anchor is the value's share of the range: 50 of 200 gives 0.25. 250 is
    // clamped to 200 and -5 to 0, and the fill follows the clamped value, not the one passed in.
    const Case cases[] = {{50, 50, 0.25f}, {250, 200, 1.0f}, {-5, 0, 0.0f}, {150, 150, 0.75f}};
    for (const Case& c : cases) {
        slider.SetValue(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.value) << "set " << c.set;
        EXPECT_FLOAT_EQ(fill.anchorMax.x, c.fill) << "set " << c.set;
        EXPECT_FLOAT_EQ(fill.anchorMin.x, 0.0f);
    }
    slider.SetMaxValue(100.0f);
    EXPECT_FLOAT_EQ(slider.value(), 100.0f) << "a lower maximum pulls the value down";
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 1.0f);
    // Announced values are the clamped ones, so 250 appears as 200 and -5 as 0. The final 100
    // comes from lowering the maximum, which changes the value without a call to SetValue.
    EXPECT_EQ(changes, (std::vector<float>{50, 200, 0, 150, 100}));
}

TEST_F(SliderFixture, UnchangedOrSilentValuesDoNotNotify) {
    slider.SetValue(0.5f);
    slider.SetValue(0.5f);
    // Skips the listeners but must still move the fill, otherwise the bar would show a value the
    // slider no longer has.
    slider.SetValueWithoutNotify(0.8f);
    EXPECT_EQ(changes, std::vector<float>{0.5f});
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 0.8f);
}

TEST_F(SliderFixture, WholeNumbersRoundAndEqualBoundsShowEmpty) {
    slider.wholeNumbers = true;
    slider.SetMaxValue(10.0f);
    slider.SetValue(3.6f);
    EXPECT_FLOAT_EQ(slider.value(), 4.0f);
    // Minimum and maximum are now both 0. The share would be 0 / 0, so the slider has to treat the
    // empty range as a case of its own and report 0.
    slider.SetMaxValue(0.0f);
    EXPECT_FLOAT_EQ(slider.value(), 0.0f);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.0f);
}

TEST_F(SliderFixture, AnInteractableSliderFollowsTheDrag) {
    // A slider does not take input until `interactable` is set, which suits bars that only display
    // a value.
    Press({200, 120});
    EXPECT_FLOAT_EQ(slider.value(), 0.0f) << "not interactable";
    slider.interactable = true;
    // The press itself sets the value, before any movement: (200 - 100) / 400 = 0.25.
    Press({200, 120});
    EXPECT_FLOAT_EQ(slider.value(), 0.25f);
    // x = 900 is beyond the bar's right end at 500, where the share would be 2. The drag still
    // reaches the slider and the value is held at its maximum of 1.
    Pointer({900, 120}, PointerPhase::Move);
    EXPECT_FLOAT_EQ(slider.value(), 1.0f);
}

// ---- Images and texts ----

TEST(UiImage, FillAmountIsClampedAndOnlyFilledImagesUseIt) {
    UiImage image;
    const UiRect whole{{10, 20}, {100, 50}};
    image.SetFillAmount(1.5f);
    EXPECT_FLOAT_EQ(image.fillAmount(), 1.0f);
    // The amount is stored even though a simple image ignores it, so it takes effect as soon as
    // the type becomes Filled.
    image.SetFillAmount(0.25f);
    EXPECT_EQ(image.FilledPart(whole), whole) << "a simple image shows all of itself";
    EXPECT_FLOAT_EQ(image.VisibleFraction(), 1.0f);
    image.type = ImageType::Filled;
    EXPECT_FLOAT_EQ(image.VisibleFraction(), 0.25f);
    EXPECT_EQ(image.FilledPart(whole), (UiRect{{10, 20}, {25, 50}}));
    // The texture is cut by the same share as the rectangle, so a quarter-filled image shows the
    // left quarter of its picture and is not squeezed.
    EXPECT_EQ(image.FilledUv(), glm::vec4(0, 0, 0.25f, 1));
    image.fillMethod = FillMethod::Vertical;
    // A vertical fill keeps the full width and cuts the height from the bottom: 50 * 0.25 = 12.5.
    EXPECT_EQ(image.FilledPart(whole), (UiRect{{10, 20}, {100, 12.5f}}));
    image.fillMethod = FillMethod::Radial360;
    EXPECT_EQ(image.FilledPart(whole), whole) << "the renderer cuts the pie";
    image.SetFillAmount(-1.0f);
    EXPECT_FLOAT_EQ(image.VisibleFraction(), 0.0f);
}

TEST_F(UiFixture, GroupsMultiplyTheirAlphaIntoTheDrawColour) {
    GameObject& canvas = MakeCanvas("Canvas");
    canvas.AddComponent<CanvasGroup>().alpha = 0.5f;
    GameObject& stick = MakePanel("Stick", canvas.transform(), {{0, 0}, {10, 10}}, false);
    stick.AddComponent<CanvasGroup>().alpha = 0.5f;
    auto& image = *stick.GetComponent<UiImage>();
    image.colour = {1, 0, 0, 0.8f};
    // 0.8 * 0.5 * 0.5 = 0.2: the image's alpha times both groups. Multiplying by 0.5 is exact in
    // binary floating point, which is why these comparisons need no tolerance.
    EXPECT_EQ(image.DrawColour(), glm::vec4(1, 0, 0, 0.2f));
    // Cuts off the canvas's group but keeps the one on the object itself, so one factor of 0.5
    // remains and 0.8 becomes 0.4.
    stick.GetComponent<CanvasGroup>()->ignoreParentGroups = true;
    EXPECT_EQ(image.DrawColour(), glm::vec4(1, 0, 0, 0.4f));
}

TEST(UiText, SpriteTagsBecomeRunsAndOtherTagsStayText) {
    using K = TextRun::Kind;
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
    };
    // Text runs carry -1 as their sprite, and sprite runs have empty text. A tag counts only with
    // a closed bracket and a plain non-negative number; anything else, such as "<sprite=-1>" or
    // the unclosed "<sprite=0", stays in the text unchanged. No empty runs are made, so two
    // adjacent tags give two runs and an empty string gives none.
    const Case cases[] = {
        {"+5 <sprite=0>", {{K::Text, "+5 ", -1}, {K::Sprite, "", 0}}},
        {"<sprite=12>x", {{K::Sprite, "", 12}, {K::Text, "x", -1}}},
        {"a<sprite index=3>b", {{K::Text, "a", -1}, {K::Sprite, "", 3}, {K::Text, "b", -1}}},
        {"<sprite=1><sprite=2>", {{K::Sprite, "", 1}, {K::Sprite, "", 2}}},
        {"<<sprite=1>", {{K::Text, "<", -1}, {K::Sprite, "", 1}}},
        {"", {}},
        {"<sprite=>", {{K::Text, "<sprite=>", -1}}},
        {"<sprite=a1>", {{K::Text, "<sprite=a1>", -1}}},
        {"<sprite=-1>", {{K::Text, "<sprite=-1>", -1}}},
        {"<sprite=0", {{K::Text, "<sprite=0", -1}}},
        {"<b>MAX</b>", {{K::Text, "<b>MAX</b>", -1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiText::ParseSpriteTags(c.text), c.runs) << c.text;
}

TEST(UiText, RunsFollowTheCurrentText) {
    UiText label;
    label.SetText("Level 2");
    ASSERT_EQ(label.runs().size(), 1u);
    // The runs of the first text have already been read here, so this catches a parse that is kept
    // after the text has changed.
    label.SetText("-3 <sprite=0>");
    ASSERT_EQ(label.runs().size(), 2u);
    EXPECT_EQ(label.runs()[1].sprite, 0);
}

// ---- Overlay ----

class Marker : public Component {
public:
    static constexpr std::string_view kTypeName = "Marker";
    static void Declare(Declaration<Marker>&) {}
    glm::mat4 arrowMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(10, 20, 0));
    // Starts as all zeros, which differs from the identity the test expects, so an unchanged value
    // shows that the callback did not run.
    glm::mat4 matrixSeen{0.0f};
    // Registers the drawing once; the callback then runs each frame. It is registered with this
    // component as its owner, which is what lets the system leave it out while the object is
    // inactive or gone.
    void Awake() override {
        scene().System<UiSystem>().AddOverlay(*this, [this](Overlay& overlay) {
            matrixSeen = overlay.matrix();
            overlay.DrawTexture({{5, 5}, {40, 40}}, "iconBuilding");
            // Applies to the draws that follow. The icon recorded above keeps the matrix that was
            // current when it was drawn.
            overlay.SetMatrix(arrowMatrix);
            overlay.DrawTexture({{0, 0}, {30, 20}}, "arrow", {1, 1, 1, 0.5f});
        });
    }
};

TEST_F(UiFixture, OverlayCallbacksRecordTheirDrawsEachFrameWhileTheOwnerIsActive) {
    GameObject& object = scene.CreateObject("OffscreenMarker");
    auto& marker = object.AddComponent<Marker>();
    scene.Step(1.0f / 60.0f);
    // A second frame is needed for two of the checks: draws that were not cleared would number
    // four, and a matrix left over from the first frame would show up in matrixSeen.
    scene.Step(1.0f / 60.0f);
    const std::vector<OverlayDraw>& draws = ui.overlay().draws();
    ASSERT_EQ(draws.size(), 2u) << "one frame's draws, not an accumulation";
    EXPECT_EQ(draws[0].texture, "iconBuilding");
    EXPECT_EQ(draws[0].rect, (UiRect{{5, 5}, {40, 40}}));
    EXPECT_EQ(draws[0].matrix, glm::mat4(1.0f));
    EXPECT_EQ(draws[1].texture, "arrow");
    EXPECT_EQ(draws[1].matrix, marker.arrowMatrix);
    EXPECT_EQ(draws[1].colour, glm::vec4(1, 1, 1, 0.5f));
    EXPECT_EQ(marker.matrixSeen, glm::mat4(1.0f)) << "each callback starts from identity";

    // Deactivating must suspend the callback without losing it. Awake is where it was registered,
    // and after reactivation exactly two draws are expected, neither none nor doubled.
    object.SetActive(false);
    scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(ui.overlay().draws().empty());
    object.SetActive(true);
    scene.Step(1.0f / 60.0f);
    EXPECT_EQ(ui.overlay().draws().size(), 2u);
    scene.Destroy(object);
    scene.Step(1.0f / 60.0f);
    // Checks after a second step, so the test does not depend on whether the callback is already
    // dropped within the first frame after Destroy.
    scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(ui.overlay().draws().empty());
}

}  // namespace
}  // namespace stackfort
