/*
 * Runs one side's computer turn from start to finish and reports how far it has come. OpponentTurn
 * sets the planning state, then either deploys the side during setup or hands over to PlanTurn,
 * and finally puts the shared state back. The battle reaches this code through the hooks object
 * that InstallOpponent registers. Progress goes through one global object that exists only while a
 * turn is planned.
 */
#include "ai/opponent_turn.h"

#include "ai/ai_group.h"
#include "ai/area_fire.h"
#include "ai/deployment_plan.h"
#include "ai/group_orders.h"
#include "ai/objective_area.h"
#include "ai/unit_path.h"
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle/battle_view.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "units/unit.h"

OpponentProgress* gOpponentProgress = nullptr;

namespace {

void UnhideForAttack(Unit& unit, int32_t side)
{
    if (unit.hiding && unit.inPlay && UnitSide(unit) == side && unit.MoraleLevel() < 5 && !unit.HasSurrendered()) {
        unit.hiding = false;
        unit.RefreshMoveState();
    }
}

// A side with no groups gets no orders at all: the return comes before ungrouped units are
// gathered. Cost maps are built before the groups are planned and released once area fire is done.
void PlanTurn(Battle& battle, int32_t side)
{
    OrderedHandleList* groups = battle.aiGroups[side];
    if (groups == nullptr || groups->Count() == 0)
        return;
    GatherUngroupedUnits(battle);
    AssignGroupObjectives(battle);
    int32_t active = 0;
    for (int32_t g = 0; g < groups->Count(); ++g)
        active += CountGroupActiveUnits(*GroupAt(*groups, g));
    // The 6 fixed steps are the advances made in this function: 1, then 3 for the cost maps, then
    // 1 and 1. The other steps, one per active unit, are left for AdvanceOpponentProgress.
    gOpponentProgress->SetStepCount(active + 6);
    gOpponentProgress->Advance();
    BuildCostMaps(*battle.map, side, kAllMovementClasses);
    gOpponentProgress->AdvanceBy(3);
    UnhideDefenders(battle, side);
    for (int32_t g = 0; g < groups->Count(); ++g)
        PlanGroupOrders(battle, *GroupAt(*groups, g));
    CheckInfantryThreats(battle);
    PlanAreaFire(battle);
    gOpponentProgress->Advance();
    ReleaseCostMaps(*battle.map);
    gOpponentProgress->Advance();
}

class OpponentHooks : public BattleOpponentHooks {
public:
    void OpponentTurn(Battle& battle, int32_t side) override { ::OpponentTurn(battle, side); }
    void AddAiGroup(Battle& battle, HandleList& units) override { ::AddAiGroup(battle, units); }
    void ResolveAiMemory(Battle& battle) override { ::ResolveAiMemory(battle); }
    bool HasAiMemory(Battle& battle) override { return battle.aiGroups[0] != nullptr || battle.aiGroups[1] != nullptr; }
    void WriteAiMemory(Battle& battle, FileStream& stream) override { ::WriteAiMemory(battle, stream); }
    void ForgetGroupMember(Battle& battle, Unit& unit) override { FindAiGroupOfUnit(battle, unit); }
};

}  // namespace

OpponentProgress::~OpponentProgress()
{
    if (open_)
        GetBattleView().CloseOpponentProgress(*battle_);
}

void OpponentProgress::Open()
{
    // The counters are reset even without a battle, so progress can be counted with no window
    // shown.
    step_ = 1.0f;
    progress_ = 0.0f;
    if (battle_ == nullptr || open_)
        return;
    open_ = true;
    GetBattleView().OpenOpponentProgress(*battle_);
}

void OpponentProgress::SetStepCount(int32_t n) { step_ = 1.0f / static_cast<float>(n); }

void OpponentProgress::Advance()
{
    progress_ += step_;
    if (progress_ > 1.0f)
        progress_ = 1.0f;
    if (open_)
        GetBattleView().ShowOpponentProgress(*battle_, progress_);
}

void OpponentProgress::AdvanceBy(int32_t n)
{
    // Scaling the step moves the bar n steps with a single redraw; the old step is then put back
    // for later calls.
    const float saved = step_;
    step_ *= static_cast<float>(n);
    Advance();
    step_ = saved;
}

void AdvanceOpponentProgress()
{
    if (gOpponentProgress != nullptr)
        gOpponentProgress->Advance();
}

// One less the product of a factor for each turn so far, so the chance grows as turns pass. Turn 1
// gives 1 - 0.82 = 0.18, turn 2 gives 1 - 0.79 * 0.82, about 0.35, and turn 0 gives 0.
float UnhideChance(Battle& battle, int32_t side)
{
    if (battle.SideHasBoats(1 - side))
        return 1.0f;
    float product = 1.0f;
    for (int32_t n = battle.turn; n >= 1; --n) {
        const float factor = 0.85f - 0.03f * static_cast<float>(n);
        product = product * factor;
    }
    return 1.0f - product;
}

void UnhideDefenders(Battle& battle, int32_t side)
{
    if (!PlannedSideDefends())
        return;
    const float chance = UnhideChance(battle, side);
    if (RandomFraction() < chance) {
        for (int32_t i = 0; i < battle.units.Count(); ++i) {
            if (Unit* unit = UnitOf(battle.units, i))
                UnhideForAttack(*unit, side);
        }
    }
}

void OpponentTurn(Battle& battle, int32_t side)
{
    if (battle.map == nullptr || (side != 0 && side != 1))
        return;
    BattleView& view = GetBattleView();
    view.SetSceneState(battle, 0);
    // Plans are made without the cache, so they never depend on what it held.
    const bool cacheWasOn = battle.map->LosCacheEnabled();
    battle.map->SetLosCacheEnabled(false);
    // Must exist before PlanTurn, which uses the pointer without a null check.
    gOpponentProgress = new OpponentProgress(&battle);
    gOpponentProgress->Open();
    battle.SetPlanningSide(side);
    // An attacker of 2 means that neither side counts as defending.
    const bool defends = battle.attacker != side && battle.attacker != 2;
    SetPlannedSide(side, defends);
    PruneAiGroups(battle);
    AnalyseObjectives(battle);
    battle.UpdateObjectiveHolders(battle.turn > 1);
    if (battle.setupPhase) {
        // Groups that already exist mean the deployment is not planned again.
        if (battle.aiGroups[side] == nullptr)
            PlanDeployment(battle);
    } else {
        PlanTurn(battle, side);
    }
    battle.SetPlanningSide(-1);
    battle.UpdateObjectiveHolders(true);
    view.SetSceneState(battle, 2);
    battle.map->SetLosCacheEnabled(cacheWasOn);
    // The window goes and the whole screen is drawn again.
    DeleteAndNull(gOpponentProgress);
}

void InstallOpponent()
{
    // Static, because the battle code is handed its address and the object must outlive this call.
    static OpponentHooks hooks;
    SetBattleOpponentHooks(&hooks);
}
