/*
 * Gives a fixed battlefield object its size, map effect, placement rules and per-tick behaviour,
 * chosen by its subtype. A table sets the half extents at creation, and FootprintPoints turns
 * these and the heading into the points that placement tests and terrain stamping use. On each
 * tick a minefield may hit nearby units, then an ambush marker looks for intruders, then enemies
 * may discover the object. These steps share spotLevel and stateChanged, and Tick records the
 * state after them, so a discovery is recorded in the tick that made it.
 */
#include "units/fortification.h"

#include <cmath>

#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "foundation/pstring.h"
#include "foundation/random.h"
#include "game/plain_ground.h"
#include "map/battle_map.h"
#include "map/terrain_type.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/force_codes.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

struct SubtypeInfo {
    float length;
    float width;
    float pointValue;
};

// length, width (world units), point value
constexpr SubtypeInfo kSubtypes[kFortificationSubtypes] = {
    {8.0f, 25.0f, 25.0f},   // 0 roadblock
    {6.0f, 20.0f, 10.0f},   // 1 wire
    {15.0f, 15.0f, 10.0f},  // 2 artillery reference point
    {9.0f, 9.0f, 1.0f},     // 3 ambush marker
    {20.0f, 20.0f, 10.0f},  // 4 anti-personnel mines
    {20.0f, 20.0f, 15.0f},  // 5 anti-tank mines
    {10.0f, 10.0f, 10.0f},  // 6 daisy chain
    {20.0f, 20.0f, 0.0f},   // 7
    {20.0f, 20.0f, 0.0f},   // 8 large flag marker
    {20.0f, 20.0f, 0.0f},   // 9 small flag marker
    {20.0f, 20.0f, 0.0f},   // 10 reinforcement marker
};

// A subtype outside the table reads the kFortUnnamed row, so the lookup never runs past the array.
const SubtypeInfo& Info(int32_t subtype)
{
    return kSubtypes[subtype >= 0 && subtype < kFortificationSubtypes ? subtype : kFortUnnamed];
}

constexpr int32_t kLongNames = 5300;
constexpr int32_t kShortNames = 5400;
constexpr int32_t kOptionTacticalUncertainty = 10;
constexpr float kMineCheckReach = 10.0f;
constexpr float kAmbushReach = 30.0f;
constexpr float kStandingMineHeight = 1.0f;
constexpr float kCullHeight = 2.8f;
constexpr int32_t kMineWeaponAp = 100;  // a small quiet bang
constexpr int32_t kMineWeaponAt = 107;
constexpr int32_t kSituationMine = 9;
// The call-out follows within a second.
constexpr float kShoutEarliest = 0.0f;
constexpr float kShoutLatest = 1.0f;

bool IsMarker(int32_t subtype)
{
    return subtype == kFortFlagA || subtype == kFortFlagB || subtype == kFortReinforcementMarker;
}

bool IsPavedOrRubble(int32_t terrain)
{
    // The range test relies on the paved terrain types standing next to each other in the
    // enumeration; a type inserted between them would count as paved too.
    return (terrain >= kTerrainPavedRoad && terrain <= kTerrainPaved) || terrain == kTerrainRubble;
}

bool IsButtonedUpVehicle(Unit& unit)
{
    auto* vehicle = dynamic_cast<Vehicle*>(&unit);
    return vehicle != nullptr && vehicle->buttonedUp;
}

// Visits the current units in list order until the visitor returns false. Empty entries are
// skipped, and with no list nothing is visited, so callers that search must start from a "not
// found" value.
template <class Visit>
void ForEachUnit(UnitServices& context, Visit visit)
{
    HandleList* units = context.CurrentUnitList();
    if (units == nullptr)
        return;
    for (int32_t i = 0; i < units->Count(); ++i)
        if (auto* unit = ListUnitAt(*units, i))
            if (!visit(*unit))
                return;
}

}  // namespace

Fortification::Fortification()
{
    kind = kUnitKindFortification;
    exploded = false;
}

Fortification::~Fortification()
{
    // While the battle deletes its units the list is already detached and
    // empty, so no deleted unit is touched.
    if (Subtype() != kFortAmbushMarker)
        return;
    // Several units may aim at the same marker, so the visit returns true to go through the whole
    // list. Without it they would keep pointers to a deleted object.
    ForEachUnit(Context(), [this](Unit& unit) {
        if (unit.target == this)
            unit.target = nullptr;
        if (unit.pickedTarget == this)
            unit.pickedTarget = nullptr;
        return true;
    });
}

