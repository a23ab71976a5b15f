#include "frontend/frontend_links.h"

#include "economy/ads_manager.h"
#include "gameplay/game_manager.h"

namespace kestrel::frontend {

void showInterstitial() {
    // Other screens call the controller without checking it exists; a scene opened
    // on its own (--scene LevelSelection) has none, and that is not worth a crash.
    if (AdsManager* ads = AdsManager::instance.get()) ads->ShowInterstitial();
    else Log::error("No advertising controller: interstitial not shown");
}

bool tiltSteering() { return GameManager::gyroSettings; }
void setTiltSteering(bool on) { GameManager::gyroSettings = on; }

}  // namespace kestrel::frontend
