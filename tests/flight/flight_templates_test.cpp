// The flight templates under assets/ on the real engine modules: they load, a
// fresh install steers with the stick through the real slider, the camera
// button switches to the cockpit, the HUD and radar draw, and spawned enemy
// fighters take on the player.

#include "content/loader.h"
#include "content/meshes.h"
#include "content/registration.h"
#include "content/sounds.h"
#include "content/textures.h"
#include "flight/ai_controller.h"
#include "flight/flight_platform.h"
#include "flight/flight_registration.h"
#include "flight/flight_system.h"
#include "flight/flight_view.h"
#include "flight/indicator.h"
#include "flight/player_controller.h"
#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/test_world.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapons_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

struct Field : TestWorld {
    PrefStore store;  // a fresh install: nothing stored
    PhysicsWorld physics{engine()};
    InputSystem input;
    GuiSystem gui;
    ContentLoader loader{std::string(KESTREL_SOURCE_DIR) + "/assets"};
    std::vector<std::string> errors;

    Field() {
        registerAllComponents();
        registerMeshes();
        registerGeneratedSounds();
        registerGeneratedTextures();
        installFlightEngineAdapter();
        installWeaponsEngineAdapter();
        Input::reset();
        Screen::setSize(1280, 720);
        engine().addSubsystem(&input);
        engine().addSubsystem(&gui);
        errors = loader.loadTemplates(scene());
    }
    ~Field() {
        engine().removeSubsystem(&gui);
        engine().removeSubsystem(&input);
        Input::reset();
    }
    SceneObject& spawn(const std::string& tpl, Vec3 at = {0, 0, 0}) {
        SceneObject* t = loader.findTemplate(tpl, scene());
        EXPECT_NE(t, nullptr) << tpl;
        return *scene().spawn(*t, at, math::kIdentity);
    }
    bool drew(const char* texture) const {
        for (const GuiCommand& c : GUI::lastFrameCommands())
            if (c.textureName == texture) return true;
        return false;
    }
};

TEST(FlightTemplates, AllLoad) {
    Field w;
    for (const auto& e : w.errors) ADD_FAILURE() << e;
    for (const char* name : {"EnemyJet", "EnemyJetMissile", "GunPost", "EnemySpawner", "SpawnPoint", "BattleCenter",
                             "ChaseCamera", "PlayerMissileJet", "PlayerGunJet"})
        EXPECT_NE(w.loader.findTemplate(name, w.scene()), nullptr) << name;
}

TEST(FlightTemplates, PlayerFliesSwitchesCamerasAndFightsSpawnedEnemies) {
    Field w;
    ASSERT_TRUE(w.errors.empty());
    w.spawn("BattleCenter", {0, 300, 0});
    SceneObject& chase = w.spawn("ChaseCamera", {0, 300, -50});
    SceneObject& jet = w.spawn("PlayerMissileJet", {0, 300, 0});
    jet.setName("Jet");
    SceneObject& spawner = w.spawn("EnemySpawner", {0, 300, -600});  // enemies arrive from behind
    SceneObject& marker = w.spawn("SpawnPoint", {0, 300, 700});

    // The sensitivity slider as the settings panel has it: 0.5 to 3, reporting to AdjustSens.
    SceneObject& sliderObj = w.object("Sensitivity");
    auto& slider = sliderObj.addComponent<Slider>();
    slider.minValue = 0.5f;
    slider.maxValue = 3;
    slider.value_ = 1;
    slider.onValueChanged.push_back({"Jet", "PlayerController", "AdjustSens", {}, true});
    auto* pc = jet.getComponent<PlayerController>();
    pc->myslider = &sliderObj;

    Input::setAxis("Mouse X", 1);  // stick hard right
    w.stepSeconds(1.0);
    EXPECT_FLOAT_EQ(pc->Sensitivity, 1.75f);  // a fresh store: the slider's middle, written, reported
    EXPECT_FLOAT_EQ(PrefStore::GetFloat("slider"), 1.75f);
    EXPECT_GT(jet.transform().eulerAngles().y, 5.0f);  // the jet turned right
    EXPECT_FALSE(marker.getComponent<MeshRenderer>()->enabled());
    EXPECT_TRUE(w.drew("crosshair"));

    auto* view = chase.getComponent<FlightView>();
    EXPECT_EQ(view->Target.get(), &jet);
    ASSERT_EQ(view->Cameras.size(), 2u);  // the chase camera, then the cockpit
    Camera* cockpit = jet.find("Cockpit")->getComponent<Camera>();
    // The C key, as the window hands it over.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_c;
    Input::handleEvent(key);
    w.step(1);
    key.type = SDL_KEYUP;
    Input::handleEvent(key);
    EXPECT_TRUE(cockpit->enabled());
    EXPECT_FALSE(chase.getComponent<Camera>()->enabled());
    w.step(2);
    EXPECT_EQ(jet.getComponent<Indicator>()->Mode, NavMode::Cockpit);
    EXPECT_TRUE(w.drew("hline"));
    EXPECT_TRUE(w.drew("crosshair_in"));
    jet.getComponent<PlayerController>()->ChangeVieew();
    w.step(1);
    EXPECT_TRUE(chase.getComponent<Camera>()->enabled());

    // Enemy fighters arrive every 5 s and go for the player, who holds the trigger.
    Input::setAxis("Mouse X", 0.2f);
    Input::setButton("Fire1", true);
    bool attacked = false;
    for (int i = 0; i < 50 * 25; ++i) {
        w.step(1);
        for (AIController* ai : w.scene().findObjectsOfType<AIController>())
            attacked |= ai->AIstate == AIState::Attacking && ai->Target.get() == &jet;
    }
    Input::setButton("Fire1", false);
    EXPECT_GE(w.scene().countWithTag("Enemy") + 0u, 1u);
    EXPECT_TRUE(attacked);
    // One more right ahead of the jet: marked over it and shown on the radar.
    const Transform& t = jet.transform();
    w.spawn("EnemyJet", t.position() + t.forward() * 200.0f);
    w.step(2);
    EXPECT_TRUE(w.drew("nav_marker"));
    EXPECT_TRUE(w.drew("blip_enemy"));
    (void)spawner;
}

}  // namespace

// Content can hand any component where a camera or weapon controller is meant; the engine
// binding checks the kind and answers with the neutral value instead of misreading it.
TEST(FlightTemplates, TheEngineBindingTakesAHandleOfTheWrongKindAsNone) {
    Field w;
    SceneObject& o = w.object("Box");
    Component& box = o.addComponent<BoxCollider>();
    FlightPlatform& p = FlightPlatform::get();
    EXPECT_EQ(p.worldToScreenPoint(box, {1, 2, 3}), Vec3(0));
    EXPECT_EQ(p.worldToViewportPoint(box, {1, 2, 3}), Vec3(0));
    EXPECT_EQ(p.launcherCount(box), 0);
    EXPECT_EQ(p.launcherIndex(box, true), -1);
    p.launchWeapon(box, 0);
    p.launchSelectedWeapon(box);
    p.switchWeapon(box);
}
