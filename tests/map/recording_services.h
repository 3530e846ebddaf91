/*
 * Extends the fake battle so that what a map reports is stored in plain vectors and counters, and
 * what it asks about units is answered from a list the test fills. ReplayEvent goes the other way,
 * feeding a recorded event into a map, so a test can record changes on one map and repeat them on
 * another.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "map/map_changes.h"
#include "map/map_feature.h"
#include "map_test_support.h"

// The battle as the map's changes see it: events, collapses, clouds and a
// unit list are kept for the test to look at.
class RecordingServices : public FakeMapServices {
public:
    struct FakeUnit {
        bool referencePoint = false;
        int32_t side = 0;
        float distance = 0.0f;
    };
    struct Cloud {
        float x, y;
        bool large;
        int32_t start;
    };

    void RecordEvent(const MapEvent& event) override { events.push_back(event); }
    int32_t Season() override { return season; }
    int32_t SecondCondition() override { return secondCondition; }
    // Kept as three plain numbers, so a test can compare a collapse with a literal such as {3, 5,
    // 1}.
    void FeatureCollapsed(const MapFeature& feature, bool hitUnits) override
    {
        collapses.push_back({feature.col, feature.row, hitUnits ? 1 : 0});
    }
    void RetreatFromFeature(const MapFeature&) override { ++retreats; }
    void AddParticleCloud(float x, float y, bool large, int32_t start) override { clouds.push_back({x, y, large, start}); }
    int32_t UnitCount() override { return static_cast<int32_t>(units.size()); }
    // The map never looks inside a unit; the address only names it.
    Unit* UnitAt(int32_t index) override { return reinterpret_cast<Unit*>(&units[static_cast<size_t>(index)]); }
    bool IsArtilleryReferencePoint(const Unit& unit) override { return Of(unit).referencePoint; }
    SideByte UnitSide(const Unit& unit) override { return SideByteFromValue(Of(unit).side); }
    // The point is ignored: a unit has one set distance to wherever the map asks about.
    float UnitDistanceToPoint(const Unit& unit, float, float) override { return Of(unit).distance; }

    // Copies the matching events in the order they were recorded.
    std::vector<MapEvent> OfKind(uint8_t kind) const
    {
        std::vector<MapEvent> out;
        for (const MapEvent& event : events)
            if (event.kind == kind)
                out.push_back(event);
        return out;
    }

    int32_t season = 0;
    int32_t secondCondition = 0;
    std::vector<MapEvent> events;
    std::vector<std::vector<int32_t>> collapses;  // col, row, hit units
    std::vector<Cloud> clouds;
    int32_t retreats = 0;
    std::vector<FakeUnit> units;

private:
    // Undoes the cast made in UnitAt, so it may only be given units that came from there.
    static const FakeUnit& Of(const Unit& unit) { return *reinterpret_cast<const FakeUnit*>(&unit); }
};

// What the battle's replay does with each recorded event the map handles.
inline void ReplayEvent(BattleMap& map, const MapEvent& event)
{
    switch (event.kind) {
    case kMapEventFire:
        map.StartFire(event.x, event.y, false);
        break;
    case kMapEventFeatureDestroyed:
        map.DestroyFeatureAt(event.x, event.y, 0);
        break;
    case kMapEventGroundObject:
        map.AddGroundObject(event);
        break;
    case kMapEventMarkRemoved:
        map.RemoveMarkAt(event);
        break;
    case kMapEventGroundObjectReveal:
        map.RevealGroundObjectAt(event.x, event.y);
        break;
    case kMapEventFeatureDamage:
        map.ApplyFeatureDamageEvent(event);
        break;
    default:
        break;
    }
}
