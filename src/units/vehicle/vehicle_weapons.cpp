#include <algorithm>
#include <cmath>
#include <span>

#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/unit_globals.h"
#include "units/unit_list_queries.h"
#include "units/unit_services.h"
#include "units/unit_sight.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kNoMg = kSmallArmsNone;
constexpr int32_t kFirstFlameId = 29;
constexpr int32_t kDefaultMgId = 20;
constexpr float kTick = 0.025f;
constexpr uint16_t kFlagFrontShield = 0x80;
constexpr uint16_t kFlagFastLoader = 0x20;
constexpr uint16_t kFlagQuickLoader = 0x800;
constexpr float kFriendlyFlameRadius = 20.0f;
constexpr float kCloseBurstRange = 150.0f;

bool IsFlameId(int32_t id) { return id >= kFirstFlameId && id != kNoMg; }

// 2 for heavy guns, 1 for the middle ids, 0 for light ones.
int32_t MgFirepowerClass(int32_t id) { return id >= 25 ? 2 : id >= 14 ? 1 : 0; }

int32_t FlameWeaponOf(int32_t id) { return id == 30 ? 62 : id == 31 ? 63 : 61; }

float SmallArmsRange(int32_t id)
{
    const SmallArmsType* type = FindSmallArmsType(id);
    return type != nullptr ? static_cast<float>(type->maxRange) : 0.0f;
}

uint8_t& MgAmmoOf(Vehicle& v, int32_t id)
{
    const int32_t c = std::clamp<int32_t>(MachineGunClass(id), 0, kVehicleMgClasses - 1);
    return v.mgAmmo[c];
}

// Whether the sight questions about the unit and each candidate of a scan
// leave their answers in the map's cache; the first one makes the cache.
class KeptSightAnswers {
public:
    explicit KeptSightAnswers(const Unit& unit) : map_(unit.Context().CurrentMap()), lasting_(unit) {}

    bool For(const Unit& other) const
    {
        if (!cacheOn_)
            return false;
        return map_->GetLosCache() == nullptr || lasting_.With(other);
    }

private:
    BattleMap* map_;
    // Whether the map keeps sight answers at all; a scan's questions never
    // turn the cache on or off.
    bool cacheOn_ = map_ != nullptr && map_->LosCacheEnabled();
    LastingSightEntries lasting_;
};

struct MachineGunScan {
    ScanArc arc;
    bool everyDirection;  // the arc takes every direction: it need not be asked
    float maxRange;
    bool limitToTarget;
    bool hullGroup;
    bool aircraftAllowed;
};

// Whether FireDecision hears of the candidate, a unit of the other side (the
// target itself when the scan is held to it), which the scan has checked.
bool ConsiderMachineGunTarget(Vehicle& v, Unit* u, const MachineGunScan& scan, const KeptSightAnswers& kept,
                              UnitAiHooks& hooks)
{
    // Every question up to the sight questions only asks, so their order
    // cannot change the answer: those that turn most candidates away come
    // first, and those that seldom do after them.
    if (!u->inPlay || u->kind == kUnitKindFortification || (u->kind == kUnitKindAircraft && !scan.aircraftAllowed))
        return false;
    // The distance on the map is never more than the distance in space: a
    // candidate beyond reach on the map is turned away without an angle or
    // two heights. Then the arc: it turns away most candidates of the narrow
    // arcs.
    const float dx = u->x - v.x;
    const float dy = u->y - v.y;
    const float flat = std::sqrt(dx * dx + dy * dy);
    if (!(flat < scan.maxRange))
        return false;
    if (!scan.everyDirection && !scan.arc.Covers(v, u->x, u->y, dx, dy, flat))
        return false;
    // Most candidates of a scan are never taken. Their sight questions cost
    // traces, yet leave nothing behind when the cache forgets the answers.
    // Asked before the reach in space, which needs two heights and seldom
    // turns one away.
    if (!kept.For(*u) && !hooks.MayTakeCandidate(v, *u, true))
        return false;
    if (!u->IsSpotted() || u->HasSurrendered() || u->IsRiding(true))
        return false;
    if (!(v.DistanceToUnit(u) < scan.maxRange))
        return false;
    if (!v.CanSeeUnit(u))
        return false;
    if (scan.hullGroup && v.IsHullDownFrom(u))
        return false;
    if (IsFlameId(v.activeMgId) && AnyUnitNear(v.side, u->x, u->y, kFriendlyFlameRadius, &v))
        return false;
    return true;
}

}  // namespace

