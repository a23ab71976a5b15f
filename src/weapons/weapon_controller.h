#pragma once
// The aircraft's list of launchers and the selected one. Only the class exists
// yet, so that the flight model can find it on its object; launchers, selection
// and fire requests are built with the weapons work.

#include "platform/core/component.h"

namespace kestrel {

class WeaponController : public Component {};

}  // namespace kestrel
