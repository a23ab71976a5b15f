/*
 * Simulates an advertising service by turning each request into a task on worker_ that falls due
 * after a delay. The task draws any random result and posts a closure to queue_, and beginFrame
 * drains that queue, so callbacks registered by the game run on the frame thread and not inside
 * the request. User callbacks stay in the frame-thread maps under an id; the tasks carry the id,
 * and a delivery whose entry has gone is dropped. A full-screen advertisement moves through
 * present, beginFrame's countdown and finishPresentation, with holdGame freezing the game in
 * between.
 */
#include "platform/ads/simulated_ad_service.h"

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

#include <fmt/format.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace kestrel::ads {

namespace {

constexpr const char* kDomain = "com.kestrel.ads";

// Clamps a finite value into [lo, hi]; anything not finite becomes `fallback`.
double clampOr(double v, double lo, double hi, double fallback) {
    // NaN compares false against both bounds, so std::clamp would hand it straight back. Infinity
    // also takes the fallback rather than the nearer limit.
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, lo, hi);
}

// Every configuration passes through here on construction, so the rest of the service can rely on
// the ranges. A fill_rate of 1.5 becomes 1, while show_duration_s has a floor of 0.001 because a
// countdown must be longer than zero.
SimulatedAdConfig sanitised(SimulatedAdConfig c) {
    const SimulatedAdConfig d;
    c.fill_rate = clampOr(c.fill_rate, 0, 1, d.fill_rate);
    c.failure_rate = clampOr(c.failure_rate, 0, 1, d.failure_rate);
    c.load_latency_s = clampOr(c.load_latency_s, 0, 3600, d.load_latency_s);
    c.init_latency_s = clampOr(c.init_latency_s, 0, 3600, d.init_latency_s);
    c.show_duration_s = clampOr(c.show_duration_s, 0.001, 3600, d.show_duration_s);
    c.reward_amount = clampOr(c.reward_amount, 0, 1e9, d.reward_amount);
    // drawLoadOutcome takes a remainder by the size of this list, so it must never end up empty.
    std::erase_if(c.failure_errors, [](const std::string& s) { return s.empty(); });
    if (c.failure_errors.empty()) c.failure_errors = {"Internal error."};
    return c;
}

}  // namespace

