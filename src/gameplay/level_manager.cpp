/*
 * Prepares the gameplay scene for one level when it starts. start() settles the level number
 * first, from the test setting or the platform, and replaces one outside the Levels list with 1.
 * applyLevelRow() then picks the environment, the controls and the jet, and leaves that jet in
 * Player. The spawn step moves whatever Player holds, so it has to come after the row. Missing
 * markers or level objects are logged and the rest of the set-up goes on.
 */
#include "gameplay/level_manager.h"

#include "gameplay/gameplay_platform.h"

#include <fmt/format.h>

namespace kestrel {

namespace {
// An empty or expired reference is skipped, so a scene may leave out an object it does not use.
void setActive(const Ref<SceneObject>& o, bool on) {
    if (SceneObject* p = o.get()) p->setActive(on);
}
}  // namespace

void LevelManager::start() {
    View = findComponentNamed("FlightView");

    GameplayPlatform& platform = GameplayPlatform::get();
    // The test level is also written to the platform, so code that asks the platform for the level
    // gets the same number.
    if (testLevel) {
        curLevel = testLevelNum;
        platform.setLevel(testLevelNum);
    } else {
        curLevel = platform.level();
    }

    // A damaged or hand-edited store can hold any number; indexing the level
    // arrays with it would run off their ends. Level 1 is played instead.
    if (curLevel < 1 || curLevel > levelCount()) {
        Log::error(fmt::format("LevelManager: stored level {} is outside 1..{}; playing level 1", curLevel,
                               levelCount()));
        curLevel = 1;
        // Stored as level 1 too: the result panel, the unlock and Next then go as for level 1.
        platform.setLevel(1);
    }

    applyLevelRow(curLevel);

    // curLevel is at least 1 here, so the subtraction cannot wrap. It can still be past the end:
    // with no Levels at all curLevel is 1 and index 0, hence the size checks below.
    const size_t index = static_cast<size_t>(curLevel - 1);
    if (Player && respawnPlayer) {
        SceneObject* spawn = index < playerSpawns.size() ? playerSpawns[index].get() : nullptr;
        if (spawn) {
            Player->transform().setPosition(spawn->transform().position());
            Player->transform().setRotation(spawn->transform().rotation());
        } else {
            Log::error(fmt::format("LevelManager on \"{}\": no spawn marker for level {} (playerSpawns has {})",
                                   object().path(), curLevel, playerSpawns.size()));
        }
    }

    if (index < Levels.size()) {
        setActive(Levels[index], true);
        if (!Levels[index]) Log::error(fmt::format("LevelManager on \"{}\": Levels has no object for level {}",
                                                   object().path(), curLevel));
    } else {
        Log::error(fmt::format("LevelManager on \"{}\": Levels is empty", object().path()));
    }
}

void LevelManager::applyLevelRow(int level) {
    // Levels 1 to 8 fly the missile jet and 9 to 16 the bullet jet; from 17 to 24 they alternate,
    // so 17 is a bullet level and 18 a missile level. Level 25 would match neither row, and Player
    // would stay as the scene set it.
    const bool missileRow = (level >= 1 && level <= 8) || (level >= 18 && level <= 24 && level % 2 == 0);
    const bool bulletRow = (level >= 9 && level <= 16) || (level >= 17 && level <= 23 && level % 2 == 1);
    if (!missileRow && !bulletRow) return;  // a level in no row switches nothing

    setActive(Reload, bulletRow);
    setActive(LayoutReload, bulletRow);
    setActive(LayoutMissile, missileRow);
    if (level <= 8) {
        setActive(Environment1, false);
        setActive(Environment2, false);
        setActive(Environment3, true);
    } else if (level <= 16) {
        setActive(Environment1, false);
        setActive(Environment2, true);
        setActive(Environment3, false);
    } else {
        setActive(Environment1, true);
        setActive(Environment2, false);
        setActive(Environment3, false);
    }
    // The jet that goes is switched off before the one that comes is switched on:
    // the missile rows from 18 switch the bullet jet's objects off first.
    if (missileRow && level >= 18) {
        setActive(BulletPlayerThing, false);
        setActive(BulletPlayer, false);
        setActive(MissilePlayerThings, true);
        setActive(MissilePlayer, true);
    } else {
        setActive(MissilePlayerThings, missileRow);
        setActive(MissilePlayer, missileRow);
        setActive(BulletPlayerThing, bulletRow);
        setActive(BulletPlayer, bulletRow);
    }
    // If the chosen jet's reference is empty, Player becomes empty too and start() skips the move
    // to the spawn marker.
    Player = missileRow ? MissilePlayer : BulletPlayer;
}

void LevelManager::ChangeVieew() {
    // The operation is called by name, so this file needs no FlightView type. Without a view the
    // button does nothing.
    if (Component* v = View.get()) callOperation(*v, "SwitchCameras");
}

void registerLevelManager() {
    ComponentRegistry::add<LevelManager>("LevelManager")
        .field("Levels", &LevelManager::Levels)
        .field("Player", &LevelManager::Player)
        .field("respawnPlayer", &LevelManager::respawnPlayer)
        .field("playerSpawns", &LevelManager::playerSpawns)
        .field("testLevel", &LevelManager::testLevel)
        .field("testLevelNum", &LevelManager::testLevelNum)
        .field("BulletPlayer", &LevelManager::BulletPlayer)
        .field("BulletPlayerThing", &LevelManager::BulletPlayerThing)
        .field("MissilePlayer", &LevelManager::MissilePlayer)
        .field("MissilePlayerThings", &LevelManager::MissilePlayerThings)
        .field("Environment1", &LevelManager::Environment1)
        .field("Environment2", &LevelManager::Environment2)
        .field("Environment3", &LevelManager::Environment3)
        .field("Reload", &LevelManager::Reload)
        .field("LayoutReload", &LevelManager::LayoutReload)
        .field("LayoutMissile", &LevelManager::LayoutMissile)
        .op("ChangeVieew", &LevelManager::ChangeVieew);
}

}  // namespace kestrel
