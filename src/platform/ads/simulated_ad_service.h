#pragma once
// An advertising service that serves made-up advertisements, for desktop runs,
// headless runs and tests. Loads fill or fail by the configured rates after the
// configured latency; a shown full-screen advertisement lasts show_duration_s.
//
// How it plugs into the frame: add it to the engine as a subsystem, after the
// renderer (its overlay draws into the Dear ImGui frame the renderer opens).
//   beginFrame  advances a showing advertisement's countdown (unscaled time, so a
//               paused game still watches), publishes the clock to the worker,
//               waits until the worker has produced every report due by now, and
//               drains those reports: every callback of the service runs here.
//   beginGui / endGui / endFrame
//               whichever first finds an ImGui frame open draws the banner strip
//               and the full-screen overlay (countdown, close button) into the
//               foreground draw list and reads the close button's click.
//
// Reports are produced on a worker thread (TimerWorker) and handed to the frame
// thread through a MainThreadQueue. The worker's draws (fill, failure, error text,
// the paid value) come from the service's own generator seeded from the config,
// not from the game's Random, which belongs to the frame thread.
//
// Headless (config.headless, or no ImGui context): a shown advertisement closes
// by itself when its countdown ends, or halfway when close_early is set. In the
// window the player may close it at any time with the close button; it closes by
// itself when the countdown ends. A rewarded advertisement reports its reward
// only when watched to the end (and reward_earned is set); closed early, it
// reports no reward at all. The countdown stands still while the application is
// in the background.
//
// Every request is made on the frame thread.

#include "platform/ads/ad_service.h"
#include "platform/ads/main_thread_queue.h"
#include "platform/ads/timer_worker.h"
#include "platform/core/engine.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrel::ads {

struct SimulatedAdConfig {
    double fill_rate = 1.0;           // 0..1: share of loads (not failed) that get an advertisement
    double failure_rate = 0.0;        // 0..1: share of loads that fail with one of failure_errors
    std::vector<std::string> failure_errors = {"Network error.", "Internal error."};
    double load_latency_s = 0.5;      // >= 0: request to load report
    double init_latency_s = 0.1;      // >= 0: first initialise to its report
    double show_duration_s = 5.0;     // > 0: countdown of a shown full-screen advertisement
    bool close_early = false;         // headless: the viewer closes each one halfway through
    bool reward_earned = true;        // a rewarded advertisement watched to the end pays
    std::string reward_type = "Reward";
    double reward_amount = 1.0;
    uint64_t seed = 1;                // the simulation's own generator
    bool headless = false;            // never draw or read clicks, even with an ImGui context

    // Reads the members present in `section` (an object; missing members keep their
    // defaults). Each bad member keeps its default and adds one error naming
    // `source` and the member, e.g. "settings.json: ads.fill_rate: expected a number
    // from 0 to 1, got 1.5".
    static SimulatedAdConfig fromJson(const nlohmann::json& section, std::string_view source,
                                      std::vector<std::string>& errors);
};

// Where the overlay puts things, in ImGui display coordinates.
struct OverlayRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
struct OverlayLayout {
    OverlayRect screen;
    OverlayRect closeButton;  // top right, 44 points square
    OverlayRect banner;       // the standard banner, centred in the top strip
    static OverlayLayout forDisplay(float width, float height, AdSize bannerSize = AdSize::standardBanner());
};

class SimulatedAdService final : public AdService, public Subsystem {
public:
    // Out-of-range values are clamped into range (the settings reader reports them).
    explicit SimulatedAdService(SimulatedAdConfig config = {});
    // Stops the worker; reports not yet delivered are dropped. Leaves the current
    // engine's subsystem list if it is in it.
    ~SimulatedAdService() override;

    const SimulatedAdConfig& config() const { return config_; }

    // Called with true when a full-screen advertisement takes the screen and false
    // when it leaves (the game wires it to the global audio pause); game time and input
    // are held by the service itself. Runs on the frame thread, inside show() and when
    // the advertisement goes away.
    std::function<void(bool)> onFullScreen;
    // Whether the device has a network now (asked on the frame thread at each load
    // request). While it has none, every load fails with a network error, as a phone's
    // SDK does; unset: always reachable.
    std::function<bool()> networkReachable;

    // The window's focus and minimise events: only a change of state is reported.
    void notifyAppState(AppState state);
    AppState appState() const { return appState_; }

    // What the overlay shows.
    bool showingFullScreen() const { return presenting_.has_value(); }
    // A loaded top banner's height, drawn or not (headless runs lay screens out as the
    // window does, so a script's taps land in the same places).
    float topBannerHeight() const override;
    std::optional<AdHandle> showingAd() const;
    double remainingSeconds() const;
    bool bannerVisible(BannerHandle banner) const;

