/*
 * Runs the level map: it works out which buttons can be pressed, shows the mission panel for a
 * picked level and moves on to the loading scene or back to the menu. Start and refresh both go
 * through one setup step, which recomputes locks and badges from the stored progress. A pick is
 * kept twice, in the component for the markers that update switches and in the preferences as the
 * level to play. Leaving by PLAY or BACK sets a flag that silences Esc, shows the busy indicator
 * and changes scene after a short wait.
 */
#include "frontend/level_selection.h"

#include "frontend/frontend_links.h"
#include "frontend/frontend_platform.h"
#include "gameplay/preferences.h"

#include <fmt/format.h>

namespace kestrel {

void LevelSelection::start() {
    instance = this;
    if (levels.size() != kLevels)
        Log::error(fmt::format("{}: LevelSelection.levels holds {} buttons, the map has {}", object().path(),
                               levels.size(), kLevels));
    if (multipleLocks && multipleLockSprite.size() != kLevels)
        Log::error(fmt::format("{}: LevelSelection.multipleLockSprite holds {} pictures, the map has {}",
                               object().path(), multipleLockSprite.size(), kLevels));
    if (!missions.empty() && missions.size() != kLevels)
        Log::error(fmt::format("{}: LevelSelection.missions holds {} texts, the map has {}", object().path(),
                               missions.size(), kLevels));
    for (int k = 1; k <= kLevels; ++k)
        if (button(k) && !button(k)->object().find("lock"))
            Log::error(fmt::format("{}: level button {} has no \"lock\" child", object().path(), k));
    begin();
}

// Repeats the setup without start's content checks, so a shortfall is not logged again.
void LevelSelection::RefreshMap() { begin(); }

void LevelSelection::begin() {
    srcBtnClick = FrontendPlatform::get().addClickSource(object(), BtnClickClip);
    // The time scale is shared by the whole program, so one changed by an earlier scene could
    // otherwise still hold here.
    Time::setTimeScale(1);
    applyLockRule();
}

// Turns a level number into its button: level 1 is index 0. Null comes back for a number outside
// the list and for an empty slot, so callers test the result.
Button* LevelSelection::button(int k) const {
    if (k < 1 || k > static_cast<int>(levels.size())) return nullptr;
    return levels[k - 1].get();
}

Image* LevelSelection::lockImage(int k) const {
    Button* b = button(k);
    if (!b) return nullptr;
    SceneObject* lock = b->object().find("lock");
    return lock ? lock->getComponent<Image>() : nullptr;
}

void LevelSelection::unlock(int k) {
    Button* b = button(k);
    if (!b) return;
    b->interactable = true;
    if (SceneObject* lock = b->object().find("lock")) lock->setActive(false);
}

bool LevelSelection::unlocked(int k) const {
    Button* b = button(k);
    return b && b->interactable;
}

// Each locked turn first closes its own level and then repeats the grants. With U = 5, L = 12,
// multipleLocks on and no pictures set, turn 6 opens 9 to 12, turn 9 closes 9 and reopens it at
// once, and after turn 24 the loop leaves 1 to 5 and 9 to 12 open.
void LevelSelection::applyLockRule() {
    auto prefs = Preferences::Instance();
    const int U = prefs->LevelUnlock;
    const int L = prefs->Level;
    auto pictureSet = [&](size_t i) { return i < multipleLockSprite.size() && multipleLockSprite[i] != nullptr; };

    for (int k = 1; k <= kLevels; ++k) {
        if (k <= U) {
            unlock(k);
            continue;
        }
        if (Button* b = button(k)) {
            b->interactable = false;
            if (SceneObject* lock = b->object().find("lock")) {
                // With multipleLocks each level shows its own picture, and a missing one clears
                // the image; otherwise all share lockSprite.
                if (Image* img = lock->getComponent<Image>())
                    img->sprite = multipleLocks ? (pictureSet(k - 1) ? multipleLockSprite[k - 1] : nullptr) : lockSprite;
            }
        }
        if (!multipleLocks) continue;
        // The chapter grants by the stored level run at the end of every locked
        // turn, so what they open stays open through the later turns.
        if (pictureSet(8)) unlock(9);
        if (L >= 10 && L <= 16)
            for (int j = 9; j <= L; ++j) unlock(j);
        if (pictureSet(16)) unlock(17);
        if (L >= 18 && L <= 24)
            for (int j = 17; j <= L; ++j) unlock(j);
    }

    for (int k = 1; k <= kLevels; ++k)
        if (Button* b = button(k))
            if (SceneObject* badge = b->object().find("won")) badge->setActive(won(k));

    // Runs after the first loop, which would close these levels again, and does not depend on
    // multipleLocks. A 1 stored under "level12" opens 9 to 12.
    for (int n = 10; n <= 16; ++n)
        if (FrontendPlatform::get().getInt(fmt::format("level{}", n)) == 1)
            for (int j = 9; j <= n; ++j) unlock(j);
    for (int n = 18; n <= 24; ++n)
        if (FrontendPlatform::get().getInt(fmt::format("level{}", n)) == 1)
            for (int j = 17; j <= n; ++j) unlock(j);
}

bool LevelSelection::won(int k) {
    if (k < 1 || k > kLevels) return false;
    // With LevelUnlock at 6, levels 1 to 5 count as won without a mark, while 6 needs its own.
    return FrontendPlatform::get().getInt(wonLevelKey(k)) == 1 || k < Preferences::Instance()->LevelUnlock;
}

void LevelSelection::btnSelectLevel(int levelNum) {
    if (SceneObject* p = startmission.get()) p->setActive(true);
    mylevelselect = levelNum;
    Preferences::Instance()->Level = levelNum;
    if (Text* h = missionHeading.get())
        h->text = won(levelNum) ? fmt::format("Level {}  -  won", levelNum) : fmt::format("Level {}", levelNum);
    // A level with no mission text leaves the panel's text unchanged.
    if (Text* t = missionText.get()) {
        const size_t i = static_cast<size_t>(levelNum - 1);
        if (levelNum >= 1 && i < missions.size()) t->text = missions[i];
    }
}

void LevelSelection::playbutton() {
    // Set before the two-second wait, during which update still runs and would otherwise let Esc
    // close the panel or start going back.
    leaving_ = true;
    if (SceneObject* p = startmission.get()) FrontendPlatform::get().stopAnimation(*p);
    for (const Ref<SceneObject>& b : missionButtons)
        if (SceneObject* o = b.get()) o->setActive(false);
    if (SceneObject* l = missionLoading.get()) l->setActive(true);
    startDialog();
    FrontendPlatform::get().placeBusyIndicator(loadingSpot.get());
    startRoutine("LoadLoading", LoadLoading());
}

Routine LevelSelection::LoadLoading() {
    co_await WaitSeconds{2};
    SceneManager::load("LoadingScene");
}

void LevelSelection::btn_back() {
    leaving_ = true;
    frontend::showInterstitial();
    startDialog();
    startRoutine("Backtomenu", Backtomenu());
}

Routine LevelSelection::Backtomenu() {
    co_await WaitSeconds{1};
    SceneManager::load("MainMenu");
}

// Stores 24 as the level to play without opening the mission panel or moving the marker.
void LevelSelection::SelectLeve() { Preferences::Instance()->Level = 24; }

void LevelSelection::startDialog() { FrontendPlatform::get().showBusyIndicator(); }

void LevelSelection::update() {
    // Esc steps back as the screen's own buttons do: it closes the mission panel (CLOSE), and
    // with the panel closed it goes back to the menu (BACK). Once PLAY or BACK has been
    // pressed, the screen is leaving and Esc does nothing.
    if (!leaving_ && FrontendPlatform::get().keyDown(KeyCode::Escape)) {
        SceneObject* panel = startmission.get();
        if (panel && panel->activeSelf())
            panel->setActive(false);
        else
            btn_back();
    }
    const int n = mylevelselect;
    if (n < 1 || n > kLevels) return;
    // Integer division finds the chapter's first level: for n = 11, 10 / 8 * 8 + 1 = 9, so the
    // markers of 9 to 16 are set and only 11 is shown among them. Other chapters' markers are not
    // touched.
    const int first = (n - 1) / 8 * 8 + 1;
    for (int k = first; k < first + 8; ++k)
        if (SceneObject* m = Select[k - 1].get()) m->setActive(k == n);
}

void registerLevelSelectionComponents() {
    auto t = ComponentRegistry::add<LevelSelection>("LevelSelection");
    t.field("BtnClickClip", &LevelSelection::BtnClickClip)
        .field("levels", &LevelSelection::levels)
        .field("lockSprite", &LevelSelection::lockSprite)
        .field("multipleLocks", &LevelSelection::multipleLocks)
        .field("multipleLockSprite", &LevelSelection::multipleLockSprite)
        .field("music", &LevelSelection::music)
        .field("startmission", &LevelSelection::startmission)
        .field("mylevelselect", &LevelSelection::mylevelselect)
        .field("missions", &LevelSelection::missions)
        .field("missionHeading", &LevelSelection::missionHeading)
        .field("missionText", &LevelSelection::missionText)
        .field("missionButtons", &LevelSelection::missionButtons)
        .field("missionLoading", &LevelSelection::missionLoading)
        .field("loadingSpot", &LevelSelection::loadingSpot);
    // Each accessor captures k by value, because it is called after the loop variable is gone.
    for (int k = 1; k <= LevelSelection::kLevels; ++k)
        t.property<Ref<SceneObject>>(
            fmt::format("Select{}", k), [k](const LevelSelection& s) { return s.Select[k - 1]; },
            [k](LevelSelection& s, const Ref<SceneObject>& v) { s.Select[k - 1] = v; });
    t.op("RefreshMap", &LevelSelection::RefreshMap)
        .op("btnSelectLevel", &LevelSelection::btnSelectLevel)
        .op("playbutton", &LevelSelection::playbutton)
        .op("btn_back", &LevelSelection::btn_back)
        .op("SelectLeve", &LevelSelection::SelectLeve)
        .routine("LoadLoading", &LevelSelection::LoadLoading)
        .routine("Backtomenu", &LevelSelection::Backtomenu);
}

}  // namespace kestrel
