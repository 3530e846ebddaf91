#include "battle/battle_services.h"

#include <utility>

#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle/battle_view.h"
#include "battle/battle_map_units.h"
#include "battle/current_parts.h"
#include "battle/objective_point.h"
#include "battle/operation.h"
#include "game/game_session.h"
#include "units/battle_records.h"

namespace {

NullBattleView gDefaultView;
// Never null, since GetBattleView() dereferences it unchecked: it starts at the default view, and
// SetBattleView() puts that back when given null.
BattleView* gView = &gDefaultView;
NullBattleOpponentHooks gDefaultOpponentHooks;
BattleOpponentHooks* gOpponentHooks = &gDefaultOpponentHooks;
BattleUnitServices gBattleUnitServices;

// Without a game nothing is in force, and nothing can be put in force.
class NothingInForce final : public CurrentParts {
public:
    // With null for both parts, callers take the same path as in a game that has neither battle
    // nor operation, so they need no separate test for missing parts.
    Battle* CurrentBattle() override { return nullptr; }
    Operation* CurrentOperation() override { return nullptr; }
    EditorInForce EditorState() override { return {}; }
    Battle* ExchangeBattle(Battle*) override { return nullptr; }
};

NothingInForce gNothingInForce;
// Null until SetCurrentParts() is called; GetCurrentParts() then answers with gNothingInForce.
CurrentParts* gParts = nullptr;

Battle* B()
{
    return GetCurrentParts().CurrentBattle();
}

Operation* OperationInForce()
{
    return GetCurrentParts().CurrentOperation();
}

// The units the game is about: the operation's while the editor edits it,
// else the battle's, else the operation's.
UnitRoster* RosterInForce()
{
    CurrentParts& parts = GetCurrentParts();
    Operation* operation = parts.CurrentOperation();
    // The editor is asked only when there is an operation to edit. With the editor open and
    // battleInControl set, the battle's units still win; with the editor open and no operation,
    // the battle is also the answer.
    if (operation != nullptr) {
        const EditorInForce editor = parts.EditorState();
        if (editor.open && !editor.battleInControl)
            return operation;
    }
    if (Battle* battle = parts.CurrentBattle())
        return battle;
    // Reached without a battle; null here means there is no roster at all, which callers must
    // check.
    return operation;
}

// The session is reached through the battle alone. While no battle is in force, questions about
// options, link or screen mode get their defaults, even if an operation is loaded.
GameSession* Session()
{
    Battle* b = B();
    return b != nullptr ? b->Session() : nullptr;
}

// Does no range check: the result goes straight into two-sided arrays, so a caller whose side may
// be something else must test it first, as ResupplySetting() does.
int32_t Index(SideIndex side)
{
    return static_cast<int32_t>(side);
}

}  // namespace

CurrentParts& GetCurrentParts()
{
    return gParts != nullptr ? *gParts : gNothingInForce;
}

// Hands back the parts that were set before, so a caller can restore them later. Only the pointer
// is kept, so the object must outlive its use here; null returns to nothing in force.
CurrentParts* SetCurrentParts(CurrentParts* parts)
{
    return std::exchange(gParts, parts);
}

BattleView& GetBattleView()
{
    return *gView;
}

void SetBattleView(BattleView* view)
{
    gView = view != nullptr ? view : &gDefaultView;
    // The units' hooks get the caller's own pointer, so null reaches them as null while this file
    // falls back on its default view.
    SetUnitViewHooks(view);
}

BattleOpponentHooks& GetBattleOpponentHooks()
{
    return *gOpponentHooks;
}

void SetBattleOpponentHooks(BattleOpponentHooks* hooks)
{
    // As with the view, null restores the default, which keeps the reference from
    // GetBattleOpponentHooks() valid.
    gOpponentHooks = hooks != nullptr ? hooks : &gDefaultOpponentHooks;
}

void InstallBattle()
{
    // A game starts with no unit named yet.
    gBattleUnitServices.Naming().Reset();
    // The services object is static, so the pointer handed over stays good for as long as the
    // program runs.
    SetUnitServices(&gBattleUnitServices);
}

HandleList* BattleUnitServices::CurrentUnitList()
{
    UnitRoster* roster = RosterInForce();
    return roster != nullptr ? roster->UnitList() : nullptr;
}

UnitRoster* BattleUnitServices::CurrentRoster()
{
    return RosterInForce();
}

UnitRoster* BattleUnitServices::BattleRoster()
{
    return B();
}

