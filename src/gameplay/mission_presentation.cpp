/*
 * Runs the timed and per-frame presentation of a level. The briefing takes its text from the
 * platform's level number, while voice cues and panels advance through routines that wait in game
 * time. The mission marker does its work in update(): it finds a live target if it has lost its
 * own, projects it to the screen, clamps the point to the edges and moves it off other widgets,
 * then writes the distance. The remaining components are independent of these and of one another.
 */
#include "gameplay/mission_presentation.h"

#include "flight/target_indicator.h"
#include "gameplay/gameplay_platform.h"
#include "platform/core/screen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel {

namespace {
void setActive(const Ref<SceneObject>& o, bool on) {
    if (SceneObject* p = o.get()) p->setActive(on);
}
}  // namespace

void MissionUI::start() {
    setActive(panelMission, true);
    const int level = GameplayPlatform::get().level();
    // For level 0 the subtraction gives -1, which becomes a huge index; the test for level < 1
    // catches that before the index is used.
    size_t index = static_cast<size_t>(level - 1);
    if (level < 1 || index >= missions.size()) {
        // The set-up plays level 1 for a stored level it cannot play; so does the briefing.
        Log::error(fmt::format("MissionUI on \"{}\": no mission text for level {} ({} texts)", object().path(), level,
                               missions.size()));
        // With no texts at all the panel stays open and shows whatever text it already has.
        if (missions.empty()) return;
        index = 0;
    }
    if (SceneObject* t = txtMission.get()) GameplayPlatform::get().setText(*t, missions[index]);
}

void MissionUI::btnCloseBriefing() { setActive(panelMission, false); }
void MissionUI::btnOpenBriefing() { setActive(panelMission, true); }

// Each routine starts the next one after its own cue, so the waits add up: waits of 2, 3 and 4
// seconds put the cues at 2, 5 and 9 seconds.
void PlayVoice::start() { startRoutine("Voice1", Voice1()); }

Routine PlayVoice::Voice1() {
    co_await WaitSeconds{waitForSound1};
    setActive(Sound1, true);
    startRoutine("Voice2", Voice2());
}

Routine PlayVoice::Voice2() {
    co_await WaitSeconds{waitForSound2};
    setActive(Sound2, true);
    startRoutine("Voice3", Voice3());
}

Routine PlayVoice::Voice3() {
    co_await WaitSeconds{waitForSound3};
    setActive(Sound3, true);
}

void PlayAnimatins::start() {
    if (UI.size() < static_cast<size_t>(kPanels))
        Log::error(fmt::format("PlayAnimatins on \"{}\": UI holds {} panels, {} are started", object().path(),
                               UI.size(), kPanels));
    // An empty list is allowed and leaves the panels' texts alone. Any other difference in length
    // is logged, and the loop below fills as many panels as both lists cover.
    if (!tips.empty() && tips.size() != UI.size())
        Log::error(fmt::format("PlayAnimatins on \"{}\": {} tips for {} panels", object().path(), tips.size(),
                               UI.size()));
    for (size_t n = 0; n < tips.size() && n < UI.size(); ++n)
        if (SceneObject* panel = UI[n].get()) GameplayPlatform::get().setText(*panel, tips[n]);
    startRoutine("startAnim", startAnim());
}

// The first panel also waits, so with the default of 2 seconds the ten panels start at 2, 4 and so
// on up to 20 seconds. n counts the rounds, while the member i picks the panel and is what
// nextIndex() reports. The break comes before the last increment, so a first run leaves i at 9.
Routine PlayAnimatins::startAnim() {
    co_await WaitSeconds{TimeToAnimate};
    for (int n = 0; n < kPanels; ++n) {
        // A missing panel still uses up its turn, so the panels after it keep their times.
        SceneObject* panel = static_cast<size_t>(i) < UI.size() ? UI[static_cast<size_t>(i)].get() : nullptr;
        if (panel) {
            enableComponentNamed(*panel, "Animator");
            enableComponentNamed(*panel, "AudioSource");
        }
        if (n == kPanels - 1) break;
        ++i;
        co_await WaitSeconds{TimeToAnimate};
    }
    stopAllRoutines();
}

