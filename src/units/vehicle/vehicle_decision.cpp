#include <cmath>
#include <optional>
#include <vector>

#include "foundation/float_bits.h"
#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/unit_services.h"
#include "units/unit_sight.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr int32_t kTypeClassHalfTrackHeavy = 3;
constexpr uint16_t kFlagSteadyUnderFire = 0x0400;
constexpr float kSafeWaypointReach = 100.0f;
constexpr float kObserverReach = 50.0f;

bool HasRealMoveOrder(const Unit& unit)
{
    return unit.waypointCount >= 2 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveFace);
}

// The decision sees the vehicle buttoned up, whatever it returns from.
class ButtonedUpForDecision {
public:
    explicit ButtonedUpForDecision(Vehicle& v) : v_(v), was_(v.buttonedUp) { v.buttonedUp = true; }
    ~ButtonedUpForDecision() { v_.buttonedUp = was_; }
    ButtonedUpForDecision(const ButtonedUpForDecision&) = delete;
    ButtonedUpForDecision& operator=(const ButtonedUpForDecision&) = delete;

private:
    Vehicle& v_;
    bool was_;
};

// A scan as if the vehicle faced the threat, hull and turret, drawing
// nothing; everything is put back after it.
class FacingThreat {
public:
    FacingThreat(Vehicle& v, const Unit& threat)
        : v_(v), heading_(v.heading), turret_(v.turretBearing), perception_(gRandomPerception)
    {
        v.heading = AngleOfVector(threat.x - v.x, threat.y - v.y);
        v.turretBearing = 0.0f;
        gRandomPerception = false;
    }
    ~FacingThreat()
    {
        v_.heading = heading_;
        v_.turretBearing = turret_;
        gRandomPerception = perception_;
    }
    FacingThreat(const FacingThreat&) = delete;
    FacingThreat& operator=(const FacingThreat&) = delete;

private:
    Vehicle& v_;
    float heading_;
    float turret_;
    bool perception_;
};

// What the decision's first threat scan learnt of a candidate that turning
// the vehicle and its turret cannot change, for the scan as if facing the
// threat that follows it: nothing moves between the two, the estimates in
// between put back what they change, and the facing scan draws nothing, so
// the candidate's state, the vehicle's place and the sight between them are
// as they were. Only the fire estimate against the turned vehicle is asked
// again.
struct ThreatFacts {
    enum Stage : int8_t { kUnknown, kTurnedAway, kRated };
    Stage stage = kUnknown;
    bool targetsMe = false;
    int8_t moraleCase = 0;  // see MoraleCase
    int32_t ammo = kAmmoNone;
    float bearing = 0.0f;  // of the vehicle from the candidate's gun, folded
};

// The sight answers of a decision's threat scans by place in the unit list,
// for the scans as if facing the threat that follow in the same tick: nothing
// moves between them and the map stays as it was. Only answers the sight
// cache forgets are kept here; the others the cache gives back itself, as it
// would have. With them, the first scan's facts of each candidate.
struct ThreatSightMemo {
    struct Answer {
        const Unit* unit = nullptr;
        int8_t seen = -1;  // -1: not asked yet
        ThreatFacts facts;
    };
    const Vehicle* vehicle = nullptr;
    int32_t place = -1;  // of the unit being rated
    bool facing = false;  // the scan under way is the one as if facing the threat
    // Whether the cache keeps a sight answer of the vehicle with a unit:
    // asked of the vehicle once, as it stands still through the decision.
    std::optional<LastingSightEntries> lasting;
    std::vector<Answer> answers;
};
ThreatSightMemo gThreatSight;