SimulatedAdConfig SimulatedAdConfig::fromJson(const nlohmann::json& section, std::string_view source,
                                              std::vector<std::string>& errors) {
    SimulatedAdConfig c;
    if (!section.is_object()) {
        errors.push_back(fmt::format("{}: expected an object, got {}", source, section.type_name()));
        return c;
    }
    auto bad = [&](const std::string& key, std::string_view expected, const nlohmann::json& v) {
        errors.push_back(fmt::format("{}.{}: expected {}, got {}", source, key, expected, v.dump()));
    };
    // Writes `out` only after the type and range checks pass, so a rejected value leaves the
    // default in place instead of being clamped as the constructor would do.
    auto number = [&](const std::string& key, const nlohmann::json& v, double lo, double hi, double& out) {
        const std::string expected = fmt::format("a number from {} to {}", lo, hi);
        if (!v.is_number()) return bad(key, expected, v);
        const double x = v.get<double>();
        if (!std::isfinite(x) || x < lo || x > hi) return bad(key, expected, v);
        out = x;
    };
    auto boolean = [&](const std::string& key, const nlohmann::json& v, bool& out) {
        if (!v.is_boolean()) return bad(key, "true or false", v);
        out = v.get<bool>();
    };
    for (const auto& [key, v] : section.items()) {
        if (key == "fill_rate") number(key, v, 0, 1, c.fill_rate);
        else if (key == "failure_rate") number(key, v, 0, 1, c.failure_rate);
        else if (key == "load_latency_s") number(key, v, 0, 3600, c.load_latency_s);
        else if (key == "init_latency_s") number(key, v, 0, 3600, c.init_latency_s);
        else if (key == "show_duration_s") {
            // number() accepts 0 here, so the result goes through a local and zero is refused
            // afterwards. For -1, number() reports the error and d keeps its positive default, so
            // no second error is added; for 0, number() is silent and the else branch reports it.
            double d = c.show_duration_s;
            number(key, v, 0, 3600, d);
            if (d > 0) c.show_duration_s = d;
            else bad(key, "a number above 0 (seconds)", v);
        } else if (key == "reward_amount") number(key, v, 0, 1e9, c.reward_amount);
        else if (key == "close_early") boolean(key, v, c.close_early);
        else if (key == "reward_earned") boolean(key, v, c.reward_earned);
        else if (key == "headless") boolean(key, v, c.headless);
        else if (key == "reward_type") {
            if (v.is_string()) c.reward_type = v.get<std::string>();
            else bad(key, "a text", v);
        } else if (key == "seed") {
            // The JSON parser stores non-negative integers as unsigned, but a value built in code
            // from a signed int stays signed, so both forms are accepted.
            if (v.is_number_unsigned()) c.seed = v.get<uint64_t>();
            else if (v.is_number_integer() && v.get<int64_t>() >= 0) c.seed = static_cast<uint64_t>(v.get<int64_t>());
            else bad(key, "a whole number of 0 or more", v);
        } else if (key == "failure_errors") {
            // One bad entry rejects the whole list; the default list then stays, rather than a
            // partial one.
            bool ok = v.is_array() && !v.empty();
            if (ok)
                for (const auto& e : v) ok = ok && e.is_string() && !e.get<std::string>().empty();
            if (ok) c.failure_errors = v.get<std::vector<std::string>>();
            else bad(key, "a list of one or more non-empty texts", v);
        } else {
            errors.push_back(fmt::format("{}.{}: unknown setting", source, key));
        }
    }
    return c;
}

// On a display 1280 wide the close button starts at x = 1280 - 12 - 44 = 1224, and a banner 320
// wide starts at (1280 - 320) / 2 = 480.
OverlayLayout OverlayLayout::forDisplay(float width, float height, AdSize bannerSize) {
    OverlayLayout l;
    l.screen = {0, 0, width, height};
    const float side = 44, margin = 12;
    l.closeButton = {width - margin - side, margin, side, side};
    const float bw = static_cast<float>(bannerSize.width), bh = static_cast<float>(bannerSize.height);
    l.banner = {(width - bw) * 0.5f, 0, bw, bh};
    return l;
}

// Top banners share one strip, so the tallest counts and not the sum: loaded banners of 50 and 90
// give 90, and none gives 0.
float SimulatedAdService::topBannerHeight() const {
    float h = 0;
    for (const auto& [id, banner] : banners_)
        if (banner.loaded && banner.position == AdPosition::Top) h = std::max(h, static_cast<float>(banner.size.height));
    return h;
}

// rng_ reads the seed from config_, which works because config_ is declared before it in the
// class.
SimulatedAdService::SimulatedAdService(SimulatedAdConfig config)
    : config_(sanitised(std::move(config))), rng_(config_.seed) {}

SimulatedAdService::~SimulatedAdService() {
    if (Engine* engine = Engine::currentOrNull()) engine->removeSubsystem(this);
    // If an advertisement is still up, this releases game time and input and calls
    // onFullScreen(false); otherwise it does nothing.
    holdGame(false);
    // worker_ is the last member: it is destroyed (joined) first.
}

int64_t SimulatedAdService::nowMicros() const { return Time::unscaledTimeMicros(); }

bool SimulatedAdService::interactive() const { return !config_.headless && ImGui::GetCurrentContext() != nullptr; }

// ---- requests (frame thread) ----

