/*
 * Builds one labelled string from a vehicle it only reads, so two vehicles, or one vehicle before
 * and after a step, can be compared as plain strings. Labels, field order and number format are
 * all part of the result, so changing any of them changes every text stored for comparison.
 */
#pragma once
// Vehicles in tests shown as text, for goldens and comparisons.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "units/vehicle/vehicle.h"

// The vehicle's own fields and the root fields its set-up fills, one a line,
// floats to their last bit.
inline std::string VehicleFieldsText(const Vehicle& v)
{
    std::ostringstream out;
    // Nine significant digits tell any two different finite floats apart: 0.1f prints as
    // 0.100000001. Comparing text is stricter than == for zeros, since -0 and 0 print differently.
    auto real = [](float f) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
        return std::string(text);
    };
    out << "type " << v.typeIndex << "\nforce " << v.forceCode << "\nexperience " << v.experience << "\nside "
        << static_cast<int>(v.side) << "\nposition " << real(v.x) << " " << real(v.y) << " " << real(v.heading)
        << "\nin play " << v.inPlay << "\nimmobilised " << v.immobilised << "\nammunition";
    // Zero counts are printed too, so a number's place in the row tells which ammunition slot it
    // belongs to.
    for (int16_t count : v.ammunition)
        out << " " << count;
    out << "\nreaction delay " << v.reactionDelay << "\naim time " << real(v.aimTime) << "\ndesignation "
        << v.designation << "\nspot level " << v.spotLevel << "\nactive mg " << v.activeMgId << "\nflags"
        << " useMainGun=" << v.useMainGun << " gunDestroyed=" << v.gunDestroyed << " burningWreck=" << v.burningWreck
        << " wrecked=" << v.wrecked << " lostInEarlierBattle=" << v.lostInEarlierBattle << " dugIn=" << v.dugIn
        << " bogged=" << v.bogged << " turretToRest=" << v.turretToRest << " turningWhileMoving="
        << v.turningWhileMoving << " buttonedUp=" << v.buttonedUp << "\nshock " << real(v.gunCrewShock) << " "
        << real(v.driverShock) << "\nsmoke radius " << real(v.smokeRadius) << "\nmg ammunition "
        << int(v.mgAmmo[0]) << " " << int(v.mgAmmo[1]) << " " << int(v.mgAmmo[2]) << "\nmg timers "
        << real(v.mgTimer[0]) << " " << real(v.mgTimer[1]) << " " << real(v.mgTimer[2]) << "\nmg burst interval "
        << real(v.mgBurstInterval) << "\nwreck " << real(v.wreckGunElevation) << " " << real(v.wreckTurretTilt)
        << "\nturret " << real(v.turretBearing) << " step " << real(v.turretTurnStep) << " hold "
        << v.turretHoldTicks << "\napparent kind " << v.apparentKind << " partly identified "
        << v.partlyIdentifiedType << " generic " << v.genericType << "\ncrew figures";
    for (int32_t i = 0; i < kCrewFigurePlaces; ++i)
        out << " " << v.crewFigureTurn[i] << "@" << real(v.crewFigureTurnRate[i]);
    // Only the tick stands for the hit report here.
    out << "\nhit report tick " << v.hitReport.tick << "\n";
    return out.str();
}