class ThreatSightScope {
public:
    ThreatSightScope(const Vehicle& v, HandleList* units)
    {
        if (gThreatSight.vehicle != nullptr || units == nullptr)
            return;
        gThreatSight.vehicle = &v;
        gThreatSight.facing = false;
        gThreatSight.lasting.emplace(v);
        gThreatSight.answers.assign(static_cast<size_t>(units->Count()), {});
        active_ = true;
    }
    ~ThreatSightScope()
    {
        if (!active_)
            return;
        gThreatSight.vehicle = nullptr;
        gThreatSight.place = -1;
        gThreatSight.facing = false;
        gThreatSight.lasting.reset();
    }
    ThreatSightScope(const ThreatSightScope&) = delete;
    ThreatSightScope& operator=(const ThreatSightScope&) = delete;

private:
    bool active_ = false;
};

// The memo's answer for the candidate at the place being rated; null outside
// a decision's scans of the vehicle.
ThreatSightMemo::Answer* MemoAnswerFor(const Unit& u, const Vehicle& v)
{
    ThreatSightMemo& memo = gThreatSight;
    if (memo.vehicle != &v || memo.place < 0 || memo.place >= static_cast<int32_t>(memo.answers.size()))
        return nullptr;
    ThreatSightMemo::Answer& answer = memo.answers[static_cast<size_t>(memo.place)];
    if (answer.unit != &u) {
        answer = {};
        answer.unit = &u;
    }
    return &answer;
}

bool SeesVehicle(Unit& u, Vehicle& v)
{
    ThreatSightMemo::Answer* answer = MemoAnswerFor(u, v);
    if (answer == nullptr)
        return u.TraceSightToUnit(&v, nullptr);
    if (answer->seen >= 0)
        return answer->seen != 0;
    const bool seen = u.TraceSightToUnit(&v, nullptr);
    // As u.SightEntryLasts(v): both still since the stamp, whichever asks.
    if (!gThreatSight.lasting->With(u))
        answer->seen = static_cast<int8_t>(seen ? 1 : 0);
    return seen;
}

// 1 for a candidate out of play, panicked or surrendered, 2 pinned, 3 shaken,
// else 0.
int8_t MoraleCase(Unit& u)
{
    const MoraleState morale = u.MoraleLevel();
    if (!u.inPlay || morale >= kMoralePanicked || u.HasSurrendered())
        return 1;
    if (morale == kMoralePinned)
        return 2;
    return morale == kMoraleShaken ? 3 : 0;
}

// The rest of a candidate's value after its fire estimate.
float ThreatValueAfterEstimate(Unit& u, Vehicle& v, float value, const ThreatFacts& facts)
{
    if (!facts.targetsMe)
        value *= 0.6f;
    // Questions that only ask: the rare vehicle class before the guns.
    if (value < 1.0f && v.Type().typeClass == kTypeClassHalfTrackHeavy && u.IsVehicle() &&
        static_cast<Vehicle&>(u).HasUsableMachineGun(false)) {
        const float spread = gRandomPerception ? RandomFloat(100.0f) : 100.0f;
        if (u.DistanceToUnit(&v) < 300.0f + spread)
            value = 1.0f;
    }
    if (facts.moraleCase == 1)
        value *= 0.3f;
    else if (facts.moraleCase == 2)
        value *= 0.5f;
    else if (facts.moraleCase == 3)
        value *= 0.75f;
    const float b = facts.bearing;
    if (b > 150.0f)
        value *= 0.3f;
    else if (b > 120.0f)
        value *= 0.4f;
    else if (b > 90.0f)
        value *= 0.6f;
    else if (b > 60.0f)
        value *= 0.8f;
    return value;
}

struct ThreatRating {
    bool rated = false;
    float value = 0.0f;
    bool observer = false;
    bool indirect = false;
};