void SimulatedAdService::initialize(InitCallback onComplete) {
    const int64_t now = nowMicros();
    // Only the first call sets the due time. With a latency of 0.1 s, a first call at 2.0 s and
    // another at 2.05 s both report at 2.1 s, while a call at 5 s is due at once.
    if (initDueMicros_ < 0) initDueMicros_ = now + Time::toMicros(config_.init_latency_s);
    const uint64_t id = nextId_++;
    pendingInits_[id] = std::move(onComplete);
    worker_.post(std::max(now, initDueMicros_), [this, id] {
        queue_.post([this, id] {
            auto it = pendingInits_.find(id);
            if (it == pendingInits_.end()) return;
            // Moved out and erased before the call, because the callback may call initialize again
            // and an insertion can invalidate the iterator.
            InitCallback cb = std::move(it->second);
            pendingInits_.erase(it);
            if (cb) cb(InitializationStatus{true, "Simulated advertising service ready."});
        });
    });
}

BannerHandle SimulatedAdService::createBanner(const std::string& adUnitId, AdSize size, AdPosition position) {
    const uint64_t id = nextId_++;
    banners_[id] = Banner{adUnitId, size, position, false};
    return BannerHandle{id};
}

void SimulatedAdService::loadBanner(BannerHandle banner, const AdRequest&) {
    auto it = banners_.find(banner.id);
    if (it == banners_.end()) return;
    requestLoad(AdFormat::Banner, it->second.adUnitId, nullptr, banner.id);
}

// A load still under way is not cancelled. Its delivery finds no banner under the id and does
// nothing, and since ids are not reused it cannot mark another banner as loaded.
void SimulatedAdService::destroyBanner(BannerHandle banner) { banners_.erase(banner.id); }

void SimulatedAdService::loadInterstitial(const std::string& adUnitId, const AdRequest&, LoadCallback onLoaded) {
    requestLoad(AdFormat::Interstitial, adUnitId, std::move(onLoaded));
}

void SimulatedAdService::loadRewarded(const std::string& adUnitId, const AdRequest&, LoadCallback onLoaded) {
    requestLoad(AdFormat::Rewarded, adUnitId, std::move(onLoaded));
}

void SimulatedAdService::loadAppOpen(const std::string& adUnitId, const AdRequest&, LoadCallback onLoaded) {
    requestLoad(AdFormat::AppOpen, adUnitId, std::move(onLoaded));
}

void SimulatedAdService::requestLoad(AdFormat format, const std::string& adUnitId, LoadCallback onLoaded,
                                     uint64_t bannerId) {
    // The request's id becomes the advertisement's handle if it fills, so ids are
    // handed out on the frame thread only and never reused.
    const uint64_t id = nextId_++;
    pendingLoads_[id] = PendingLoad{format, adUnitId, std::move(onLoaded), bannerId};
    // Reachability is sampled when the load is requested and travels to the worker by value, so a
    // change during the latency does not alter the result.
    const bool offline = networkReachable && !networkReachable();
    worker_.post(nowMicros() + Time::toMicros(config_.load_latency_s), [this, id, adUnitId, offline] {
        LoadOutcome outcome = drawLoadOutcome(adUnitId);  // drawn offline too: later loads keep their draws
        if (offline) outcome.error = AdError{kErrorNetwork, kDomain, "Network error."};
        queue_.post([this, id, outcome = std::move(outcome)]() mutable { deliverLoad(id, std::move(outcome)); });
    });
}

// Looks at this advertisement alone. While another one is on screen this can still return true,
// and present then reports kErrorAnotherAdShowing.
bool SimulatedAdService::canShow(AdHandle ad) const {
    auto it = ads_.find(ad.id);
    return it != ads_.end() && !it->second.shown;
}

void SimulatedAdService::show(AdHandle ad) { present(ad, nullptr); }

void SimulatedAdService::showRewarded(AdHandle ad, RewardCallback onReward) { present(ad, std::move(onReward)); }

