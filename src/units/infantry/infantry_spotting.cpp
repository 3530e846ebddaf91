/*
 * Works out how visible, threatening and noticeable a team is, how well it senses others and how
 * fast it turns. ExposureAt is the core: it combines line of sight, terrain cover, barriers and
 * movement into one figure, which ThreatTo turns into a threat value. ComputeSpottedLevel instead
 * derives a radius and a strength from movement, weapon and skill and passes them to
 * SpreadFiringSignature, temporarily changing the team's own state while it does so. Changes to
 * the exposure formulas must be matched in ExposureCeiling.
 */
#include <cmath>

#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/infantry/infantry_detail.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

using namespace infantry_detail;

// Cover of the ground a team stands on, by terrain type; lower is better.
constexpr int32_t kCoverTypes = 45;
constexpr float kCover[kCoverTypes] = {
    0.75f, 0.45f, 0.24f, 0.15f, 0.7f,  1.0f,  0.76f, 0.76f, 0.9f,  1.0f,   // 0..9
    1.0f,  1.0f,  0.65f, 0.33f, 0.18f, 0.18f, 0.6f,  0.53f, 0.28f, 0.24f,  // 10..19
    0.75f, 0.33f, 0.18f, 0.18f, 1.0f,  1.0f,  1.0f,  1.0f,  0.75f, 0.95f,  // 20..29
    0.75f, 0.2f,  0.12f, 0.2f,  0.12f, 1.0f,  1.0f,  1.0f,  1.0f,  1.0f,   // 30..39
    1.0f,  1.0f,  1.0f,  1.0f,  1.0f,                                      // 40..44
};

// Types past the table hold no infantry; they count as bare ground.
float CoverOf(int32_t type)
{
    return type >= 0 && type < kCoverTypes ? kCover[type] : 1.0f;
}

constexpr int32_t kRubble = 19;
// These three are compared with the result of FirstHedgeOrWallOnLine, whereas kRubble is compared
// with the ground under the team.
constexpr int32_t kBocage = 28;
constexpr int32_t kWall = 29;
constexpr int32_t kHedge = 30;

// How much more of a moving team shows, by movement mode.
float MovementExposure(int32_t mode)
{
    switch (mode) {
    case kMoveNone:
    case kMoveCrawl:
        return 1.0f;
    case kMoveFast:
        return 2.0f;
    case kMoveRun:
        return 2.1f;
    case kMoveStayHidden:
        return 0.7f;
    default:
        return 1.7f;
    }
}

// How loudly a team of the transport class announces itself.
float SignatureOfTransportClass(int32_t transportClass, bool loudWeapon, bool weapon95)
{
    switch (transportClass) {
    case 2:
        return 1.2f;
    case 3:
        return 1.3f;
    case 4:
        return 1.4f;
    case 5:
        return 1.5f;
    case 6:
    case 7:
        return 1.6f;
    case 8:
        return loudWeapon ? 2.5f : 1.7f;
    case 9:
        return loudWeapon ? 2.8f : 1.9f;
    case 10:
        return 3.0f;
    default:
        return weapon95 ? 0.333f : 1.0f;
    }
}

// The exposure of a team the line reaches with the view v, before cover
// and movement.
float OpenExposure(float v)
{
    // Views below 0.3 count as 0.3, so the result runs from 0.72 up to 1.0 for a full view.
    return 0.72f + 0.4f * ((v < 0.3f ? 0.3f : v) - 0.3f);
}

// The exposure to fire from above on ground of cover c.
float ExposureFromAbove(float c)
{
    return 1.7f * c + 0.005f;
}

// A riding team gets a fixed exposure; neither terrain cover nor its movement mode enters into it.
float RidingExposure(bool fromAbove)
{
    return fromAbove ? 1.5f : 1.0f;
}

float AnnounceRadius(int32_t mode)
{
    switch (mode) {
    case kMoveNone:
        return 25.0f;
    case kMoveSneak:
        return 30.0f;
    case kMoveRun:
        return 80.0f;
    case kMoveStayHidden:
        return 20.0f;
    case kMoveCrawl:
        return 60.0f;
    default:
        return 50.0f;
    }
}

