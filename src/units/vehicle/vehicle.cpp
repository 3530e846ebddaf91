/*
 * Sets up a vehicle from its type record and answers the questions that hang on that record:
 * class, armour, weapons, textures, worth as an air target. Type() returns the remembered record
 * while type index and database generation match, and otherwise falls to LookUpType, which
 * refreshes that memory; weapon classes are kept likewise in a small table shared by the vehicles.
 * Questions with an identification mode go through EffectiveVehicleType, so an enemy is answered
 * for the type it believes it sees. InitFromType must store the type index before anything reads
 * the record.
 */
#include "units/vehicle/vehicle.h"

#include <algorithm>

#include "foundation/random.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/force_codes.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kTypeClassHalfTrack = 2;
constexpr int32_t kTypeClassTracked = 4;
constexpr int32_t kTypeClassBoat = 5;
constexpr int32_t kTypeClassCasemate = 6;
constexpr int32_t kNoTurret = 5;
constexpr uint16_t kFlagAlliedPaint = 0x1000;
constexpr uint16_t kFlagKeepsForce = 0x2000;
constexpr int32_t kDesignationLetter = 'V';

// The vehicle force of each nationality (German, US, British, Canadian,
// Polish, French).
constexpr int32_t kVehicleForces[6] = {9, 2, 5, 13, 16, 18};
// Part textures below identification, by nationality.
constexpr int32_t kNationalPartTextures[6] = {2, 10, 15, 25, 15, 22};

// A weapon's class by its record, kept until the tables change: the gun
// questions ask it of the same few weapons thousands of times a tick.
struct WeaponClassMemo {
    bool valid = false;
    int32_t weapon = 0;
    uint32_t generation = 0;
    int32_t weaponClass = kWeaponClassNone;
};
// Weapons whose numbers differ by a multiple of 32 share a place and push each other out: 5 and 37
// both land in place 5. That costs a new lookup, not a wrong answer, as the weapon number is
// compared too.
constexpr size_t kWeaponClassMemos = 32;
WeaponClassMemo gWeaponClassMemos[kWeaponClassMemos];

}  // namespace

int32_t KeptWeaponClass(int32_t weapon)
{
    if (weapon == kWeaponNone)
        return kWeaponClassNone;
    WeaponClassMemo& memo = gWeaponClassMemos[static_cast<uint32_t>(weapon) % kWeaponClassMemos];
    // The valid flag is needed because a blank entry holds weapon 0 and generation 0, which would
    // otherwise pass for a kept answer about weapon 0.
    if (memo.valid && memo.weapon == weapon && memo.generation == gGameDatabaseGeneration)
        return memo.weaponClass;
    const WeaponType* type = FindWeaponType(weapon);
    // An unknown weapon is kept as having no class, so asking again does not repeat the failed
    // lookup until the generation changes.
    const int32_t weaponClass = type != nullptr ? type->weaponClass : kWeaponClassNone;
    memo = WeaponClassMemo{true, weapon, gGameDatabaseGeneration, weaponClass};
    return weaponClass;
}

namespace {

// The camouflage picture of a type on the battle's ground.
int32_t CamouflagePicture(const VehicleType& type, int32_t groundCondition)
{
    // Each paint scheme has three pictures in a row: the base, base + 1 for ground 3 to 5 and
    // above 8, base + 2 for the snow grounds 6 to 8. A tracked type with the flag on ground 4 gets
    // 4023 + 1 = 4024. The flag does not count for classes up to the half-track.
    int32_t base = type.typeClass <= kTypeClassHalfTrack ? 4026 : 4020;
    if (type.typeClass > kTypeClassHalfTrack && (type.vehicleFlags & kFlagAlliedPaint) != 0)
        base = 4023;
    if (groundCondition >= 6 && groundCondition <= 8)
        return base + 2;
    return groundCondition >= 3 ? base + 1 : base;
}

}  // namespace

Vehicle::Vehicle()
{
    kind = kUnitKindVehicle;
    // Lets the base class reach the vehicle's own machine-gun ammunition through its member.
    extraAmmunition_ = mgAmmo;
    wreckGunElevation = static_cast<float>(-6 - RandomInt(6));
    wreckTurretTilt = static_cast<float>(5 + RandomInt(4));
    if (RandomInt(2) == 0)
        wreckTurretTilt = -wreckTurretTilt;
    hitReport.tick = -1;
    Set(0.0f, 0.0f, 0.0f, 0.25f, 0.25f, 0.1f);
    for (int32_t i = kCrewFigurePlaces - 1; i >= 0; --i) {
        crewFigureTurn[i] = RandomInt(10000);
        crewFigureTurnRate[i] = RandomFloat(1.3f) + 0.5f;
    }
}

