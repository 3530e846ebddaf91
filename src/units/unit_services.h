#pragma once
#include <cstdint>

#include "game/game_file_header.h"
#include "game/game_options.h"
#include "map/map_services.h"
#include "map/map_view_hooks.h"
#include "units/unit_enums.h"
#include "units/unit_list_queries.h"
#include "units/unit_naming.h"

class BattleEvent;
class BattleMap;
class HandleList;
class PString;
class ScheduledEffect;
class Unit;
class UnitRoster;
struct ArmourProfile;

// How often the costly vehicle rules ran in a battle, for the benchmarks.
struct VehicleCounters {
    uint64_t speedCalls = 0;
    uint64_t contactChecks = 0;
    uint64_t routeSearches = 0;
};

// What the units ask of the battle, the operation and the game controller,
// which sit above them. The battle installs its own answers (for the map
// too); NullUnitServices answers "no battle".
class UnitServices : public MapServices {
public:
    // --- What is in force
    // The current roster's unit list; null when there is none.
    virtual HandleList* CurrentUnitList() = 0;
    // The units the game is about: the operation's while the editor edits
    // one, else the battle's, else the operation's.
    virtual UnitRoster* CurrentRoster() = 0;
    // The battle's and the operation's own; null without one.
    virtual UnitRoster* BattleRoster() = 0;
    virtual UnitRoster* OperationRoster() = 0;
    virtual bool BattleExists() = 0;
    virtual bool OperationExists() = 0;
    virtual HandleList* OperationUnitList() = 0;
    // The battle's map, else the operation's.
    virtual BattleMap* CurrentMap() = 0;
    virtual BattleMap* OperationMap() = 0;
    // While set, the battle is out of sight: every answer is the one
    // without it, so the current unit list and map are the operation's.
    virtual void HideBattle(bool hidden) = 0;
    // The scenario editor is open.
    virtual bool EditorOpen() = 0;
    // The editor's first mode flag: squads are named without suffix.
    virtual bool EditorFirstMode() = 0;

    // --- Conditions of the battle (else the operation)
    virtual int32_t Date() = 0;
    // 0 day, 1 dusk, 2 night.
    virtual int32_t LightCondition() = 0;
    virtual int32_t GroundCondition() = 0;
    // 0 clear, 1 cloudy, 2 rain, 3 fog, 4 thick fog, 5 snow.
    virtual int32_t Weather() = 0;
    // The terrain type at a point of the current map; 0 (open) without one.
    virtual int32_t TerrainTypeAt(float x, float y);
    // Metres a unit can see at most in this weather and light.
    virtual float VisibilityLimit() = 0;
    virtual int32_t DefenderSide() = 0;
    virtual bool InActionPhase() = 0;
    virtual void SetCurrentTick(int32_t tick) = 0;
    virtual int32_t CurrentTurn() = 0;
    virtual int32_t LastTurn() = 0;
    // The battle's end test.
    virtual bool IsOver() = 0;
    // The playback clock in ticks.
    virtual int32_t ReplayClock() = 0;
    // Fog of war is the tactical uncertainty option: 0 none, 1 partial, 2
    // full.
    int32_t FogOfWar() { return Option(kOptionUncertainty); }

    // --- Per side (side index: 0 German, 1 Allied)
    virtual int32_t SideFanaticism(SideIndex side) = 0;
    // The fraction 0..1 of the side's force still fighting.
    virtual float SideStrength(SideIndex side) = 0;
    virtual int32_t SideShotCounter(SideIndex side) = 0;
    virtual void CountShot(SideIndex side) = 0;
    // The operation's resupply setting 0..5.
    virtual int32_t ResupplySetting(SideIndex side) = 0;

    // --- Map edges and objectives
    virtual int32_t HomeEdge(SideIndex side) = 0;
    // The unit stands in an edge region of its own side.
    virtual bool IsOnFriendlyEdge(const Unit& unit) = 0;
    // The edge 0..3 (x 0, y height, x width, y 0) the side leaves the map by
    // for points; -1 none.
    virtual int32_t ExitEdge(SideIndex side) = 0;
    // The unit stands past the edge its side may leave by.
    virtual bool IsOnExitEdge(const Unit& unit) = 0;
    virtual int32_t ObjectivePointCount() = 0;
    virtual MapPoint ObjectivePoint(int32_t index) = 0;
    virtual bool DeploymentOrderFlag(int32_t which) = 0;
    // The first objective point's random flag; the random-objectives setting.
    virtual bool ObjectiveIsRandom(int32_t index) = 0;
    virtual int32_t RandomObjectivesSetting() = 0;
    // The side index owning a map edge 0..3; -1 none.
    virtual int32_t EdgeOwner(int32_t edge) = 0;