void Fortification::InitFromType(int32_t subtype, int32_t nationality, float px, float py, float newHeading)
{
    typeIndex = subtype;
    side = nationality == kNationalityGerman ? SideByte::kGerman : SideByte::kAllied;
    // The nationality is stored as its first force code, so a German object gets code 6.
    PlaceUnit(px, py, newHeading, FirstForceOfNationality(nationality), 0);
    const SubtypeInfo& info = Info(subtype);
    halfLength = info.length / 2.0f;
    halfWidth = info.width / 2.0f;
    const float larger = info.length > info.width ? info.length : info.width;
    const bool marker = IsMarker(subtype);
    // Both horizontal extents come from the longer side, whatever the heading: a roadblock of 8 by
    // 25 gives 45 for each. The factor 1.8 exceeds the diagonal of a square, 1.41 times its side.
    Set(0.0f, 0.0f, 0.0f, 1.8f * larger, 1.8f * larger, marker ? 25.0f : kCullHeight);
    // Markers start identified, so UpdateSpotting returns at once for them.
    if (marker)
        spotLevel = kSpotIdentified;
}

bool Fortification::IsMineField() const
{
    return Subtype() == kFortApMines || Subtype() == kFortAtMines || Subtype() == kFortDaisyChain;
}

// Points 0 to 3 are the corners in order round the rectangle, 4 and 5 the middles of the two
// sides, 6 and 7 lie on the length axis at 0.8 of the half length. At heading 0 a roadblock (half
// extents 4 and 12.5) gives corners (-4, -12.5), (-4, 12.5), (4, 12.5), (4, -12.5), and point 7 at
// (3.2, 0). StampOnMap depends on the corner order.
void Fortification::FootprintPoints(float xs[kFootprintPoints], float ys[kFootprintPoints], bool absolute) const
{
    const double radians = static_cast<double>(heading) * kRadiansPerDegree;
    const auto c = static_cast<float>(std::cos(radians));
    const auto s = static_cast<float>(std::sin(radians));
    const float l = halfLength;
    const float w = halfWidth;
    const float px[kFootprintPoints] = {s * w - c * l, -s * w - c * l, c * l - s * w, s * w + c * l,
                                        s * w,         -s * w,         -0.8f * c * l, 0.8f * c * l};
    const float py[kFootprintPoints] = {-s * l - c * w, c * w - s * l, s * l + c * w, s * l - c * w,
                                        -c * w,         c * w,         -0.8f * s * l, 0.8f * s * l};
    for (int32_t i = 0; i < kFootprintPoints; ++i) {
        xs[i] = absolute ? px[i] + x : px[i];
        ys[i] = absolute ? py[i] + y : py[i];
    }
}

// --- Stream

void Fortification::Write(FileStream& stream)
{
    Unit::Write(stream);
    // Two filler longs hold a place in the record. Read skips the same 8 bytes, so both methods
    // must change together or the half extents are read from the wrong place.
    stream.WriteLong(0);
    stream.WriteLong(0);
    stream.WriteFixed(halfLength, 100.0f);
    stream.WriteFixed(halfWidth, 100.0f);
}

void Fortification::Read(FileStream& stream)
{
    Unit::Read(stream);
    if (stream.Failed())
        return;
    stream.Skip(8);
    halfLength = stream.ReadFixed(100.0f);
    halfWidth = stream.ReadFixed(100.0f);
    if (stream.Failed())
        return;
    // A subtype outside the table or a negative half extent marks the stream as failed, so a
    // damaged record is reported the same way as a read error.
    if (Subtype() < 0 || Subtype() >= kFortificationSubtypes || halfLength < 0.0f || halfWidth < 0.0f) {
        stream.Fail();
        return;
    }
    Set(0.0f, 0.0f, 0.0f, 3.6f * halfLength, 3.6f * halfWidth, kCullHeight);
}

// --- Slots