// The rating as the rule gives it; a decision's first scan keeps the
// candidate's facts in the memo.
ThreatRating RateThreatPlainly(Unit* u, Vehicle& v, ThreatFacts* keep)
{
    ThreatRating rating;
    ThreatFacts turnedAway;
    turnedAway.stage = ThreatFacts::kTurnedAway;
    const auto turnAway = [&] {
        if (keep != nullptr)
            *keep = turnedAway;
        return rating;
    };
    if (u == nullptr || u == &v || !u->inPlay || u->side == v.side || !u->HasAmmunition())
        return turnAway();
    if (!u->CanMove() && !u->CanBearOnPoint(v.x, v.y))
        return turnAway();
    const bool targetsMe = u->target == &v;
    const bool observer = u->IsArtilleryObserver();
    const bool mortar = u->MainWeaponClass() == kWeaponClassMortar;
    const bool indirect = observer || (targetsMe && mortar);
    if (!indirect) {
        if (u->spotLevel < (targetsMe ? kSpotSeen : kSpotClassKnown) || !u->IsSpotted() ||
            u->kind == kUnitKindFortification || u->kind == kUnitKindAircraft ||
            u->MoraleLevel() >= kMoralePanicked || u->HasSurrendered() || !SeesVehicle(*u, v))
            return turnAway();
    }
    float value = 0.0f;
    if (observer) {
        const float dx = u->areaX - v.x;
        const float dy = u->areaY - v.y;
        if (u->areaFire && u->aimTime == 0.0f && !HasRealMoveOrder(v) && v.RoofOpenness(0) != 0 &&
            std::sqrt(dx * dx + dy * dy) <= kObserverReach)
            value = 0.25f;
    } else {
        if (mortar && !(targetsMe && u->rangingCount > 1))
            return turnAway();
        if (gRandomPerception && u->IsInfantry() && v.buttonedUp) {
            const int32_t percent = u->HasGun(true) ? (targetsMe ? 70 : 50) : 33;
            if (RandomInt(100) >= percent)
                return rating;
        }
        int32_t ammo = u->ChooseAmmunition(&v, false);
        if (ammo == kAmmoNone)
            return turnAway();
        if (ammo == kAmmoTungsten)
            ammo = kAmmoAp;
        int32_t weapon = kWeaponNone;
        int32_t weaponClass = kWeaponClassNone;
        u->GetWeapon(1, &weapon, &weaponClass);
        if (weaponClass == kWeaponClassRocketLauncher) {
            ammo = kAmmoHeat;
        } else if (weapon != kWeaponNone) {
            const WeaponType* type = FindWeaponType(weapon);
            if (type != nullptr && ammo >= 0 && ammo < kAmmoKinds && type->shellWeight[ammo] == 0.0f)
                ammo = ammo == kAmmoHe || ammo == kAmmoHeat ? kAmmoAp : kAmmoHe;
        }
        ThreatFacts facts;
        facts.stage = ThreatFacts::kRated;
        facts.targetsMe = targetsMe;
        facts.ammo = ammo;
        value = u->FireEffectEstimate(&v, ammo, 0, 1, 1, 1, 0);
        facts.moraleCase = MoraleCase(*u);
        facts.bearing = u->BearingToPoint(v.x, v.y, true, true);
        value = ThreatValueAfterEstimate(*u, v, value, facts);
        if (keep != nullptr)
            *keep = facts;
    }
    rating.rated = true;
    rating.value = value;
    rating.observer = observer;
    rating.indirect = indirect;
    return rating;
}

// The rating of the scan as if facing the threat from the first scan's facts.
ThreatRating RateThreatFromFacts(Unit& u, Vehicle& v, const ThreatFacts& facts)
{
    ThreatRating rating;
    if (facts.stage == ThreatFacts::kTurnedAway)
        return rating;
    const float value = u.FireEffectEstimate(&v, facts.ammo, 0, 1, 1, 1, 0);
    rating.rated = true;
    rating.value = ThreatValueAfterEstimate(u, v, value, facts);
    return rating;
}