    // --- The operation
    virtual int32_t OperationBattleCounter() = 0;
    virtual int32_t OperationExitDirection() = 0;
    virtual int32_t OperationTurnCounter() = 0;
    // The operation's units still connected to their own map edge, during
    // the merge after a battle; null outside it.
    virtual HandleList* OperationSuppliedUnits() = 0;
    // The computer's experience bonus of the battle, else the operation.
    virtual int32_t ComputerExperienceBonus() = 0;

    // --- Selection and the screen
    virtual Unit* SelectedUnit() = 0;
    virtual void SelectUnit(Unit* unit) = 0;
    virtual bool QuietPlacement() = 0;
    virtual void RedrawPanel() = 0;
    virtual void ClearSelectedWaypoint() = 0;
    // The waypoint being dragged; -1 none.
    virtual int32_t SelectedWaypoint() = 0;
    // The battle screen waits for a target to be picked.
    virtual bool TargetingMode() = 0;
    virtual void SetSelectedWaypoint(int32_t index) = 0;
    virtual void Beep() = 0;
    // Several units are selected at once.
    virtual bool MultiSelect() = 0;
    virtual void UpdateCommandLinks() = 0;
    // 0 two players at one machine, 1 against the computer, 2 by e-mail,
    // 3 TCP/IP.
    virtual int32_t PlayerMode() = 0;
    virtual int32_t LinkType() = 0;
    virtual int32_t ScreenMode() = 0;
    virtual int32_t Option(int32_t which) = 0;
    virtual bool IsWaitingForOpponent() = 0;
    // The version byte of the game file being read.
    virtual int32_t ReadingFileVersion() = 0;

    // --- What the action phase records and schedules
    // A new event owned by the battle, its tick the current one plus the
    // offset; null without a battle.
    virtual BattleEvent* NewBattleEvent(int32_t tickOffset) = 0;
    virtual ScheduledEffect* ScheduleEffect(Unit* source, Unit* target, int32_t delay, SideByte side,
                                            bool smokeStart) = 0;
    virtual void ApplyBlast(int32_t strength, float x, float y) = 0;
    // One of the seven outcome bytes of the effect being resolved.
    virtual void SetHitOutcome(int32_t index, bool value) = 0;
    // Ricochet marks near the end of a shot that did not penetrate.
    virtual void AddImpactScatter(BattleEvent* shotEvent, bool large) = 0;
    // A unit made during the action phase, added to the list at its end.
    virtual void AddPendingUnit(Unit* unit) = 0;
    // A unit of the side's opponent moved: the side's activity count.
    virtual void AddActivity(SideIndex side) = 0;
    // Close combat wakes the side up at once: its activity count grows by the
    // amount.
    virtual void RaiseActivity(SideIndex side, int32_t amount) = 0;
    // The tick the current turn's events are counted from.
    virtual int32_t TickOffset() = 0;
    // Smoke at a point; 0 for the default size.
    virtual void AddSmoke(float x, float y, float size) = 0;
    // While set, sight traces count smoke scheduled but not yet started.
    virtual void SetRouteSearchActive(bool active) = 0;
    // The orders menu asks whether the vehicle's main gun is to be used; the
    // answer comes back through Vehicle::SetMainGunFlag.
    virtual void AskMainGunQuestion(Unit& vehicle) = 0;
    // Sounds outside the action phase: one played at once at a point, tied
    // to the unit; the unit's looping sounds stopped; its queued sounds
    // dropped.
    virtual void PlayUnitSound(int32_t number, int32_t soundType, Unit* unit, float x, float y, float z) = 0;
    virtual void StopUnitLoopSounds(Unit& unit) = 0;
    virtual void DropQueuedSounds(Unit& unit) = 0;
    // A placed minefield (anti-personnel, or anti-tank with the flag) covers
    // the point.
    virtual bool IsMinefieldAt(float x, float y, bool antiTank) = 0;

