#pragma once
// The retained UI: screen-space canvases and the widgets on them.
//
// Coordinates. UI positions are screen pixels with the origin at the bottom-left
// corner and y up (the same as projected camera points and the pointer). A Canvas
// puts its object at the origin with a uniform scale s, so the local units of its
// children are reference pixels and a widget's transform position is its place on
// screen in real pixels: code that moves a widget by transform position (the
// control layout, icon placement) and designers who set anchors agree.
//
// Layout. A RectTransform places its object's local position from its anchors,
// pivot and anchoredPosition within the parent's rectangle. When something else
// moves the transform, the next layout reads the move back into anchoredPosition
// instead of undoing it (also before the first layout, for a spawned or placed
// widget whose anchoredPosition was left at 0, 0).
#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/gui/text_anchor.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/sprite.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class Canvas;

// An axis-aligned screen rectangle, pixels, origin bottom-left.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};        // reference pixels; added to the anchors' span
    Vec2 anchoredPosition{0, 0};     // pivot offset from the anchor point, reference pixels

    void awake() override;

    void setAnchoredPosition(Vec2 p);
    void setSizeDelta(Vec2 s);
    // Size in local (reference) units.
    Vec2 size() const;
    // The rectangle in local units, relative to the pivot: (-pivot * size, size).
    UiRect localRect() const;
    // The four corners in screen pixels (bottom-left, top-left, top-right,
    // bottom-right), rotation and scale included.
    std::array<Vec2, 4> screenCorners() const;
    // The bounding box of the corners.
    UiRect screenRect() const;
    // The width and height of screenRect. A move does not change them, so unlike
    // the corners they need no fresh layout (see Ui::ensureLaidOut).
    Vec2 screenSize() const;
    bool containsScreenPoint(Vec2 p) const;
    // Recomputes this object's local position; picks up outside moves first.
    void layout();
    // The same, with the parent's size and rect minimum (its local units) already
    // known: a canvas lays out its tree top-down in one pass this way instead of
    // each widget climbing its parent chain again.
    void layoutWithin(Vec2 parentSize, Vec2 parentMin);
    // Size for a given parent size.
    Vec2 sizeWithin(Vec2 parentSize) const { return parentSize * (anchorMax - anchorMin) + sizeDelta; }
    Canvas* canvas() const;

private:
    std::array<Vec2, 4> cornersAsPlaced() const;  // as last laid out
    Vec2 parentSize() const;
    Vec2 parentMin() const;  // parent's rect minimum in the parent's local units
    Vec2 anchorReference() const;
    Vec2 anchorReference(Vec2 parentSize, Vec2 parentMin) const;
    void apply();
    void apply(Vec2 parentSize, Vec2 parentMin);
    uint32_t writtenVersion_ = ~0u;
    bool placed_ = false;
};

enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class Canvas : public Component {
public:
    CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1280, 720};
    float scaleFactor = 1;  // ConstantPixelSize only
    int sortingOrder = 0;   // higher canvases draw above and take the pointer first

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    // Enabled canvases on active objects, in the order they were enabled. Kept
    // by the canvases themselves so the UI never walks the whole scene.
    static const std::vector<Canvas*>& live();
    // Pixels per reference unit: the smaller of the two ratios screen / reference.
    float scale() const;
    // The canvas size in reference units (the whole screen).
    Vec2 size() const;
    // Places the canvas and lays out every RectTransform under it.
    void layout();
};

// Base of the widgets that draw and take the pointer.
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    // Part of the flight HUD's messages and markers (the radio cues, the mission marker):
    // not drawn while a panel hides the HUD (GUI::hudHidden), as the immediate-mode HUD is not.
    bool hidesWithHud = false;

    RectTransform* rectTransform() const;
    // Set by a Button to show pressed / disabled states; multiplies `color`.
    Color tint = Color::white();
    // Where it is on screen (pixels, origin bottom-left).
    UiRect screenRect() const;
    virtual void draw() const = 0;
};

