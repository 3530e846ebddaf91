/*
 * Applies changes to the battle map while a turn runs and puts them on record as MapEvents.
 * Explosions leave craters or marks and wear features down until they collapse, terrain catches
 * fire, and hidden ground objects come into view. The crater path picks its random values first,
 * stores them in an event, changes the map from that event and then records it. Rewinding works
 * from the other end: the live fire grid and object lists are replaced by snapshot copies, and
 * recorded destruction events tell which features need their terrain repainted.
 */
#include "map/map_changes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/fires.h"
#include "map/ground_object.h"
#include "map/map_services.h"
#include "map/smoke_source.h"

namespace {

// The battle's state is the same on both machines, so lookups that change
// it never skip the objects one side is not shown.
GroundObject* FindSharedGroundObjectAt(const BattleMap& map, HandleList* list, float x, float y)
{
    // The flag is global, so its old value is put back rather than simply set to true; a caller
    // that already had it off keeps it off. Nothing may return between the two assignments.
    const bool hide = gHideUnrevealedGroundObjects;
    gHideUnrevealedGroundObjects = false;
    GroundObject* found = FindGroundObjectAt(map, list, x, y);
    gHideUnrevealedGroundObjects = hide;
    return found;
}

// Roads, paving and rough ground take a crater only where the caller allows
// hard ground, and a smaller one.
bool IsHardGround(int32_t type)
{
    return type == 9 || type == 10 || type == 11 || type == 18;
}

// Types outside both groups, such as 31 to 35, refuse a crater whatever the caller asks, because
// MakeCrater tests this before it looks at its forced flag.
bool TakesCrater(int32_t type, bool hardGround)
{
    switch (type) {
    case 0:
    case 5:
    case 6:
    case 7:
    case 8:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 20:
    case 21:
    case 22:
    case 23:
        return true;
    default:
        return hardGround && IsHardGround(type);
    }
}

// Multiplier on the chance of fire. Codes without a case, 3 or 4 for example, get 0.8.
float WeatherIgnitionFactor(int32_t weather)
{
    switch (weather) {
    case 0:
        return 2.5f;
    case 1:
        return 1.2f;
    case 2:
        return 1.0f;
    case 5:
    case 8:
        return 0.6f;
    default:
        return 0.8f;
    }
}

// How readily the terrain burns; 0 when it cannot.
float TerrainIgnitionFactor(int32_t type, int32_t season)
{
    switch (type) {
    case 13:
    case 14:
    case 15:
    case 21:
    case 22:
    case 23:
        return 0.3f;
    // The one type whose factor depends on the season: 1.75 in season 1, otherwise 0.75.
    case 16:
        return season == 1 ? 1.75f : 0.75f;
    case 17:
        return 1.75f;
    case 31:
    case 33:
        return 3.0f;
    case 32:
    case 34:
    case 35:
        return 1.2f;
    default:
        return 0.0f;
    }
}

// Every change is recorded for the replay, except in the set-up turn, which
// is not replayed.
void RecordUnlessSetup(const MapEvent& event)
{
    MapServices& services = GetMapServices();
    if (!services.InSetupPhase())
        services.RecordEvent(event);
}

}  // namespace

void BattleMap::RestoreSnapshot(std::span<const MapEvent> events)
{
    // This one test stands for the whole snapshot: the other lists are cloned below without a
    // check, so they must be set whenever this one is.
    if (featuresSnapshot_ == nullptr)
        return;
    fire_ = fireSnapshot_;
    FireChanged();
    DeleteAndNull(features_);
    // The snapshot is cloned, not handed over, so it can be restored again. Pointers into the old
    // live lists are dead after this.
    features_ = static_cast<HandleList*>(featuresSnapshot_->Clone());
    DeleteAndNull(terrainObjects_);
    terrainObjects_ = static_cast<GroundObjectList*>(terrainObjectsSnapshot_->Clone());
    DeleteAndNull(marks_);
    marks_ = static_cast<GroundObjectList*>(marksSnapshot_->Clone());
    DeleteAndNull(smoke_);
    smoke_ = static_cast<HandleList*>(smokeSnapshot_->Clone());
    std::vector<MapFeature*> repainted;
    for (const MapEvent& event : events) {
        if (event.kind != kMapEventFeatureDestroyed)
            continue;
        // The lookup runs on the restored list, so a feature the snapshot already holds as
        // destroyed is skipped, and one that fell later gets its standing terrain back.
        MapFeature* feature = FindFeatureAt(event.x, event.y);
        if (feature == nullptr || feature->destroyed != 0)
            continue;
        feature->ApplyTerrain(*this);
        repainted.push_back(feature);
    }
    // Painting a whole cell covers the feature's own join strips; they are
    // stamped again once every neighbour stands again.
    for (MapFeature* feature : repainted)
        feature->StampJoins(*this);
}

