#include <cmath>

#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "units/database_records.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr double kRadians = 3.14159265358979323846 / 180.0;
constexpr float kTick = 0.025f;
constexpr int32_t kNoTurret = 5;
// Degrees a second by traverse kind 0..4.
constexpr int32_t kTraverseKinds = 5;
constexpr float kTraverseRates[kTraverseKinds] = {6.0f, 8.0f, 14.0f, 24.0f, 45.0f};

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float TerrainTraverseFactor(int32_t terrainType)
{
    switch (terrainType) {
    case 13:
    case 21:
        return 0.6f;
    case 14:
    case 15:
    case 22:
    case 23:
        return 0.5f;
    case 28:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
        return 0.4f;
    default:
        return 1.0f;
    }
}

float Vehicle::TurretBearing() const
{
    float v = heading + turretBearing;
    if (v < 0.0f)
        v += static_cast<float>((TruncateToInt32(-v / 360.0f) + 1) * 360);
    else if (v >= 360.0f)
        v -= static_cast<float>(TruncateToInt32(v / 360.0f) * 360);
    return v;
}

float Vehicle::TurretTraverseRate()
{
    if (gunDestroyed)
        return 0.0f;
    const VehicleType& t = Type();
    float rate;
    if (t.traverseKind >= 0 && t.traverseKind < kTraverseKinds)
        rate = kTraverseRates[t.traverseKind];
    else if (t.traverseKind != kNoTurret)
        rate = 6.0f;
    else if (!HasGun(false))
        rate = 35.0f;
    else
        rate = MainWeaponClass() == kWeaponClassRapidFireGun ? 24.0f : 5.0f;
    if (t.gunOverhang != 0) {
        // A long barrel swung into trees or walls is held back.
        const double reach = t.gunOverhang == 1 ? 6.0 : 4.0;
        const double b = TurretBearing() * kRadians;
        const float px = x + static_cast<float>(reach * std::cos(b));
        const float py = y + static_cast<float>(reach * std::sin(b));
        rate = rate * TerrainTraverseFactor(Context().TerrainTypeAt(px, py));
    }
    return rate * kTick;
}

void Vehicle::PointTurretAt(float px, float py)
{
    float b = AngleOfVector(px - x, py - y) - heading;
    if (b <= -180.0f)
        b += 360.0f;
    else if (b > 180.0f)
        b -= 360.0f;
    turretBearing = b;
    gUnitStateChanged = true;
}

void Vehicle::TraverseTowardBearing(float px, float py)
{
    const float T = TurretBearing();
    const float r = TurretTraverseRate();
    // One bearing of the point for both arcs and the direction of the step.
    const float bearing = AngleOfVector(px - x, py - y);
    const float off = HeadingOffset(T, bearing, true);
    if (off <= r) {
        if (!(off <= 0.03f))
            PointTurretAt(px, py);
        if (turretTurnStep != 0.0f) {
            turretTurnStep = 0.0f;
            gUnitStateChanged = true;
        }
        return;
    }
    const float diff = T - bearing;
    float step = r;
    if (diff < -180.0f || (diff > 0.0f && diff <= 180.0f))
        step = -r;
    const VehicleType& t = Type();
    const int32_t forward = t.mountDirection;
    const int32_t back = t.mountArcMinus;
    if (!HasTurret() && (std::abs(forward) >= 90 || std::abs(back) >= 90) && diff != 0.0f) {
        // A wide mount swings across the hull axis in front, or behind for
        // a rear-facing gun, never through the hull.
        const bool pointSide = HeadingOffset(heading, bearing, false) < 0.0f;
        const bool gunSide = turretBearing > 0.0f;
        if (pointSide != gunSide) {
            const bool positive = forward >= 0 ? pointSide : !pointSide;
            step = positive ? std::fabs(r) : -std::fabs(r);
        }
    }
    const float next = turretBearing + step;
    const float fwd = static_cast<float>(forward);
    const float bck = static_cast<float>(back);
    bool accepted;
    if (forward == 0)
        accepted = true;
    else if (forward > 0)
        accepted = -bck <= next && next <= fwd;
    else
        accepted = next >= bck + 180.0f || next <= -180.0f - fwd;
    const float value = accepted ? step : 0.0f;
    if (value != turretTurnStep)
        gUnitStateChanged = true;
    turretTurnStep = value;
}

bool Vehicle::GunBearsOnPoint(float px, float py)
{
    if (!(reloadCountdown >= 0.0f && reloadCountdown < 0.5f) || !useMainGun || Type().mainWeapon == kWeaponNone)
        return false;
    if (HasTurret())
        return IsPointInArc(TurretBearing(), 5.0f, px, py);
    return MountArcCovers(px, py, turnRate != 0.0f);
}

float Vehicle::TiltAtTurret()
{
    ApplyGroundTilt(false);
    if (pitch == 0.0f && roll == 0.0f)
        return 0.0f;
    float t = turretBearing;
    if (t > 180.0f)
        t -= 360.0f;
    else if (t < -180.0f)
        t += 360.0f;
    if (t >= 0.0f && t <= 90.0f)
        return Lerp(-pitch, -roll, t / 90.0f);
    if (t > 90.0f)
        return Lerp(-roll, pitch, (t - 90.0f) / 90.0f);
    if (t >= -90.0f)
        return Lerp(-pitch, roll, -t / 90.0f);
    return Lerp(roll, pitch, (-t - 90.0f) / 90.0f);
}
