#pragma once
// Sounds synthesised at start-up and put as named audio clips (44.1 kHz mono):
//   gun_shot, missile_launch, explosion, hit, reload_start, reload_end,
//   button_click, engine_hum (loops seamlessly), music_loop (8 s, loops),
//   voice_cue_1 .. voice_cue_4 (distinct tone patterns standing in for spoken cues)
#include <string>
#include <utility>
#include <vector>

namespace kestrel {

// Idempotent; returns the names put. Uses its own noise source, so the game's
// seeded Random is not disturbed.
std::vector<std::string> registerGeneratedSounds();
// Starts synthesising the sounds on a worker thread; registerGeneratedSounds() then
// waits for them instead of making them.
void startSoundGeneration();
// Before the first of the two: every sound is then made the first time its samples are
// read. Only for a run with no sound device (headless), whose voices advance for a clip's
// length without reading it; never with a mixer thread.
void makeSoundsOnUse(bool onUse);
// Each sound's name and the length (seconds) it is made at.
std::vector<std::pair<std::string, float>> soundLengths();

}  // namespace kestrel
