/*
 * Runs the retained widgets through a frame: layout and queued pointer events at its start, layout
 * again and drawing at its end. Drawing and hit testing share one order of graphics, so what is
 * painted last is hit first. A shared map holds an entry for each pointer from press to release;
 * it remembers the handler objects found at the press, and later moves and the release go by it.
 * Scripted clicks and drags use the same press, move and release steps under their own id.
 */
#include "platform/ui/ui_system.h"

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/gui/draw_list.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

namespace kestrel {

namespace {

// Equal sortingOrder falls back to creationOrder: with orders 5, 0, 0 the two zeros come first and
// 5 is painted over both.
std::vector<Canvas*> rootCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : Canvas::live()) {
        SceneObject* p = c->object().parent();
        if (p && p->getComponentInParent<Canvas>()) continue;  // nested: drawn with its parent
        if (c->isActiveAndEnabled()) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->object().creationOrder() < b->object().creationOrder();
    });
    return out;
}

// An object's own graphics go in before its children's, so a child is painted over its parent. An
// inactive object cuts off its whole subtree; activeSelf is enough because the walk starts at an
// active canvas.
void collect(SceneObject& o, std::vector<Graphic*>& out) {
    if (!o.activeSelf()) return;
    for (const auto& c : o.components())
        if (auto* g = detail::componentCast<Graphic>(c.get()); g && g->enabled()) out.push_back(g);
    for (const auto& ch : o.children()) collect(*ch, out);
}

// Climbs from the object to the root and stops at the first one with an enabled H, so a press on a
// label inside a button finds the button. Null gives null.
template <class H>
SceneObject* handlerObject(SceneObject* o) {
    for (; o; o = o->parent())
        for (const auto& c : o->components())
            if (detail::componentCast<H>(c.get()) && c->isActiveAndEnabled()) return o;
    return nullptr;
}

template <class H, class F>
bool sendTo(SceneObject* o, F&& f) {
    if (!o) return false;
    bool any = false;
    // A handler may change the object's components; walk a copy of the list.
    std::vector<Ref<Component>> comps;
    for (const auto& c : o->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
        Component* c = r.get();
        // Tested at each step, not when copying: an earlier handler may have disabled this
        // component.
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* h = detail::componentCast<H>(c)) {
            f(*h);
            any = true;
        }
    }
    return any;
}

struct PointerState {
    Ref<SceneObject> press;   // object with the down handler (or the click handler)
    Ref<SceneObject> click;
    Ref<SceneObject> drag;
    Ref<SceneObject> hit;
    // pressPos stays fixed for the drag threshold; last follows the pointer and gives each event
    // its delta.
    Vec2 pressPos{0, 0}, last{0, 0};
    bool dragging = false;
};

std::unordered_map<int, PointerState>& pointers() {
    static std::unordered_map<int, PointerState> p;
    return p;
}

PointerEventData eventFor(int id, const PointerState& s, Vec2 p, Vec2 delta) {
    PointerEventData e;
    e.pointerId = id;
    e.position = p;
    e.delta = delta;
    e.pressPosition = s.pressPos;
    e.pressed = s.press.get();
    e.hovered = s.hit.get();
    e.dragging = s.dragging;
    return e;
}

void pressOn(int id, SceneObject* hit, Vec2 p) {
    PointerState s;
    s.hit = hit;
    s.pressPos = p;
    s.last = p;
    SceneObject* down = handlerObject<PointerDownHandler>(hit);
    SceneObject* click = handlerObject<PointerClickHandler>(hit);
    // With no down handler the click object stands in, so the event still names a pressed object
    // and that object's up handlers hear the release.
    s.press = down ? down : click;
    s.click = click;
    s.drag = handlerObject<DragHandler>(hit);
    // Stored before the handler runs, so a handler that asks about this pointer, or releases it,
    // finds the entry.
    pointers()[id] = s;
    PointerEventData e = eventFor(id, s, p, {0, 0});
    sendTo<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.OnPointerDown(e); });
}

void moveTo(int id, Vec2 p) {
    auto it = pointers().find(id);
    if (it == pointers().end()) return;
    PointerState& s = it->second;
    Vec2 delta = p - s.last;
    if (delta == Vec2{0, 0} && s.dragging) return;
    s.last = p;
    SceneObject* d = s.drag.get();
    if (!d) return;
    if (!s.dragging) {
        // Measured from the press, while delta covers only the latest move. With a threshold of 5,
        // a press at (100, 100) and moves to (103, 100) and (106, 100) begin the drag on the
        // second move with delta (3, 0), not (6, 0). That move sends OnBeginDrag and then OnDrag.
        if (glm::length(p - s.pressPos) < Ui::dragThreshold) return;
        s.dragging = true;
        PointerEventData e = eventFor(id, s, p, delta);
        sendTo<BeginDragHandler>(d, [&](BeginDragHandler& h) { h.OnBeginDrag(e); });
    }
    PointerEventData e = eventFor(id, s, p, delta);
    if (SceneObject* dd = s.drag.get()) sendTo<DragHandler>(dd, [&](DragHandler& h) { h.OnDrag(e); });
}