    // --- The map's questions about units, answered from the current unit
    // list and the unit classes.
    int32_t UnitCount() override;
    Unit* UnitAt(int32_t index) override;
    // Final: UnitPair answers for both.
    int32_t UnitIndex(const Unit* unit) final;
    MapPoint UnitPosition(const Unit* unit) override;
    int32_t UnitLastMovingTick(const Unit* unit) final;
    UnitPairFacts UnitPair(const Unit* a, const Unit* b) final;
    // Final: ArtilleryReferencePointNear answers with them.
    SideByte UnitSide(const Unit& unit) final;
    float UnitDistanceToPoint(const Unit& unit, float x, float y) final;
    bool IsArtilleryReferencePoint(const Unit& unit) final;
    Unit* ArtilleryReferencePointNear(float x, float y, SideByte side) override;
    int32_t Season() override;
    // Template infantry (type 242) with which vehicles draw their riders.
    Unit* CreateTemplateInfantry(int32_t force) override;
    void LoadTemplateInfantryTextures(Unit& unit) override;
    void ReleaseTemplateInfantryTextures(Unit& unit) override;
    void DeleteTemplateInfantry(Unit* unit) override;

    // The units and vehicles of a unit list (in practice the current one),
    // kept between its changes for the walks that run every tick.
    constexpr UnitListIndex& UnitsIndex() { return unitsIndex_; }

    // The names and numbers given out to the units of the battle.
    UnitNaming& Naming() { return naming_; }
    VehicleCounters& VehicleCounts() { return vehicleCounts_; }

private:
    int32_t IndexInList(HandleList* list, const Unit* unit);

    UnitListIndex unitsIndex_;
    UnitNaming naming_;
    VehicleCounters vehicleCounts_;
};
// "No battle": the units' answers where no battle or operation is there,
// for tools and tests: no units, no map, no editor, date 4406 in summer by
// day, nothing selected, nothing recorded.
class NullUnitServices : public NoBattleMapAnswers<UnitServices> {
public:
    HandleList* CurrentUnitList() override { return nullptr; }
    UnitRoster* CurrentRoster() override { return nullptr; }
    UnitRoster* BattleRoster() override { return nullptr; }
    UnitRoster* OperationRoster() override { return nullptr; }
    bool BattleExists() override { return false; }
    bool OperationExists() override { return false; }
    HandleList* OperationUnitList() override { return nullptr; }
    void HideBattle(bool hidden) override { (void)hidden; }
    bool EditorOpen() override { return false; }
    BattleMap* CurrentMap() override { return nullptr; }
    BattleMap* OperationMap() override { return nullptr; }
    bool EditorFirstMode() override { return false; }
    int32_t Date() override { return 4406; }
    int32_t LightCondition() override { return 0; }
    int32_t GroundCondition() override { return 0; }
    int32_t Weather() override { return 0; }
    float VisibilityLimit() override { return 10000.0f; }
    int32_t DefenderSide() override { return 2; }
    bool InActionPhase() override { return ActionPhaseRunning(); }
    void SetCurrentTick(int32_t tick) override { (void)tick; }
    int32_t CurrentTurn() override { return 1; }
    int32_t LastTurn() override { return 1; }
    bool IsOver() override { return false; }
    int32_t ReplayClock() override { return 0; }
    int32_t SideFanaticism(SideIndex side) override
    {
        (void)side;
        return 0;
    }
    float SideStrength(SideIndex side) override
    {
        (void)side;
        return 1.0f;
    }
    int32_t SideShotCounter(SideIndex side) override
    {
        (void)side;
        return 0;
    }
    void CountShot(SideIndex side) override { (void)side; }
    int32_t ResupplySetting(SideIndex side) override
    {
        (void)side;
        return 0;
    }
    int32_t HomeEdge(SideIndex side) override
    {
        (void)side;
        return -1;
    }
    bool IsOnFriendlyEdge(const Unit& unit) override
    {
        (void)unit;
        return false;
    }
    int32_t ExitEdge(SideIndex side) override
    {
        (void)side;
        return -1;
    }
    bool IsOnExitEdge(const Unit& unit) override
    {
        (void)unit;
        return false;
    }
    int32_t ObjectivePointCount() override { return 0; }
    MapPoint ObjectivePoint(int32_t index) override
    {
        (void)index;
        return {};
    }
    bool DeploymentOrderFlag(int32_t which) override
    {
        (void)which;
        return false;
    }
    bool ObjectiveIsRandom(int32_t index) override
    {
        (void)index;
        return false;
    }
    int32_t RandomObjectivesSetting() override { return 0; }
    int32_t EdgeOwner(int32_t edge) override
    {
        (void)edge;
        return -1;
    }
    int32_t OperationBattleCounter() override { return 0; }
    int32_t OperationExitDirection() override { return 0; }
    int32_t OperationTurnCounter() override { return 0; }
    HandleList* OperationSuppliedUnits() override { return nullptr; }
    int32_t ComputerExperienceBonus() override { return 0; }
    Unit* SelectedUnit() override { return nullptr; }
    void SelectUnit(Unit* unit) override { (void)unit; }
    bool QuietPlacement() override { return false; }
    void RedrawPanel() override {}
    void ClearSelectedWaypoint() override {}
    int32_t SelectedWaypoint() override { return -1; }
    bool TargetingMode() override { return false; }
    void SetSelectedWaypoint(int32_t index) override { (void)index; }
    void Beep() override {}
    bool MultiSelect() override { return false; }
    void UpdateCommandLinks() override {}
    int32_t PlayerMode() override { return 1; }
    int32_t LinkType() override { return 0; }
    int32_t ScreenMode() override { return 0; }
    int32_t Option(int32_t which) override
    {
        (void)which;
        return 0;
    }
    bool IsWaitingForOpponent() override { return false; }
    // With no game file open, what is read was written by this program.
    int32_t ReadingFileVersion() override { return kGameFileVersion; }
    BattleEvent* NewBattleEvent(int32_t tickOffset) override
    {
        (void)tickOffset;
        return nullptr;
    }
    ScheduledEffect* ScheduleEffect(Unit* source, Unit* target, int32_t delay, SideByte side,
                                    bool smokeStart) override
    {
        (void)source, (void)target, (void)delay, (void)side, (void)smokeStart;
        return nullptr;
    }
    void ApplyBlast(int32_t strength, float x, float y) override { (void)strength, (void)x, (void)y; }
    void SetHitOutcome(int32_t index, bool value) override { (void)index, (void)value; }
    void AddImpactScatter(BattleEvent* shotEvent, bool large) override { (void)shotEvent, (void)large; }
    void AddPendingUnit(Unit* unit) override { (void)unit; }
    void AddActivity(SideIndex side) override { (void)side; }
    void RaiseActivity(SideIndex side, int32_t amount) override { (void)side, (void)amount; }
    int32_t TickOffset() override { return 0; }
    void AddSmoke(float x, float y, float size) override { (void)x, (void)y, (void)size; }
    void SetRouteSearchActive(bool active) override { (void)active; }
    void AskMainGunQuestion(Unit& vehicle) override { (void)vehicle; }
    void PlayUnitSound(int32_t number, int32_t soundType, Unit* unit, float x, float y, float z) override
    {
        (void)number, (void)soundType, (void)unit, (void)x, (void)y, (void)z;
    }
    void StopUnitLoopSounds(Unit& unit) override { (void)unit; }
    void DropQueuedSounds(Unit& unit) override { (void)unit; }
    bool IsMinefieldAt(float x, float y, bool antiTank) override
    {
        (void)x, (void)y, (void)antiTank;
        return false;
    }
};


