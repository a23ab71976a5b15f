#include "weapons/weapon_launcher.h"

#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "platform/render/texture.h"
#include "weapons/combat_links.h"
#include "weapons/damage.h"
#include "weapons/player_stock.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {
// Log texts of the stock synchronisation, as the store's history expects them.
constexpr const char* kLogShown = "baaddddd";
constexpr const char* kLogGunEmpty = "aaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr const char* kLogMissileEmpty = "Missileaaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr const char* kLogFair = " fair  bbbbbaaddddd";

float now() { return static_cast<float>(Time::time()); }

// The aircraft a launcher belongs to: the outermost object above it that has a rigid
// body, or the root of its hierarchy when none has. The level scene keeps its jets
// under a plain "Jets" folder, and a folder is no aircraft: taken as the owner, the
// jet's own missiles would not be told to ignore the jet and would burst on its rails.
SceneObject& aircraftOf(SceneObject& o) {
    WeaponsPlatform& p = WeaponsPlatform::get();
    SceneObject* r = &o;
    SceneObject* body = p.rigidbody(o) ? &o : nullptr;
    while (r->parent()) {
        r = r->parent();
        if (p.rigidbody(*r)) body = r;
    }
    return body ? *body : *r;
}

// Unit vector from `from` to `to`, zero when they (nearly) coincide.
Vec3 dirTo(const Vec3& from, const Vec3& to) { return math::normalize(to - from); }

// The lock frames, their label and the gun cross are drawn for a 720-line screen; on a taller
// one (a phone's 1080 lines) they grow with it, as the rest of the flight screen does.
float hudScale() { return std::max(1.0f, static_cast<float>(Screen::height()) / 720.0f); }

// A rectangle of the picture's size times `scale`, centred on a screen point (GUI space, y down).
GuiRect centred(const Texture& t, float sx, float sy, float scale) {
    const float w = static_cast<float>(t.width()) * scale, h = static_cast<float>(t.height()) * scale;
    return {sx - std::floor(w * 0.5f), sy - std::floor(h * 0.5f), w, h};
}
}  // namespace

std::string WeaponLauncher::lockText(float metres) {
    return "LOCK " + numberText(static_cast<long long>(std::floor(std::max(metres, 0.0f)))) + " m";
}

std::string WeaponLauncher::ammoText() const { return "Ammo :" + numberText(Ammo) + "/" + numberText(AmmoMax); }

void WeaponLauncher::setAmmoText() {
    if (SceneObject* t = ShowAmmo.get()) WeaponsPlatform::get().setText(*t, ammoText());
}

// While live, the player's launcher holds the stored stock as its reserve (a stored 0
// is then an empty reserve, no longer the jet's own stock still to come).
void WeaponLauncher::onEnable() {
    keepsStockLive_ = isAmmoRestrict && (Minigun || MissilePlane);
    if (!keepsStockLive_) return;
    if (Minigun) weapons::stockKeeperLive("Bullets", true);
    if (MissilePlane) weapons::stockKeeperLive("Missiles", true);
}

void WeaponLauncher::onDisable() {
    if (!keepsStockLive_) return;
    keepsStockLive_ = false;
    if (Minigun) weapons::stockKeeperLive("Bullets", false);
    if (MissilePlane) weapons::stockKeeperLive("Missiles", false);
}

void WeaponLauncher::start() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    if (!Owner) Owner = &aircraftOf(object());
    if (!audioSource) audioSource = p.audioSource(object(), true);
    TemporaryAmmo = Ammo;
    if (Minigun) {
        if (p.getInt("showshowandar1") == 1) {
            setAmmoText();
        } else {
            Log::info("startamotxt0");
            p.setInt("showshowandar1", 0);
        }
    }
    if (MissilePlane) {
        if (p.getInt("showshowandar") == 1) {
            setAmmoText();
        } else {
            Log::info("startamotxt0");
            p.setInt("showshowandar", 0);
        }
    }
}

Transform& WeaponLauncher::firingOutlet() {
    if (!MissileOuter.empty() && currentOuter >= 0 && currentOuter < static_cast<int>(MissileOuter.size()))
        if (SceneObject* o = MissileOuter[static_cast<size_t>(currentOuter)].get()) return o->transform();
    return transform();
}

