/*
 * Holds the shared values that model builders read while drawing, and works out gun recoil and
 * track movement. SetVehicleModelState overwrites the globals from one vehicle's values, so it
 * must run before that vehicle's builder. AdvanceTrackTravel keeps no state here: it updates the
 * caller's two travel values, which later come back as track scroll.
 */
#include "models/model_state.h"

#include <algorithm>

const TextureSet* gModelTextureSet = nullptr;
float gModelTurretBearing = 0.0f;
float gModelGunElevation = 0.0f;
float gModelTurretTilt = 0.0f;
float gModelTrackScrollRight = 0.0f;
float gModelTrackScrollLeft = 0.0f;
ModelUnit* gModelVehicle = nullptr;
// Not touched by SetVehicleModelState; it keeps its value from one vehicle to the next.
ModelUnit* gModelUnit = nullptr;
float gModelShadowRect[4] = {kNoShadowRect, 0.0f, 0.0f, 0.0f};

float GunRecoilFactor(float firingTimer)
{
    // Timer 1.75 gives 0.5, 2.25 the full 1, and 2.375 is back to 0.5.
    const float t = firingTimer - 1.25f;
    if (!(t > 0.0f))
        return 0.0f;
    // A flamethrower's 4.5 s timer would drive the fast part far below zero.
    return std::clamp(t < 1.0f ? t : 5.0f - 4.0f * t, 0.0f, 1.0f);
}

int32_t SetVehicleModelState(const VehicleModelValues& v)
{
    gModelShadowRect[0] = kNoShadowRect;
    const int32_t level = v.spotLevel;
    const int32_t set = level >= kModelSpotIdentified ? 2 : level == 3 ? 1 : 0;
    gModelTextureSet = v.textureSets[set];
    // Level 2 already shows the real turret and gun angles, though still with generic set 0.
    const bool seen = level >= 2;
    gModelTurretBearing = seen ? v.turretRotation : 0.0f;
    gModelGunElevation = !seen ? 0.0f : v.inPlay ? v.gunElevation : v.restingGunElevation;
    gModelTurretTilt = !v.inPlay && v.knockedOut && seen ? v.restingTurretTilt : 0.0f;
    gModelVehicle = v.vehicle;
    gModelTrackScrollRight = v.trackTravelRight;
    gModelTrackScrollLeft = v.trackTravelLeft;
    return set;
}

namespace {

float Wrapped(float travel)
{
    // Wraps only once, so a single step must not exceed 100; 103 becomes 3.
    if (travel > 100.0f)
        return travel - 100.0f;
    if (travel < -100.0f)
        return travel + 100.0f;
    return travel;
}

// A track may not run against the vehicle's direction of travel; a vehicle
// turning on the spot counts as going forward.
float WithTravel(float trackSpeed, float speed)
{
    return (trackSpeed > 0.0f && speed < 0.0f) || (trackSpeed < 0.0f && speed >= 0.0f) ? 0.0f : trackSpeed;
}

}  // namespace

void AdvanceTrackTravel(float& right, float& left, int32_t ticks, float speed, float turnRate, bool tracked)
{
    float sR = speed;
    float sL = speed;
    if (tracked && turnRate != 0.0f) {
        // At speed 1 and turn rate 10, right gets 3.2 and left, at -1.2, is held at 0.
        sR = WithTravel(speed + 0.22f * turnRate, speed);
        sL = WithTravel(speed - 0.22f * turnRate, speed);
    }
    const float step = 0.44f * static_cast<float>(ticks);
    right = Wrapped(right + step * sR);
    left = Wrapped(left + step * sL);
}
