#pragma once
// Pictures for the HUD, the radar, the menus and the on-screen controls, drawn by
// code at start-up and put as named textures and sprites of the same name.
//
//   crosshair, crosshair_in        chase-view and cockpit reticles
//   lock_frame, lock_frame_locked  lockable and locked target frames
//   nav_marker, target_icon        markers over tracked objects
//   arrow                          off-screen pointer; points left, so a turn of
//                                  -atan2(x, y) - 90 degrees aims it at the target
//   radar_bg, compass              radar square's disc and compass rose
//   blip_enemy, blip_target, blip_player
//   hline, hline_step              head-up horizon line and altitude ladder (tiles vertically)
//   button, panel_frame, lock_icon
//   stick_base, stick_knob, fire_button
//   white                          for bars and flat panels
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrel {

// Idempotent; returns the names put.
std::vector<std::string> registerGeneratedTextures();
// Starts painting the pictures on a worker thread; registerGeneratedTextures() then
// waits for them instead of painting them.
void startTextureGeneration();
// Before the first of the two above: pictures are then made at their size and painted
// only when their pixels are first wanted (a headless run paints none).
void paintTexturesOnUse(bool onUse);
// The size each picture is declared at, by name (for the test that paints them).
std::vector<std::pair<std::string, std::pair<int, int>>> textureSizes();
// The application's icon, `size` x `size` RGBA (the install's hicolor icons are made from it).
std::vector<uint8_t> paintAppIcon(int size);

}  // namespace kestrel
