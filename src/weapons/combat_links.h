#pragma once
// What combat tells the game flow above it. Weapons and damage know nothing of
// levels, counters or the game manager: they report here, and the flow fills the
// links in at its registration (registerGameplayComponents). A link nobody filled
// does nothing, so weapons run on their own in a test or a range scene.

#include <functional>

namespace kestrel {

class SceneObject;

enum class ShotKind { GunRound, Missile };

// What brought the player's jet down: the ground (a contact with scenery) or fire.
enum class PlayerDeath { ShotDown, Crashed };

struct CombatLinks {
    // An enemy jet or ground target is destroyed: one kill.
    static inline std::function<void(SceneObject& enemy)> enemyDown;
    // A destroyed enemy, or a destroyed target of any side, earns the kill reward.
    static inline std::function<void()> rewardEarned;
    // The player's jet or target is destroyed: the level is lost.
    static inline std::function<void()> playerDown;
    // The player's jet is destroyed, and why; told just before playerDown.
    static inline std::function<void(PlayerDeath)> playerDeath;
    // The wreck the player's jet left, as it starts to fall.
    static inline std::function<void(SceneObject& wreck)> playerWreck;
    // The player's jet fired one shot.
    static inline std::function<void(ShotKind)> shotFired;
    // The player's health in percent of its maximum, every frame.
    static inline std::function<void(float percent)> playerHealth;
};

// The one way a kill is reported: the enemy's minimap marker goes, the reward is
// earned, then the kill is counted.
void reportEnemyDown(SceneObject& enemy);
// The player is down: the level is lost. A ground target that stands for the
// player also earns the kill reward as it goes (withReward).
void reportPlayerDown(bool withReward = false);

}  // namespace kestrel
