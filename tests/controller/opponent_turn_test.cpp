/*
 * Runs the computer opponent's turn on a small battle and checks what it decides, what it puts
 * back afterwards and what a saved game keeps of it. The fixture builds the battle, while a
 * watcher placed in the opponent hooks and the battle view passes the work on to the real
 * functions and records what it sees. Some tests call the plan directly, so the watcher sees only
 * its view calls; the last one goes through the battle's own command and so fills the watcher's
 * call list too. The save helpers work on whatever battle the controller holds, so a test must
 * fetch that battle again after loading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ai/ai_group.h"
#include "ai/group_orders.h"
#include "ai/objective_area.h"
#include "ai/opponent_turn.h"
#include "battle/battle_hooks.h"
#include "battle/battle_view.h"
#include "battle/objective_point.h"
#include "controller/battle_controller_fixture.h"
#include "foundation/random.h"

namespace aitest {
namespace {

constexpr int32_t kGermanSquad = 135;
constexpr int32_t kUsSquad = 3;

// The real opponent, watched: what the battle looked like when it was
// called, and what its window showed at the end of its plan.
class WatchedOpponent : public NullBattleOpponentHooks, public NullBattleView {
public:
    // Takes both global slots, so it has to be alive before the first plan, save or load that
    // should go through it.
    WatchedOpponent()
    {
        SetBattleOpponentHooks(this);
        SetBattleView(this);
    }
    ~WatchedOpponent() override
    {
        // Both slots go to null, not back to an earlier holder, so two watchers must not overlap:
        // the first to go would also unhook the other.
        SetBattleOpponentHooks(nullptr);
        SetBattleView(nullptr);
    }

    // One record for each call through the hook. The -1 defaults cannot pass for real results:
    // progress stays at -1.0 unless the scene changes to state 2 during the plan.
    struct Call {
        int32_t side = -1;
        bool setup = false;
        int32_t turn = 0;
        int32_t events = -1;
        float progress = -1.0f;
        bool progressShown = false;
        int32_t unitsWithOrders = 0;  // of the planned side, after the plan
    };

    void OpponentTurn(Battle& battle, int32_t side) override
    {
        Call call;
        call.side = side;
        call.setup = battle.setupPhase;
        call.turn = battle.turn;
        call.events = battle.RecordedEventCount();
        // Stored before the plan runs, because SetSceneState writes the progress into calls.back()
        // while the plan is still under way. The turn and event count above are likewise taken
        // beforehand.
        calls.push_back(call);
        ::OpponentTurn(battle, side);
        // Counted once the plan has returned. A unit with waypoints as well as a target still
        // counts once, and the total goes into the stored record, not the local copy.
        for (int32_t i = 0; i < battle.units.Count(); ++i) {
            const Unit* unit = UnitOf(battle.units, i);
            if (unit != nullptr && UnitSide(*unit) == side &&
                (unit->waypointCount > 0 || unit->orderedTarget != nullptr || unit->orderedAreaFire))
                ++calls.back().unitsWithOrders;
        }
    }
    void AddAiGroup(Battle& battle, HandleList& units) override { ::AddAiGroup(battle, units); }
    void ResolveAiMemory(Battle& battle) override { ::ResolveAiMemory(battle); }
    // Groups on either side are enough; a battle where neither side was ever planned reports no
    // memory.
    bool HasAiMemory(Battle& battle) override { return battle.aiGroups[0] != nullptr || battle.aiGroups[1] != nullptr; }
    void WriteAiMemory(Battle& battle, FileStream& stream) override { ::WriteAiMemory(battle, stream); }
    // The scene comes back at the end of the plan, the window still open.
    void SetSceneState(Battle&, int32_t state) override
    {
        scenes.push_back(state);
        // A test that calls ::OpponentTurn directly bypasses the override above and leaves calls
        // empty, so back() must not be touched then.
        if (state == 2 && gOpponentProgress != nullptr && !calls.empty()) {
            calls.back().progress = gOpponentProgress->Progress();
            // Exact float comparison is meant: the window has to be open and its last value has to
            // be the very one the progress object holds now.
            calls.back().progressShown = progressOpen && shownProgress == gOpponentProgress->Progress();
        }
    }
    void OpenOpponentProgress(Battle&) override { progressOpen = true; }
    void ShowOpponentProgress(Battle&, float progress) override { shownProgress = progress; }
    void CloseOpponentProgress(Battle&) override { progressOpen = false; }

    std::vector<Call> calls;
    std::vector<int32_t> scenes;
    bool progressOpen = false;
    float shownProgress = -1.0f;
};

class OpponentTurnTest : public battletest::BattleInGameTest {
protected:
    // Side 1 (the computer's) sets up in the west quarter, side 0 in the
    // east one, as a plain map has it; one flag between them.
    Battle& Scene()
    {
        Battle& battle = NewBattle(16);
        battle.lastTurn = 3;
        auto* flag = new ObjectivePoint;
        flag->x = 160.0f;
        flag->y = 160.0f;
        flag->kind = 1;
        battle.objectives.Append(flag);
        // Three rounds at y 100, 150 and 200, each adding a German squad at x 290 and then an
        // American one at x 30. The flag at x 160 is exactly 130 from both columns.
        for (int32_t i = 0; i < 3; ++i) {
            for (const auto& [force, x, zone] :
                 {std::tuple{battletest::kForceGermanArmy, 290.0f, 4}, std::tuple{battletest::kForceUsArmy, 30.0f, 1}}) {
                ::Unit* squad = CreateUnitOfKind(kUnitKindInfantry,
                                                 force == battletest::kForceUsArmy ? kUsSquad : kGermanSquad, force, 2);
                squad->x = x;
                squad->y = 100.0f + 50.0f * static_cast<float>(i);
                squad->setupZone = zone;
                battle.units.Append(squad);
            }
        }
        return battle;
    }

    std::vector<uint8_t> Saved(const std::string& name)
    {
        const std::string path = (folder / name).string();
        {
            FileStream stream;
            EXPECT_TRUE(stream.Open(platform::File::Create(path), path.c_str(), kFileModeWritePackedHeader));
            controller->SaveGame(stream);
            EXPECT_TRUE(stream.Close());
        }
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    bool Loaded(const std::string& name)
    {
        const std::string path = (folder / name).string();
        FileStream stream;
        EXPECT_TRUE(stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader));
        return controller->LoadGame(stream, nullptr) && controller->CurrentBattle() != nullptr;
    }
};

TEST_F(OpponentTurnTest, UnhideChanceGrowsTurnByTurn)
{
    Battle& battle = Scene();
    struct Case {
        int32_t turn;
        float chance;
    };
    // The chance is one minus the product of staying hidden on each turn so far, with 18, 21 and
    // 24 percent for the first three turns. Turn 2 gives 1 - 0.82 * 0.79 = 0.3522, turn 3 gives 1
    // - 0.6478 * 0.76 = 0.5077, and turn 0 has no factors and gives 0.
    for (const Case& c : {Case{0, 0.0f}, Case{1, 0.18f}, Case{2, 1.0f - 0.82f * 0.79f}, Case{3, 1.0f - 0.82f * 0.79f * 0.76f}}) {
        battle.turn = c.turn;
        EXPECT_NEAR(UnhideChance(battle, 0), c.chance, 1e-6f) << c.turn;
    }
    // A boat on the other side: the defenders show themselves at once.
    auto* boat = new Vehicle;
    boat->InitFromType(46, battletest::kForceUsArmy, 2, 40.0f, 40.0f, 0.0f);
    battle.units.Append(boat);
    EXPECT_FLOAT_EQ(UnhideChance(battle, 0), 1.0f);
}

TEST_F(OpponentTurnTest, PlannedSideDefendsOnlyAgainstAnAttacker)
{
    Battle& battle = Scene();
    WatchedOpponent watch;
    // Attacker 2 matches neither side and attacker 1 is the planned side itself; only attacker 0,
    // the other side, makes side 1 a defender.
    for (auto [attacker, defends] : {std::pair{2, false}, std::pair{1, false}, std::pair{0, true}}) {
        battle.attacker = attacker;
        ::OpponentTurn(battle, 1);
        EXPECT_EQ(PlannedSideDefends(), defends) << attacker;
        EXPECT_EQ(PlannedSide(), 1);
    }
    // What the plan changes for its own sake comes back.
    EXPECT_EQ(controller->localSide, 0);
    EXPECT_TRUE(battle.map->LosCacheEnabled());
    // Three plans, each setting scene state 0 and later 2.
    EXPECT_EQ(watch.scenes, (std::vector<int32_t>{0, 2, 0, 2, 0, 2}));
    EXPECT_EQ(gOpponentProgress, nullptr);
    EXPECT_FALSE(watch.progressOpen);
    // Repeated with the opposite values, since a plan that simply set side 0 and an enabled cache
    // at its end would pass the checks above.
    controller->localSide = 1;
    battle.map->SetLosCacheEnabled(false);
    ::OpponentTurn(battle, 1);
    EXPECT_EQ(controller->localSide, 1);
    EXPECT_FALSE(battle.map->LosCacheEnabled());
}

TEST_F(OpponentTurnTest, OnlyADefenderDrawsToShowItsHiddenUnits)
{
    Battle& battle = Scene();
    battle.setupPhase = false;
    battle.turn = 1;
    // A German boat: the American defenders' steady hidden units show
    // themselves whenever they draw.
    auto* boat = new Vehicle;
    boat->InitFromType(46, battletest::kForceGermanArmy, 2, 300.0f, 40.0f, 0.0f);
    battle.units.Append(boat);
    ASSERT_TRUE(battle.SideHasBoats(0));
    struct Case {
        int32_t attacker;
        bool draws;
    };
    for (const Case& c : {Case{2, false}, Case{1, false}, Case{0, true}}) {
        battle.attacker = c.attacker;
        // Sets the planned side and its role without running a plan, so the random steps counted
        // below come from UnhideDefenders alone.
        SetPlannedSide(1, c.attacker == 0);
        std::vector<Unit*> american;
        for (int32_t i = 0; i < battle.units.Count(); ++i) {
            Unit* unit = UnitOf(battle.units, i);
            // Every case starts with all units hidden and calm, whatever the case before it
            // changed.
            unit->hiding = true;
            unit->stress = 0.0f;
            if (unit->side == SideByte::kAllied && unit != boat)
                american.push_back(unit);
        }
        ASSERT_EQ(american.size(), 3u);
        american[0]->stress = 1e6f;  // routed: stays where it hides
        const uint64_t before = RandomStepCount();
        UnhideDefenders(battle, 1);
        // Three squads but two draws: the routed one is passed over without using a random number.
        // The boat makes the chance 1, so both draws succeed whatever the seed.
        EXPECT_EQ(RandomStepCount() - before, c.draws ? 2u : 0u) << c.attacker;
        EXPECT_TRUE(american[0]->hiding) << c.attacker;
        EXPECT_EQ(american[1]->hiding, !c.draws) << c.attacker;
        EXPECT_EQ(american[2]->hiding, !c.draws) << c.attacker;
        for (int32_t i = 0; i < battle.units.Count(); ++i) {
            if (UnitOf(battle.units, i)->side == SideByte::kGerman) {
                EXPECT_TRUE(UnitOf(battle.units, i)->hiding) << i;
            }
        }
    }
}

TEST_F(OpponentTurnTest, MemoryOfAPlannedGameSurvivesItsFile)
{
    // Stands through every save and load here, so that the memory hooks reach the real functions.
    WatchedOpponent watch;
    Battle& battle = Scene();
    // A game saved before any plan carries no memory.
    Saved("before.vhx");
    ASSERT_TRUE(Loaded("before.vhx"));
    Battle* loaded = controller->CurrentBattle();
    EXPECT_EQ(loaded->aiGroups[0], nullptr);
    EXPECT_EQ(loaded->aiGroups[1], nullptr);
    (void)battle;
    ::OpponentTurn(*loaded, 1);
    ASSERT_NE(loaded->aiGroups[1], nullptr);
    const std::vector<uint8_t> first = Saved("planned.vhx");
    ASSERT_TRUE(Loaded("planned.vhx"));
    loaded = controller->CurrentBattle();
    ASSERT_NE(loaded->aiGroups[1], nullptr);
    EXPECT_EQ(loaded->aiGroups[0], nullptr);
    // Saving the reloaded game must give the same bytes, so memory lost or reordered on loading
    // would show up as a difference.
    EXPECT_EQ(Saved("again.vhx"), first);
}

TEST_F(OpponentTurnTest, GoLetsTheComputerPlanItsSideFirst)
{
    WatchedOpponent watch;
    Battle& battle = Scene();
    // The computer attacks the flag, which stands by the player's units.
    battle.attacker = 1;
    // Moved from x 160 to 260: 30 from the player's column at 290 but 230 from the computer's at
    // 30, so the attackers have ground to cover.
    battle.objectives.GetAs<ObjectivePoint>(0)->x = 260.0f;
    battle.HandleCommand(9);  // the deployment
    ASSERT_EQ(watch.calls.size(), 1u);
    EXPECT_EQ(watch.calls[0].side, 1);
    EXPECT_TRUE(watch.calls[0].setup);
    EXPECT_TRUE(watch.calls[0].progressShown);
    ASSERT_NE(battle.aiGroups[1], nullptr);
    EXPECT_EQ(battle.aiGroups[0], nullptr);
    // The deployment must leave each of the computer's units inside its own setup zone and held by
    // some group.
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit->side == SideByte::kAllied) {
            EXPECT_EQ(battle.map->SetupZoneAt(unit->x, unit->y), 1) << i;
            EXPECT_NE(FindGroupHolding(*battle.aiGroups[1], unit), nullptr) << i;
        }
    }
    battle.HandleCommand(9);  // the first orders: planned before the action
    ASSERT_EQ(watch.calls.size(), 2u);
    EXPECT_FALSE(watch.calls[1].setup);
    EXPECT_EQ(watch.calls[1].turn, 1);
    // No events when the plan began, yet some after the command returns: the plan came before the
    // action.
    EXPECT_EQ(watch.calls[1].events, 0);
    EXPECT_NEAR(watch.calls[1].progress, 1.0f, 1e-5f);
    EXPECT_TRUE(watch.calls[1].progressShown);
    EXPECT_GT(watch.calls[1].unitsWithOrders, 0);
    EXPECT_GT(battle.RecordedEventCount(), 0);
}

}  // namespace
}  // namespace aitest
