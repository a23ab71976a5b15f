#include "economy/show_total_quantites_left.h"

#include "platform/store/pref_store.h"

#include <fmt/format.h>

namespace kestrel {

namespace {

// Field values set from code need no path lookups.
class NoPaths final : public FieldContext {
public:
    SceneObject* findObject(std::string_view) override { return nullptr; }
};

// The first component on `o` whose type (or a base) has a "text" field.
std::pair<Component*, const FieldInfo*> findTextWidget(const SceneObject& o) {
    for (const auto& c : o.components()) {
        if (!c || c->destroying()) continue;
        if (const FieldInfo* f = c->type().field("text")) return {c.get(), f};
    }
    return {nullptr, nullptr};
}

}  // namespace

ShowTotalQuantitesLeft::ShowTotalQuantitesLeft(const ShowTotalQuantitesLeft& other)
    : Component(other),
      TotalScore(other.TotalScore), TotalScore1(other.TotalScore1), TotalScore2(other.TotalScore2),
      TotalScore3(other.TotalScore3), TotalScore4(other.TotalScore4), TotalScore5(other.TotalScore5),
      TotalScore6(other.TotalScore6), TotalScore7(other.TotalScore7), TotalScore8(other.TotalScore8),
      TotalBullets(other.TotalBullets), TotalMissiles(other.TotalMissiles),
      TotalDiamond(other.TotalDiamond), TotalDiamond1(other.TotalDiamond1), TotalDiamond2(other.TotalDiamond2),
      TotalDiamond3(other.TotalDiamond3), TotalDiamond4(other.TotalDiamond4), TotalDiamond5(other.TotalDiamond5),
      TotalDiamond6(other.TotalDiamond6), TotalDiamond7(other.TotalDiamond7), TotalDiamond8(other.TotalDiamond8) {}

const std::array<const char*, ShowTotalQuantitesLeft::kTextCount>& ShowTotalQuantitesLeft::fieldNames() {
    static const std::array<const char*, kTextCount> names = {
        "TotalScore",    "TotalScore1",   "TotalScore2",   "TotalScore3",   "TotalScore4",
        "TotalScore5",   "TotalScore6",   "TotalScore7",   "TotalScore8",   "TotalBullets",
        "TotalMissiles", "TotalDiamond",  "TotalDiamond1", "TotalDiamond2", "TotalDiamond3",
        "TotalDiamond4", "TotalDiamond5", "TotalDiamond6", "TotalDiamond7", "TotalDiamond8"};
    return names;
}

std::array<Ref<SceneObject>*, ShowTotalQuantitesLeft::kTextCount> ShowTotalQuantitesLeft::targets() {
    return {&TotalScore,    &TotalScore1,   &TotalScore2,   &TotalScore3,   &TotalScore4,
            &TotalScore5,   &TotalScore6,   &TotalScore7,   &TotalScore8,   &TotalBullets,
            &TotalMissiles, &TotalDiamond,  &TotalDiamond1, &TotalDiamond2, &TotalDiamond3,
            &TotalDiamond4, &TotalDiamond5, &TotalDiamond6, &TotalDiamond7, &TotalDiamond8};
}

void ShowTotalQuantitesLeft::start() {
    auto t = targets();
    for (int i = 0; i < kTextCount; ++i) {
        SceneObject* o = t[i]->get();
        if (!o) {
            Log::error(fmt::format("ShowTotalQuantitesLeft on \"{}\": {} is not set", object().path(), fieldNames()[i]));
            continue;
        }
        if (!findTextWidget(*o).first)
            Log::error(fmt::format("ShowTotalQuantitesLeft on \"{}\": {}: \"{}\" has no text", object().path(),
                                   fieldNames()[i], o->path()));
    }
}

void ShowTotalQuantitesLeft::write(Slot& slot, const Ref<SceneObject>& target, const Json& text) {
    SceneObject* o = target.get();
    if (!o) return;
    if (!(slot.target == o) || (!slot.widget && !slot.refused)) {
        auto [widget, field] = findTextWidget(*o);
        slot.target = o;
        slot.widget = widget;
        slot.field = field;
        slot.refused = false;
    }
    Component* w = slot.widget.get();
    if (!w || !slot.field) return;
    NoPaths ctx;
    try {
        slot.field->set(*w, text, ctx);
    } catch (const FieldError&) {
        // A "text" field that is not a text: reported once, skipped from now on.
        Log::error(fmt::format("ShowTotalQuantitesLeft on \"{}\": \"{}\" has a text field that takes no text",
                               object().path(), o->path()));
        slot.widget.reset();
        slot.field = nullptr;
        slot.refused = true;
    }
}

void ShowTotalQuantitesLeft::update() {
    // Plain decimal, a minus sign when negative, no grouping.
    const Json coins = std::to_string(PrefStore::GetInt("score"));
    const Json bullets = std::to_string(PrefStore::GetInt("Bullets"));
    const Json missiles = std::to_string(PrefStore::GetInt("Missiles"));
    const Json diamonds = std::to_string(PrefStore::GetInt("diamond"));
    auto t = targets();
    for (int i = 0; i < kTextCount; ++i) {
        const Json& text = i < 9 ? coins : i == 9 ? bullets : i == 10 ? missiles : diamonds;
        write(slots_[i], *t[i], text);
    }
}

std::string ShowTotalQuantitesLeft::shownText(const SceneObject* target) {
    if (!target) return {};
    auto [widget, field] = findTextWidget(*target);
    if (!widget) return {};
    Json j = field->get(*widget);
    return j.is_string() ? j.get<std::string>() : std::string();
}

}  // namespace kestrel
