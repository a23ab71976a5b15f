#include "frontend/frontend_links.h"

#include "economy/ads_manager.h"

#if __has_include("gameplay/game_manager.h")
#include "gameplay/game_manager.h"
#define KESTREL_FRONTEND_HAS_GAME_MANAGER 1
#endif

namespace kestrel::frontend {

void showInterstitial() {
    // Other screens call the controller without checking it exists; a scene opened
    // on its own (--scene LevelSelection) has none, and that is not worth a crash.
    if (AdsManager* ads = AdsManager::instance.get()) ads->ShowInterstitial();
    else Log::error("No advertising controller: interstitial not shown");
}

#ifdef KESTREL_FRONTEND_HAS_GAME_MANAGER
bool tiltSteering() { return GameManager::gyroSettings; }
void setTiltSteering(bool on) { GameManager::gyroSettings = on; }
#else
namespace {
bool g_tilt = true;  // true when the application starts, as the game manager's flag
}
bool tiltSteering() { return g_tilt; }
void setTiltSteering(bool on) { g_tilt = on; }
#endif

}  // namespace kestrel::frontend
