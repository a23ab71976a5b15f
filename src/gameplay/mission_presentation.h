#pragma once
// The staged presentation of a level: the briefing with the level's mission
// text, voice cues one after another, panels whose animations and sounds start
// one by one, texts that hide themselves, and a marker pointing at the mission
// target with its distance. Also four small scene utilities: two spinners, a
// keeper of objects across scene loads and slow-motion keys.
//
// None of these changes the outcome of a level. Every wait counts scaled game
// time, so a paused game holds them all.

#include "platform/core/core.h"
#include "platform/input/input.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

class MissionUI : public Component {
public:
    Ref<SceneObject> txtMission;  // text widget
    Ref<SceneObject> panelMission;
    std::vector<std::string> missions;  // element 0 for level 1

    void start() override;
    // Close and reopen the briefing; neither pauses the game.
    void btnCloseBriefing();
    void btnOpenBriefing();
};

class PlayVoice : public Component {
public:
    Ref<SceneObject> Sound1;  // activating a cue plays it
    float waitForSound1 = 0;  // seconds before the first cue
    Ref<SceneObject> Sound2;
    float waitForSound2 = 0;  // seconds between the first and the second cue
    Ref<SceneObject> Sound3;
    float waitForSound3 = 0;

    void start() override;
    Routine Voice1();
    Routine Voice2();
    Routine Voice3();
};

class PlayAnimatins : public Component {
public:
    static constexpr int kPanels = 10;

    std::vector<Ref<SceneObject>> UI;  // each with an Animator and an AudioSource, kept disabled
    float TimeToAnimate = 2;           // seconds between two starts
    // The level's own text for each panel, in order (the panels are shared by every
    // level): written into panel n's text when the level starts. Empty: the panels
    // keep the texts they have.
    std::vector<std::string> tips;

    void start() override;
    Routine startAnim();
    int nextIndex() const { return i; }

private:
    int32_t i = 0;
};

class textscript : public Component {
public:
    Ref<SceneObject> txtimage;
    float timew8 = 0;  // seconds it stays
    Ref<SceneObject> parent;

    // The objects go timew8 s of game time after they were shown. A pause that hides
    // the panel around them (the flight screen under the pause panel) does not start
    // the delay over, so a hint never outlives its turn and draws over the next one;
    // the objects shown again after they went get a whole new delay.
    void update() override;
    void onDisable() override;

private:
    int64_t shownAt_ = -1;  // game time (us) of the first frame shown; -1: not shown yet
};

class textoffscript : public Component {
public:
    Ref<SceneObject> txt;  // hidden 0.8 s after the component starts

    static inline Ref<textoffscript> instance;

    void awake() override;
    void start() override;
    Routine txtoff();
};

// The mission marker: an image held inside the screen over the level's current
// objective, its distance from the player beneath. A destroyed or put-away target
// hands over to the next live one of `targets`, then to the nearest live object
// tagged FallbackTag (reinforcements); with none left the marker hides. Behind
// the camera it sits on the screen edge of the side the objective lies on.
class MissionWayPoint : public Component {
public:
    Ref<SceneObject> img;      // the marker image
    Ref<SceneObject> target;   // what the marker points to now
    Ref<SceneObject> Distance; // text: "245m"
    Ref<SceneObject> Player;   // whose distance to the target is shown
    std::vector<Ref<SceneObject>> targets;  // the level's objectives, in the order they are pointed to
    std::string FallbackTag = "Enemy";
    // Layout pixels kept between the marker's centre and the screen edges, at least its half
    // size (the distance text under it ran off the edge); on a taller screen they grow with the HUD.
    Vec2 Margin{0, 0};
    // Widgets the marker and its distance stay off (the counters and read-outs in the top-left
    // corner, the flight's buttons and stick): a marker that would overlap one is moved out
    // beside, under or, at the bottom of the screen, above it.
    std::vector<Ref<SceneObject>> KeepClear;

    void update() override;
    // Where the marker goes for a projected target point, held inside the screen.
    static Vec3 markerPosition(const Vec3& projected, bool ahead, float halfWidth, float halfHeight,
                               int screenWidth, int screenHeight);
    // `at` moved the shortest way (right of or under a box, as the screen allows; above it
    // when neither is on the screen) out of every box (x0, y0, x1, y1; pixels, origin
    // bottom-left) that the marker's extent (at ± half) overlaps.
    static Vec3 clearOf(const Vec3& at, const Vec2& half, const std::vector<Vec4>& boxes, int screenWidth,
                        int screenHeight);
    static std::string distanceText(float metres);
};

class WheelMover : public Component {
public:
    float turnSpeed = 10;  // degrees per frame, not per second
    bool X = false, Y = false, Z = false;
    float direction = 1;

    void update() override;
};

class Wheel : public Component {
public:
    Vec3 Axis{1, 1, 1};  // Euler degrees per physics step, in the object's own frame

    void fixedUpdate() override;
};

class DontDestroyOnLoad : public Component {
public:
    void awake() override;
    // Forgets the kept object (a test world that starts over).
    static void forgetKept() { created = false; }

private:
    static inline bool created = false;
};

// Slow-motion viewing: the digit keys of the main row by default.
class KeyPressPaused : public Component {
public:
    KeyCode motionSlow0 = KeyCode::Alpha7;   // time scale 0
    KeyCode motionSlow1 = KeyCode::Alpha8;   // 0.05
    KeyCode motionMedium = KeyCode::Alpha9;  // 0.3
    KeyCode motionFast = KeyCode::Alpha0;    // 1

    void update() override;
};

void registerMissionPresentation();

}  // namespace kestrel