UnitRoster* BattleUnitServices::OperationRoster()
{
    return OperationInForce();
}

bool BattleUnitServices::BattleExists()
{
    return B() != nullptr;
}

bool BattleUnitServices::OperationExists()
{
    return OperationInForce() != nullptr;
}

HandleList* BattleUnitServices::OperationUnitList()
{
    Operation* operation = OperationInForce();
    return operation != nullptr ? &operation->units : nullptr;
}

// Hiding takes the battle out of force and keeps it in hiddenBattle_; showing puts it back. The
// calls must come in pairs: a second hide in a row would store the null now in force over the kept
// battle, and a show without a hide would put null in force.
void BattleUnitServices::HideBattle(bool hidden)
{
    if (hidden) {
        hiddenBattle_ = GetCurrentParts().ExchangeBattle(nullptr);
    } else {
        GetCurrentParts().ExchangeBattle(hiddenBattle_);
        hiddenBattle_ = nullptr;
    }
}

bool BattleUnitServices::EditorOpen()
{
    return GetCurrentParts().EditorState().open;
}

BattleMap* BattleUnitServices::CurrentMap()
{
    // A battle in force settles the answer even when its own map is null; the operation's map is
    // considered only when there is no battle.
    Battle* b = B();
    if (b != nullptr)
        return b->map;
    // An operation without its battle (in the editor) has its own map.
    if (Operation* operation = OperationInForce())
        return operation->map;
    return NoBattleUnitServices().CurrentMap();
}

// The battle's date comes first, then the operation's, then the default; GroundCondition() uses
// the same order.
int32_t BattleUnitServices::Date()
{
    Battle* b = B();
    if (b != nullptr)
        return b->date;
    Operation* operation = OperationInForce();
    return operation != nullptr ? operation->date : NoBattleUnitServices().Date();
}

bool BattleUnitServices::EditorFirstMode()
{
    const EditorInForce editor = GetCurrentParts().EditorState();
    return editor.open && editor.editorProper;
}

BattleMap* BattleUnitServices::OperationMap()
{
    Operation* operation = OperationInForce();
    return operation != nullptr ? operation->map : nullptr;
}

// Compares addresses, so a different map object with equal contents does not count as the
// operation's map.
bool BattleUnitServices::IsOperationMap(const BattleMap& map)
{
    Operation* operation = OperationInForce();
    return operation != nullptr && operation->map == &map;
}

int32_t BattleUnitServices::ResupplySetting(SideIndex side)
{
    // The side is tested before it is used as an index, so any value other than the two sides gets
    // the default setting instead of reading outside the supply array.
    Operation* operation = OperationInForce();
    return operation != nullptr && (side == SideIndex::kGerman || side == SideIndex::kAllied)
               ? operation->supply[Index(side)]
               : NoBattleUnitServices().ResupplySetting(side);
}

int32_t BattleUnitServices::OperationBattleCounter()
{
    Operation* operation = OperationInForce();
    return operation != nullptr ? operation->turn : 0;
}

int32_t BattleUnitServices::OperationExitDirection()
{
    Operation* operation = OperationInForce();
    // The answer is the operation's entryEdge. 0 is also given without an operation, so a caller
    // that must tell the two apart asks OperationExists() first.
    return operation != nullptr ? operation->entryEdge : 0;
}

int32_t BattleUnitServices::OperationTurnCounter()
{
    // The same number as the battle counter: both read the operation's turn.
    return OperationBattleCounter();
}

HandleList* BattleUnitServices::OperationSuppliedUnits()
{
    Operation* operation = OperationInForce();
    return operation != nullptr ? &operation->suppliedUnits : nullptr;
}

// Unlike GroundCondition(), this does not turn to the operation when there is no battle.
int32_t BattleUnitServices::LightCondition()
{
    Battle* b = B();
    return b != nullptr ? b->timeOfDay : NoBattleUnitServices().LightCondition();
}

int32_t BattleUnitServices::GroundCondition()
{
    Battle* b = B();
    if (b != nullptr)
        return b->groundCondition;
    Operation* operation = OperationInForce();
    return operation != nullptr ? operation->groundCondition : NoBattleUnitServices().GroundCondition();
}

float BattleUnitServices::VisibilityLimit()
{
    Battle* b = B();
    return b != nullptr ? b->visibilityRange : NoBattleUnitServices().VisibilityLimit();
}

