#pragma once
// The one battle in progress: what a scenario defines (its BattleData part)
// and what exists only while it is fought and shown: objective points,
// recorded events, pending effects, the selection, the conditions of the day
// and the turn cycle. What it shows is the view's, asked through BattleView.
#include <cstdint>
#include <memory>
#include <string>

#include "battle/battle_codes.h"
#include "battle/battle_context.h"
#include "battle/battle_data.h"
#include "battle/battle_effects.h"
#include "battle/battle_events.h"
#include "battle/battle_host.h"
#include "battle/battle_map_units.h"
#include "battle/battle_playback.h"
#include "battle/current_parts.h"
#include "foundation/handle_list.h"
#include "units/unit_enums.h"

class BattleEvent;
class FileStream;
class Operation;
class ScheduledEffect;
class StreamedSound;
class Unit;

// The computer opponent's group lists of both sides (index 0 German) as a
// game file carries them; null where a side has none. Whoever holds a list
// here owns it.
struct AiMemoryLists {
    OrderedHandleList* sides[2] = {nullptr, nullptr};
};

class Battle final : public BattleData, public BattleContext {
public:
    // A battle of the game that the host answers for, which outlives it;
    // null for a battle computed without a game (tools and tests).
    explicit Battle(BattleHost* host = nullptr);
    ~Battle() override;
    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;

    // --- Construction and the stream
    // Empties the battle for reuse; what it held is deleted.
    void Clear();
    // The battle part of a game file, or a blank battle without a stream. A
    // damaged part fails the stream; everything read so far stays owned.
    void LoadOrCreate(FileStream* stream, AiMemoryLists* memory);
    // The BattleData part, then the Battle part.
    void Write(FileStream& stream) override;
    // The next write stores the map as it was at the start of the turn.
    void WriteSnapshotNext();
    // The computer opponent has planned a side: it has memory to save.
    bool HasAiMemory();
    void WriteAiMemory(FileStream& stream);

    // --- Unit references and turn data
    Unit* UnitFromRef(int32_t ref);
    // The turn file's battle fields: seed, password, end states, speed score,
    // units and the night-fight choice.
    void WriteTurnData(FileStream& stream);
    // ownData: the file is this machine's own outgoing turn; the password,
    // the tie-break and the night-fight choice are then not applied.
    void ReadTurnData(FileStream& stream, bool ownData);

    // --- Conditions and queries
    void ComputeVisibility();
    // The looping ambient stream and its sound kind by weather, season and
    // light.
    static void AmbientSoundFor(int32_t weather, int32_t season, int32_t groundCondition, int32_t timeOfDay,
                                int32_t& sound, int32_t& kind);
    // The side has a boat in the battle or in its reinforcement groups.
    bool SideHasBoats(int32_t side);
    // Stores the handicap and, when it is not 0, applies it to the units.
    void SetHandicap(int32_t value);
    // Extra troops in percent; 2500 and above: value - 5000 percent of the
    // initial force.
    int32_t Handicap() { return handicap; }
    // The computer opponent's experience bonus, 0 to 3.
    void SetComputerExperienceBonus(int32_t bonus) { aiExperienceBonus = bonus; }
    bool IsOver();
    // The forces are still being set up: GO ends the set-up, not a turn.
    bool IsInSetupPhase() { return setupPhase; }
    // Side 0 or 1: one of the kEndState values.
    int32_t EndState(int32_t side);
    void SetEndState(int32_t side, int32_t state);
    // Set when the side's handicap was applied and not yet told.
    bool HandicapFlag(int32_t side);
    void ClearHandicapFlag(int32_t side);
    // The side still has to buy its forces.
    bool PurchasePending(int32_t side);
    // The points the side buys its forces with; 0 when the scenario gives
    // them.
    int32_t PurchasePoints(int32_t side);
    // The four per-side purchase bytes.
    void ClearPurchaseBytes();
    // Both sides' purchase points: the forces are bought.
    void ClearPurchasePoints() { purchasePoints[0] = purchasePoints[1] = 0; }
    void PickRandomObjective();

