#include "gameplay/gameplay_registration.h"

#include "flight/flight_links.h"
#include "gameplay/enemy_left.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_counters.h"
#include "gameplay/level_manager.h"
#include "gameplay/mission_presentation.h"
#include "weapons/combat_links.h"

namespace kestrel {

namespace {
// What combat and flight report, heard by the running level's counters and manager.
void listenToCombat() {
    CombatLinks::rewardEarned = [] {
        if (ScoreScript* s = ScoreScript::instance.get()) s->NewRandomObject();
    };
    CombatLinks::enemyDown = [](SceneObject&) {
        if (EnemyLeft* e = EnemyLeft::instance.get()) e->myenemiesleft -= 1;
        if (Statistics* s = Statistics::instance.get()) s->killingEnemies();
    };
    CombatLinks::playerDown = [] {
        GameManager* gm = Scene::current().findObjectOfType<GameManager>();
        if (EnemyLeft* e = EnemyLeft::instance.get()) e->isComp = true;
        if (gm) gm->GameOver();
    };
    CombatLinks::shotFired = [](ShotKind kind) {
        Statistics* s = Statistics::instance.get();
        if (!s) return;
        if (kind == ShotKind::GunRound) s->BulletsCount();
        else s->MissilesCount();
    };
    CombatLinks::playerHealth = [](float percent) {
        if (Statistics* s = Statistics::instance.get()) s->Healthh(percent);
    };
    FlightLinks::tiltSteering = [] { return GameManager::gyroSettings; };
}
}  // namespace

void registerGameplayComponents() {
    registerLevelManager();
    registerGameManager();
    registerWinConditions();
    registerLevelCounterComponents();
    registerMissionPresentation();
    listenToCombat();
}

}  // namespace kestrel
