#pragma once
// Registers the gameplay flow's components: level set-up, game manager, win and
// lose conditions, mission presentation.

#include <string>

namespace kestrel {

// Also gives the browser's status line (platform::statusFields) the game's part.
void registerGameplayComponents();

// That part: the stored coins, diamonds, bullets, level and unlocked level, and the
// player's jet ({"position", "forward", "right"} in world axes, or null).
std::string gameStatusFields();

}  // namespace kestrel