    // --- Queries of the units, the map and the opponent (battle_queries.cpp)
    // The edge code of a point: 0 west, 3 south, 1 north, else 2 (east, the
    // map's inside included).
    int32_t EdgeCodeAt(float x, float y) const;
    int32_t HomeEdge(int32_t side) const;
    bool IsOnExitEdge(float x, float y, uint8_t sideByte) const;
    bool IsOnFriendlyEdge(float x, float y, uint8_t sideByte) const;
    // The unit whose copy link is the object; null for null.
    Unit* FindUnitById(const Unit* object);
    // The ground condition's factor of a vehicle's speed.
    float SpottingFactor(float value, int32_t levelAdjustment) const;
    int32_t SideNationality(bool german);
    void UpdateCommandLinks();
    void UpdateObjectiveHolders(bool visibleOnly);
    void DrawUnitOverlays();
    void PlaceArrivingUnit(Unit& unit, float x, float y);
    // The editor edits objective points and group positions as marker units
    // on the map: made when it opens a battle, read back when it closes.
    void ObjectivesToMarkers();
    void MarkersToObjectives();

    // --- Commands and keys (battle_commands.cpp)
    // An order chosen from the orders menu for the selected unit or group.
    void IssueMenuOrder(int32_t order);
    // The orders menus' pictures (the view's), loaded again; released with
    // the others.
    void LoadOrderPictures();
    void ReleaseOrderPictures();
    // The selected unit's finished order, repeated by the group's members.
    void ApplyOrderToGroup();
    void SelectNextUnit(bool forward);
    void DigInDefenders();
    void ReplayControl(int32_t command);

    // --- The turn file merge (battle_merge.cpp)
    // Reads a turn file written by WriteTurnData and the controller's
    // events part, and takes from it the opponent's units, or every unit
    // with bothSides. ownFile: the file this machine has just sent. False
    // when the file is damaged; the battle is then as it was.
    // end: where the turn data ends in the stream (what follows is the
    // session's); -1 for the stream's end.
    bool MergeReceivedBattle(FileStream& stream, bool bothSides, bool ownFile, int64_t end = -1);
    // Every fortification and aircraft gets a new designation, in list
    // order, before the whole game goes to the other machine.
    void AssignFixedUnitDesignations();

    // --- End of a turn (battle_turn_end.cpp)
    void RejoinSplitTeams();
    void RemoveStaleAmbushMarkers();
    // Every reference the battle and the view hold to a unit about to be
    // deleted goes.
    void ForgetUnit(Unit& unit);
    // Takes the units out of the battle, then deletes them with the list.
    void DeleteUnits(OrderedHandleList& doomed);

