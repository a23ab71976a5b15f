// The firing range scene (assets/scenes/WeaponsRange.json) run headless on the
// real modules: both weapons fire, the HUD texts and GUI follow, enemies burn
// and die with a wreck, coins reach the store. With KESTREL_RANGE_SHOT=<png>
// set, the same run is drawn offscreen and a frame is written there.

#include "content/loader.h"
#include "content/meshes.h"
#include "content/registration.h"
#include "content/sounds.h"
#include "content/textures.h"
#include "gameplay/level_counters.h"
#include "platform/app/application.h"
#include "platform/gui/gui.h"
#include "platform/minimap/minimap.h"
#include "platform/physics/physics_world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "support/test_world.h"
#include "weapons/damage_manager.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_launcher.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kestrel;

namespace {

// Holds the trigger: the gun for the first two seconds, then the missile rack.
struct HoldFire : Component {
    // Runs every frame and leaves the rate of fire to the launchers. At 1.98 s it still asks for
    // slot 0, and from 2.0 s on for slot 1.
    void update() override {
        auto* c = getComponent<WeaponController>();
        if (!c) return;
        c->LaunchWeapon(Time::time() < 2.0 ? 0 : 1);
    }
};

// Must run before any template or scene is loaded, and before a test seeds the store, because the
// last call wipes it.
void registerAssets() {
    registerAllComponents();
    registerMeshes();
    registerGeneratedSounds();
    registerGeneratedTextures();
    installWeaponsEngineAdapter();
    PrefStore::get().deleteAll();
}

std::string textOf(const char* path) {
    SceneObject* o = Scene::current().find(path);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
}

TEST(WeaponsRange, BothWeaponsFireHitAndKillAndTheHudFollows) {
    test::TestWorld w;
    registerAssets();
    PhysicsWorld physics(w.engine());
    GuiSystem gui;
    // The engine is given a pointer to a local that is destroyed before the world is, hence the
    // removal at the end of the test.
    w.engine().addSubsystem(&gui);
    PrefStore::SetInt("score", 500);
    ContentLoader loader("assets");
    ASSERT_TRUE(loader.loadTemplates(w.scene()).empty());
    {
        Scene::Batch batch(w.scene());
        ASSERT_NO_THROW(loader.buildScene("WeaponsRange", w.scene()));
    }
    SceneObject* jet = w.scene().find("Jet");
    ASSERT_NE(jet, nullptr);
    // HoldFire looks for the controller on its own object, so it has to sit on the jet itself.
    jet->addComponent<HoldFire>();

    bool sawCrosshair = false, sawLockLabel = false;
    int rounds = 0;
    // 600 steps, or 12 seconds at 50 a second: about 100 steps of gun fire, then 500 of missiles.
    for (int f = 0; f < 50 * 12; ++f) {
        w.step();
        // GUI commands are kept for the last frame only, so they are searched after every step and
        // the findings accumulated.
        for (const GuiCommand& c : GUI::lastFrameCommands()) {
            sawCrosshair |= c.kind == GuiCommand::DrawTexture && c.textureName == "lead_pipper";
            sawLockLabel |= c.kind == GuiCommand::Label && c.text.rfind("LOCK ", 0) == 0;
        }
        // Adds up rounds per frame, not rounds fired: one that lives for 10 frames counts 10
        // times. Only "more than none" can be concluded from it.
        for (const auto& r : w.scene().roots()) rounds += r->name() == "PlayerRound";
    }
    EXPECT_GT(rounds, 0);
    EXPECT_TRUE(sawCrosshair);
    EXPECT_TRUE(sawLockLabel);

    Statistics* stats = Statistics::instance.get();
    ASSERT_NE(stats, nullptr);
    EXPECT_GT(stats->BulletsCountss, 10);
    EXPECT_GT(stats->MissilesCountss, 1);
    EXPECT_GE(stats->KillEnemyCount, 1);
    // Compared with the counter rather than a fixed number, since the run may kill more than one
    // enemy.
    EXPECT_EQ(textOf("Canvas/Kills"), std::to_string(stats->KillEnemyCount));
    EXPECT_EQ(textOf("Canvas/Health"), "100%");
    auto* gun = w.scene().find("Jet/Gun")->getComponent<WeaponLauncher>();
    EXPECT_EQ(textOf("Canvas/GunAmmo"), gun->ammoText());
    EXPECT_EQ(textOf("Canvas/MissileAmmo").rfind("Ammo :", 0), 0u);
    // Seeded with 500, so at least 100 must have been earned.
    EXPECT_GE(PrefStore::GetInt("score"), 600);
    // The store was wiped at the start, so a non-zero count was written by this run.
    EXPECT_NE(PrefStore::GetInt("Bullets"), 0);
    // Every kill took its marker off the minimap with it.
    auto* map = w.scene().findObjectOfType<Minimap>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->blips().size(), w.scene().countWithTag("Enemy") + w.scene().countWithTag("Targets"));
    // Detached while gui is still alive.
    w.engine().removeSubsystem(&gui);
}

TEST(WeaponsRange, Screenshot) {
    const char* shot = std::getenv("KESTREL_RANGE_SHOT");
    // Drawing is opt-in: without the variable the test is skipped before any engine object is
    // made.
    if (!shot) GTEST_SKIP() << "set KESTREL_RANGE_SHOT=<png> to draw a frame of the range";
    Log::setConsole(false);
    AppOptions o;
    o.headless = true;
    o.fixedDt = 1.0 / 60.0;
    o.screenshotPath = shot;
    // The default of 3 s falls after the switch to missiles at 2 s. Text that is not a number is
    // read by atof as 0.
    o.screenshotAt = std::getenv("KESTREL_RANGE_AT") ? std::atof(std::getenv("KESTREL_RANGE_AT")) : 3.0;
    o.scene = "WeaponsRange";
    Application app(o);
    registerAssets();
    PhysicsWorld physics(app.engine());
    UiSystem ui;
    GuiSystem gui;
    app.engine().addSubsystem(&ui);
    app.engine().addSubsystem(&gui);
    ContentLoader loader("assets");
    ASSERT_TRUE(loader.loadTemplates(app.engine().scene()).empty());
    loader.registerScenes(app.engine().scenes());
    // The scenes must be registered before they can be loaded by name, and the load has to be
    // complete here because the jet is looked up on the next line.
    ASSERT_TRUE(app.engine().scenes().loadNow(app.engine().scene(), "WeaponsRange"));
    app.engine().scene().find("Jet")->addComponent<HoldFire>();
    EXPECT_EQ(app.run(), 0);
    // Both systems are locals declared after app, so they are detached, last added first, before
    // they go out of scope.
    app.engine().removeSubsystem(&gui);
    app.engine().removeSubsystem(&ui);
}

}  // namespace