int32_t BattleUnitServices::DefenderSide()
{
    if (B() == nullptr)
        return NoBattleUnitServices().DefenderSide();
    // Attacker 0 gives defender 1 and attacker 1 gives defender 0; any other attacker value gives
    // 2, which is neither side.
    return B()->attacker == 0 ? 1 : B()->attacker == 1 ? 0 : 2;
}

bool BattleUnitServices::InActionPhase()
{
    Battle* b = B();
    return b != nullptr && b->actionRunning;
}

void BattleUnitServices::SetCurrentTick(int32_t tick)
{
    if (B() != nullptr)
        B()->tick = tick;
}

int32_t BattleUnitServices::CurrentTurn()
{
    Battle* b = B();
    return b != nullptr ? b->turn : NoBattleUnitServices().CurrentTurn();
}

int32_t BattleUnitServices::LastTurn()
{
    Battle* b = B();
    return b != nullptr ? b->lastTurn : NoBattleUnitServices().LastTurn();
}

bool BattleUnitServices::IsOver()
{
    Battle* b = B();
    return b != nullptr && b->IsOver();
}

int32_t BattleUnitServices::SideFanaticism(SideIndex side)
{
    Battle* b = B();
    return b != nullptr ? b->fanaticism[Index(side)] : 0;
}

float BattleUnitServices::SideStrength(SideIndex side)
{
    Battle* b = B();
    return b != nullptr ? b->remainingStrength[Index(side)] : 1.0f;
}

// Returns the side's whole activity tally, not a number of shots. CountShot(), AddActivity() and
// RaiseActivity() all add to it: two shots and 50 movement steps make 2 x 3000 + 50 = 6050.
int32_t BattleUnitServices::SideShotCounter(SideIndex side)
{
    Battle* b = B();
    return b != nullptr ? b->activity[Index(side)] : 0;
}

void BattleUnitServices::CountShot(SideIndex side)
{
    // A shot weighs as much as 3,000 movement steps in the quiet-turn count.
    if (B() != nullptr)
        B()->activity[Index(side)] += 3000;
}

int32_t BattleUnitServices::ObjectivePointCount()
{
    Battle* b = B();
    return b != nullptr ? b->objectives.Count() : 0;
}

MapPoint BattleUnitServices::ObjectivePoint(int32_t index)
{
    // The leading :: is needed because inside this class the plain name means the member function,
    // which hides the type. The cast gives null for an entry of another type, and the caller then
    // gets an empty MapPoint.
    auto* point = B() != nullptr ? dynamic_cast<::ObjectivePoint*>(B()->objectives.Get(index)) : nullptr;
    if (point == nullptr)
        return {};
    MapPoint out;
    out.x = point->x;
    out.y = point->y;
    return out;
}

bool BattleUnitServices::ObjectiveIsRandom(int32_t index)
{
    auto* point = B() != nullptr ? dynamic_cast<::ObjectivePoint*>(B()->objectives.Get(index)) : nullptr;
    return point != nullptr && point->dynamic;
}

int32_t BattleUnitServices::RandomObjectivesSetting()
{
    // Set, the objective is drawn at the start; clear, the attacker picks it.
    Battle* b = B();
    return b != nullptr && b->autoObjective ? 1 : 0;
}

int32_t BattleUnitServices::EdgeOwner(int32_t edge)
{
    // Edges are numbered 0 to 3; anything else is refused before the array is read.
    if (B() == nullptr || edge < 0 || edge > 3)
        return -1;
    const int32_t owner = B()->edgeOwner[edge];
    // Folds every stored value but 0 and 1 into -1, so an edge stored as 2 is reported as
    // belonging to nobody.
    return owner == 0 || owner == 1 ? owner : -1;
}

int32_t BattleUnitServices::ComputerExperienceBonus()
{
    Battle* b = B();
    return b != nullptr ? b->aiExperienceBonus : 0;
}

Unit* BattleUnitServices::SelectedUnit()
{
    Battle* b = B();
    return b != nullptr ? b->selectedUnit : nullptr;
}

void BattleUnitServices::SelectUnit(Unit* unit)
{
    if (B() != nullptr)
        B()->SelectUnit(unit);
}

void BattleUnitServices::RedrawPanel()
{
    if (B() != nullptr)
        B()->RedrawPanel();
}

// -1 stands for no waypoint selected, and SelectedWaypoint() gives the same value when there is no
// battle.
void BattleUnitServices::ClearSelectedWaypoint()
{
    if (B() != nullptr)
        B()->selectedWaypoint = -1;
}

