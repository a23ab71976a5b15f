#pragma once
// The advertising controller, in its least form: the one instance that lives
// across scene loads and answers the gameplay screens' requests. No service is
// connected yet, so no advertisement is ever ready: a full-screen request logs
// that, and a rewarded request takes the no-advertisement path (the pending
// reward flags it can pay are cleared, the missile flag stays pending).

#include "platform/core/core.h"

namespace kestrel {

class AdsManager : public Component {
public:
    static inline Ref<AdsManager> instance;

    void awake() override;

    void ShowInterstitial();
    void ShowRewardedVideo();
};

void registerAdsManager();

}  // namespace kestrel