// The delay runs from the first update after a showing, not from start(). With timew8 at 2 and a
// first update at 5 seconds, the objects go in the first update at or after 7 seconds.
void textscript::update() {
    const int64_t now = Time::timeMicros();
    if (shownAt_ < 0) shownAt_ = now;
    if (now < shownAt_ + Time::toMicros(timew8)) return;
    // Cleared before the objects are switched off, since that may disable this component as well;
    // the next showing then counts from its own first update.
    shownAt_ = -1;
    setActive(txtimage, false);
    setActive(parent, false);
}

void textscript::onDisable() {
    // Switched off itself (or its objects were): the next showing starts afresh. Only
    // a hidden panel around them keeps the time already shown.
    auto off = [](const Ref<SceneObject>& o) { return o.get() && !o->activeSelf(); };
    // activeSelf() is an object's own switch and stays true when only an enclosing panel is
    // hidden, which is how a pause is told from a real switch-off. An empty reference counts as
    // not switched off.
    if (!object().activeSelf() || off(txtimage) || off(parent)) shownAt_ = -1;
}

void textoffscript::awake() { instance = this; }
void textoffscript::start() { startRoutine("txtoff", txtoff()); }

Routine textoffscript::txtoff() {
    co_await WaitSeconds{0.8};
    setActive(txt, false);
}

// On a 1920 by 1080 screen with half sizes of 50 the centre stays within x 50 to 1870 and y 50 to
// 1030. A target ahead at x 2000 is shown at 1870. For one behind, x serves only to choose the
// side: 1200 gives the right edge at 1870, and 960 or less the left edge at 50. Its height is
// clamped the same way as for a target ahead.
Vec3 MissionWayPoint::markerPosition(const Vec3& projected, bool ahead, float halfWidth, float halfHeight,
                                     int screenWidth, int screenHeight) {
    const float right = static_cast<float>(screenWidth) - halfWidth;
    const float top = static_cast<float>(screenHeight) - halfHeight;
    float x = projected.x;
    if (!ahead) x = projected.x > static_cast<float>(screenWidth / 2) ? right : halfWidth;
    if (x < halfWidth) x = halfWidth;
    else if (x > right) x = right;
    float y = projected.y;
    if (y < halfHeight) y = halfHeight;
    else if (y > top) y = top;
    return {x, y, 0};
}

Vec3 MissionWayPoint::clearOf(const Vec3& at, const Vec2& half, const std::vector<Vec4>& boxes, int screenWidth,
                              int screenHeight) {
    Vec3 p = at;
    // Twice round: moving out of one box may land on another met before it.
    for (int pass = 0; pass < 2; ++pass)
        for (const Vec4& b : boxes) {
            // Boxes that merely touch do not count as overlapping, so a marker moved flush against
            // a box is not moved from it again.
            const bool over = p.x + half.x > b.x && p.x - half.x < b.z && p.y + half.y > b.y && p.y - half.y < b.w;
            if (!over) continue;
            // Out to the right (x) or out below (y), whichever is the shorter move that stays on
            // screen; a box in the bottom-right corner (FIRE) leaves only the way up.
            const float right = b.z + half.x, below = b.y - half.y, above = b.w + half.y;
            const bool canRight = right <= static_cast<float>(screenWidth) - half.x;
            const bool canBelow = below >= half.y;
            // Example: half size 40, marker at (100, 950), box from (0, 900) to (300, 1080) on a
            // 1920 by 1080 screen. Going right means x 340, a move of 240; going below means y
            // 860, a move of 90, so it goes below. A tie goes right, and if no way fits on the
            // screen the marker stays put.
            if (canRight && (!canBelow || right - p.x <= p.y - below)) p.x = right;
            else if (canBelow) p.y = below;
            else if (above <= static_cast<float>(screenHeight) - half.y) p.y = above;
        }
    return p;
}

std::string MissionWayPoint::distanceText(float metres) {
    // Fractions are cut off, not rounded: 245.9 gives "245m".
    return std::to_string(static_cast<long long>(std::trunc(metres))) + "m";
}

namespace {
// Being active in the hierarchy is required, so a target whose parent was switched off counts as
// gone too.
bool liveTarget(const SceneObject* o) { return o && !o->destroying() && o->activeInHierarchy(); }
}  // namespace

