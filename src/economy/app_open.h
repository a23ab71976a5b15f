#pragma once
// The app-open advertisement: shown 8.5 s (scaled) after the component starts
// and 0.2 s after each return of the application to the foreground, reloaded
// after every showing (closed or failed to open).
//
// Put it on the AdsManager's object: the copies in later scenes go with that
// object's copy, so one AppOpen serves the whole run (a doomed copy starts
// nothing). Service reports reach it through a FrameThreadHandoff, as the
// controller's do.

#include "economy/frame_thread_handoff.h"
#include "platform/ads/ad_service.h"
#include "platform/core/core.h"

#include <memory>
#include <string>

namespace kestrel {

class AppOpen : public Component {
public:
    std::string _adUnitId;  // per object; defaults to the settings' app-open unit; empty: off

    AppOpen();
    AppOpen(const AppOpen& other) : Component(other), _adUnitId(other._adUnitId) {}

    void start() override;
    void update() override;
    void onDestroy() override;

    void LoadAppOpenAd();
    void ShowAppOpenAd();
    void OnAppStateChanged(ads::AppState state);

    bool holdsAd() const { return static_cast<bool>(appOpenAd); }

private:
    Routine showAfter(double seconds);

    ads::AdHandle appOpenAd;
    ads::AppStateToken stateToken_;
    std::shared_ptr<economy::FrameThreadHandoff> handoff_;
};

}  // namespace kestrel
