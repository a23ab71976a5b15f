#include "weapons/combat_links.h"

#include "platform/minimap/minimap.h"

namespace kestrel {

void reportEnemyDown(SceneObject& enemy) {
    Minimap::RemoveMarker(enemy);
    if (CombatLinks::rewardEarned) CombatLinks::rewardEarned();
    if (CombatLinks::enemyDown) CombatLinks::enemyDown(enemy);
}

void reportPlayerDown(bool withReward) {
    if (CombatLinks::playerDown) CombatLinks::playerDown();
    if (withReward && CombatLinks::rewardEarned) CombatLinks::rewardEarned();
}

}  // namespace kestrel
