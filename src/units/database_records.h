#pragma once
#include <cstdint>
#include <string_view>

#include "game/database_layout.h"

// The records of the game database, decoded field by field from the loaded
// tables. A record is reached by its type number through the Find functions,
// which answer null for a number outside the table: the caller decides what
// that means, and no read ever goes past a table.

enum WeaponClass : int32_t {
    kWeaponClassNone = 0,
    kWeaponClassRocketLauncher = 1,
    kWeaponClassGun = 2,
    kWeaponClassRapidFireGun = 3,
    kWeaponClassMortar = 4,
    kWeaponClassArtillery = 5,
    kWeaponClassFlamethrower = 6,
    kWeaponClassSniperRifle = 7,
};

enum AmmoKind : int32_t {
    kAmmoHe = 0,
    kAmmoAp = 1,
    kAmmoTungsten = 2,
    kAmmoHeat = 3,
    kAmmoSmoke = 4,
    kAmmoNone = 6,
};

inline constexpr int32_t kAmmoKinds = 5;
inline constexpr int32_t kWeaponNone = dblayout::kWeaponNone;
inline constexpr int32_t kSmallArmsNone = dblayout::kSmallArmsNone;
inline constexpr int32_t kWeaponModelNone = dblayout::kWeaponModelNone;

// A name as stored: a length byte, Windows-1252 characters and a NUL.
struct RecordName {
    uint8_t length = 0;
    char text[48] = {};

    std::string_view View() const { return std::string_view(text, length); }
};

// Months as YYMM, force codes allowed to buy, and the quick-battle weights.
struct Availability {
    int8_t forceCount = 0;
    int32_t forces[5] = {};
    int16_t firstMonth = 0;
    int16_t lastMonth = 0;
    int32_t weights[2] = {};  // buying for the attacker, otherwise
};

struct VehicleType {
    RecordName longName;
    RecordName shortName;
    int16_t weight = 0;  // US tons
    uint8_t crewSize = 0;
    int32_t lookAlikeKind = 0;
    int32_t role = 0;
    int32_t mainWeapon = kWeaponNone;
    uint8_t ammunitionMix = 0;
    int16_t ammunitionLoad = 0;
    int32_t gunOverhang = 0;
    int32_t traverseKind = 0;  // 5: no turret
    int16_t mountDirection = 0;
    int16_t mountArcMinus = 0;
    int32_t hullMgId = kSmallArmsNone;
    int32_t coaxMgId = kSmallArmsNone;
    uint8_t coaxMgCount = 0;
    uint8_t coaxIndependent = 0;
    int32_t externalMgId = kSmallArmsNone;
    uint8_t externalMgCount = 0;
    uint8_t remoteExternalMg = 0;
    uint8_t mgAmmunitionLoad[3] = {};  // by machine-gun class
    int16_t topSpeed = 0;              // miles per hour
    int32_t typeClass = 0;
    int16_t enginePower = 0;           // horsepower
    float groundPressure = 0;          // pounds per square inch
    uint8_t hasTurretArea = 0;
    int32_t armourQuality = 0;
    int16_t plateThickness[3][3] = {};  // [facing][location], mm
    int16_t plateSlope[3][3] = {};      // degrees from the vertical
    int16_t roofArmour[2] = {};
    uint8_t hasPlateHardness = 0;
    int16_t plateHardness[3][3] = {};  // negative: hard-faced
    int32_t spacedArmourKind = 0;
    uint8_t roundedFront = 0;
    int32_t carryCapacity = 0;
    uint8_t passengerPlaces = 0;
    uint8_t hidesPassengers = 0;
    float silhouette = 0;
    uint16_t vehicleFlags = 0;
    int32_t closeDefenceKind = 0;
    Availability availability;
    uint8_t armouredMarker = 0;
    int32_t modelId = 0;
};

struct InfantryType {
    RecordName longName;
    RecordName shortName;
    uint8_t squadFlag = 0;
    uint8_t chargesFlag = 0;
    int8_t headquartersLevel = 0;
    int16_t men = 0;
    int32_t weapon = kWeaponNone;
    uint8_t ammunitionMix = 0;
    int16_t smallArmsCount = 0;
    uint8_t tracksMenByWeapon = 0;
    int32_t smallArms[4] = {};
    int16_t smallArmsMen[4] = {};
    int32_t figureWeaponKind[3] = {};
    int16_t fireInterval = 0;  // 9999: a crewed weapon
    int16_t ammunitionLoad = 0;
    int32_t speedClass = 0;
    int32_t transportClass = 0;
    Availability availability;
    uint16_t movementFlags = 0;
};

