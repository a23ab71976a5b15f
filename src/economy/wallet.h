#pragma once
// The player's coins: the one way to the stored balance ("score"); and the
// player's bullets and missiles. The shop, the
// rewards, the kill reward, the level's counters and the progress record all read
// and write it here, through the economy's seam.

#include <cstdint>

namespace kestrel::economy {

// The stored balance; 0 when never written.
int32_t coins();
void setCoins(int32_t balance);
// Adds `amount` (negative takes away) and returns the new balance. The sum stops at
// the int range, where wrapping would turn a large balance negative.
int32_t addCoins(int64_t amount);

// Bullets ("Bullets") or missiles ("Missiles") as the player really holds them: a
// stored 0 before a flight is the jet's own stock, which the first frame in flight
// gives. A grant adds to that (writing the sum), so buying before the first level
// never leaves less than buying nothing.
int32_t stock(const char* key);
int32_t addStock(const char* key, int64_t amount);

}  // namespace kestrel::economy