// Puts back what ComputeSpottedLevel changed for its question.
class SpottedLevelGuard {
public:
    // Remembers the state as it is at construction, so it has to be created before the first
    // change.
    SpottedLevelGuard(Infantry& unit, BattleMap* map)
        : unit_(unit), map_(map), mode_(unit.moveMode), x_(unit.x), y_(unit.y),
          cache_(map != nullptr && map->LosCacheEnabled())
    {
    }
    // Runs on leaving the scope, after the return expression has been evaluated, so calls made in
    // that expression still see the temporary values.
    ~SpottedLevelGuard()
    {
        unit_.moveMode = mode_;
        unit_.x = x_;
        unit_.y = y_;
        if (map_ != nullptr)
            map_->SetLosCacheEnabled(cache_);
    }
    // A copy would restore the state a second time, so copying is ruled out.
    SpottedLevelGuard(const SpottedLevelGuard&) = delete;
    SpottedLevelGuard& operator=(const SpottedLevelGuard&) = delete;

private:
    Infantry& unit_;
    BattleMap* map_;
    int32_t mode_;
    float x_;
    float y_;
    bool cache_;
};

}  // namespace

// Returns 0 only when the line of sight is blocked. A team that can be seen gets at least 0.005,
// which lets ThreatTo read 0 as "no line".
float Infantry::ExposureAt(float ox, float oy, float oz, bool applyMovement, bool fromAbove, bool halveFoxholeCover,
                           int32_t fireKind)
{
    const float h = Elevation();
    // For fire from above the line starts 10 higher, for the trace as well as for the result
    // formula chosen below.
    const float zv = fromAbove ? oz + 10.0f : oz;
    BattleMap* map = Context().CurrentMap();
    float v = 1.0f;
    if (map != nullptr) {
        float distance = 0.0f;
        if (!map->TraceLineOfSight(false, true, true, ox, oy, zv, x, y, h, &v, &distance) || v == 0.0f)
            return 0.0f;
    }
    // The ground is read only for a team the line reaches.
    const int32_t t = TerrainTypeHere();
    if (IsRiding(false))
        return RidingExposure(fromAbove);

    float c = CoverOf(t);
    // From above, cover counts for less, so the factor is drawn towards 1. Rubble goes from 0.24
    // to about 0.49, open ground of 0.6 becomes 0.8, and building terrain keeps its value.
    // Barriers and movement are not considered on this path.
    if (fromAbove) {
        if (t == kRubble)
            c = (2.0f * c + 1.0f) * 0.33333f;
        else if (!IsBuildingTerrain(t))
            c = (c + 1.0f) / 2.0f;
        return ExposureFromAbove(c);
    }

    float e = OpenExposure(v);
    // Fire kinds other than 0 and 7 can weaken the cover of terrain types 1 to 3. On request half
    // the protection is lost: 0.24 becomes 0.62.
    if (fireKind != 0 && fireKind != 7 && t >= 1 && t <= 3) {
        if (map != nullptr && DistanceToPoint(ox, oy) < 3.0f && map->GroundObjectKindAt(ox, oy) == 2)
            c = 1.0f;  // the shooter shares the hole
        else if (halveFoxholeCover)
            c = (c + 1.0f) / 2.0f;
    }
    if (map != nullptr) {
        // A barrier on the line can only improve the cover. On bare ground bocage gives 0.3 and a
        // hedge 0.6; a wall gives 0.3, or 0 for a crawling or hidden team, which leaves just the
        // 0.005.
        switch (map->FirstHedgeOrWallOnLine(ox, oy, zv, x, y, h)) {
        case kBocage:
            c = std::fmin(0.9f * c, 0.3f);
            break;
        case kWall:
            c = moveMode == kMoveStayHidden || moveMode == kMoveCrawl ? 0.0f : std::fmin(c, 0.3f);
            break;
        case kHedge:
            c = std::fmin(0.95f * c, 0.6f);
            break;
        default:
            break;
        }
    }
    if (applyMovement)
        e *= MovementExposure(moveMode);
    return e * c + 0.005f;
}

// Gives an upper bound for ExposureAt without tracing any line, for the team's present movement
// mode.
float Infantry::ExposureCeiling(bool applyMovement, bool fromAbove)
{
    // Every step of ExposureAt's answer rises with the view and the cover,
    // and neither is above 1: the answer for both at 1 is the most.
    float most;
    if (fromAbove) {
        most = ExposureFromAbove(1.0f);
    } else {
        float e = OpenExposure(1.0f);
        if (applyMovement)
            e *= MovementExposure(moveMode);
        most = e * 1.0f + 0.005f;
    }
    // Riding skips the movement factor, so it can exceed the formula: a team staying hidden
    // reaches 0.705 on the ground, but 1.0 when carried.
    return std::fmax(most, RidingExposure(fromAbove));
}

