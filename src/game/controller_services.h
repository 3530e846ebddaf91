#pragma once
// What the game controller and the shared helpers use of the battle, the
// operation and the battle view, which are built above the game library
// or after it; the battle and the operation derive from these.
#include <cstdint>
#include <vector>

#include "foundation/base_object.h"

class BattleHost;
class BattleMap;
class FileStream;
class HandleList;
class OrderedHandleList;
class PString;
class Unit;

// The computer opponent's group lists of both sides (index 0 German) as a
// game file carries them; null where a side has none. Whoever holds a list
// here owns it.
struct AiMemoryLists {
    OrderedHandleList* sides[2] = {nullptr, nullptr};
};

// The part the battle and the operation share: the units and the
// reinforcement groups that unit references number.
class BattleDataServices : public BaseObject {
public:
    // The unit list; null when there is none.
    virtual HandleList* UnitList() = 0;
    // Side 0 or 1.
    virtual int32_t ReinforcementGroupCount(int32_t side) = 0;
    // The units of one group; null when there is no such group.
    virtual HandleList* ReinforcementGroupUnits(int32_t side, int32_t group) = 0;
    // The author's briefing texts.
    virtual bool HasGeneralBriefing() = 0;
    virtual bool HasSideBriefing(int32_t side) = 0;

    // --- What a game file keeps beside the body, which Write (the
    // BaseObject operation) writes.
    // The turn, from 1, and the last turn; an operation counts battles.
    virtual int32_t CurrentTurn() = 0;
    virtual int32_t LastTurn() = 0;
    virtual void GetTitle(PString& title) = 0;
    virtual void SetTitle(const PString& title) = 0;
    // The force code most of the side's units hold, for the file's header;
    // a side without units gives 6 (side 0) or 0 (side 1).
    virtual int32_t DominantForceCode(int32_t side) = 0;
    // Briefings: 0 side 0, 1 side 1, 2 general. False when there is none.
    virtual bool GetBriefing(int32_t index, std::vector<uint8_t>& text) = 0;
    // Null: none.
    virtual void SetBriefing(int32_t index, const std::vector<uint8_t>* text) = 0;
    // After reading a file of version below 3.
    virtual void UpgradeOldUnits() = 0;
};

// A side's end state, as EndState and SetEndState hold it.
constexpr int32_t kEndStateNone = 0;
constexpr int32_t kEndStateCeaseFire = 1;  // a cease-fire proposed
constexpr int32_t kEndStateSurrendered = 2;
// The battle's GO: the orders of the phase are given.
constexpr int32_t kBattleCommandGo = 9;
constexpr int32_t kBattleCommandEndTurn = 10;
// The playback's buttons.
constexpr int32_t kBattleCommandRewind = 11;
constexpr int32_t kBattleCommandStepBack = 12;
constexpr int32_t kBattleCommandPause = 13;
constexpr int32_t kBattleCommandPlay = 14;
constexpr int32_t kBattleCommandStepForward = 15;

// The battle in progress, with the parts of its map that belong to the view.
class BattleServices : public BattleDataServices {
public:
    // Commands below 53.
    virtual void HandleCommand(int32_t command) = 0;
    virtual void HandleKey(uint8_t key, bool alt, bool keypad) = 0;
    virtual void PlayQueuedSounds() = 0;
    virtual void StartAmbientSound() = 0;
    virtual void ReleaseGraphics() = 0;
    virtual void LoadGraphics(int32_t flag) = 0;
    // The battle panel's unit icons.
    virtual void LoadUnitIcons() = 0;
    // The four per-side purchase bytes.
    virtual void ClearPurchaseBytes() = 0;
    // Both sides' purchase points: the forces are bought.
    virtual void ClearPurchasePoints() = 0;
    // The battle screen is open: its control panel exists.
    virtual bool HasControlPanel() = 0;

    // The battle map; the rest of the list is only asked when it exists.
    virtual bool HasMap() = 0;
    virtual bool HasOpenOrdersMenu() = 0;
    // A TCP/IP game's chat line.
    virtual bool HasChatLine() = 0;
    virtual void ShowChatLine() = 0;
    // A transient message over the battle view.
    virtual void ShowViewMessage(const PString& text) = 0;
    // The view settings changed: the scene is built again.
    virtual void MarkViewDirty() = 0;

