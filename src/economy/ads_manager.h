#pragma once
// The one advertising controller of a run.
//
// Every scene holds an AdsManager object; the first one to wake becomes
// `instance` and is kept across scene loads, and the copies in later scenes
// destroy themselves before asking the service for anything. It keeps a banner
// at the top, one loaded interstitial (loaded at creation and again whenever a
// showing closes or fails) and one loaded rewarded advertisement (reloaded after
// every reward). Interstitials are paced as players of the genre expect: none
// within kInterstitialSpacingSeconds of game time (time the game ran, not paused
// and not under an advertisement) after the last one shown.
//
// The service is ads::AdService::current(), looked up at each request; a run
// without one behaves as a service that never fills (load failures logged, the
// no-advertisement step for rewarded requests).
//
// Threading: every callback given to the service goes through a
// FrameThreadHandoff, so a report made on another thread waits for this
// component's next update before any step runs. A reward reported twice for one
// showing pays once.

#include "economy/frame_thread_handoff.h"
#include "platform/ads/ad_service.h"
#include "platform/core/core.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {

class AdsManager : public Component {
public:
    static inline Ref<AdsManager> instance;
    static constexpr double kInterstitialSpacingSeconds = 30;

    // Handles are empty (id 0) while none is held.
    ads::AdHandle _interstitialAd;
    // Ad-unit identifiers: the settings in force when the component is made. An empty
    // one turns that kind off: nothing is asked of the service, the failure is logged.
    std::string _adUnitId;
    std::string _adUnitIdInterstitial;
    std::string _adUnitIdReward;
    ads::AdHandle _rewardedAd;
    ads::BannerHandle _bannerView;
    ads::AdRequest adRequest;

    AdsManager();
    AdsManager(const AdsManager& other);

    void awake() override;
    void update() override;
    void onDestroy() override;

    void ShowInterstitial();
    void ShowRewardedVideo();
    void ShowBanner();
    void CreateBannerView();
    void HideBanner();
    void LoadRewardedAd();
    void LoadLoadInterstitialAd();

    // Showings of a rewarded advertisement whose reward has been paid (tests).
    int64_t rewardsPaid() const { return rewardsPaid_; }
    // Interstitials shown by this controller.
    int64_t interstitialsShown() const { return interstitialsShown_; }
    // Reports from other threads still waiting for the next update.
    size_t pendingReports() const { return handoff_ ? handoff_->pending() : 0; }

private:
    // The reward step: pays every pending flag, then asks for a new rewarded ad.
    void CompleteMethod();
    // The reward callback of one showing; `paidOnce` belongs to that showing.
    static void rewarded(const Ref<AdsManager>& controller, const ads::Reward& reward, bool& paidOnce);

    std::shared_ptr<economy::FrameThreadHandoff> handoff_;  // made in awake, only by the instance
    int64_t rewardsPaid_ = 0;
    // A load that failed with no network is asked for again once the network is back.
    bool rewardedWaitsForNetwork_ = false;
    bool interstitialWaitsForNetwork_ = false;
    int64_t interstitialsShown_ = 0;
    int64_t lastInterstitialAt_ = 0;  // game time (Time::timeMicros) of the last showing
};

}  // namespace kestrel