// Gives 0 when there is no observer or no line of sight, and otherwise at least 10.
float Infantry::ThreatTo(Unit* observer)
{
    if (observer == nullptr)
        return 0.0f;
    // Only a stored "blocked" answer ends the matter here. With no stored answer, or a clear one,
    // the full exposure is still worked out.
    if (BattleMap* map = Context().CurrentMap(); map != nullptr) {
        bool clear = true;
        if (map->LookupLos(observer, this, clear) && !clear)
            return 0.0f;
    }
    // Movement is left out because the curves below already differ by movement mode. Once the team
    // has been seen, fire kind 2 makes the weaker foxhole cover apply.
    const float e = ExposureAt(observer->x, observer->y, observer->Elevation(), false, false, true,
                               spotLevel >= kSpotSeen ? 2 : 0);
    if (e == 0.0f)
        return 0.0f;
    // Each movement group has its own quadratic curve over the exposure. At exposure 1 a fast or
    // running team scores about 877, a stationary one about 629 and one staying hidden about 443.
    float r;
    switch (moveMode) {
    case kMoveFast:
    case kMoveRun:
        r = -19.36f * e * e + 810.7f * e + 85.58f;
        break;
    case kMoveSneak:
    case kMoveCrawl:
        r = 442.9f * e * e + 316.4f * e + 6.214f;
        break;
    case kMoveStayHidden:
        r = 276.8f * e * e + 168.8f * e - 2.696f;
        break;
    default:
        r = 375.2f * e * e + 252.0f * e + 1.61f;
        break;
    }
    const int32_t light = Context().LightCondition();
    if (light == 2)
        r *= 0.333333f;
    else if (light == 1)
        r *= 0.666667f;
    // Skill level 2 leaves the threat practically unchanged, level 0 raises it by about 14
    // percent, and higher levels lower it.
    r *= 1.1414f - 0.1f * std::sqrt(static_cast<float>(SkillLevel(2)));
    if (UsesWeapon95())
        r *= 0.4f;
    // The curve for staying hidden drops below zero at very small exposures, about -1.8 at 0.005,
    // so the floor also keeps the result positive.
    return r < 10.0f ? 10.0f : r;
}

// Answers either for the real team or, with atMarker, for its false position. The movement mode
// and position are changed for the calculation and put back by the guard on return.
int32_t Infantry::ComputeSpottedLevel(bool atMarker, Unit* observer)
{
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    SpottedLevelGuard guard(*this, map);
    float radius;
    if (atMarker) {
        moveMode = kMoveStayHidden;
        x = falseX;
        y = falseY;
        // A pair measured at the real position must not answer for the marker.
        if (map != nullptr)
            map->SetLosCacheEnabled(false);
        radius = 20.0f;
    } else {
        if (services.InSetupPhase()) {
            moveMode = kMoveStayHidden;
        } else {
            // A panicked, surrendered or out-of-play team is treated as moving fast unless it
            // runs, so it cannot profit from staying hidden. This must be settled before the
            // radius is looked up.
            const bool steady = inPlay && MoraleLevel() < kMoralePanicked && !surrendered;
            if (!steady && moveMode != kMoveRun)
                moveMode = kMoveFast;
            else if (moveMode == kMoveStayHidden && spotLevel >= kSpotSeen)
                moveMode = kMoveNone;  // a spotted team cannot stay hidden
        }
        radius = AnnounceRadius(moveMode);
    }

    const InfantryType* record = Type();
    const int32_t transportClass = record != nullptr ? record->transportClass : 0;
    const WeaponType* weapon = record != nullptr && record->weapon != kWeaponNone ? FindWeaponType(record->weapon)
                                                                                  : nullptr;
    float strength = SignatureOfTransportClass(transportClass, weapon != nullptr && weapon->LoudReport(),
                                               UsesWeapon95());
    // Better skill shrinks both figures, the radius more strongly because the factor is squared.
    // Skill 2 gives about 1.0; skill 8 gives 0.42, which turns a radius of 50 into about 8.8.
    const auto s = static_cast<float>(8 - SkillLevel(2));
    const float g = 0.0105f * s * s + 0.033333f * s + 0.42f;
    strength *= g;
    radius *= g * g;
    return SpreadFiringSignature(radius, strength, observer);
}

