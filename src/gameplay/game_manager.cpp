#include "gameplay/game_manager.h"

#include "gameplay/enemy_left.h"

namespace kestrel {

void GameManager::start() { instance = this; }

void GameManager::GameOver() {
    if (isOver) return;
    isOver = true;
    Log::info("Game Over Fun");
    if (isCompleted) return;
    if (pnGameOver) pnGameOver->setActive(true);
    if (pnGamePlay) pnGamePlay->setActive(false);
}

void GameManager::LevelComplete() {
    if (isCompleted) return;
    isCompleted = true;
    Log::info("Level Complete Fun");
    if (isOver) return;
    if (pnGamePlay) pnGamePlay->setActive(false);
    if (pnLevelComplete) pnLevelComplete->setActive(true);
}

void EnemyLeft::awake() { instance = this; }

void registerGameManagerStandIns() {
    ComponentRegistry::add<GameManager>("GameManager")
        .field("pnGamePlay", &GameManager::pnGamePlay)
        .field("pnGameOver", &GameManager::pnGameOver)
        .field("pnLevelComplete", &GameManager::pnLevelComplete)
        .op("GameOver", &GameManager::GameOver)
        .op("LevelComplete", &GameManager::LevelComplete);
    ComponentRegistry::add<EnemyLeft>("EnemyLeft")
        .field("myenemiesleft", &EnemyLeft::myenemiesleft)
        .field("isComp", &EnemyLeft::isComp);
}

}  // namespace kestrel