void WeaponLauncher::Shoot() {
    if (InfinityAmmo) {
        Ammo = 1;
    } else if (Ammo < 1) {
        return;
    }
    double t = Time::time();
    if (!(t > nextFireTime + FireRate)) return;
    nextFireTime = t;
    torqueTemp = TorqueSpeedAxis;
    Ammo -= 1;

    if (Planes && CombatLinks::shotFired) CombatLinks::shotFired(Minigun ? ShotKind::GunRound : ShotKind::Missile);

    Scene& scene = Scene::current();
    WeaponsPlatform& p = WeaponsPlatform::get();
    Transform& outlet = firingOutlet();
    const Vec3 pos = outlet.position();
    const Quat rot = outlet.rotation();
    const int outers = static_cast<int>(MissileOuter.size());
    currentOuter = currentOuter + 1 < outers ? currentOuter + 1 : 0;

    if (SceneObject* tpl = Muzzle.get()) {
        if (SceneObject* m = scene.spawn(*tpl, pos, rot)) {
            m->setParent(&object(), true);
            scene.destroy(m, MuzzleLifeTime);
            if (outers > 0)
                if (SceneObject* next = MissileOuter[static_cast<size_t>(currentOuter)].get()) m->setParent(next, true);
        }
    }

    const Vec3 fwd = transform().forward();
    for (int i = 0; i < NumBullet; ++i) {
        SceneObject* tpl = Missile.get();
        if (!tpl) continue;
        float r1 = Random::range(-Spread, Spread);
        float r2 = Random::range(-Spread, Spread);
        float r3 = Random::range(-Spread, Spread);
        Vec3 d = fwd + Vec3(r1 / 100.0f, r2 / 100.0f, r3 / 100.0f);
        SceneObject* copy = scene.spawn(*tpl, pos, rot);
        if (!copy) continue;
        if (auto* db = copy->getComponent<DamageBase>()) {
            db->Owner = Owner;
            db->TargetTag = TargetTag;
        }
        if (auto* wb = copy->getComponent<WeaponBase>()) {
            wb->Owner = Owner;
            wb->Target = target;
            wb->TargetTag = TargetTag;
        }
        copy->transform().setForward(d);
        if (RigidbodyProjectile) {
            if (Component* body = p.rigidbody(*copy)) {
                if (SceneObject* owner = Owner.get())
                    if (Component* ob = p.rigidbody(*owner)) p.setVelocity(*body, p.velocity(*ob));
                p.addForce(*body, d * ForceShoot);
            }
        }
    }

    if (SceneObject* tpl = Shell.get()) {
        Transform* port = &transform();
        if (!ShellOuter.empty() && currentOuter < static_cast<int>(ShellOuter.size()))
            if (SceneObject* o = ShellOuter[static_cast<size_t>(currentOuter)].get()) port = &o->transform();
        if (SceneObject* s = scene.spawn(*tpl, port->position(), Random::rotationUniform())) {
            scene.destroy(s, ShellLifeTime);
            if (Component* body = p.rigidbody(*s)) p.addForce(*body, port->forward() * static_cast<float>(ShellOutForce));
        }
    }

    if (!SoundGun.empty())
        if (Component* src = audioSource.get())
            p.playOneShot(*src, SoundGun[static_cast<size_t>(Random::range(0, static_cast<int>(SoundGun.size())))]);

    nextFireTime = nextFireTime + FireRate;
}

void WeaponLauncher::Reload() {
    // The RELOAD button: what the clip lacks, taken from the reserve and written to the store
    // (a reserve left only in memory came back from the store the next frame: free rounds).
    // A jet put away keeps its stale reserve and writes nothing.
    if (!object().activeInHierarchy() || Reloading) return;
    if (isAmmoRestrict) stockSync();
    const int32_t take = std::min(TemporaryAmmo - Ammo, AmmoMax);
    if (take <= 0) return;
    Ammo += take;
    AmmoMax -= take;
    if (isAmmoRestrict) {
        WeaponsPlatform& p = WeaponsPlatform::get();
        if (Minigun) p.setInt("Bullets", AmmoMax);
        if (MissilePlane) p.setInt("Missiles", AmmoMax);
    }
    setAmmoText();
}

