/*
 * Gives the numbers that turn a table, a row and a field into a byte position: a row starts at its
 * number times the record size, and a field lies at its offset from there. The enum indexes both
 * size arrays, and one nested namespace per table holds its offsets. The offsets carry no type, so
 * a reader must know each field's width.
 */
#pragma once
#include <cstdint>

// The byte layout of the game database: seven tables of fixed-size records,
// little-endian inside, shipped as big-endian length-prefixed chunks. The
// loader, the record readers and the build-time packer all take their
// offsets from here, so the three can never disagree.
namespace dblayout {

// The values index kRecordSize and kTableRows, so the order here and in both arrays must change
// together. An initializer left out of either array would be zero without a compile error.
enum Table : int32_t {
    kTableVehicles = 0,
    kTableInfantry,
    kTableWeapons,
    kTableSmallArms,
    kTableVehicleModels,
    kTableWeaponModels,
    kTableFormations,
    kTableCount
};

// A record must reach past its last field: a vehicle's model id at 256 has the last four of 260
// bytes.
inline constexpr int32_t kRecordSize[kTableCount] = {260, 156, 116, 84, 100, 48, 152};

// Rows the program addresses by number exist in every table of this size.
inline constexpr int32_t kTableRows[kTableCount] = {227, 243, 108, 34, 99, 25, 129};

// Rows with a fixed meaning.
inline constexpr int32_t kWeaponNone = 107;
// These rows run from 95 to 105 without a gap, except the close-defence smoke row at 42, which a
// range test over the run would miss.
inline constexpr int32_t kWeaponSpecial = 95;
inline constexpr int32_t kWeaponCloseDefenceSmoke = 42;
inline constexpr int32_t kWeaponCloseDefence = 96;
inline constexpr int32_t kWeaponAntiTankItem1 = 97;
inline constexpr int32_t kWeaponAntiTankItem2 = 98;
inline constexpr int32_t kWeaponGrenades = 99;
inline constexpr int32_t kWeaponGrenadeBundle = 100;
inline constexpr int32_t kWeaponCharge = 101;
inline constexpr int32_t kWeaponShapedCharge = 102;
inline constexpr int32_t kWeaponAircraftBomb = 103;
inline constexpr int32_t kWeaponAircraftRocket = 104;
inline constexpr int32_t kWeaponAircraftCannon = 105;
// The none rows are the last of their tables: 33 of 34 small arms, 24 of 25 weapon models and,
// above, 107 of 108 weapons. An appended row would come after them.
inline constexpr int32_t kSmallArmsNone = 33;
inline constexpr int32_t kWeaponModelNone = 24;
// Rows 222 to 226 close the vehicle table of 227, as the template infantry at 242 closes its table
// of 243.
inline constexpr int32_t kReferenceVehicle = 226;
inline constexpr int32_t kGenericCasemate = 222;
inline constexpr int32_t kGenericSoftVehicle = 223;
inline constexpr int32_t kGenericLightArmour = 224;
inline constexpr int32_t kGenericTank = 225;
inline constexpr int32_t kTemplateInfantry = 242;
inline constexpr int32_t kCrewBaseUs = 40;
inline constexpr int32_t kCrewBaseBritish = 105;
inline constexpr int32_t kCrewBaseGerman = 204;
inline constexpr int32_t kCrewSizes = 8;
// Repeats the row count that kTableRows holds for kTableVehicleModels, so a change to one needs
// the other.
inline constexpr int32_t kVehicleModels = 99;
inline constexpr int32_t kLookAlikeKinds = 40;

namespace vehicle {
inline constexpr int32_t kLongName = 0, kLongNameSize = 35;
inline constexpr int32_t kShortName = 35, kShortNameSize = 19;
inline constexpr int32_t kWeight = 54;
inline constexpr int32_t kCrewSize = 56;
inline constexpr int32_t kLookAlikeKind = 60;
inline constexpr int32_t kRole = 64;
inline constexpr int32_t kMainWeapon = 68;
inline constexpr int32_t kAmmunitionMix = 72;
inline constexpr int32_t kAmmunitionLoad = 74;
inline constexpr int32_t kGunOverhang = 76;
inline constexpr int32_t kTraverseKind = 80;
inline constexpr int32_t kMountDirection = 84;
inline constexpr int32_t kMountArcMinus = 86;
inline constexpr int32_t kHullMgId = 88;
inline constexpr int32_t kCoaxMgId = 92;
inline constexpr int32_t kCoaxMgCount = 96;
inline constexpr int32_t kCoaxIndependent = 97;
inline constexpr int32_t kExternalMgId = 100;
inline constexpr int32_t kExternalMgCount = 104;
inline constexpr int32_t kRemoteExternalMg = 105;
inline constexpr int32_t kMgAmmunitionLoad = 106;  // three bytes, by machine-gun class
inline constexpr int32_t kTopSpeed = 110;
inline constexpr int32_t kTypeClass = 112;
inline constexpr int32_t kEnginePower = 116;
inline constexpr int32_t kGroundPressure = 120;
inline constexpr int32_t kHasTurretArea = 124;
inline constexpr int32_t kArmourQuality = 128;
// Facing 2, location 1 gives 132 + 24 + 4 = 160. Three facings of three locations fill 36 bytes
// and end where the roof armour starts.
inline constexpr int32_t kPlates = 132;  // (thickness, slope) at 132 + 12 facing + 4 location
inline constexpr int32_t kRoofArmour = 168;
inline constexpr int32_t kHasPlateHardness = 172;
// The entry is 3 * facing + location, two bytes each: facing 2, location 1 is entry 7, at 174 + 14
// = 188. The ninth short ends at 192, where the next field begins.
inline constexpr int32_t kPlateHardness = 174;  // nine shorts, facing-major
inline constexpr int32_t kSpacedArmourKind = 192;
inline constexpr int32_t kRoundedFront = 196;
inline constexpr int32_t kCarryCapacity = 200;
inline constexpr int32_t kPassengerPlaces = 204;
inline constexpr int32_t kHidesPassengers = 205;
inline constexpr int32_t kSilhouette = 208;
inline constexpr int32_t kVehicleFlags = 212;
inline constexpr int32_t kCloseDefenceKind = 216;
inline constexpr int32_t kForceCount = 220;
// Four slots of four bytes fill 224 to 239, so a fifth, as infantry and formations have, would run
// into the first month.
inline constexpr int32_t kForces = 224, kForceSlots = 4;
inline constexpr int32_t kFirstMonth = 240;
inline constexpr int32_t kLastMonth = 242;
inline constexpr int32_t kArmouredMarker = 244;
inline constexpr int32_t kPurchaseWeights = 248;
inline constexpr int32_t kModelId = 256;
}  // namespace vehicle

namespace infantry {
inline constexpr int32_t kLongName = 0, kLongNameSize = 32;
inline constexpr int32_t kShortName = 32, kShortNameSize = 18;
inline constexpr int32_t kSquadFlag = 50;
inline constexpr int32_t kChargesFlag = 51;
inline constexpr int32_t kHeadquartersLevel = 52;
inline constexpr int32_t kMen = 54;
inline constexpr int32_t kWeapon = 56;
inline constexpr int32_t kAmmunitionMix = 60;
inline constexpr int32_t kSmallArmsCount = 62;
inline constexpr int32_t kTracksMenByWeapon = 64;
inline constexpr int32_t kSmallArms = 68;
// Runs parallel to kSmallArms with slots half as wide: slot 2 has its weapon at 68 + 8 = 76 and
// its men at 84 + 4 = 88.
inline constexpr int32_t kSmallArmsMen = 84;
inline constexpr int32_t kSmallArmsSlots = 4;
inline constexpr int32_t kFigureWeaponKind = 92;
inline constexpr int32_t kFigureSlots = 3;
inline constexpr int32_t kFireInterval = 104;
inline constexpr int32_t kAmmunitionLoad = 106;
inline constexpr int32_t kSpeedClass = 108;
inline constexpr int32_t kTransportClass = 112;
inline constexpr int32_t kForceCount = 116;
inline constexpr int32_t kForces = 120, kForceSlots = 5;
inline constexpr int32_t kFirstMonth = 140;
inline constexpr int32_t kLastMonth = 142;
inline constexpr int32_t kPurchaseWeights = 144;
inline constexpr int32_t kMovementFlags = 152;
}  // namespace infantry

namespace weapon {
inline constexpr int32_t kClass = 0;
inline constexpr int32_t kCalibre = 4;
inline constexpr int32_t kShellWeight = 8;       // five floats by ammunition kind
// Ammunition kinds lie four bytes apart in both float arrays: kind 3 has its velocity at 28 + 12 =
// 40 and its shell weight at 8 + 12 = 20.
inline constexpr int32_t kMuzzleVelocity = 28;   // five floats by ammunition kind
inline constexpr int32_t kHeatPenetration = 48;
inline constexpr int32_t kExplosiveShare = 52;
inline constexpr int32_t kApRoundKind = 56;
inline constexpr int32_t kSubCalibreCore = 60;
inline constexpr int32_t kBarrels = 61;
inline constexpr int32_t kMountClass = 62;
inline constexpr int32_t kMixes = 64, kMixSize = 8, kMixCount = 3;
inline constexpr int32_t kAimingClass = 88;
inline constexpr int32_t kFireClass = 90;
inline constexpr int32_t kFlags = 92;
inline constexpr int32_t kMinRange = 96;
inline constexpr int32_t kMaxRange = 100;
inline constexpr int32_t kSound = 104;
inline constexpr int32_t kModel = 108;
inline constexpr int32_t kModelScale = 112;
}  // namespace weapon

namespace smallarms {
inline constexpr int32_t kName = 14, kNameSize = 12;
inline constexpr int32_t kSoundWeight = 26;
inline constexpr int32_t kFirepower = 28, kBands = 10;
inline constexpr int32_t kMaxRange = 72;
inline constexpr int32_t kMoveFireClass = 76;
inline constexpr int32_t kAntiAircraft = 80;
}  // namespace smallarms

namespace vehiclemodel {
inline constexpr int32_t kEngineSound = 0;
inline constexpr int32_t kHasHatches = 2;
inline constexpr int32_t kCrewFigureCount = 3;
inline constexpr int32_t kCrewFigurePose = 4;     // two ints
// The second block starts 20 bytes on, at 32, and ends at 52, where the rider's place begins.
inline constexpr int32_t kCrewFigurePlace = 12;   // two blocks of five floats
inline constexpr int32_t kCrewPositions = 2;
inline constexpr int32_t kRiderPlaceY = 52;
inline constexpr int32_t kRiderPlaceZ = 56;
inline constexpr int32_t kRearGunPlaceY = 60;
inline constexpr int32_t kBodyTextures = 64, kBodyTextureCount = 5;
inline constexpr int32_t kExtraTextureCount = 74;
inline constexpr int32_t kExtraTextures = 76, kExtraTextureSlots = 12;
}  // namespace vehiclemodel

namespace weaponmodel {
inline constexpr int32_t kCrewOffset = 0;   // three floats
inline constexpr int32_t kTextureCount = 12;
// Seventeen slots of two bytes from 14 end at 48, the full record, so another slot needs a larger
// kRecordSize entry.
inline constexpr int32_t kTextures = 14, kTextureSlots = 17;
}  // namespace weaponmodel

namespace formation {
inline constexpr int32_t kName = 0, kNameSize = 48;
inline constexpr int32_t kForceCount = 48;
inline constexpr int32_t kForces = 52, kForceSlots = 5;
inline constexpr int32_t kMemberCount = 72;
// Member 4 starts at 76 + 32 = 108 and ends at 116; the bytes from there to the first month at 140
// have no offset here.
inline constexpr int32_t kMembers = 76, kMemberSize = 8, kMemberSlots = 5;
inline constexpr int32_t kFirstMonth = 140;
inline constexpr int32_t kLastMonth = 142;
inline constexpr int32_t kPurchaseWeights = 144;
}  // namespace formation

}  // namespace dblayout