// A point a short way off, to one side of the heading; false off the map.
bool ShortDriveAway(Vehicle& v, float distance)
{
    const float turn = RandomFloat(60.0f);
    const double a = (static_cast<double>(v.heading) - 30.0 + turn) * kRadiansPerDegree;
    const auto px = static_cast<float>(v.x + distance * std::cos(a));
    const auto py = static_cast<float>(v.y + distance * std::sin(a));
    BattleMap* map = v.Context().CurrentMap();
    if (map == nullptr || px < 0.0f || px >= map->SizeX() || py < 0.0f || py >= map->SizeY())
        return false;
    v.GiveOrder(px, py, kOrderMoveFast, nullptr, true, false, false, false);
    return true;
}

}  // namespace

ThreatFactsCheck gThreatFactsCheck;

// --- The threat scan

void RateThreatToVehicle(Unit* u, Vehicle& v)
{
    ThreatSightMemo::Answer* answer = u != nullptr ? MemoAnswerFor(*u, v) : nullptr;
    ThreatRating rating;
    if (answer != nullptr && gThreatSight.facing && answer->facts.stage != ThreatFacts::kUnknown) {
        rating = RateThreatFromFacts(*u, v, answer->facts);
        if (gThreatFactsCheck.enabled) {
            ++gThreatFactsCheck.reused;
            const ThreatRating plain = RateThreatPlainly(u, v, nullptr);
            if (plain.rated != rating.rated || !SameBits(plain.value, rating.value) ||
                plain.observer != rating.observer || plain.indirect != rating.indirect)
                ++gThreatFactsCheck.mismatches;
        }
    } else {
        rating = RateThreatPlainly(u, v, answer != nullptr && !gThreatSight.facing ? &answer->facts : nullptr);
    }
    if (rating.rated && rating.value > gThreatScan.value) {
        gThreatScan.unit = u;
        gThreatScan.value = rating.value;
        gThreatScan.observer = rating.observer;
        gThreatScan.indirect = rating.indirect;
    }
}

void Vehicle::ScanThreats()
{
    gThreatScan = VehicleThreatScan();
    HandleList* units = Context().CurrentUnitList();
    if (units == nullptr)
        return;
    for (int32_t i = 0; i < units->Count(); ++i) {
        gThreatSight.place = i;
        RateThreatToVehicle(static_cast<Unit*>(units->Get(i)), *this);
    }
    gThreatSight.place = -1;
}

VehicleThreatScan Vehicle::ScanFacing(Unit& threat)
{
    const VehicleThreatScan outer = gThreatScan;
    VehicleThreatScan found;
    {
        FacingThreat facing(*this, threat);
        const bool wasFacing = gThreatSight.facing;
        gThreatSight.facing = gThreatSight.vehicle == this;
        ScanThreats();
        gThreatSight.facing = wasFacing;
        found = gThreatScan;
    }
    gThreatScan = outer;
    return found;
}

// --- Decide

// The draws are made in this order, each only when reached.
bool Vehicle::PassesDecisionGate()
{
    const int32_t roof = RoofOpenness(0);
    if (!(spotLevel >= kSpotSeen || roof > 0) || RandomInt(4) == 0 || IsCasemate() || IsBoat())
        return false;
    if (buttonedUp && !(RandomInt(2) == 0 || roof > 0))
        return false;
    if (waypointCount > 0 && (waypoints[0].moveKind == kMoveFast || waypoints[0].moveKind == kMoveReverse))
        return !IsArmoured(0) && (Type().vehicleFlags & kFlagSteadyUnderFire) == 0 && RandomInt(2) == 0;
    return true;
}

void Vehicle::Decide()
{
    if (PassesDecisionGate())
        ReactToThreats();

    BattleMap* map = Context().CurrentMap();
    const bool onStairs = heightAboveGround > 0.0f && heightAboveGround < 1.0f;
    if (speed == 0.0f && !onStairs && map != nullptr && map->FireLevelAt(x, y, nullptr))
        FleeOrAbandon();
}

