#pragma once
// The level-progress record over eight stored integers.
//
// Instance() makes a fresh record and loads it from the store on every call, so a
// save through it writes back, for the keys it did not change, exactly what the
// store held a moment before ("score" is changed by the wallet meanwhile; a record
// kept across calls would write an old coin balance back). Every property write
// saves all eight keys and flushes the store.
//
//   int level = Preferences::Instance()->Level;
//   Preferences::Instance()->LevelUnlock = Preferences::Instance()->LevelUnlock + 1;

#include "platform/core/component.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {

class Preferences;

// A stored integer of the record: reads its field, a write stores the field and saves.
class PrefProperty {
public:
    PrefProperty(Preferences& owner, int32_t& field) : owner_(owner), field_(field) {}
    PrefProperty(const PrefProperty&) = delete;
    operator int32_t() const { return field_; }
    int32_t get() const { return field_; }
    PrefProperty& operator=(int32_t value);
    PrefProperty& operator=(const PrefProperty& other) { return *this = other.get(); }

private:
    Preferences& owner_;
    int32_t& field_;
};

class Preferences : public Component {
public:
    Preferences() = default;
    Preferences(const Preferences&) = delete;

    // A record loaded from the store at the moment of the call. The class-wide slot
    // keeps only the latest; a caller holding an older one keeps it alive.
    static std::shared_ptr<Preferences> Instance();

    void Load();
    // Writes the eight keys in load order, then flushes the store.
    void Save();
    // Erases every key of the store (not only these eight), flushes, reloads.
    void Reset();

    int32_t _level = 1;
    int32_t _levelUnlock = 1;
    int32_t _score = 0;
    int32_t _rateUs = 1;
    int32_t _SwordSelected = 1;
    int32_t _Sword1Unlock = 0;
    int32_t _Sword2Unlock = 0;
    int32_t _control = 1;

    PrefProperty Level{*this, _level};
    PrefProperty LevelUnlock{*this, _levelUnlock};
    PrefProperty Score{*this, _score};
    PrefProperty RateUs{*this, _rateUs};
    PrefProperty SwordSelected{*this, _SwordSelected};
    PrefProperty Sword1Unlock{*this, _Sword1Unlock};
    PrefProperty Sword2Unlock{*this, _Sword2Unlock};
    PrefProperty Control{*this, _control};

    // The latest record. Never destroyed: a record is a component, and at exit the
    // table its weak handles live in may be gone before a static slot would be.
    static std::shared_ptr<Preferences>& _instance;
};

// The mark of a won level, beside the record: "won<level>" holds 1 once the level's
// result panel was reached (the level map shows it). Never reset but by Reset().
std::string wonLevelKey(int level);

}  // namespace kestrel
