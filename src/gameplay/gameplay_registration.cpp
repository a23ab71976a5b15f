#include "gameplay/gameplay_registration.h"

#include "gameplay/enemy_left.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "gameplay/mission_presentation.h"

namespace kestrel {

void registerGameplayComponents() {
    registerLevelManager();
    registerGameManager();
    registerWinConditions();
    registerMissionPresentation();
}

}  // namespace kestrel
