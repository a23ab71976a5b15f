#pragma once
// The aircraft's list of launchers, which one is selected, and fire requests.
// The player's control calls LaunchWeapon(index) with the gun's index while "Fire1"
// is held and the rack's while "Fire2" is (LaunchWeapon() on a single fire button);
// enemy pilots call LaunchWeapon(index) with an index drawn from 0 .. size - 1.
// A launcher with AlwaysActive stays active when another one is selected.

#include "platform/core/core.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

class WeaponLauncher;

class WeaponController : public Component {
public:
    std::vector<std::string> TargetTag{"Enemy"};  // copied into every launcher
    std::vector<Ref<WeaponLauncher>> WeaponLists;  // selection order
    int32_t CurrentWeapon = 0;
    bool ShowCrosshair = false;  // copied into every launcher

    // Selects `index` (stored whatever it is) and makes one fire request on it when it names a launcher.
    void LaunchWeapon(int index);
    // One fire request on the selected launcher.
    void LaunchWeapon();
    void SwitchWeapon();
    // The selected launcher, or null when CurrentWeapon is past the list or the entry is gone.
    WeaponLauncher* GetCurrentWeapon() const;
    // The index of the first present launcher that seeks (the missile rack) or does not (the
    // gun); -1 when there is none. The player's two fire buttons fire these.
    int launcherIndex(bool seeker) const;

    void awake() override;
    void start() override;
    void update() override;
};

}  // namespace kestrel
