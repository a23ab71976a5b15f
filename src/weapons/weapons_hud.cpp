/*
 * Draws the pilot's read-outs and keeps the missile button in step with the jet in play. update()
 * and onGui() both call find() before they read the jet; it caches the jet, its launchers and its
 * damage components until that jet is gone or inactive. update() then sets the button's
 * visibility, colour and text, while onGui() draws health, ammunition and the empty-gun warning,
 * moving one running y down the screen. Both reach the screen through WeaponsPlatform.
 */
#include "weapons/weapons_hud.h"

#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "weapons/combat_feedback.h"
#include "weapons/damage_manager.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_launcher.h"
#include "weapons/weapons_platform.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

// Hit points below zero show as 0, so -30 of 1000 reads "HP 0 / 1000"; maxHp is printed as given.
std::string WeaponsHud::healthText(int hp, int maxHp) {
    return "HP " + numberText(std::max(hp, 0)) + " / " + numberText(maxHp);
}

std::string WeaponsHud::gunText(int clip, int reserve) {
    return "GUN " + numberText(std::max(clip, 0)) + " / " + numberText(std::max(reserve, 0));
}

std::string WeaponsHud::missileText(int clip, int reserve, bool locked) {
    return "MISSILES " + numberText(std::max(clip, 0)) + " + " + numberText(std::max(reserve, 0)) +
           (locked ? "  LOCK" : "");
}

// The share done is the complement of remaining: 0.6 gives "RELOADING 40%". Clamping keeps the
// figure within 0 to 100, and rounding keeps a float just under 40 from showing as 39.
std::string WeaponsHud::reloadingText(float remaining) {
    const int done = static_cast<int>(std::lround(100.0f * (1.0f - math::clamp01(remaining))));
    return "RELOADING " + numberText(done) + "%";
}

std::string WeaponsHud::buttonText(int missiles, bool locked) {
    // The button keeps its name (the tips say "press MISSILE"); a lock shows beside the count.
    return "MISSILE\n" + std::string(locked ? "LOCKED " : "") + numberText(std::max(missiles, 0));
}

Color WeaponsHud::healthBarColor(float fraction, bool low, double now) const {
    if (!low) return fraction <= 0.25f ? LowHealthColor : HealthColor;
    Color c = LowHealthColor;
    if (BlinkPeriod > 0 && std::fmod(now, static_cast<double>(BlinkPeriod)) >= BlinkPeriod * 0.5) c.a *= 0.25f;
    return c;
}

void WeaponsHud::find() {
    SceneObject* jet = jet_.get();
    if (jet && jet->activeInHierarchy()) return;
    // The level puts one of the two jets away: follow the one that flies.
    jet_.reset();
    // The parts are cleared along with the jet, so nothing of the old one is shown when no active
    // jet turns up.
    gun_.reset();
    rack_.reset();
    damage_.reset();
    feedback_.reset();
    for (SceneObject* o : Scene::current().findObjectsWithTag(PlayerTag)) {
        if (!o->activeInHierarchy()) continue;
        jet_ = o;
        damage_ = o->getComponent<DamageManager>();
        feedback_ = o->getComponent<CombatFeedback>();
        if (auto* wc = o->getComponentInChildren<WeaponController>()) {
            // A negative index means no such launcher: the reference stays empty, and its line or
            // button is not shown.
            if (int i = wc->launcherIndex(false); i >= 0) gun_ = wc->WeaponLists[static_cast<size_t>(i)].get();
            if (int i = wc->launcherIndex(true); i >= 0) rack_ = wc->WeaponLists[static_cast<size_t>(i)].get();
        }
        return;
    }
}

void WeaponsHud::update() {
    find();
    WeaponsPlatform& p = WeaponsPlatform::get();
    WeaponLauncher* r = rack();
    if (SceneObject* b = MissileButton.get()) {
        const bool show = r != nullptr;
        if (b->activeSelf() != show) b->setActive(show);
        if (show) {
            const bool locked = r->lockedTarget() != nullptr;
            // The button counts clip and reserve together: 4 loaded and 20 in reserve show as 24.
            // With none left the empty colour wins over the locked one.
            const int left = r->Ammo + std::max(r->AmmoMax, 0);
            p.setImageColor(*b, left <= 0 ? ButtonEmptyColor : locked ? ButtonLockedColor : ButtonColor);
            if (SceneObject* t = MissileLabel.get()) p.setText(*t, buttonText(left, locked));
        }
    }
}

