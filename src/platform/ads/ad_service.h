#pragma once
// The mobile advertising service as the game sees it: banner, interstitial,
// rewarded and app-open formats, their load and show reports, and the
// application-state notifier.
//
// Threading contract. Every request below is made on the main (frame) thread.
// Every callback the service gives back — load, initialisation, reward,
// full-screen events, application state — is invoked on the main thread too,
// from the service's once-per-frame drain, never from inside the request that
// caused it and never from a service thread. A real service produces its reports
// on threads of its own; the implementation hands them over before the game sees
// them, so game code may write the store and touch scene objects in a callback.
//
// Handles are plain ids that are never reused: a handle to an ad that has been
// destroyed (or never loaded) is simply unknown to the service, every query on it
// answers "no" and every request on it does nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::ads {

enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };
std::string_view toString(AdFormat format);

// A full-screen advertisement that was loaded (interstitial, rewarded, app-open).
struct AdHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(AdHandle, AdHandle) = default;
};

struct BannerHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(BannerHandle, BannerHandle) = default;
};

// Banner size in points (density-independent pixels).
struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize standardBanner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom };

// Targeting for one load. The game sends an empty request (no targeting, no extras).
struct AdRequest {
    std::vector<std::string> keywords;
    std::vector<std::pair<std::string, std::string>> extras;
};

struct AdError {
    int code = 0;
    std::string domain;
    std::string message;
    // "No fill. (code 3, com.kestrel.ads)"
    std::string toString() const;
};

// Error codes, as the usual mobile services number them.
inline constexpr int kErrorInternal = 0;
inline constexpr int kErrorInvalidRequest = 1;
inline constexpr int kErrorNetwork = 2;
inline constexpr int kErrorNoFill = 3;
inline constexpr int kErrorAlreadyShown = 4;
inline constexpr int kErrorNotReady = 5;
inline constexpr int kErrorAnotherAdShowing = 6;

// Who served a loaded advertisement; the controller logs it as text.
struct ResponseInfo {
    std::string responseId;
    std::string adapter;
    std::string adUnitId;
    int latencyMillis = 0;
    std::string toString() const;
};

struct InitializationStatus {
    bool ready = false;
    std::string description;
};

struct Reward {
    std::string type;
    double amount = 0;
};

// The value an impression earned: micros of the currency (1'000'000 = one unit).
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode;
};

enum class AppState { Background, Foreground };
// "Background" or "Foreground".
std::string_view toString(AppState state);

// Reports about one full-screen advertisement; any of them may be left empty.
struct FullScreenEvents {
    std::function<void(const AdValue&)> paid;
    std::function<void()> impressionRecorded;
    std::function<void()> clicked;
    std::function<void()> fullScreenOpened;
    std::function<void()> fullScreenClosed;
    std::function<void(const AdError&)> fullScreenFailed;
};

using InitCallback = std::function<void(const InitializationStatus&)>;
// Exactly one of the two is set.
using LoadCallback = std::function<void(std::optional<AdHandle>, std::optional<AdError>)>;
using RewardCallback = std::function<void(const Reward&)>;
using AppStateHandler = std::function<void(AppState)>;

// A registration with the application-state notifier; 0 is none.
struct AppStateToken {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class AdService {
public:
    AdService();
    virtual ~AdService();
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    // The service made last and not yet destroyed, or null (no advertising in this run).
    static AdService* current();

    // May be called more than once; each call gets its own completion report.
    virtual void initialize(InitCallback onComplete) = 0;

    virtual BannerHandle createBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
    // The banner shows once its load fills; a failed load leaves it hidden.
    virtual void loadBanner(BannerHandle banner, const AdRequest& request) = 0;
    virtual void destroyBanner(BannerHandle banner) = 0;
    // Window pixels a banner shown at the top of the screen takes from the top edge, 0
    // while none shows: screens move what would sit under it (KeepClearOfBanner).
    virtual float topBannerHeight() const { return 0; }

    virtual void loadInterstitial(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded) = 0;
    virtual void loadRewarded(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded) = 0;
    virtual void loadAppOpen(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded) = 0;

    // Loaded, not yet shown and not destroyed. An advertisement shows once.
    virtual bool canShow(AdHandle ad) const = 0;
    // Interstitial and app-open. A failure to show arrives as fullScreenFailed.
    virtual void show(AdHandle ad) = 0;
    // The reward callback runs only if the advertisement is watched to the end; an
    // advertisement closed early reports no reward at all.
    virtual void showRewarded(AdHandle ad, RewardCallback onReward) = 0;
    // Forgets the advertisement; nothing more is reported about it.
    virtual void destroy(AdHandle ad) = 0;

    // Replaces the event handlers of a loaded advertisement.
    virtual void setEvents(AdHandle ad, FullScreenEvents events) = 0;
    // The response record of a loaded advertisement; none for an unknown handle.
    virtual std::optional<ResponseInfo> responseInfo(AdHandle ad) const = 0;

    // Application-state notifier: the handler hears every change of state.
    virtual AppStateToken addAppStateHandler(AppStateHandler handler) = 0;
    virtual void removeAppStateHandler(AppStateToken token) = 0;
};

}  // namespace kestrel::ads