void WeaponLauncher::Unlock() {
    timetolockcount = now();
    target.reset();
}

void WeaponLauncher::update() {
    if (isAmmoRestrict) stockSync();
    cameraChoice();
    if (!OnActive) return;
    spin();
    if (Seeker) {
        lockAcquire();
        lockLoss();
        const bool locked = target.get() != nullptr;
        if (locked && !hadLock_ && !SoundLocked.empty())
            if (Component* src = audioSource.get()) WeaponsPlatform::get().playOneShot(*src, SoundLocked);
        hadLock_ = locked;
    }
    reloadCycle();
}

void WeaponLauncher::stockSync() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    // Rounds bought or rewarded after the launcher ran dry reach it: the empty mark goes
    // once the store holds some again (it used to hold the reserve at 0 for good).
    auto refilled = [&p](const char* stockKey, const char* emptyKey) {
        if (p.getInt(emptyKey) != 1 || p.getInt(stockKey) <= 0) return false;
        p.setInt(emptyKey, 0);
        return true;
    };
    if (Minigun && refilled("Bullets", "MiniGunaxzeronow")) mymaxAmo = p.getInt("Bullets");
    if (MissilePlane && refilled("Missiles", "ammomaxzeronow")) mymaxAmo = p.getInt("Missiles");
    if (Minigun) {
        int stored = p.getInt("Bullets");
        if (stored == 0) p.setInt("Bullets", AmmoMax);
        else AmmoMax = stored;
        if (p.getInt("MiniGunaxzeronow") == 1) {
            p.setInt("showshowandar1", 1);
            Log::info(kLogShown);
            if (mymaxAmo == 0) {
                Log::info(kLogGunEmpty);
                AmmoMax = 0;
            }
            setAmmoText();
        }
        if (p.getInt("showshowandar1") == 0) {
            Log::debug(kLogFair);
            setAmmoText();
        }
    }
    if (MissilePlane) {
        int stored = p.getInt("Missiles");
        if (stored == 0) p.setInt("Missiles", AmmoMax);
        else AmmoMax = stored;
        if (p.getInt("ammomaxzeronow") == 1) {
            p.setInt("MiniGunaxzeronow", 0);
            p.setInt("showshowandar", 1);
            Log::info(kLogShown);
            if (mymaxAmo == 0) {
                Log::info(kLogMissileEmpty);
                AmmoMax = 0;
            }
            setAmmoText();
        }
        if (p.getInt("showshowandar") == 0) {
            Log::debug(kLogFair);
            setAmmoText();
        }
    }
}

void WeaponLauncher::cameraChoice() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    if (!CurrentCamera) {
        CurrentCamera = p.mainCamera();
        if (!CurrentCamera) CurrentCamera = p.renderingCamera();
    }
    if (Component* rendering = p.renderingCamera())
        if (CurrentCamera.get() != rendering) CurrentCamera = rendering;
}

void WeaponLauncher::spin() {
    SceneObject* t = TorqueObject.get();
    if (!t) return;
    float dt = Time::deltaTime();
    t->transform().rotate(torqueTemp * dt, Space::Self);
    torqueTemp = torqueTemp + (math::kZero - torqueTemp) * math::clamp01(dt);
}

void WeaponLauncher::reloadCycle() {
    WeaponsPlatform& p = WeaponsPlatform::get();
    float t = now();
    if (!Reloading && Ammo < 1) {
        Unlock();
        Reloading = true;
        reloadTimeTemp = t;
        if (!SoundReloading.empty())
            if (Component* src = audioSource.get()) p.playOneShot(*src, SoundReloading);
    }
    if (!Reloading) return;
    // A zero reload time would divide by zero; such a reload is over at once.
    ReloadingProcess = ReloadTime > 0 ? (1.0f / ReloadTime) * (ReloadTime + reloadTimeTemp - t) : 0.0f;
    if (!(t >= reloadTimeTemp + ReloadTime)) return;
    Reloading = false;
    if (!SoundReloaded.empty())
        if (Component* src = audioSource.get()) p.playOneShot(*src, SoundReloaded);
    if (AmmoMax <= 0) {
        Log::info("ammoend" + numberText(AmmoMax));
        if (Minigun) p.setInt("MiniGunaxzeronow", 1);
        if (MissilePlane) p.setInt("ammomaxzeronow", 1);
        AmmoMax = 0;
        mymaxAmo = 0;
    } else {
        // No more than the reserve holds: a whole clip from a shorter reserve drove it below
        // zero, and the negative count, stored, ate into the next rounds bought.
        const int32_t take = std::min(TemporaryAmmo, AmmoMax);
        Ammo = take;
        AmmoMax = AmmoMax - take;
        if (Minigun) p.setInt("Bullets", AmmoMax);
        if (MissilePlane) p.setInt("Missiles", AmmoMax);
    }
}