// A minefield of the list covers the point: a fortification of subtype 4
// (anti-personnel) or, with the flag, 5 or 6 (anti-tank) whose mines went
// off, within 12 of the point along both axes.
bool MinefieldCovers(HandleList& units, float x, float y, bool antiTank);

// The installed services, read through GetUnitServices: inline, as the units
// ask for them millions of times a turn. Changed only by SetUnitServices.
extern UnitServices* gCurrentUnitServices;
inline UnitServices& GetUnitServices() { return *gCurrentUnitServices; }

// Calls visit for every unit of the battle's list from the place on that
// passes the test, in list order. The test only asks (it never changes the
// list), so the list is looked at again only after a visit.
template <class Test, class F>
void ForEachBattleUnitFrom(size_t start, Test&& test, F&& visit)
{
    UnitServices& services = GetUnitServices();
    HandleList* units = services.CurrentUnitList();
    if (units == nullptr)
        return;
    // Walked many times a tick: the index's elements are read directly,
    // taken again should a visit change the list.
    UnitListIndex& index = services.UnitsIndex();
    std::span<Unit* const> all = index.Units(*units);
    uint64_t seen = units->Changes();
    for (size_t i = start; i < all.size(); ++i) {
        Unit* unit = all[i];
        if (unit == nullptr || !test(*unit))
            continue;
        visit(*unit);
        if (units->Changes() != seen) {
            all = index.Units(*units);
            seen = units->Changes();
        }
    }
}

