#pragma once
// The one battle in progress: what a scenario defines (its BattleData part)
// and what exists only while it is fought and shown: objective points,
// recorded events, pending effects, the selection, the conditions of the day,
// the battle screen's strip and the turn cycle.
#include <cstdint>
#include <string>

#include "battle/battle_context.h"
#include "battle/battle_data.h"
#include "battle/battle_effects.h"
#include "battle/battle_events.h"
#include "battle/battle_map_units.h"
#include "battle/battle_playback.h"
#include "foundation/handle_list.h"
#include "units/unit_enums.h"

class BattleEvent;
class ClockPane;
class EndTurnPane;
class FileStream;
class GameController;
class Pane;
class Picture;
class ProgressBar;
class ScheduledEffect;
class StreamedSound;
class Unit;

// The game controller of the running program; null without one (tools and
// tests that run no application).
GameController* CurrentController();

class Battle final : public BattleData<BattleServices>, public BattleContext {
public:
    Battle();
    ~Battle() override;
    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;

    // The current battle, when gBattle is one.
    static Battle* Current();

    // --- Construction and the stream
    // Empties the battle for reuse; what it held is deleted.
    void Clear();
    // The battle part of a game file, or a blank battle without a stream. A
    // damaged part fails the stream; everything read so far stays owned.
    void LoadOrCreate(FileStream* stream, AiMemoryLists* memory) override;
    // The BattleData part, then the Battle part.
    void Write(FileStream& stream) override;
    void WriteSnapshotNext() override;
    void UpgradeOldUnits() override;

    // --- Unit references and turn data
    Unit* UnitFromRef(int32_t ref);
    void WriteTurnData(FileStream& stream) override;
    // ownData: the file is this machine's own outgoing turn; the password,
    // the tie-break and the night-fight choice are then not applied.
    void ReadTurnData(FileStream& stream, bool ownData);

    // --- Conditions and queries
    void ComputeVisibility();
    // The looping ambient stream and its sound kind by weather, season and
    // light.
    static void AmbientSoundFor(int32_t weather, int32_t season, int32_t groundCondition, int32_t timeOfDay,
                                int32_t& sound, int32_t& kind);
    bool SideHasBoats(int32_t side) override;
    Unit* FirstUnitOfSide(int32_t side);
    void SetHandicap(int32_t value) override;
    int32_t Handicap() override { return handicap; }
    void SetComputerExperienceBonus(int32_t bonus) override { aiExperienceBonus = bonus; }
    bool IsOver() override { return DataIsOver(); }
    bool IsInSetupPhase() override { return setupPhase; }
    int32_t EndState(int32_t side) override;
    void SetEndState(int32_t side, int32_t state) override;
    bool HandicapFlag(int32_t side) override;
    void ClearHandicapFlag(int32_t side) override;
    bool PurchasePending(int32_t side) override;
    int32_t PurchasePoints(int32_t side) override;
    void ClearPurchaseBytes() override;
    void PickRandomObjective();

    // --- The battle screen
    // Opens the battle screen, or the purchase screen of a side that still
    // buys its forces. False when loading the graphics failed.
    bool OpenScreen(bool showProgress, bool discardEvents);
    void OpenBattleScreen(bool showProgress, bool discardEvents) override { OpenScreen(showProgress, discardEvents); }
    void CloseBattleScreen(bool keepGraphics);
    void OpenPurchaseScreen(int32_t side);
    void StartMotorSounds();
    // Retried with smaller textures while texture memory runs out; false
    // past the last reduction level (the program then ends).
    bool LoadGraphicsNow(bool reload);
    void BuildBattlePanel();
    // For a screen of w x h pixels.
    void BuildBattlePanel(int32_t w, int32_t h);
    void ShowBattleView(bool show) override;
    // The strip's idle step without a view: the playback runs in screen mode 5.
    void IdleStep();

    // --- The action phase
    // compute: the turn is computed (steps that need no pane at all);
    // otherwise only the recorded events are sorted. Then the playback
    // starts.
    void RunActionPhase(bool compute, bool waiting) override;
    // The computation alone: ticks 0 to 2,400 and the continuation.
    void ComputeActionPhase(bool waiting);
    void ThinSoundEvents(int32_t voiceLimit);
    void UpdateProgress(int32_t t, bool forced);

