#pragma once
// Least form of the gameplay scene's controller, enough for weapons and damage
// to end a level: GameOver() and LevelComplete() decide the outcome once and
// show its panel. The gameplay-flow branch owns the full class (buttons,
// progress, advertisements); keep these names and signatures when merging.

#include "platform/core/core.h"

namespace kestrel {

class GameManager : public Component {
public:
    Ref<SceneObject> pnGamePlay;
    Ref<SceneObject> pnGameOver;
    Ref<SceneObject> pnLevelComplete;

    static inline Ref<GameManager> instance;

    void GameOver();
    void LevelComplete();

    void start() override;

    bool isGameOverCalled() const { return isOver; }
    bool isLevelCompleteCalled() const { return isCompleted; }

private:
    bool isCompleted = false;
    bool isOver = false;
};

void registerGameManagerStandIns();

}  // namespace kestrel
