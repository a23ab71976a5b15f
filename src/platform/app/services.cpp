#include "platform/app/services.h"

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/platform.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "platform/core/scene_object.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/gui/draw_list.h"

#include <fmt/format.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace kestrel {

namespace {
struct ServiceState {
    AppServices::Launcher launcher;
    std::string reachMode = "auto";
    bool lastReach = false;
    std::chrono::steady_clock::time_point lastCheck{};
    bool checked = false;
    BusyIndicatorStyle style = BusyIndicatorStyle::Large;
    bool busy = false;
    float phase = 0;
    Ref<SceneObject> spot;
};
ServiceState& ss() {
    static ServiceState s;
    return s;
}

bool lowerStartsWith(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

void AppServices::Quit() {
    Log::info("Application quit");
    // Where the process cannot end itself (a browser tab), quitting goes back to the menu.
    if constexpr (!platform::kQuitScene.empty()) {
        if (Engine* e = Engine::currentOrNull(); e && e->scenes().has(platform::kQuitScene)) {
            e->scenes().request(platform::kQuitScene);
            return;
        }
    }
    if (Engine* e = Engine::currentOrNull()) e->requestQuit();
}

bool AppServices::isWebUrl(std::string_view url) {
    if (url.empty() || url.size() > 2048) return false;
    size_t rest;
    if (lowerStartsWith(url, "https://")) rest = 8;
    else if (lowerStartsWith(url, "http://")) rest = 7;
    else return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;  // spaces and control characters
    // A host: up to the first '/', '?' or '#', not empty, no credentials trick.
    size_t end = url.find_first_of("/?#", rest);
    std::string_view host = url.substr(rest, end == std::string_view::npos ? std::string_view::npos : end - rest);
    if (host.empty() || host.front() == '-' || host.find('@') != std::string_view::npos) return false;
    return true;
}

std::vector<std::string> AppServices::openUrlCommand(std::string_view url) {
    if (!isWebUrl(url)) return {};
    return {"xdg-open", std::string(url)};
}

void AppServices::setLauncher(Launcher l) { ss().launcher = std::move(l); }

bool AppServices::spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
#if defined(__EMSCRIPTEN__)
    // A page starts no processes (links open through platform::openLinkNatively).
    Log::error(fmt::format("cannot start {}: no processes in the browser", argv[0]));
    return false;
#else
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        Log::error(fmt::format("cannot start {}: {}", argv[0], std::strerror(rc)));
        return false;
    }
    // Reap the opener when it exits so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
#endif
}

bool AppServices::OpenURL(std::string_view url) {
    auto argv = openUrlCommand(url);
    if (argv.empty()) {
        Log::error(fmt::format("OpenURL refused \"{}\": only http and https links open", url));
        return false;
    }
    Log::info(fmt::format("OpenURL {}", url));
    if (ss().launcher) return ss().launcher(argv);
    return platform::openLinkNatively(url) || spawnDetached(argv);
}

bool AppServices::osHasDefaultRoute(const std::string& routeFile) {
    std::ifstream in(routeFile);
    if (!in) return false;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string iface, dest, gateway, flags;
        if (!(f >> iface >> dest >> gateway >> flags)) continue;
        unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        bool up = fl & 0x1;  // RTF_UP
        if (up && dest == "00000000" && iface != "lo") return true;
    }
    return false;
}

bool AppServices::osHasDefaultRoute6(const std::string& routeFile) {
    std::ifstream in(routeFile);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string dest, destLen, src, srcLen, next, metric, ref, use, flags, iface;
        if (!(f >> dest >> destLen >> src >> srcLen >> next >> metric >> ref >> use >> flags >> iface)) continue;
        unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        // RTF_UP and not RTF_REJECT (0x200): the kernel lists unreachable defaults too.
        bool usable = (fl & 0x1) && !(fl & 0x200);
        if (usable && destLen == "00" && dest == std::string(32, '0') && iface != "lo") return true;
    }
    return false;
}

