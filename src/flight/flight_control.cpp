/*
 * Binds the engine seam, then runs each control family's own registration; the flight model and
 * the spawners are absent here and come with registerFlightComponents() instead.
 */
#include "flight/flight_control.h"

#include "flight/ai_controller.h"
#include "flight/flight_view.h"
#include "flight/indicator.h"
#include "flight/player_controller.h"
#include "flight/radar_system.h"
#include "flight/target_indicator.h"

namespace kestrel {

void registerFlightControlComponents() {
    installFlightEngineAdapter();
    registerPlayerComponents();
    registerCameraComponents();
    registerPilotComponents();
    registerIndicatorComponents();
    registerTargetIndicatorComponents();
    registerRadarComponents();
}

}  // namespace kestrel