void BattleMap::MakeCrater(float x, float y, float blast, bool forced, bool hardGround)
{
    // Written as a negated range test so that a NaN coordinate also leaves; the far edges are
    // outside the map.
    if (!(x >= 0.0f && x < sizeX_ && y >= 0.0f && y < sizeY_))
        return;
    const int32_t type = TerrainTypeAt(x, y);
    if (!TakesCrater(type, hardGround))
        return;
    // With a blast of 100 the draw must exceed 1.05 - 0.13 = 0.92. When forced is set, no random
    // number is drawn.
    const bool big = forced || RandomFraction() + blast * 0.0013 > 1.05;
    // A blast of 100 gives about 15.85 * 0.168 = 2.66, cut to about 1.6 on hard ground. A blast of
    // 1 gives 0.168 and leaves nothing.
    float size = static_cast<float>(std::pow(static_cast<double>(blast), 0.6) * 0.168);
    if (hardGround && IsHardGround(type))
        size *= 0.6f;
    if (!(size > 0.2f))
        return;
    const int32_t kind = GroundObjectKindAt(x, y);
    // A small mark is dropped where a terrain-changing object already lies; a big crater is still
    // added there.
    if (!big && kind == 2)
        return;
    if (big && kind == 1) {
        MapEvent removal;
        removal.kind = kMapEventMarkRemoved;
        removal.x = x;
        removal.y = y;
        // The map is changed before tickShift is set, as the shift matters only to the recorded
        // copy.
        RemoveMarkAt(removal);
        removal.tickShift = 4;
        RecordUnlessSetup(removal);
    }
    MapEvent added;
    added.kind = kMapEventGroundObject;
    added.x = x;
    added.y = y;
    added.size = size;
    added.changesTerrain = big ? 1 : 0;
    // Angle and offset are drawn here and carried in the event, so AddGroundObject uses no chance
    // and the same event builds the same object again.
    added.angle = RandomFloat(360.0f);
    added.offset = RandomFloat(0.1f) - 0.05f;
    AddGroundObject(added);
    added.tickShift = 4;
    RecordUnlessSetup(added);
}

void BattleMap::AddGroundObject(const MapEvent& event)
{
    auto* object = new GroundObject;
    object->Init(*this, event.x, event.y, event.size, event.changesTerrain != 0, event.angle, event.offset);
    // The choice of list is what GroundObjectKindAt later reports: 2 for terrainObjects_, 1 for
    // marks_.
    if (event.changesTerrain != 0)
        terrainObjects_->Append(object);
    else
        marks_->Append(object);
}

void BattleMap::RemoveMarkAt(const MapEvent& event)
{
    if (GroundObject* mark = FindSharedGroundObjectAt(*this, marks_, event.x, event.y))
        marks_->Remove(mark, true);
}

void BattleMap::RevealGroundObjectAt(float x, float y)
{
    if (GroundObject* object = FindSharedGroundObjectAt(*this, terrainObjects_, x, y))
        object->revealed = 1;
}

