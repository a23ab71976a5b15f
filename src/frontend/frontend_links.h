#pragma once
// The front end's reach into other subsystems, in one place: the advertising
// controller's interstitial and the game manager's tilt-steering flag (both
// class-wide state of other folders).

namespace kestrel::frontend {

// AdsManager.instance.ShowInterstitial(); nothing when no controller exists yet.
void showInterstitial();

// GameManager.gyroSettings.
bool tiltSteering();
void setTiltSteering(bool on);

}  // namespace kestrel::frontend