// `over` is what the pointer is over at release (the click goes there only if it
// is the object that took the press).
void releaseOver(int id, Vec2 p, SceneObject* over) {
    // The last stretch of movement counts first, so a release at a new place can still begin or
    // continue a drag.
    moveTo(id, p);
    auto it = pointers().find(id);
    if (it == pointers().end()) return;
    PointerState s = it->second;
    // The entry is copied and erased before any release handler runs, so a handler may press the
    // same id again or clear the map.
    pointers().erase(it);
    PointerEventData e = eventFor(id, s, p, {0, 0});
    sendTo<PointerUpHandler>(s.press.get(), [&](PointerUpHandler& h) { h.OnPointerUp(e); });
    SceneObject* clickNow = handlerObject<PointerClickHandler>(over);
    // A drag cancels the click only when one object takes both. A button dragged along by a parent
    // that handles the drag still gets its click if released on it.
    bool draggedIt = s.dragging && s.drag.get() == s.click.get();
    if (clickNow && clickNow == s.click.get() && !draggedIt)
        sendTo<PointerClickHandler>(clickNow, [&](PointerClickHandler& h) { h.OnPointerClick(e); });
    if (s.dragging)
        sendTo<EndDragHandler>(s.drag.get(), [&](EndDragHandler& h) { h.OnEndDrag(e); });
}

}  // namespace

namespace {
int64_t laidOutFrame = -1;
}  // namespace

void Ui::layoutAll() {
    // Marked before the work, so a screen rectangle asked for during the layout does not start
    // another one.
    laidOutFrame = Time::frameCount();
    for (Canvas* c : rootCanvases()) c->layout();
}

void Ui::ensureLaidOut() {
    if (laidOutFrame != Time::frameCount()) layoutAll();
}

std::vector<Graphic*> Ui::graphicsInDrawOrder() {
    std::vector<Graphic*> out;
    for (Canvas* c : rootCanvases()) collect(c->object(), out);
    return out;
}

void Ui::drawAll() {
    if (!draw::active() || !draw::seen()) return;
    const bool hudHidden = GUI::hudHidden();
    for (Graphic* g : graphicsInDrawOrder())
        if (!(hudHidden && g->hidesWithHud)) g->draw();
}

SceneObject* Ui::raycast(Vec2 p) {
    ensureLaidOut();
    auto gs = graphicsInDrawOrder();
    for (auto it = gs.rbegin(); it != gs.rend(); ++it) {
        Graphic* g = *it;
        // Such a graphic lets the pointer through to what lies below; a raycastTarget stops it
        // even when no handler is found above it.
        if (!g->raycastTarget) continue;
        RectTransform* r = g->rectTransform();
        if (r && r->containsScreenPoint(p)) return &g->object();
    }
    return nullptr;
}

std::vector<UiRect> Ui::controlRects() {
    ensureLaidOut();
    const auto gs = graphicsInDrawOrder();
    auto inside = [](const UiRect& a, const UiRect& b) {
        return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
    };
    std::vector<UiRect> out;
    for (size_t i = 0; i < gs.size(); ++i) {
        Graphic* g = gs[i];
        if (!g->raycastTarget || !g->rectTransform()) continue;
        SceneObject* o = &g->object();
        if (!handlerObject<PointerDownHandler>(o) && !handlerObject<PointerClickHandler>(o) &&
            !handlerObject<DragHandler>(o))
            continue;
        // One wholly under a panel drawn after it cannot be reached (a modal panel's cover).
        const UiRect r = g->screenRect();
        // One later rectangle must contain this one completely; two that cover it between them do
        // not count. A label filling its button hides the button's rectangle but is listed itself,
        // since its handler is found by climbing.
        bool covered = false;
        for (size_t j = i + 1; j < gs.size() && !covered; ++j)
            covered = gs[j]->raycastTarget && gs[j]->rectTransform() && inside(r, gs[j]->screenRect());
        if (!covered) out.push_back(r);
    }
    return out;
}

void Ui::pointerDown(int id, Vec2 p) {
    // The id is still down, so its old press is finished first; otherwise its up and end-drag
    // handlers would miss their calls when the entry is replaced.
    if (pointers().count(id)) pointerUp(id, p);
    pressOn(id, raycast(p), p);
}