void Fortification::LoadTextures()
{
    Unit::LoadTextures();
    UnitViewHooks& view = GetUnitViewHooks();
    MapTexture* set = textures[0];
    auto load = [&](int32_t handle, int32_t picture) {
        if (handle < 0 || handle >= kTexturesPerSet)
            return;
        // A picture already in the slot is released before its pointer is overwritten, but only
        // when this unit owns its textures.
        if (set[handle] != nullptr && ownsTextures)
            view.ReleaseTexture(set[handle]);
        set[handle] = view.LoadTexture(picture);
    };
    switch (Subtype()) {
    case kFortWire:
        load(0, 1211);
        break;
    case kFortTargetReference:
        load(2, 1221);
        break;
    case kFortAmbushMarker:
        load(2, 1225);
        break;
    case kFortApMines:
        load(1, 1220);
        break;
    case kFortAtMines:
    case kFortDaisyChain:
        load(1, 1224);
        break;
    case kFortReinforcementMarker: {
        // The variant k is the marker's set-up zone code -1 - group; the
        // sign sits in handle 3 whatever the group.
        const int32_t k = setupZone >= -5 && setupZone <= -1 ? setupZone : -1;
        // The code is negative, so subtracting it counts upwards: -1 loads picture 10040 and -5
        // loads 10044. Codes outside that range use 10040.
        load(3, 10039 - k);
        break;
    }
    default:
        break;
    }
}

void Fortification::StampOnMap()
{
    // Only roadblocks and wire change the terrain under them; the other subtypes leave the map as
    // it is.
    if (Subtype() != kFortRoadblock && Subtype() != kFortWire)
        return;
    BattleMap* map = Context().CurrentMap();
    if (map == nullptr)
        return;
    float xs[kFootprintPoints];
    float ys[kFootprintPoints];
    FootprintPoints(xs, ys, true);
    const int32_t type = Subtype() == kFortRoadblock ? kTerrainRoadblock : kTerrainWire;
    // The two triangles share the diagonal from corner 0 to corner 2 and together cover the
    // rectangle.
    map->RasteriseTriangle(MapTriangle{{{xs[0], ys[0]}, {xs[1], ys[1]}, {xs[2], ys[2]}}}, type, 0.0f);
    map->RasteriseTriangle(MapTriangle{{{xs[0], ys[0]}, {xs[3], ys[3]}, {xs[2], ys[2]}}}, type, 0.0f);
}

bool Fortification::IsInSetupZone(float px, float py)
{
    // Reference points and markers may stand anywhere, while mines, wire, roadblocks and ambush
    // markers keep to the ordinary set-up zone rule.
    if (Subtype() == kFortTargetReference || IsMarker(Subtype()))
        return true;
    return Unit::IsInSetupZone(px, py);
}

float Fortification::AirTargetScore(int32_t attackKind)
{
    (void)attackKind;  // never an air target
    return -1.0f;
}

void Fortification::BeginTurn()
{
    Unit::BeginTurn();
    // The flag covers one turn. It is no lock: neither Tick nor MineCheck tests it, so a field can
    // go off again in the same turn.
    exploded = false;
}

bool Fortification::HasOrientation()
{
    return Subtype() == kFortRoadblock || Subtype() == kFortWire;
}

// Tests a proposed centre with the object's present heading, so the footprint is taken relative
// and shifted by px and py. One bad point among the eight refuses the place.
bool Fortification::IsPassableAt(float px, float py, bool fullCheck)
{
    (void)fullCheck;  // the footprint rule has no quicker form
    const int32_t subtype = Subtype();
    if (IsMarker(subtype))
        return true;
    float xs[kFootprintPoints];
    float ys[kFootprintPoints];
    FootprintPoints(xs, ys, false);
    UnitServices& services = Context();
    // Reference points and ambush markers are refused only by water, since they skip the
    // plain-ground test.
    const bool anyGround = subtype == kFortTargetReference || subtype == kFortAmbushMarker;
    // Daisy chains are left out on purpose of the rule: the paved and rubble test below applies to
    // the two buried mine types alone.
    const bool mines = subtype == kFortApMines || subtype == kFortAtMines;
    for (int32_t i = 0; i < kFootprintPoints; ++i) {
        const int32_t terrain = services.TerrainTypeAt(xs[i] + px, ys[i] + py);
        if (terrain == kTerrainWater)
            return false;
        if (!anyGround && !IsPlainGroundType(terrain))
            return false;
        if (mines && IsPavedOrRubble(terrain))
            return false;
    }
    return true;
}

bool Fortification::AcceptsOrders()
{
    UnitServices& services = Context();
    if (services.EditorOpen())
        return true;
    // Outside the editor both conditions must hold, so a fortification takes no orders once the
    // set-up phase is over.
    return services.InSetupPhase() && Unit::AcceptsOrders();
}