// Works in two passes: each object first gets its own chance to be seen, and only if one stays
// hidden are the units walked. With revealAll nothing stays hidden, so the second pass is skipped.
void UpdateHiddenGroundObjects(BattleMap& map, bool revealAll)
{
    GroundObjectList& objects = map.TerrainObjects();
    bool hidden = false;
    for (int32_t i = 0; i < objects.Count(); ++i) {
        auto* object = objects.GetAs<GroundObject>(i);
        if (revealAll)
            object->revealed = 1;
        if (object->revealed != 0)
            continue;
        object->RevealIfSeen();
        hidden = hidden || object->revealed == 0;
    }
    if (!hidden)
        return;
    // A spotted unit gives away the hole it stands in.
    MapServices& services = GetMapServices();
    const int32_t count = services.UnitCount();
    for (int32_t i = 0; i < count; ++i) {
        Unit* unit = services.UnitAt(i);
        if (unit == nullptr || !GetFoxholeWatch().UnitSpottedByEnemy(*unit))
            continue;
        const MapPoint at = services.UnitPosition(unit);
        GroundObject* object = FindSharedGroundObjectAt(map, &objects, at.x, at.y);
        if (object != nullptr && object->revealed == 0)
            object->Reveal();
    }
}

// Terrain objects are asked first, so a point covered by both kinds gives 2.
int32_t BattleMap::GroundObjectKindAt(float x, float y) const
{
    if (FindSharedGroundObjectAt(*this, terrainObjects_, x, y) != nullptr)
        return 2;
    if (FindSharedGroundObjectAt(*this, marks_, x, y) != nullptr)
        return 1;
    return 0;
}

void BattleMap::TryIgnite(float chance, float x, float y)
{
    MapServices& services = GetMapServices();
    const int32_t type = TerrainTypeAt(x, y);
    float p = chance;
    // Weather counts only for types below 31. A chance of 0.2 on type 17 in weather 0 becomes 0.2
    // * 2.5 * 1.75 = 0.875, or 0.525 when SecondCondition is 2; on type 31 it is 0.6 in any
    // weather.
    if (type < 31) {
        p *= WeatherIgnitionFactor(services.WeatherCode());
        if (services.SecondCondition() == 2)
            p *= 0.6f;
    }
    const float factor = TerrainIgnitionFactor(type, services.Season());
    if (factor == 0.0f)
        return;
    p *= factor;
    if (RandomFraction() < p)
        StartFire(x, y, true);
}

void BattleMap::StartFire(float x, float y, bool record)
{
    const int32_t col = TruncateToInt32(static_cast<double>(x) * 0.05);
    const int32_t row = TruncateToInt32(static_cast<double>(y) * 0.05);
    // A cell that already burns is left alone, so its level is not reset and no second event is
    // recorded.
    if (!fire_.Contains(col, row) || fire_.At(col, row) != 0)
        return;
    // The point is moved to the middle of its 20-unit cell: x = 45 falls in column 2, centre 50.
    // The fire level comes from the terrain there, not at the point that was hit.
    const float centreX = (static_cast<float>(col) + 0.5f) * 20.0f;
    const float centreY = (static_cast<float>(row) + 0.5f) * 20.0f;
    fire_.At(col, row) = FireLevelForTerrain(TerrainTypeAt(centreX, centreY));
    FireChanged();
    // The flames now stand between units that saw each other across the cell.
    InvalidateLosNear(centreX, centreY, 14.142f);
    if (record) {
        MapEvent event;
        event.kind = kMapEventFire;
        event.x = x;
        event.y = y;
        GetMapServices().RecordEvent(event);
    }
    RecordFireSound(col, row);
}

// Brings a feature down outright, without damage rolls, and records no event itself, unlike the
// path through TakeBlast.
void BattleMap::DestroyFeatureAt(float x, float y, int32_t cloudStart)
{
    MapFeature* feature = FindFeatureAt(x, y);
    if (feature == nullptr || feature->destroyed != 0)
        return;
    feature->Destroy(*this);
    MapServices& services = GetMapServices();
    services.FeatureCollapsed(*feature, false);
    services.AddParticleCloud(feature->CentreX(), feature->CentreY(), feature->tall != 0, cloudStart);
}

// Sets the stored values directly instead of adding damage or calling Destroy, so applying the
// same event twice gives the same result.
void BattleMap::ApplyFeatureDamageEvent(const MapEvent& event)
{
    if (MapFeature* feature = FindFeatureAt(event.x, event.y)) {
        feature->damage = event.damage;
        feature->destroyed = event.destroyed;
    }
}

