#pragma once
// A campaign of battles on one large map. The operation holds the whole
// area's map and every unit that is not in the current battle; each battle
// is cut out of it around the front and, once fought, folded back in.
#include <cstdint>
#include <memory>

#include "battle/battle_data.h"
#include "battle/current_parts.h"
#include "foundation/handle_list.h"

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

// Where an operation's front runs, as the computer opponent reads it:
// the attacker's entry edge (0 west, 1 north, 2 east, 3 south), the width of
// no man's land in metres, the front's position in cells from the entry edge
// of the operation map, the battle window's origin on that map and the
// map's size in cells.
struct OperationFront {
    int32_t entryEdge = 0;
    float noMansLand = 0.0f;
    int32_t frontPosition = 0;
    int32_t windowColumn = 0;
    int32_t windowRow = 0;
    int32_t mapWidthCells = 0;
    int32_t mapHeightCells = 0;
};

// An operation's settings as its parameter dialog shows them: kind (0
// advance, 1 assault, 2 destruction), expected progress in percent, the
// largest attacker:defender loss ratio, nightfall period (0 none) and first
// time slot, battle length in turns, battle window in cells, the attacker's
// entry edge (0 west .. 3 south), weather trend, no man's land in metres and
// per side (0 German) night fighting, supply and recovery.
struct OperationSettings {
    int32_t kind = 1;
    int32_t expectedProgress = 70;
    float lossRatio = 1.0f;
    int32_t nightfallPeriod = 4;
    int32_t timeSlot = 0;
    int32_t battleLength = 15;
    int32_t battleWindow = 60;
    int32_t entryEdge = 0;
    int32_t weatherTrend = 1;
    int32_t noMansLand = 400;
    bool nightFighting[2] = {true, false};
    int32_t supply[2] = {2, 1};
    int32_t recovery[2] = {2, 0};
};

class Operation final : public BattleData {
public:
    Operation();
    ~Operation() override;

    // --- Stream
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    // Reads the operation part of a game file and sets up its battle; a
    // damaged part fails the stream.
    void Load(FileStream& stream);
    // The game the operation belongs to, which its battles ask too; null
    // for none.
    void UseHost(BattleHost* host) { host_ = host; }
    // What the operation asks of its game, and the game's state; both null
    // without a game.
    BattleHost* Host() const { return host_; }
    GameSession* Session() const;
    // The operation's part of a game file, or a blank operation without a
    // stream.
    void LoadFrom(FileStream* stream);

    // --- The editor's interface
    // A new blank operation: its large map and its first battle's settings.
    void CreateBlank() { LoadFrom(nullptr); }
    // Null when there is none.
    BattleMap* OperationMap() { return map; }
    OperationSettings Settings();
    void SetSettings(const OperationSettings& settings);

    // --- The session's interface
    bool IsOver();
    // Folds the finished battle into the operation.
    void MergeBattle();
    void StartNextBattle();
    bool IsAtFirstBattle() { return turn == 1; }
    // The e-mail hand-over of a battle both sides ended by cease-fire.
    void CountFinishedBattle() { AdvanceBattleNumber(); }
    // The side has a boat in the current battle or in its reinforcements.
    bool SideHasBoats(int32_t side);
    // The computer opponent's experience bonus, 0 to 3.
    void SetComputerExperienceBonus(int32_t bonus) { aiExperienceBonus = bonus; }

    // --- What the battle asks
    // The front of the current battle; false: no such data.
    bool FrontForOpponent(OperationFront& out);
    // An arriving group's units enter at the side's edge of the battle window.
    void PlaceArrivingGroup(HandleList& units);
    // A side's night-fight choice: 0 not asked, 1 avoid (or not asked again),
    // 2 fight at night; and whether the side may be asked.
    int32_t NightFightChoice(int32_t side);
    void SetNightFightChoice(int32_t side, int32_t choice);
    bool MayAskNightFight(int32_t side);
    // The battle number (from 1), the last one, and the two values of the
    // day-and-night cycle.
    int32_t BattleNumber() { return turn; }
    int32_t LastBattleNumber() { return lastTurn; }
    void CycleValues(int32_t& first, int32_t& second);
    // Both count the battle; whichever comes second in a battle does nothing.
    void AdvanceBattleNumber();
    void AdvanceTurn() { AdvanceBattleNumber(); }
    // A side surrendered: the operation ends with the battle.
    void EndWithBattle() { turn = lastTurn + 1; }
    // The results' tallies of a side (the seven counts of the results
    // screen, then the men fit) and its killed in action.
    void AddTallies(int32_t side, const int32_t* counts, int32_t menFit);
    void Tallies(int32_t side, int32_t* counts, int32_t& menFit);
    void AddKilledInAction(int32_t side, int32_t men);
    int32_t KilledInAction(int32_t side);
    void MoveFrontLine();
    // -4 (total German victory) .. 4 (total Allied victory); 0 a draw.
    int32_t OperationVictoryLevel();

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