void SimulatedAdService::present(AdHandle ad, RewardCallback onReward) {
    auto it = ads_.find(ad.id);
    if (it == ads_.end()) return;  // unknown or destroyed: there is nobody to tell
    // Tested before presenting_, so showing the advertisement that is on screen now reports
    // "already shown" and not "another ad".
    if (it->second.shown) return reportFailedToShow(ad.id, kErrorAlreadyShown, "The ad has already been shown.");
    if (presenting_) return reportFailedToShow(ad.id, kErrorAnotherAdShowing, "Another full-screen ad is showing.");

    // Never set back to false: each loaded advertisement gets one showing, and the next needs a
    // new load.
    it->second.shown = true;
    const int64_t now = nowMicros();
    presenting_ = Presentation{ad.id, it->second.format, Time::toMicros(config_.show_duration_s), 0, now,
                               std::move(onReward)};
    // Comes after presenting_ is filled in, so an onFullScreen handler that asks showingAd()
    // already sees this advertisement.
    holdGame(true);
    const uint64_t id = ad.id;
    // The paid value is drawn here because rng_ belongs to the worker. Three separate posts keep
    // the order opened, impression, paid, and each looks the advertisement up afresh, so a handler
    // that destroys it silences the events after it.
    worker_.post(now, [this, id] {
        // What one impression earned: 0.001 to 0.1 of the currency.
        const AdValue value{1000 + static_cast<int64_t>(rng_() % 99000), "USD"};
        queue_.post([this, id] { deliverEvent(id, Event::Opened, {}, {}); });
        queue_.post([this, id] { deliverEvent(id, Event::Impression, {}, {}); });
        queue_.post([this, id, value] { deliverEvent(id, Event::Paid, value, {}); });
    });
}

void SimulatedAdService::reportFailedToShow(uint64_t id, int code, std::string message) {
    AdError error{code, kDomain, std::move(message)};
    // Goes through the worker and the queue even though the error is already known, so the failure
    // handler runs from the drain and never inside show().
    worker_.post(nowMicros(), [this, id, error] {
        queue_.post([this, id, error] { deliverEvent(id, Event::Failed, {}, error); });
    });
}

void SimulatedAdService::closeShowingAd() {
    if (presenting_) finishPresentation(false);
}

// Requires presenting_ to hold a value; both callers check that first.
void SimulatedAdService::finishPresentation(bool watchedToEnd) {
    // The presentation is taken out and cleared before holdGame, whose onFullScreen callback may
    // query the service or ask to close again; by then nothing is showing.
    Presentation p = std::move(*presenting_);
    presenting_.reset();
    holdGame(false);
    const bool pays = watchedToEnd && p.format == AdFormat::Rewarded && config_.reward_earned && p.onReward;
    // The callback waits in this map instead of in the task, so it stays on the frame thread and
    // destroy() can cancel it. One showing per advertisement means the id cannot collide.
    if (pays) pendingRewards_[p.id] = {std::move(p.onReward), Reward{config_.reward_type, config_.reward_amount}};
    const uint64_t id = p.id;
    worker_.post(nowMicros(), [this, id, pays] {
        // The reward is queued ahead of Closed, so the game is paid before it hears of the
        // closing. If the reward handler destroys the advertisement, Closed is dropped.
        if (pays) queue_.post([this, id] { deliverReward(id); });
        queue_.post([this, id] { deliverEvent(id, Event::Closed, {}, {}); });
    });
}

// Destroying the advertisement on screen frees the game at once, but no closed event or reward
// follows, because the deliveries find their entries gone.
void SimulatedAdService::destroy(AdHandle ad) {
    if (presenting_ && presenting_->id == ad.id) {
        presenting_.reset();
        holdGame(false);
    }
    ads_.erase(ad.id);
    pendingRewards_.erase(ad.id);
}

void SimulatedAdService::setEvents(AdHandle ad, FullScreenEvents events) {
    auto it = ads_.find(ad.id);
    // Handlers are looked up at delivery time, so handlers set after show() still receive the
    // reports not yet drained.
    if (it != ads_.end()) it->second.events = std::move(events);
}