void Vehicle::InitFromType(int32_t type, int32_t force, int32_t newExperience, float px, float py, float newHeading)
{
    // Comes first because Type() looks the record up by this index; read earlier, it would give
    // the previous type's record.
    typeIndex = type;
    useMainGun = false;
    turningWhileMoving = false;
    passenger = nullptr;
    towedUnit = nullptr;
    gunCrewShock = 0.0f;
    driverShock = 0.0f;
    const VehicleType& t = Type();
    const float fraction = RandomFraction();
    // A fraction of 0.5 and a silhouette of 1.2 give 2.5 x 0.5 x 2.0 = 2.5.
    smokeRadius = static_cast<float>((fraction + 2.0) * 0.5 * (t.silhouette + 0.8));
    turretTurnStep = 0.0f;
    burningWreck = dugIn = bogged = gunDestroyed = false;
    closeDefenceTimer = 0;
    turretBearing = t.mountDirection < 0 ? 180.0f : 0.0f;
    // Unless the type keeps the force it was given, the force becomes the vehicle force of the
    // same nationality: nationality 1 gives 2. A nationality outside the table takes the first
    // entry, 9. This must precede PlaceUnit, which receives the result.
    if ((t.vehicleFlags & kFlagKeepsForce) == 0) {
        const int32_t nationality = NationalityOfForce(force);
        force = nationality >= 0 && nationality < 6 ? kVehicleForces[nationality] : kVehicleForces[0];
    }
    PlaceUnit(px, py, newHeading, force, newExperience);
    buttonedUp = IsCasemate();
    // Without set-up the vehicle is placed and its hatches set, but the apparent kind, machine-gun
    // timers and cull box are left alone, and a casemate is not immobilised here.
    if (noSetup)
        return;
    if (IsCasemate())
        immobilised = true;
    PickApparentKind();
    for (int32_t i = kVehicleMgClasses - 1; i >= 0; --i)
        mgTimer[i] = RandomFloat(1.0f);
    AdjustCullBox();
}

void Vehicle::AdjustCullBox()
{
    const int32_t model = Type().modelId;
    // Differs from the constructor's box only in the fifth value, 0.5 for 0.25.
    if (model == 6 || model == 46)
        Set(0.0f, 0.0f, 0.0f, 0.25f, 0.5f, 0.1f);
}

// --- Type queries

const VehicleType& Vehicle::LookUpType() const
{
    // Static, so the reference handed out for an unknown index stays valid after the call. This
    // blank record is not remembered, so each such question searches the table again.
    static const VehicleType kNoType;
    // The override is returned before the memo is touched, so the memo only ever holds records of
    // the database.
    if (typeOverride != nullptr)
        return *typeOverride;
    const VehicleType* type = FindVehicleType(typeIndex);
    if (type == nullptr)
        return kNoType;
    typeMemo_ = type;
    typeMemoIndex_ = typeIndex;
    typeMemoGeneration_ = gGameDatabaseGeneration;
    return *type;
}

const VehicleType& Vehicle::EffectiveVehicleType(int32_t mode)
{
    if (mode == 0)
        return Type();
    // Any mode other than 0 and 1 is judged by what the viewing side knows.
    const int32_t level = mode == 1 ? spotLevel : SpotLevelForViewer(false);
    if (level >= kSpotIdentified)
        return Type();
    const VehicleType* shown = FindVehicleType(level == kSpotClassKnown ? partlyIdentifiedType : genericType);
    return shown != nullptr ? *shown : Type();
}

bool Vehicle::IsCasemate() const { return Type().typeClass == kTypeClassCasemate; }

bool Vehicle::IsBoat() const { return Type().typeClass == kTypeClassBoat; }

bool Vehicle::HasTurret() const { return Type().traverseKind != kNoTurret; }

int32_t Vehicle::RoofOpenness(int32_t mode)
{
    const VehicleType& t = EffectiveVehicleType(mode);
    // Counts the roof plates without thickness: plates of 10 and 0 give 1.
    return (t.roofArmour[0] > 0 ? 0 : 1) + (t.roofArmour[1] > 0 ? 0 : 1);
}