// As ForEachBattleUnitFrom, from the start of the list.
template <class Test, class F>
void ForEachBattleUnitWhere(Test&& test, F&& visit)
{
    ForEachBattleUnitFrom(0, test, visit);
}

// Calls the function for every unit of the battle's list, in list order.
template <class F>
void ForEachBattleUnit(F&& visit)
{
    ForEachBattleUnitWhere([](const Unit&) { return true; }, visit);
}

// Null puts the "no battle" answers back; installs the same object for the
// map.
void SetUnitServices(UnitServices* services);
// The "no battle" answers, for services that answer for a battle only while
// one exists.
UnitServices& NoBattleUnitServices();

inline constexpr int32_t kUnitPathPoints = 50;

// A route found by the path search, without its start point.
struct UnitPath {
    int32_t count = 0;
    float x[kUnitPathPoints] = {};
    float y[kUnitPathPoints] = {};
};

// What the computer opponent and the path search give the units.
class UnitAiHooks {
public:
    virtual ~UnitAiHooks() = default;

    // Looks for a target for the unit; true when it took one.
    virtual bool AcquireTarget(Unit& unit, int32_t mode) = 0;
    // Rates a candidate target; the best so far goes into the shared values.
    virtual void FireDecision(Unit& unit, Unit* candidate, bool flag) = 0;
    // False only when FireDecision on the candidate, asked now, would change
    // nothing: not the shared values, not a unit, not the map's sight cache,
    // no draw; it cannot know whether the unit sees the candidate. A scan
    // then leaves out its sight questions about the candidate where their
    // answers would not be kept. Changes nothing itself; true when unsure.
    virtual bool MayTakeCandidate(Unit& unit, Unit& candidate, bool flag) = 0;
    // The shared best-candidate values of the fire decision.
    float bestScore = -1.0f;
    float secondValue = 0.0f;
    Unit* bestUnit = nullptr;
    virtual void ChooseAmmoForTarget(Unit& unit) = 0;
    virtual float FireEffectEstimate(Unit& unit, Unit* target, int32_t ammoKind, int32_t approach,
                                     int32_t exposure, int32_t morale, int32_t shooterView, int32_t targetView) = 0;
    // The armour met at each hit location of the unit.
    virtual void ArmourProfileAgainst(Unit& unit, int32_t view, Unit* shooter, int32_t approach, float hitChance,
                                      bool hullDown, ArmourProfile* out, float calibre) = 0;
    virtual bool React(Unit& unit, bool wide, bool skipCurrent) = 0;
    // Cost maps for one movement class; the own-side flag is 1 for a unit of
    // side byte 0. Each build is followed by one release.
    virtual void BuildCostMaps(int32_t ownSideFlag, int32_t movementClass) = 0;
    // A route for the unit between two points; false when there is none.
    virtual bool PathSearch(Unit& unit, float fromX, float fromY, float toX, float toY, UnitPath& path) = 0;
    // The route becomes the unit's waypoints.
    virtual void StoreWaypoints(Unit& unit, const UnitPath& path, int32_t moveKind) = 0;
    virtual void ReleaseCostMaps() = 0;
};

// "No opponent" for the fire questions: nothing is targeted or estimated, a
// candidate may always be taken; over any hooks built on UnitAiHooks (the
// path search alone answers the route questions).
template <class Hooks>
class NoOpponentFireAnswers : public Hooks {
public:
    bool AcquireTarget(Unit& unit, int32_t mode) override
    {
        (void)unit, (void)mode;
        return false;
    }
    void FireDecision(Unit& unit, Unit* candidate, bool flag) override { (void)unit, (void)candidate, (void)flag; }
    bool MayTakeCandidate(Unit& unit, Unit& candidate, bool flag) override
    {
        (void)unit, (void)candidate, (void)flag;
        return true;
    }
    void ChooseAmmoForTarget(Unit& unit) override { (void)unit; }
    float FireEffectEstimate(Unit& unit, Unit* target, int32_t ammoKind, int32_t approach, int32_t exposure,
                             int32_t morale, int32_t shooterView, int32_t targetView) override
    {
        (void)unit, (void)target, (void)ammoKind, (void)approach, (void)exposure, (void)morale;
        (void)shooterView, (void)targetView;
        return 0.0f;
    }
    void ArmourProfileAgainst(Unit& unit, int32_t view, Unit* shooter, int32_t approach, float hitChance,
                              bool hullDown, ArmourProfile* out, float calibre) override
    {
        (void)unit, (void)view, (void)shooter, (void)approach, (void)hitChance, (void)hullDown, (void)out;
        (void)calibre;
    }
    bool React(Unit& unit, bool wide, bool skipCurrent) override
    {
        (void)unit, (void)wide, (void)skipCurrent;
        return false;
    }
};

