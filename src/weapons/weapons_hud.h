#pragma once
// What the pilot must read at a glance, drawn in the immediate-mode GUI pass (so a
// panel that hides the game's GUI hides it too):
//   - health as a bar and a number ("HP 850 / 1000"), under the counters; the bar
//     blinks while the jet's CombatFeedback says its health is low;
//   - the gun's clip and reserve ("GUN 60 / 600"), "RELOADING 40%" while it reloads;
//   - the rack's missiles ("MISSILES 4 + 20"), "LOCK" while it holds one;
//   - with the gun dry and nothing in reserve, a warning in the middle that says how
//     to get rounds (EmptyHint).
// It follows the active jet tagged PlayerTag, and keeps the on-screen MISSILE
// button (MissileButton, its text MissileLabel) shown only on a jet that carries a
// rack, its text and colour telling the missiles left and the lock.

#include "platform/core/core.h"

#include <string>

namespace kestrel {

class CombatFeedback;
class DamageManager;
class WeaponLauncher;

class WeaponsHud : public Component {
public:
    std::string PlayerTag = "Player";
    Ref<SceneObject> MissileButton;  // shown while the jet carries a rack
    Ref<SceneObject> MissileLabel;   // its text
    Vec2 Position{8, 212};           // GUI pixels: top-left of the read-outs
    float Width = 298;               // of the health bar
    float FontSize = 18;
    Color TextColor{1, 1, 1, 1};
    Color HealthColor{0.3f, 0.9f, 0.4f, 0.95f};
    Color LowHealthColor{1, 0.3f, 0.2f, 0.95f};  // at a quarter or below
    float BlinkPeriod = 0.5f;  // seconds: one bright and one dim half while health is low
    Color BarBackground{0, 0, 0, 0.5f};
    Color WarningColor{1, 0.35f, 0.25f, 1};
    Color ButtonColor{0.25f, 0.45f, 0.75f, 0.88f};
    Color ButtonLockedColor{0.85f, 0.2f, 0.15f, 0.92f};
    Color ButtonEmptyColor{0.35f, 0.35f, 0.38f, 0.7f};
    std::string EmptyHint = "OUT OF ROUNDS: pause (II) for +500 bullets";
    // Position, Width and FontSize are pixels of this screen size, scaled with the screen as
    // the retained UI is (the counters above grow on a large screen); (0, 0): plain pixels.
    Vec2 ReferenceResolution{1280, 720};
    bool ShowHealth = true;
    bool ShowAmmo = true;  // the gun and missile lines and the empty-gun warning

    void update() override;
    void onGui() override;

    // Read-out texts.
    static std::string healthText(int hp, int maxHp);
    static std::string gunText(int clip, int reserve);
    static std::string missileText(int clip, int reserve, bool locked);
    static std::string reloadingText(float remaining);  // remaining: 1 down to 0
    static std::string buttonText(int missiles, bool locked);
    // The health bar's colour: normal, low, or (low, in the dim half of a blink) faded.
    Color healthBarColor(float fraction, bool low, double now) const;

    // What the last frame found: the jet's launchers and hit points.
    WeaponLauncher* gun() const { return gun_.get(); }
    WeaponLauncher* rack() const { return rack_.get(); }
    // True when the last GUI pass drew the empty-gun warning.
    bool warned() const { return warned_; }

private:
    void find();
    Ref<SceneObject> jet_;
    Ref<WeaponLauncher> gun_, rack_;
    Ref<DamageManager> damage_;
    Ref<CombatFeedback> feedback_;
    bool warned_ = false;
};

void registerWeaponsHud();

}  // namespace kestrel
