#include "flight/target_indicator.h"

#include "flight/radar_system.h"
#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

void TargetIndicator::onEnable() {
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
// The HUD's boxes an edge arrow keeps off, gathered once a frame for every indicator.
const std::vector<GuiRect>& keepClearBoxes(const std::string& tag) {
    static std::vector<GuiRect> boxes;
    static int64_t frame = -1;
    static std::string frameTag;
    if (frame == Time::frameCount() && frameTag == tag) return boxes;
    frame = Time::frameCount();
    frameTag = tag;
    boxes.clear();
    Scene& scene = Scene::current();
    if (!tag.empty())
        for (SceneObject* o : scene.findObjectsWithTag(tag))
            if (GuiRect r; FlightPlatform::get().widgetBox(*o, r)) boxes.push_back(r);
    // The radar rides on the player's jet.
    if (SceneObject* player = scene.findWithTag("Player"))
        if (RadarSystem* radar = player->getComponent<RadarSystem>(); radar && radar->isActiveAndEnabled())
            boxes.push_back(radar->drawnBox());
    return boxes;
}

bool overlaps(Vec2 c, Vec2 half, const GuiRect& b) {
    return c.x + half.x > b.x && c.x - half.x < b.x + b.width && c.y + half.y > b.y && c.y - half.y < b.y + b.height;
}
}  // namespace

Vec2 TargetIndicator::clearOfBoxes(Vec2 c, Vec2 half, const std::vector<GuiRect>& boxes, float sw, float sh,
                                   float inset) {
    const bool sideEdge = c.x <= inset + 0.5f || c.x >= sw - inset - 0.5f;
    // Twice round: moving past one box may land on another.
    for (int pass = 0; pass < 2; ++pass)
        for (const GuiRect& b : boxes) {
            if (!overlaps(c, half, b)) continue;
            Vec2 moved = c;
            if (sideEdge) {
                // Along a side edge: below the box, or above it when below runs off the screen.
                moved.y = b.y + b.height + half.y;
                if (moved.y > sh - inset) moved.y = b.y - half.y;
            } else {
                // Along the top or bottom: past the box's end towards the middle of the screen.
                moved.x = b.x + b.width * 0.5f < sw * 0.5f ? b.x + b.width + half.x : b.x - half.x;
            }
            if (moved.x >= inset && moved.x <= sw - inset && moved.y >= inset && moved.y <= sh - inset) c = moved;
        }
    return c;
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
    const float tw = static_cast<float>(arrow->width()), th = static_cast<float>(arrow->height());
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
    const Vec2 c = clearOfBoxes({math::clamp(at.x, inset, sw - inset), math::clamp(at.y, inset, sh - inset)},
                                {tw * 0.5f, th * 0.5f}, keepClearBoxes(KeepClearTag), sw, sh, inset);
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
    if (!ShowDistance) return;
    const SceneObject* player = PLAYERRR.get();
    if (!player) player = Scene::current().findWithTag("Player");
    if (!player) return;
    // Beside the arrow on the side towards the middle, never past an edge.
    const float lh = hudLabelPixels() + 4, lw = 4.5f * lh;
    float x = c.x + (c.x > sw * 0.5f ? -(tw * 0.5f + lw) : tw * 0.5f + 4);
    float y = c.y - lh * 0.5f;
    x = math::clamp(x, 2.0f, sw - lw - 2);
    y = math::clamp(y, 2.0f, sh - lh - 2);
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
