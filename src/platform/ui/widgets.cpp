/*
 * Places, draws and drives the widgets. A layout pass starts at a Canvas, which sets its scale and
 * hands the size and minimum corner of each parent down the tree; a RectTransform turns these and
 * its anchors into a local position. Screen rectangles, hit tests and drawing are then worked out
 * from the resulting transforms. Buttons and sliders turn pointer events into calls wired in
 * content, and after these into listener callbacks. The JSON codecs for those calls and the enum
 * fields, and the registration of components, connect all this to the content.
 */
#include "platform/ui/widgets.h"

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/screen.h"
#include "platform/core/transform.h"
#include "platform/render/texture.h"
#include "platform/gui/draw_list.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_system.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {
// UI points are bottom-up; draw lists are top-down.
void drawFanBottomUp(const std::vector<Vec2>& pts, const std::vector<Vec2>& uvs, void* tex, Color c) {
    float h = float(Screen::height());
    std::vector<Vec2> td(pts.size());
    // On a screen 720 high, y 700 becomes 20.
    for (size_t i = 0; i < pts.size(); ++i) td[i] = {pts[i].x, h - pts[i].y};
    // Only the number of points is passed on, so uvs must hold at least as many entries as pts.
    draw::fan(td.data(), uvs.data(), int(td.size()), tex, c, draw::Layer::Background);
}
}  // namespace

// ---- RectTransform

void RectTransform::awake() { layout(); }

Canvas* RectTransform::canvas() const { return object().getComponentInParent<Canvas>(); }

// The size of a RectTransform parent depends on its own parent in turn, so this climbs until it
// meets a Canvas or an object with neither component. A Canvas wins over a RectTransform on the
// same object, as in layoutTree; the two must agree or a widget would jump between layout() and a
// full pass.
Vec2 RectTransform::parentSize() const {
    SceneObject* p = object().parent();
    if (!p) return {float(Screen::width()), float(Screen::height())};
    if (auto* c = p->getComponent<Canvas>()) return c->size();
    if (auto* r = p->getComponent<RectTransform>()) return r->size();
    return {float(Screen::width()), float(Screen::height())};
}

Vec2 RectTransform::parentMin() const {
    SceneObject* p = object().parent();
    // A canvas's local origin is its lower left corner, while a RectTransform's origin is its
    // pivot, so only the latter has an offset.
    if (!p || p->getComponent<Canvas>()) return {0, 0};
    if (auto* r = p->getComponent<RectTransform>()) {
        UiRect lr = r->localRect();
        return {lr.x, lr.y};
    }
    return {0, 0};
}

Vec2 RectTransform::size() const { return sizeWithin(parentSize()); }