// Scales the two ranges in place after the base class has set them. The factors multiply: a
// running team looking at 90 degrees keeps 0.5 * 0.25 = 0.125 of its sight range. The observed
// unit must not be null.
void Infantry::AdjustTargeting(Unit* observed, float& sightRange, float& hearingRange)
{
    Unit::AdjustTargeting(observed, sightRange, hearingRange);
    const float b = BearingToPoint(observed->x, observed->y, true, true);
    const bool crawlOrRun = moveMode == kMoveCrawl || moveMode == kMoveRun;
    // Between 45 and 60 degrees the bearing changes nothing. Support weapons gain only within 45
    // degrees, and only against a vehicle that is not dug in or a unit outside concealing terrain.
    if (b <= 45.0f) {
        if (IsSupportWeapon()) {
            const auto* vehicle = dynamic_cast<const Vehicle*>(observed);
            const bool bonus = (vehicle != nullptr && !vehicle->dugIn) ||
                               !observed->IsInConcealingTerrain(observed->IsVehicle());
            if (bonus)
                sightRange *= observed->IsInfantry() && observed->IsHiding() ? 2.0f : 4.0f;
        }
    } else if (b >= 135.0f) {
        // Crawling or running teams see nothing behind them, and the factors below cannot lift the
        // range from 0 again.
        sightRange = crawlOrRun ? 0.0f : sightRange * 0.5f;
    } else if (b >= 60.0f) {
        sightRange *= crawlOrRun ? 0.5f : 0.75f;
    }
    if (housing != nullptr)
        sightRange *= 0.3f;
    switch (moveMode) {
    case kMoveNone:
        break;
    case kMoveSneak:
        hearingRange *= 0.8f;
        sightRange *= 0.75f;
        break;
    case kMoveRun:
        hearingRange *= 0.3f;
        sightRange *= 0.25f;
        break;
    case kMoveStayHidden:
        sightRange *= 0.75f;
        break;
    case kMoveCrawl:
        hearingRange *= 0.5f;
        sightRange *= 0.4f;
        break;
    default:
        hearingRange *= 0.6f;
        sightRange *= 0.75f;
        break;
    }
}

// Picks a rate by the first case that fits: moving along a path, then gun, mortar, panic, and
// finally the record's speed class. A gun team on the move therefore ignores the table for
// emplaced guns.
float Infantry::TurnRate()
{
    const InfantryType* record = Type();
    const WeaponType* weapon = record != nullptr && record->weapon != kWeaponNone ? FindWeaponType(record->weapon)
                                                                                  : nullptr;
    float rate;
    if (HasPath(*this)) {
        if (HasGun(false))
            rate = 10.0f;
        else
            rate = MoraleLevel() >= kMoralePanicked ? 100.0f : 75.0f;
    } else if (weapon != nullptr &&
               (weapon->weaponClass == kWeaponClassGun || weapon->weaponClass == kWeaponClassRapidFireGun)) {
        // The record needs no check here, since a weapon is found only through a record.
        const int32_t t = record->transportClass;
        if (weapon->mountClass == 2) {
            const auto ft = static_cast<float>(t);
            // For mount class 2 the rate falls as the transport class rises: about 42.7 at class
            // 2, 12.7 at class 8 and 8 at class 10.
            rate = 0.333f * ft * ft - 8.33f * ft + 58.0f;
        } else {
            switch (t) {
            case 2:
            case 3:
                rate = 10.0f;
                break;
            case 4:
                rate = 9.0f;
                break;
            case 5:
                rate = 4.0f;
                break;
            case 6:
            case 7:
                rate = 2.5f;
                break;
            case 8:
                rate = 1.5f;
                break;
            case 9:
                rate = 0.7f;
                break;
            default:
                rate = 0.5f;
                break;
            }
            // Other mounts apart from class 0 turn three times as fast: transport class 5 goes
            // from 4 to 12.
            if (weapon->mountClass != 0)
                rate *= 3.0f;
        }
    } else if (weapon != nullptr && weapon->weaponClass == kWeaponClassMortar) {
        rate = 10.0f;
    } else if (MoraleLevel() >= kMoralePanicked) {
        rate = 60.0f;
    } else {
        const int32_t speedClass = record != nullptr ? record->speedClass : 0;
        rate = speedClass <= 2 ? 10.0f : speedClass == 3 ? 20.0f : 30.0f;
    }
    // The figures above are scaled down together at the end, so a rate of 10 is returned as 0.25.
    return rate * 0.025f;
}
