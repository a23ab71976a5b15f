#pragma once
// The aircraft's list of launchers, which one is selected, and fire requests.
// The player's control calls LaunchWeapon() while fire is held; enemy pilots
// call LaunchWeapon(index) with an index drawn from 0 .. WeaponLists.size() - 1.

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

    void awake() override;
    void start() override;
    void update() override;
};

}  // namespace kestrel