void Fortification::ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect)
{
    (void)strength, (void)closeRange, (void)effect;  // fortifications take no hits
}

void Fortification::GetDisplayName(PString& out, bool longForm)
{
    if (Subtype() == kFortUnnamed || Subtype() < 0 || Subtype() >= kFortificationSubtypes)
        return;
    // Long and short names are parallel blocks of texts indexed by subtype: wire, subtype 1, is
    // 5301 or 5401.
    out.AppendResourceString((longForm ? kLongNames : kShortNames) + Subtype());
}

float Fortification::EstimateValue(bool option, Unit* temporary)
{
    (void)option, (void)temporary;  // the price comes from the table alone
    return Info(Subtype()).pointValue;
}

void Fortification::ScaleForDrawing(float& size, float a, float b, float c)
{
    (void)size, (void)a, (void)b, (void)c;  // drawn in map units, unscaled
}

// --- The tick

void Fortification::Tick()
{
    UnitServices& services = Context();
    // Mines go by the battle's tick, while Behave uses the object's own tickCounter. MineChance is
    // scaled for this interval of four.
    if (IsMineField() && inPlay && services.CurrentTick() % 4 == 0)
        ForEachUnit(Context(), [this](Unit& unit) {
            if (MineTriggerCandidate(unit))
                MineCheck(unit);
            return true;
        });
    Behave();
    UpdateSpotting();
    if (stateChanged) {
        RecordState();
        stateChanged = false;
    }
    ++tickCounter;
}

bool Fortification::MineTriggerCandidate(Unit& unit)
{
    if (!unit.inPlay)
        return false;
    const bool standsLow = unit.heightAboveGround > 0.0f && unit.heightAboveGround <= kStandingMineHeight;
    if (unit.speed == 0.0f && !standsLow)
        return false;
    if (unit.HasSurrendered() || (!unit.IsInfantry() && !unit.IsVehicle()))
        return false;
    // The reach is a square, not a circle: a unit 10 away on both axes, about 14.1 in a straight
    // line, still counts. The size and heading of the field play no part.
    return std::fabs(unit.x - x) <= kMineCheckReach && std::fabs(unit.y - y) <= kMineCheckReach;
}

float Fortification::MineChance(Unit& unit)
{
    const float s = unit.speed;
    float p = 0.0f;
    if (Subtype() == kFortApMines) {
        if (!unit.IsInfantry())
            return 0.0f;
        // Speed above the threshold counts twice. With speed 0.05 and 9 men, over is about 0.0265
        // and p is 0.08 * 0.0765 * 3 / 3, about 0.0061; the factor 4 below makes it 0.0245, or
        // 0.0122 for a spotted field.
        const float over = s - 0.02348325f > 0.0f ? s - 0.02348325f : 0.0f;
        const auto root = static_cast<float>(std::sqrt(static_cast<double>(unit.MenRemaining())));
        p = 0.08f * (s + over) * root / 3.0f;
    } else {
        if (!unit.IsVehicle())
            return 0.0f;
        p = std::fabs(s) * 0.05f;
        // An unbuttoned vehicle that isn't reversing and whose first waypoint is an ordinary move
        // has a tenth of the chance against a daisy chain. The waypoint count must be tested
        // before element 0 is read.
        if (Subtype() == kFortDaisyChain && !IsButtonedUpVehicle(unit) && s >= 0.0f && unit.waypointCount > 0 &&
            unit.waypoints[0].moveKind == kMoveMove)
            p *= 0.1f;
    }
    // The field is checked on every fourth tick only, so changing that interval in Tick changes
    // the overall rate unless this factor follows.
    p *= 4.0f;
    if (spotLevel > kSpotNone)
        p *= 0.5f;
    return p;
}

