#include "gameplay/gameplay_registration.h"

#include "economy/economy_platform.h"
#include "economy/wallet.h"
#include "flight/flight_links.h"
#include "flight/flight_view.h"
#include "gameplay/enemy_left.h"
#include "gameplay/game_manager.h"
#include "gameplay/gameplay_platform.h"
#include "gameplay/kill_popups.h"
#include "gameplay/level_counters.h"
#include "gameplay/level_manager.h"
#include "gameplay/mission_presentation.h"
#include "platform/core/platform.h"
#include "weapons/combat_links.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_launcher.h"

#include <fmt/format.h>

namespace kestrel {

std::string gameStatusFields() {
    GameplayPlatform& progress = GameplayPlatform::get();
    EconomyPlatform& wallet = EconomyPlatform::get();
    // The player's jet (tagged "Player", the one flying) in world axes, or null; the rounds
    // its gun has (clip and reserve: held FIRE shows at once), elsewhere the stored count.
    std::string jet = "null";
    int bullets = wallet.getInt("Bullets");
    Engine* e = Engine::currentOrNull();
    const SceneObject* p = nullptr;
    if (e)
        for (const SceneObject* o : e->scene().findObjectsWithTag("Player"))
            if (!p || (o->activeInHierarchy() && !p->activeInHierarchy())) p = o;
    if (p) {
        const Transform& t = p->transform();
        const auto v = [](Vec3 a) { return fmt::format("[{:.4f},{:.4f},{:.4f}]", a.x, a.y, a.z); };
        jet = fmt::format(R"({{"position":{},"forward":{},"right":{}}})", v(t.position()), v(t.forward()), v(t.right()));
        if (const auto* wc = p->getComponentInChildren<WeaponController>())
            if (int i = wc->launcherIndex(false); i >= 0)
                if (const WeaponLauncher* gun = wc->WeaponLists[static_cast<size_t>(i)].get())
                    bullets = std::max(gun->Ammo, 0) + std::max(gun->AmmoMax, 0);
    }
    return fmt::format(R"("coins":{},"diamonds":{},"bullets":{},"level":{},"levelUnlock":{},"jet":{})", economy::coins(),
                       wallet.getInt("diamond"), bullets, progress.level(), progress.levelUnlock(), jet);
}

namespace {
// What combat and flight report, heard by the running level's counters and manager.
void listenToCombat() {
    // The reward comes just before the kill is counted: the coins it paid float up from
    // the enemy's place.
    static int paid = 0;
    CombatLinks::rewardEarned = [] {
        paid = 0;
        if (ScoreScript* s = ScoreScript::instance.get()) {
            const int before = s->score;
            s->NewRandomObject();
            paid = s->score - before;
        }
    };
    CombatLinks::enemyDown = [](SceneObject& enemy) {
        KillPopups::add(enemy.transform().position(), paid);
        paid = 0;
        if (EnemyLeft* e = EnemyLeft::instance.get()) e->myenemiesleft -= 1;
        if (Statistics* s = Statistics::instance.get()) s->killingEnemies();
    };
    CombatLinks::playerDeath = [](PlayerDeath cause) {
        if (GameManager* gm = Scene::current().findObjectOfType<GameManager>())
            gm->PlayerKilled(cause == PlayerDeath::Crashed);
    };
    // Shot down, the chase camera watches the falling wreck from farther back and higher up: it
    // looks at the wreck itself (not ahead of its tumbling nose) and keeps the direction
    // it had behind the jet, so the tumble does not swing it round.
    // Crashed, it stays where it was and watches the blast (the wreck lies in the ground).
    CombatLinks::playerWreck = [](SceneObject& wreck) {
        GameManager* gm = Scene::current().findObjectOfType<GameManager>();
        if (gm && gm->playerCrashed()) return;
        if (FlightView* view = Scene::current().findObjectOfType<FlightView>()) {
            view->Target = &wreck;
            view->Offset = Vec3(0, view->Offset.y * 1.6f, view->Offset.z * 2.5f);
            view->TurnSpeedMult = 0;
        }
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
    installGameplayEngineAdapter();
    platform::statusFields() = gameStatusFields;
    registerLevelManager();
    registerGameManager();
    registerWinConditions();
    registerLevelCounterComponents();
    registerMissionPresentation();
    ComponentRegistry::add<KillPopups>("KillPopups")
        .field("Duration", &KillPopups::Duration)
        .field("Rise", &KillPopups::Rise)
        .field("TextColor", &KillPopups::TextColor)
        .field("KillSound", &KillPopups::KillSound)
        .field("KillVolume", &KillPopups::KillVolume);
    listenToCombat();
}

}  // namespace kestrel