// --- The weapon questions every unit answers

int32_t Vehicle::GetWeapon(int32_t mode, int32_t* weaponId, int32_t* weaponClass)
{
    int32_t id;
    int32_t cls;
    int32_t result = 0;
    if (!secondaryWeapon) {
        // Mode 0, the vehicle as it is, is the one most asked.
        id = mode <= 0 ? Type().mainWeapon : EffectiveVehicleType(std::min<int32_t>(mode, 2)).mainWeapon;
        cls = KeptWeaponClass(id);
    } else if (IsFlameId(activeMgId)) {
        id = FlameWeaponOf(activeMgId);
        cls = kWeaponClassFlamethrower;
    } else {
        id = kWeaponNone;
        cls = kWeaponClassNone;
        result = MgFirepowerClass(activeMgId);
    }
    if (weaponId != nullptr)
        *weaponId = id;
    if (weaponClass != nullptr)
        *weaponClass = cls;
    return result;
}

int32_t Vehicle::ChooseAmmunition(Unit* forTarget, bool forShot)
{
    if (areaFireVariant && forTarget == nullptr && forShot)
        return ammunition[kAmmoSmoke] > 0 ? kAmmoSmoke : kAmmoNone;
    if (secondaryWeapon)
        return kAmmoNone;
    const int32_t kept = ammunitionKind;
    if (forTarget == target && kept >= 0 && kept < kAmmoKinds && useMainGun && (kept != kAmmoSmoke || forShot) &&
        ammunition[kept] > 0)
        return kept;
    return Unit::ChooseAmmunition(forTarget, forShot);
}

float Vehicle::FirepowerAtRange(float range, int32_t* outClass, int32_t raw, bool withExperience)
{
    if (outClass != nullptr)
        *outClass = MgFirepowerClass(activeMgId);
    float v = SmallArmsFirepowerAtRange(activeMgId == kNoMg ? kDefaultMgId : activeMgId, range, 0);
    if (raw == 0)
        v = v * (mgBurstInterval / 60.0f);
    if (withExperience)
        v = ExperienceFactor(v, false);
    return v;
}

void Vehicle::MainGunRange(float* outMinimum, float* outMaximum)
{
    const WeaponType* w = FindWeaponType(Type().mainWeapon);
    float lo = w != nullptr ? w->minRange : 0.0f;
    const float hi = w != nullptr ? w->maxRange : 0.0f;
    const int32_t cls = MainWeaponClass();
    if ((cls == kWeaponClassGun || cls == kWeaponClassRapidFireGun) && lo < 8.0f)
        lo = 8.0f;
    if (outMinimum != nullptr)
        *outMinimum = lo;
    if (outMaximum != nullptr)
        *outMaximum = hi;
}

bool Vehicle::IsInWeaponRange(float range, bool flag, float factor)
{
    (void)flag;  // a vehicle's reach does not change as it moves
    float lo = 999999.0f;
    float hi = 0.0f;
    if (!secondaryWeapon && Type().mainWeapon != kWeaponNone)
        MainGunRange(&lo, &hi);
    // The machine guns only widen the reach (0 at the near end, the longest
    // of the guns at the far end): where the main gun alone reaches a range
    // of 0 or more, and the factor does not turn the far end round, they
    // cannot change the answer.
    if (range >= 0.0f && factor >= 0.0f && lo <= range && range <= hi * factor)
        return true;
    const VehicleType& t = Type();
    const int32_t groups[3][2] = {{t.externalMgId, UsableExternalMachineGuns(false)},
                                  {t.coaxMgId, UsableCoaxialMachineGuns(false)},
                                  {t.hullMgId, CanFireHullMachineGun()}};
    for (const auto& group : groups) {
        if (group[1] <= 0)
            continue;
        lo = 0.0f;
        hi = std::max(hi, SmallArmsRange(group[0]));
    }
    hi = hi * factor;
    return lo <= range && range <= hi;
}

