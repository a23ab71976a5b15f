#pragma once
// Registers the gameplay flow's components: level set-up, game manager, win and
// lose conditions, mission presentation.

namespace kestrel {

void registerGameplayComponents();

}  // namespace kestrel
