/*
 * Turns combat into three cues for one jet: edge flash, hit marker and warning tone. The shooter's
 * marker timer is set from outside through hitLanded, while update finds damage to the jet itself
 * by comparing its HP with the previous frame's; onGui only draws what those timers hold.
 */
#include "weapons/combat_feedback.h"

#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "weapons/damage_manager.h"

#include <algorithm>

namespace kestrel {

void CombatFeedback::hitLanded(SceneObject* owner) {
    if (!owner) return;
    if (auto* f = owner->getComponent<CombatFeedback>()) f->marker_ = f->MarkerTime;
}

void CombatFeedback::start() {
    if (auto* dm = getComponent<DamageManager>()) lastHP_ = dm->HP;
}

void CombatFeedback::update() {
    const float dt = Time::deltaTime();
    flash_ = FlashTime > 0 ? std::max(0.0f, flash_ - dt / FlashTime) : 0.0f;
    marker_ = std::max(0.0f, marker_ - dt);
    auto* dm = getComponent<DamageManager>();
    if (!dm) return;
    // Healing raises lastHP_ without a flash.
    if (dm->HP < lastHP_) flash_ = 1;
    lastHP_ = dm->HP;
    const int32_t max = dm->maxHP();
    // With a maximum of 300 and a fraction of 0.25, 74 HP is low, 75 is not, and 0 is silent.
    low_ = max > 0 && dm->HP > 0 && static_cast<float>(dm->HP) < LowHealthFraction * static_cast<float>(max);
    const double now = Time::time();
    if (!low_) {
        nextTone_ = now;  // the tone starts at once when health next falls low
        return;
    }
    if (now >= nextTone_) {
        if (!LowHealthTone.empty()) WeaponsPlatform::get().playAtPoint(LowHealthTone, transform().position());
        // Counted from now, so a long frame gives one tone, not a burst.
        nextTone_ = now + LowHealthInterval;
    }
}

void CombatFeedback::onGui() {
    if (GUI::hudHidden()) return;
    WeaponsPlatform& p = WeaponsPlatform::get();
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    const float u = std::max(1.0f, h / 720.0f);
    if (flash_ > 0) {
        // Three bands, strongest at the edge.
        for (int i = 0; i < 3; ++i) {
            const float band = (14 + 12 * i) * u;
            Color c = FlashColor;
            // The bands overlap, so their alphas add up toward the edge; the factors are about
            // 0.53, 0.37 and 0.21.
            c.a *= flash_ * (1.0f - 0.3f * static_cast<float>(i)) / 3.0f * 1.6f;
            p.fillRect({0, 0, w, band}, c);
            p.fillRect({0, h - band, w, band}, c);
            // Shortened by both horizontal bars so corners aren't blended twice.
            p.fillRect({0, band, band, h - 2 * band}, c);
            p.fillRect({w - band, band, band, h - 2 * band}, c);
        }
    }
    if (marker_ > 0) {
        // Four short diagonal strokes round the middle, each a row of small squares.
        const float cx = w * 0.5f, cy = h * 0.5f, inner = 12 * u, outer = 24 * u, dot = 3 * u;
        Color c = MarkerColor;
        // Full strength for the first half, then fading: 0.0625 s left of 0.25 gives half.
        c.a *= std::min(1.0f, marker_ / std::max(MarkerTime, 0.01f) * 2.0f);
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                for (float r = inner; r <= outer; r += dot * 0.7f) {
                    const float d = r * 0.7071f;
                    p.fillRect({cx + sx * d - dot * 0.5f, cy + sy * d - dot * 0.5f, dot, dot}, c);
                }
    }
}

}  // namespace kestrel
