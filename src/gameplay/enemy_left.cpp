/*
 * Watches two ways a level can end and reports each to GameManager. Code elsewhere lowers the
 * enemy count; update() notices zero, starts the delayed win once and refreshes the counter text.
 * The timer counts in a routine of its own, and its update() reports the loss when the value drops
 * below zero.
 */
#include "gameplay/enemy_left.h"

#include "gameplay/game_manager.h"
#include "gameplay/gameplay_platform.h"
#include "gameplay/level_counters.h"

#include <string>

namespace kestrel {

void EnemyLeft::awake() { instance = this; }

void EnemyLeft::start() {
    if (Statistics* stats = Statistics::instance.get()) stats->TotalEnemies(enterTotalEnimes);
    // Starts from the configured total, not from the size of `enemies`; a subtraction made before
    // this line would be overwritten.
    myenemiesleft = enterTotalEnimes;
}

void EnemyLeft::update() {
    enemiesLeft = static_cast<int32_t>(enemies.size());
    if (myenemiesleft == 0) {
        isComp = true;
        // The count stays at 0 on later frames, so without this latch each of them would start
        // another LevellCom.
        if (!completionStarted) {
            completionStarted = true;
            startRoutine("LevellCom", LevellCom());
        }
    }
    // Two kills in one frame can take the count from 1 to -1: it is set to 0 here
    // and the win starts on the next frame.
    if (myenemiesleft <= 0) myenemiesleft = 0;
    if (SceneObject* t = finalEnemyShowText.get())
        GameplayPlatform::get().setText(*t, std::to_string(myenemiesleft) + "/" + std::to_string(enterTotalEnimes));
}

// A loss reported during these three seconds stands: LevelComplete() then finds isOver set and
// shows no win panel.
Routine EnemyLeft::LevellCom() {
    co_await WaitSeconds{3};
    if (GameManager* gm = GameManager::instance.get()) gm->LevelComplete();
}

void Timers::start() {
    instance = this;
    // By its registered name, so that the time-out can stop it by that name.
    if (!startRoutine("LooseTime"))
        Log::error("Timers on \"" + object().path() + "\": the routine LooseTime is not registered; no countdown");
}

Routine Timers::LooseTime() {
    for (;;) {
        co_await WaitSeconds{1};
        --timess;
    }
}

void Timers::update() {
    if (Statistics* stats = Statistics::instance.get()) stats->Time(timess);
    if (SceneObject* t = Timess.get()) GameplayPlatform::get().setText(*t, std::to_string(timess));
    // Returning to 0 after stopping the countdown keeps this branch from running again on the next
    // frame.
    if (timess < 0) {
        stopRoutine("LooseTime");
        timess = 0;
        if (SceneObject* p = plane1.get()) p->setActive(false);
        if (SceneObject* p = plane2.get()) p->setActive(false);
        if (EnemyLeft* e = EnemyLeft::instance.get()) e->isComp = true;
        if (GameManager* gm = GameManager::instance.get()) gm->GameOver();
    }
}

void registerWinConditions() {
    ComponentRegistry::add<EnemyLeft>("EnemyLeft")
        .field("enemiesLeft", &EnemyLeft::enemiesLeft)
        .field("enemies", &EnemyLeft::enemies)
        .field("enterTotalEnimes", &EnemyLeft::enterTotalEnimes)
        .field("finalEnemyShowText", &EnemyLeft::finalEnemyShowText)
        .field("myenemiesleft", &EnemyLeft::myenemiesleft)
        .field("isComp", &EnemyLeft::isComp)
        .routine("LevellCom", &EnemyLeft::LevellCom);
    // LooseTime must stay registered under this name, because Timers::start() starts it by name
    // alone.
    ComponentRegistry::add<Timers>("Timers")
        .field("Timess", &Timers::Timess)
        .field("timess", &Timers::timess)
        .field("plane1", &Timers::plane1)
        .field("plane2", &Timers::plane2)
        .routine("LooseTime", &Timers::LooseTime);
}

}  // namespace kestrel
