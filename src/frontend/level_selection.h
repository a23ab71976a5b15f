#pragma once
// The level map: 24 buttons in three chapters of eight (1–8, 9–16, 17–24).
//
// Which buttons can be pressed is worked out when the scene starts (and by
// RefreshMap): level k opens when k <= the stored highest unlocked level U, or
// when a chapter grant covers it — a reached-level mark "level10" … "level24"
// opens its chapter up to that level, and with `multipleLocks` so does the
// stored level L, as do the lock pictures of levels 9 and 17 when set. Picking a
// level stores it as the level to play and shows its marker.
//
// Won levels carry a "won" badge (a child of their button): a level counts as won
// once its result panel was reached ("won<N>" = 1 in the store, written by the
// game), or when it lies below the highest unlocked level, which only a completed
// level raises (stores from before the mark). The mission-start panel names the
// picked level and shows its own mission text (`missions`, the briefing's texts).
//
// Content may give fewer than 24 buttons, pictures or markers, and the store may
// hold any level: every index is checked, a missing one is skipped (and the
// shortfall logged once at start).

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/ui/sprite.h"
#include "platform/ui/widgets.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class LevelSelection : public Component {
public:
    static constexpr int kLevels = 24;

    std::shared_ptr<AudioClip> BtnClickClip;
    std::vector<Ref<Button>> levels;  // index 0 is level 1; each has a child "lock" with an Image
    std::shared_ptr<Sprite> lockSprite;
    bool multipleLocks = false;
    std::vector<std::shared_ptr<Sprite>> multipleLockSprite;  // one per level
    Ref<SceneObject> music;
    Ref<SceneObject> startmission;  // the mission-start panel; carries an Animator
    int mylevelselect = 0;          // the level picked here; 0 until one is
    std::vector<std::string> missions;  // mission text per level, index 0 for level 1
    Ref<Text> missionHeading;           // on the mission-start panel: "Level N", and "won"
    Ref<Text> missionText;              // on the mission-start panel: the level's mission
    // PLAY on the mission-start panel hides its buttons (they have done their part: the
    // level is loading) and shows the loading row in their place, the busy indicator turning
    // over its spot, so it covers neither the panel's buttons nor the level buttons.
    std::vector<Ref<SceneObject>> missionButtons;
    Ref<SceneObject> missionLoading;
    Ref<SceneObject> loadingSpot;
    std::array<Ref<SceneObject>, kLevels> Select;  // content names them Select1 … Select24

    static inline Ref<LevelSelection> instance;

    void start() override;
    void update() override;

    void RefreshMap();
    void btnSelectLevel(int levelNum);
    void playbutton();
    void btn_back();
    void SelectLeve();
    // Shows the platform's busy indicator, large. The splash calls it too.
    static void startDialog();

    // Whether level k's button can be pressed now (false for k outside the map).
    bool unlocked(int k) const;
    // Whether level k has been won (see above; false for k outside the map).
    static bool won(int k);

private:
    friend void registerLevelSelectionComponents();
    Routine LoadLoading();
    Routine Backtomenu();

    void begin();
    void applyLockRule();

    bool leaving_ = false;  // PLAY or BACK was pressed: the screen is on its way out
    void unlock(int k);
    Button* button(int k) const;
    Image* lockImage(int k) const;

    Ref<Component> srcBtnClick;  // the click's sound source, the latest: every start and refresh adds one
};

void registerLevelSelectionComponents();

}  // namespace kestrel