void MissionWayPoint::update() {
    GameplayPlatform& platform = GameplayPlatform::get();
    // A live target is kept without searching, even if an earlier entry of the list becomes live
    // again. With no list and no tag there is nothing to choose from, so the target set from
    // outside is left as it is.
    if (!liveTarget(target.get()) && (!targets.empty() || !FallbackTag.empty())) {
        target.reset();
        for (const Ref<SceneObject>& t : targets)
            if (liveTarget(t.get())) {
                target = t;
                break;
            }
        if (!target && !FallbackTag.empty()) {
            // Without a player the nearest object is measured from this component's own object.
            const Vec3 from = Player ? Player->transform().position() : transform().position();
            float best = std::numeric_limits<float>::infinity();
            for (SceneObject* o : Scene::current().findObjectsWithTag(FallbackTag)) {
                const float d = glm::length(o->transform().position() - from);
                if (liveTarget(o) && d < best) {
                    best = d;
                    target = o;
                }
            }
        }
        // Reached only in updates that searched. While no target is found the search repeats, so
        // an enemy that appears later brings the marker back.
        if (SceneObject* marker = img.get()) marker->setActive(target != nullptr);
    }
    // Its place on the screen matters only to a picture: a frame nobody sees (headless)
    // leaves it, and the layout that placing it against KeepClear would need, alone.
    if (SceneObject* marker = img.get(); marker && target && platform.frameSeen()) {
        const Vec2 size = platform.pixelSize(*marker);
        const Vec3 targetPos = target->transform().position();
        if (Component* camera = platform.mainCamera()) {
            Vec3 projected = platform.worldToScreenPoint(*camera, targetPos);
            // Behind the camera the projection comes out mirrored: flip it back to the side it is on.
            const bool ahead = projected.z >= 0;
            // On a screen 1920 wide a mirrored x of 500 becomes 1420, and markerPosition() then
            // picks the right edge.
            if (!ahead) projected.x = static_cast<float>(Screen::width()) - projected.x;
            // The margin grows with the HUD on a taller screen, as the distance under the marker does.
            const Vec2 margin = Margin * platform.uiScale(*marker);
            // The larger value wins per axis: an image 64 wide has a half width of 32, but a
            // margin of 40 at scale 1.5 asks for 60, so 60 is used.
            const Vec2 half{std::max(size.x / 2, margin.x), std::max(size.y / 2, margin.y)};
            Vec3 at = markerPosition(projected, ahead, half.x, half.y, Screen::width(), Screen::height());
            if (!KeepClear.empty()) {
                std::vector<Vec4> boxes;
                for (const Ref<SceneObject>& k : KeepClear)
                    if (Vec4 b; k && platform.screenBox(*k, b)) boxes.push_back(b);
                at = clearOf(at, half, boxes, Screen::width(), Screen::height());
            }
            platform.setScreenPosition(*marker, at);
            // The marker gives the target's distance: its edge arrow, if it shows, gives none.
            if (SceneObject* text = Distance.get(); text && text->activeInHierarchy())
                if (auto* arrow = target->getComponent<TargetIndicator>()) arrow->distanceShownElsewhere();
        }
    }
    // Kept outside the block above, so the text follows the target even when no frame is seen or
    // there is no camera.
    if (SceneObject* text = Distance.get(); text && Player && target)
        platform.setText(*text, distanceText(glm::length(Player->transform().position() - target->transform().position())));
}

// No frame time enters the step, so the speed on screen depends on the frame rate: 10 degrees a
// frame is 600 a second at 60 frames. The turns are applied in turn about the object's own axes,
// so Y uses the frame that X has already turned.
void WheelMover::update() {
    const float step = direction * turnSpeed;
    if (X) transform().rotate(Vec3{1, 0, 0}, step, Space::Self);
    if (Y) transform().rotate(Vec3{0, 1, 0}, step, Space::Self);
    if (Z) transform().rotate(Vec3{0, 0, 1}, step, Space::Self);
}

// Multiplying on the right applies the step in the object's own frame; on the left it would turn
// about the parent's axes.
void Wheel::fixedUpdate() { transform().setLocalRotation(transform().localRotation() * math::euler(Axis)); }

