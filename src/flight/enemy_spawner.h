#pragma once
// Keeps the battle area stocked: while fewer than `enemyCount` objects carry
// `Tag`, spawns one copy of a random template every `timeSpawn` seconds on a
// whole-number grid around itself. Spawners sharing a tag share the count.

#include "platform/core/core.h"

#include <string>
#include <vector>

namespace kestrel {

class EnemySpawner : public Component {
public:
    bool Enabled = true;
    std::vector<Ref<SceneObject>> Objectman;  // templates to choose from
    float timeSpawn = 3;                      // seconds between two spawns
    int enemyCount = 10;                      // top the tagged count up to this
    int radius = 10;                          // half-width of the spawn square, world units
    std::string Tag = "Enemy";
    std::string Type = "Enemy";  // designers' label; nothing reads it

    void start() override;
    void update() override;

private:
    float timetemp = 0;  // time of the last spawn, or of the start
    int indexSpawn = 0;
    bool warnedEmpty = false;
};

// A spawn-point marker: visible in the editor, hidden in play. Its other
// settings are kept for content and take no part in the game.
class Spawner : public Component {
public:
    std::vector<Ref<SceneObject>> Objectman;
    float timeSpawn = 3;
    float timeSpawnMax = 0;
    int enemyCount = 10;
    float radian = 0;

    void start() override;
};

void registerSpawnComponents();

}  // namespace kestrel