struct AmmunitionMix {
    uint8_t apPercent = 0;
    uint8_t smokePercent = 0;
    int32_t tungstenCode = 0;
};

struct WeaponType {
    int32_t weaponClass = kWeaponClassNone;
    float calibre = 0;  // mm
    float shellWeight[kAmmoKinds] = {};     // pounds; 0: no such round
    float muzzleVelocity[kAmmoKinds] = {};  // m/s
    float heatPenetration = 0;              // mm
    float explosiveShare = 0;
    int32_t apRoundKind = 0;  // 5: the anti-armour round is a hollow charge
    uint8_t subCalibreCore = 0;
    int8_t barrels = 0;  // above 1 multiplies fragmentation; any non-zero value is a loud report
    uint8_t mountClass = 0;
    AmmunitionMix mixes[3];
    int16_t aimingClass = 0;  // observers: delay class
    int16_t fireClass = 0;    // observers: response
    uint16_t weaponFlags = 0;
    float minRange = 0;
    float maxRange = 0;
    int16_t soundValue = 0;
    int32_t weaponModel = kWeaponModelNone;
    float modelScale = 0;

    bool LoudReport() const { return barrels != 0; }
};

struct SmallArmsType {
    RecordName name;
    int16_t soundWeight = 0;
    float firepower[10] = {};  // per minute at the range bands
    int16_t maxRange = 0;
    int32_t moveFireClass = 0;
    uint8_t antiAircraft = 0;
};

struct CrewFigurePlace {
    float x = 0, y = 0, z = 0;
    float heading = 0;
    float pivotOffset = 0;
};

struct VehicleModelInfo {
    int16_t engineSound = 0;
    uint8_t hasHatches = 0;
    int8_t crewFigureCount = 0;
    int32_t crewFigurePose[2] = {};
    CrewFigurePlace crewFigurePlace[2];
    float riderPlaceY = 0;
    float riderPlaceZ = 0;
    float rearGunPlaceY = 0;
    int16_t bodyTextures[5] = {};
    int16_t extraTextureCount = 0;
    int16_t extraTextures[12] = {};
};

struct WeaponModelInfo {
    float crewOffset[3] = {};
    int16_t textureCount = 0;
    int16_t textureIds[17] = {};
};

struct FormationMember {
    int32_t kind = 0;  // 0 infantry, 1 vehicle, 2 fortification, 3 aircraft, 4 formation
    int8_t count = 0;
    int16_t type = 0;
};

struct FormationType {
    RecordName name;
    int8_t memberCount = 0;
    FormationMember members[5];
    Availability availability;
};

// Decoding of one record from its bytes (record size bytes at `record`).
VehicleType DecodeVehicleType(const uint8_t* record);
InfantryType DecodeInfantryType(const uint8_t* record);
WeaponType DecodeWeaponType(const uint8_t* record);
SmallArmsType DecodeSmallArmsType(const uint8_t* record);
VehicleModelInfo DecodeVehicleModelInfo(const uint8_t* record);
WeaponModelInfo DecodeWeaponModelInfo(const uint8_t* record);
FormationType DecodeFormationType(const uint8_t* record);

// Records of the loaded database by type number; null outside the table.
const VehicleType* FindVehicleType(int32_t n);
const InfantryType* FindInfantryType(int32_t n);
const WeaponType* FindWeaponType(int32_t n);
const SmallArmsType* FindSmallArmsType(int32_t n);
const VehicleModelInfo* FindVehicleModelInfo(int32_t n);
const WeaponModelInfo* FindWeaponModelInfo(int32_t n);
const FormationType* FindFormationType(int32_t n);

int32_t VehicleTypeCount();
int32_t InfantryTypeCount();
int32_t WeaponTypeCount();
int32_t SmallArmsTypeCount();
int32_t VehicleModelCount();
int32_t WeaponModelCount();
int32_t FormationTypeCount();

// The model index and scale of a crew weapon; weapon 107 (none) has model 24
// at scale 1. False for a number outside the table.
bool WeaponModelOf(int32_t weapon, int32_t* model, float* scale);