void DontDestroyOnLoad::awake() {
    Log::info("Dont destroy : " + object().name());
    // The flag is shared by the whole class, so one object in total is kept. Any later object
    // carrying this component destroys itself, which stops copies piling up when a scene is loaded
    // again.
    if (created) {
        destroy(&object());
        return;
    }
    object().keepAcrossLoads();
    created = true;
}

void KeyPressPaused::update() {
    GameplayPlatform& platform = GameplayPlatform::get();
    const std::pair<KeyCode, float> keys[] = {
        {motionSlow0, 0.0f}, {motionSlow1, 0.05f}, {motionMedium, 0.3f}, {motionFast, 1.0f}};
    // If two of the keys are down in the same update, the one earlier in the list wins.
    for (const auto& [key, scale] : keys) {
        if (platform.keyDown(key)) {
            Time::setTimeScale(scale);
            return;
        }
    }
}

// Registers the components under the names given as strings. Running state such as i and shownAt_
// is left out, since the components manage it themselves.
void registerMissionPresentation() {
    ComponentRegistry::add<MissionUI>("MissionUI")
        .field("txtMission", &MissionUI::txtMission)
        .field("panelMission", &MissionUI::panelMission)
        .field("missions", &MissionUI::missions)
        .op("btnCloseBriefing", &MissionUI::btnCloseBriefing)
        .op("btnOpenBriefing", &MissionUI::btnOpenBriefing);
    ComponentRegistry::add<PlayVoice>("PlayVoice")
        .field("Sound1", &PlayVoice::Sound1)
        .field("waitForSound1", &PlayVoice::waitForSound1)
        .field("Sound2", &PlayVoice::Sound2)
        .field("waitForSound2", &PlayVoice::waitForSound2)
        .field("Sound3", &PlayVoice::Sound3)
        .field("waitForSound3", &PlayVoice::waitForSound3)
        .routine("Voice1", &PlayVoice::Voice1)
        .routine("Voice2", &PlayVoice::Voice2)
        .routine("Voice3", &PlayVoice::Voice3);
    ComponentRegistry::add<PlayAnimatins>("PlayAnimatins")
        .field("UI", &PlayAnimatins::UI)
        .field("TimeToAnimate", &PlayAnimatins::TimeToAnimate)
        .field("tips", &PlayAnimatins::tips)
        .routine("startAnim", &PlayAnimatins::startAnim);
    ComponentRegistry::add<textscript>("textscript")
        .field("txtimage", &textscript::txtimage)
        .field("timew8", &textscript::timew8)
        .field("parent", &textscript::parent);
    ComponentRegistry::add<textoffscript>("textoffscript")
        .field("txt", &textoffscript::txt)
        .routine("txtoff", &textoffscript::txtoff);
    ComponentRegistry::add<MissionWayPoint>("MissionWayPoint")
        .field("img", &MissionWayPoint::img)
        .field("target", &MissionWayPoint::target)
        .field("Distance", &MissionWayPoint::Distance)
        .field("Player", &MissionWayPoint::Player)
        .field("targets", &MissionWayPoint::targets)
        .field("FallbackTag", &MissionWayPoint::FallbackTag)
        .field("Margin", &MissionWayPoint::Margin)
        .field("KeepClear", &MissionWayPoint::KeepClear);
    ComponentRegistry::add<WheelMover>("WheelMover")
        .field("turnSpeed", &WheelMover::turnSpeed)
        .field("X", &WheelMover::X)
        .field("Y", &WheelMover::Y)
        .field("Z", &WheelMover::Z)
        .field("direction", &WheelMover::direction);
    ComponentRegistry::add<Wheel>("Wheel").field("Axis", &Wheel::Axis);
    ComponentRegistry::add<DontDestroyOnLoad>("DontDestroyOnLoad");
    ComponentRegistry::add<KeyPressPaused>("KeyPressPaused")
        .field("motionSlow0", &KeyPressPaused::motionSlow0)
        .field("motionSlow1", &KeyPressPaused::motionSlow1)
        .field("motionMedium", &KeyPressPaused::motionMedium)
        .field("motionFast", &KeyPressPaused::motionFast);
}

}  // namespace kestrel
