/*
 * Holds, for each kind of ammunition, the jet's starting stock and a count of live stock-keeping
 * launchers, and uses both to interpret a stored amount. This state is static, so it outlasts the
 * launchers that fed it.
 */
#include "weapons/player_stock.h"

#include "weapons/weapon_launcher.h"

#include <algorithm>

namespace kestrel::weapons {

namespace {

struct Kind {
    int32_t starting = 0;
    int live = 0;
};

// Unrecognised keys all share one entry.
Kind& kindOf(std::string_view key) {
    static Kind bullets, missiles, other;
    if (key == "Bullets") return bullets;
    if (key == "Missiles") return missiles;
    return other;
}

}  // namespace

void setStartingStock(std::string_view key, int32_t amount) { kindOf(key).starting = amount; }
int32_t startingStock(std::string_view key) { return kindOf(key).starting; }

void learnStartingStock(const SceneObject& templ) {
    for (const WeaponLauncher* l : templ.getComponentsInChildren<WeaponLauncher>(true)) {
        if (!l->isAmmoRestrict) continue;
        if (l->Minigun) setStartingStock("Bullets", l->AmmoMax);
        if (l->MissilePlane) setStartingStock("Missiles", l->AmmoMax);
    }
}

void stockKeeperLive(std::string_view key, bool live) {
    Kind& k = kindOf(key);
    // Clamped so that a surplus "off" call cannot cancel a later "on".
    k.live = std::max(0, k.live + (live ? 1 : -1));
}

bool stockInFlight(std::string_view key) { return kindOf(key).live > 0; }

// With a starting stock of 200, a stored 0 is worth 200 outside flight and 0 in flight.
int32_t playerStock(std::string_view key, int32_t stored) {
    if (stored != 0 || stockInFlight(key)) return stored;
    return startingStock(key);
}

}  // namespace kestrel::weapons