void Fortification::MineCheck(Unit& unit)
{
    const float p = MineChance(unit);
    // The number is drawn even when the chance is 0. Each call thus takes this one generator step,
    // and skipping it would shift the later draws.
    const float draw = RandomFraction();
    if (!(draw < p))
        return;
    // Must be taken before spotLevel changes below: the hit and the reveal both depend on whether
    // the field was known beforehand.
    const bool wasSpotted = spotLevel > kSpotNone;
    const bool antiPersonnel = Subtype() == kFortApMines;
    // The event only records the blast. When none is available, the sound, the hit and the reveal
    // still follow.
    if (BattleEvent* event = Context().NewBattleEvent(0)) {
        event->kind = kBattleEventShot;
        event->x = x;
        event->y = y;
        event->z = Elevation();
        event->shot.shooter = this;
        event->shot.target = &unit;
        event->shot.endX = unit.x;
        event->shot.endY = unit.y;
        event->shot.endZ = unit.Elevation();
        event->shot.burstSize = antiPersonnel ? 4.0f : 13.0f;
    }
    RecordExplosionSound(0, antiPersonnel ? kMineWeaponAp : kMineWeaponAt, kAmmoHe, unit.x, unit.y);
    unit.TakeMineHit(wasSpotted);
    if (unit.IsInfantry())
        unit.MaybeShout(kSituationMine, 80, kShoutEarliest, kShoutLatest);
    exploded = true;
    // The first explosion gives a hidden field away. Setting stateChanged here lets Tick record it
    // at the end of the same tick.
    if (!wasSpotted) {
        spotLevel = kSpotIdentified;
        stateChanged = true;
        unit.stateChanged = true;
    }
}

// --- Ambush markers

bool Fortification::AmbushIntruder(Unit& unit)
{
    // The intruder must be an enemy that is already spotted; the marker doesn't reveal anyone
    // itself.
    if (!unit.inPlay || unit.side == side || !unit.IsSpotted() || unit.HasSurrendered())
        return false;
    if (unit.kind == kUnitKindFortification || unit.kind == kUnitKindAircraft)
        return false;
    if (DistanceToUnit(&unit) > kAmbushReach)
        return false;
    bool seen = false;
    // A marker has no sight of its own: some unit that has it as target must see the intruder. The
    // visit stops at the first such watcher, so seen keeps its true value and no further sight
    // lines are traced.
    ForEachUnit(Context(), [&](Unit& watcher) {
        seen = watcher.target == this && watcher.TraceSightToUnit(&unit, nullptr);
        return !seen;
    });
    return seen;
}

void Fortification::Behave()
{
    // Looks for intruders on every 40th tick of its own counter, starting when the counter is 0.
    if (Subtype() != kFortAmbushMarker || tickCounter % 40 != 0)
        return;
    bool sprung = false;
    ForEachUnit(Context(), [&](Unit& unit) {
        sprung = AmbushIntruder(unit);
        return !sprung;
    });
    if (sprung)
        ReleaseAsTarget(false, true, true);
}

// --- Spotting by the enemy

bool Fortification::FortificationSpotter(Unit& unit, float range)
{
    if (unit.side == side || unit.kind == kUnitKindFortification || unit.kind == kUnitKindAircraft)
        return false;
    if (!unit.inPlay || unit.MoraleLevel() >= kMoralePanicked || unit.HasSurrendered())
        return false;
    // A buttoned-up vehicle finds things at a tenth of the range: 120 instead of 1200 for a
    // roadblock, 12 instead of 120 for a daisy chain.
    const float reach = IsButtonedUpVehicle(unit) ? range * 0.1f : range;
    return unit.DistanceToUnit(this) <= reach && unit.TraceSightToUnit(this, nullptr);
}

void Fortification::UpdateSpotting()
{
    if (spotLevel >= kSpotIdentified)
        return;
    // With the option off, everything still hidden is identified at once, mines included. With it
    // on, only the subtypes given a range below can be found by sight; a buried minefield shows
    // itself by exploding.
    if (Context().Option(kOptionTacticalUncertainty) == 0) {
        spotLevel = kSpotIdentified;
        stateChanged = true;
        return;
    }
    float range = 0.0f;
    if (Subtype() == kFortRoadblock || Subtype() == kFortWire)
        range = 1200.0f;
    else if (Subtype() == kFortDaisyChain)
        range = 120.0f;
    else
        return;
    if (--spottingCountdown > 0)
        return;
    ResetSpottingCountdown();
    // Only every third expiry of the countdown leads to a search: after one, the cycle is 2, the
    // next two expiries lower it to 1 and 0, and the one after searches again. This limits the
    // costly sight traces.
    if (spottingCycle != 0) {
        --spottingCycle;
        return;
    }
    spottingCycle = 2;
    bool found = false;
    ForEachUnit(Context(), [&](Unit& unit) {
        found = FortificationSpotter(unit, range);
        return !found;
    });
    if (found) {
        spotLevel = kSpotIdentified;
        stateChanged = true;
    }
}