int32_t BattleUnitServices::SelectedWaypoint()
{
    Battle* b = B();
    return b != nullptr ? b->selectedWaypoint : -1;
}

void BattleUnitServices::SetSelectedWaypoint(int32_t index)
{
    if (B() != nullptr)
        B()->selectedWaypoint = index;
}

int32_t BattleUnitServices::PlayerMode()
{
    GameSession* session = Session();
    return session != nullptr ? session->playerMode : NoBattleUnitServices().PlayerMode();
}

int32_t BattleUnitServices::LinkType()
{
    GameSession* session = Session();
    return session != nullptr ? session->linkType : 0;
}

int32_t BattleUnitServices::ScreenMode()
{
    GameSession* session = Session();
    return session != nullptr ? session->screenMode : 0;
}

int32_t BattleUnitServices::Option(int32_t which)
{
    GameSession* session = Session();
    // An index outside the option table reads as 0, the same answer as without a session.
    if (session == nullptr || which < 0 || which >= GameOptions::kSize)
        return 0;
    return session->options[which];
}

bool BattleUnitServices::IsWaitingForOpponent()
{
    GameSession* session = Session();
    return session != nullptr && session->IsWaitingForOpponent();
}

int32_t BattleUnitServices::ReadingFileVersion()
{
    // Before any game file was read or written, what is read was written
    // by this program.
    GameSession* session = Session();
    if (session == nullptr || session->fileVersion == 0)
        return NoBattleUnitServices().ReadingFileVersion();
    return session->fileVersion;
}

int32_t BattleUnitServices::TickOffset()
{
    // Every action phase counts its ticks from 0.
    return 0;
}

// Null without a battle, so the caller must check before filling in the event.
BattleEvent* BattleUnitServices::NewBattleEvent(int32_t tickOffset)
{
    Battle* b = B();
    return b != nullptr ? b->NewBattleEvent(tickOffset) : nullptr;
}

ScheduledEffect* BattleUnitServices::ScheduleEffect(Unit* source, Unit* target, int32_t delay, SideByte side,
                                                    bool smokeStart)
{
    // The effect keeps the byte as the turn file stores it.
    Battle* b = B();
    return b != nullptr ? b->ScheduleEffect(source, target, delay, SideByteValue(side), smokeStart) : nullptr;
}

void BattleUnitServices::AddPendingUnit(Unit* unit)
{
    if (B() != nullptr)
        B()->AddPendingUnit(unit);
}

int32_t BattleUnitServices::WeatherCode()
{
    // Despite the name, this is the ground condition, with its fallback to the operation. The
    // battle's weather field is what Weather() and SecondCondition() return.
    return GroundCondition();
}

bool BattleUnitServices::InSetupPhase()
{
    Battle* b = B();
    return b != nullptr && b->setupPhase;
}

void BattleUnitServices::AskMainGunQuestion(Unit& vehicle)
{
    if (B() != nullptr)
        GetBattleView().AskMainGunUse(vehicle);
}

// 2 means no side attacks, in line with the 2 that DefenderSide() uses. With a battle the stored
// value goes out unchanged.
int32_t BattleUnitServices::AttackerSide()
{
    Battle* b = B();
    return b != nullptr ? b->attacker : 2;
}

int32_t BattleUnitServices::LocalSide()
{
    Battle* b = B();
    // The battle may answer with its planning side instead of the session's local side, so the
    // result can change while the same player sits at the machine.
    return b != nullptr ? b->LocalSide() : 0;
}

int32_t BattleUnitServices::CurrentTick()
{
    Battle* b = B();
    return b != nullptr ? b->tick : 0;
}

bool BattleUnitServices::ActionPhaseRunning()
{
    Battle* b = B();
    return b != nullptr && b->actionRunning;
}

float BattleUnitServices::VisibilityStepFactor()
{
    Battle* b = B();
    // 1.0 leaves whatever is multiplied by it unchanged.
    return b != nullptr ? b->visibilityFactor : 1.0f;
}

int32_t BattleUnitServices::SecondCondition()
{
    Battle* b = B();
    return b != nullptr ? b->weather : 0;
}

void BattleUnitServices::RecordEvent(const MapEvent& event)
{
    // The event is stamped with the battle's current tick, so SetCurrentTick() must have moved the
    // clock on before the event is recorded.
    if (B() != nullptr)
        B()->events.RecordMapEvent(B()->tick, event);
}

