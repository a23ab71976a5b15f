#pragma once
// What the player really holds of bullets ("Bullets") and missiles ("Missiles").
//
// A stored 0 outside flight means "the jet's own stock": the player's launcher stores
// its reserve setting there on its first frame. So a purchase made before a flight adds
// to that stock, and the shop shows it; in flight (a stock-keeping launcher of that kind
// is live) the stored value is the reserve itself, and 0 is an empty reserve.

#include <cstdint>
#include <string_view>

namespace kestrel {

class SceneObject;

namespace weapons {

// The jet's own stock of a kind (0 until learnt: a stored 0 then stays 0).
void setStartingStock(std::string_view key, int32_t amount);
int32_t startingStock(std::string_view key);
// Learns the starting stocks from the player's stock-keeping launchers in a template.
void learnStartingStock(const SceneObject& templ);

// Live stock-keeping launchers of a kind (their onEnable/onDisable count them).
void stockKeeperLive(std::string_view key, bool live);
bool stockInFlight(std::string_view key);

// What a stored value of `key` is worth to the player now.
int32_t playerStock(std::string_view key, int32_t stored);

}  // namespace weapons
}  // namespace kestrel
