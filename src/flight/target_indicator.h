#pragma once
// Keeps an icon over its object on screen. Off screen the icon sticks to the
// nearest edge (m_edgeBuffer pixels inside), changes to the off-screen sprite and
// points towards the object. The icon is an image on `mainCanvas`, made when the
// object starts; it hides while its object is inactive and goes with it when the
// object is destroyed.
//
// With ArrowTexture set (and no canvas) it draws in the immediate-mode GUI pass
// instead, with the scene's main camera unless CAMERAAA's is enabled: off the
// screen only, an arrow at the edge pointing to the object and its distance from
// the player (tag "Player") beside it, both held inside the screen. Every enemy
// template carries one, so a fighter out of view is never lost.

#include "flight/flight_platform.h"
#include "platform/core/core.h"

#include <memory>
#include <string>
#include <vector>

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
    std::shared_ptr<Texture> ArrowTexture;  // pointing left (-x) unturned
    bool ShowDistance = true;               // with ArrowTexture: "566 m" beside the arrow
    // Widgets carrying one of these tags (the HUD's panels: counters, read-outs, clock, the
    // mission marker; its controls: the stick and the buttons) and every radar are kept clear,
    // and so is every edge arrow placed before this one in the frame, with its distance: an
    // arrow that would sit on one moves along the edge past it.
    std::vector<std::string> KeepClearTags{"HudPanel", "HudControl"};

    TargetIndicator() = default;
    TargetIndicator(const TargetIndicator&) = default;
    ~TargetIndicator() override;


    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;
    void onGui() override;

    // "566 m".
    static std::string distanceText(float metres);
    // Another widget (the mission marker) shows this object's distance in this frame: the
    // edge arrow leaves its own out, so one target never reads two distances at once.
    void distanceShownElsewhere() { distanceElsewhereFrame_ = Time::frameCount(); }
    bool distanceLeftOut() const { return distanceElsewhereFrame_ == Time::frameCount(); }
    // Where the arrow was drawn by the last GUI pass (GUI pixels, y down) and whether it was.
    bool arrowDrawn() const { return arrowDrawn_; }
    Vec2 arrowPoint() const { return arrowPoint_; }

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
    bool arrowDrawn_ = false;
    Vec2 arrowPoint_{0, 0};
    int64_t distanceElsewhereFrame_ = -1;
    // What the last GUI pass drew (the arrow and its distance, GUI pixels) and in which frame.
    GuiRect drawnBox_{};
    int64_t drawnFrame_ = -1;

    Component* chooseCamera(bool mainWithoutObject);
    struct Placement {
        Vec2 point;  // pixels, origin bottom-left
        bool out;
        bool behind;  // behind the camera (may still project inside the screen)
    };
    Placement place(Component& cam);

public:
    // `c` moved along the screen edge it sits on (in a corner, along either), the shortest
    // way, until what is drawn there (from c + lo to c + hi: the arrow and its distance)
    // clears every box (GUI pixels, y down); `inset` is the arrow centre's least distance
    // from an edge. Where no place on the edge is clear (a box down the whole edge) it stays
    // where it is.
    static Vec2 clearOfBoxes(Vec2 c, Vec2 lo, Vec2 hi, const std::vector<GuiRect>& boxes, float sw, float sh,
                             float inset);
    // Whether c + lo .. c + hi overlaps none of the boxes.
    static bool clearOf(Vec2 c, Vec2 lo, Vec2 hi, const std::vector<GuiRect>& boxes);
};

void registerTargetIndicatorComponents();

}  // namespace kestrel
