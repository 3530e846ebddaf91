// What the units ask of the battle, answered by the battle the game installs
// inside a running game: the options, the scenario's flags, the effects, the
// screen flow and the playback's sound queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/battle_view.h"
#include "battle/objective_point.h"
#include "controller/battle_controller_fixture.h"
#include "game/game_options.h"
#include "map/map_services.h"
#include "platform/backend.h"
#include "shell/application.h"
#include "shell/pane.h"
#include "units/battle_records.h"
#include "units/unit_enums.h"
#include "view/battle_strip.h"

namespace battletest {
namespace {

constexpr int32_t kSturmboot = 206;

// The labels the units draw, as text; the battle's answers are the game's.
class AnswerLabels : public StripOnlyView {
public:
    AnswerLabels() { SetBattleView(this); }
    ~AnswerLabels() override { SetBattleView(nullptr); }

    void DrawAnchoredLabel(float, float, float, const PString* first, int32_t, const PString* second,
                           int32_t) override
    {
        for (const PString* line : {first, second}) {
            if (line != nullptr && line->Length() > 0)
                labels.emplace_back(line->View());
        }
    }
    std::vector<std::string> labels;
};

class BattleAnswersTest : public BattleInGameTest {
protected:
    template <class T>
    static T* Add(Battle& battle, T* unit)
    {
        battle.units.Append(unit);
        return unit;
    }
    static Vehicle* NewVehicle(Battle& battle, int32_t type, int32_t force, float x, float y)
    {
        auto* v = Add(battle, new Vehicle);
        v->InitFromType(type, force, 2, x, y, 90.0f);
        v->inPlay = true;
        return v;
    }
};

TEST_F(BattleAnswersTest, FogOfWarIsTheGamesUncertaintyOption)
{
    Battle& battle = NewBattle();
    battle.setupPhase = false;
    AnswerLabels view;
    Vehicle* boat = NewVehicle(battle, kSturmboot, kForceGermanArmy, 100.0f, 100.0f);
    Vehicle* enemy = NewVehicle(battle, kShermanM4, kForceUsArmy, 200.0f, 100.0f);
    struct Case {
        int8_t option;
        int32_t boatLevel;
        size_t hitLines;  // an enemy's damage shows only without full fog
    } const cases[] = {{1, kSpotIdentified, 2}, {2, kSpotClassKnown, 1}};
    for (const Case& c : cases) {
        controller->options[kOptionUncertainty] = c.option;
        EXPECT_EQ(GetUnitServices().FogOfWar(), c.option);
        boat->spotLevel = kSpotSeen;
        boat->spottingCountdown = 100;  // only the promotion of a seen boat
        boat->UpdateSpotting();
        EXPECT_EQ(boat->spotLevel, c.boatLevel) << int{c.option};

        enemy->spotLevel = kSpotIdentified;
        HitReport& hit = enemy->hitReport;
        hit.tick = 0;
        hit.location = kHitUpperHull;
        hit.facing = kFacingFront;
        hit.crewLost = 2;
        hit.outcome[kOutcomePenetrated] = 1;
        view.labels.clear();
        enemy->DrawHitReport();
        EXPECT_EQ(view.labels.size(), c.hitLines) << int{c.option};
    }
}

TEST_F(BattleAnswersTest, TheDigInOrderIsOfferedWhereTheScenarioAllowsIt)
{
    Battle& battle = NewBattle();
    battle.attacker = 1;  // the German side defends
    Vehicle* tank = NewVehicle(battle, kPanzerIvH, kForceGermanArmy, 100.0f, 100.0f);
    for (bool allowed : {false, true}) {
        battle.vehiclesCanDigIn = allowed;
        EXPECT_EQ(tank->CanTakeOrder(kOrderDigIn), allowed);
    }
    // Never for the attacker's armour.
    battle.attacker = 0;
    EXPECT_FALSE(tank->CanTakeOrder(kOrderDigIn));
}

// The attacker may pick a random objective himself only where the scenario
// does not draw it at the start.
TEST_F(BattleAnswersTest, TheAttackerPicksTheObjectiveOnlyWhereItIsNotDrawn)
{
    Battle& battle = NewBattle();
    battle.attacker = 0;  // the German side attacks
    auto* point = new ObjectivePoint;
    point->dynamic = true;
    battle.objectives.Append(point);
    Vehicle* tank = NewVehicle(battle, kPanzerIvH, kForceGermanArmy, 100.0f, 100.0f);
    for (bool drawn : {true, false}) {
        battle.autoObjective = drawn;
        EXPECT_EQ(GetUnitServices().RandomObjectivesSetting(), drawn ? 1 : 0);
        EXPECT_EQ(tank->CanTakeOrder(kOrderSetupObjective), !drawn) << drawn;
    }
}

// Units are read as the game file being read was written; before any file
// was read or written, as this program writes them.
TEST_F(BattleAnswersTest, UnitsAreReadInTheVersionOfTheGameFile)
{
    NewBattle();
    struct Case {
        uint8_t fileVersion;
        int32_t read;
    } const cases[] = {{0, 4}, {2, 2}, {3, 3}, {4, 4}};
    for (const Case& c : cases) {
        controller->fileVersion = c.fileVersion;
        EXPECT_EQ(GetUnitServices().ReadingFileVersion(), c.read) << int{c.fileVersion};
    }
}

TEST_F(BattleAnswersTest, ARefusedPlacementBeepsUnlessQuiet)
{
    Battle& battle = NewBattle();
    Vehicle* tank = NewVehicle(battle, kPanzerIvH, kForceGermanArmy, 100.0f, 100.0f);
    const int before = backend->BeepCount();
    EXPECT_FALSE(tank->SetupMoveOrFace(-50.0f, 100.0f, true, nullptr));  // off the map
    EXPECT_EQ(backend->BeepCount(), before + 1);
    battle.quietPlacement = true;
    EXPECT_FALSE(tank->SetupMoveOrFace(-50.0f, 100.0f, true, nullptr));
    EXPECT_EQ(backend->BeepCount(), before + 1);
}

// A group placed at the cursor in the set-up: a member that cannot go where
// its offset from the leader would put it stays without a sound; a single
// refused placement still beeps.
TEST_F(BattleAnswersTest, AGroupPlacedAtTheCursorRefusesMembersQuietly)
{
    class GroupAtCursor : public StripOnlyView {
    public:
        GroupAtCursor() { SetBattleView(this); }
        ~GroupAtCursor() override { SetBattleView(nullptr); }
        bool CursorPoint(float& x, float& y) override
        {
            x = 30.0f;
            y = 100.0f;
            return true;
        }
        bool HasGroupMark(const Unit& unit) override
        {
            return std::find(marked.begin(), marked.end(), &unit) != marked.end();
        }
        std::vector<const Unit*> marked;
    } view;
    Battle& battle = NewBattle();
    battle.setupPhase = true;
    Vehicle* leader = NewVehicle(battle, kPanzerIvH, kForceGermanArmy, 100.0f, 100.0f);
    Vehicle* beyond = NewVehicle(battle, kPanzerIvH, kForceGermanArmy, 40.0f, 100.0f);
    view.marked = {leader, beyond};
    battle.selectedUnit = leader;
    battle.groupOrder = kOrderSetupPlace;
    battle.groupOrderX = leader->x;
    battle.groupOrderY = leader->y;
    ASSERT_TRUE(beyond->CanTakeOrder(kOrderSetupPlace));
    const int beeps = backend->BeepCount();
    battle.ApplyOrderToGroup();
    // 70 m west of the cursor lies off the map.
    EXPECT_EQ(backend->BeepCount(), beeps);
    EXPECT_FLOAT_EQ(beyond->x, 40.0f);
    EXPECT_FALSE(battle.quietPlacement);
    EXPECT_FALSE(beyond->SetupMoveOrFace(-40.0f, 100.0f, true, nullptr));
    EXPECT_EQ(backend->BeepCount(), beeps + 1);
}

TEST_F(BattleAnswersTest, TheBattleKeepsTheRulesFlagsAndCounts)
{
    Battle& battle = NewBattle();
    UnitServices& services = GetUnitServices();
    // Close combat wakes a side at once.
    battle.activity[1] = 5;
    services.RaiseActivity(SideIndex::kAllied, 99999);
    EXPECT_EQ(battle.activity[1], 100004);
    EXPECT_EQ(battle.activity[0], 0);
    // The route search's look-ahead reaches the map's sight traces.
    services.SetRouteSearchActive(true);
    EXPECT_TRUE(GetMapServices().LookAheadFlag());
    services.SetRouteSearchActive(false);
    EXPECT_FALSE(GetMapServices().LookAheadFlag());
    // Smoke dischargers' smoke is the effects': a smoke source to come.
    const int32_t events = battle.events.Count();
    services.AddSmoke(100.0f, 100.0f, 0.0f);
    ASSERT_EQ(battle.events.Count(), events + 1);
    EXPECT_EQ(battle.events.At(events)->kind, kBattleEventSmokeStart);
    // The screen's modes.
    controller->screenMode = kScreenModeTarget;
    EXPECT_TRUE(services.TargetingMode());
    controller->screenMode = kScreenModeOrders;
    EXPECT_FALSE(services.TargetingMode());
    EXPECT_FALSE(services.MultiSelect());
    battle.groupSelected = 1;
    EXPECT_TRUE(services.MultiSelect());
}

// A discharger's smoke comes down in the battle where the vehicle lays it:
// 10 m from it toward the enemy.
TEST_F(BattleAnswersTest, ADischargersSmokeComesDownWhereTheVehicleLaysIt)
{
    constexpr int32_t kTigerB = 167;  // a discharger that smokes toward the enemy
    Battle& battle = NewBattle();
    battle.setupPhase = false;
    Vehicle* tank = NewVehicle(battle, kTigerB, kForceGermanArmy, 100.0f, 100.0f);
    ASSERT_EQ(tank->Type().closeDefenceKind, 3);
    Vehicle* enemy = NewVehicle(battle, kShermanM4, kForceUsArmy, 160.0f, 180.0f);
    auto smokeEvent = [&]() -> const BattleEvent* {
        for (int32_t i = 0; i < battle.events.Count(); ++i)
            if (battle.events.At(i)->kind == kBattleEventSmokeStart)
                return battle.events.At(i);
        return nullptr;
    };
    // The discharger fires on seven searches in ten.
    for (uint32_t seed = 1; seed < 20 && smokeEvent() == nullptr; ++seed) {
        SetRandomSeed(seed);
        tank->LaySmokeBeforeSearch(*enemy);
    }
    const BattleEvent* smoke = smokeEvent();
    ASSERT_NE(smoke, nullptr);
    EXPECT_NEAR(smoke->x, 106.0f, 1e-3f);
    EXPECT_NEAR(smoke->y, 108.0f, 1e-3f);
}

TEST_F(BattleAnswersTest, AUnitLeavingThePlaybackDropsItsQueuedLoops)
{
    Battle& battle = NewBattle();
    Vehicle* tank = NewVehicle(battle, kPanzerIvH, kForceGermanArmy, 100.0f, 100.0f);
    BattleEvent* sound = battle.events.NewEvent(10, 0);
    sound->kind = kBattleEventSound;
    sound->sound.soundUnit = tank;
    sound->sound.looping = true;
    sound->sound.audible[0] = sound->sound.audible[1] = true;
    BattleEvent* gone = battle.events.NewEvent(20, 0);
    gone->kind = kBattleEventUnitState;
    gone->state.unit = tank;
    gone->state.presence = 2;
    battle.playback.QueueSound(*sound);
    ASSERT_EQ(battle.playback.SoundQueue().Count(), 1);
    tank->ApplyRecordedState(*gone);
    EXPECT_EQ(battle.playback.SoundQueue().Count(), 0);
}

TEST_F(BattleAnswersTest, TheStripTakesInputOnlyInTheOrdersPhaseAndThePlayback)
{
    Battle& battle = NewBattle();
    battle.BuildBattlePanel(800, 600);
    ASSERT_NE(BattleScreenOf(battle).screenStrip, nullptr);
    struct Case {
        int32_t mode;
        bool enabled;
    } const cases[] = {{kScreenModeTarget, false},   {kScreenModeOrders, true},  {kScreenModeMessageBox, false},
                       {kScreenModePlayback, true}, {kScreenModePlotMove, false}};
    for (const Case& c : cases) {
        controller->SetScreenMode(c.mode);
        EXPECT_EQ(BattleScreenOf(battle).screenStrip->IsEnabled(), c.enabled) << c.mode;
    }
}

TEST_F(BattleAnswersTest, AHotSeatSwapClearsTheSelection)
{
    Battle& battle = NewBattle();
    Vehicle* tank = NewVehicle(battle, kPanzerIvH, kForceGermanArmy, 100.0f, 100.0f);
    battle.SelectUnit(tank);
    battle.groupSelected = 1;
    controller->playerMode = 2;
    controller->linkType = kLinkSameMachine;
    controller->SwapSides();
    EXPECT_EQ(battle.selectedUnit, nullptr);
    EXPECT_EQ(battle.groupSelected, 0);
    EXPECT_EQ(controller->localSide, 1);
}

// A blast deafens the units near it for a while: the value it raises is the
// one the spotting reads to cut their hearing.
TEST_F(BattleAnswersTest, ABlastDeafensUnitsNearItAndWearsOffByTheTick)
{
    Battle& battle = NewBattle();
    battle.setupPhase = false;
    Vehicle* near = NewVehicle(battle, kPanzerIvH, kForceGermanArmy, 100.0f, 100.0f);
    Vehicle* far = NewVehicle(battle, kShermanM4, kForceUsArmy, 100.0f, 152.0f);
    GetUnitServices().ApplyBlast(1000, 100.0f, 100.0f);
    EXPECT_EQ(near->recentFire, 1200);
    EXPECT_EQ(far->recentFire, 300);  // 13 / 52 of it
    GetUnitServices().ApplyBlast(100, 100.0f, 100.0f);
    EXPECT_EQ(near->recentFire, 1200);  // the stronger one stays
    near->Tick();
    EXPECT_EQ(near->recentFire, 1185);
    far->recentFire = 10;
    far->Tick();
    EXPECT_EQ(far->recentFire, 0);

    // Small arms fired beside the observer: it hears nothing at all.
    GetUnitServices().ApplyBlast(15000, 100.0f, 100.0f);
    EXPECT_EQ(near->recentFire, 18000);
    float sight = 1000.0f, hearing = 1000.0f;
    near->AdjustTargeting(far, sight, hearing);
    EXPECT_EQ(hearing, 0.0f);
}

}  // namespace
}  // namespace battletest
