#pragma once
// The level set-up of the gameplay scene. The scene holds all 24 levels, both
// jets and three environments; when it starts, LevelManager reads the level to
// play, switches on the environment and the jet the level calls for, moves the
// jet to the level's spawn marker and activates the level's own object.

#include "platform/core/core.h"

#include <cstdint>
#include <vector>

namespace kestrel {

class LevelManager : public Component {
public:
    std::vector<Ref<SceneObject>> Levels;  // element 0 is level 1; the scene keeps them inactive
    Ref<SceneObject> Player;               // set to the jet the level flies
    bool respawnPlayer = false;
    std::vector<Ref<SceneObject>> playerSpawns;  // only position and rotation are used
    bool testLevel = false;
    int32_t testLevelNum = 1;
    Ref<SceneObject> BulletPlayer;
    Ref<SceneObject> BulletPlayerThing;
    Ref<SceneObject> MissilePlayer;
    Ref<SceneObject> MissilePlayerThings;
    Ref<SceneObject> Environment1;
    Ref<SceneObject> Environment2;
    Ref<SceneObject> Environment3;
    Ref<SceneObject> Reload;  // shown only in the levels flown with the bullet jet
    // The control-layout screen offers what the jet flown has: RELOAD on the bullet
    // jet, MISSILE on the missile jet.
    Ref<SceneObject> LayoutReload;
    Ref<SceneObject> LayoutMissile;

    void start() override;

    // The camera button of the in-flight screen: the camera set's next camera.
    void ChangeVieew();

    int levelCount() const { return static_cast<int>(Levels.size()); }
    int currentLevel() const { return curLevel; }
    Component* view() const { return View.get(); }

private:
    void applyLevelRow(int level);

    int32_t curLevel = 0;
    Ref<Component> View;  // the scene's FlightView, found at start
};

void registerLevelManager();

}  // namespace kestrel
