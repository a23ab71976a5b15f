#include "flight/target_indicator.h"

#include "flight/radar_system.h"
#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel {

namespace {
// Every indicator that has been enabled, until it is destroyed: an edge arrow keeps off
// those drawn before it in the frame. The HUD's boxes they all keep off are gathered once a
// frame; a change of the list (another scene's indicators) gathers them afresh.
struct Arrows {
    std::vector<TargetIndicator*> live;
    uint64_t generation = 0;
    int64_t frame = -1;
    uint64_t frameGeneration = 0;
    std::vector<std::string> tags;
    std::vector<GuiRect> boxes;
};
Arrows& arrows() {
    static Arrows a;
    return a;
}
}  // namespace

TargetIndicator::~TargetIndicator() {
    Arrows& a = arrows();
    std::erase(a.live, this);
    ++a.generation;
}

void TargetIndicator::onEnable() {
    if (Arrows& a = arrows(); std::find(a.live.begin(), a.live.end(), this) == a.live.end()) {
        a.live.push_back(this);
        ++a.generation;
    }
    PLAYERRR = Scene::current().findWithTag("Player");
    if (SceneObject* i = m_icon.get()) i->setActive(true);
}

void TargetIndicator::start() {
    SceneObject* canvas = mainCanvas.get();
    if (!canvas) return;
    m_icon = FlightPlatform::get().createImage(*canvas, object().name() + ": OTI icon", m_targetIconScale, m_targetIconOnScreen);
}

Component* TargetIndicator::chooseCamera(bool mainWithoutObject) {
    FlightPlatform& fp = FlightPlatform::get();
    SceneObject* camObj = CAMERAAA.get();
    Component* cam = nullptr;
    if (camObj)
        if (Component* c = fp.camera(*camObj); c && c->enabled()) cam = c;
    if ((camObj || mainWithoutObject) && !cam) cam = fp.mainCamera();
    mainCamera = cam;
    return cam;
}

TargetIndicator::Placement TargetIndicator::place(Component& cam) {
    FlightPlatform& fp = FlightPlatform::get();
    const Vec3 world = transform().position();
    Vec3 v = fp.worldToViewportPoint(cam, world);
    m_outOfScreen = v.x > 1 || v.y > 1 || v.x < 0 || v.y < 0;
    const bool behind = v.z < 0;
    if (behind) {
        // Behind the camera the projection is mirrored; flip it back and push the
        // larger coordinate onto the right or top edge.
        v = Vec3(1 - v.x, 1 - v.y, 0);
        float m = std::max({0.0f, v.x, v.y, v.z});
        if (m > 0) v /= m;  // both mirrored coordinates below 0: leave them to the clamp
    }
    const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    auto clampEdge = [](float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); };
    return {{clampEdge(v.x * sw, m_edgeBuffer, sw - m_edgeBuffer), clampEdge(v.y * sh, m_edgeBuffer, sh - m_edgeBuffer)},
            m_outOfScreen, behind};
}

void TargetIndicator::update() {
    SceneObject* ic = m_icon.get();
    if (!ic) return;
    FlightPlatform& fp = FlightPlatform::get();
    Component* cam = chooseCamera(false);
    // Without its camera object or any camera there is nothing to place the icon by.
    ic->setActive(cam != nullptr);
    if (!cam) return;

    const Placement pl = place(*cam);
    float degrees = 0;
    if (pl.out) {
        offSprite_ = true;
        fp.setImageSprite(*ic, m_targetIconOffScreen);
        if (PointTarget) {
            const Vec3 l = cam->transform().inverseTransformPoint(transform().position());
            degrees = -std::atan2(l.x, l.y) * math::kRad2Deg - 90.0f;
        } else {
            degrees = iconDegrees_;  // keeps its last turn
        }
    } else {
        offSprite_ = false;
        fp.setImageSprite(*ic, m_targetIconOnScreen);
    }
    iconPoint_ = pl.point;
    iconDegrees_ = degrees;
    fp.placeWidget(*ic, pl.point, degrees);
}

std::string TargetIndicator::distanceText(float metres) {
    return numberText(static_cast<long long>(std::floor(std::max(metres, 0.0f)))) + " m";
}