    // What the two-player session uses.
    // The battle screen of the current turn, or the purchase screen.
    virtual void OpenBattleScreen(bool first, bool second) = 0;
    virtual void CheckBattleEnd(bool flag) = 0;
    // Ends the battle when both sides agreed a cease-fire or one surrendered.
    virtual bool ApplyAgreedEnd() = 0;
    // The forces are still being set up: GO ends the set-up, not a turn.
    virtual bool IsInSetupPhase() = 0;
    // Side 0 or 1: one of the kEndState values.
    virtual int32_t EndState(int32_t side) = 0;
    virtual bool IsOver() = 0;
    virtual void SelectUnit(Unit* unit) = 0;
    virtual void ClearHoveredUnit() = 0;
    // compute: the action phase is computed; otherwise only the recorded
    // events are made ready to play.
    virtual void RunActionPhase(bool compute, bool second) = 0;
    // The turn file's battle fields: seed, password, end states, speed score,
    // units and the night-fight choice.
    virtual void WriteTurnData(FileStream& stream) = 0;
    virtual void WriteEvents(FileStream& stream) = 0;
    // Reads a turn file written by WriteTurnData and the controller's
    // events part, and takes from it the opponent's units, or every unit
    // with bothSides. ownFile: the file this machine has just sent. False
    // when the file is damaged; the battle is then as it was.
    virtual bool MergeReceivedBattle(FileStream& stream, bool bothSides, bool ownFile) = 0;
    // Every fortification and aircraft gets a new designation, in list
    // order, before the whole game goes to the other machine.
    virtual void AssignFixedUnitDesignations() = 0;
    // The battle panel's orders controls, or its playback controls.
    virtual void ShowOrdersControls() = 0;
    virtual void ShowPlaybackControls() = 0;
    virtual bool ArePlaybackControlsVisible() = 0;
    // The 3D view exists, and is on screen.
    virtual bool HasBattleView() = 0;
    virtual bool IsBattleViewVisible() = 0;
    virtual bool IsReportPaneOpen() = 0;
    // 0 nothing drawn, 1 the view's background only, 2 the scene drawn.
    virtual void SetSceneState(int32_t state) = 0;
    // Set when the side's handicap was applied and not yet told.
    virtual bool HandicapFlag(int32_t side) = 0;
    virtual void ClearHandicapFlag(int32_t side) = 0;

    // What the screen flow uses.
    // The control panel takes input only in the orders phase and the playback.
    virtual void EnableControlPanel(bool enabled) = 0;
    // The key help over the battle view goes before a message box.
    virtual void CloseKeyHelpOverlay() = 0;
    virtual void SetEndState(int32_t side, int32_t state) = 0;
    // Side 0 or 1 gives up; 2: both agreed a cease-fire.
    virtual void EndBySurrender(int32_t side) = 0;
    virtual void HideReportPanel() = 0;
    virtual void DeleteReportPane() = 0;
    virtual int32_t RecordedEventCount() = 0;
    // The side still has to buy its forces.
    virtual bool PurchasePending(int32_t side) = 0;
    // The turn goes to the other player once the results are read.
    virtual bool HandOverPending() = 0;
    virtual void ShowBattleView(bool show) = 0;
    // Extra troops in percent; 2500 and above: value - 5000 percent of the
    // initial force.
    virtual int32_t Handicap() = 0;
    // The points the side buys its forces with; 0 when the scenario gives
    // them.
    virtual int32_t PurchasePoints(int32_t side) = 0;
    // The side has a boat in the battle or in its reinforcement groups.
    virtual bool SideHasBoats(int32_t side) = 0;
    // Stores the handicap and, when it is not 0, applies it to the units.
    virtual void SetHandicap(int32_t value) = 0;
    // The computer opponent's experience bonus, 0 to 3.
    virtual void SetComputerExperienceBonus(int32_t bonus) = 0;

    // The turn hand-over on one machine.
    // The other side now looks at the battle: balance, camera and selection.
    virtual void RefreshAfterSideSwap() = 0;
    // The vehicles' engine loops stop.
    virtual void ClearVehicleMarkers() = 0;

