#include "autoplay/autoplay.h"

#include "flight/player_controller.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/renderer.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui_system.h"
#include "weapons/missile_warning.h"
#include "weapons/target.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_launcher.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace kestrel {

namespace {
constexpr const char* kSource = "bot";
constexpr const char* kScreens = "GameplayScreens/";

bool alive(const SceneObject* o) { return o && !o->destroying() && o->activeInHierarchy(); }

// Height of the ground (tag "Scene", or an airport's "Airport") under p, looking through a
// few other objects on the way down (a ground target's own body, a hangar); 0 when there is
// none within 5 km. The ray starts a little above p: a point on the surface (a ground target
// set on the terrain) would start it on or just under the ground and miss.
float groundBelow(const Vec3& p) {
    Vec3 from = p + Vec3(0, 20, 0);
    for (int i = 0; i < 4; ++i) {
        RaycastHit hit;
        if (!physics::raycast(from, {0, -1, 0}, hit, 5000, QueryTriggers::Ignore, QueryBodies::Scenery)) break;
        if (hit.object && (hit.object->compareTag("Scene") || hit.object->compareTag("Airport"))) return hit.point.y;
        from = hit.point + Vec3(0, -0.05f, 0);
    }
    return 0;
}
}  // namespace

void Autoplay::release() {
    Input::setSourceAxis(kSource, "Mouse X", 0);
    Input::setSourceAxis(kSource, "Mouse Y", 0);
    Input::setSourceButton(kSource, "Fire1", false);
    Input::setSourceButton(kSource, "Fire2", false);
    firing_ = false;
    pullingUp_ = false;
    firedLastFrame_ = false;
}

void Autoplay::sceneUnloading() {
    release();
    target_ = nullptr;
    lastTarget_ = nullptr;
    player_ = nullptr;
    extending_ = false;
    briefingSince_ = completeSince_ = overSince_ = -1;
    briefing_ = complete_ = over_ = nullptr;
}