namespace {
const std::vector<GuiRect>& keepClearBoxes(const std::vector<std::string>& tags) {
    Arrows& a = arrows();
    if (a.frame == Time::frameCount() && a.frameGeneration == a.generation && a.tags == tags) return a.boxes;
    a.frame = Time::frameCount();
    a.frameGeneration = a.generation;
    a.tags = tags;
    a.boxes.clear();
    Scene& scene = Scene::current();
    for (const std::string& tag : tags)
        for (SceneObject* o : scene.findObjectsWithTag(tag))
            if (GuiRect r; FlightPlatform::get().widgetBox(*o, r)) a.boxes.push_back(r);
    // The radar rides on the player's jet.
    if (SceneObject* player = scene.findWithTag("Player"))
        if (RadarSystem* radar = player->getComponent<RadarSystem>(); radar && radar->isActiveAndEnabled())
            a.boxes.push_back(radar->drawnBox());
    return a.boxes;
}

bool overlaps(Vec2 lo, Vec2 hi, const GuiRect& b) {
    return hi.x > b.x && lo.x < b.x + b.width && hi.y > b.y && lo.y < b.y + b.height;
}
bool clearOfAll(Vec2 c, Vec2 lo, Vec2 hi, const std::vector<GuiRect>& boxes) {
    for (const GuiRect& b : boxes)
        if (overlaps(c + lo, c + hi, b)) return false;
    return true;
}
}  // namespace

Vec2 TargetIndicator::clearOfBoxes(Vec2 c, Vec2 lo, Vec2 hi, const std::vector<GuiRect>& boxes, float sw, float sh,
                                   float inset) {
    if (clearOfAll(c, lo, hi, boxes)) return c;
    // Along a side edge it moves up or down, along the top or bottom sideways: to just before
    // or just past a box, whichever clear place lies nearest. In a corner it keeps to the side
    // edge, unless that has no clear place left.
    const bool sideEdge = c.x <= inset + 0.5f || c.x >= sw - inset - 0.5f;
    const bool endEdge = c.y <= inset + 0.5f || c.y >= sh - inset - 0.5f;
    Vec2 best = c;
    float bestMove = std::numeric_limits<float>::infinity();
    for (int axis : {1, 0}) {  // 1: along y, 0: along x
        if (axis == 1 ? !sideEdge : sideEdge && (!endEdge || bestMove < std::numeric_limits<float>::infinity()))
            continue;
        const float from = c[axis], least = inset, most = (axis == 0 ? sw : sh) - inset;
        for (const GuiRect& b : boxes) {
            const float start = axis == 0 ? b.x : b.y, end = start + (axis == 0 ? b.width : b.height);
            for (float at : {start - hi[axis], end - lo[axis]}) {
                if (at < least || at > most || std::abs(at - from) >= bestMove) continue;
                Vec2 moved = c;
                moved[axis] = at;
                if (!clearOfAll(moved, lo, hi, boxes)) continue;
                best = moved;
                bestMove = std::abs(at - from);
            }
        }
    }
    return best;
}

bool TargetIndicator::clearOf(Vec2 c, Vec2 lo, Vec2 hi, const std::vector<GuiRect>& boxes) {
    return clearOfAll(c, lo, hi, boxes);
}

