#pragma once
// One weapon of an aircraft: a gun or a missile rack. Holds a clip and a reserve,
// enforces the cadence, spawns projectiles from its outlets in turn, ejects
// shells, reloads, keeps the player's reserve in step with the store, aims along
// its forward axis and (with Seeker) locks on to tagged enemies for the missiles.
//
// Frame order: update = stock synchronisation, camera choice, then (active only)
// spin, lock-on, reload; fixedUpdate = the aiming ray (active only); onGui = lock
// frames and crosshair (active only).

#include "weapons/weapon_base.h"
#include "weapons/weapons_platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class WeaponLauncher : public WeaponBase {
public:
    bool OnActive = false;  // rewritten every frame by the controller
    // Aims, locks, reloads and draws its frames while another launcher is selected (the
    // player's: the rack keeps its lock while the gun fires).
    bool AlwaysActive = false;
    std::vector<Ref<SceneObject>> MissileOuter;  // outlets used in turn; empty: the launcher itself
    Ref<SceneObject> Missile;                    // projectile template
    float FireRate = 0.1f;  // cadence step, seconds; a held trigger fires once per 2 x FireRate
    float Spread = 1.0f;    // hundredths of a unit per axis
    float ForceShoot = 8000;
    int32_t NumBullet = 1;
    int32_t Ammo = 0;     // rounds in the clip; its value at start is the clip size
    int32_t AmmoMax = 0;  // rounds in reserve
    bool InfinityAmmo = false;
    float ReloadTime = 1;
    bool ShowHUD = true;
    // Widgets carrying this tag (the flight's buttons and stick): a lock frame or the gun's
    // cross that would sit on one (its target flying behind CAM or SET) is not drawn, and the
    // lock distance goes to the frame's other side or, with no room there either, is left out.
    std::string KeepClearTag = "HudControl";
    int32_t MaxAimRange = 10000;  // world units
    bool ShowCrosshair = false;
    std::shared_ptr<Texture> CrosshairTexture;
    std::shared_ptr<Texture> TargetLockOnTexture;
    std::shared_ptr<Texture> TargetLockedTexture;
    float DistanceLock = 200;  // world units
    float TimeToLock = 2;      // seconds after the last release
    float AimDirection = 0.8f; // lowest cosine to a lock candidate (about 36.9 degrees)
    bool Seeker = false;
    Ref<SceneObject> Shell;
    float ShellLifeTime = 4;
    std::vector<Ref<SceneObject>> ShellOuter;  // indexed like MissileOuter
    int32_t ShellOutForce = 300;
    Ref<SceneObject> Muzzle;
    float MuzzleLifeTime = 2;
    std::vector<SoundClip> SoundGun;
    SoundClip SoundReloading;
    SoundClip SoundReloaded;
    bool Reloading = false;
    float ReloadingProcess = 0;  // remaining fraction of the running reload, 1 down to 0
    Ref<SceneObject> ShowAmmo;   // text widget (player's launchers)
    bool isAmmoRestrict = false; // reserve kept in step with the store
    bool Minigun = false;        // the gun: stored count "Bullets"
    bool MissilePlane = false;   // the rack: stored count "Missiles"
    bool Planes = false;         // shots counted by the level counters
    int32_t mymaxAmo = 0;
    // What the forward ray meets each step, while active, for a seeker or a launcher
    // with a crosshair (others never read it and keep the last values).
    Vec3 AimPoint{0, 0, 0};
    Ref<SceneObject> AimObject;
    Ref<Component> CurrentCamera;
    Vec3 crosshairPos{0, 0, 0};  // smoothed, pixels from bottom-left, z depth
    // Speed of the rounds, units a second: with it the crosshair leads the nearest target
    // ahead (where to put the nose) instead of showing where the nose points. 0: no lead.
    float LeadSpeed = 0;
    float LeadRange = 1200;    // world units: targets farther than this get no lead
    SoundClip SoundLocked;     // played once when a lock is taken

    void Shoot();
    void Reload();
    void Unlock();
    void DrawTargetLockon(Transform& aimtarget, bool locked);
    void DrawCrosshair();

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void fixedUpdate() override;
    void onGui() override;

    // Read-outs for tests, HUD and benchmarks.
    SceneObject* lockedTarget() const { return target.get(); }
    int32_t clipSize() const { return TemporaryAmmo; }
    int32_t nextOuter() const { return currentOuter; }
    // "Ammo :<clip>/<reserve>".
    std::string ammoText() const;
    // "LOCK 566 m": the locked frame's label, the distance to the target in whole metres.
    static std::string lockText(float metres);
    // Where the lead crosshair was drawn this GUI pass (GUI pixels), and its target.
    bool leading() const { return leading_; }
    Vec2 leadPoint() const { return leadPoint_; }

private:
    void setAmmoText();
    void stockSync();
    void cameraChoice();
    void spin();
    void lockAcquire();
    void lockLoss();
    void reloadCycle();
    void rayAiming();
    Transform& firingOutlet();

    float timetolockcount = 0;
    double nextFireTime = 0;  // seconds; double so exact frame times do not drift across shots
    Ref<SceneObject> target;
    Vec3 torqueTemp{0, 0, 0};
    float reloadTimeTemp = 0;
    Ref<Component> audioSource;
    int32_t TemporaryAmmo = 0;
    int32_t currentOuter = 0;
    bool hadLock_ = false;
    bool keepsStockLive_ = false;  // counted as the player's live stock keeper
    bool leading_ = false;
    Vec2 leadPoint_{0, 0};
    std::vector<SceneObject*> nearScratch_;  // candidates from the scene's grid, kept to save allocations
    std::vector<GuiRect> controls_;          // KeepClearTag's boxes, gathered for each GUI pass
    bool onControl(const GuiRect& r) const;  // r overlaps one of them
};

}  // namespace kestrel
