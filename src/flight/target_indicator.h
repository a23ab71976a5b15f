#pragma once
// Keeps an icon over its object on screen. Off screen the icon sticks to the
// nearest edge (m_edgeBuffer pixels inside), changes to the off-screen sprite and
// points towards the object. The icon is an image on `mainCanvas`, made when the
// object starts; it hides while its object is inactive and goes with it when the
// object is destroyed.

#include "flight/flight_platform.h"
#include "platform/core/core.h"

#include <memory>
#include <string>

namespace kestrel {


class TargetIndicator : public Component {
public:
    Ref<SceneObject> mainCanvas;
    SpriteName m_targetIconOnScreen;
    SpriteName m_targetIconOffScreen;
    float m_edgeBuffer = 0;  // pixels between a clamped icon and the screen edge
    Vec3 m_targetIconScale{1, 1, 1};
    bool PointTarget = true;
    bool ShowDebugLines = false;  // development view only
    Ref<SceneObject> CAMERAAA;    // its camera is used while enabled, else the main camera
    // Settings nothing reads.
    float m_cameraOffsetUp = 0, m_cameraOffsetRight = 0, m_cameraOffsetForward = 0;
    float Dist = 0;
    Ref<SceneObject> PLAYERRR;
    Vec3 offset{0, 0, 0};

    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    SceneObject* icon() const { return m_icon.get(); }
    bool outOfScreen() const { return m_outOfScreen; }
    // Where the icon was last placed (pixels, origin bottom-left) and its turn in degrees.
    Vec2 iconPoint() const { return iconPoint_; }
    float iconDegrees() const { return iconDegrees_; }
    bool showingOffScreenSprite() const { return offSprite_; }

private:
    Ref<Component> mainCamera;
    Ref<SceneObject> m_icon;
    bool m_outOfScreen = false;
    Vec2 iconPoint_{0, 0};
    float iconDegrees_ = 0;
    bool offSprite_ = false;
};

void registerTargetIndicatorComponents();

}  // namespace kestrel