NetworkReachability AppServices::internetReachability() {
    ServiceState& s = ss();
    if (s.reachMode == "reachable") return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (s.reachMode == "unreachable") return NetworkReachability::NotReachable;
    auto now = std::chrono::steady_clock::now();
    // Reading the route table costs a few microseconds; once per 2 s is plenty.
    if (!s.checked || now - s.lastCheck > std::chrono::seconds(2)) {
        const std::optional<bool> online = platform::networkOnline();
        s.lastReach = online ? *online : osHasDefaultRoute() || osHasDefaultRoute6();
        s.lastCheck = now;
        s.checked = true;
    }
    return s.lastReach ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

bool AppServices::setReachabilityOverride(std::string_view mode) {
    if (mode != "reachable" && mode != "unreachable" && mode != "auto") {
        Log::error(fmt::format("network reachability \"{}\" must be reachable, unreachable or auto", mode));
        return false;
    }
    ss().reachMode = std::string(mode);
    ss().checked = false;
    return true;
}

std::string AppServices::reachabilityOverride() { return ss().reachMode; }

void BusyIndicator::setStyle(BusyIndicatorStyle s) { ss().style = s; }
BusyIndicatorStyle BusyIndicator::style() { return ss().style; }
void BusyIndicator::start() {
    if (!ss().busy) Log::info("busy indicator started");
    ss().busy = true;
}
void BusyIndicator::stop() {
    if (ss().busy) Log::info("busy indicator stopped");
    ss().busy = false;
}
bool BusyIndicator::running() { return ss().busy; }
namespace {
// The square the spinner's dots cover around a centre (pixels, origin bottom-left).
UiRect spinnerBox(Vec2 centreBottomUp, float r) {
    const float half = r * 1.2f;  // the ring and the dots on it
    return {centreBottomUp.x - half, centreBottomUp.y - half, 2 * half, 2 * half};
}
bool overlaps(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
const UiRect* spotRect(UiRect& out) {
    SceneObject* o = ss().spot.get();
    if (!o || !o->activeInHierarchy()) return nullptr;
    auto* rt = o->getComponent<RectTransform>();
    if (!rt) return nullptr;
    Ui::ensureLaidOut();
    out = rt->screenRect();
    return &out;
}
// The centre (origin bottom-left) and radius it is drawn at, if anywhere is clear of the
// controls.
std::optional<std::pair<Vec2, float>> placement() {
    const float w = float(Screen::width()), h = float(Screen::height());
    const bool large = ss().style == BusyIndicatorStyle::Large || ss().style == BusyIndicatorStyle::InversedLarge;
    float r = h * (large ? 0.06f : 0.03f);
    std::vector<Vec2> spots;
    UiRect given;
    if (const UiRect* g = spotRect(given)) {
        r = std::min(r, std::min(g->width, g->height) * 0.5f / 1.2f);
        spots.push_back(g->center());
    }
    const float m = r * 1.2f + h * 0.01f;  // a corner spot's distance from both edges
    for (Vec2 p : {Vec2{w * 0.5f, h * 0.22f}, Vec2{w * 0.5f, h * 0.5f}, Vec2{w - m, m}, Vec2{w - m, h - m},
                   Vec2{m, m}, Vec2{m, h - m}})
        spots.push_back(p);
    const std::vector<UiRect> controls = Ui::controlRects();
    for (Vec2 p : spots) {
        const UiRect box = spinnerBox(p, r);
        if (std::none_of(controls.begin(), controls.end(), [&](const UiRect& c) { return overlaps(box, c); }))
            return std::make_pair(p, r);
    }
    return std::nullopt;
}
}  // namespace

bool BusyIndicator::visible() {
    return ss().busy && ss().style != BusyIndicatorStyle::DontShow && !Time::held() && placement().has_value();
}
Vec2 BusyIndicator::centre() {
    const auto p = placement();
    const Vec2 c = p ? p->first : Vec2{Screen::width() * 0.5f, Screen::height() * 0.22f};
    return {c.x, Screen::height() - c.y};
}
float BusyIndicator::radius() {
    const auto p = placement();
    return p ? p->second : 0.0f;
}
void BusyIndicator::placeOver(Ref<SceneObject> spot) { ss().spot = spot; }
float BusyIndicator::phase() { return ss().phase; }

void ServicesSystem::beginFrame() {
    if (ss().busy) ss().phase = std::fmod(ss().phase + Time::unscaledDeltaTime(), 1.0f);
}

void ServicesSystem::endGui() {
    ServiceState& s = ss();
    if (!s.busy || s.style == BusyIndicatorStyle::DontShow || Time::held()) return;
    const auto at = placement();
    if (!at) return;
    bool inversed = s.style == BusyIndicatorStyle::InversedLarge || s.style == BusyIndicatorStyle::InversedSmall;
    Color c = inversed ? Color{0.1f, 0.1f, 0.1f, 1} : Color{1, 1, 1, 1};
    const Vec2 centre{at->first.x, float(Screen::height()) - at->first.y};
    draw::spinner(centre, at->second, s.phase, c, draw::Layer::Foreground);
}

PlatformLayer::PlatformLayer(Engine& engine, bool headless, bool pollEvents)
    : engine_(engine),
      input_(std::make_unique<InputSystem>(pollEvents, !headless)),
      ui_(std::make_unique<UiSystem>()),
      audio_(std::make_unique<AudioSystem>(headless)),
      gui_(std::make_unique<GuiSystem>()),
      services_(std::make_unique<ServicesSystem>()) {
    engine_.addSubsystem(input_.get());
    engine_.addSubsystem(ui_.get());
    engine_.addSubsystem(audio_.get());
    engine_.addSubsystem(gui_.get());
    engine_.addSubsystem(services_.get());
}

PlatformLayer::~PlatformLayer() {
    engine_.removeSubsystem(services_.get());
    engine_.removeSubsystem(gui_.get());
    engine_.removeSubsystem(audio_.get());
    engine_.removeSubsystem(ui_.get());
    engine_.removeSubsystem(input_.get());
}

}  // namespace kestrel