bool Vehicle::CanEngageCurrentTarget(int32_t* ammoKindOut)
{
    if (!Unit::CanEngageCurrentTarget(ammoKindOut))
        return false;
    if (secondaryWeapon || Type().mainWeapon == kWeaponNone)
        return true;
    float tx = 0.0f, ty = 0.0f;
    if (!TargetPosition(&tx, &ty, nullptr))
        return false;
    const float d = DistanceToPoint(tx, ty);
    float lo = 0.0f, hi = 0.0f;
    MainGunRange(&lo, &hi);
    return lo <= d && d <= hi;
}

bool Vehicle::MountArcCovers(float px, float py, bool half)
{
    if (HasTurret())
        return true;
    const VehicleType& t = Type();
    float plus = std::fabs(static_cast<float>(t.mountDirection));
    float minus = std::fabs(static_cast<float>(t.mountArcMinus));
    if (half) {
        plus = plus / 2.0f;
        minus = minus / 2.0f;
    }
    const float reference = t.mountDirection < 0 ? heading + 180.0f : heading;
    const float offset = AngleOffHeading(reference, px, py, false);
    return offset > 0.0f ? offset <= minus : -offset <= plus;
}

bool Vehicle::CanBearOnPoint(float px, float py)
{
    if (CanMove() && (IsHalted() || (waypointCount > 0 && waypoints[0].moveKind == kMoveHunt)))
        return true;
    return MountArcCovers(px, py, false);
}

void Vehicle::RefreshMoveState()
{
    if (waypointCount > 0 && !CanMoveIgnoringBog())
        waypointCount = 0;
}

float Vehicle::AimTime(bool randomFactor, bool followUp)
{
    const bool first = rangingCount == 0 && !followUp;
    float t;
    if (KeptWeaponClass(Type().mainWeapon) == kWeaponClassMortar && first)
        t = 6.0f;
    else
        t = first ? 4.5f : 2.5f;
    if (randomFactor)
        t = t * (RandomFloat(0.4f) + 0.8f);
    return t;
}

float Vehicle::ReloadTime(bool randomFactor, bool second)
{
    (void)second;  // a vehicle loads alike whatever it aims at
    const VehicleType& t = Type();
    const WeaponType* w = t.mainWeapon == kWeaponNone ? nullptr : FindWeaponType(t.mainWeapon);
    if (w == nullptr)
        return 0.0f;
    int32_t level = ExperienceLevel();
    if ((t.vehicleFlags & kFlagFastLoader) != 0)
        level -= 3;
    if ((t.vehicleFlags & kFlagQuickLoader) != 0)
        level -= 1;
    float time = ::ReloadTime(t.mainWeapon, w->weaponClass, w->shellWeight[kAmmoHe], level);
    // An open fighting compartment is quicker to load.
    if (t.roofArmour[0] == 0)
        time = time * 0.9f;
    if (randomFactor)
        time = time * (RandomFloat(0.4f) + 0.8f);
    return time;
}

int32_t Vehicle::AiPlanningClass(bool sideDefends)
{
    (void)sideDefends;  // only a crewed gun's class follows its side's stance
    if (IsCasemate() || !CanMove())
        return 0;
    return HasWeapon(0) || HasUsableMachineGun(false) ? 4 : 0;
}

void Vehicle::ResetWeaponStates()
{
    int32_t cls = kWeaponClassNone;
    GetWeapon(2, nullptr, &cls);
    if (cls == kWeaponClassGun || cls == kWeaponClassRapidFireGun || cls == kWeaponClassFlamethrower)
        SetActivity(3);
}

