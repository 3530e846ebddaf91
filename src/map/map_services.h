#pragma once
#include <cstdint>
#include <vector>

#include "game/sides.h"
#include "map/line_of_sight.h"
#include "map/map_geometry.h"

class BattleMap;
class MapFeature;
class Unit;
struct MapEvent;

// What the map asks of the battle, the operation and the game controller,
// which sit above it (the view's part is MapViewHooks). The battle installs
// its own answers; NullMapServices answers "no battle": clear weather, no
// operation.
class MapServices {
public:
    virtual ~MapServices() = default;

    // The weather code of the current battle, else of the operation (6 to 8
    // are snow).
    virtual int32_t WeatherCode() = 0;
    // The map is the operation's own campaign map: it keeps only its painted
    // data and derives no terrain grids.
    virtual bool IsOperationMap(const BattleMap&) = 0;
    // The battle has not been played yet (foxholes are dug then).
    virtual bool InSetupPhase() = 0;
    // The attacker's side index: 0 German, 1 Allied, 2 none.
    virtual int32_t AttackerSide() = 0;
    // The side index this machine plays: 0 German, 1 Allied, 2 none chosen
    // yet.
    virtual int32_t LocalSide() = 0;

    // --- Map graphics
    // A template infantry unit (type 242) for a force code, made by the
    // units; null when there are none.
    virtual Unit* CreateTemplateInfantry(int32_t force) = 0;
    virtual void LoadTemplateInfantryTextures(Unit& unit) = 0;
    virtual void ReleaseTemplateInfantryTextures(Unit& unit) = 0;
    // Deletes a template infantry unit; its textures go with it.
    virtual void DeleteTemplateInfantry(Unit* unit) = 0;

    // --- Line of sight and the sight cache
    // The action-phase tick.
    virtual int32_t CurrentTick() = 0;
    virtual bool ActionPhaseRunning() = 0;
    // A vehicle plans its route: smoke still to come counts already.
    virtual bool LookAheadFlag() = 0;
    // What one 2-unit step through the battle's weather leaves of a view.
    virtual float VisibilityStepFactor() = 0;
    // 0 spring, 1 summer, 2 autumn, 3 winter.
    virtual int32_t Season() = 0;
    // Appends the burning vehicles standing in the box of the segment (widened
    // by the battle's margin): their positions and footprint radii.
    virtual void CollectBurningVehiclesInBox(float x1, float y1, float x2, float y2, std::vector<MapCircle>& out) = 0;
    // The battle's unit list, which numbers the sight cache's pairs.
    virtual int32_t UnitCount() = 0;
    virtual Unit* UnitAt(int32_t index) = 0;
    // -1 when the unit is not in the list.
    virtual int32_t UnitIndex(const Unit* unit) = 0;
    virtual MapPoint UnitPosition(const Unit* unit) = 0;
    // The unit's tick counter when it last moved; -1 when it has not moved.
    virtual int32_t UnitLastMovingTick(const Unit* unit) = 0;
    // UnitIndex and UnitLastMovingTick of two units at once, as those give
    // them: the sight cache wants all four for every look-up.
    struct UnitPairFacts {
        int32_t indexA;
        int32_t indexB;
        int32_t lastMovingA;
        int32_t lastMovingB;
    };
    virtual UnitPairFacts UnitPair(const Unit* a, const Unit* b)
    {
        return {UnitIndex(a), UnitIndex(b), UnitLastMovingTick(a), UnitLastMovingTick(b)};
    }

    // --- Changes during a battle and fires
    // An event of the action phase, kept by the battle for the replay.
    virtual void RecordEvent(const MapEvent& event) = 0;
    // The battle's second condition value, 0..2.
    virtual int32_t SecondCondition() = 0;
    // A feature has collapsed: units in it are hit (when asked) and
    // waypoints raised into it come down.
    virtual void FeatureCollapsed(const MapFeature& feature, bool hitUnits) = 0;
    // Infantry inside a badly damaged feature retreats.
    virtual void RetreatFromFeature(const MapFeature& feature) = 0;
    // A dust cloud at a ground point.
    virtual void AddParticleCloud(float x, float y, bool large, int32_t start) = 0;
    // A fortification marking an artillery reference point.
    virtual bool IsArtilleryReferencePoint(const Unit& unit) = 0;
    // The first unit of the list, in list order, that marks an artillery
    // reference point of the side within 20 of the point; null for none.
    // Asked through the questions above unless the services know their list
    // better.
    virtual Unit* ArtilleryReferencePointNear(float x, float y, SideByte side);
    // The unit is such a point, asked of the given services (the class
    // that knows its own answers asks them without a virtual call).
    template <class Services>
    static bool IsReferencePointNear(Services& services, Unit& unit, float x, float y, SideByte side)
    {
        return services.IsArtilleryReferencePoint(unit) && services.UnitSide(unit) == side &&
               services.UnitDistanceToPoint(unit, x, y) <= 20.0f;
    }
    virtual SideByte UnitSide(const Unit& unit) = 0;
    virtual float UnitDistanceToPoint(const Unit& unit, float x, float y) = 0;

