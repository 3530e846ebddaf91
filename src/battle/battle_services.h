#pragma once
// The battle's answers to the units and the map, and its installation into
// the game.
#include <cstdint>

#include "units/unit_services.h"

class Battle;
class BattleHost;

// Answers from the current battle; without one, the units' "no battle" ones.
class BattleUnitServices : public UnitServices {
public:
    // --- The game's battle, operation and editor in force.
    HandleList* CurrentUnitList() override;
    UnitRoster* CurrentRoster() override;
    UnitRoster* BattleRoster() override;
    UnitRoster* OperationRoster() override;
    bool BattleExists() override;
    bool OperationExists() override;
    HandleList* OperationUnitList() override;
    // The game's battle is put aside: no question finds it meanwhile.
    void HideBattle(bool hidden) override;
    bool EditorOpen() override;
    BattleMap* CurrentMap() override;
    int32_t Date() override;
    bool EditorFirstMode() override;
    // The operation's answers.
    BattleMap* OperationMap() override;
    bool IsOperationMap(const BattleMap& map) override;
    int32_t ResupplySetting(SideIndex side) override;
    int32_t OperationBattleCounter() override;
    int32_t OperationExitDirection() override;
    int32_t OperationTurnCounter() override;
    HandleList* OperationSuppliedUnits() override;
    int32_t LightCondition() override;
    int32_t GroundCondition() override;
    float VisibilityLimit() override;
    int32_t DefenderSide() override;
    bool InActionPhase() override;
    void SetCurrentTick(int32_t tick) override;
    int32_t CurrentTurn() override;
    int32_t LastTurn() override;
    bool IsOver() override;
    int32_t SideFanaticism(SideIndex side) override;
    float SideStrength(SideIndex side) override;
    int32_t SideShotCounter(SideIndex side) override;
    void CountShot(SideIndex side) override;
    int32_t ObjectivePointCount() override;
    MapPoint ObjectivePoint(int32_t index) override;
    bool ObjectiveIsRandom(int32_t index) override;
    int32_t RandomObjectivesSetting() override;
    int32_t EdgeOwner(int32_t edge) override;
    int32_t ComputerExperienceBonus() override;
    Unit* SelectedUnit() override;
    void SelectUnit(Unit* unit) override;
    void RedrawPanel() override;
    void ClearSelectedWaypoint() override;
    int32_t SelectedWaypoint() override;
    void SetSelectedWaypoint(int32_t index) override;
    int32_t PlayerMode() override;
    int32_t LinkType() override;
    int32_t ScreenMode() override;
    int32_t Option(int32_t which) override;
    bool IsWaitingForOpponent() override;
    // The controller's version byte of the game file being read.
    int32_t ReadingFileVersion() override;
    BattleEvent* NewBattleEvent(int32_t tickOffset) override;
    ScheduledEffect* ScheduleEffect(Unit* source, Unit* target, int32_t delay, SideByte side,
                                    bool smokeStart) override;
    void AddPendingUnit(Unit* unit) override;
    int32_t HomeEdge(SideIndex side) override;
    bool IsOnFriendlyEdge(const Unit& unit) override;
    bool IsOnExitEdge(const Unit& unit) override;
    int32_t ExitEdge(SideIndex side) override;
    void UpdateCommandLinks() override;
    void AskMainGunQuestion(Unit& vehicle) override;
    void CollectBurningVehiclesInBox(float x1, float y1, float x2, float y2, std::vector<MapCircle>& out) override;
    int32_t AttackerHomeEdge() override;
    // The game's part of the scene's questions while the map draws.
    int32_t SceneOption(int32_t which) override;
    bool ScenePlayback() override;

    // --- The map's questions
    int32_t WeatherCode() override;
    bool InSetupPhase() override;
    int32_t AttackerSide() override;
    int32_t LocalSide() override;
    int32_t CurrentTick() override;
    bool ActionPhaseRunning() override;
    float VisibilityStepFactor() override;
    int32_t SecondCondition() override;

    // --- The map's changes, recorded and felt by the units
    void RecordEvent(const MapEvent& event) override;
    void FeatureCollapsed(const MapFeature& feature, bool hitUnits) override;
    void RetreatFromFeature(const MapFeature& feature) override;
    void AddParticleCloud(float x, float y, bool large, int32_t start) override;

    // --- The effects and the playback
    void ApplyBlast(int32_t strength, float x, float y) override;
    void SetHitOutcome(int32_t index, bool value) override;
    void AddImpactScatter(BattleEvent* shotEvent, bool large) override;
    int32_t ReplayClock() override;
    void AddActivity(SideIndex side) override;
    int32_t TickOffset() override;
    bool IsMinefieldAt(float x, float y, bool antiTank) override;
    int32_t Weather() override;

    // --- The rules the battle, its effects and its screen answer
    bool DeploymentOrderFlag(int32_t which) override;
    void RaiseActivity(SideIndex side, int32_t amount) override;
    void AddSmoke(float x, float y, float size) override;
    void SetRouteSearchActive(bool active) override;
    bool LookAheadFlag() override;
    bool QuietPlacement() override;
    bool TargetingMode() override;
    bool MultiSelect() override;
    void Beep() override;
    // Sounds outside the action phase are the view's; the queue is the
    // playback's.
    void PlayUnitSound(int32_t number, int32_t soundType, Unit* unit, float x, float y, float z) override;
    void StopUnitLoopSounds(Unit& unit) override;
    void DropQueuedSounds(Unit& unit) override;

private:
    Battle* hiddenBattle_ = nullptr;
};

// The battle's answers, as the game binary and the tools install them at
// start-up.
void InstallBattle();