    // --- What the events, the effects and the playback ask of the battle
    int32_t CurrentTick() override { return tick; }
    BattleMap* Map() override { return map; }
    HandleList& Units() override { return units; }
    BattleEventList& Events() override { return events; }
    int32_t TimeOfDay() override { return timeOfDay; }
    int32_t LocalSide() override;
    bool TacticalUncertainty() override;
    void PlaySound(int32_t number, int32_t kind) override;
    void PlayBattleSound(const BattleEvent& event) override;
    void StopBattleSounds() override;
    void EnableEndTurn() override;
    void ShowPlayButton(bool shown) override;
    void ResetActivityCounter(bool flag) override;
    void ShowClock(int32_t seconds) override;
    void ValidateSelection() override;
    void DeselectUnseen() override;
    bool IsShiftDown() override;
    void BeginRewindDisplay() override;
    void EndRewindDisplay() override;

    // --- Selection
    void SelectUnit(Unit* unit) override;
    void RedrawPanel() override;

    // --- Events and effects of the action phase
    BattleEvent* NewBattleEvent(int32_t tickOffset) { return events.NewEvent(tick, tickOffset); }
    ScheduledEffect* ScheduleEffect(Unit* source, Unit* target, int32_t delay, uint8_t sideByte, bool smokeStart)
    {
        return effects.Schedule(source, target, delay, sideByte, smokeStart);
    }
    void AddPendingUnit(Unit* unit);
    void JoinPendingUnits();
    int32_t RecordedEventCount() override { return events.Count(); }
    bool HasEventOtherThanSound() override;
    void DeleteEvents();
    // The events as a game file carries them; a damaged list fails the
    // stream and leaves none.
    void WriteEvents(FileStream& stream) override;
    void ReadEvents(FileStream& stream) override;
    // HAVAL-256 of the events as WriteEvents writes them, in hex.
    std::string EventDigest();
    // The end of the set-up turn: every unit stamped on the map and
    // spotting, the events of the set-up deleted.
    void EndSetupTurn();
    // The playback run to its end at once, as the end of the turn does:
    // every event applied to the map and the units, which settle.
    void PlayToEnd();

    // --- The rest of the controller's interface; the battle screen comes
    // with the strip.
    void HandleCommand(int32_t command) override;
    void HandleKey(uint8_t key, bool alt, bool keypad) override;
    void PlayQueuedSounds() override;
    void StartAmbientSound() override;
    void ReleaseGraphics() override;
    void LoadGraphics(int32_t flag) override;
    void LoadUnitIcons() override {}
    bool HasControlPanel() override { return screenStrip != nullptr; }
    bool HasMap() override { return map != nullptr; }
    bool HasOpenOrdersMenu() override { return false; }
    bool HasChatLine() override { return false; }
    void ShowChatLine() override {}
    void ShowViewMessage(const PString& text) override;
    void MarkViewDirty() override {}

    // --- Fields, as the battle's own code and its tests use them
    int32_t groupSelected = 0;
    float groupOrderX = 0.0f, groupOrderY = 0.0f;
    bool groupOrderPending = false;
    int32_t groupOrder = 0;
    bool cleared = false;
    OrderedHandleList objectives;
    bool autoObjective = true;
    bool handOverAfterResults = false;
    Pane* screenStrip = nullptr;
    Pane* battlePanel = nullptr;
    Pane* cameraPane = nullptr;
    Pane* playbackPane = nullptr;
    Pane* playPane = nullptr;
    Pane* goPane = nullptr;
    EndTurnPane* endTurnPane = nullptr;
    ClockPane* clockPane = nullptr;
    ProgressBar* progressBar = nullptr;
    Picture* resultsPicture = nullptr;
    Picture* battlePictures[4] = {};
    int32_t season = 2;
    int32_t timeOfDay = 0;
    int32_t weather = 0;
    float visibilityFactor = 1.0f;
    float visibilityRange = 6000.0f;
    bool setupPhase = true;
    bool vehiclesCanDigIn = false;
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
    // Purchase settings per side.
    int16_t purchasePoints[2] = {};
    bool stillToPurchase[2] = {};
    int8_t purchaseSetting[2] = {};
    int8_t forceType[2] = {};
    uint8_t purchaseSetting2[2] = {};
    // The computer opponent's group lists, taken over from a game file.
    OrderedHandleList* aiGroups[2] = {};
    // The vehicle model's last hit, copied into a vehicle-hit event.
    int32_t hitReport[4] = {};
    uint8_t hitReportBytes[7] = {};
    StreamedSound* ambientSound = nullptr;
    // Set by a turn read from this machine's own outgoing file.
    int32_t nightFightChoice[2] = {};
    // After the events: the effects and the playback point into them.
    BattleEffects effects{*this};
    BattlePlayback playback{*this};
    BattleFoxholeWatch foxholes{*this};

private:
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