    // --- The 3D scene: what the features, barriers and ground objects ask
    // of the game while they draw (the rest they ask of the view).
    // A byte of the game options (hide roofs, see-through, status labels).
    virtual int32_t SceneOption(int32_t which) = 0;
    // The battle is shown as its playback (the status labels stay off).
    virtual bool ScenePlayback() = 0;

    // --- Random maps
    // The home edge (0 west, 1 north, 2 east, 3 south) of the current
    // battle's attacker; -1 when there is no battle or no attacker.
    virtual int32_t AttackerHomeEdge() = 0;
};

// "No battle": the map's answers other than those about units, over any
// services built on MapServices (the units' own answer those from their
// list): clear weather, no operation, nothing recorded.
template <class Services>
class NoBattleMapAnswers : public Services {
public:
    int32_t WeatherCode() override { return 0; }
    bool IsOperationMap(const BattleMap&) override { return false; }
    bool InSetupPhase() override { return false; }
    int32_t AttackerSide() override { return 2; }
    int32_t LocalSide() override { return 0; }
    int32_t CurrentTick() override { return 0; }
    bool ActionPhaseRunning() override { return false; }
    bool LookAheadFlag() override { return false; }
    float VisibilityStepFactor() override { return 1.0f; }
    void CollectBurningVehiclesInBox(float x1, float y1, float x2, float y2, std::vector<MapCircle>& out) override
    {
        (void)x1, (void)y1, (void)x2, (void)y2, (void)out;
    }
    void RecordEvent(const MapEvent& event) override { (void)event; }
    int32_t SecondCondition() override { return 0; }
    void FeatureCollapsed(const MapFeature& feature, bool hitUnits) override { (void)feature, (void)hitUnits; }
    void RetreatFromFeature(const MapFeature& feature) override { (void)feature; }
    void AddParticleCloud(float x, float y, bool large, int32_t start) override
    {
        (void)x, (void)y, (void)large, (void)start;
    }
    int32_t SceneOption(int32_t which) override
    {
        (void)which;
        return 0;
    }
    bool ScenePlayback() override { return false; }
    int32_t AttackerHomeEdge() override { return -1; }
};

// "No battle" for the map alone: no units, summer.
class NullMapServices : public NoBattleMapAnswers<MapServices> {
public:
    int32_t Season() override { return 1; }
    Unit* CreateTemplateInfantry(int32_t force) override
    {
        (void)force;
        return nullptr;
    }
    void LoadTemplateInfantryTextures(Unit& unit) override { (void)unit; }
    void ReleaseTemplateInfantryTextures(Unit& unit) override { (void)unit; }
    void DeleteTemplateInfantry(Unit* unit) override { (void)unit; }
    int32_t UnitCount() override { return 0; }
    Unit* UnitAt(int32_t index) override
    {
        (void)index;
        return nullptr;
    }
    int32_t UnitIndex(const Unit* unit) override
    {
        (void)unit;
        return -1;
    }
    MapPoint UnitPosition(const Unit* unit) override
    {
        (void)unit;
        return {};
    }
    int32_t UnitLastMovingTick(const Unit* unit) override
    {
        (void)unit;
        return -1;
    }
    bool IsArtilleryReferencePoint(const Unit& unit) override
    {
        (void)unit;
        return false;
    }
    SideByte UnitSide(const Unit& unit) override
    {
        (void)unit;
        return SideByte::kAllied;
    }
    float UnitDistanceToPoint(const Unit& unit, float x, float y) override
    {
        (void)unit, (void)x, (void)y;
        return 0.0f;
    }
};

MapServices& GetMapServices();
// Null puts the "no battle" answers back.
void SetMapServices(MapServices* services);
