// The weapon templates under assets/ on the real engine modules: they load, and a
// jet built from them fires, hits, burns and kills through Bullet's contacts.

#include "content/loader.h"
#include "content/meshes.h"
#include "content/registration.h"
#include "content/sounds.h"
#include "content/textures.h"
#include "gameplay/enemy_left.h"
#include "gameplay/level_counters.h"
#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/test_world.h"
#include "weapons/damage_manager.h"
#include "weapons/effects.h"
#include "weapons/projectiles.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_launcher.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// The TestWorld base is built first, so engine() is ready when physics is constructed from it.
// Load errors are kept rather than thrown, and each test decides whether they matter.
struct Range : TestWorld {
    PhysicsWorld physics{engine()};
    ContentLoader loader{"assets"};
    std::vector<std::string> errors;

    Range() {
        // Registration has to come before loadTemplates, because clip names in the JSON are
        // checked while a template loads.
        registerAllComponents();
        registerMeshes();
        registerGeneratedSounds();
        registerGeneratedTextures();
        installWeaponsEngineAdapter();
        // The store is shared by the whole process, so a score left by an earlier test would
        // otherwise carry over into this one.
        PrefStore::get().deleteAll();
        // Without gravity a non-kinematic body such as the Bandit stays on the line of fire
        // instead of falling away from it.
        physics.setGravity({0, 0, 0});
        errors = loader.loadTemplates(scene());
    }
    SceneObject& spawn(const std::string& tpl, SceneObject* parent = nullptr) {
        SceneObject* t = loader.findTemplate(tpl, scene());
        EXPECT_NE(t, nullptr) << tpl;
        return *scene().spawn(*t, parent);
    }
    // Counts scene roots by exact name, so an object parented to another is missed. One already
    // marked for destruction is skipped even while it is still in the list.
    size_t live(const std::string& name) {
        size_t n = 0;
        for (const auto& r : scene().roots()) n += r->name() == name && !r->destroying();
        return n;
    }
};

TEST(WeaponTemplates, AllLoad) {
    Range w;
    // Each load error becomes its own non-fatal failure, so one run reports every broken template.
    // The name list then catches a template that is absent without having raised an error.
    for (const auto& e : w.errors) ADD_FAILURE() << e;
    for (const char* name : {"PlayerGun", "PlayerMissileRack", "PlayerRound", "PlayerMissile", "EnemyGun",
                             "EnemyMissileRack", "EnemyRound", "EnemyMissile", "BulletImpact", "MissileExplosion",
                             "Debris", "JetWreck", "MuzzleFlash", "ShellCase"})
        EXPECT_NE(w.loader.findTemplate(name, w.scene()), nullptr) << name;
}

TEST(WeaponTemplates, AnUnknownClipNamesTheFilePositionAndField) {
    Range w;
    try {
        // The line break inside the raw string matters: "fields" sits on the second line of the
        // text, which is why the message must contain "Bad.json:2:". The first clip, "gun_shot",
        // is a good one, so the error has to single out "kazoo".
        w.loader.loadTemplateText(R"({ "components": [ { "type": "WeaponLauncher",
            "fields": { "SoundGun": ["gun_shot", "kazoo"] } } ] })",
                                  "Bad.json", "Bad", w.scene());
        // Reached only if the load did not throw.
        ADD_FAILURE() << "loaded";
    } catch (const std::exception& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("Bad.json:2:"), std::string::npos) << m;
        EXPECT_NE(m.find("SoundGun"), std::string::npos) << m;
        EXPECT_NE(m.find("no sound clip named \"kazoo\""), std::string::npos) << m;
    }
}

