#pragma once
// Ground targets and short-lived trigger volumes.

#include "platform/core/core.h"

#include <string>

namespace kestrel {

// A destructible object: any contact with an object tagged "Bullet" wipes out
// its health at once, whatever the projectile's damage. With IsPlayer it stands
// for the player and its destruction ends the game.
class Target : public Component {
public:
    float health = 100;
    Ref<SceneObject> Explosion;  // template spawned on destruction
    bool Death = false;
    Ref<SceneObject> BlastSound;  // object with the sound source played on destruction
    bool IsPlayer = false;

    void update() override;
    void onContact(const Contact& contact) override;
    void onTriggerEnter(const Contact& contact) override;

private:
    void struck(const Contact& contact);
};

// Logs the tag of matching objects that enter it; gone `lifetime` seconds of
// game time after its first frame.
class TriggerEntering : public Component {
public:
    std::string Tag;
    float lifetime = 2;

    void update() override;
    void onTriggerEnter(const Contact& contact) override;

private:
    bool expiring = false;
};

}  // namespace kestrel