void Vehicle::ReactToThreats()
{
    const float g = Type().mainWeapon != kWeaponNone ? RandomFloat(0.4f) + 0.2f : RandomFloat(0.3f) + 0.1f;
    ButtonedUpForDecision closed(*this);
    ThreatSightScope sight(*this, Context().CurrentUnitList());
    ScanThreats();
    const VehicleThreatScan scan = gThreatScan;
    if (scan.unit == nullptr)
        return;
    Unit& threat = *scan.unit;
    bool lobbed = scan.indirect && threat.target == this;
    if (scan.observer) {
        const float distance = RandomFloat(30.0f) + 30.0f;
        ShortDriveAway(*this, distance);
        return;
    }
    const float tv = scan.value;
    if (tv < 0.05f)
        return;

    bool outgunned = false;
    float best = 0.0f;
    if (tv >= g) {
        float mine = 0.0f;
        if (target == &threat || threat.HasGun(false))
            mine = EstimateFireEffectHalted(&threat, ChooseAmmunition(&threat, false), 0, 1, 0, 0, 1);
        float current = 0.0f;
        if (target != nullptr && target != &threat && target->inPlay && target->IsArmoured(1))
            current = EstimateFireEffectHalted(target, ChooseAmmunition(target, false), 0, 1, 0, 0, 1);
        best = mine > current ? mine : current;
        const float margin = RandomFloat(0.8f) + 1.8f;
        outgunned = tv >= margin * best;
    } else {
        lobbed = false;
    }

    const bool facingAllowed = IsArmoured(0) && Type().mountDirection >= 0;
    if (tv >= g && (outgunned || (waypointCount > 0 && waypoints[0].moveKind == kMoveMove))) {
        bool searched = false;
        if (NextWaypointIsSafeFrom(threat)) {
            waypoints[0].moveKind = kMoveFast;
        } else if (outgunned) {
            const VehicleThreatScan faced = ScanFacing(threat);
            if (faced.unit != nullptr && faced.value >= g && faced.unit != pickedTarget) {
                SearchLocalRoute(threat, best < 0.2f, faced.value < 0.7f * tv,
                                 AngleOfVector(threat.x - x, threat.y - y));
                searched = true;
            } else if (waypointCount == 0 && facingAllowed) {
                GiveOrder(threat.x, threat.y, kOrderFace, nullptr, true, false, false, false);
            }
        }
        if (!searched && waypointCount > 0 && waypoints[0].moveKind != kMoveFace) {
            if (outgunned) {
                waypoints[0].moveKind = kMoveHunt;
            } else {
                float e;
                {
                    FacingThreat facing(*this, threat);
                    e = threat.FireEffectEstimate(this, threat.ChooseAmmunition(this, false), 1, 1, 1, 0, 0);
                }
                if (0.6f * tv >= e)
                    waypoints[0].moveKind = kMoveHunt;
            }
        }
    } else if (!HasRealMoveOrder(*this) && facingAllowed) {
        const VehicleThreatScan faced = ScanFacing(threat);
        if (faced.unit == nullptr || faced.value < 0.7f * tv)
            GiveOrder(threat.x, threat.y, kOrderFace, nullptr, true, false, false, false);
    }
    if (lobbed && !HasRealMoveOrder(*this)) {
        const float distance = RandomFloat(30.0f) + 20.0f;
        ShortDriveAway(*this, distance);
    }
}

bool Vehicle::NextWaypointIsSafeFrom(Unit& enemy)
{
    if (waypointCount == 0 || waypoints[0].moveKind == kMoveFace)
        return false;
    if (DistanceToPoint(waypoints[0].x, waypoints[0].y) > kSafeWaypointReach)
        return false;
    if (waypointCount > 1 && DistanceToPoint(waypoints[1].x, waypoints[1].y) <= kSafeWaypointReach)
        return !enemy.CanFireAtPoint(waypoints[1].x, waypoints[1].y, 1);
    return !enemy.CanFireAtPoint(waypoints[0].x, waypoints[0].y, 1);
}

