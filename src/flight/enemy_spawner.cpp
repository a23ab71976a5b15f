/*
 * Tops up the number of tagged objects one copy at a time. start() draws the first template index
 * and starts the clock; update() compares the scene's count with the goal, spawns the drawn
 * template and draws the next. The timer runs from the last spawn, not from the last loss, so an
 * area that has been full for longer than timeSpawn replaces a loss on the next update.
 */
#include "flight/enemy_spawner.h"

#include "flight/flight_platform.h"

#include <fmt/format.h>

namespace kestrel {

void EnemySpawner::start() {
    indexSpawn = Random::range(0, static_cast<int>(Objectman.size()));
    timetemp = static_cast<float>(Time::time());
}

void EnemySpawner::update() {
    if (!Enabled) return;
    Scene& scene = Scene::current();
    int n = static_cast<int>(scene.countWithTag(Tag));
    float now = static_cast<float>(Time::time());
    if (!(enemyCount > n && now > timetemp + timeSpawn)) return;

    // An empty or broken template list cannot spawn; say so once rather than
    // index past the end every interval.
    SceneObject* tpl = indexSpawn >= 0 && indexSpawn < static_cast<int>(Objectman.size())
                           ? Objectman[static_cast<size_t>(indexSpawn)].get()
                           : nullptr;
    if (!tpl) {
        if (!warnedEmpty)
            Log::error(fmt::format("EnemySpawner on \"{}\" has no template to spawn (Objectman element {})",
                                   object().path(), indexSpawn));
        warnedEmpty = true;
        timetemp = now;
        // A fresh draw lets a list with some empty elements reach a usable one after another
        // timeSpawn.
        indexSpawn = Random::range(0, static_cast<int>(Objectman.size()));
        return;
    }

    timetemp = now;
    Vec3 p = transform().position();
    int dx = Random::range(-radius, radius);
    int dz = Random::range(-radius, radius);
    SceneObject* copy = scene.spawn(*tpl, Vec3(p.x + dx, p.y, p.z + dz), math::kIdentity);
    // The copy must carry Tag to be counted: under another tag the count would not rise and
    // spawning would go on past enemyCount.
    if (copy) copy->setTag(Tag);
    indexSpawn = Random::range(0, static_cast<int>(Objectman.size()));
}

void Spawner::start() {
    // Only the renderer is switched off; the marker's object stays active.
    if (Component* r = FlightPlatform::get().renderer(object())) r->setEnabled(false);
}

void registerSpawnComponents() {
    ComponentRegistry::add<EnemySpawner>("EnemySpawner")
        .field("Enabled", &EnemySpawner::Enabled)
        .field("Objectman", &EnemySpawner::Objectman)
        .field("timeSpawn", &EnemySpawner::timeSpawn)
        .field("enemyCount", &EnemySpawner::enemyCount)
        .field("radius", &EnemySpawner::radius)
        .field("Tag", &EnemySpawner::Tag)
        .field("Type", &EnemySpawner::Type);
    ComponentRegistry::add<Spawner>("Spawner")
        .field("Objectman", &Spawner::Objectman)
        .field("timeSpawn", &Spawner::timeSpawn)
        .field("timeSpawnMax", &Spawner::timeSpawnMax)
        .field("enemyCount", &Spawner::enemyCount)
        .field("radian", &Spawner::radian);
}

}  // namespace kestrel