void Ui::pointerMove(int id, Vec2 p) {
    moveTo(id, p);
    // Looked up again because a drag handler may have removed the entry.
    auto it = pointers().find(id);
    if (it != pointers().end()) it->second.hit = raycast(p);
}

// The raycast is done before releaseOver sends its final move, so it sees the widgets as they were
// before those drag handlers ran.
void Ui::pointerUp(int id, Vec2 p) { releaseOver(id, p, raycast(p)); }

bool Ui::pointerCapturedByUi(int id) {
    auto it = pointers().find(id);
    return it != pointers().end() && it->second.hit.get() != nullptr;
}

// Sends neither up nor end-drag events; later moves and releases of these ids find no entry and do
// nothing.
void Ui::releaseAllPointers() { pointers().clear(); }

namespace {
SceneObject* scriptedTarget(std::string_view path, const char* verb) {
    SceneObject* o = Engine::currentOrNull() ? Scene::current().find(path) : nullptr;
    if (!o || !o->activeInHierarchy()) {
        Log::error(fmt::format("input script: {} \"{}\": no such active object", verb, path));
        return nullptr;
    }
    return o;
}
Vec2 centreOf(SceneObject& o) {
    if (auto* r = o.getComponent<RectTransform>()) return r->screenRect().center();
    Vec3 p = o.transform().position();
    return {p.x, p.y};
}
constexpr int kScriptPointer = 1000;  // apart from the mouse (0) and fingers
}  // namespace

bool Ui::click(std::string_view path) {
    SceneObject* o = scriptedTarget(path, "click");
    if (!o) return false;
    if (!handlerObject<PointerClickHandler>(o) && !handlerObject<PointerDownHandler>(o)) {
        Log::error(fmt::format("input script: click \"{}\": nothing there takes clicks", path));
        return false;
    }
    Vec2 c = centreOf(*o);
    Input::warpMousePosition(c);
    pressOn(kScriptPointer, o, c);
    // Released on the object that was pressed, whatever covers it, so the climb for a click
    // handler starts from the same place.
    releaseOver(kScriptPointer, c, o);
    return true;
}

bool Ui::drag(std::string_view path, float x, float y) {
    SceneObject* o = scriptedTarget(path, "drag");
    if (!o) return false;
    if (!handlerObject<DragHandler>(o)) {
        Log::error(fmt::format("input script: drag \"{}\": nothing there takes drags", path));
        return false;
    }
    Vec2 c = centreOf(*o);
    Input::warpMousePosition(c);
    pressOn(kScriptPointer, o, c);
    Vec2 to{x, y};
    Input::warpMousePosition(to);  // handlers that read the pointer position see the target
    // Past the threshold even when the target is the start point, so the drag happens.
    if (glm::length(to - c) < dragThreshold) {
        auto& s = pointers()[kScriptPointer];
        s.dragging = true;
        PointerEventData e = eventFor(kScriptPointer, s, to, to - c);
        sendTo<BeginDragHandler>(s.drag.get(), [&](BeginDragHandler& h) { h.OnBeginDrag(e); });
        // moveTo ignores a dragging pointer that has not moved. The small offset gives a target
        // equal to the centre a delta of about (-0.001, 0), so OnDrag still runs.
        s.last = c + Vec2{0.001f, 0};
    }
    moveTo(kScriptPointer, to);
    // Null as the release target means no click can follow the drag.
    releaseOver(kScriptPointer, to, nullptr);
    return true;
}

UiSystem::UiSystem() {
    laidOutFrame = -1;  // a new engine counts its frames from the start again
    Input::setUiHitTest([](Vec2 p) { return Ui::raycast(p) != nullptr; });
}

UiSystem::~UiSystem() { Input::setUiHitTest(nullptr); }

void UiSystem::beginFrame() {
    // Done before the events so hits use this frame's places. When skipped, the first raycast lays
    // the frame out.
    if (draw::seen()) Ui::layoutAll();
    for (const PointerEvent& e : Input::takeUiPointerEvents()) {
        switch (e.kind) {
        case PointerEvent::Down: Ui::pointerDown(e.pointerId, e.position); break;
        case PointerEvent::Move: Ui::pointerMove(e.pointerId, e.position); break;
        case PointerEvent::Up: Ui::pointerUp(e.pointerId, e.position); break;
        }
    }
}

void UiSystem::render() {
    // Again for the picture, after this frame's updates moved things; a frame
    // nobody sees keeps the layout of its start (the next frame's start redoes it).
    if (!draw::seen()) return;
    // Not ensureLaidOut: the frame already counts as laid out from its start, so that would do
    // nothing.
    Ui::layoutAll();
    Ui::drawAll();
}

}  // namespace kestrel
