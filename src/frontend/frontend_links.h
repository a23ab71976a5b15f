#pragma once
// The front end's reach into other subsystems, in one place: the advertising
// controller's interstitial and the game manager's tilt-steering flag.
//
// Both are class-wide state of other folders. The tilt flag belongs to
// GameManager (gameplay); until that class is in the build the flag lives here,
// so the menu's switches still work and tests still see them.

namespace kestrel::frontend {

// AdsManager.instance.ShowInterstitial(); nothing when no controller exists yet.
void showInterstitial();

// GameManager.gyroSettings.
bool tiltSteering();
void setTiltSteering(bool on);

}  // namespace kestrel::frontend
