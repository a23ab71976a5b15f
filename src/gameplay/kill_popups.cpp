/*
 * Holds one popup list and one kill count shared by all instances. The static add feeds both;
 * update compares the count with the instance's own heard_ to decide on the cue, and onGui
 * projects each entry through the main camera, using its age for height and opacity. Time::time()
 * stamps and ages the entries, so both sides must stay on that clock.
 */
#include "gameplay/kill_popups.h"

#include "gameplay/gameplay_platform.h"
#include "platform/core/screen.h"
#include "platform/gui/gui.h"

#include <fmt/format.h>

#include <algorithm>

namespace kestrel {

namespace {
struct Popup {
    Vec3 at;
    std::string text;
    double since;
};
std::vector<Popup>& popups() {
    static std::vector<Popup> p;
    return p;
}
constexpr double kLongest = 10;  // seconds a popup is kept at most, whatever a jet's Duration
uint64_t& kills() {
    static uint64_t n = 0;
    return n;
}
}  // namespace

void KillPopups::add(const Vec3& at, int coins) {
    if (coins <= 0) return;
    popups().push_back({at, fmt::format("+{}", coins), Time::time()});
    ++kills();
}

// Kills counted before this instance started, as in an earlier level, stay silent.
void KillPopups::start() { heard_ = kills(); }

void KillPopups::update() {
    // One cue per kill, heard where the pilot sits; two in one frame sound once.
    if (kills() == heard_) return;
    // Caught up before the sound is tried, so a kill missed while the object is inactive is not
    // sounded later.
    heard_ = kills();
    if (KillSound && object().activeInHierarchy())
        GameplayPlatform::get().playClipAtPoint(KillSound, transform().position(), KillVolume);
}

size_t KillPopups::showing() {
    const double now = Time::time();
    auto& p = popups();
    // An entry stamped later than now belongs to a clock that has since gone back, so it is
    // dropped too.
    p.erase(std::remove_if(p.begin(), p.end(), [&](const Popup& q) { return now - q.since > kLongest || now < q.since; }),
            p.end());
    return p.size();
}

void KillPopups::onGui() {
    if (GUI::hudHidden()) return;
    const double now = Time::time();
    const float h = static_cast<float>(Screen::height());
    // Never below 1, so text keeps its size on screens under 720 lines; 1080 lines give 1.5.
    const float u = std::max(1.0f, h / 720.0f);
    GameplayPlatform& platform = GameplayPlatform::get();
    Component* camera = platform.mainCamera();
    if (!camera) return;
    for (const Popup& q : popups()) {
        const float age = static_cast<float>(now - q.since);
        if (age < 0 || age > Duration) continue;
        const Vec3 s = platform.worldToScreenPoint(*camera, q.at);
        // A point behind the camera has no valid place on screen.
        if (s.z <= 0) continue;
        GuiStyle style;
        style.alignment = TextAnchor::MiddleCenter;
        style.fontSize = 30 * u;
        style.wordWrap = false;
        style.textColor = TextColor;
        // Opaque for the first half of Duration, then a linear fade: at 1.2 of 1.6 seconds the
        // factor is 2 * (1 - 0.75) = 0.5.
        style.textColor.a *= std::min(1.0f, 2.0f * (1.0f - age / Duration));
        // Screen points count up from the bottom and the GUI down from the top, hence h - s.y;
        // subtracting moves the label up.
        const float y = (h - s.y) - Rise * u * (age / Duration) - 40 * u;
        GUI::Label({s.x - 80 * u, y - 20 * u, 160 * u, 40 * u}, q.text, style);
    }
}

}  // namespace kestrel
