#pragma once
// Components of effect templates: none deals damage.

#include "weapons/weapons_platform.h"

#include <cstdint>
#include <vector>

namespace kestrel {

// Pushes nearby rigid bodies away and plays a sound when the effect starts.
class Explosion : public Component {
public:
    int32_t Force = 0;
    int32_t Radius = 0;
    std::vector<SoundClip> Sounds;

    void start() override;
};

// Scatters debris: pieces spread 1 unit sideways and up to 2 units up but only 1 down.
class ExplosionObject : public Component {
public:
    Vec3 Force{0, 0, 0};  // largest random force per axis on each piece
    Ref<SceneObject> PieceTemplate;
    int32_t Num = 0;
    int32_t Scale = 20;  // uniform scale of each piece; below 1 the template's scale is kept
    std::vector<SoundClip> Sounds;
    float LifeTimeObject = 2;
    bool RandomScale = false;  // scale drawn from 1 .. Scale - 1

    void start() override;
};

// A push and a spin for debris and wrecks when they start.
class AddForce : public Component {
public:
    Vec3 Force{0, 0, 0};
    bool RandomForce = false;
    Vec3 TurqueForce{0, 0, 0};
    bool RandomTurque = false;

    void start() override;
};

// Fades the object's light. Nothing stops it at zero: the effect's life ends first.
class FlashLight : public Component {
public:
    float LightMult = 2;  // intensity lost per second

    void update() override;
};

// Fades every mesh of the object and its children out: after Delay seconds their alpha
// falls from what it was at start to 0 over FadeTime (a tracer dimming over its flight,
// a muzzle flash dying away). A mesh at alpha 0 is not drawn.
class FadeOut : public Component {
public:
    float Delay = 0;       // seconds at full strength
    float FadeTime = 0.5f; // seconds from full to nothing

    void start() override;
    void update() override;
    // The share of the start alpha left `age` seconds after start.
    static float strength(float age, float delay, float fadeTime);

private:
    std::vector<std::pair<Ref<Component>, float>> meshes_;  // each renderer and its alpha at start
    double since_ = 0;
};

// Gives an effect object (wreck, explosion) a limited life.
class DeadTime : public Component {
public:
    float LifeTime = 3;

    void start() override;
};

}  // namespace kestrel
