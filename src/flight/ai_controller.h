#pragma once
// Enemy pilots and gun posts.
//
// An AIController never touches the stick: it puts its plane's FlightSystem on
// auto-pilot and steers by moving the flight model's PositionTarget. Four states
// decide where that point goes (see AIState). A leash of FlyDistance around the
// scene's BattleCenter keeps every pilot in the battle area.
//
// Cost: a patrolling pilot tests every object of its target tags every frame
// (a lock draw and a firing test each), but only those within reach cost
// anything: it asks the scene's grid for them (Scene::nearTag), and the rest
// only speed the plane up. A battle of n pilots at a given density costs O(n).

#include "platform/core/core.h"
#include "platform/core/enum_names.h"

#include <limits>
#include <string>
#include <vector>

namespace kestrel {

class FlightSystem;

enum class AIState : int { Idle = 0, Patrol = 1, Attacking = 2, TurnPosition = 3 };
enum class TargetBehavior : int { Static = 0, Moving = 1, Flying = 2 };

// Marks the centre of the battle area.
class BattleCenter : public Component {
public:
    bool FixedFloor = true;  // pilots never aim below the centre's height
};

class AIController : public Component {
public:
    std::vector<std::string> TargetTag;
    Ref<SceneObject> Target;
    float TimeToLock = 0;           // seconds after start before the first lock
    float AttackDirection = 0.5f;   // minimum cosine nose-to-target for firing (60 degree cone)
    float DistanceLock = std::numeric_limits<float>::max();
    float DistanceAttack = 300;
    Vec3 BattlePosition{0, 0, 0};
    Ref<BattleCenter> CenterOfBattle;
    float FlyDistance = 1000;       // leash radius around the centre, and arrival radius of Idle
    AIState AIstate = AIState::Patrol;
    int WeaponSelected = 0;         // launcher index in the weapon controller's list
    int AttackRate = 80;            // a draw r in [0, 100) fires when r <= AttackRate

    void start() override;
    void update() override;

    // Steps of the pilot, public so tests and tools can drive them.
    // The patrol's scan: a lock draw and a firing test for each object of the target tags.
    void targetScan();
    // The same scan as a walk of every object of the tags: slower, the same draws, the
    // same outcome. Kept as the reference the grid's scan is tested against.
    void scanEveryObject();
    void TargetBehaviorCal();
    bool shootTarget(const Vec3& targetPos);
    void turnPosition();
    void gotoCenter();

    FlightSystem* flightSystem() const;
    Vec3 turnDirection() const { return directionTurn; }
    TargetBehavior targetBehavior() const { return targetHavior; }
    bool isAttacking() const { return attacking; }
    float lastDot() const { return dot; }
    double stateTime() const { return timestatetemp; }

private:
    void fire(int index);
    int launcherCount() const;

    double timestatetemp = 0;   // when the current state was entered
    double timetolockcount = 0; // when the pilot started
    Ref<FlightSystem> flight;
    Ref<Component> weapon;      // the plane's weapon controller, taken at start
    bool attacking = false;     // had its target in the cone since the last break-off
    Vec3 directionTurn{0, 0, 0};
    TargetBehavior targetHavior = TargetBehavior::Static;
    Vec3 targetpositionTemp{0, 0, 0};
    float dot = 0;
    std::vector<SceneObject*> nearScratch_;  // the scan's candidates, kept to save allocations
};

// Turret or gun post: turns towards the nearest tagged object and fires while
// it points at it, taking a fresh target every 3 s.
class AILook : public Component {
public:
    std::vector<std::string> TargetTag{"Enemy"};

    void start() override;
    void update() override;

    SceneObject* currentTarget() const { return target.get(); }
    int weaponIndex() const { return indexWeapon; }

private:
    int indexWeapon = 0;
    Ref<SceneObject> target;
    Ref<Component> weapon;  // the object's weapon controller
    double timeAIattack = 0;
};

// Tags an enemy plane; no behaviour.
class Plane_AI : public Component {};

void registerPilotComponents();

}  // namespace kestrel

KESTREL_ENUM_NAMES(kestrel::AIState, {"Idle", kestrel::AIState::Idle}, {"Patrol", kestrel::AIState::Patrol},
                   {"Attacking", kestrel::AIState::Attacking}, {"TurnPosition", kestrel::AIState::TurnPosition});
