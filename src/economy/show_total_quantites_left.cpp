/*
 * Turns the wallet's totals into text once a frame and hands them to the widgets by position: 0 to
 * 8 coins, 9 bullets, 10 missiles, 11 to 19 diamonds. fieldNames(), texts() and the pointer list
 * in registerEconomyComponents() share that order, so a widget added or moved must change in all
 * three and in the index tests of update().
 */
#include "economy/show_total_quantites_left.h"

#include "economy/economy_platform.h"
#include "economy/wallet.h"

#include <fmt/format.h>

namespace kestrel {

const std::array<const char*, ShowTotalQuantitesLeft::kTextCount>& ShowTotalQuantitesLeft::fieldNames() {
    static const std::array<const char*, kTextCount> names = {
        "TotalScore",    "TotalScore1",   "TotalScore2",   "TotalScore3",   "TotalScore4",
        "TotalScore5",   "TotalScore6",   "TotalScore7",   "TotalScore8",   "TotalBullets",
        "TotalMissiles", "TotalDiamond",  "TotalDiamond1", "TotalDiamond2", "TotalDiamond3",
        "TotalDiamond4", "TotalDiamond5", "TotalDiamond6", "TotalDiamond7", "TotalDiamond8"};
    return names;
}

// Returns pointers to the members themselves, not copies, so they are valid only while this
// component lives.
std::array<Ref<Text>*, ShowTotalQuantitesLeft::kTextCount> ShowTotalQuantitesLeft::texts() {
    return {&TotalScore,    &TotalScore1,   &TotalScore2,   &TotalScore3,   &TotalScore4,
            &TotalScore5,   &TotalScore6,   &TotalScore7,   &TotalScore8,   &TotalBullets,
            &TotalMissiles, &TotalDiamond,  &TotalDiamond1, &TotalDiamond2, &TotalDiamond3,
            &TotalDiamond4, &TotalDiamond5, &TotalDiamond6, &TotalDiamond7, &TotalDiamond8};
}

void ShowTotalQuantitesLeft::start() {
    auto t = texts();
    for (int i = 0; i < kTextCount; ++i)
        if (!*t[i])
            Log::error(fmt::format("ShowTotalQuantitesLeft on \"{}\": {} is not set", object().path(), fieldNames()[i]));
}

void ShowTotalQuantitesLeft::update() {
    // Plain decimal, a minus sign when negative, no grouping.
    const std::string coins = std::to_string(economy::coins());
    // What the player will fly with: the jet's own stock while none is stored.
    const std::string bullets = std::to_string(economy::stock("Bullets"));
    const std::string missiles = std::to_string(economy::stock("Missiles"));
    // Diamonds have no jet stock to fall back on, so a stored 0 is shown as 0.
    const std::string diamonds = std::to_string(EconomyPlatform::get().getInt("diamond"));
    auto t = texts();
    for (int i = 0; i < kTextCount; ++i) {
        Text* text = t[i]->get();
        if (!text) continue;
        // The 9 is the number of coin texts: TotalScore8 is index 8 and TotalBullets follows it.
        text->text = i < 9 ? coins : i == 9 ? bullets : i == 10 ? missiles : diamonds;
    }
}

}  // namespace kestrel
