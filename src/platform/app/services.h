#pragma once
// Application services: quit, open a web link, network reachability and the busy
// indicator. (AppServices, not Application: that name is the main loop's.)
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class SceneObject;

enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

class AppServices {
public:
    // Ends the run at the end of this frame; in the browser, where a page cannot close
    // itself, goes back to the main menu instead.
    static void Quit();

    // Opens an http or https link in the system browser (a new tab in the browser build). Anything else (another
    // scheme, spaces, control characters, no host, over 2048 bytes) is refused with
    // a logged error. The opener is started directly with the link as its one
    // argument (never through a shell), and not waited for.
    static bool OpenURL(std::string_view url);
    static bool isWebUrl(std::string_view url);
    // The argument vector OpenURL starts: {"xdg-open", url}; empty when refused.
    static std::vector<std::string> openUrlCommand(std::string_view url);
    // Replaces the process starter (tests record the argument vector instead).
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
    static void setLauncher(Launcher l);
    // Starts argv[0] from PATH with posix_spawnp; true when it started.
    static bool spawnDetached(const std::vector<std::string>& argv);

    // Whether the internet can be reached. "auto" asks the OS (a default route on
    // an interface that is up, checked at most every 2 s); the override comes from
    // the settings file or --offline.
    static NetworkReachability internetReachability();
    // "reachable", "unreachable" or "auto"; false (and a logged error) for anything else.
    static bool setReachabilityOverride(std::string_view mode);
    static std::string reachabilityOverride();
    // The OS check itself; `routeFile` is /proc/net/route on Linux.
    static bool osHasDefaultRoute(const std::string& routeFile = "/proc/net/route");
    // The same for IPv6-only networks; `routeFile` is /proc/net/ipv6_route on Linux.
    static bool osHasDefaultRoute6(const std::string& routeFile = "/proc/net/ipv6_route");
};

enum class BusyIndicatorStyle { DontShow = -1, Large = 0, InversedLarge = 1, Small = 2, InversedSmall = 3 };

// The platform's activity indicator: a spinner over everything, shown from start
// until stopped or until the next scene has loaded.
class BusyIndicator {
public:
    static void setStyle(BusyIndicatorStyle s);
    static BusyIndicatorStyle style();
    static void start();
    static void stop();
    static bool running();
    // Drawn this frame: running, a style that shows, nothing holding the whole screen
    // (a full-screen advertisement holds game time; the spinner never covers one), and a
    // place clear of the controls.
    static bool visible();
    // Where it turns (pixels, origin top-left). It never covers a control: it goes over the
    // spot a screen gave it (placeOver), else centred across in the lower part of the
    // screen, clear of the titles that sit about the middle (the splash's); when a control
    // lies there, in the first of the middle and the four corners where none does; with
    // nowhere free it is not drawn (visible() says so).
    static Vec2 centre();
    // Its radius in pixels: by the style, and no larger than the spot given.
    static float radius();
    // A screen that knows where nothing is puts the spinner there: over the middle of
    // `spot`'s rectangle (an object with a RectTransform). Null, or the next scene's load,
    // goes back to the lower middle.
    static void placeOver(Ref<SceneObject> spot);
    // Turns of the spinner so far (for drawing), advanced by unscaled time.
    static float phase();
};

// Draws the busy indicator in the GUI pass (foreground list) and stops it when a
// scene has loaded.
class ServicesSystem : public Subsystem {
public:
    void beginFrame() override;
    void endGui() override;
    void sceneLoaded() override {
        BusyIndicator::stop();
        BusyIndicator::placeOver({});
    }
};

class InputSystem;
class UiSystem;
class GuiSystem;
class AudioSystem;

// The input, UI, audio, GUI and services subsystems, added to the engine in the
// order the frame needs them; the main loop owns one, made after the window and
// renderer were added (so input follows the window's event poll and the UI draws
// after the 3D scene). With pollEvents it reads SDL's queue itself (no window);
// otherwise the window's listener should call Input::handleEvent and
// Audio::handleEvent. An input script player goes right after it, so scripted
// presses are not cleared by the input frame that follows them.
class PlatformLayer {
public:
    PlatformLayer(Engine& engine, bool headless, bool pollEvents);
    ~PlatformLayer();
    PlatformLayer(const PlatformLayer&) = delete;
    PlatformLayer& operator=(const PlatformLayer&) = delete;

private:
    Engine& engine_;
    std::unique_ptr<InputSystem> input_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<GuiSystem> gui_;
    std::unique_ptr<ServicesSystem> services_;
};

}  // namespace kestrel
