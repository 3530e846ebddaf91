#pragma once
#include <cstdint>

#include "map/ground_object.h"

class BattleContext;
class BattleMap;
class HandleList;
class MapFeature;
class Unit;

// What the map's changes do to the units and what the units see of the map:
// the battle answers the map's questions with these.

// A unit that may give the hidden foxhole away sees it. Without tactical
// uncertainty every foxhole shows at once. Light: 0 day, 1 dusk, 2 night.
bool FoxholeSeenByEnemy(HandleList& units, const BattleMap& map, const GroundObject& object, bool tacticalUncertainty,
                        int32_t lightCondition);
// The battle's watch over the hidden foxholes, installed while it lives.
class BattleFoxholeWatch : public FoxholeWatch {
public:
    explicit BattleFoxholeWatch(BattleContext& battle);
    ~BattleFoxholeWatch() override;
    BattleFoxholeWatch(const BattleFoxholeWatch&) = delete;
    BattleFoxholeWatch& operator=(const BattleFoxholeWatch&) = delete;

    bool FoxholeSeen(const GroundObject& object) override;
    bool UnitSpottedByEnemy(const Unit& unit) override;

private:
    BattleContext& battle_;
};

// An enemy of the foxhole's owner, in play and steady, infantry or a
// vehicle, within the radius and with the point in sight.
bool CanRevealFoxhole(Unit& unit, const GroundObject& object, float radius);

// A feature has collapsed: with hitUnits, the units inside are knocked out,
// eliminated or hit, and fire at it stops once nobody seen was caught; always,
// waypoints raised into its cell come down.
void CollapseFeatureOnUnits(HandleList& units, const BattleMap& map, const MapFeature& feature, bool hitUnits);
// Infantry inside a badly damaged feature gets out.
void RetreatUnitsFromFeature(HandleList& units, const BattleMap& map, const MapFeature& feature);
