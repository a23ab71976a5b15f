/*
 * Moves the progress record between the store and its plain fields. Load() and Save() must cover
 * the same set of values, because a save writes all of them. The coin balance goes through the
 * economy functions instead of a key of its own here.
 */
#include "gameplay/preferences.h"

#include "economy/wallet.h"
#include "platform/core/log.h"
#include "platform/store/pref_store.h"

#include <fmt/format.h>

namespace kestrel {

std::shared_ptr<Preferences>& Preferences::_instance = *new std::shared_ptr<Preferences>();

PrefProperty& PrefProperty::operator=(int32_t value) {
    // The field must be set first, as Save() reads the new value from it.
    field_ = value;
    owner_.Save();
    return *this;
}

std::shared_ptr<Preferences> Preferences::Instance() {
    auto record = std::make_shared<Preferences>();
    record->Load();
    _instance = record;
    return record;
}

void Preferences::Load() {
    PrefStore& s = PrefStore::get();
    _level = s.getInt("level", 1);
    _levelUnlock = s.getInt("levelUnlock", 1);
    // Level 1 is always open: a damaged or hand-edited store below that would lock every level.
    if (_levelUnlock < 1) {
        // Instance() loads on every call, so the last bad value is remembered and not logged again
        // while it stays the same.
        static int told = 1;
        if (told != _levelUnlock)
            Log::error(fmt::format("Preferences: stored levelUnlock {} is below 1; level 1 is open", _levelUnlock));
        told = _levelUnlock;
        _levelUnlock = 1;
    }
    _score = economy::coins();
    _rateUs = s.getInt("rateUs", 1);
    _control = s.getInt("control", 1);
    _SwordSelected = s.getInt("swordSelected", 1);
    _Sword1Unlock = s.getInt("sword1Unlock", 0);
    _Sword2Unlock = s.getInt("sword2Unlock", 0);
}

void Preferences::Save() {
    PrefStore& s = PrefStore::get();
    s.setInt("level", _level);
    s.setInt("levelUnlock", _levelUnlock);
    economy::setCoins(_score);
    s.setInt("rateUs", _rateUs);
    s.setInt("control", _control);
    s.setInt("swordSelected", _SwordSelected);
    s.setInt("sword1Unlock", _Sword1Unlock);
    s.setInt("sword2Unlock", _Sword2Unlock);
    s.save();
}

void Preferences::Reset() {
    PrefStore& s = PrefStore::get();
    s.deleteAll();
    s.save();
    // Without reloading, the fields would keep the erased values and the next save would write
    // them back.
    Load();
}

std::string wonLevelKey(int level) { return "won" + std::to_string(level); }

}  // namespace kestrel
