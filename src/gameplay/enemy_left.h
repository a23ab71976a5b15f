#pragma once
// The win and lose conditions of a level. EnemyLeft counts the enemies still to
// destroy (other subsystems subtract one per kill through `instance`) and wins
// the level 3 s of game time after the count reaches 0; Timers counts the
// level's seconds down and loses it one second after 0 is shown. Both hand the
// outcome to the game manager, which decides which outcome counts.

#include "platform/core/core.h"

#include <cstdint>
#include <vector>

namespace kestrel {

class EnemyLeft : public Component {
public:
    int32_t enemiesLeft = 0;  // the length of `enemies`, every frame; nothing else reads it
    std::vector<Ref<SceneObject>> enemies;
    int32_t enterTotalEnimes = 0;  // enemies and targets whose destruction subtracts one
    Ref<SceneObject> finalEnemyShowText;  // "3/10"
    int32_t myenemiesleft = 0;
    bool isComp = false;  // the level has ended, won or lost

    // The running level's counter; null once its scene is gone.
    static inline Ref<EnemyLeft> instance;

    void awake() override;
    void start() override;
    void update() override;

    Routine LevellCom();

private:
    bool completionStarted = false;
};

class Timers : public Component {
public:
    Ref<SceneObject> Timess;  // text: the seconds left
    int32_t timess = 120;
    Ref<SceneObject> plane1;  // hidden when the time runs out
    Ref<SceneObject> plane2;

    static inline Ref<Timers> instance;

    void start() override;
    void update() override;

    Routine LooseTime();
};

void registerWinConditions();

}  // namespace kestrel
