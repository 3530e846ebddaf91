#pragma once
#include <cstdint>

#include "models/model_unit.h"

// --- The model drawing state: set by the caller just before a builder runs,
// never reset afterwards.
extern const TextureSet* gModelTextureSet;
extern float gModelTurretBearing;     // degrees; crew weapons: the unit's heading
extern float gModelGunElevation;      // degrees, positive raises the muzzle
extern float gModelTurretTilt;        // degrees, a wreck's turret knocked askew
extern float gModelTrackScrollRight;  // track picture lengths, -100..100 (+x side)
extern float gModelTrackScrollLeft;
extern ModelUnit* gModelVehicle;
extern ModelUnit* gModelUnit;
// x min, y min, x max, y max of a vehicle's ground shadow; empty while the
// first value is kNoShadowRect.
extern float gModelShadowRect[4];
constexpr float kNoShadowRect = 9999.0f;

constexpr int32_t kModelSpotIdentified = 4;

// The values of a vehicle that its drawing hands to the model builders.
struct VehicleModelValues {
    int32_t spotLevel = 0;  // for the viewing side
    bool inPlay = true;
    bool knockedOut = false;
    float turretRotation = 0.0f;
    float gunElevation = 0.0f;
    float restingGunElevation = 0.0f;
    float restingTurretTilt = 0.0f;
    float trackTravelRight = 0.0f;
    float trackTravelLeft = 0.0f;
    const TextureSet* textureSets[3] = {};
    ModelUnit* vehicle = nullptr;
};

// Marks the shadow empty and sets every value a vehicle builder reads. Returns
// the texture set chosen: 2 (own type) when fully identified, 1 (partly
// identified type) at spot level 3, else 0 (generic type); the caller takes
// the model from the type of the same index.
int32_t SetVehicleModelState(const VehicleModelValues& vehicle);

// One playback step of n ticks: each track runs 0.44 n times its speed and
// wraps by 100. A turning tracked vehicle runs its outer track faster and
// never runs a track against the direction of travel.
void AdvanceTrackTravel(float& right, float& left, int32_t ticks, float speed, float turnRate, bool tracked);
