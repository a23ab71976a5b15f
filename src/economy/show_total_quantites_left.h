#pragma once
// Copies the four stored totals into up to twenty text widgets every frame:
// "score" into the nine coin texts, "Bullets" and "Missiles" into one each, and
// "diamond" into the nine diamond texts, each read afresh from the store as the
// plain decimal number ("-20", never "1,000").
//
// A text field names the object that carries the text widget. The widget is
// reached through the registry: the first component on that object whose type
// has a "text" field (the UI's Text) takes the number, so this display needs no
// compile-time tie to the widget toolkit. Every one of the twenty should be set;
// one left empty, or pointing at an object without a text, is reported once at
// start (naming the object and the field) and skipped.
//
// Cost: four store reads and twenty short field writes a frame; the widget and
// its field are looked up once and again only when the widget is gone.

#include "platform/core/core.h"

#include <array>
#include <cstdint>
#include <string>

namespace kestrel {

class ShowTotalQuantitesLeft : public Component {
public:
    Ref<SceneObject> TotalScore, TotalScore1, TotalScore2, TotalScore3, TotalScore4, TotalScore5, TotalScore6,
        TotalScore7, TotalScore8;
    Ref<SceneObject> TotalBullets;
    Ref<SceneObject> TotalMissiles;
    Ref<SceneObject> TotalDiamond, TotalDiamond1, TotalDiamond2, TotalDiamond3, TotalDiamond4, TotalDiamond5,
        TotalDiamond6, TotalDiamond7, TotalDiamond8;

    ShowTotalQuantitesLeft() = default;
    ShowTotalQuantitesLeft(const ShowTotalQuantitesLeft& other);

    void start() override;
    void update() override;

    // The text now shown by the widget on `target` ("" when it has none).
    static std::string shownText(const SceneObject* target);

    static constexpr int kTextCount = 20;
    // Field names in declared order.
    static const std::array<const char*, kTextCount>& fieldNames();

private:
    struct Slot {
        Ref<SceneObject> target;  // the object the widget was found on
        Ref<Component> widget;
        const FieldInfo* field = nullptr;
        bool refused = false;  // its "text" field would not take a text
    };
    std::array<Ref<SceneObject>*, kTextCount> targets();
    void write(Slot& slot, const Ref<SceneObject>& target, const Json& text);

    std::array<Slot, kTextCount> slots_{};
};

}  // namespace kestrel
