#pragma once
// The answers of the controller's seams where there is no battle
// or no operation: the headless battle runner and
// the tests install these, and a test's own double derives from one and
// overrides what it watches.
#include <cstdint>
#include <vector>

#include "foundation/pstring.h"
#include "game/controller_services.h"

// No battle data: no units and no groups, one turn of one, no title and no
// briefings. Base is BattleServices or OperationServices.
template <class Base>
class NullBattleData : public Base {
public:
    HandleList* UnitList() override { return nullptr; }
    int32_t ReinforcementGroupCount(int32_t /*side*/) override { return 0; }
    HandleList* ReinforcementGroupUnits(int32_t /*side*/, int32_t /*group*/) override { return nullptr; }
    bool HasGeneralBriefing() override { return false; }
    bool HasSideBriefing(int32_t /*side*/) override { return false; }
    int32_t CurrentTurn() override { return 1; }
    int32_t LastTurn() override { return 1; }
    void GetTitle(PString& title) override { title.AssignView(""); }
    void SetTitle(const PString& /*title*/) override {}
    // What a side without units gives.
    int32_t DominantForceCode(int32_t side) override { return side == 0 ? 6 : 0; }
    bool GetBriefing(int32_t /*index*/, std::vector<uint8_t>& /*text*/) override { return false; }
    void SetBriefing(int32_t /*index*/, const std::vector<uint8_t>* /*text*/) override {}
    void UpgradeOldUnits() override {}
};

// A battle without a screen, a map or units: nothing happens, nothing is
// true, and nothing is streamed.
class NullBattle : public NullBattleData<BattleServices> {
public:
    void HandleCommand(int32_t /*command*/) override {}
    void HandleKey(uint8_t /*key*/, bool /*alt*/, bool /*keypad*/) override {}
    void PlayQueuedSounds() override {}
    void StartAmbientSound() override {}
    void ReleaseGraphics() override {}
    void LoadGraphics(int32_t /*flag*/) override {}
    void LoadUnitIcons() override {}
    void ClearPurchaseBytes() override {}
    void ClearPurchasePoints() override {}
    bool HasControlPanel() override { return false; }
    bool HasMap() override { return false; }
    bool HasOpenOrdersMenu() override { return false; }
    bool HasChatLine() override { return false; }
    void ShowChatLine() override {}
    void ShowViewMessage(const PString& /*text*/) override {}
    void MarkViewDirty() override {}

    void OpenBattleScreen(bool /*first*/, bool /*second*/) override {}
    void CheckBattleEnd(bool /*flag*/) override {}
    bool ApplyAgreedEnd() override { return false; }
    bool IsInSetupPhase() override { return false; }
    int32_t EndState(int32_t /*side*/) override { return kEndStateNone; }
    bool IsOver() override { return false; }
    void SelectUnit(Unit* /*unit*/) override {}
    void ClearHoveredUnit() override {}
    void RunActionPhase(bool /*compute*/, bool /*second*/) override {}
    void WriteTurnData(FileStream& /*stream*/) override {}
    void WriteEvents(FileStream& /*stream*/) override {}
    bool MergeReceivedBattle(FileStream& /*stream*/, bool /*bothSides*/, bool /*ownFile*/) override { return false; }
    void AssignFixedUnitDesignations() override {}
    void ShowOrdersControls() override {}
    void ShowPlaybackControls() override {}
    bool ArePlaybackControlsVisible() override { return false; }
    bool HasBattleView() override { return false; }
    bool IsBattleViewVisible() override { return false; }
    bool IsReportPaneOpen() override { return false; }
    void SetSceneState(int32_t /*state*/) override {}
    bool HandicapFlag(int32_t /*side*/) override { return false; }
    void ClearHandicapFlag(int32_t /*side*/) override {}

    void EnableControlPanel(bool /*enabled*/) override {}
    void CloseKeyHelpOverlay() override {}
    void SetEndState(int32_t /*side*/, int32_t /*state*/) override {}
    void EndBySurrender(int32_t /*side*/) override {}
    void HideReportPanel() override {}
    void DeleteReportPane() override {}
    int32_t RecordedEventCount() override { return 0; }
    bool PurchasePending(int32_t /*side*/) override { return false; }
    bool HandOverPending() override { return false; }
    void ShowBattleView(bool /*show*/) override {}
    int32_t Handicap() override { return 0; }
    int32_t PurchasePoints(int32_t /*side*/) override { return 0; }
    bool SideHasBoats(int32_t /*side*/) override { return false; }
    void SetHandicap(int32_t /*value*/) override {}
    void SetComputerExperienceBonus(int32_t /*bonus*/) override {}
    void RefreshAfterSideSwap() override {}
    void ClearVehicleMarkers() override {}

    void LoadOrCreate(FileStream* /*stream*/, AiMemoryLists* /*memory*/) override {}
    bool HasEventOtherThanSound() override { return false; }
    void ReadEvents(FileStream& /*stream*/) override {}
    void WriteSnapshotNext() override {}
    bool HasAiMemory() override { return false; }
    void WriteAiMemory(FileStream& /*stream*/) override {}
};

// An operation without a map, settings or battles: the editor and the
// session find nothing to do, and the battle is told "no such data". Data
// answers the battle data: the null one, or a double's own (a double the
// editor must find as the game's battle data derives from that).
template <class Data = NullBattleData<OperationServices>>
class NullOperationOf : public Data {
public:
    void CreateBlank() override {}
    BattleMap* OperationMap() override { return nullptr; }
    OperationSettings Settings() override { return {}; }
    void SetSettings(const OperationSettings& /*settings*/) override {}
    void SetUpNextBattle(BattleServices& /*battle*/) override {}
    void TakeBackBattle(BattleServices& /*battle*/) override {}

    bool IsOver() override { return false; }
    void MergeBattle() override {}
    void StartNextBattle() override {}
    bool IsAtFirstBattle() override { return false; }
    void CountFinishedBattle() override {}
    void Load(FileStream& /*stream*/) override {}
    void UseHost(BattleHost* /*host*/) override {}

    bool SideHasBoats(int32_t /*side*/) override { return false; }
    void SetComputerExperienceBonus(int32_t /*bonus*/) override {}

    bool FrontForOpponent(OperationFront& /*out*/) override { return false; }
    void PlaceArrivingGroup(HandleList& /*units*/) override {}
    int32_t NightFightChoice(int32_t /*side*/) override { return 0; }
    void SetNightFightChoice(int32_t /*side*/, int32_t /*choice*/) override {}
    bool MayAskNightFight(int32_t /*side*/) override { return false; }
    int32_t BattleNumber() override { return 1; }
    int32_t LastBattleNumber() override { return 1; }
    void CycleValues(int32_t& first, int32_t& second) override { first = second = 0; }
    void AdvanceBattleNumber() override {}
    void EndWithBattle() override {}
    void AdvanceTurn() override {}
    void AddTallies(int32_t /*side*/, const int32_t* /*counts*/, int32_t /*menFit*/) override {}
    void Tallies(int32_t /*side*/, int32_t* counts, int32_t& menFit) override
    {
        for (int32_t i = 0; i < 7; ++i)
            counts[i] = 0;
        menFit = 0;
    }
    void AddKilledInAction(int32_t /*side*/, int32_t /*men*/) override {}
    int32_t KilledInAction(int32_t /*side*/) override { return 0; }
    void MoveFrontLine() override {}
    int32_t OperationVictoryLevel() override { return 0; }
};
using NullOperation = NullOperationOf<>;