void BattleMap::BlastFeatures(float strength, float x, float y)
{
    const float power = strength * 0.5f;
    for (int32_t i = 0; i < features_->Count(); ++i)
        features_->GetAs<MapFeature>(i)->TakeBlast(*this, power, x, y);
}

MapEvent PointSoundEvent(float x, float y, float z, int16_t number, int16_t kind)
{
    MapEvent event;
    event.kind = kMapEventSound;
    event.x = x;
    event.y = y;
    event.sound.number = number;
    event.sound.kind = kind;
    for (int side = 0; side < 2; ++side) {
        event.sound.points[side][0] = x;
        event.sound.points[side][1] = y;
        event.sound.points[side][2] = z;
        event.sound.audible[side] = 1;
    }
    return event;
}

bool DamageMapFeature(BattleMap& map, MapFeature& feature, float power)
{
    if (feature.destroyed != 0)
        return false;
    const float share = RandomFloat(power);
    // Averages the roll with the full power, so a power of 40 and a roll of 10 add 25. The feature
    // falls only once damage exceeds its capacity; reaching it exactly is not enough.
    feature.damage += (share + power) * 0.5f;
    if (!(feature.damage > feature.DamageCapacity()))
        return false;
    feature.Destroy(map);
    GetMapServices().FeatureCollapsed(feature, true);
    const int32_t variant = RandomInt(2);
    const float x = feature.CentreX();
    const float y = feature.CentreY();
    // The collapse sound is recorded here, but the destruction event is left to the caller, which
    // learns of the collapse from the return value.
    MapEvent event = PointSoundEvent(x, y, map.GroundHeightAt(x, y), static_cast<int16_t>(160 + variant + (feature.tall != 0 ? 1 : 0)), 15);
    event.sound.loudness = 0.8f;
    GetMapServices().RecordEvent(event);
    return true;
}

void MapFeature::TakeBlast(BattleMap& map, float power, float x, float y)
{
    const float dx = x - CentreX();
    const float dy = y - CentreY();
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > 40.0f)
        return;
    // Outside the feature half the power is left, less 8 for each unit beyond 10 from the centre:
    // power 100 at distance 14 gives 50 - 32 = 18, and at 20 nothing.
    if (!Contains(map, x, y, true))
        power = power * 0.5f - std::max(0.0f, d - 10.0f) * 8.0f;
    if (!(power > 0.0f))
        return;
    if (DamageMapFeature(map, *this, power)) {
        MapEvent event;
        event.kind = kMapEventFeatureDestroyed;
        // The centre is stored, not the point of the blast, which may lie outside the feature;
        // RestoreSnapshot finds the feature again by this position.
        event.x = CentreX();
        event.y = CentreY();
        GetMapServices().RecordEvent(event);
        return;
    }
    if (!(damage > 0.0f) || RandomInt(100) >= 50)
        return;
    const float fraction = DamageFraction();
    // From half damage on, units also leave if a blast 1.4 times as strong would bring the feature
    // down: with capacity 100 and damage 55, power 40 gives 111 and they go, power 30 gives 97 and
    // they stay.
    if (fraction >= 0.75f || (fraction >= 0.5f && DamageCapacity() < 1.4f * power + damage))
        GetMapServices().RetreatFromFeature(*this);
}

// Returns the first match in unit order, which need not be the nearest.
Unit* MapServices::ArtilleryReferencePointNear(float x, float y, SideByte side)
{
    const int32_t count = UnitCount();
    for (int32_t i = 0; i < count; ++i) {
        Unit* unit = UnitAt(i);
        if (unit != nullptr && IsReferencePointNear(*this, *unit, x, y, side))
            return unit;
    }
    return nullptr;
}

bool FindArtilleryReferencePoint(float x, float y, SideByte side, Unit*& out)
{
    // The output is overwritten in either case and is null when the result is false.
    out = GetMapServices().ArtilleryReferencePointNear(x, y, side);
    return out != nullptr;
}
