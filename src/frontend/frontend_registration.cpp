/*
 * Makes the front end ready for use: it binds the engine services first, then registers the
 * screens' components, and last hands the reward payment two callbacks that show notices on the
 * main menu.
 */
#include "frontend/frontend_registration.h"

#include "economy/reward_payment.h"
#include "frontend/control_settings.h"
#include "frontend/frontend_platform.h"
#include "frontend/level_selection.h"
#include "frontend/loading_screen.h"
#include "frontend/main_menu.h"

namespace kestrel {

void registerFrontendComponents() {
    installFrontendEngineAdapter();
    registerMainMenuComponents();
    registerLevelSelectionComponents();
    registerLoadingComponents();
    registerControlSettings();
    // The menu is looked up at each call, since it may not exist when the notice comes; false
    // tells the caller that nothing was shown.
    economy::RewardLinks::showAdNotAvailable = [] {
        MainMenuUI* menu = MainMenuUI::instance.get();
        if (!menu) return false;
        menu->adnotavailable();
        return true;
    };
    economy::RewardLinks::showRewardPaid = [](const std::string& what) {
        MainMenuUI* menu = MainMenuUI::instance.get();
        if (!menu) return false;
        menu->showRewardPaid(what);
        return true;
    };
}

}  // namespace kestrel
