/*
 * Tracks the live services behind current() and turns formats, states, errors and response records
 * into text.
 */
#include "platform/ads/ad_service.h"

#include <fmt/format.h>

#include <vector>

namespace kestrel::ads {

namespace {
// Services alive, oldest first; the last is current. Any may be destroyed first.
std::vector<AdService*>& alive() {
    // Built on first use, so a service constructed during static initialisation still finds a
    // ready list.
    static std::vector<AdService*> services;
    return services;
}
}

std::string_view toString(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::AppOpen: return "app open";
    }
    return "unknown";
}

std::string_view toString(AppState state) { return state == AppState::Background ? "Background" : "Foreground"; }

std::string AdError::toString() const {
    // An empty domain is left out: "No fill." with code 3 gives "No fill. (code 3)".
    if (domain.empty()) return fmt::format("{} (code {})", message, code);
    return fmt::format("{} (code {}, {})", message, code, domain);
}

std::string ResponseInfo::toString() const {
    return fmt::format("Response ID: {}, Adapter: {}, Ad unit: {}, Latency: {} ms", responseId, adapter, adUnitId,
                       latencyMillis);
}

AdService::AdService() { alive().push_back(this); }

// Erasing by value leaves current() unchanged when an older service goes first; when the newest
// goes, the one made before it is current again.
AdService::~AdService() { std::erase(alive(), this); }

AdService* AdService::current() { return alive().empty() ? nullptr : alive().back(); }

}  // namespace kestrel::ads