void TargetIndicator::onGui() {
    arrowDrawn_ = false;
    if (GUI::hudHidden()) return;
    const Texture* arrow = ArrowTexture.get();
    if (!arrow || m_icon) return;
    Component* cam = chooseCamera(true);
    if (!cam) return;
    const Placement pl = place(*cam);
    // Behind the camera it is out of view even where it projects inside the screen.
    if (!pl.out && !pl.behind) return;
    FlightPlatform& fp = FlightPlatform::get();
    const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    // On a screen taller than 720 lines the arrow grows with the HUD around it.
    const float u = std::max(1.0f, sh / 720.0f);
    const float tw = static_cast<float>(arrow->width()) * u, th = static_cast<float>(arrow->height()) * u;
    // The arrow's centre, far enough inside for the whole picture, in GUI pixels (y down).
    const float inset = std::max(m_edgeBuffer, std::max(tw, th) * 0.5f);
    // Towards the object as the camera sees it (behind: the side it lies on).
    const Vec3 l = cam->transform().inverseTransformPoint(transform().position());
    Vec2 at{pl.point.x, sh - pl.point.y};
    if (pl.behind) {
        // On the edge of the side it lies on, as high as it lies.
        const float m = std::max({std::abs(l.x), std::abs(l.y), 1e-5f});
        at = {l.x >= 0 ? sw : 0.0f, sh * 0.5f * (1 - l.y / m)};
    }
    at = {math::clamp(at.x, inset, sw - inset), math::clamp(at.y, inset, sh - inset)};

    const SceneObject* player = nullptr;
    if (ShowDistance && !distanceLeftOut()) {
        player = PLAYERRR.get();
        if (!player) player = Scene::current().findWithTag("Player");
    }
    // The distance goes beside the arrow on the side towards the middle; the two are kept
    // clear of the HUD and of the arrows already drawn as one.
    const float lh = hudLabelPixels() + 4, lw = 4.5f * lh;
    const bool labelLeft = at.x > sw * 0.5f;
    const float labelX = labelLeft ? -(tw * 0.5f + lw) : tw * 0.5f + 4;
    const Vec2 arrowLo{-tw * 0.5f, -th * 0.5f}, arrowHi{tw * 0.5f, th * 0.5f};
    Vec2 lo = arrowLo, hi = arrowHi;
    if (player) {
        lo = {std::min(lo.x, labelX), std::min(lo.y, -lh * 0.5f)};
        hi = {std::max(hi.x, labelX + lw), std::max(hi.y, lh * 0.5f)};
    }
    std::vector<GuiRect> boxes = keepClearBoxes(KeepClearTags);
    for (const TargetIndicator* other : arrows().live)
        if (other != this && other->drawnFrame_ == Time::frameCount()) boxes.push_back(other->drawnBox_);
    Vec2 c = clearOfBoxes(at, lo, hi, boxes, sw, sh, inset);
    if (player && !clearOf(c, lo, hi, boxes)) {
        // No room on the edge for the arrow with its distance: the arrow alone, rather than
        // a label printed over another.
        player = nullptr;
        lo = arrowLo;
        hi = arrowHi;
        c = clearOfBoxes(at, lo, hi, boxes, sw, sh, inset);
    }

    Vec2 d{l.x, -l.y};
    if (glm::length(d) < 1e-5f) d = {0, -1};
    const float degrees = PointTarget ? std::atan2(-d.y, -d.x) * math::kRad2Deg : 0.0f;
    fp.pushMatrix();
    fp.rotateAroundPivot(degrees, c);
    fp.drawTexture({c.x - tw * 0.5f, c.y - th * 0.5f, tw, th}, *arrow);
    fp.popMatrix();
    arrowDrawn_ = true;
    arrowPoint_ = c;
    iconPoint_ = {c.x, sh - c.y};
    drawnBox_ = {c.x + lo.x, c.y + lo.y, hi.x - lo.x, hi.y - lo.y};
    drawnFrame_ = Time::frameCount();
    if (!player) return;
    // Never past an edge.
    const float x = math::clamp(c.x + labelX, 2.0f, sw - lw - 2);
    const float y = math::clamp(c.y - lh * 0.5f, 2.0f, sh - lh - 2);
    fp.labelUpperLeft({x, y, lw, lh},
                      distanceText(math::distance(player->transform().position(), transform().position())));
}

void TargetIndicator::onDisable() {
    // A deactivated target leaves no icon behind on screen.
    if (SceneObject* i = m_icon.get()) i->setActive(false);
}

void TargetIndicator::onDestroy() {
    if (SceneObject* i = m_icon.get()) Scene::current().destroy(i);
}

void registerTargetIndicatorComponents() {
    ComponentRegistry::add<TargetIndicator>("TargetIndicator")
        .field("mainCanvas", &TargetIndicator::mainCanvas)
        .field("m_targetIconOnScreen", &TargetIndicator::m_targetIconOnScreen)
        .field("m_targetIconOffScreen", &TargetIndicator::m_targetIconOffScreen)
        .field("m_edgeBuffer", &TargetIndicator::m_edgeBuffer)
        .field("m_targetIconScale", &TargetIndicator::m_targetIconScale)
        .field("PointTarget", &TargetIndicator::PointTarget)
        .field("ShowDebugLines", &TargetIndicator::ShowDebugLines)
        .field("CAMERAAA", &TargetIndicator::CAMERAAA)
        .field("m_cameraOffsetUp", &TargetIndicator::m_cameraOffsetUp)
        .field("m_cameraOffsetRight", &TargetIndicator::m_cameraOffsetRight)
        .field("m_cameraOffsetForward", &TargetIndicator::m_cameraOffsetForward)
        .field("Dist", &TargetIndicator::Dist)
        .field("PLAYERRR", &TargetIndicator::PLAYERRR)
        .field("offset", &TargetIndicator::offset)
        .field("ArrowTexture", &TargetIndicator::ArrowTexture)
        .field("ShowDistance", &TargetIndicator::ShowDistance);
}

}  // namespace kestrel
