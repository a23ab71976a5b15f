#pragma once
// The aircraft's hit points. Only the class exists yet, so that the flight
// model can find it on its object; its fields, the "ApplyDamage" and "OnDead"
// messages and the death sequence are built with the weapons and damage work.

#include "platform/core/component.h"

namespace kestrel {

class DamageManager : public Component {};

}  // namespace kestrel
