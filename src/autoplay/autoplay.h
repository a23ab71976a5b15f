#pragma once
// The --autoplay player. It plays through the same layer a person does: the
// virtual axes "Mouse X"/"Mouse Y" and the buttons "Fire1" (the gun) and "Fire2"
// (the missile rack), written as its own input source "bot" (so PlayerController,
// Sensitivity and any other source act on it as on the stick), and clicks on the
// gameplay screens' buttons by path. It never selects a weapon or writes game state.
//
// Each frame it picks the nearest live enemy (objects tagged "Enemy", and
// ground targets: live Target components that are not the player), steers the
// nose at it, keeps clear of the ground (a ray down and one along the flight
// path), fires the gun when the target sits within fireCosine of the nose and
// fireDistance, and with a seeking launcher waits for its lock before pressing.
// It closes the briefing, and on the result panels presses Next or Replay when
// asked to, each after the panel has shown for clickDelay seconds of real time.
//
// Add it to the engine after the input system (main.cpp does with --autoplay).

#include "platform/core/core.h"

#include <string>
#include <vector>

namespace kestrel {

class PlayerManager;
class WeaponController;
class WeaponLauncher;

class Autoplay : public Subsystem {
public:
    float minHeight = 60;        // world units above the ground the bot keeps
    float groundTargetHeight = 25;  // a target this close to the ground is dived at
    float runDistance = 800;     // a run on a ground target starts this far out (horizontally)
    float runHeight = 220;       // and this high over it
    float runTooClose = 250;     // a run is given up this close (horizontally) to the target
    float playRadius = 1000;     // runs start on the side of the world's middle, the more so beyond this
    float lookAhead = 2.5f;      // seconds of flight checked ahead for terrain
    float climbMargin = 0.1f;    // the ground ahead may ask this much more climb than the jet has
    float maxClimb = 0.7f;       // climb gradient (rise over run) beyond which the bot also turns away
    float fireCosine = 0.97f;    // about 14 degrees off the nose
    float fireDistance = 600;    // world units; the gun's rounds lose their aim beyond
    float groundFireMiss = 4;    // the same for a thing on the ground: a wider round strikes the ground before it
    float fireMiss = 12;         // world units the round would pass the (led) target by, at most
    float roundSpeed = 650;      // units per second, for leading a moving target
    float missileMinDistance = 150;  // no missile closer: its blast (14 units) and the wreck are near
    float breakOffDistance = 80;  // closer than this the bot steers past the target, not into it
    float missileBreakEarliest = 3.0f;  // seconds to a homing missile's impact: break hard from here
    float missileBreakLatest = 0.6f;    // to here (the turn takes effect over about a second)
    float steerGain = 20;        // stick per unit of the target's off-nose direction (saturates beyond ~3 degrees)
    float steerDamping = 6;      // stick per unit a second of the aim point's drift across the nose
    float offNoseWeight = 4;     // target choice: distance x (1 + offNoseWeight x (1 - cosine off the nose))
    float clickDelay = 1.0f;     // seconds a panel shows before the bot presses its button
    bool clickNext = true;       // on the level-complete panel: the next level
    bool clickReplay = true;     // on the game-over panel: the same level again
    // With neither Next nor Replay to press: quit the game once a result panel has shown for
    // this many seconds of real time (a negative value: stay on it).
    double quitAfterResult = -1;

    // Every reportEvery seconds of real time the bot logs a line of figures for the soak
    // runs and benchmarks: "Autoplay figures: ..." (frames per wall second, wall and CPU
    // milliseconds per frame as median and 99th percentile, draw calls of the last frame,
    // game seconds per wall second). 0: no figures. The CPU figures are of every
    // cpuSampleEvery-th frame: the process's CPU clock is a system call (over a
    // microsecond here, a few per cent of a headless frame), the wall clock is not.
    double reportEvery = 10;
    int cpuSampleEvery = 4;

    void beginFrame() override;
    void sceneUnloading() override;

    // Read-outs for tests and the soak runs.
    SceneObject* target() const { return target_.get(); }
    bool firing() const { return firing_; }
    bool pullingUp() const { return pullingUp_; }
    bool breaking() const { return breaking_; }
    int clicks() const { return clicks_; }
    const std::string& lastClick() const { return lastClick_; }

private:
    void pressButtons();
    // Presses panel/button once `p` (the panel's object, null when there is none) has shown for clickDelay.
    bool pressWhenShown(SceneObject* p, const std::string& panel, const std::string& button, double& shownSince);
    void fly();
    static WeaponLauncher* missileRack(const WeaponController& wc);
    void release();
    void measure();
    void report();

    Ref<SceneObject> target_;
    Vec2 lastAim_{0, 0};
    Ref<SceneObject> lastTarget_;
    Ref<SceneObject> threat_;       // the homing missile measured last frame
    float threatDistance_ = 0;
    bool breaking_ = false;         // in a break turn away from a missile
    Ref<PlayerManager> player_;
    Vec3 lastTargetVelocity_{0, 0, 0};
    bool extending_ = false;  // flying out from a ground target to turn in for a run
    bool runningIn_ = false;  // turned in on a run at the current ground target
    bool hasLastAim_ = false;
    bool firing_ = false;
    bool pullingUp_ = false;
    bool firedLastFrame_ = false;
    int clicks_ = 0;
    std::string lastClick_;
    std::vector<float> wallMs_, cpuMs_;
    double lastWall_ = -1, lastCpu_ = -1, windowStartWall_ = -1, windowStartGame_ = 0, lastReport_ = 0;
    int64_t framesMeasured_ = 0;
    double briefingSince_ = -1, completeSince_ = -1, overSince_ = -1;
    // The result and briefing panels, found by path once a scene (a path search a frame each).
    Ref<SceneObject> briefing_, complete_, over_;
    SceneObject* panel(const char* name, Ref<SceneObject>& kept);
};

}  // namespace kestrel