// --- Machine-gun groups

// The machine guns count first: a vehicle armed with them alone is armed,
// and shells are no use once the gun that fires them is gone.
bool Vehicle::HasAmmunition()
{
    if (HasUsableMachineGun(false))
        return true;
    if (gunDestroyed)
        return false;
    return Unit::HasAmmunition();
}

bool Vehicle::HasUsableMachineGun(bool judgeForTarget)
{
    return CanFireHullMachineGun() != 0 || UsableCoaxialMachineGuns(judgeForTarget) != 0 ||
           UsableExternalMachineGuns(judgeForTarget) != 0;
}

int32_t Vehicle::CanFireHullMachineGun()
{
    const int32_t id = Type().hullMgId;
    return id != kNoMg && casualties == 0 && !dugIn && MgAmmoOf(*this, id) > 0 ? 1 : 0;
}

int32_t Vehicle::UsableCoaxialMachineGuns(bool forCurrentTarget)
{
    const VehicleType& t = Type();
    if (forCurrentTarget) {
        // The coaxial gun is laid with the main gun while that one is busy.
        if ((target != nullptr || areaFire) && useMainGun && ammunitionKind != kAmmoNone && t.coaxIndependent == 0 &&
            t.mainWeapon != kWeaponNone)
            return 0;
        if (gunCrewShock != 0.0f)
            return 0;
    }
    if (gunDestroyed || casualties > 1 || MenRemaining() < 2 || MgAmmoOf(*this, t.coaxMgId) == 0)
        return 0;
    return t.coaxMgCount;
}

int32_t Vehicle::UsableExternalMachineGuns(bool forCurrentTarget)
{
    const VehicleType& t = Type();
    if (forCurrentTarget && buttonedUp && t.remoteExternalMg == 0)
        return 0;
    if (MgAmmoOf(*this, t.externalMgId) == 0)
        return 0;
    int32_t losses = casualties;
    if (IsFlameId(t.externalMgId) && losses > 0)
        --losses;
    return std::max(t.externalMgCount - losses, 0);
}

bool Vehicle::CheckAreaFireTarget(float arcCentre, float halfWidth, float maxRange, bool limitToTarget,
                                  Unit** outTarget, bool hullGroup, bool aircraftAllowed)
{
    *outTarget = nullptr;
    if (areaFire && !areaFireVariant) {
        if (IsPointInArc(arcCentre, halfWidth, areaX, areaY) && DistanceToPoint(areaX, areaY) <= maxRange &&
            TraceSightToPoint(areaX, areaY))
            return true;
    }
    UnitAiHooks& hooks = GetUnitAiHooks();
    hooks.bestScore = -1.0f;
    hooks.bestUnit = nullptr;
    const bool savedArea = areaFire;
    Unit* const savedTarget = target;
    const bool savedKeep = keepTarget;
    const bool savedSmoke = areaFireVariant;
    if (Context().CurrentUnitList() != nullptr) {
        // Half a width of 180 or more about a centre that is a number covers
        // every direction, as the arc's own rule says.
        const bool everyDirection = halfWidth >= 180.0f && !std::isnan(arcCentre);
        const MachineGunScan scan{ScanArc(arcCentre, halfWidth), everyDirection, maxRange, limitToTarget, hullGroup,
                                  aircraftAllowed};
        const KeptSightAnswers kept(*this);
        // The scan walks every unit of the battle, half of them friends: a
        // friend is turned away before any call. No question of the scan
        // changes a side.
        const SideByte mySide = side;
        ForEachBattleUnitWhere(
            [&](const Unit& u) {
                return u.side != mySide && &u != this && !(limitToTarget && target != nullptr && &u != target);
            },
            [&](Unit& u) {
                if (ConsiderMachineGunTarget(*this, &u, scan, kept, hooks))
                    FireDecision(&u, true);
            });
    }
    areaFire = savedArea;
    target = savedTarget;
    keepTarget = savedKeep;
    areaFireVariant = savedSmoke;
    *outTarget = hooks.bestUnit;
    return *outTarget != nullptr;
}