bool Vehicle::IsArmoured(int32_t mode)
{
    // The front lower hull is the armour test.
    return EffectiveVehicleType(mode).plateThickness[0][2] > 0;
}

bool Vehicle::HasWeapon(int32_t mode) { return EffectiveVehicleType(mode).mainWeapon != kWeaponNone; }

bool Vehicle::HasGun(bool includeMortars)
{
    const int32_t weapon = Type().mainWeapon;
    if (weapon == kWeaponNone)
        return false;
    const int32_t weaponClass = KeptWeaponClass(weapon);
    return weaponClass == kWeaponClassGun || weaponClass == kWeaponClassRapidFireGun ||
           (weaponClass == kWeaponClassMortar && includeMortars);
}

bool Vehicle::HasHatches(uint8_t* buttonedUpOut)
{
    // Written before any return, so the caller learns the hatch state even when the answer is
    // false.
    if (buttonedUpOut != nullptr)
        *buttonedUpOut = buttonedUp ? 1 : 0;
    // A crew that has lost men cannot man the hatches it would need.
    if (buttonedUp && casualties > 0 && casualties + 1 > Type().externalMgCount)
        return false;
    const VehicleModelInfo* model = FindVehicleModelInfo(Type().modelId);
    return model != nullptr && model->hasHatches != 0;
}

int32_t Vehicle::MarkerClass()
{
    if (IsCasemate())
        return 8;
    return Type().armouredMarker != 0 ? 4 : 9;
}

// --- Slot entries

int32_t Vehicle::MovementClass()
{
    const int32_t typeClass = Type().typeClass;
    if (typeClass >= 1 && typeClass <= 3)
        return 3;
    // Boats and casemates fall into class 4 along with any type class outside 1 to 4.
    return typeClass == kTypeClassTracked ? 2 : 4;
}

void Vehicle::SetPosition(float newX, float newY)
{
    Unit::SetPosition(newX, newY);
    // Follows the base move, since the carried units take their place from the position the
    // vehicle now has.
    MoveCarriedUnits();
}

int32_t Vehicle::AmmunitionMixIndex() { return Type().ammunitionMix; }

float Vehicle::FightingWeight()
{
    // Lack of armour settles it at 5, even for a casemate. An armoured casemate with a main weapon
    // reaches 20 + 10 = 30.
    if (!IsArmoured(0))
        return 5.0f;
    float weight = HasWeapon(0) ? 20.0f : 10.0f;
    if (IsCasemate())
        weight += 10.0f;
    return weight;
}

bool Vehicle::IsPresent()
{
    // An armoured vehicle that is no casemate still counts when the base says no, as long as it is
    // neither knocked out nor wrecked.
    return Unit::IsPresent() || (!knockedOut && !wrecked && !IsCasemate() && IsArmoured(0));
}

int32_t Vehicle::MenRemaining() { return Type().crewSize - casualties; }

int32_t Vehicle::PartTextureIndex(int32_t level)
{
    if (level >= kSpotIdentified)
        return ForceTextureId(forceCode, false, false);
    const int32_t nationality = Nationality();
    return nationality >= 0 && nationality < 6 ? kNationalPartTextures[nationality] : 15;
}

bool Vehicle::IsSupportWeapon()
{
    // Casemates are exempt because InitFromType buttons them all up; without the exception none
    // would count until its hatches were opened.
    if (buttonedUp && !IsCasemate())
        return false;
    return IsArmoured(0) || HasGun(true);
}

int32_t Vehicle::CountedCasualties() { return lostInEarlierBattle ? 0 : casualties - casualtiesCounted; }

void Vehicle::ClearWaypoints()
{
    Unit::ClearWaypoints();
    turningWhileMoving = false;
}

void Vehicle::AllocateAmmunition(int16_t* counts, uint8_t* extra, int32_t mix)
{
    Unit::AllocateAmmunition(counts, extra, mix);
    if (extra == nullptr)
        return;
    // Runs after the base, so the type's loads replace whatever it left in these entries; the
    // array must hold at least kVehicleMgClasses bytes.
    for (int32_t i = kVehicleMgClasses - 1; i >= 0; --i)
        extra[i] = Type().mgAmmunitionLoad[i];
}