void BattleUnitServices::FeatureCollapsed(const MapFeature& feature, bool hitUnits)
{
    // Both the units and the map are passed by reference, so a battle that has no map is skipped
    // as well.
    if (B() != nullptr && B()->map != nullptr)
        CollapseFeatureOnUnits(B()->units, *B()->map, feature, hitUnits);
}

void BattleUnitServices::RetreatFromFeature(const MapFeature& feature)
{
    if (B() != nullptr && B()->map != nullptr)
        RetreatUnitsFromFeature(B()->units, *B()->map, feature);
}

void BattleUnitServices::AddParticleCloud(float x, float y, bool large, int32_t start)
{
    if (B() != nullptr)
        B()->playback.AddParticleCloud(x, y, large, start);
}

void BattleUnitServices::ApplyBlast(int32_t strength, float x, float y)
{
    if (B() != nullptr)
        B()->effects.ApplyBlast(strength, x, y);
}

void BattleUnitServices::SetHitOutcome(int32_t index, bool value)
{
    if (B() != nullptr)
        B()->effects.SetHitOutcome(index, value);
}

void BattleUnitServices::AddImpactScatter(BattleEvent* shotEvent, bool large)
{
    // NewBattleEvent() gives null without a battle, and such a result may be passed on here; it is
    // ignored because the effects take the event by reference.
    if (B() != nullptr && shotEvent != nullptr)
        B()->effects.AddImpactScatter(*shotEvent, large);
}

int32_t BattleUnitServices::ReplayClock()
{
    Battle* b = B();
    return b != nullptr ? b->playback.Clock() : 0;
}

void BattleUnitServices::AddActivity(SideIndex side)
{
    // One movement step of a unit.
    if (B() != nullptr)
        ++B()->activity[Index(side)];
}

bool BattleUnitServices::IsMinefieldAt(float x, float y, bool antiTank)
{
    return B() != nullptr && MinefieldCovers(B()->units, x, y, antiTank);
}

int32_t BattleUnitServices::Weather()
{
    Battle* b = B();
    return b != nullptr ? b->weather : 0;
}

int32_t BattleUnitServices::SceneOption(int32_t which) { return Option(which); }

bool BattleUnitServices::ScenePlayback() { return ScreenMode() == kScreenModePlayback; }

bool BattleUnitServices::DeploymentOrderFlag(int32_t which)
{
    // Dig-in is the one deployment order the scenario may allow or not.
    Battle* b = B();
    // Any order other than dig-in is answered with false, whatever the scenario allows.
    return b != nullptr && which == kOrderDigIn && b->vehiclesCanDigIn;
}

void BattleUnitServices::RaiseActivity(SideIndex side, int32_t amount)
{
    if (B() != nullptr)
        B()->activity[Index(side)] += amount;
}

void BattleUnitServices::AddSmoke(float x, float y, float size)
{
    if (B() != nullptr)
        B()->effects.AddSmoke(x, y, size);
}

void BattleUnitServices::SetRouteSearchActive(bool active)
{
    // The flag is kept in the battle and stays set until this is called again with false;
    // LookAheadFlag() reads it back.
    if (B() != nullptr)
        B()->lookAhead = active;
}

bool BattleUnitServices::LookAheadFlag()
{
    Battle* b = B();
    return b != nullptr && b->lookAhead;
}

bool BattleUnitServices::QuietPlacement()
{
    Battle* b = B();
    return b != nullptr && b->quietPlacement;
}

bool BattleUnitServices::TargetingMode()
{
    return B() != nullptr && ScreenMode() == kScreenModeTarget;
}

bool BattleUnitServices::MultiSelect()
{
    Battle* b = B();
    return b != nullptr && b->groupSelected != 0;
}

void BattleUnitServices::Beep()
{
    // Needs no battle, unlike the unit sounds below, which hand the battle to the view by
    // reference.
    GetBattleView().Beep();
}

void BattleUnitServices::PlayUnitSound(int32_t number, int32_t soundType, Unit* unit, float x, float y, float z)
{
    if (B() != nullptr)
        GetBattleView().PlayUnitSoundAt(*B(), number, soundType, unit, x, y, z);
}

void BattleUnitServices::StopUnitLoopSounds(Unit& unit)
{
    if (B() != nullptr)
        GetBattleView().StopLoopSoundsOf(*B(), unit);
}

void BattleUnitServices::DropQueuedSounds(Unit& unit)
{
    // Concerns sounds still waiting in the playback's queue; the unit's loop sounds are held by
    // the view and end through StopUnitLoopSounds().
    if (B() != nullptr)
        B()->playback.DropQueuedSounds(&unit);
}
