#pragma once
// Copies the four stored totals into twenty text widgets every frame: "score"
// into the nine coin texts, "Bullets" and "Missiles" into one each, and
// "diamond" into the nine diamond texts, each read afresh from the store as the
// plain decimal number ("-20", never "1,000").
//
// Every one of the twenty should be set; one left empty is reported once at
// start, naming the object and the field, and skipped (so is a text whose
// object was destroyed since).
//
// Cost: four store reads and twenty short string assignments a frame.

#include "platform/core/core.h"
#include "platform/ui/widgets.h"

#include <array>

namespace kestrel {

class ShowTotalQuantitesLeft : public Component {
public:
    Ref<Text> TotalScore, TotalScore1, TotalScore2, TotalScore3, TotalScore4, TotalScore5, TotalScore6,
        TotalScore7, TotalScore8;
    Ref<Text> TotalBullets;
    Ref<Text> TotalMissiles;
    Ref<Text> TotalDiamond, TotalDiamond1, TotalDiamond2, TotalDiamond3, TotalDiamond4, TotalDiamond5,
        TotalDiamond6, TotalDiamond7, TotalDiamond8;

    void start() override;
    void update() override;

    static constexpr int kTextCount = 20;
    // Field names in declared order.
    static const std::array<const char*, kTextCount>& fieldNames();
    // The twenty fields in declared order.
    std::array<Ref<Text>*, kTextCount> texts();
};

}  // namespace kestrel