void Vehicle::AssignDesignation()
{
    int32_t& counter = Context().Naming().designations.vehicleNumber[static_cast<int32_t>(SideIndexOf(side))];
    // The side's counter holds the next free number, so it is used first and raised afterwards.
    SetDesignation(kDesignationLetter, counter);
    ++counter;
}

float Vehicle::AirTargetScore(int32_t attackKind)
{
    float score = Unit::AirTargetScore(attackKind);
    const VehicleType& t = Type();
    // The thinner of the two roof plates decides.
    const int32_t roof = std::min<int32_t>(t.roofArmour[0], t.roofArmour[1]);
    // A roof of 9 or less keeps the full score, 10 gives 5 x 0.15 + 0.1 = 0.85 of it, and 15 gives
    // 0.1, where the flat value for thicker roofs takes over.
    if (attackKind == 2) {
        if (roof > 15)
            score = static_cast<float>(score * 0.1);
        else if (roof > 9)
            score = static_cast<float>(score * ((15 - roof) * 0.15 + 0.1));
    } else if (attackKind == 3) {
        // The same fall over a thinner range: 4 or less keeps everything, 5 gives 0.55 and 6 gives
        // 0.1.
        if (roof > 6)
            score = static_cast<float>(score * 0.1);
        else if (roof > 4)
            score = static_cast<float>(score * ((6 - roof) * 0.45 + 0.1));
    }
    // A knocked-out vehicle scores nothing; one out of play but not knocked out keeps 0.4, which
    // the doubling below makes 0.8 unless it is a casemate.
    if (!inPlay)
        score = static_cast<float>(score * (knockedOut ? 0.0 : 0.4));
    if (!IsCasemate())
        score = static_cast<float>(score * 2.0);
    return score;
}

void Vehicle::LoadTextures()
{
    Unit::LoadTextures();
    UnitServices& services = Context();
    const int32_t ground = services.GroundCondition();
    const bool snow = ground >= 6 && ground <= 8;
    UnitViewHooks& view = GetUnitViewHooks();
    const int32_t setTypes[kTextureSets] = {genericType, partlyIdentifiedType, typeIndex};
    for (int32_t s = kTextureSets - 1; s >= 0; --s) {
        const VehicleType* type = FindVehicleType(setTypes[s]);
        if (type == nullptr)
            continue;
        MapTexture* set = textures[s];
        // Only the camouflage entry is replaced on each call, as it depends on the ground; the
        // other entries are loaded just where they are still empty. A texture the vehicle does not
        // own is dropped without being released.
        if (set[0] != nullptr && ownsTextures)
            view.ReleaseTexture(set[0]);
        set[0] = view.LoadTexture(CamouflagePicture(*type, ground));
        const VehicleModelInfo* model = FindVehicleModelInfo(type->modelId);
        if (model == nullptr)
            continue;
        // Entries 1..5 are the body pictures, then the extra ones as far as
        // the set has room.
        int32_t pictures[kTexturesPerSet] = {};
        for (int32_t k = 0; k < 5; ++k)
            pictures[1 + k] = model->bodyTextures[k];
        // A negative count becomes 0 and a large one stops at the set's end, which keeps the
        // writes below inside both arrays.
        const int32_t extras = std::clamp<int32_t>(model->extraTextureCount, 0, kTexturesPerSet - 6);
        for (int32_t j = 0; j < extras; ++j)
            pictures[6 + j] = model->extraTextures[j];
        // Winter pictures are tried first, numbered 10000 above the plain ones. An entry still
        // null afterwards is filled with the plain picture by the loops that follow, so this order
        // must stay.
        if (snow)
            for (int32_t e = 1; e < 6 + extras; ++e)
                if (pictures[e] != 0 && set[e] == nullptr)
                    set[e] = view.LoadTexture(pictures[e] + 10000);
        for (int32_t e = 1; e < 6; ++e)
            if (pictures[e] != 0 && set[e] == nullptr)
                set[e] = view.LoadTexture(pictures[e]);
        for (int32_t j = extras - 1; j >= 0; --j)
            if (set[6 + j] == nullptr)
                set[6 + j] = view.LoadTexture(pictures[6 + j]);
    }
    if (services.BattleExists())
        if (BattleMap* map = services.CurrentMap())
            map->EnsureTemplateInfantry(forceCode);
}