UiRect RectTransform::localRect() const {
    Vec2 s = size();
    // Relative to the pivot: a size of 200 by 100 with pivot (0.5, 0.5) gives (-100, -50, 200,
    // 100).
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vec2 RectTransform::anchorReference() const { return anchorReference(parentSize(), parentMin()); }

// The point in the parent that anchoredPosition counts from: the pivot's share of the way between
// the anchors. In a parent of 400 by 200 with minimum (-200, -100), both anchors at (1, 0) give
// (200, -100); anchors (0, 0) and (1, 1) with a centred pivot give (0, 0).
Vec2 RectTransform::anchorReference(Vec2 ps, Vec2 pm) const {
    Vec2 a = anchorMin + (anchorMax - anchorMin) * pivot;
    return pm + ps * a;
}

void RectTransform::apply() { apply(parentSize(), parentMin()); }

void RectTransform::apply(Vec2 ps, Vec2 pm) {
    Vec2 ref = anchorReference(ps, pm);
    Vec3 lp = transform().localPosition();
    // Layout decides x and y only; z stays as it was set.
    Vec3 want{ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, lp.z};
    if (want != lp) transform().setLocalPosition(want);
    // Recorded even when nothing was written, so that layoutWithin can take a different version as
    // a move made by someone else.
    writtenVersion_ = transform().version();
    placed_ = true;
}

void RectTransform::layout() { layoutWithin(parentSize(), parentMin()); }

void RectTransform::layoutWithin(Vec2 ps, Vec2 pm) {
    // Someone moved the transform since our last write: keep their place. Before
    // the first layout, a transform that was placed (spawned at a point, given a
    // position by content) keeps its place unless anchoredPosition was given too.
    bool movedBefore = !placed_ && transform().version() != 0 && anchoredPosition == Vec2{0, 0};
    if ((placed_ && transform().version() != writtenVersion_) || movedBefore) {
        Vec3 lp = transform().localPosition();
        // The reverse of apply(): with the reference at (100, 50) and the transform moved to (130,
        // 50), anchoredPosition becomes (30, 0) and apply() leaves the object where it is. A value
        // written straight to anchoredPosition since the last layout is lost in this case.
        anchoredPosition = Vec2{lp.x, lp.y} - anchorReference(ps, pm);
    }
    apply(ps, pm);
}

void RectTransform::setAnchoredPosition(Vec2 p) {
    anchoredPosition = p;
    // Applied at once so the new place and its version are recorded together; the next layout then
    // does not mistake this for an outside move.
    apply();
}

// Writes no transform; children placed against this rectangle follow at the next layout.
void RectTransform::setSizeDelta(Vec2 s) { sizeDelta = s; }

std::array<Vec2, 4> RectTransform::screenCorners() const {
    // The one difference from cornersAsPlaced: asking for corners may run the frame's layout
    // first.
    Ui::ensureLaidOut();
    return cornersAsPlaced();
}

std::array<Vec2, 4> RectTransform::cornersAsPlaced() const {
    UiRect r = localRect();
    const Transform& t = transform();
    auto at = [&](float x, float y) {
        Vec3 w = t.transformPoint(Vec3{x, y, 0});
        return Vec2{w.x, w.y};
    };
    // Lower left, upper left, upper right, lower right, before any rotation. Image::filledPolygon
    // picks corners by index and containsScreenPoint walks them as a closed loop, so the order
    // matters.
    return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

namespace {
// An upright box around the corners, so for a rotated widget it is larger than the widget: corners
// (0, -10), (-10, 0), (0, 10), (10, 0) give (-10, -10, 20, 20).
UiRect boundsOf(const std::array<Vec2, 4>& c) {
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

UiRect RectTransform::screenRect() const { return boundsOf(screenCorners()); }

Vec2 RectTransform::screenSize() const {
    // Starts no layout, unlike screenRect, so it gives the size as the transforms stand now.
    const UiRect r = boundsOf(cornersAsPlaced());
    return {r.width, r.height};
}

bool RectTransform::containsScreenPoint(Vec2 p) const {
    // Inside the (possibly rotated) quad: the same side of all four edges.
    auto c = screenCorners();
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2 a = c[i], b = c[(i + 1) % 4];
        // The sign tells which side of the edge p is on. For corners (0, 0), (0, 10), (10, 10),
        // (10, 0), the point (5, 5) gives -50 on each edge; (15, 5) gives -150 on the first and
        // +50 on the third, so it is outside. Either sign is accepted, since a mirrored rectangle
        // turns the other way.
        float cr = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // On the edge's line, or an edge without length: it has no say, so points on the border
        // count as inside.
        if (cr == 0) continue;
        int s = cr > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    // No sign at all means the rectangle has no area; then only its first corner is a hit.
    return sign != 0 || c[0] == p;
}

// ---- Canvas

void Canvas::awake() { layout(); }

namespace {
std::vector<Canvas*>& liveCanvases() {
    static std::vector<Canvas*> v;
    return v;
}
}  // namespace

// Enabling adds and disabling removes, so the list holds enabled canvases in the order they were
// enabled. It does not own them.
void Canvas::onEnable() { liveCanvases().push_back(this); }
void Canvas::onDisable() { std::erase(liveCanvases(), this); }
// This is the list itself, not a copy: enabling or disabling a canvas while walking it would upset
// the loop.
const std::vector<Canvas*>& Canvas::live() { return liveCanvases(); }

float Canvas::scale() const {
    if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    // The smaller ratio, so the whole reference area fits. With a reference of 1920 by 1080 on a
    // 1280 by 800 screen the ratios are 0.667 and 0.741, and 0.667 is used.
    return std::min(Screen::width() / referenceResolution.x, Screen::height() / referenceResolution.y);
}

// In canvas units, so the direction with room to spare gets more than the reference: the 1280 by
// 800 screen at scale 0.667 measures 1920 by 1200.
Vec2 Canvas::size() const {
    float s = scale();
    return {Screen::width() / s, Screen::height() / s};
}

namespace {
// `ps`, `pm`: the size and rect minimum of o's parent, in the parent's local units
// (what RectTransform::parentSize / parentMin would find by looking up).
// Inactive subtrees (closed panels, most of a game screen's widgets) are skipped:
// nothing draws them or takes the pointer there, and they are laid out by the
// first pass after they open, before they are drawn.
void layoutTree(SceneObject& o, Vec2 ps, Vec2 pm) {
    if (!o.activeSelf()) return;
    // An object with neither component gives its children the screen size and a zero minimum, the
    // same fallback as in parentSize and parentMin.
    Vec2 childSize{float(Screen::width()), float(Screen::height())};
    Vec2 childMin{0, 0};
    Canvas* canvas = nullptr;
    RectTransform* rect = nullptr;
    for (const auto& c : o.components()) {
        // The first of each kind counts, and one walk finds both.
        if (!canvas) canvas = detail::componentCast<Canvas>(c.get());
        if (!rect) rect = detail::componentCast<RectTransform>(c.get());
    }
    if (rect) rect->layoutWithin(ps, pm);
    if (canvas) {
        childSize = canvas->size();
    } else if (rect) {
        childSize = rect->sizeWithin(ps);
        // The same corner as localRect's, worked out from the size at hand. Passing it down saves
        // each child the climb through its parents.
        childMin = -rect->pivot * childSize;
    }
    for (auto& ch : o.children()) layoutTree(*ch, childSize, childMin);
}
}  // namespace

void Canvas::layout() {
    Transform& t = transform();
    float s = scale();
    if (object().parent() == nullptr) {
        // A root canvas is held at the origin without rotation, so its local units times the scale
        // are screen pixels. A nested one keeps its place within its parent.
        if (t.localPosition() != Vec3{0, 0, 0}) t.setLocalPosition({0, 0, 0});
        if (t.localRotation() != math::kIdentity) t.setLocalRotation(math::kIdentity);
    }
    if (t.localScale() != Vec3{s, s, 1}) t.setLocalScale({s, s, 1});
    // The pass begins with the children, whose parent minimum is zero because the canvas origin is
    // its corner.
    const Vec2 sz = size();
    for (auto& ch : object().children()) layoutTree(*ch, sz, {0, 0});
}

// ---- Graphic, Image, Text

RectTransform* Graphic::rectTransform() const { return object().getComponent<RectTransform>(); }

UiRect Graphic::screenRect() const {
    auto* r = rectTransform();
    return r ? r->screenRect() : UiRect{};
}

Image::Polygon Image::filledPolygon() const {
    Polygon out;
    auto* rt = rectTransform();
    // Without a rectangle the polygon is empty, and draw() shows nothing.
    if (!rt) return out;
    auto c = rt->screenCorners();  // bl, tl, tr, br
    Vec2 uv0 = sprite ? sprite->uvMin() : Vec2{0, 0};
    Vec2 uv1 = sprite ? sprite->uvMax() : Vec2{1, 1};
    // (s, t): s left to right, t bottom to top, both 0..1 over the rectangle.
    auto add = [&](float s, float t) {
        // Goes along the bottom and top edges by s, then between them by t, so a rotated rectangle
        // is filled correctly.
        Vec2 bottom = c[0] + (c[3] - c[0]) * s;
        Vec2 top = c[1] + (c[2] - c[1]) * s;
        out.points.push_back(bottom + (top - bottom) * t);
        // v runs against t: without a sprite, t 0 gives v 1 and t 1 gives v 0. The uvs move with
        // the points, so a partial fill crops the picture instead of squeezing it.
        out.uvs.push_back({uv0.x + (uv1.x - uv0.x) * s, uv1.y + (uv0.y - uv1.y) * t});
    };
    auto box = [&](float s0, float s1, float t0, float t1) {
        add(s0, t0);
        add(s0, t1);
        add(s1, t1);
        add(s1, t0);
    };
    if (type != ImageType::Filled) {
        box(0, 1, 0, 1);
        return out;
    }
    float f = shownFill();
    // Nothing filled gives no points.
    if (f <= 0) return out;
    switch (fillMethod) {
    case FillMethod::Horizontal:
        // Origin 1 fills from the right, other values from the left: a fill of 0.25 covers s 0.75
        // to 1 or 0 to 0.25.
        if (fillOrigin == 1) box(1 - f, 1, 0, 1);
        else box(0, f, 0, 1);
        break;
    case FillMethod::Vertical:
        // Origin 1 fills from the top, other values from the bottom.
        if (fillOrigin == 1) box(0, 1, 1 - f, 1);
        else box(0, 1, 0, f);
        break;
    case FillMethod::Radial360: {
        // A fan from the centre; angles in degrees from straight up, clockwise.
        static const float kOriginAngle[4] = {180, 90, 0, 270};
        // Origins 0 to 3 are bottom, right, top and left; values outside are moved to the nearest
        // of these.
        float start = kOriginAngle[std::clamp(fillOrigin, 0, 3)];
        // A quarter fill clockwise from the top sweeps from 0 to 90 degrees: the centre, then
        // (0.5, 1), the corner (1, 1) and (1, 0.5).
        float sweep = (fillClockwise ? 1.0f : -1.0f) * f * 360.0f;
        add(0.5f, 0.5f);
        auto edge = [&](float deg) {
            float r = deg * math::kDeg2Rad;
            float dx = std::sin(r), dy = std::cos(r);
            // Dividing by the larger part pushes the direction out onto the square: at 45 degrees
            // both parts are 0.707, which gives the corner (1, 1).
            float m = std::max(std::fabs(dx), std::fabs(dy));
            add(0.5f + 0.5f * dx / m, 0.5f + 0.5f * dy / m);
        };
        std::vector<float> angles{start};
        // Every square corner passed on the way keeps each segment on one edge.
        for (int k = -8; k <= 16; ++k) {
            // These run from -675 to 1485 degrees, enough for start angles of 0 to 270 with a full
            // turn either way, which span -360 to 630.
            float corner = 45.0f + 90.0f * k;
            float lo = std::min(start, start + sweep), hi = std::max(start, start + sweep);
            // Strict comparisons leave out a corner that is itself the start or the end, as those
            // are added separately.
            if (corner > lo && corner < hi) angles.push_back(corner);
        }
        // Sorted in the direction of the sweep, leaving the start in front, so the fan does not
        // fold back on itself.
        std::sort(angles.begin() + 1, angles.end(), [&](float a, float b) { return sweep > 0 ? a < b : a > b; });
        angles.push_back(start + sweep);
        for (float a : angles) edge(a);
        break;
    }
    }
    return out;
}

void Image::draw() const {
    Polygon poly = filledPolygon();
    if (poly.points.size() < 3) return;
    // tint is a passing factor, such as a button's pressed shade; color keeps the value set by
    // content.
    Color c{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
    void* tex = nullptr;
    if (sprite && sprite->texture()) {
        tex = sprite->texture()->imguiId();
        if (!tex) return;  // no GL: the picture cannot be shown
        if (poly.points.size() == 4 && poly.uvs.size() == 4) {
            // A whole quad: only the parts of the picture that can show.
            const float h = float(Screen::height());
            Vec2 pts[4];
            for (int i = 0; i < 4; ++i) pts[i] = {poly.points[i].x, h - poly.points[i].y};
            draw::picture(pts, poly.uvs.data(), *sprite->texture(), c, draw::Layer::Background);
            return;
        }
    }
    drawFanBottomUp(poly.points, poly.uvs, tex, c);
}

// The overall scale includes the canvas's: font size 30 under a scale of 0.5 gives 15 pixels.
float Text::pixelFontSize() const { return fontSize * transform().lossyScale().y; }

void Text::draw() const {
    if (text.empty()) return;
    Color c{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
    UiRect r = screenRect();
    // From bottom-up to top-down: on a 720 high screen, a rectangle at y 600 with height 50 has
    // its top at 70.
    float top = float(Screen::height()) - (r.y + r.height);
    const float px = pixelFontSize();
    if (outline.a > 0) {
        // Takes the alpha of the text and tint too, so the outline fades along with the letters.
        const Color o{outline.r, outline.g, outline.b, outline.a * tint.a * color.a};
        // Six hundredths of the font size in whole pixels, at least one: 40 gives 2 and 10 gives
        // 1.
        const float d = std::max(1.0f, std::round(px * 0.06f));
        const Vec2 offsets[] = {{-d, 0}, {d, 0}, {0, -d}, {0, d}, {-d, -d}, {d, -d}, {-d, d}, {d, d}};
        for (Vec2 off : offsets)
            draw::text({r.x + off.x, top + off.y}, {r.width, r.height}, text, px, alignment, o, draw::Layer::Background,
                       nullptr, wrap);
    }
    // Drawn after the eight shifted copies, so the letters lie on top of their outline.
    draw::text({r.x, top}, {r.width, r.height}, text, px, alignment, c, draw::Layer::Background, nullptr, wrap);
}

// ---- wired calls

namespace {
// Follows each component's chain of base types, so a call that names Graphic reaches an Image.
// With several matches the first component wins.
const Component* componentNamed(const SceneObject& o, const std::string& cls) {
    for (const auto& c : o.components())
        for (const ComponentType* t = &c->type(); t; t = t->base)
            if (t->name == cls) return c.get();
    return nullptr;
}

OpArg argFromJson(const Json& a, FieldContext& ctx) {
    if (a.is_null()) return {};
    if (a.is_object()) {
        // {"object": "Path/To/Object"}: a scene object, found when the content loads.
        if (a.size() != 1 || !a.contains("object") || !a["object"].is_string())
            throw FieldError("an object argument is written {\"object\": \"path\"}");
        std::string path = a["object"].get<std::string>();
        // Found while the content is read, so a wrong path fails the load. A call's target, in
        // contrast, is looked up each time the call runs.
        SceneObject* o = ctx.findObject(path);
        if (!o) throw FieldError("call argument: no object \"" + path + "\"");
        return Ref<SceneObject>(o);
    }
    // OpArg gets an int here, so true is written back as 1.
    if (a.is_boolean()) return a.get<bool>() ? 1 : 0;
    if (a.is_number_integer() || a.is_number_unsigned()) return static_cast<int>(a.get<long long>());
    if (a.is_number_float()) return a.get<float>();
    if (a.is_string()) return a.get<std::string>();
    throw FieldError("call argument must be a number, true/false or a text, found " + jsonTypeName(a));
}

Json argToJson(const OpArg& a) {
    if (auto* i = std::get_if<int>(&a)) return *i;
    if (auto* f = std::get_if<float>(&a)) return *f;
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    // An object that no longer exists is written as null.
    if (auto* r = std::get_if<Ref<SceneObject>>(&a)) return r->get() ? Json{{"object", r->get()->path()}} : Json();
    return nullptr;
}
}  // namespace

void FieldCodec<UiCall>::read(const Json& j, UiCall& out, FieldContext& ctx) {
    if (!j.is_object()) throw FieldError("expected a call {target, component, operation[, argument]}, found " + jsonTypeName(j));
    // Filled in apart from out, so a read that throws leaves the old call untouched.
    UiCall c;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k == "target" || k == "component" || k == "operation") {
            if (!it->is_string()) throw FieldError("call field \"" + k + "\" must be a text");
        }
        if (k == "target") c.target = it->get<std::string>();
        else if (k == "component") c.component = it->get<std::string>();
        else if (k == "operation") c.operation = it->get<std::string>();
        else if (k == "argument") c.argument = argFromJson(*it, ctx);
        else if (k == "passValue") {
            if (!it->is_boolean()) throw FieldError("call field \"passValue\" must be true or false");
            c.passValue = it->get<bool>();
        } else
            throw FieldError("unknown call field \"" + k + "\" (target, component, operation, argument, passValue)");
    }
    if (c.target.empty()) throw FieldError("call needs a \"target\" object path");
    if (c.operation.empty()) throw FieldError("call needs an \"operation\"");
    if (c.component.empty()) throw FieldError("call needs a \"component\" class name");
    // SetActive belongs to the object and not to a component class, so the registry is not asked;
    // invokeUiCalls handles this pair itself.
    if (!(c.component == "SceneObject" && c.operation == "SetActive")) {
        // Class and operation are checked now, so a misspelt name shows up on loading and not on
        // the first press.
        const ComponentType* t = ComponentRegistry::find(c.component);
        if (!t) throw FieldError("no component class \"" + c.component + "\"");
        if (!t->op(c.operation))
            throw FieldError("component class \"" + c.component + "\" has no operation \"" + c.operation + "\"");
    }
    out = std::move(c);
}

Json FieldCodec<UiCall>::write(const UiCall& c) {
    Json j{{"target", c.target}, {"component", c.component}, {"operation", c.operation}};
    // Empty arguments and a false passValue are left out, which reads back the same.
    if (!std::holds_alternative<std::monostate>(c.argument)) j["argument"] = argToJson(c.argument);
    if (c.passValue) j["passValue"] = true;
    return j;
}

// Runs the calls in order and returns how many succeeded. A missing target or component is logged
// and the remaining calls still run.
int invokeUiCalls(const std::vector<UiCall>& calls, const Component& from, const OpArg* value) {
    int ran = 0;
    for (const UiCall& call : calls) {
        Scene& scene = Scene::current();
        SceneObject* o = scene.find(call.target);
        // The second search lets a call reach an inactive object, for instance to open a closed
        // panel.
        if (!o) o = scene.findIncludingInactive(call.target);
        if (!o) {
            Log::error(fmt::format("{}: call target \"{}\" not found", from.object().path(), call.target));
            continue;
        }
        // The sender's value replaces the written argument only if the call asks for it and there
        // is one; Button passes null, so its calls use their own argument.
        const OpArg& arg = (call.passValue && value) ? *value : call.argument;
        if (call.component == "SceneObject" && call.operation == "SetActive") {
            // No argument, or one that is not a number, switches the object on.
            bool on = true;
            if (auto* i = std::get_if<int>(&arg)) on = *i != 0;
            else if (auto* f = std::get_if<float>(&arg)) on = *f != 0;
            o->setActive(on);
            ++ran;
            continue;
        }
        // componentNamed takes a const object, but the object here is not const, so the cast gives
        // back access that was there already.
        auto* c = const_cast<Component*>(componentNamed(*o, call.component));
        if (!c) {
            Log::error(fmt::format("{}: object \"{}\" has no {} for operation {}", from.object().path(),
                                   call.target, call.component, call.operation));
            continue;
        }
        if (callOperation(*c, call.operation, arg)) ++ran;
    }
    return ran;
}

// ---- Button

void Button::update() {
    // Not interactable wins over pressed. The shade goes into the Image's tint, so its own color
    // is not lost.
    Color t = !interactable ? Color{1, 1, 1, 0.5f} : pressed_ ? Color{0.78f, 0.78f, 0.78f, 1} : Color::white();
    if (auto* g = object().getComponent<Image>()) g->tint = t;
}

void Button::OnPointerClick(const PointerEventData&) {
    if (!interactable || !isActiveAndEnabled()) return;
    click();
}

void Button::click() {
    // The count rises first, then the wired calls run, then the listeners.
    ++clicks_;
    invokeUiCalls(onClick, *this, nullptr);
    // Walks a copy, so a listener may add or remove listeners.
    for (auto& l : std::vector<std::function<void()>>(listeners)) l();
}

// ---- Slider

float Slider::constrain(float v) const {
    // A range given the wrong way round is accepted; clamp needs its bounds in order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // Clamping would let NaN through, and NaN differs from itself, so setValue would report a
    // change each time.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::setValue(float v) {
    v = constrain(v);
    // No notice for an unchanged value, which also ends a loop in which a listener sets the same
    // value again.
    if (v == value_) return;
    value_ = v;
    // Value and visuals are up to date before anyone is told, so a handler that reads the slider
    // sees the new state.
    placeVisuals();
    OpArg a = v;
    invokeUiCalls(onValueChanged, *this, &a);
    for (auto& l : std::vector<std::function<void(float)>>(listeners)) l(v);
}

void Slider::setValueWithoutNotify(float v) {
    value_ = constrain(v);
    placeVisuals();
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A reversed one works: minimum 10, maximum 0 and value
    // 7.5 give 0.25.
    if (maxValue == minValue) return 0;
    return math::clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * math::clamp01(t)); }

// Brings a value loaded from content into range without notifying anyone.
void Slider::awake() { setValueWithoutNotify(value_); }

void Slider::update() {
    float c = constrain(value_);
    // Goes through setValue, so listeners hear of a value that the new range forced to change.
    if (c != value_) setValue(c);  // the range changed under the value
    placeVisuals();
}

// Only the horizontal anchors are set: the fill stretches from 0 to t and the handle sits at t,
// while the vertical anchors stay as content gave them. Each layout() shows the result without
// waiting for the next pass.
void Slider::placeVisuals() {
    float t = normalizedValue();
    if (auto* f = fillRect.get()) {
        f->anchorMin.x = 0;
        f->anchorMax.x = t;
        f->layout();
    }
    if (auto* h = handleRect.get()) {
        h->anchorMin.x = t;
        h->anchorMax.x = t;
        h->layout();
    }
}

void Slider::setFromPointer(Vec2 p) {
    auto* rt = object().getComponent<RectTransform>();
    if (!rt || !interactable) return;
    // In local units the slider's scale and rotation no longer matter.
    Vec3 local = transform().inverseTransformPoint(Vec3{p.x, p.y, 0});
    UiRect r = rt->localRect();
    if (r.width <= 0) return;
    // r.x takes out the pivot: at width 200 with a centred pivot r.x is -100, so local x 50 gives
    // 150 / 200 = 0.75. Pointers beyond the ends are clamped.
    setNormalizedValue((local.x - r.x) / r.width);
}

void Slider::OnPointerDown(const PointerEventData& e) { setFromPointer(e.position); }
void Slider::OnDrag(const PointerEventData& e) { setFromPointer(e.position); }

// ---- enum fields by name

namespace {
// Accepts an exact name or an integer found in the table, and throws for anything else. The error
// for an unknown name lists the valid ones.
template <class E, size_t N>
void readEnum(const Json& j, E& out, const std::pair<const char*, E> (&names)[N], const char* what) {
    if (j.is_string()) {
        for (auto& [n, v] : names)
            if (j.get<std::string>() == n) {
                out = v;
                return;
            }
        std::string list;
        for (auto& [n, v] : names) list += (list.empty() ? "" : ", ") + std::string(n);
        throw FieldError(fmt::format("unknown {} \"{}\" ({})", what, j.get<std::string>(), list));
    }
    if (j.is_number_integer()) {
        auto v = j.get<long long>();
        for (auto& [n, e] : names)
            if (static_cast<long long>(e) == v) {
                out = e;
                return;
            }
        throw FieldError(fmt::format("{} {} is not one of the known values", what, v));
    }
    throw FieldError(std::string("expected a ") + what + " name, found " + jsonTypeName(j));
}
template <class E, size_t N>
Json writeEnum(E v, const std::pair<const char*, E> (&names)[N]) {
    for (auto& [n, e] : names)
        if (e == v) return n;
    // A value missing from the table is written as its number.
    return static_cast<int>(v);
}
// The tables serve both reading and writing, so a new enum value needs an entry here before
// content can use it.
const std::pair<const char*, ImageType> kImageTypes[] = {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}};
const std::pair<const char*, FillMethod> kFillMethods[] = {
    {"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical}, {"Radial360", FillMethod::Radial360}};
const std::pair<const char*, CanvasScaleMode> kScaleModes[] = {
    {"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize}, {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}};
}  // namespace

void FieldCodec<ImageType>::read(const Json& j, ImageType& out, FieldContext&) { readEnum(j, out, kImageTypes, "image type"); }
Json FieldCodec<ImageType>::write(const ImageType& v) { return writeEnum(v, kImageTypes); }
void FieldCodec<FillMethod>::read(const Json& j, FillMethod& out, FieldContext&) { readEnum(j, out, kFillMethods, "fill method"); }
Json FieldCodec<FillMethod>::write(const FillMethod& v) { return writeEnum(v, kFillMethods); }
void FieldCodec<CanvasScaleMode>::read(const Json& j, CanvasScaleMode& out, FieldContext&) {
    readEnum(j, out, kScaleModes, "scale mode");
}
Json FieldCodec<CanvasScaleMode>::write(const CanvasScaleMode& v) { return writeEnum(v, kScaleModes); }

// ---- registration

void registerUiComponents() {
    // The strings are the keys used in content and stand apart from the member names; changing one
    // breaks content that uses it.
    ComponentRegistry::add<RectTransform>("RectTransform")
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .field("anchoredPosition", &RectTransform::anchoredPosition);
    ComponentRegistry::add<Canvas>("Canvas")
        .field("uiScaleMode", &Canvas::uiScaleMode)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("scaleFactor", &Canvas::scaleFactor)
        .field("sortingOrder", &Canvas::sortingOrder);
    ComponentRegistry::add<Graphic>("Graphic")
        .field("color", &Graphic::color)
        .field("raycastTarget", &Graphic::raycastTarget)
        .field("hidesWithHud", &Graphic::hidesWithHud);
    // base links to Graphic's type, the chain that componentNamed follows.
    ComponentRegistry::add<Image>("Image")
        .base<Graphic>()
        .field("sprite", &Image::sprite)
        .field("type", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("fillAmount", &Image::fillAmount);
    ComponentRegistry::add<Text>("Text")
        .base<Graphic>()
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("wrap", &Text::wrap)
        .field("outline", &Text::outline);
    // Operation names must match a call's "operation" exactly, which the UiCall codec checks on
    // reading.
    ComponentRegistry::add<Button>("Button")
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .op("click", &Button::click);
    // "value" is bound to the stored member, so loading it bypasses setValue and its notices;
    // awake() then constrains it.
    ComponentRegistry::add<Slider>("Slider")
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("interactable", &Slider::interactable)
        .field("value", &Slider::value_)
        .field("onValueChanged", &Slider::onValueChanged)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .op("SetValue", &Slider::setValue);
    registerTouchControls();
}

}  // namespace kestrel