enum class ImageType { Simple = 0, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    // Any value may be stored; the picture shows below 0 as empty and above 1 as full.
    float fillAmount = 1;

    float shownFill() const { return math::clamp01(fillAmount); }
    void draw() const override;
    // The filled part as a polygon in screen pixels (origin bottom-left) with its
    // texture coordinates; a Simple image gives its four corners.
    struct Polygon {
        std::vector<Vec2> points;
        std::vector<Vec2> uvs;
    };
    Polygon filledPolygon() const;
};

class Text : public Graphic {
public:
    std::string text;
    float fontSize = 14;  // reference pixels; scaled with the canvas
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // break long lines at spaces to the rectangle's width
    // Alpha above 0: drawn first around the glyphs (a thin outline), so a hint stays
    // readable over pale sky, sand or snow.
    Color outline{0, 0, 0, 0};

    Text() { raycastTarget = false; }
    void draw() const override;
    // Font size in screen pixels after the canvas scale.
    float pixelFontSize() const;
};

// One wired call of a button or slider: the operation `operation` of the first
// `component` on the object at `target`, looked up when the event happens (so an
// object made or renamed later is found) and called through the registry.
struct UiCall {
    std::string target;     // object path from the scene root
    std::string component;  // registered class name
    std::string operation;
    OpArg argument;         // empty: none; {"object": path} in content for a scene object
    bool passValue = false; // slider: the new value is the argument
};

template <>
struct FieldCodec<UiCall> {
    static void read(const Json& j, UiCall& out, FieldContext&);
    static Json write(const UiCall& c);
    // An object argument inside a spawned template points into the copy.
    static void remap(UiCall& c, const RefRemap& m) {
        if (auto* r = std::get_if<Ref<SceneObject>>(&c.argument)) *r = Ref<SceneObject>::fromSlot(m.map(r->slotId()));
    }
};

// Runs the calls in order; a call that cannot be resolved logs an error naming the
// widget, and the others still run. Returns how many ran.
int invokeUiCalls(const std::vector<UiCall>& calls, const Component& from, const OpArg* value);

// A button takes the pointer through the Image on its object (or a child) and tints it.
class Button : public Component, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
public:
    bool interactable = true;
    std::vector<UiCall> onClick;
    // Listeners added from code run after the wired calls.
    std::vector<std::function<void()>> listeners;

    void update() override;
    void click();
    void OnPointerDown(const PointerEventData&) override { pressed_ = true; }
    void OnPointerUp(const PointerEventData&) override { pressed_ = false; }
    void OnPointerClick(const PointerEventData&) override;
    int clickCount() const { return clicks_; }

private:
    bool pressed_ = false;
    int clicks_ = 0;
};

// A left-to-right slider; the pointer reaches it through the images below it.
class Slider : public Component, public PointerDownHandler, public DragHandler {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    std::vector<UiCall> onValueChanged;
    std::vector<std::function<void(float)>> listeners;
    Ref<RectTransform> fillRect;    // stretched from the left edge to the value
    Ref<RectTransform> handleRect;  // placed at the value

    float value() const { return value_; }
    // Clamps into [minValue, maxValue] (and rounds with wholeNumbers); when the
    // result differs from the current value, stores it and reports it.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);

    void awake() override;
    void update() override;
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;

    float value_ = 0;  // the stored field; content sets it without a report

private:
    float constrain(float v) const;
    void placeVisuals();
    void setFromPointer(Vec2 p);
};

template <>
struct FieldCodec<ImageType> {
    static void read(const Json& j, ImageType& out, FieldContext&);
    static Json write(const ImageType& v);
};
template <>
struct FieldCodec<FillMethod> {
    static void read(const Json& j, FillMethod& out, FieldContext&);
    static Json write(const FillMethod& v);
};
template <>
struct FieldCodec<CanvasScaleMode> {
    static void read(const Json& j, CanvasScaleMode& out, FieldContext&);
    static Json write(const CanvasScaleMode& v);
};

// Registers Canvas, RectTransform, Image, Text, Button, Slider and the touch controls.
void registerUiComponents();

}  // namespace kestrel