void WeaponLauncher::fixedUpdate() {
    // The aim point feeds the crosshair and the lock; a launcher with neither (an enemy's
    // gun) would spend a long ray every step on nothing.
    if (OnActive && (Seeker || ShowCrosshair)) rayAiming();
}

void WeaponLauncher::rayAiming() {
    const Vec3 pos = transform().position();
    const Vec3 fwd = transform().forward();
    const float range = static_cast<float>(MaxAimRange);
    if (auto hit = WeaponsPlatform::get().raycast(pos, fwd, range)) {
        SceneObject* tpl = Missile.get();
        SceneObject* hitObj = hit->object.get();
        if (tpl && hitObj && hitObj->tag() != tpl->tag()) {
            AimPoint = hit->point;
            AimObject = hitObj;
        }
        return;
    }
    AimPoint = pos + fwd * range;
    AimObject.reset();
}

void WeaponLauncher::lockAcquire() {
    const float t = now();
    const bool delayPassed = timetolockcount + TimeToLock < t;
    const Vec3 pos = transform().position();
    const Vec3 fwd = transform().forward();
    Scene& scene = Scene::current();
    for (const std::string& tag : TargetTag) {
        if (scene.countWithTag(tag) == 0) continue;
        SceneObject* aim = AimObject.get();
        if (aim && aim->compareTag(tag)) {
            float d = math::distance(aim->transform().position(), pos);
            if (d < DistanceLock && delayPassed) target = aim;
            continue;
        }
        if (!delayPassed) continue;  // nothing below could take a lock
        // The nearest in the cone within DistanceLock; the first in creation order of equals.
        float best = 2147483648.0f;
        scene.nearTag(tag, pos, DistanceLock, nearScratch_);
        for (SceneObject* o : nearScratch_) {
            Vec3 op = o->transform().position();
            if (math::dot(dirTo(pos, op), fwd) < AimDirection) continue;
            float d = math::distance(op, pos);
            if (d < best && d < DistanceLock && delayPassed) {
                target = o;
                best = d;
            }
        }
    }
}

void WeaponLauncher::lockLoss() {
    SceneObject* t = target.get();
    if (!t) return;
    const Vec3 pos = transform().position();
    const Vec3 op = t->transform().position();
    if (math::distance(op, pos) > DistanceLock || math::dot(dirTo(pos, op), transform().forward()) <= AimDirection)
        Unlock();
}

void WeaponLauncher::onGui() {
    if (GUI::hudHidden()) return;
    if (!OnActive) return;
    controls_.clear();
    if ((ShowHUD || ShowCrosshair) && !KeepClearTag.empty()) controls_ = WeaponsPlatform::get().widgetBoxes(KeepClearTag);
    if (Seeker) {
        if (SceneObject* t = target.get()) DrawTargetLockon(t->transform(), true);
        const Vec3 pos = transform().position();
        const Vec3 fwd = transform().forward();
        Scene& scene = Scene::current();
        // A frame for each one the rack could lock on to; none where no frame can show.
        for (const std::string& tag : TargetTag) {
            if (!ShowHUD || !CurrentCamera.get()) break;
            scene.nearTag(tag, pos, DistanceLock, nearScratch_);
            for (SceneObject* o : nearScratch_) {
                Vec3 op = o->transform().position();
                if (math::dot(dirTo(pos, op), fwd) >= AimDirection && math::distance(op, pos) < DistanceLock)
                    DrawTargetLockon(o->transform(), false);
            }
        }
    }
    DrawCrosshair();
}

bool WeaponLauncher::onControl(const GuiRect& r) const {
    for (const GuiRect& b : controls_)
        if (r.x < b.x + b.width && b.x < r.x + r.width && r.y < b.y + b.height && b.y < r.y + r.height) return true;
    return false;
}