    // The player pressed the close button (also used by the overlay itself).
    void closeShowingAd();

    // AdService
    void initialize(InitCallback onComplete) override;
    BannerHandle createBanner(const std::string& adUnitId, AdSize size, AdPosition position) override;
    void loadBanner(BannerHandle banner, const AdRequest& request) override;
    void destroyBanner(BannerHandle banner) override;
    void loadInterstitial(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded) override;
    void loadRewarded(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded) override;
    void loadAppOpen(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded) override;
    bool canShow(AdHandle ad) const override;
    void show(AdHandle ad) override;
    void showRewarded(AdHandle ad, RewardCallback onReward) override;
    void destroy(AdHandle ad) override;
    void setEvents(AdHandle ad, FullScreenEvents events) override;
    std::optional<ResponseInfo> responseInfo(AdHandle ad) const override;
    AppStateToken addAppStateHandler(AppStateHandler handler) override;
    void removeAppStateHandler(AppStateToken token) override;

    // Subsystem
    void beginFrame() override;
    void beginGui() override { drawOverlay(); }
    void endGui() override { drawOverlay(); }
    void endFrame() override { drawOverlay(); }

    // The thread that produces reports (tests compare it with the callback's thread).
    std::thread::id workerThread() const { return worker_.threadId(); }
    const MainThreadQueue& reports() const { return queue_; }

private:
    // What the worker decided about one load.
    struct LoadOutcome {
        std::optional<AdError> error;
        ResponseInfo info;
    };
    struct PendingLoad {
        AdFormat format;
        std::string adUnitId;
        LoadCallback onLoaded;  // null for banners
        uint64_t bannerId = 0;
    };
    struct LoadedAd {
        AdFormat format;
        ResponseInfo info;
        FullScreenEvents events;
        bool shown = false;
    };
    struct Banner {
        std::string adUnitId;
        AdSize size;
        AdPosition position;
        bool loaded = false;
    };
    struct Presentation {
        uint64_t id = 0;
        AdFormat format = AdFormat::Interstitial;
        int64_t durationMicros = 0;
        int64_t elapsedMicros = 0;
        int64_t lastSeenMicros = 0;
        RewardCallback onReward;
    };
    enum class Event { Opened, Impression, Paid, Clicked, Closed, Failed };

    void requestLoad(AdFormat format, const std::string& adUnitId, LoadCallback onLoaded, uint64_t bannerId = 0);
    void present(AdHandle ad, RewardCallback onReward);
    void finishPresentation(bool watchedToEnd);
    void reportFailedToShow(uint64_t id, int code, std::string message);
    void holdGame(bool on);

    // Worker thread only.
    LoadOutcome drawLoadOutcome(const std::string& adUnitId);
    double draw01();

    // Frame thread: deliveries from the queue.
    void deliverLoad(uint64_t id, LoadOutcome outcome);
    void deliverEvent(uint64_t id, Event event, AdValue value, AdError error);
    void deliverReward(uint64_t showing);
    void deliverAppState(AppState state);

    bool interactive() const;
    void drawOverlay();
    int64_t nowMicros() const;

    const SimulatedAdConfig config_;

    // Frame thread only.
    uint64_t nextId_ = 1;
    int64_t initDueMicros_ = -1;  // when the first initialise completes
    std::unordered_map<uint64_t, InitCallback> pendingInits_;
    AppState appState_ = AppState::Foreground;
    std::unordered_map<uint64_t, PendingLoad> pendingLoads_;
    std::unordered_map<uint64_t, LoadedAd> ads_;
    std::map<uint64_t, Banner> banners_;  // ordered: drawn oldest first
    std::optional<Presentation> presenting_;
    bool holding_ = false;  // this service holds game time and input (a full-screen ad shows)
    std::unordered_map<uint64_t, std::pair<RewardCallback, Reward>> pendingRewards_;  // by ad id
    std::map<uint64_t, AppStateHandler> appStateHandlers_;                            // by token
    int64_t lastDrawnFrame_ = -1;
    int64_t lastTouchPressFrame_ = -100;  // the overlay's last press by a touch (ImGui frames)

    // Worker thread only (seeded before the worker starts).
    std::mt19937_64 rng_;
    uint64_t responseCount_ = 0;

    MainThreadQueue queue_;
    TimerWorker worker_;  // last: its thread stops first, before the members it reaches
};

}  // namespace kestrel::ads