void WeaponsHud::onGui() {
    // Cleared ahead of the early returns, so warned() is false after a pass that drew nothing.
    warned_ = false;
    if (GUI::hudHidden()) return;
    find();
    if (!jet_) return;
    WeaponsPlatform& p = WeaponsPlatform::get();
    const float k = Screen::fitScale(ReferenceResolution.x, ReferenceResolution.y);
    const Vec2 at = Position * k;
    const float width = Width * k, font = FontSize * k;
    float y = at.y;
    // At k = 1 and FontSize 18 a line is 26 pixels, so with Position.y 212 the ammunition box
    // starts at 212 + 26 + 4 = 242.
    const float line = font + 8 * k;
    if (DamageManager* d = damage_.get()) {
        if (ShowHealth) {
            // Raised to at least 1 because it divides the hit points below.
            const int maxHp = std::max(d->maxHP(), 1);
            const float f = math::clamp01(static_cast<float>(d->HP) / static_cast<float>(maxHp));
            p.fillRect({at.x, y, width, line}, BarBackground);
            const CombatFeedback* fb = feedback_.get();
            p.fillRect({at.x, y, width * f, line}, healthBarColor(f, fb && fb->lowHealth(), Time::time()));
            p.styledLabel({at.x + 8 * k, y + 3 * k, width - 16 * k, line}, healthText(d->HP, d->maxHP()), font,
                          TextColor);
        }
        y += line + 4 * k;  // the ammunition keeps its place with the bar switched off
    }
    if (!ShowAmmo) return;
    const float boxH = line * static_cast<float>((gun() ? 1 : 0) + (rack() ? 1 : 0));
    if (boxH > 0) p.fillRect({at.x, y, width, boxH + 4 * k}, BarBackground);
    y += 2 * k;
    if (WeaponLauncher* g = gun()) {
        // Progress shows only while there is a reserve to load from; with AmmoMax at 0 the plain
        // counts stay up even if Reloading is set.
        const std::string t = g->Reloading && g->AmmoMax > 0 ? reloadingText(g->ReloadingProcess) : gunText(g->Ammo, g->AmmoMax);
        p.styledLabel({at.x + 8 * k, y + 3 * k, width - 16 * k, line}, t, font, TextColor);
        y += line;
        // An empty clip alone does not warn: the reserve must be gone too and InfinityAmmo off.
        if (g->Ammo <= 0 && g->AmmoMax <= 0 && !g->InfinityAmmo) {
            warned_ = true;
            const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
            // On a narrow screen the box shrinks to leave 10 pixels on each side.
            const float w = std::min(sw - 20, 560.0f * k);
            p.fillRect({(sw - w) / 2, sh * 0.5f + 70 * k, w, 34 * k}, BarBackground);
            p.styledLabel({(sw - w) / 2, sh * 0.5f + 72 * k, w, 30 * k}, EmptyHint, font + 2 * k, WarningColor, true);
        }
    }
    if (WeaponLauncher* r = rack()) {
        const bool locked = r->lockedTarget() != nullptr;
        // A lock during a reload shows only in the colour, since the progress text has no LOCK
        // mark.
        const std::string t = r->Reloading && r->AmmoMax > 0 ? "MISSILES " + reloadingText(r->ReloadingProcess)
                                                             : missileText(r->Ammo, r->AmmoMax, locked);
        p.styledLabel({at.x + 8 * k, y + 3 * k, width - 16 * k, line}, t, font, locked ? WarningColor : TextColor);
    }
}

void registerWeaponsHud() {
    ComponentRegistry::add<WeaponsHud>("WeaponsHud")
        .field("PlayerTag", &WeaponsHud::PlayerTag)
        .field("MissileButton", &WeaponsHud::MissileButton)
        .field("MissileLabel", &WeaponsHud::MissileLabel)
        .field("Position", &WeaponsHud::Position)
        .field("Width", &WeaponsHud::Width)
        .field("FontSize", &WeaponsHud::FontSize)
        .field("TextColor", &WeaponsHud::TextColor)
        .field("HealthColor", &WeaponsHud::HealthColor)
        .field("LowHealthColor", &WeaponsHud::LowHealthColor)
        .field("BlinkPeriod", &WeaponsHud::BlinkPeriod)
        .field("BarBackground", &WeaponsHud::BarBackground)
        .field("WarningColor", &WeaponsHud::WarningColor)
        .field("ButtonColor", &WeaponsHud::ButtonColor)
        .field("ButtonLockedColor", &WeaponsHud::ButtonLockedColor)
        .field("ButtonEmptyColor", &WeaponsHud::ButtonEmptyColor)
        .field("EmptyHint", &WeaponsHud::EmptyHint)
        .field("ReferenceResolution", &WeaponsHud::ReferenceResolution)
        .field("ShowHealth", &WeaponsHud::ShowHealth)
        .field("ShowAmmo", &WeaponsHud::ShowAmmo);
}

}  // namespace kestrel