std::optional<ResponseInfo> SimulatedAdService::responseInfo(AdHandle ad) const {
    auto it = ads_.find(ad.id);
    if (it == ads_.end()) return std::nullopt;
    return it->second.info;
}

AppStateToken SimulatedAdService::addAppStateHandler(AppStateHandler handler) {
    const uint64_t id = nextId_++;
    appStateHandlers_[id] = std::move(handler);
    return AppStateToken{id};
}

void SimulatedAdService::removeAppStateHandler(AppStateToken token) { appStateHandlers_.erase(token.id); }

void SimulatedAdService::notifyAppState(AppState state) {
    // Losing focus and then being minimised both mean "background": report changes only.
    if (state == appState_) return;
    // Changes at once, so the countdown stops at the next beginFrame, while the handlers hear of
    // it through the queue. Each report carries its own state, so a quick switch away and back
    // gives two reports in order.
    appState_ = state;
    worker_.post(nowMicros(), [this, state] { queue_.post([this, state] { deliverAppState(state); }); });
}

std::optional<AdHandle> SimulatedAdService::showingAd() const {
    if (!presenting_) return std::nullopt;
    return AdHandle{presenting_->id};
}

double SimulatedAdService::remainingSeconds() const {
    if (!presenting_) return 0;
    return static_cast<double>(std::max<int64_t>(0, presenting_->durationMicros - presenting_->elapsedMicros)) /
           static_cast<double>(Time::kMicros);
}

bool SimulatedAdService::bannerVisible(BannerHandle banner) const {
    auto it = banners_.find(banner.id);
    return it != banners_.end() && it->second.loaded;
}

// ---- the frame ----

void SimulatedAdService::beginFrame() {
    const int64_t now = nowMicros();
    if (presenting_) {
        // p refers into presenting_, which finishPresentation resets, so it must not be used after
        // either call below.
        Presentation& p = *presenting_;
        if (appState_ == AppState::Foreground) p.elapsedMicros += std::max<int64_t>(0, now - p.lastSeenMicros);
        // Updated in the background too; otherwise the whole absence would be added to the
        // countdown on return.
        p.lastSeenMicros = now;
        // Closing early compares twice the elapsed time with the duration: 5 s closes at 2.5 s,
        // and as that is not watching to the end, it pays no reward.
        if (p.elapsedMicros >= p.durationMicros) finishPresentation(true);
        else if (config_.close_early && !interactive() && p.elapsedMicros * 2 >= p.durationMicros)
            finishPresentation(false);
    }
    // Runs before the drain so that reports due by now are already in the queue. On a timeout the
    // drain still delivers those that made it.
    if (!worker_.advanceTo(now)) Log::error("Advertising service: reports are late; they arrive on a later frame.");
    queue_.drain();
}

void SimulatedAdService::holdGame(bool on) {
    // Keeps Time::hold and Time::release in pairs however many paths ask for the same state.
    if (on == holding_) return;
    holding_ = on;
    // A full-screen advertisement stops the game as a phone's does: game time stands still
    // (the countdown, physics, the enemies), the game hears no input (a press on it must not
    // reach the buttons beneath or fire the gun; only its own close button answers), and the
    // sound pauses (onFullScreen). On close the game's own time scale, panels and sound come
    // back as they were.
    if (on) Time::hold();
    else Time::release();
    Input::setPointerBlocked(on);
    if (onFullScreen) onFullScreen(on);
}

// ---- worker thread ----

double SimulatedAdService::draw01() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }

SimulatedAdService::LoadOutcome SimulatedAdService::drawLoadOutcome(const std::string& adUnitId) {
    // Three draws for every load, whatever the outcome, so that one load's result
    // never shifts the draws of the next.
    const double fail = draw01();
    const double fill = draw01();
    const uint64_t pick = rng_();
    LoadOutcome o;
    if (adUnitId.empty()) {
        o.error = AdError{kErrorInvalidRequest, kDomain, "Invalid ad unit id."};
    } else if (fail < config_.failure_rate) {
        // With the two default errors, a pick of 7 gives 7 % 2 = 1, the second text.
        o.error = AdError{kErrorInternal, kDomain, config_.failure_errors[pick % config_.failure_errors.size()]};
    } else if (fill >= config_.fill_rate) {
        // Reached only by loads that did not fail: a failure rate of 0.2 and a fill rate of 0.5
        // give about 20% failures, 40% no fill and 40% filled.
        o.error = AdError{kErrorNoFill, kDomain, "No fill."};
    } else {
        // The count rises only for filled loads, so with seed 1 the first is "sim-1-1". A latency
        // of 0.5 s is recorded as 500 ms.
        o.info = ResponseInfo{fmt::format("sim-{}-{}", config_.seed, ++responseCount_), "SimulatedAdapter", adUnitId,
                              static_cast<int>(std::lround(config_.load_latency_s * 1000))};
    }
    return o;
}

// ---- deliveries (frame thread, from the drain) ----

void SimulatedAdService::deliverLoad(uint64_t id, LoadOutcome outcome) {
    auto it = pendingLoads_.find(id);
    if (it == pendingLoads_.end()) return;
    // Taken out of the map first, since onLoaded may request another load and change
    // pendingLoads_.
    PendingLoad load = std::move(it->second);
    pendingLoads_.erase(it);

    if (load.format == AdFormat::Banner) {
        // A failed refresh keeps whatever the banner showed before.
        auto b = banners_.find(load.bannerId);
        if (b != banners_.end() && !outcome.error) b->second.loaded = true;
        return;
    }
    if (outcome.error) {
        if (load.onLoaded) load.onLoaded(std::nullopt, std::move(outcome.error));
        return;
    }
    // Stored before onLoaded runs, so the callback can set events on the handle or show it
    // straight away.
    ads_[id] = LoadedAd{load.format, std::move(outcome.info), {}, false};
    if (load.onLoaded) load.onLoaded(AdHandle{id}, std::nullopt);
}

void SimulatedAdService::deliverEvent(uint64_t id, Event event, AdValue value, AdError error) {
    auto it = ads_.find(id);
    // This is how destroy() silences reports that are already on their way.
    if (it == ads_.end()) return;
    // A copy: the handler may destroy the advertisement or replace its handlers.
    const FullScreenEvents events = it->second.events;
    switch (event) {
        case Event::Opened:
            if (events.fullScreenOpened) events.fullScreenOpened();
            break;
        case Event::Impression:
            if (events.impressionRecorded) events.impressionRecorded();
            break;
        case Event::Paid:
            if (events.paid) events.paid(value);
            break;
        case Event::Clicked:
            if (events.clicked) events.clicked();
            break;
        case Event::Closed:
            if (events.fullScreenClosed) events.fullScreenClosed();
            break;
        case Event::Failed:
            if (events.fullScreenFailed) events.fullScreenFailed(error);
            break;
    }
}

void SimulatedAdService::deliverReward(uint64_t id) {
    auto it = pendingRewards_.find(id);
    if (it == pendingRewards_.end()) return;
    // Taken out before the call: one showing pays once, even if the handler re-enters.
    auto [callback, reward] = std::move(it->second);
    pendingRewards_.erase(it);
    if (ads_.count(id) && callback) callback(reward);
}

void SimulatedAdService::deliverAppState(AppState state) {
    // Walks a snapshot of the tokens, because handlers may add or remove entries while running.
    // One added during this delivery first hears the next change.
    std::vector<uint64_t> tokens;
    for (const auto& [token, _] : appStateHandlers_) tokens.push_back(token);
    for (uint64_t token : tokens) {
        auto it = appStateHandlers_.find(token);  // a handler may unregister another
        if (it == appStateHandlers_.end()) continue;
        // A copy, so a handler that unregisters itself does not destroy the function being run.
        AppStateHandler handler = it->second;
        if (handler) handler(state);
    }
}

}  // namespace kestrel::ads
