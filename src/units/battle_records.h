#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/spare_blocks.h"

class Unit;

// What the action phase records for the replay. The units fill these
// records; the battle owns the lists, resolves the effects and streams the
// events.
enum BattleEventKind : int8_t {
    kBattleEventUnitState = 0,
    kBattleEventShot = 1,
    kBattleEventSound = 2,
    kBattleEventFire = 3,
    kBattleEventFeatureDestroyed = 4,
    kBattleEventSmokeStart = 5,
    kBattleEventSmokeEnd = 6,
    kBattleEventGroundObjectAdd = 7,
    kBattleEventGroundObjectRemove = 8,
    kBattleEventGroundObjectReveal = 9,
    kBattleEventFeatureDamage = 10,
    kBattleEventVehicleHit = 11,
    kBattleEventSmokeChange = 12,
};
inline constexpr int32_t kBattleEventKinds = 13;

// One weapon's animation as a state event carries it.
struct WeaponAnimationRecord {
    int32_t state = 0;
    int32_t code = 0;
    int32_t duration = 0;  // milliseconds
};

// The body of a unit-state event.
struct UnitStateRecord {
    Unit* unit = nullptr;
    int32_t presence = 0;  // 1 in play, 2 out of play, 0 comes back
    Unit* target = nullptr;
    float elevation = 0.0f;
    float heading = 0.0f;
    float speed = 0.0f;
    float turnRate = 0.0f;
    float stress = 0.0f;
    float heightAboveGround = 0.0f;
    float falseX = 0.0f, falseY = 0.0f;
    int8_t jitterX = 0, jitterY = 0;
    float areaX = 0.0f, areaY = 0.0f;
    int16_t aimTime = 0;          // tenths of a second
    int16_t gunElevation = 0;     // 1/200 degree
    int16_t elevationGoal = 0;
    int16_t ammunition[5] = {};
    // Flag bits.
    uint8_t casualties = 0;
    bool reloading = false;
    uint8_t spotLevel = 0;
    uint8_t offMapState = 0;
    bool keepTarget = false;
    bool shownElsewhere = false;
    bool hiddenFlag = false;
    bool hiding = false;
    bool knockedOut = false;
    bool immobilised = false;
    bool areaFire = false;
    bool areaFireVariant = false;
    bool vehicleKnockedOut = false;
    bool gunDestroyed = false;
    // Carrier links (riding, towing) and the infantry's third link.
    Unit* carrierLinks[2] = {};
    Unit* thirdLink = nullptr;
    WeaponAnimationRecord weapons[3];
    // What the classes add: per-man bytes or the turret values.
    uint8_t perMan[4] = {};
    uint8_t infantryFlags[2] = {};
    float turretBearing = 0.0f;
    float turretValue = 0.0f;
    uint8_t vehicleBytes[3] = {};
    uint8_t classFlags = 0;
    uint8_t aircraftState = 0;
};

struct ShotRecord {
    Unit* shooter = nullptr;
    Unit* target = nullptr;
    float endX = 0.0f, endY = 0.0f, endZ = 0.0f;
    float burstSize = 0.0f;
    float muzzleHeight = 0.0f;
    int32_t flightTicks = 0;
    int16_t effectType = 0;
    bool raisedImpact = false;
    bool noImpactCloud = false;
    bool treeBurstCloud = false;
    bool alwaysVisible = false;
};

struct SoundRecord {
    int16_t soundNumber = 0;
    int16_t soundKind = 0;
    bool looping = false;
    Unit* soundUnit = nullptr;
    float sidePoints[2][3] = {};
    bool audible[2] = {};
    float loudness = 0.0f;
};

struct SmokeRecord {
    int32_t startTick = 0;
    int32_t remainingTicks = 0;
    float smokeSize = 0.0f;
};

struct GroundObjectRecord {
    float objectSize = 0.0f;
    float objectAngle = 0.0f;
    float objectOffset = 0.0f;
    bool changesTerrain = false;
};

struct FeatureDamageRecord {
    float damage = 0.0f;
    uint8_t featureState = 0;
};

struct VehicleHitRecord {
    Unit* hitUnit = nullptr;
    int32_t hitKind = 0;
    int32_t hitFacing = 0;
    int32_t hitCrew = 0;
    uint8_t outcome[8] = {};  // bytes 1..7 used
};

// One recorded event: the head common to all kinds and the body of its kind.
// The record holds every body so that no kind needs a cast.
class BattleEvent : public BaseObject {
public:
    // A phase records tens of thousands of events and frees them all: their
    // storage is kept for the next ones.
    static void* operator new(size_t size) { return SpareBlocks<sizeof(BattleEvent)>::Take(size); }
    static void operator delete(void* event, size_t size) { SpareBlocks<sizeof(BattleEvent)>::Give(event, size); }

    BattleEventKind kind = kBattleEventUnitState;
    int16_t tick = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;

    UnitStateRecord state;
    ShotRecord shot;
    SoundRecord sound;
    SmokeRecord smoke;
    GroundObjectRecord groundObject;
    FeatureDamageRecord featureDamage;
    VehicleHitRecord vehicleHit;
};

// A shot's effect, resolved by the battle at its due tick.
class ScheduledEffect : public BaseObject {
public:
    BattleEvent* shotEvent = nullptr;
    int32_t dueTick = 0;
    int32_t effectKind = 0;  // weapon class; 0 small arms, 8 other explosives
    int32_t weapon = 0;
    int32_t ammoKind = 0;
    float value = 0.0f;
    int32_t valueOut = 0;
    float sourcePoint[3] = {};
    float impactPoint[3] = {};
    float scatterX = 0.0f, scatterY = 0.0f;
    Unit* hitUnit = nullptr;
    Unit* sourceUnit = nullptr;
    Unit* targetUnit = nullptr;
    uint8_t sideByte = 0;
    bool treeBurst = false;
    bool softenExposure = false;
    bool doubleRadius = false;
    bool directFlag = false;
    int32_t reservedValue = 0;
    bool smokeStart = false;
};
