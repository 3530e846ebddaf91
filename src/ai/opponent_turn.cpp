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
#include "shell/application.h"
#include "ui/static_text.h"
#include "units/unit.h"
#include "units/unit_globals.h"

OpponentProgressWindow* gOpponentProgress = nullptr;

namespace {

constexpr int32_t kWidth = 350;
constexpr int32_t kHeight = 110;
constexpr int32_t kBorder = 10;
constexpr int32_t kTextString = 410;

uint16_t Colour(uint8_t red, uint8_t green, uint8_t blue)
{
    return gApplication != nullptr ? gApplication->PackColour16(red, green, blue) : 0;
}

// The progress frame is drawn as the player sees the battle, not as the
// planned side does.
void FlipViewingSide(Battle* battle)
{
    if (battle != nullptr && battle->PlanningSide() >= 0)
        battle->SetPlanningSide(1 - battle->PlanningSide());
}

void UnhideForAttack(Unit& unit, int32_t side)
{
    if (unit.hiding && unit.inPlay && UnitSide(unit) == side && unit.MoraleLevel() < 5 && !unit.HasSurrendered()) {
        unit.hiding = false;
        unit.RefreshMoveState();
    }
}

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

void OpponentProgressWindow::Open()
{
    step_ = 1.0f;
    progress_ = 0.0f;
    if (gApplication == nullptr)
        return;
    Init(nullptr, -1, -1, kWidth, kHeight);
    const uint16_t blue = Colour(0, 75, 200);
    const int32_t w = Width(), h = Height();
    const int32_t strips[4][4] = {
        {0, 0, w, kBorder},
        {0, h - kBorder, w, kBorder},
        {0, kBorder, kBorder, h - 2 * kBorder},
        {w - kBorder, kBorder, kBorder, h - 2 * kBorder},
    };
    for (const auto& s : strips) {
        auto* strip = new Pane;
        strip->Init(this, s[0], s[1], s[2], s[3]);
        strip->SetBackgroundColour(blue);
    }
    auto* text = new StaticText;
    text->InitFromResource(this, 20, 30, w - 40, kTextString);
    text->SetAlignment(0);
    Invalidate();
    gApplication->DrawFrame();
}

void OpponentProgressWindow::Draw()
{
    Pane::Draw();
    const int32_t w = Width();
    FrameRect({20, 70, w - 20, 90}, Colour(0, 150, 0));
    if (progress_ != 0.0f) {
        const int32_t right = 21 + TruncateToInt32(static_cast<float>(w - 42) * progress_);
        FillRect({21, 71, right, 89}, Colour(0, 200, 75));
    }
}

void OpponentProgressWindow::SetStepCount(int32_t n) { step_ = 1.0f / static_cast<float>(n); }

void OpponentProgressWindow::Advance()
{
    progress_ += step_;
    if (progress_ > 1.0f)
        progress_ = 1.0f;
    if (gApplication == nullptr)
        return;
    FlipViewingSide(battle_);
    Invalidate();
    gApplication->DrawFrame();
    gApplication->SoundTick();
    FlipViewingSide(battle_);
}

void OpponentProgressWindow::AdvanceBy(int32_t n)
{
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
    gOpponentProgress = new OpponentProgressWindow(&battle);
    gOpponentProgress->Open();
    battle.SetPlanningSide(side);
    const bool defends = battle.attacker != side && battle.attacker != 2;
    SetPlannedSide(side, defends);
    PruneAiGroups(battle);
    AnalyseObjectives(battle);
    battle.UpdateObjectiveHolders(battle.turn > 1);
    if (battle.setupPhase) {
        if (battle.aiGroups[side] == nullptr)
            PlanDeployment(battle);
    } else {
        PlanTurn(battle, side);
    }
    battle.SetPlanningSide(-1);
    battle.UpdateObjectiveHolders(true);
    view.SetSceneState(battle, 2);
    battle.map->SetLosCacheEnabled(cacheWasOn);
    DeleteAndNull(gOpponentProgress);
    if (gApplication != nullptr) {
        gApplication->DrawFrame();
        if (Pane* root = gApplication->RootPane())
            root->Invalidate();
        gApplication->DrawFrame();
    }
}

void InstallOpponent()
{
    static OpponentHooks hooks;
    SetBattleOpponentHooks(&hooks);
}