namespace {
double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The whole process: the software rasteriser's threads count too.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

float percentile(std::vector<float> v, double q) {
    if (v.empty()) return 0;
    size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

}  // namespace

void Autoplay::measure() {
    if (reportEvery <= 0) return;
    const double wall = wallSeconds();
    if (lastWall_ >= 0) {
        wallMs_.push_back(static_cast<float>((wall - lastWall_) * 1000));
    } else {
        windowStartWall_ = wall;
        windowStartGame_ = Time::unscaledTime();
    }
    lastWall_ = wall;
    // A sampled frame's CPU time: read at its start and at the next frame's.
    const int every = std::max(1, cpuSampleEvery);
    const int64_t phase = framesMeasured_++ % every;
    if (phase == 0 || (phase == 1 && lastCpu_ >= 0)) {
        const double cpu = cpuSeconds();
        if (lastCpu_ >= 0) cpuMs_.push_back(static_cast<float>((cpu - lastCpu_) * 1000));
        lastCpu_ = phase == 0 ? cpu : -1;
    }
    if (Time::unscaledTime() - lastReport_ >= reportEvery) {
        report();
        lastReport_ = Time::unscaledTime();
    }
}

void Autoplay::report() {
    if (wallMs_.empty()) return;
    const double wall = lastWall_ - windowStartWall_;
    const double game = Time::unscaledTime() - windowStartGame_;
    const Renderer* r = Renderer::current();
    Log::info(fmt::format(
        "Autoplay figures: {} frames, {:.1f} fps, wall ms median {:.3f} p99 {:.3f}, cpu ms median {:.3f} p99 {:.3f}, "
        "draw calls {}, gui draw calls {}, game s per wall s {:.1f}",
        wallMs_.size(), wall > 0 ? static_cast<double>(wallMs_.size()) / wall : 0.0, percentile(wallMs_, 0.5),
        percentile(wallMs_, 0.99), percentile(cpuMs_, 0.5), percentile(cpuMs_, 0.99), r ? r->stats().drawCalls : 0,
        r ? r->stats().guiDrawCalls : 0, wall > 0 ? game / wall : 0.0));
    wallMs_.clear();
    cpuMs_.clear();
    windowStartWall_ = lastWall_;
    windowStartGame_ = Time::unscaledTime();
}

void Autoplay::beginFrame() {
    measure();
    pressButtons();
    fly();
}

SceneObject* Autoplay::panel(const char* name, Ref<SceneObject>& kept) {
    if (!kept) kept = Scene::current().findIncludingInactive(std::string(kScreens) + name);
    return kept.get();
}

bool Autoplay::pressWhenShown(SceneObject* p, const std::string& panel, const std::string& button,
                              double& shownSince) {
    if (!p || !p->activeInHierarchy()) {
        shownSince = -1;
        return false;
    }
    const double now = Time::unscaledTime();
    if (shownSince < 0) shownSince = now;
    if (now - shownSince < clickDelay) return false;
    const std::string path = kScreens + panel + "/" + button;
    shownSince = now;  // a click that does not close the panel is tried again after the delay
    if (!Ui::click(path)) return false;
    ++clicks_;
    lastClick_ = path;
    Log::info(fmt::format("Autoplay pressed \"{}\"", path));
    return true;
}

void Autoplay::pressButtons() {
    pressWhenShown(panel("Briefing", briefing_), "Briefing", "Close", briefingSince_);
    if (clickNext) {
        // After the last level the panel hides Next: the bot plays that level again, as a
        // player who has finished the game would, instead of pressing a button that is gone.
        SceneObject* done = panel("pnLevelComplete", complete_);
        const SceneObject* next =
            done ? Scene::current().findIncludingInactive(std::string(kScreens) + "pnLevelComplete/Next") : nullptr;
        pressWhenShown(done, "pnLevelComplete", alive(next) ? "Next" : "Replay", completeSince_);
    }
    if (clickReplay) pressWhenShown(panel("pnGameOver", over_), "pnGameOver", "Replay", overSince_);
    if (quitAfterResult >= 0 && !clickNext && !clickReplay) {
        const double now = Time::unscaledTime();
        for (const char* name : {"pnLevelComplete", "pnGameOver"}) {
            const bool complete = name[2] == 'L';
            SceneObject* p = panel(name, complete ? complete_ : over_);
            double& since = complete ? completeSince_ : overSince_;
            if (!p || !p->activeInHierarchy()) {
                since = -1;
                continue;
            }
            if (since < 0) since = now;
            if (now - since >= quitAfterResult) {
                Log::info(fmt::format("Autoplay: the level is over, quitting"));
                Engine::current().requestQuit();
            }
        }
    }
}

WeaponLauncher* Autoplay::missileRack(const WeaponController& wc) {
    // Missiles while the rack has any (a lock at 900 units beats a gun duel), else the gun.
    // The bot reads the launchers as a player reads the HUD; it fires by the two buttons.
    const int i = wc.launcherIndex(true);
    WeaponLauncher* l = i >= 0 ? wc.WeaponLists[static_cast<size_t>(i)].get() : nullptr;
    // An exhausted rack goes on cycling through empty reloads: a reload counts only with a reserve.
    if (!l || !(l->Ammo > 0 || l->AmmoMax > 0 || l->InfinityAmmo)) return nullptr;
    return l;
}

void Autoplay::fly() {
    Scene& scene = Scene::current();
    // The jet is looked up again only when the one held is gone or put away (a level
    // swaps the two jets): a search walks the whole scene.
    PlayerManager* pm = player_.get();
    if (!pm || !pm->object().activeInHierarchy()) {
        pm = scene.findObjectOfType<PlayerManager>();
        player_ = pm;
    }
    if (!pm || !pm->object().activeInHierarchy()) {
        release();
        return;
    }
    const Transform& jet = pm->transform();
    const Vec3 pos = jet.position();

    SceneObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    // The target: the nearest, counting one ahead of the nose as nearer than one beside or
    // behind (a turn costs more than a straight run); the current one a little nearer still
    // so the bot does not dither between two.
    float bestScore = std::numeric_limits<float>::infinity();
    auto consider = [&](SceneObject* o) {
        if (!alive(o) || o == &pm->object()) return;
        const Vec3 to = o->transform().position() - pos;
        float d = math::length(to);
        float c = d > 0 ? math::dot(to / d, jet.forward()) : 1.0f;
        float score = d * (1.0f + offNoseWeight * (1.0f - c));
        // A ground target is kept through the fly-out and turn-in of its runs, when another
        // one comes ahead of the nose: switching there wastes the run (the bot turned from
        // one gun post to the other for minutes).
        if (o == target_.get()) score *= extending_ || runningIn_ ? 0.2f : 0.8f;
        if (score < bestScore) {
            bestScore = score;
            bestDistance = d;
            best = o;
        }
    };
    for (SceneObject* o : scene.findObjectsWithTag("Enemy")) consider(o);
    if (!best) {
        // No plane left: ground targets (a player's own Target stands for the jet).
        for (SceneObject* o : scene.findObjectsWithTag("Target")) {
            Target* t = o->getComponent<Target>();
            if (!t || (!t->IsPlayer && !t->Death)) consider(o);
        }
    }
    if (best != target_.get()) runningIn_ = false;
    target_ = best;

    // Where the nose should go: the target, but never below the safe height.
    const float ground = groundBelow(pos);
    Vec3 aim = best ? best->transform().position() : pos + jet.forward() * 500.0f;
    bool onGround = false;
    float targetGround = 0;
    Vec3 groundAim{std::numeric_limits<float>::quiet_NaN()};  // where targetGround was read
    if (best) {
        // Lead a moving target by the rounds' flight time (they fly about roundSpeed), and a
        // turning one by its acceleration as well (measured from its last frame's velocity).
        if (Rigidbody* trb = best->getComponent<Rigidbody>()) {
            const Vec3 tv = trb->velocity();
            const float t = bestDistance / roundSpeed;
            aim += tv * t;
            const float dtFrame = static_cast<float>(Time::deltaTime());
            if (best == lastTarget_.get() && dtFrame > 0) aim += (tv - lastTargetVelocity_) / dtFrame * (0.5f * t * t);
            lastTarget_ = best;
            lastTargetVelocity_ = tv;
        }
        targetGround = groundBelow(aim);
        groundAim = aim;
        onGround = aim.y - targetGround < groundTargetHeight;
        // A thing on the ground stands on its pivot: aim at its body's middle, and never at
        // the ground itself, or the rounds strike the slope in front of it.
        if (onGround) {
            if (Collider* c = best->getComponent<Collider>()) aim = best->transform().transformPoint(c->center);
            aim.y = std::max(aim.y, targetGround + 1.5f);
        }
    }
    // The fire check looks along the line to the (led) target, whatever the steering does.
    const Vec3 shotLine = math::normalize(jet.inverseTransformPoint(aim));
    if (best && bestDistance < breakOffDistance) {
        // Too close for a clean shot: pass beside it instead of into it.
        aim = best->transform().position() + jet.right() * breakOffDistance;
    }
    // A target on the ground (a gun post, a depot) is attacked in runs: from runDistance out
    // and runHeight up the nose goes onto it in a shallow dive, firing, and the terrain check
    // below pulls out in time; then the bot flies out again to turn in for the next run
    // (circling close over it, the nose never comes down onto it). A plane low over the
    // ground is not followed down.
    if (best && onGround) {
        const Vec3 tp = best->transform().position();
        Vec3 flat = pos - tp;
        flat.y = 0;
        const float across = math::length(flat);
        // A run is given up only when it cannot come to anything: too close to bring the
        // nose down, or well inside with the target still far off the nose. (Giving up on
        // any run not yet lined up made the bot turn in and out for minutes.)
        if (!extending_ && (across < runTooClose || (across < runDistance * 0.6f && shotLine.z < 0.85f)))
            extending_ = true;
        if (extending_ && across > runDistance) {
            extending_ = false;
            runningIn_ = true;
        }
        if (extending_) {
            Vec3 away = across > 1 ? flat / across : Vec3(jet.forward().x, 0, jet.forward().z);
            // Fly out on the side of the world's middle: the terrain ends at the edge of the
            // map and a run that starts beyond it comes back in over a cliff.
            Vec3 home{-pos.x, 0, -pos.z};
            const float fromMiddle = math::length(home);
            if (fromMiddle > 1)
                away = math::normalize(away + home / fromMiddle * math::clamp(fromMiddle / playRadius, 0.0f, 2.0f));
            aim = pos + away * 400.0f;
            aim.y = std::max(tp.y, groundBelow(aim)) + runHeight;
        }
    } else {
        extending_ = false;
    }
    // The ground under a target in the air was read above, unless the break-off moved the aim.
    if (best && !onGround)
        aim.y = std::max(aim.y, (aim == groundAim ? targetGround : groundBelow(aim)) + minHeight * 0.5f);

    Vec3 l = math::normalize(jet.inverseTransformPoint(aim));
    // The jet answers the stick through a lag of about a second (the rates ease towards the
    // stick), so a plain proportional pull overshoots and circles: damp it with the rate at
    // which the aim point drifts across the nose.
    Vec2 drift{0, 0};
    const float dt = static_cast<float>(Time::deltaTime());
    if (hasLastAim_ && dt > 0) drift = Vec2(l.x - lastAim_.x, l.y - lastAim_.y) / dt;
    lastAim_ = Vec2(l.x, l.y);
    hasLastAim_ = true;
    float x = math::clamp(steerGain * l.x + steerDamping * drift.x, -1.0f, 1.0f);
    float y = math::clamp(-(steerGain * l.y + steerDamping * drift.y), -1.0f, 1.0f);  // "Mouse Y" up pushes the nose down
    if (l.z < 0) x = x < 0 ? -1.0f : 1.0f;            // behind: turn hard towards its side

    // A missile homing on the jet: as a player would, break hard across its path once it
    // is a few seconds out (earlier it follows the turn; later the turn comes too late),
    // climbing, towards the side it comes from so that it overshoots.
    breaking_ = false;
    const float dtNow = static_cast<float>(Time::deltaTime());
    if (auto* warning = pm->object().getComponent<MissileWarning>(); warning && warning->nearestThreat()) {
        SceneObject* m = warning->nearestThreat();
        const Vec3 local = jet.inverseTransformPoint(m->transform().position());
        const float d = math::length(local);
        if (m == threat_.get() && dtNow > 0) {
            const float closing = (threatDistance_ - d) / dtNow;
            const float toImpact = closing > 1 ? d / closing : std::numeric_limits<float>::infinity();
            if (toImpact <= missileBreakEarliest && toImpact >= missileBreakLatest) {
                breaking_ = true;
                x = local.x < 0 ? -1.0f : 1.0f;
                y = -1;
            }
        }
        threat_ = m;
        threatDistance_ = d;
    } else {
        threat_.reset();
    }

    // Terrain: too low; the flight path meets the ground within lookAhead; or the ground
    // ahead rises faster than the jet climbs (mountains: a ray along the path sees a slope
    // too late at a shallow angle). Probes along the heading read the ground under them.
    Vec3 v = jet.forward() * 80.0f;
    if (Rigidbody* rb = pm->object().getComponent<Rigidbody>()) v = rb->velocity();
    const float speed = math::length(v);
    pullingUp_ = pos.y - ground < minHeight;
    if (!pullingUp_ && speed > 1) {
        RaycastHit hit;
        if (physics::raycast(pos, v / speed, hit, speed * lookAhead) && hit.object && hit.object->compareTag("Scene"))
            pullingUp_ = true;
    }
    Vec3 heading{v.x, 0, v.z};
    const float flatSpeed = math::length(heading);
    float steepest = -1;  // climb gradient the ground ahead asks for
    if (flatSpeed > 1) {
        heading /= flatSpeed;
        const float reach = speed * lookAhead;
        // Halfway and at the end of the look-ahead: four probes a frame did no better over
        // the 24 levels and four seeds, and each is a ray (the bot's largest cost).
        for (int i = 1; i <= 2; ++i) {
            const float d = reach * static_cast<float>(i) / 2.0f;
            steepest = std::max(steepest, (groundBelow(pos + heading * d) + minHeight - pos.y) / d);
        }
        if (steepest > v.y / flatSpeed + climbMargin) pullingUp_ = true;
    }
    if (pullingUp_) {
        y = -1;
        // Wings level so the pull goes up: a right wing down (right().y < 0) wants stick left.
        x = math::clamp(jet.right().y * 2.0f, -1.0f, 1.0f);
        // A slope steeper than the jet can climb: turn towards the lower side as well.
        if (steepest > maxClimb && flatSpeed > 1) {
            const Vec3 side{heading.z, 0, -heading.x};  // right of the heading
            const float probe = speed * lookAhead;
            const float leftGround = groundBelow(pos + (heading - side) * probe);
            const float rightGround = groundBelow(pos + (heading + side) * probe);
            x = rightGround < leftGround ? 1.0f : -1.0f;
        }
    }

    // Fire: the gun when aligned and in range; a seeker only once it holds a lock,
    // and then one press at a time (a held trigger keeps its lock timer waiting).
    bool fire = false, missile = false;
    if (best && !pullingUp_) {
        WeaponLauncher* rack = nullptr;
        if (auto* wc = pm->object().getComponentInChildren<WeaponController>()) rack = missileRack(*wc);
        if (rack) {
            missile = true;
            fire = rack->lockedTarget() != nullptr && !firedLastFrame_ && bestDistance >= missileMinDistance;
        } else {
            fire = shotLine.z >= fireCosine && bestDistance <= fireDistance &&
                   bestDistance * std::sqrt(shotLine.x * shotLine.x + shotLine.y * shotLine.y) <=
                       (onGround ? groundFireMiss : fireMiss);
        }
    }
    firing_ = fire;
    firedLastFrame_ = fire;
    Input::setSourceAxis(kSource, "Mouse X", x);
    Input::setSourceAxis(kSource, "Mouse Y", y);
    Input::setSourceButton(kSource, "Fire1", fire && !missile);
    Input::setSourceButton(kSource, "Fire2", fire && missile);
}

}  // namespace kestrel