    // --- Game files.
    // Reads the battle part of a game file, or makes a blank battle without
    // a stream. Takes the lists it uses out of memory (may be null). A
    // damaged part fails the stream.
    virtual void LoadOrCreate(FileStream* stream, AiMemoryLists* memory) = 0;
    // Besides the recorded events of the last action phase (their count
    // above), whether any is not a sound.
    virtual bool HasEventOtherThanSound() = 0;
    // Replaces the recorded events; a damaged list fails the stream.
    virtual void ReadEvents(FileStream& stream) = 0;
    // The next write stores the map as it was at the start of the turn.
    virtual void WriteSnapshotNext() = 0;
    // The computer opponent has planned a side: it has memory to save.
    virtual bool HasAiMemory() = 0;
    virtual void WriteAiMemory(FileStream& stream) = 0;
};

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

class OperationServices : public BattleDataServices {
public:
    // --- What the scenario editor uses.
    // A new blank operation: its large map and its first battle's settings.
    virtual void CreateBlank() = 0;
    // The operation's own map; null when there is none.
    virtual BattleMap* OperationMap() = 0;
    virtual OperationSettings Settings() = 0;
    virtual void SetSettings(const OperationSettings& settings) = 0;
    // The battle is set up as the operation's next battle, and what it
    // changed is taken back into the operation.
    virtual void SetUpNextBattle(BattleServices& battle) = 0;
    virtual void TakeBackBattle(BattleServices& battle) = 0;

    // The session's part of an operation.
    virtual bool IsOver() = 0;
    // Folds the finished battle into the operation.
    virtual void MergeBattle() = 0;
    virtual void StartNextBattle() = 0;
    virtual bool IsAtFirstBattle() = 0;
    // The e-mail hand-over of a battle both sides ended by cease-fire.
    virtual void CountFinishedBattle() = 0;
    // Reads the operation part of a game file and sets up its battle; a
    // damaged part fails the stream.
    virtual void Load(FileStream& stream) = 0;
    // The game the operation belongs to, which its battles ask too; null
    // for none.
    virtual void UseHost(BattleHost* host) = 0;

    // What the screen flow uses.
    // The side has a boat in the current battle or in its reinforcements.
    virtual bool SideHasBoats(int32_t side) = 0;
    // The computer opponent's experience bonus, 0 to 3.
    virtual void SetComputerExperienceBonus(int32_t bonus) = 0;

    // --- What the battle asks of the operation.
    // The front of the current battle; false: no such data.
    virtual bool FrontForOpponent(OperationFront& out) = 0;
    // An arriving group's units enter at the side's edge of the battle window.
    virtual void PlaceArrivingGroup(HandleList& units) = 0;
    // A side's night-fight choice: 0 not asked, 1 avoid (or not asked again),
    // 2 fight at night; and whether the side may be asked.
    virtual int32_t NightFightChoice(int32_t side) = 0;
    virtual void SetNightFightChoice(int32_t side, int32_t choice) = 0;
    virtual bool MayAskNightFight(int32_t side) = 0;
    // The battle number (from 1), the last one, and the two values of the
    // day-and-night cycle.
    virtual int32_t BattleNumber() = 0;
    virtual int32_t LastBattleNumber() = 0;
    virtual void CycleValues(int32_t& first, int32_t& second) = 0;
    // The battle is counted: the battle number goes up by one.
    virtual void AdvanceBattleNumber() = 0;
    // A side surrendered: the operation ends with the battle.
    virtual void EndWithBattle() = 0;
    // The operation's turn goes up by one.
    virtual void AdvanceTurn() = 0;
    // The results' tallies of a side (the seven counts of the results
    // screen, then the men fit) and its killed in action.
    virtual void AddTallies(int32_t side, const int32_t* counts, int32_t menFit) = 0;
    virtual void Tallies(int32_t side, int32_t* counts, int32_t& menFit) = 0;
    virtual void AddKilledInAction(int32_t side, int32_t men) = 0;
    virtual int32_t KilledInAction(int32_t side) = 0;
    virtual void MoveFrontLine() = 0;
    // -4 (total German victory) .. 4 (total Allied victory); 0 a draw.
    virtual int32_t OperationVictoryLevel() = 0;
};

// The current battle and operation; the game controller owns them.
extern BattleServices* gBattle;
extern OperationServices* gOperation;
