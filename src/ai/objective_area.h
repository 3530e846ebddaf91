#pragma once
// The computer opponent's view of the battle's objectives: clusters of
// nearby objective points, each with a centre and a value for the side it
// plans.
#include <cstdint>
#include <vector>

#include "ai/unit_reaction.h"
#include "foundation/handle_list.h"

class AiGroup;
class Battle;
class ObjectivePoint;
struct PathPoints;

// The side the opponent plans (0 German) and whether it defends; set by the
// opponent's turn before anything is planned.
int32_t PlannedSide();
bool PlannedSideDefends();
void SetPlannedSide(int32_t side, bool defends);

// The area's list holds its points, which the battle owns.
class ObjectiveArea : public OrderedHandleList, public MoveGoalArea {
public:
    ObjectiveArea();

    // What a unit's move choice reads.
    bool PickOpenPoint(float* x, float* y) override;
    float CentreX() const override { return centreX; }
    float CentreY() const override { return centreY; }
    bool IsSpecialArea() const override { return special; }

    void InitFromPoint(ObjectivePoint* point);
    ObjectivePoint* PointAt(int32_t index) const;
    float DistanceTo(float px, float py) const;
    // Takes the other's points; the centre moves to their value-weighted
    // mean in the battle.
    void Absorb(const Battle& battle, ObjectiveArea& other);
    void UpdateHeld();
    void UpdateValue(Battle& battle, float total);
    float PositionFactor(Battle& battle) const;
    void UpdateAttackPriority();
    void ScanSetupZones(Battle& battle);
    // The holding group of the area has at least need units for a side of
    // count units; half: at least half of them.
    bool IsGarrisonComplete(Battle& battle, int32_t count, AiGroup** group, bool* half);
    // The cached distance to the other area's centre.
    float CachedDistanceTo(const ObjectiveArea& other);

    float centreX = 0.0f;
    float centreY = 0.0f;
    bool held = false;
    bool claimed = false;
    bool special = false;
    float value = 0.0f;
    float attackPriority = 0.0f;
    bool zoneNear = false;
    bool zoneFlags[3] = {};
    // Set once it is in the battle's list.
    int32_t index = -1;

private:
    struct CacheEntry {
        const ObjectiveArea* other;
        int32_t otherCount;
        float distance;
    };
    std::vector<CacheEntry> cache_;
};

// A point's worth to the planned side in the battle.
float PlannedValueOf(const Battle& battle, const ObjectivePoint& point);
// Whether the planned side holds the point.
bool PlannedSideHolds(const ObjectivePoint& point);

// The battle's objective areas, built at the opponent's first plan of the
// battle; nothing afterwards.
void AnalyseObjectives(Battle& battle);
ObjectiveArea* AreaAt(Battle& battle, int32_t index);
int32_t AreaCount(Battle& battle);
// A random point that is contested or not held by the planned side; null
// when there is none.
ObjectivePoint* PickOpenObjectivePoint(HandleList& points);
float PathLength(float x, float y, const PathPoints& path);