    // --- Surrender, end of battle and results (battle_results.cpp)
    enum TallyKind : int32_t {
        kTallyCasualties = 0,
        kTallyPrisoners = 1,
        kTallyMortars = 2,
        kTallyGuns = 3,
        kTallyCasemates = 4,
        kTallyVehicles = 5,
        kTallyAircraft = 6,
        kTallyKinds = 7,
    };
    // What the last results screen counted and showed.
    struct ResultsTallies {
        int32_t counts[2][kTallyKinds] = {};
        int32_t menFit[2] = {};
        int32_t killedShown[2] = {};
        int32_t rowsShown[2] = {};  // by column
        int32_t victoryLevel = -1;
        PString255 outcome;
        PString255 secondLine;
        PString255 endedLine;   // how a battle of an operation under way ended
    };
    void ComputeRemainingStrength();
    // The two sides' score ratios; either output may be null.
    void ComputeVictoryBalance(bool visibleOnly, float* german, float* allied);
    // True when the side surrendered or a cease-fire was agreed: the battle
    // ended.
    bool CheckSurrender(int32_t side);
    // Side 0 or 1 gives up; 2: both agreed a cease-fire.
    void EndBySurrender(int32_t side);
    bool ApplyAgreedEnd();
    void CheckBattleEnd(bool counted);
    void CheckAutomaticEnd();
    void ShowBattleResults(bool counted, bool keepFront);
    void HideReportPanel();
    void DeleteReportPane();
    // The turn goes to the other player once the results are read.
    bool HandOverPending();
    bool IsReportPaneOpen() { return resultsOpen_; }
    // 0 total German victory .. 8 total Allied victory.
    static int32_t VictoryLevel(float germanRatio, float alliedRatio);
    // The killed in action a results column shows for a battle.
    static int32_t KilledInActionShown(float ratio, int32_t menFitBoth, int32_t casualties);
    // The tallies of the results screen, from the units.
    void CountResults();
    // The steps of GO and the end of a turn.
    void Go();
    void DeploymentGo();
    void OrdersGo(bool waiting);
    void EndTurn();
    void HandleOtherKey(uint8_t key, bool alt);
    void StopSounds(bool oneShotsOnly);
    void SettleUnits();
    // At the end of a turn and of the deployment, what a game file cannot
    // hold goes, so that the next plan and turn are the same whether the
    // game stayed in memory or was read back.
    void DropUnstoredState();
    ResultsTallies results;

    // --- Purchase limits (battle_purchase.cpp)
    // The points a side may spend per category of the purchase screen.
    struct PurchaseLimitRecord {
        int32_t infantry = 0;
        int32_t support = 0;
        int32_t vehicles = 0;
        int32_t armour = 0;
        int32_t artillery = 0;
        int32_t fortifications = 0;
        int32_t points = 0;
    };
    // american: the side buys American forces, whose support and artillery
    // shares differ.
    void PurchaseLimits(int32_t side, PurchaseLimitRecord& out, bool american) const;

    // --- The battle screen
    // Opens the battle screen, or the purchase screen of a side that still
    // buys its forces. False when loading the graphics failed.
    bool OpenScreen(bool showProgress, bool discardEvents);
    void OpenBattleScreen(bool showProgress, bool discardEvents) { OpenScreen(showProgress, discardEvents); }
    void CloseBattleScreen(bool keepGraphics);
    void OpenPurchaseScreen(int32_t side);
    void StartMotorSounds();
    // Retried with smaller textures while texture memory runs out; false
    // past the last reduction level (the program then ends).
    bool LoadGraphicsNow(bool reload);
    void BuildBattlePanel();
    // For a screen of w x h pixels.
    void BuildBattlePanel(int32_t w, int32_t h);
    void ShowBattleView(bool show);
    // The session's turn states: GO for the orders, the playback buttons
    // for a received result.
    void ShowOrdersControls();
    void ShowPlaybackControls();
    bool ArePlaybackControlsVisible();
    // The strip's idle step without a view: the playback runs in screen mode 5.
    void IdleStep();

    // --- The action phase
    // compute: the turn is computed (steps that need no pane at all);
    // otherwise only the recorded events are sorted. Then the playback
    // starts.
    void RunActionPhase(bool compute, bool waiting);
    // The map's part of the start of a phase: the fires' sounds, the
    // snapshot the playback rewinds to, a fresh sight cache.
    void PrepareActionPhase();
    // The computation alone: ticks 0 to 2,400 and the continuation.
    void ComputeActionPhase(bool waiting);
    // The same in pieces, for callers that look at the units between ticks:
    // the start of the phase, one tick (the current one, then the next), and
    // the rest, from the ticks not yet computed to the sorted events.
    void BeginActionPhase(bool waiting);
    void ComputePhaseTick();
    void FinishActionPhase();
    void ThinSoundEvents(int32_t voiceLimit);
    void UpdateProgress(int32_t t, bool forced);

