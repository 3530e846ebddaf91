/*
 * Works out how plainly a vehicle shows itself to others and how well its crew sees and hears
 * them. UpdateSpotting runs the base unit's pass, hands the level to the towed unit and passenger,
 * then raises it for emplacements and boats. ComputeSpottedLevel feeds a hearing radius and a
 * silhouette strength to SpreadFiringSignature, and CanSeeUnit puts that question to the target
 * when the crew is buttoned up. AdjustTargeting works the other way, scaling the ranges this
 * vehicle observes with.
 */
#include <cmath>

#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// Puts back what ComputeSpottedLevel moved for its question.
class SpottedLevelGuard {
public:
    SpottedLevelGuard(Vehicle& v, BattleMap* map)
        : v_(v), map_(map), x_(v.x), y_(v.y), waypoints_(v.waypointCount),
          cache_(map != nullptr && map->LosCacheEnabled())
    {
    }
    ~SpottedLevelGuard()
    {
        v_.x = x_;
        v_.y = y_;
        v_.waypointCount = waypoints_;
        if (map_ != nullptr)
            map_->SetLosCacheEnabled(cache_);
    }
    SpottedLevelGuard(const SpottedLevelGuard&) = delete;
    SpottedLevelGuard& operator=(const SpottedLevelGuard&) = delete;

private:
    Vehicle& v_;
    BattleMap* map_;
    float x_;
    float y_;
    int32_t waypoints_;
    bool cache_;
};

// A level is passed on only if it raises the carried unit's own, unless that unit is shown
// elsewhere: then the carrier's level replaces it, even a lower one.
void PassSpotLevel(Vehicle& carrier, Unit* carried, int32_t level)
{
    if (carried == nullptr || (carried->spotLevel >= level && !carried->shownElsewhere))
        return;
    carried->spotLevel = level;
    carried->shownElsewhere = false;
    carried->hiddenFlag = false;
    carried->stateChanged = true;
    carried->contactJitterX = carrier.contactJitterX;
    carried->contactJitterY = carrier.contactJitterY;
}

// Sighting scale of a buttoned-up crew by the target's angle off the turret:
// already spotted, infantry, anything else; columns from 135 degrees down.
constexpr int32_t kAngleBands = 6;
// Lower bounds in falling order, so the first one the angle reaches is its band.
constexpr float kBandFrom[kAngleBands] = {135.0f, 90.0f, 60.0f, 45.0f, 30.0f, 0.0f};
constexpr float kButtonedUpScale[3][kAngleBands] = {
    {0.1f, 0.4f, 0.6f, 1.0f, 1.0f, 1.0f},
    {0.06f, 0.1f, 0.2f, 0.5f, 0.5f, 0.8f},
    {0.05f, 0.4f, 0.6f, 0.6f, 0.8f, 0.8f},
};

// An angle of 100 misses 135 but reaches 90, so row 2 gives 0.4. A negative or NaN angle matches
// no band and gets the last column. The row is not checked and must be 0 to 2.
float ButtonedUpScale(int32_t row, float angle)
{
    for (int32_t band = 0; band < kAngleBands; ++band)
        if (angle >= kBandFrom[band])
            return kButtonedUpScale[row][band];
    return kButtonedUpScale[row][kAngleBands - 1];
}

}  // namespace

float Vehicle::HearingRadius()
{
    if (IsBoat())
        return waypointCount > 0 ? 75.0f : 20.0f;
    // An order still waiting out its delay makes no driving noise; the vehicle is then judged by
    // its turning alone.
    if (waypointCount > 0 && commandDelay == 0.0f) {
        const int32_t move = waypoints[0].moveKind;
        if (move == kMoveMove || move == kMoveFace)
            return 160.0f;
        return move == kMoveFast ? 300.0f : 220.0f;
    }
    if (turnRate != 0.0f)
        return 120.0f;
    if (turretTurnStep != 0.0f)
        return 90.0f;
    return 60.0f;
}

float Vehicle::SignatureStrength()
{
    // The root dampens size: a silhouette of 16 gives 4, or 2 when dug in, so four times the
    // silhouette only doubles the strength.
    const float s = static_cast<float>(std::sqrt(static_cast<double>(Type().silhouette)));
    return dugIn ? s * 0.5f : s;
}

int32_t Vehicle::ComputeSpottedLevel(bool atLastKnown, Unit* observer)
{
    BattleMap* map = Context().CurrentMap();
    // Must come before the position is overwritten. The guard's destructor runs after the return
    // value is computed, so the whole query sees the moved vehicle.
    SpottedLevelGuard guard(*this, map);
    float radius;
    if (atLastKnown) {
        x = falseX;
        y = falseY;
        waypointCount = 0;
        // A pair measured at the real position must not answer for the
        // marker, nor the marker's for the real position later.
        if (map != nullptr)
            map->SetLosCacheEnabled(false);
        radius = 60.0f;
    } else {
        radius = HearingRadius();
    }
    return SpreadFiringSignature(radius, SignatureStrength(), observer);
}