void Vehicle::FireMachineGuns()
{
    if (target != nullptr && target->kind == kUnitKindFortification)
        return;
    const VehicleType& t = Type();
    const int32_t ids[kVehicleMgClasses] = {t.hullMgId, t.coaxMgId, t.externalMgId};
    for (int32_t g = 0; g < kVehicleMgClasses; ++g) {
        mgTimer[g] = mgTimer[g] > kTick ? mgTimer[g] - kTick : 0.0f;
        if (mgTimer[g] != 0.0f)
            continue;
        const int32_t id = ids[g];
        const bool flame = IsFlameId(id);
        activeMgId = id;
        int32_t n;
        float centre = heading;
        float halfWidth;
        if (g == 0) {
            mgBurstInterval = flame ? 7.0f : 11.0f;
            n = CanFireHullMachineGun();
            halfWidth = 22.5f;
        } else if (g == 1) {
            mgBurstInterval = 10.0f;
            n = UsableCoaxialMachineGuns(true);
            // The coaxial gun is mostly laid with a busy main gun: its bearing
            // only for a burst.
            if (n > 0)
                centre = TurretBearing();
            halfWidth = 5.0f;
        } else {
            mgBurstInterval = buttonedUp ? 16.0f : 8.0f;
            n = UsableExternalMachineGuns(true);
            halfWidth = (t.vehicleFlags & kFlagFrontShield) != 0 ? 40.0f : 181.0f;
        }
        // Flame is thrown only from a standstill on firm footing.
        if (flame && !(speed == 0.0f && turnRate == 0.0f && !(heightAboveGround > 0.0f && heightAboveGround < 1.0f)))
            n = 0;
        if (n > 0) {
            secondaryWeapon = true;
            const SmallArmsType* kind = FindSmallArmsType(id);
            const bool aircraft = g == 2 && kind != nullptr && kind->antiAircraft != 0;
            Unit* found = nullptr;
            if (!CheckAreaFireTarget(centre, halfWidth, SmallArmsRange(id), g == 1, &found, g == 0, aircraft)) {
                mgTimer[g] = 1.0f;
            } else {
                const float d = found != nullptr ? DistanceToUnit(found) : DistanceToPoint(areaX, areaY);
                uint8_t& left = MgAmmoOf(*this, id);
                int32_t fired = n;
                if (!flame) {
                    fired = std::min<int32_t>(n, left);
                    left = static_cast<uint8_t>(left - fired);
                } else {
                    const float r = RandomFraction();
                    const int32_t used = TruncateToInt32(r + 0.0003188f * d * d - 0.003397f * d + 0.7266f);
                    if (used < 1)
                        left = static_cast<uint8_t>(left > 0 ? left - 1 : 0);
                    else if (used >= left)
                        left = 0;
                    else
                        left = static_cast<uint8_t>(left - used);
                }
                gUnitStateChanged = true;
                Unit* const savedTarget = target;
                const bool savedArea = areaFire;
                target = found;
                areaFire = found == nullptr;
                for (int32_t i = 0; i < fired; ++i)
                    Fire(kAmmoNone);
                mgBurstInterval = mgBurstInterval * (0.8f + 0.4f * RandomFraction());
                // Close bursts follow each other faster.
                if (!flame && found != nullptr && d < kCloseBurstRange)
                    mgBurstInterval = mgBurstInterval * std::clamp(0.2778f + 0.00481f * d, 0.35f, 1.0f);
                mgTimer[g] = mgBurstInterval;
                target = savedTarget;
                areaFire = savedArea;
                if (target == nullptr && !areaFire && t.mainWeapon == kWeaponNone && found != nullptr &&
                    found->kind != kUnitKindAircraft) {
                    target = found;
                    useMainGun = false;
                }
            }
            secondaryWeapon = false;
        }
        if (!useMainGun && !HasUsableMachineGun(false))
            useMainGun = true;
    }
    activeMgId = kNoMg;
}
