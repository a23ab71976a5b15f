/*
 * Flies a computer-controlled plane through four states and, in AILook, turns a simpler shooter
 * towards its nearest target. Each update of AIController refreshes the battle centre and the
 * target's behaviour, then runs one state: Idle returns to the centre, Patrol looks for targets,
 * Attacking chases one, TurnPosition breaks away. It steers by writing PositionTarget on the
 * FlightSystem and fires through FlightPlatform. timestatetemp holds the time the state was
 * entered, so code that changes AIstate must set it too.
 */
#include "flight/ai_controller.h"

#include "flight/flight_platform.h"
#include "flight/flight_system.h"

#include <cmath>

namespace kestrel {

FlightSystem* AIController::flightSystem() const { return flight.get(); }

namespace {
double now() { return Time::time(); }
}  // namespace

void AIController::start() {
    // Set once, so TimeToLock is a delay after the start and not a wait before each lock.
    timetolockcount = now();
    flight = getComponent<FlightSystem>();
    if (flight) flight->AutoPilot = true;
    weapon = FlightPlatform::get().weaponController(object());
    timestatetemp = 0;
    // A centre set by the scene is kept. With none found either, BattlePosition keeps the value of
    // its field.
    if (!CenterOfBattle) CenterOfBattle = Scene::current().findObjectOfType<BattleCenter>();
}

void AIController::update() {
    FlightSystem* f = flight.get();
    if (!f) return;
    if (BattleCenter* c = CenterOfBattle.get()) BattlePosition = c->transform().position();
    TargetBehaviorCal();

    const Vec3 pos = transform().position();
    switch (AIstate) {
    case AIState::Idle:
        if (math::distance(pos, f->PositionTarget) <= FlyDistance) {
            AIstate = AIState::Patrol;
            timestatetemp = now();
        }
        break;
    case AIState::Patrol:
        // The scan can leave this state in two ways: a lock draw sets Attacking, and a close shot
        // sets TurnPosition, even for the object just locked.
        targetScan();
        break;
    case AIState::Attacking:
        if (SceneObject* t = Target.get(); !t || t->destroying()) {
            AIstate = AIState::Patrol;
            timestatetemp = now();
        } else {
            f->PositionTarget = t->transform().position();
            // shootTarget() returns false here when the target is in range but outside the aiming
            // cone. The pilot then breaks off after 7 seconds in the state, or after 5 if it has
            // had the target in its cone since the last turn.
            if (!shootTarget(f->PositionTarget) && now() > timestatetemp + (attacking ? 5.0 : 7.0)) turnPosition();
        }
        // Tested last, so leaving the battle area overrides whatever state was chosen above and
        // drops the target.
        if (math::distance(transform().position(), BattlePosition) > FlyDistance) gotoCenter();
        break;
    case AIState::TurnPosition: {
        // A close patrol shot can lead here without a lock; Attacking then finds no target and
        // falls back to Patrol at the next update.
        if (now() > timestatetemp + 7.0) {
            timestatetemp = now();
            AIstate = AIState::Attacking;
        }
        if (math::distance(pos, BattlePosition) > FlyDistance) gotoCenter();
        if (targetHavior == TargetBehavior::Static) directionTurn.y = 0;
        // The point runs ahead of the plane along its nose, bent by the break-off
        // direction, and climbs by half of Speed every frame of the state.
        float y0 = f->PositionTarget.y;
        f->PositionTarget += (transform().forward() + directionTurn) * f->Speed;
        // With Speed 100 and y0 500 the point ends at height 550 whatever the nose's pitch, since
        // this replaces the y of the line above.
        f->PositionTarget.y = y0 + f->Speed * 0.5f;
        break;
    }
    }
}

void AIController::targetScan() {
    FlightSystem* f = flight.get();
    Scene& scene = Scene::current();
    const SceneObject* self = &object();
    const Vec3 pos = transform().position();
    const bool lockDelayPassed = now() > timetolockcount + TimeToLock;
    // Every live object of the target tags gets, in creation order, a lock draw (while the
    // pilot has no target, within DistanceLock) and a firing test (shootTarget). The test
    // of one beyond DistanceAttack only speeds the plane up, draws nothing and touches
    // nothing else the scan reads, so only the objects within reach are visited, from
    // the scene's grid; the far ones' speed-ups are counted and applied after the scan.
    int farOnes = 0;
    const SceneObject* lastSeen = nullptr;  // the last one tested: its cosine stays in `dot`
    for (const std::string& tag : TargetTag) {
        float reach = DistanceAttack;
        // With DistanceAttack 300 and DistanceLock 1000 the search reaches 1000 while a lock is
        // possible and 300 otherwise. A lock made under one tag narrows the search for the next.
        if (lockDelayPassed && !Target) reach = std::max(reach, DistanceLock);
        scene.nearTag(tag, pos, reach, nearScratch_);
        size_t live = scene.countLiveWithTag(tag);
        // The loop below skips the pilot itself, so it must not be counted as a far object either.
        if (self->activeInHierarchy() && self->compareTag(tag) && !self->destroying()) live--;
        size_t visited = 0;
        for (SceneObject* o : nearScratch_) {
            // A pilot whose own tag is among its targets must not lock or shoot at itself.
            if (o == self || o->destroying()) continue;
            ++visited;
            const Vec3 p = o->transform().position();
            if (lockDelayPassed && math::distance(pos, p) < DistanceLock && !Target) {
                int r = Random::range(0, 100);
                // A draw below 81 leaves the object unlocked, and it may draw again at the next
                // scan.
                if (r >= 81) {
                    Target = o;
                    f->FollowTarget = true;
                    AIstate = AIState::Attacking;
                    timestatetemp = now();
                    WeaponSelected = Random::range(0, launcherCount());
                }
            }
            if (math::distance(pos, p) > DistanceAttack) ++farOnes;
            else shootTarget(p);
        }
        // With 10 live objects and 4 visited, 6 were out of reach and count as one speed-up each.
        // The min keeps the unsigned subtraction from wrapping if more were visited than counted.
        farOnes += static_cast<int>(live - std::min(live, visited));
        const auto& all = scene.objectsWithTag(tag);
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (*it != self && !(*it)->destroying()) {
                lastSeen = *it;
                break;
            }
    }
    // shootTarget() stores a cosine for each object it tests, so a skipped far object that comes
    // last would otherwise leave a stale `dot`.
    if (lastSeen) dot = math::dot(math::normalize(lastSeen->transform().position() - pos), transform().forward());
    // Speeding up again and again closes on SpeedMax; once a step changes nothing, no later one will.
    for (int i = 0; i < farOnes; ++i) {
        const float before = f->moveSpeed();
        f->SpeedUp();
        if (f->moveSpeed() == before) break;
    }
}

// The direct form of targetScan(): each object goes through the lock draw and shootTarget(), and
// far ones speed the plane up at once. A change to the lock rules must be made in both to keep
// them alike.
void AIController::scanEveryObject() {
    FlightSystem* f = flight.get();
    Scene& scene = Scene::current();
    const SceneObject* self = &object();
    for (const std::string& tag : TargetTag) {
        std::vector<SceneObject*> found = scene.findObjectsWithTag(tag);
        for (SceneObject* o : found) {
            if (o == self || o->destroying()) continue;
            const Vec3 p = o->transform().position();
            if (now() > timetolockcount + TimeToLock && math::distance(transform().position(), p) < DistanceLock &&
                !Target) {
                int r = Random::range(0, 100);
                if (r >= 81) {
                    Target = o;
                    f->FollowTarget = true;
                    AIstate = AIState::Attacking;
                    timestatetemp = now();
                    WeaponSelected = Random::range(0, launcherCount());
                }
            }
            shootTarget(p);
        }
    }
}

// True means the approach is going well: the target is still far, or it is inside the cone. `dot`
// is updated in both cases and also when the result is false for a bad angle.
bool AIController::shootTarget(const Vec3& targetPos) {
    FlightSystem* f = flight.get();
    if (!f) return false;
    const Vec3 pos = transform().position();
    Vec3 u = math::normalize(targetPos - pos);
    dot = math::dot(u, transform().forward());
    float d = math::distance(pos, targetPos);
    if (d > DistanceAttack) {
        f->SpeedUp();
        return true;
    }
    // `dot` is the cosine between the nose and the target: 1 is dead ahead, 0 is abeam. An
    // AttackDirection of 0.5 accepts targets up to 60 degrees off the nose.
    if (dot < AttackDirection) {
        WeaponSelected = Random::range(0, launcherCount());
        return false;
    }
    attacking = true;
    int r = Random::range(0, 100);
    if (r <= AttackRate) fire(WeaponSelected);
    // With DistanceAttack 300 the pilot turns away once closer than 100, so that it does not fly
    // into the target.
    if (d < DistanceAttack / 3) turnPosition();
    return true;
}

// The direction is drawn once per break-off and held through the state. Clearing `attacking` gives
// the next attack the full 7 seconds until the target enters the cone.
void AIController::turnPosition() {
    directionTurn.x = static_cast<float>(Random::range(-2, 1) + 1);
    directionTurn.y = static_cast<float>(Random::range(-2, 1) + 1);
    directionTurn.z = static_cast<float>(Random::range(-2, 1) + 1);
    AIstate = AIState::TurnPosition;
    timestatetemp = now();
    attacking = false;
}

void AIController::gotoCenter() {
    if (FlightSystem* f = flight.get()) f->PositionTarget = BattlePosition;
    timestatetemp = now();
    // Without a target, the next Patrol scan can draw for a new lock.
    Target.reset();
    AIstate = AIState::Idle;
}

void AIController::TargetBehaviorCal() {
    if (SceneObject* t = Target.get()) {
        Vec3 p = t->transform().position();
        const Vec3& q = targetpositionTemp;
        // Compares with the position stored at the last call, so the limits are per frame: a
        // height change of 0.6 is Flying, 0.3 is Moving.
        if (math::approxEqual(p, q)) targetHavior = TargetBehavior::Static;
        else if (std::fabs(p.y - q.y) > 0.5f) targetHavior = TargetBehavior::Flying;
        else targetHavior = TargetBehavior::Moving;
        targetpositionTemp = p;
    }
    BattleCenter* c = CenterOfBattle.get();
    FlightSystem* f = flight.get();
    // Runs before the state switch, so a point set too low in one frame is raised to the centre's
    // height in the next.
    if (c && c->FixedFloor && f && f->PositionTarget.y < BattlePosition.y) f->PositionTarget.y = BattlePosition.y;
}

int AIController::launcherCount() const {
    Component* w = weapon.get();
    return w ? FlightPlatform::get().launcherCount(*w) : 0;
}

void AIController::fire(int index) {
    if (Component* w = weapon.get()) FlightPlatform::get().launchWeapon(*w, index);
}

void AILook::start() { weapon = FlightPlatform::get().weaponController(object()); }

void AILook::update() {
    Transform& tr = transform();
    if (SceneObject* t = target.get(); t && !t->destroying()) {
        Vec3 to = t->transform().position() - tr.position();
        // At 60 frames a second the factor is 0.05, so the turn eases in instead of snapping.
        tr.setRotation(math::lerp(tr.rotation(), math::lookRotation(to, math::kUp), 3.0f * Time::deltaTime()));
        float cosine = math::dot(tr.forward(), math::normalize(to));
        // A cosine above 0.9 means within about 26 degrees of the nose.
        if (cosine > 0.9f && weapon) FlightPlatform::get().launchWeapon(*weapon, indexWeapon);
        // The target is released 3 seconds after it was picked, so the next update searches again
        // and may choose a nearer one.
        if (Time::time() > timeAIattack + 3.0) target.reset();
        return;
    }
    target.reset();
    Scene& scene = Scene::current();
    const Vec3 pos = tr.position();
    for (const std::string& tag : TargetTag) {
        // The nearest search starts afresh for each tag: the last tag with objects wins.
        float best = std::numeric_limits<float>::infinity();
        for (SceneObject* o : scene.findObjectsWithTag(tag)) {
            if (o == &object() || o->destroying()) continue;
            float d = math::distance(pos, o->transform().position());
            if (d < best) {
                best = d;
                target = o;
                // Each nearer object found restarts the 3 seconds and draws a launcher again.
                timeAIattack = Time::time();
                if (weapon) indexWeapon = Random::range(0, FlightPlatform::get().launcherCount(*weapon));
            }
        }
    }
}

void registerPilotComponents() {
    ComponentRegistry::add<BattleCenter>("BattleCenter").field("FixedFloor", &BattleCenter::FixedFloor);
    // AIstate is a field and start() leaves it alone, so a scene can choose the state a pilot
    // begins in.
    ComponentRegistry::add<AIController>("AIController")
        .field("TargetTag", &AIController::TargetTag)
        .field("Target", &AIController::Target)
        .field("TimeToLock", &AIController::TimeToLock)
        .field("AttackDirection", &AIController::AttackDirection)
        .field("DistanceLock", &AIController::DistanceLock)
        .field("DistanceAttack", &AIController::DistanceAttack)
        .field("BattlePosition", &AIController::BattlePosition)
        .field("CenterOfBattle", &AIController::CenterOfBattle)
        .field("FlyDistance", &AIController::FlyDistance)
        .field("AIstate", &AIController::AIstate)
        .field("WeaponSelected", &AIController::WeaponSelected)
        .field("AttackRate", &AIController::AttackRate);
    ComponentRegistry::add<AILook>("AILook").field("TargetTag", &AILook::TargetTag);
    ComponentRegistry::add<Plane_AI>("Plane_AI");
}

}  // namespace kestrel