    // --- What the events, the effects and the playback ask of the battle
    int32_t ActionTick() override { return tick; }
    BattleMap* Map() override { return map; }
    HandleList& Units() override { return units; }
    BattleEventList& Events() override { return events; }
    int32_t TimeOfDay() override { return timeOfDay; }
    // The side this machine plays, or the side the computer plans while it
    // plans.
    int32_t LocalSide();
    int32_t ViewingSide() override { return LocalSide(); }
    // While the computer plans a side, the battle is seen from that side: the
    // plan uses only what the side knows. -1 when nobody plans.
    void SetPlanningSide(int32_t side) { planningSide_ = side; }
    int32_t PlanningSide() const { return planningSide_; }
    bool TacticalUncertainty() override;
    void PlaySound(int32_t number, int32_t kind) override;
    void PlayRecordedSound(const BattleEvent& event) override;
    void SilenceSounds() override;
    void EnableEndTurn() override;
    void ShowTurnFigures(bool ended) override;
    void ShowPlayButton(bool shown) override;
    void ResetActivityCounter(bool flag) override;
    void ShowClock(int32_t seconds) override;
    void ValidateSelection() override;
    void DeselectUnseen() override;
    bool IsShiftDown() override;
    void BeginRewindDisplay() override;
    void EndRewindDisplay() override;

    // --- Selection
    void SelectUnit(Unit* unit);
    void RedrawPanel();
    void RefreshPanel() override { RedrawPanel(); }

    // --- Events and effects of the action phase
    BattleEvent* NewBattleEvent(int32_t tickOffset) { return events.NewEvent(tick, tickOffset); }
    ScheduledEffect* ScheduleEffect(Unit* source, Unit* target, int32_t delay, uint8_t sideByte, bool smokeStart)
    {
        return effects.Schedule(source, target, delay, sideByte, smokeStart);
    }
    void AddPendingUnit(Unit* unit);
    void JoinPendingUnits();
    int32_t RecordedEventCount() { return events.Count(); }
    // Besides the recorded events of the last action phase (their count
    // above), whether any is not a sound.
    bool HasEventOtherThanSound();
    void DeleteEvents();
    // The events as a game file carries them; a damaged list fails the
    // stream and leaves none.
    void WriteEvents(FileStream& stream);
    void ReadEvents(FileStream& stream);
    // HAVAL-256 of the events as WriteEvents writes them, in hex.
    std::string EventDigest();
    // The playback run to its end at once, as the end of the turn does:
    // every event applied to the map and the units, which settle.
    void PlayToEnd();

    // --- What the game drives: commands below 53, keys, sounds and the
    // graphics; the battle screen comes with the strip.
    void HandleCommand(int32_t command);
    void HandleKey(uint8_t key, bool alt, bool keypad);
    void PlayQueuedSounds();
    void StartAmbientSound();
    void ReleaseGraphics();
    void LoadGraphics(int32_t flag);
    // The battle screen is open: its control panel exists.
    bool HasControlPanel();
    bool HasMap() { return map != nullptr; }
    // The view's answers, asked by the controller through the battle.
    void LoadUnitIcons();
    bool HasOpenOrdersMenu();
    bool HasChatLine();
    void ShowChatLine();
    void ShowViewMessage(const PString& text);
    void MarkViewDirty();
    bool HasBattleView();
    bool IsBattleViewVisible();
    // 0 nothing drawn, 1 the view's background only, 2 the scene drawn.
    void SetSceneState(int32_t state);
    // The key help over the battle view goes before a message box.
    void CloseKeyHelpOverlay();
    void ClearHoveredUnit();
    // The strip takes input only in the orders phase and the playback.
    void EnableControlPanel(bool enabled);
    // Hot seat: the other side now looks at the battle.
    void RefreshAfterSideSwap();
    // The vehicles' engine loops stop.
    void ClearVehicleMarkers();

    // What the battle asks of its game, and the game's state it reads;
    // both null for a battle computed without a game.
    BattleHost* Host() const { return host_; }
    GameSession* Session() const;