// --- Path re-marking, targets and reach

void Vehicle::InsertWaypoint(Unit* threat, int32_t moveKind, bool insert, float px, float py)
{
    if (waypointCount == 0)
        return;
    if (insert) {
        const int32_t kept = waypointCount < kMaxWaypoints ? waypointCount : kMaxWaypoints - 1;
        for (int32_t i = kept; i > 0; --i)
            waypoints[i] = waypoints[i - 1];
        waypointCount = kept + 1;
        waypoints[0].x = px;
        waypoints[0].y = py;
    }
    if (threat == nullptr) {
        threat = target;
        if (threat == nullptr && IsArmoured(0))
            threat = FirstUnitTargetingWithAntiArmour();
    }
    float facing = heading;
    if (threat != nullptr)
        facing = AngleOfVector(threat->x - x, threat->y - y);
    else if (areaFire)
        facing = AngleOfVector(areaX - x, areaY - y);
    int32_t alternative = kMoveReverse;
    if (moveKind == kMoveReverse) {
        facing = NormaliseHeading(facing + 180.0f);
        alternative = kMoveFast;
    }
    const float limit = IsArmoured(0) ? 95.0f : 135.0f;
    float fromX = x;
    float fromY = y;
    float previousLeg = 0.0f;
    for (int32_t i = 0; i < waypointCount; ++i) {
        Waypoint& w = waypoints[i];
        w.moveKind = moveKind;
        const float leg = AngleOfVector(w.x - fromX, w.y - fromY);
        const float off = BearingOffset(facing, fromX, fromY, w.x, w.y, true);
        if (off >= limit) {
            if (i == 0) {
                w.moveKind = alternative;
            } else {
                float turn = std::fabs(leg - previousLeg);
                if (turn > 180.0f)
                    turn = 360.0f - turn;
                if (waypoints[i - 1].moveKind == alternative)
                    turn = 180.0f - turn;
                if (turn <= 90.0f)
                    w.moveKind = alternative;
            }
        }
        previousLeg = leg;
        fromX = w.x;
        fromY = w.y;
    }
}

Unit* Vehicle::FirstUnitTargetingWithAntiArmour()
{
    HandleList* units = Context().CurrentUnitList();
    if (units == nullptr)
        return nullptr;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* u = static_cast<Unit*>(units->Get(i));
        if (u != nullptr && u->target == this && u->HasAntiArmourWeapon())
            return u;
    }
    return nullptr;
}

void Vehicle::SetTarget(Unit* newTarget, float px, float py, bool areaVariant, bool noOrderedTarget)
{
    Unit::SetTarget(newTarget, px, py, areaVariant, noOrderedTarget);
    bool main = false;
    if (!HasWeapon(0) || gunDestroyed || (target == nullptr && !areaFire)) {
        main = false;
    } else if (areaVariant || noOrderedTarget || (target != nullptr && target->IsVehicle())) {
        main = true;
    } else if (!HasUsableMachineGun(false) || (target != nullptr && !target->inPlay)) {
        main = true;
    } else if (!Context().MultiSelect()) {
        // The player is asked; the answer comes through SetMainGunFlag.
        Context().AskMainGunQuestion(*this);
    }
    useMainGun = main;
    turretHoldTicks = 0;
    if (!useMainGun)
        RecomputeAimTime();
}

bool Vehicle::CanFireAtPoint(float px, float py, int32_t mode)
{
    // The reach before the sight: it costs no trace.
    const float d = DistanceToPoint(px, py);
    if (!(d <= 50.0f)) {
        const VehicleType& type = EffectiveVehicleType(mode);
        const WeaponType* weapon = type.mainWeapon != kWeaponNone ? FindWeaponType(type.mainWeapon) : nullptr;
        if (!(weapon != nullptr && weapon->maxRange >= d))
            return false;
    }
    return TraceSightToPoint(px, py);
}
