/*
 * Gathers an aircraft's launchers, hands them shared settings and passes fire requests to the
 * selected one. awake() builds the list before start() and update() walk it, and firing goes
 * through GetCurrentWeapon(), which filters out bad indices and vanished launchers.
 */
#include "weapons/weapon_controller.h"

#include "weapons/weapon_launcher.h"

namespace kestrel {

void WeaponController::awake() {
    std::vector<WeaponLauncher*> found = object().getComponentsInChildren<WeaponLauncher>();
    if (found.empty()) return;  // keep the list set in content
    WeaponLists.clear();
    for (WeaponLauncher* l : found) {
        l->TargetTag = TargetTag;
        WeaponLists.emplace_back(l);
    }
}

void WeaponController::start() {
    for (auto& r : WeaponLists) {
        if (WeaponLauncher* l = r.get()) {
            // Repeated here for a list set in content, which awake() leaves untouched.
            l->TargetTag = TargetTag;
            l->ShowCrosshair = ShowCrosshair;
        }
    }
}

void WeaponController::update() {
    for (auto& r : WeaponLists)
        if (WeaponLauncher* l = r.get()) l->OnActive = l->AlwaysActive;
    // Must follow the loop, which has just reset the selected launcher to its AlwaysActive value.
    if (WeaponLauncher* l = GetCurrentWeapon()) l->OnActive = true;
}

WeaponLauncher* WeaponController::GetCurrentWeapon() const {
    // LaunchWeapon(int) stores its index unchecked, so a -1 from launcherIndex() ends here as null
    // and nothing fires.
    if (CurrentWeapon < 0 || CurrentWeapon >= static_cast<int>(WeaponLists.size())) return nullptr;
    return WeaponLists[static_cast<size_t>(CurrentWeapon)].get();
}

int WeaponController::launcherIndex(bool seeker) const {
    for (size_t i = 0; i < WeaponLists.size(); ++i)
        if (const WeaponLauncher* l = WeaponLists[i].get(); l && l->Seeker == seeker) return static_cast<int>(i);
    return -1;
}

void WeaponController::LaunchWeapon(int index) {
    CurrentWeapon = index;
    LaunchWeapon();
}

void WeaponController::LaunchWeapon() {
    if (WeaponLauncher* l = GetCurrentWeapon()) l->Shoot();
}

void WeaponController::SwitchWeapon() {
    CurrentWeapon += 1;
    // With three launchers, 2 wraps to 0; an empty list stays at 0.
    if (CurrentWeapon >= static_cast<int>(WeaponLists.size())) CurrentWeapon = 0;
}

}  // namespace kestrel