void Vehicle::UpdateSpotting()
{
    const int32_t level = spotLevel;
    const bool marker = shownElsewhere;
    const bool lost = hiddenFlag;
    Unit::UpdateSpotting();
    // Taken before the promotion below, so those aboard get the level the base update reached, not
    // the carrier's raised one.
    int32_t passed = spotLevel;
    if (passed > kSpotSeen && (towedUnit != nullptr || passenger != nullptr) && Type().hidesPassengers != 0)
        passed = kSpotSeen;
    PassSpotLevel(*this, towedUnit, passed);
    PassSpotLevel(*this, passenger, passed);
    // A fixed emplacement or a boat once seen leaves little doubt what it is.
    // The level is asked first: it is nearly always settled.
    const bool seen = spotLevel == kSpotSeen;
    if ((seen || spotLevel == kSpotClassKnown) && IsCasemate()) {
        spotLevel = kSpotIdentified;
        gUnitStateChanged = true;
    } else if (seen && IsBoat()) {
        // With fog setting 2 a boat stops at its class; an emplacement is identified under any
        // setting.
        spotLevel = Context().FogOfWar() == 2 ? kSpotClassKnown : kSpotIdentified;
        gUnitStateChanged = true;
    }
    // Compared with the values on entry, so both the base update and the promotion count as a
    // change.
    if (spotLevel != level || shownElsewhere != marker || hiddenFlag != lost) {
        RecordMotorSound(speed != 0.0f || turnRate != 0.0f ? 1 : 0);
        gUnitStateChanged = true;
    }
}

// A clear trace settles it for an open crew. A buttoned-up one, outside a casemate and during the
// action phase with fog on, must also get at least kSpotSeen from the target's own calculation.
bool Vehicle::CanSeeUnit(Unit* other)
{
    if (!TraceSightToUnit(other, nullptr))
        return false;
    UnitServices& services = Context();
    if (buttonedUp && !IsCasemate() && services.ActionPhaseRunning() && services.FogOfWar() != 0)
        return other->ComputeSpottedLevel(false, this) >= kSpotSeen;
    return true;
}

void Vehicle::AdjustTargeting(Unit* observed, float& sightRange, float& hearingRange)
{
    Unit::AdjustTargeting(observed, sightRange, hearingRange);
    const float a = BearingToPoint(observed->x, observed->y, true, true);
    const bool current = observed == target;
    const bool casemate = IsCasemate();
    const float embrasure = static_cast<float>(Type().mountDirection);
    // Zero sight range here is final, since the later steps only multiply. A casemate with the
    // target inside its arc goes on to the support weapon branch.
    if (casemate && a > embrasure) {
        sightRange = 0.0f;
        hearingRange = hearingRange * 0.2f;
    } else if (buttonedUp && !casemate) {
        hearingRange = hearingRange * 0.2f;
        if (!current) {
            // Being spotted already outranks being infantry when the row is chosen.
            const int32_t row = observed->spotLevel >= kSpotSeen && observed->IsSpotted() ? 0
                                : observed->IsInfantry()                                  ? 1
                                                                                          : 2;
            sightRange = sightRange * ButtonedUpScale(row, a);
        }
    } else if (casemate || IsSupportWeapon()) {
        hearingRange = hearingRange * 0.9f;
        if (auto* vehicle = dynamic_cast<Vehicle*>(observed)) {
            // The sixfold range is withheld only if the vehicle is dug in, its countdown has run
            // out and it stands in concealing terrain, all three together.
            if (!(vehicle->dugIn && vehicle->countdown <= 0 && vehicle->IsInConcealingTerrain(true)))
                sightRange = sightRange * 6.0f;
        } else if (observed->IsInfantry()) {
            if (!observed->IsInConcealingTerrain(false))
                sightRange = sightRange * (observed->IsHiding() ? 1.5f : 3.0f);
        } else {
            sightRange = sightRange * 6.0f;
        }
    } else {
        hearingRange = hearingRange * 0.9f;
        if (!current) {
            if (a >= 135.0f)
                sightRange = sightRange * 0.4f;
            else if (a >= 70.0f)
                sightRange = sightRange * 0.7f;
        }
    }

    // The crew's own motion: engine noise and a shaking view.
    if (waypointCount > 0) {
        const int32_t move = waypoints[0].moveKind;
        hearingRange = hearingRange * (move == kMoveMove || move == kMoveFace ? 0.9f
                                       : move == kMoveFast                     ? 0.5f
                                                                                   : 0.8f);
    }
    if (speed != 0.0f) {
        // Measured against what the ground allows, not against this tick's
        // order and acceleration limits, which leave little over the speed.
        const float full = EstimatedSpeed();
        float r = full > 0.0f ? std::fabs(speed) / full : 1.0f;
        // Written as a negation so that NaN also ends up as 1.
        if (!(r <= 1.0f))
            r = 1.0f;
        int32_t crew = MenRemaining();
        // Without this floor an empty crew would fall through to 0.6, the mildest loss.
        if (crew < 1)
            crew = 1;
        // The share of sight lost at full speed, larger for smaller crews. Two men at half speed
        // keep 1 - 0.5 * 0.8 = 0.6 of the range.
        const float steadiness = crew == 1 ? 0.9f : crew == 2 ? 0.8f : crew == 3 ? 0.7f : 0.6f;
        sightRange = sightRange * (1.0f - r * steadiness);
    }
}

// The observer's trace fills v, which a quadratic turns into a share of the base figure; the
// conditions then multiply. At rest with v = 1 the result is about 2481, and light 2 plus hull
// down cut it to about 893.
float Vehicle::ThreatTo(Unit* observer)
{
    float v = 0.0f;
    if (observer == nullptr || !observer->TraceSightToUnit(this, &v))
        return 0.0f;
    float d = speed != 0.0f || (heightAboveGround > 0.0f && heightAboveGround < 1.0f) ? 4250.0f : 2500.0f;
    d = d * (1.709f * v * v - 0.7614f * v + 0.04469f);
    const int32_t light = Context().LightCondition();
    if (light == 2)
        d = d * 0.6f;
    else if (light == 1)
        d = d * 0.75f;
    if (IsHullDownFrom(observer))
        d = d * 0.6f;
    if (IsCasemate())
        d = d * 0.65f;
    return d;
}
