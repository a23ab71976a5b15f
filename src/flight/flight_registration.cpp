/*
 * Binds the engine seam, runs the registration of each component family, and registers the flight
 * model itself here. It repeats the calls of registerFlightControlComponents() and adds the
 * spawners and FlightSystem, so a new control family has to be added to both lists.
 */
#include "flight/flight_registration.h"

#include "flight/ai_controller.h"
#include "flight/enemy_spawner.h"
#include "flight/flight_platform.h"
#include "flight/flight_system.h"
#include "flight/flight_view.h"
#include "flight/indicator.h"
#include "flight/player_controller.h"
#include "flight/radar_system.h"
#include "flight/target_indicator.h"
#include "platform/core/registry.h"
#include "weapons/damage_manager.h"
#include "weapons/weapon_controller.h"

namespace kestrel {

void registerFlightComponents() {
    // SpriteName fields ask this seam whether a sprite exists, so it has to be bound before
    // content with such fields is read.
    installFlightEngineAdapter();
    registerSpawnComponents();
    registerPlayerComponents();
    registerCameraComponents();
    registerPilotComponents();
    registerIndicatorComponents();
    registerTargetIndicatorComponents();
    registerRadarComponents();
    // The strings are the names content uses, so they must stay when a member is renamed.
    // DamageManage and WeaponControl are looked up again in start(), which replaces values loaded
    // here, and Mess reaches the body only there. SpeedUp has two overloads; the cast picks the
    // one taking a float, as its bare address would be ambiguous.
    ComponentRegistry::add<FlightSystem>("FlightSystem")
        .field("Speed", &FlightSystem::Speed)
        .field("SpeedMax", &FlightSystem::SpeedMax)
        .field("RotationSpeed", &FlightSystem::RotationSpeed)
        .field("SpeedPitch", &FlightSystem::SpeedPitch)
        .field("SpeedRoll", &FlightSystem::SpeedRoll)
        .field("SpeedYaw", &FlightSystem::SpeedYaw)
        .field("DampingTarget", &FlightSystem::DampingTarget)
        .field("AutoPilot", &FlightSystem::AutoPilot)
        .field("SimpleControl", &FlightSystem::SimpleControl)
        .field("FollowTarget", &FlightSystem::FollowTarget)
        .field("PositionTarget", &FlightSystem::PositionTarget)
        .field("DamageManage", &FlightSystem::DamageManage)
        .field("WeaponControl", &FlightSystem::WeaponControl)
        .field("roll", &FlightSystem::roll)
        .field("pitch", &FlightSystem::pitch)
        .field("yaw", &FlightSystem::yaw)
        .field("LimitAxisControl", &FlightSystem::LimitAxisControl)
        .field("FixedX", &FlightSystem::FixedX)
        .field("FixedY", &FlightSystem::FixedY)
        .field("FixedZ", &FlightSystem::FixedZ)
        .field("Mess", &FlightSystem::Mess)
        .field("DirectVelocity", &FlightSystem::DirectVelocity)
        .field("DampingVelocity", &FlightSystem::DampingVelocity)
        .field("myslider", &FlightSystem::myslider)
        .op("TurnControl", &FlightSystem::TurnControl)
        .op("SpeedUp", static_cast<void (FlightSystem::*)(float)>(&FlightSystem::SpeedUp))
        .op("AdjustSpeed", &FlightSystem::AdjustSpeed);
}

}  // namespace kestrel
