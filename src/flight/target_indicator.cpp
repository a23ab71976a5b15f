#include "flight/target_indicator.h"

#include "platform/core/screen.h"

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

void TargetIndicator::update() {
    SceneObject* ic = m_icon.get();
    if (!ic) return;
    FlightPlatform& fp = FlightPlatform::get();
    SceneObject* camObj = CAMERAAA.get();
    Component* cam = nullptr;
    if (camObj)
        if (Component* c = fp.camera(*camObj); c && c->enabled()) cam = c;
    if (camObj && !cam) cam = fp.mainCamera();
    mainCamera = cam;
    // Without its camera object or any camera there is nothing to place the icon by.
    ic->setActive(cam != nullptr);
    if (!cam) return;

    const Vec3 world = transform().position();
    Vec3 v = fp.worldToViewportPoint(*cam, world);
    m_outOfScreen = v.x > 1 || v.y > 1 || v.x < 0 || v.y < 0;
    if (v.z < 0) {
        // Behind the camera the projection is mirrored; flip it back and push the
        // larger coordinate onto the right or top edge.
        v = Vec3(1 - v.x, 1 - v.y, 0);
        float m = std::max({0.0f, v.x, v.y, v.z});
        if (m > 0) v /= m;  // both mirrored coordinates below 0: leave them to the clamp
    }
    const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    auto clampEdge = [](float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); };
    Vec2 p{clampEdge(v.x * sw, m_edgeBuffer, sw - m_edgeBuffer), clampEdge(v.y * sh, m_edgeBuffer, sh - m_edgeBuffer)};

    float degrees = 0;
    if (m_outOfScreen) {
        offSprite_ = true;
        fp.setImageSprite(*ic, m_targetIconOffScreen);
        if (PointTarget) {
            const Vec3 l = cam->transform().inverseTransformPoint(world);
            degrees = -std::atan2(l.x, l.y) * math::kRad2Deg - 90.0f;
        } else {
            degrees = iconDegrees_;  // keeps its last turn
        }
    } else {
        offSprite_ = false;
        fp.setImageSprite(*ic, m_targetIconOnScreen);
    }
    iconPoint_ = p;
    iconDegrees_ = degrees;
    fp.placeWidget(*ic, p, degrees);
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
        .field("offset", &TargetIndicator::offset);
}

}  // namespace kestrel