// "No opponent": nothing is targeted, estimated or found.
class NullUnitAiHooks : public NoOpponentFireAnswers<UnitAiHooks> {
public:
    void BuildCostMaps(int32_t ownSideFlag, int32_t movementClass) override
    {
        (void)ownSideFlag, (void)movementClass;
    }
    bool PathSearch(Unit& unit, float fromX, float fromY, float toX, float toY, UnitPath& path) override
    {
        (void)unit, (void)fromX, (void)fromY, (void)toX, (void)toY, (void)path;
        return false;
    }
    void StoreWaypoints(Unit& unit, const UnitPath& path, int32_t moveKind) override
    {
        (void)unit, (void)path, (void)moveKind;
    }
    void ReleaseCostMaps() override {}
};

// As gCurrentUnitServices, for the AI hooks.
extern UnitAiHooks* gCurrentUnitAiHooks;
inline UnitAiHooks& GetUnitAiHooks() { return *gCurrentUnitAiHooks; }
void SetUnitAiHooks(UnitAiHooks* hooks);

// What the battlefield view gives the units, besides what it gives the map.
class UnitViewHooks : public MapViewHooks {
public:
    virtual void ExecuteUnitOrder(int32_t order, int32_t flag) = 0;
    virtual void OpenFloorChoiceMenu(Unit& unit) = 0;
    // The ribbon style 0..31 of the ground lines drawn next.
    virtual void SelectLineStyle(int32_t style) = 0;
    // A ridge that follows the ground between two points: in the selected
    // style when textured, else in the renderer's colour; wide lines are
    // twice as broad.
    virtual void DrawGroundLine(bool textured, bool wide, float x1, float y1, float z1, float x2, float y2,
                                float z2) = 0;
    // A victory flag at the point as an objective point of that kind would
    // show it: 1 large, 0 small.
    virtual void DrawObjectiveFlag(float x, float y, int32_t kind) = 0;
    // The eye of the last frame drawn; false before any frame.
    virtual bool EyeOfLastFrame(float& x, float& y, float& z) = 0;
    // The nationality a side fights as (0 German); what a base shows for a
    // unit not yet made out.
    virtual int32_t SideNationality(SideIndex side) = 0;
    // The muzzle smoke is drawn on hardware 3D devices only.
    virtual bool HardwareDevice() = 0;
    // The flames of a burning wreck on the current frame: the map's flame
    // picture as an upright patch over the point; none in a picking pass.
    virtual void DrawAttachedFlames(float x, float y, float halfWidth, float height) = 0;
};

// "No view": nothing is drawn or opened, everything is near, the eye never
// placed; over any hooks built on UnitViewHooks.
template <class Hooks>
class NoViewAnswers : public NoMapViewAnswers<Hooks> {
public:
    void ExecuteUnitOrder(int32_t order, int32_t flag) override { (void)order, (void)flag; }
    void OpenFloorChoiceMenu(Unit& unit) override { (void)unit; }
    void SelectLineStyle(int32_t style) override { (void)style; }
    void DrawGroundLine(bool textured, bool wide, float x1, float y1, float z1, float x2, float y2, float z2) override
    {
        (void)textured, (void)wide, (void)x1, (void)y1, (void)z1, (void)x2, (void)y2, (void)z2;
    }
    void DrawObjectiveFlag(float x, float y, int32_t kind) override { (void)x, (void)y, (void)kind; }
    bool EyeOfLastFrame(float& x, float& y, float& z) override
    {
        (void)x, (void)y, (void)z;
        return false;
    }
    int32_t SideNationality(SideIndex side) override { return side == SideIndex::kGerman ? 0 : 1; }
    bool HardwareDevice() override { return false; }
    void DrawAttachedFlames(float x, float y, float halfWidth, float height) override
    {
        (void)x, (void)y, (void)halfWidth, (void)height;
    }
};
using NullUnitViewHooks = NoViewAnswers<UnitViewHooks>;

UnitViewHooks& GetUnitViewHooks();
// Null puts "no view" back; installs the same hooks for the map.
void SetUnitViewHooks(UnitViewHooks* hooks);
