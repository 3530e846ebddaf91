#pragma once
// A campaign of battles on one large map. The operation holds the whole
// area's map and every unit that is not in the current battle; each battle
// is cut out of it around the front and, once fought, folded back in.
#include <cstdint>
#include <memory>

#include "battle/battle_data.h"
#include "battle/current_parts.h"
#include "foundation/handle_list.h"
#include "game/controller_services.h"

class Battle;
class BattleMap;
class MapFeature;
class FileStream;
class BattleHost;
struct GameSession;
class Unit;
class Vehicle;

// A rectangle of the operation map in cells.
struct CellWindow {
    int32_t column = 0;
    int32_t row = 0;
    int32_t columns = 0;
    int32_t rows = 0;
};

// The weather of a new battle for a trend, the draw r (0..99) and the
// battle's light, season and ground; extra draws come from the generator.
int32_t ChooseOperationWeather(int32_t trend, int32_t r, int32_t timeOfDay, int32_t season, int32_t groundCondition);

class Operation final : public BattleData<OperationServices> {
public:
    Operation();
    ~Operation() override;

    // The operation the game has in force.
    static Operation* Current() { return GetCurrentParts().CurrentOperation(); }

    // --- Stream
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    void Load(FileStream& stream) override;
    void UseHost(BattleHost* host) override { host_ = host; }
    // What the operation asks of its game, and the game's state; both null
    // without a game.
    BattleHost* Host() const { return host_; }
    GameSession* Session() const;
    // The operation's part of a game file, or a blank operation without a
    // stream.
    void LoadFrom(FileStream* stream);

    // --- The editor's interface
    void CreateBlank() override { LoadFrom(nullptr); }
    BattleMap* OperationMap() override { return map; }
    OperationSettings Settings() override;
    void SetSettings(const OperationSettings& settings) override;
    void SetUpNextBattle(BattleServices& battle) override;
    void TakeBackBattle(BattleServices& battle) override;

    // --- The session's interface
    bool IsOver() override;
    void MergeBattle() override;
    void StartNextBattle() override;
    bool IsAtFirstBattle() override { return turn == 1; }
    void CountFinishedBattle() override { AdvanceBattleNumber(); }
    bool SideHasBoats(int32_t side) override;
    void SetComputerExperienceBonus(int32_t bonus) override { aiExperienceBonus = bonus; }

    // --- What the battle asks
    bool FrontForOpponent(OperationFront& out) override;
    void PlaceArrivingGroup(HandleList& units) override;
    int32_t NightFightChoice(int32_t side) override;
    void SetNightFightChoice(int32_t side, int32_t choice) override;
    bool MayAskNightFight(int32_t side) override;
    int32_t BattleNumber() override { return turn; }
    int32_t LastBattleNumber() override { return lastTurn; }
    void CycleValues(int32_t& first, int32_t& second) override;
    // Both count the battle; whichever comes second in a battle does nothing.
    void AdvanceBattleNumber() override;
    void AdvanceTurn() override { AdvanceBattleNumber(); }
    void EndWithBattle() override { turn = lastTurn + 1; }
    void AddTallies(int32_t side, const int32_t* counts, int32_t menFit) override;
    void Tallies(int32_t side, int32_t* counts, int32_t& menFit) override;
    void AddKilledInAction(int32_t side, int32_t men) override;
    int32_t KilledInAction(int32_t side) override;
    void MoveFrontLine() override;
    // -4 (total German victory) .. 4 (total Allied victory).
    int32_t OperationVictoryLevel() override;

    // --- Next battle
    CellWindow BattleWindow() const;
    void SetInitialZones();
    void InitNightFightChoices();
    // Fills a fresh battle from the operation.
    void SetUpBattle(Battle& battle);
    void CropMapForBattle(Battle& battle);
    // 0 day, 1 dawn or dusk, 2 night, for a battle number.
    int32_t PhaseOfBattle(int32_t number) const;

    // --- End
    bool FrontAtFarEdge() const;
    // Casualties, prisoners, mortars, guns, casemates, vehicles, aircraft.
    int32_t LossScore(int32_t side) const;

    // --- Merge
    // The front a battle-map coordinate along the attack axis stands for.
    int32_t FrontFromPosition(float p) const;
    void TakeBack(Battle& battle);
    void UpdateZones(bool promote);
    void SortBySupply();
    void RecoverVehicle(Vehicle& vehicle, int32_t side);
    void UpdateGroundCondition(int32_t weather);
    // The conditional groups after the ordinary arrival test.
    void CheckOperationReinforcements();
    // A side's area in cells, with or without the gap at the front.
    CellWindow SideArea(int32_t side, bool gap) const;
    // 4 German, 1 Allied; the attacker's and the defender's.
    int32_t MainCode(int32_t side) const { return side == 0 ? 4 : 1; }
    int32_t DefenderSide() const { return 1 - attacker; }
    bool AttackAlongX() const { return entryEdge == 0 || entryEdge == 2; }
    int32_t AxisLength() const;

    int32_t operationType = 1;
    int32_t expectedProgress = 70;
    float maxLossRatio = 1.0f;
    int32_t nightPeriod = 4;
    int32_t startSlot = 0;
    int32_t turnsPerBattle = 15;
    int32_t windowSize = 60;
    int32_t entryEdge = 0;
    int32_t weatherTrend = 1;
    int32_t windowColumn = 0;
    int32_t windowRow = 0;
    int32_t frontPosition = 30;
    int32_t noMansLand = 400;
    bool canStartNightFight[2] = {true, false};
    int32_t supply[2] = {2, 1};
    int32_t vehicleRecovery[2] = {2, 0};
    int32_t nightFightChoice[2] = {};
    static constexpr int32_t kTallies = 8;
    int16_t tallies[2][kTallies] = {};
    OrderedHandleList suppliedUnits;
    OrderedHandleList cutOffUnits;
    // The battle number was raised for the battle being ended; never saved.
    bool battleCounted = false;

    // Writes the map and reads it back as a new map, which derives every
    // grid and feature from its stream. Null when no temporary file could be
    // made.
    static BattleMap* RebuiltThroughFile(BattleMap& map);
    // A new feature with the state of another, moved by whole cells.
    static MapFeature* ShiftedFeatureState(const MapFeature& feature, int32_t columns, int32_t rows);

private:
    void PushBehindLines();
    void CombineWeakTeams();
    void RepairVehicles();
    void RemoveUnit(Unit* unit);

    BattleHost* host_ = nullptr;
};