void WeaponLauncher::DrawTargetLockon(Transform& aimtarget, bool locked) {
    Component* cam = CurrentCamera.get();
    if (!ShowHUD || !cam) return;
    WeaponsPlatform& p = WeaponsPlatform::get();
    const Vec3 tp = aimtarget.position();
    Vec3 c = dirTo(cam->transform().position(), tp);
    if (math::dot(c, cam->transform().forward()) <= 0.5f) return;
    Vec3 s = p.worldToScreenPoint(*cam, tp);
    float H = static_cast<float>(Screen::height());
    const float u = hudScale();
    // A frame over a button would hide it: while its target flies behind one, it is not drawn.
    if (locked) {
        if (TargetLockedTexture) {
            const GuiRect frame = centred(*TargetLockedTexture, s.x, H - s.y, u);
            if (onControl(frame)) return;
            p.drawTexture(frame, *TargetLockedTexture);
        }
        // The distance beside the frame, on its left where a control is on its right. The
        // text's own width, not its line's, decides.
        const std::string text = lockText(math::distance(tp, transform().position()));
        const float textWidth = 11 * u * static_cast<float>(text.size());
        GuiRect line{s.x + 40 * u, H - s.y - 10 * u, 200 * u, 30 * u};
        if (onControl({line.x, line.y, textWidth, line.height})) line.x = s.x - 40 * u - textWidth;
        if (onControl({line.x, line.y, textWidth, line.height})) return;
        p.styledLabel(line, text, 18 * u, Color{1, 0.35f, 0.25f, 1});
    } else if (TargetLockOnTexture) {
        const GuiRect frame = centred(*TargetLockOnTexture, s.x, H - s.y, u);
        if (!onControl(frame)) p.drawTexture(frame, *TargetLockOnTexture);
    }
}

void WeaponLauncher::DrawCrosshair() {
    leading_ = false;
    Component* cam = CurrentCamera.get();
    if (!ShowCrosshair || !cam) return;
    WeaponsPlatform& p = WeaponsPlatform::get();
    Vec3 aim = AimPoint;
    if (LeadSpeed > 0) {
        // Lead: where a round fired now meets the nearest target ahead, in the jet's moving
        // frame (the rounds carry the jet's velocity): its place plus its velocity relative
        // to the jet times the rounds' flight time.
        const Vec3 pos = transform().position();
        const Vec3 fwd = transform().forward();
        SceneObject* best = nullptr;
        float bestD = LeadRange;
        for (const std::string& tag : TargetTag) {
            Scene::current().nearTag(tag, pos, LeadRange, nearScratch_);
            for (SceneObject* o : nearScratch_) {
                const Vec3 op = o->transform().position();
                const float d = math::distance(op, pos);
                if (d < bestD && math::dot(dirTo(pos, op), fwd) >= AimDirection) {
                    best = o;
                    bestD = d;
                }
            }
        }
        if (best) {
            Vec3 vt{0, 0, 0}, vo{0, 0, 0};
            if (Component* b = p.rigidbody(*best)) vt = p.velocity(*b);
            if (SceneObject* owner = Owner.get())
                if (Component* b = p.rigidbody(*owner)) vo = p.velocity(*b);
            aim = best->transform().position() + (vt - vo) * (bestD / LeadSpeed);
            leading_ = true;
        }
    }
    Vec3 s = p.worldToScreenPoint(*cam, aim);
    if (leading_ && s.z <= 0) {  // the lead point is behind the view: show the nose's aim
        leading_ = false;
        s = p.worldToScreenPoint(*cam, AimPoint);
    }
    crosshairPos = crosshairPos + (s - crosshairPos) / 5.0f;
    if (CrosshairTexture) {
        float H = static_cast<float>(Screen::height());
        // Behind a button (its target flying there) the cross is left out, as the frames are.
        const GuiRect r = centred(*CrosshairTexture, crosshairPos.x, H - crosshairPos.y, hudScale());
        if (!onControl(r)) p.drawTexture(r, *CrosshairTexture);
        leadPoint_ = {crosshairPos.x, H - crosshairPos.y};
    }
}

}  // namespace kestrel
