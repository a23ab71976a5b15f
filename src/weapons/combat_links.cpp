/*
 * Forwards kills and losses to the CombatLinks callbacks, skipping unfilled ones.
 */
#include "weapons/combat_links.h"

#include "weapons/weapons_platform.h"

namespace kestrel {

void reportEnemyDown(SceneObject& enemy) {
    WeaponsPlatform::get().removeMapMarker(enemy);
    if (CombatLinks::rewardEarned) CombatLinks::rewardEarned();
    if (CombatLinks::enemyDown) CombatLinks::enemyDown(enemy);
}

void reportPlayerDown(bool withReward) {
    // The loss is reported before the reward; an enemy kill reports its reward first.
    if (CombatLinks::playerDown) CombatLinks::playerDown();
    if (withReward && CombatLinks::rewardEarned) CombatLinks::rewardEarned();
}

}  // namespace kestrel
