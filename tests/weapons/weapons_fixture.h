/*
 * Builds the pieces of a weapons test on fake services, so that firing, damage and counters can be
 * checked without the real physics or UI. A test makes projectile templates first, then a jet,
 * then launchers parented to that jet and pointed at a template. The jet comes without a
 * WeaponController, which the test adds itself once the launchers are in place. Results are read
 * back through the text widgets and by counting live scene roots by name.
 */
#pragma once
// A jet with a controller and launchers, projectile templates and the level
// counters, on the fake engine services.

#include "fake_platform.h"
#include "gameplay/enemy_left.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_counters.h"
#include "weapons/damage.h"
#include "weapons/damage_manager.h"
#include "weapons/effects.h"
#include "weapons/projectiles.h"
#include "weapons/target.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_launcher.h"

namespace kestrel::test {

struct WeaponsWorld : TestWorld {
    FakePlatform platform;

    explicit WeaponsWorld(uint64_t seed = 1) : TestWorld(seed) {}

    // A bullet template: body, collider, mover and damage, tagged as the player's rounds.
    SceneObject& bulletTemplate(const std::string& name = "Round", const std::string& tag = "Bullet") {
        // Made as a scene template, for launchers to use as their Missile. Passing another name
        // and tag gives the missile variant, as the HUD tests do with "Missile".
        SceneObject& t = scene().createTemplate(name);
        t.setTag(tag);
        t.addComponent<FakeBody>();
        t.addComponent<FakeCollider>().radius = 0.2f;
        t.addComponent<MoverBullet>().Lifetime = 3;
        t.addComponent<Damage>();
        return t;
    }

    SceneObject& jet(const std::string& name = "Jet") {
        SceneObject& j = object(name);
        j.setTag("Player");
        j.addComponent<FakeBody>();
        j.addComponent<FakeCollider>();
        return j;
    }

    WeaponLauncher& launcher(SceneObject& parent, const std::string& name, SceneObject* missile) {
        SceneObject& g = object(name, &parent);
        auto& l = g.addComponent<WeaponLauncher>();
        l.Missile = missile;
        // Ammo is what is loaded and AmmoMax is the reserve behind it, not a capacity: the HUD
        // tests show 4 and 20 as 24 missiles in total.
        l.Ammo = 50;
        l.AmmoMax = 450;
        return l;
    }

    // Statistics and ScoreScript with one text widget per counter.
    Statistics& counters() {
        // The text widgets are children of this object, so count() and roots() do not see them.
        SceneObject& o = object("Counters");
        auto& s = o.addComponent<Statistics>();
        auto text = [&](const std::string& n) {
            SceneObject& t = object(n, &o);
            t.addComponent<FakeText>();
            return Ref<SceneObject>(&t);
        };
        s.scores = text("Coins");
        s.KilledEnemies = text("Kills");
        s.BulletText = text("Shots");
        s.MissilesText = text("Missiles");
        s.HealthText = text("Health");
        s.DiamondScore = text("Diamonds");
        s.TimerText = text("Timer");
        auto& sc = o.addComponent<ScoreScript>();
        sc.textScore = text("CoinText");
        return s;
    }

    static std::string textOf(const Ref<SceneObject>& o) {
        auto* t = o ? o->getComponent<FakeText>() : nullptr;
        return t ? t->text : std::string("<none>");
    }

    size_t count(const std::string& name) {
        size_t n = 0;
        // Objects awaiting destruction are still listed here and have to be filtered out.
        for (const auto& r : scene().roots())
            if (r->name() == name && !r->destroying()) ++n;
        return n;
    }
    std::vector<SceneObject*> roots(const std::string& name) {
        // The pointers do not own the objects, so they are good only until a later step destroys
        // them.
        std::vector<SceneObject*> out;
        for (const auto& r : scene().roots())
            if (r->name() == name && !r->destroying()) out.push_back(r.get());
        return out;
    }
};

}  // namespace kestrel::test