TEST(WeaponTemplates, TheJetsGunAndMissilesKillAnEnemyThroughThePhysics) {
    Range w;
    ASSERT_TRUE(w.errors.empty());
    // Starts at 1000 and is checked for at least 1100 at the end, so the run has to earn 100 or
    // more.
    PrefStore::SetInt("score", 1000);

    SceneObject& hud = w.object("HUD");
    auto text = [&](const char* n) -> SceneObject& {
        SceneObject& t = w.object(n, &hud);
        t.addComponent<Text>();
        return t;
    };
    SceneObject& counters = w.object("Counters");
    auto& stats = counters.addComponent<Statistics>();
    stats.KilledEnemies = &text("Kills");
    stats.BulletText = &text("Shots");
    counters.addComponent<ScoreScript>();
    auto& left = w.object("EnemyLeft").addComponent<EnemyLeft>();
    left.enterTotalEnimes = 1;  // the counter starts from the level's total
    left.myenemiesleft = 1;

    SceneObject* jet = nullptr;
    WeaponLauncher *gun = nullptr, *rack = nullptr;
    {
        // The jet is assembled inside this scope, with the launchers parented to it before
        // WeaponController is added. Nothing hands the launchers to the controller; it collects
        // them itself, which the size check on WeaponLists confirms.
        Scene::Batch batch(w.scene());
        jet = &w.object("Jet");
        jet->setTag("Player");
        auto& rb = jet->addComponent<Rigidbody>();
        rb.mass = 1000;
        // A kinematic body is not moved by contacts or recoil forces, so the jet holds its place
        // at the muzzle end of the range.
        rb.isKinematic = true;
        jet->addComponent<SphereCollider>().radius = 3;
        // Spawn order sets the slots used below: the gun is weapon 0 and the rack is weapon 1.
        gun = w.spawn("PlayerGun", jet).getComponent<WeaponLauncher>();
        rack = w.spawn("PlayerMissileRack", jet).getComponent<WeaponLauncher>();
        gun->ShowAmmo = &text("GunAmmo");
        rack->ShowAmmo = &text("RackAmmo");
        jet->addComponent<WeaponController>();
    }

    SceneObject& enemy = w.object("Bandit");
    enemy.setTag("Enemy");
    // The target is 250 units out with a radius of 6, so a round must travel about 244 units
    // before it can touch it.
    enemy.transform().setPosition({0, 0, 250});
    auto& erb = enemy.addComponent<Rigidbody>();
    erb.mass = 800;
    enemy.addComponent<SphereCollider>().radius = 6;
    auto& dm = enemy.addComponent<DamageManager>();
    // Low enough for missiles to finish, yet high enough to survive the short gun burst; the
    // checks on HP between the two phases depend on that balance.
    dm.HP = 200;
    dm.Effect = w.loader.findTemplate("JetWreck", w.scene());
    SceneObject& fire = w.object("Fire", &enemy);
    fire.addComponent<ParticleSystem>().applyPreset("fire");
    dm.OnFireParticle = &fire;
    enemy.addComponent<EnemyDead>();

    auto* controller = jet->getComponent<WeaponController>();
    // A few frames for the components to start and the controller to fill its list. The size is
    // asserted because slots 0 and 1 are both used later.
    w.step(5);
    ASSERT_EQ(controller->WeaponLists.size(), 2u);
    // Gun first: a quarter of a second of fire, a few rounds (a full second would kill it).
    Ref<DamageManager> alive(&dm);  // freed with the enemy at the end of its last frame
    for (int i = 0; i < 12; ++i) {
        controller->LaunchWeapon(0);
        w.step();
    }
    // The trigger is pulled on 12 frames but the launcher limits its own rate, so only a lower
    // bound on the shots is checked.
    EXPECT_GE(stats.BulletsCountss, 3);
    EXPECT_EQ(gun->ShowAmmo->getComponent<Text>()->text,
              "Ammo :" + std::to_string(gun->Ammo) + "/" + std::to_string(gun->AmmoMax));
    EXPECT_GT(w.live("ShellCase"), 0u);
    // Nothing is fired here; the wait lets rounds already in the air reach the target.
    w.step(30);
    // Must stay fatal and come before the next checks, since dm and fire are plain references into
    // the enemy and dangle once it is freed.
    ASSERT_TRUE(alive);
    EXPECT_LT(dm.HP, 200);  // rounds reached it through Bullet's contacts
    EXPECT_GT(dm.HP, 0);
    // Fire is demanded only below 100 HP. At 150 the check passes either way; at 80 it passes only
    // if the particles are playing.
    EXPECT_TRUE(fire.getComponent<ParticleSystem>()->isPlaying() || dm.HP >= 100);

    // Then missiles, with a lock.
    controller->CurrentWeapon = 1;
    w.step(60);  // the rack locks after a second
    EXPECT_EQ(rack->lockedTarget(), &enemy);
    // Stops at the kill, with 400 frames as the limit. The reference is tested before HP is read
    // because the enemy can be freed during a step.
    for (int i = 0; i < 400 && alive && alive->HP > 0; ++i) {
        controller->LaunchWeapon(1);
        w.step();
    }
    EXPECT_TRUE(!alive || alive->HP <= 0);
    // One more frame lets the death be carried through. From here on only objects that outlive the
    // enemy are read.
    w.step();
    EXPECT_EQ(w.live("Bandit"), 0u);
    // Exactly one wreck and one kill, even if several missiles were in flight when the enemy died.
    EXPECT_EQ(w.live("JetWreck"), 1u);
    EXPECT_EQ(stats.KillEnemyCount, 1);
    EXPECT_EQ(left.myenemiesleft, 0);
    EXPECT_GE(PrefStore::GetInt("score"), 1100);
    EXPECT_EQ(stats.KilledEnemies->getComponent<Text>()->text, "1");
    bool missileSound = false;
    for (const auto& p : Audio::plays()) missileSound |= p.clip == "missile_launch";
    EXPECT_TRUE(missileSound);
}

// On the engine, a fade dims the object's mesh renderers and its children's, each from
// its own alpha; another component handed to the seam as a renderer is left alone.
TEST(WeaponTemplates, AFadeDimsTheEnginesMeshRenderers) {
    Range w;
    SceneObject& flash = w.object("Flash");
    auto& head = flash.addComponent<MeshRenderer>();
    auto& tail = w.object("Tail", &flash).addComponent<MeshRenderer>();
    tail.colour.a = 0.5f;
    auto& fade = flash.addComponent<FadeOut>();
    fade.FadeTime = 0.4f;
    w.step();
    // About half of the 0.4 s fade has passed, so the alphas halve: 1 to 0.5 on the head and 0.5
    // to 0.25 on the tail. The tolerance of 0.05 absorbs the extra first step.
    w.stepSeconds(0.2);
    EXPECT_NEAR(head.colour.a, 0.5f, 0.05f);
    EXPECT_NEAR(tail.colour.a, 0.25f, 0.05f);
    WeaponsPlatform::get().setMeshAlpha(fade, 0.1f);
    // A component that is not a mesh renderer reads back as 0, not as the 0.1 just passed in.
    EXPECT_EQ(WeaponsPlatform::get().meshAlpha(fade), 0.0f);
}

}  // namespace