    // --- Fields, as the battle's own code and its tests use them
    int32_t groupSelected = 0;
    float groupOrderX = 0.0f, groupOrderY = 0.0f;
    bool groupOrderPending = false;
    int32_t groupOrder = 0;
    bool cleared = false;
    OrderedHandleList objectives;
    bool autoObjective = true;
    bool handOverAfterResults = false;
    int32_t season = 2;
    int32_t timeOfDay = 0;
    int32_t weather = 0;
    float visibilityFactor = 1.0f;
    float visibilityRange = 6000.0f;
    bool setupPhase = true;
    bool vehiclesCanDigIn = false;
    // Set while a vehicle plans its route: smoke still to come then counts
    // for the line of sight.
    bool lookAhead = false;
    // Set while a group repeats its leader's set-up move: a member that may
    // not go there stays silent, and no floor menu opens for it.
    bool quietPlacement = false;
    bool actionRunning = false;
    bool vehicleScratchFlag = false;
    bool exitAllowed[2] = {};
    int32_t exitEdge[2] = {2, 0};
    Unit* selectedUnit = nullptr;
    int32_t selectedWaypoint = -1;
    int32_t handicap = 0;
    bool handicapNotice[2] = {};
    OrderedHandleList pendingUnits;
    BattleEventList events;
    int32_t tick = 0;
    // West, north, east, south.
    int32_t edgeOwner[4] = {1, 2, 0, 2};
    int32_t bonusPoints[2] = {};
    float scoreMultiplier[2] = {1.0f, 1.0f};
    int16_t objectiveValue = 900;
    float remainingStrength[2] = {1.0f, 1.0f};
    int32_t surrenderState[2] = {};
    int16_t quietTurns[2] = {};
    int32_t activity[2] = {};
    int32_t crewLost[2] = {};
    // Purchase settings per side: quality 0 high .. 2 low; force type 0
    // combined arms .. 4 no restriction; forces choice 0 any, else the item
    // of the side's list of forces.
    int16_t purchasePoints[2] = {};
    bool stillToPurchase[2] = {};
    int8_t quality[2] = {};
    int8_t forceType[2] = {};
    uint8_t forcesChoice[2] = {};
    // Set while a side's forces are to be bought by the computer; lasts only
    // until the quick battle is made, so never in a game file.
    bool autoPurchase[2] = {};
    // The computer opponent's group lists, taken over from a game file.
    OrderedHandleList* aiGroups[2] = {};
    // The opponent's objective areas, built at its first plan of a turn;
    // never saved.
    OrderedHandleList* objectiveAreas = nullptr;
    // The vehicle model's last hit, copied into a vehicle-hit event.
    int32_t hitReport[4] = {};
    uint8_t hitReportBytes[7] = {};
    StreamedSound* ambientSound = nullptr;
    // Set by a turn read from this machine's own outgoing file.
    int32_t nightFightChoice[2] = {};
    // The operation this battle is fought in, null for a lone battle: given
    // by the operation that sets the battle up or reads it in, and taken
    // back when that operation goes.
    Operation* operation = nullptr;
    // After the events: the effects and the playback point into them.
    BattleEffects effects{*this};
    BattlePlayback playback{*this};
    BattleFoxholeWatch foxholes{*this};

private:
    BattleHost* const host_;
    int32_t planningSide_ = -1;
    // The results are up (shown, or hidden while the map is looked at).
    bool resultsOpen_ = false;
    // The selection the phase put aside, given back at its end.
    Unit* selectionBeforePhase_ = nullptr;
    // The action phase's own steps.
    void RecordFeatureStates();
    void StartPlayback(bool computed);
    template <class F>
    void ForEachUnit(F&& visit);
    void ReadBattlePart(FileStream& stream);
    void ReadBattleTail(FileStream& stream);
    void WriteBattlePart(FileStream& stream);
    void TakeAiMemory(AiMemoryLists* memory);
    // Deletes the owned lists' elements and what the battle holds beside them.
    void FreeBattle();
};
