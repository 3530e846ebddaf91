// The battle panel's overview and unit display, through a record of its
// picture and text calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "view/battle_panel.h"
#include "view_test_support.h"

namespace viewtest {
namespace {

// Stands in for the screen: both drawing overrides append to one list in the order Draw makes its
// calls, and the queries read that list back. A test sets battle, unit or controller state, calls
// Render, then asks which picture or text landed at which pixel. The queries know nothing of later
// state changes, so every change needs another Render before it is checked.
class RecordingPanel : public BattlePanel {
public:
    using BattlePanel::BattlePanel;

    struct Call {
        // Doubles as the kind of the entry: the queries take 0 for a text, so a picture drawn with
        // number 0 would be counted as an empty text.
        int32_t picture;  // 0 for a text
        int32_t x, y;
        int32_t alignment;
        std::string text;
    };
    std::vector<Call> calls;

    void Render()
    {
        // Without this, TextAt would keep finding the text of an earlier draw, since it returns
        // the first match, and TextCount would add up over several draws.
        calls.clear();
        Draw();
    }
    // Keeps the drawing order, so a test that compares the whole vector also fixes which picture
    // lies over which, and fails on any extra picture.
    std::vector<int32_t> Pictures() const
    {
        std::vector<int32_t> out;
        for (const Call& c : calls)
            if (c.picture != 0)
                out.push_back(c.picture);
        return out;
    }
    bool HasPicture(int32_t number, int32_t x, int32_t y) const
    {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const Call& c) { return c.picture == number && c.x == x && c.y == y; });
    }
    bool HasPicture(int32_t number) const
    {
        return std::any_of(calls.begin(), calls.end(), [&](const Call& c) { return c.picture == number; });
    }
    // The text drawn at the point; "<none>" when none is.
    std::string TextAt(int32_t x, int32_t y) const
    {
        for (const Call& c : calls)
            if (c.picture == 0 && c.x == x && c.y == y)
                return c.text;
        return "<none>";
    }
    int32_t TextCount() const
    {
        return static_cast<int32_t>(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.picture == 0; }));
    }

protected:
    void PutPicture(int32_t number, int32_t x, int32_t y) override { calls.push_back({number, x, y, 0, {}}); }
    void PutText(const PString& text, int32_t x, int32_t y, int32_t alignment) override
    {
        // The text is copied into a std::string, so the record stays valid after the panel's own
        // PString is gone.
        calls.push_back({0, x, y, alignment, std::string(text.View())});
    }
};

// Builds a started screen with side 0 as the viewer and a fresh battle. The panel reads the battle
// anew at each draw, so tests change the battle after the panel is built and just render again.
class BattlePanelTest : public ViewScreenTest {
protected:
    void SetUp() override
    {
        ViewScreenTest::SetUp();
        Start();
        controller->localSide = 0;
        battle = &NewBattle();
        panel = std::make_unique<RecordingPanel>(*battle);
    }
    void TearDown() override
    {
        // The panel refers to the battle, so it goes first, before the base class takes down what
        // it set up.
        panel.reset();
        ViewScreenTest::TearDown();
    }

    Battle* battle = nullptr;
    std::unique_ptr<RecordingPanel> panel;
};

TEST_F(BattlePanelTest, OverviewDateReadsMonthAndYear)
{
    // The date packs the year times 100 plus the month: 4412 gives month 12, hence string 1149 +
    // 12 = 1161, followed by " 44".
    struct Case {
        int32_t date;
        int32_t month;
        const char* year;
    } const cases[] = {{4412, 12, " 44"}, {4501, 1, " 45"}, {4506, 6, " 45"}};
    for (const Case& c : cases) {
        battle->date = c.date;
        panel->Render();
        EXPECT_EQ(panel->TextAt(145, 56), StringOf(1149 + c.month) + c.year) << c.date;
    }
    EXPECT_TRUE(panel->ShowsOverview());
    // The overview's first picture is 1001; the display of a unit starts with 1000 instead, as the
    // tests with exact picture lists show.
    EXPECT_EQ(panel->Pictures().front(), 1001);
    // While the action runs the date and the weather are not shown.
    battle->actionRunning = true;
    panel->Render();
    EXPECT_EQ(panel->TextAt(145, 56), "<none>");
    EXPECT_EQ(panel->TextAt(226, 77), StringOf(671 + battle->groundCondition));
}

TEST_F(BattlePanelTest, OverviewHidesTheEnemyStrengthUntilTheBattleIsOver)
{
    battle->remainingStrength[0] = 0.8f;
    battle->remainingStrength[1] = 0.5f;
    panel->ShowVictoryBalance(0.456f, 0.3f);
    controller->options[kOptionUncertainty] = 2;
    panel->Render();
    EXPECT_EQ(panel->TextAt(95, 60), "80%");
    // The second column lies 266 pixels right of the first. With uncertainty at 2 and the last
    // turn not yet passed, the other side's strength is a dash, while its victory balance is still
    // shown.
    EXPECT_EQ(panel->TextAt(266 + 95, 60), "-");
    // 45.6 + 0.5, truncated.
    EXPECT_EQ(panel->TextAt(95, 76), "46%");
    EXPECT_EQ(panel->TextAt(266 + 95, 76), "30%");
    EXPECT_EQ(panel->TextAt(171, 14), std::to_string(battle->turn));

    // One turn past the last counts as over: the hidden 0.5 now reads "50%", and the turn number
    // gives way to "--".
    battle->turn = battle->lastTurn + 1;
    panel->Render();
    EXPECT_EQ(panel->TextAt(266 + 95, 60), "50%");
    EXPECT_EQ(panel->TextAt(171, 14), "--");

    // The local side's column comes first.
    controller->localSide = 1;
    controller->options[kOptionUncertainty] = 1;
    panel->Render();
    EXPECT_EQ(panel->TextAt(95, 60), "50%");
    EXPECT_TRUE(panel->HasPicture(420 + battle->SideNationality(false), 30, 5));
}

TEST_F(BattlePanelTest, KeyHelpOpensOnlyFromTheOverviewFace)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewGermanForce);
    int32_t opened = 0;
    // Counts the requests to open the overlay and returns null, so the panel must cope with
    // getting no pane back.
    struct CountingView : GameBattleView {
        int32_t* opened;
        Pane* OpenKeyHelpOverlay() override
        {
            ++*opened;
            return nullptr;
        }
    } counting;
    counting.opened = &opened;
    SetBattleView(&counting);
    panel->Render();
    // The two misses lie one pixel left of and one pixel above the area, the two hits at its first
    // corner (103, 65) and at (182, 84). A click at (102, 70) fails on x alone, one at (140, 64)
    // on y alone.
    panel->MouseDown(102, 70, false, false, false);
    panel->MouseDown(140, 64, false, false, false);
    EXPECT_EQ(opened, 0);
    panel->MouseDown(103, 65, false, false, false);
    panel->MouseDown(182, 84, false, false, false);
    EXPECT_EQ(opened, 2);
    // A unit on show: no key help.
    battle->selectedUnit = squad;
    panel->Render();
    EXPECT_FALSE(panel->ShowsOverview());
    panel->MouseDown(140, 70, false, false, false);
    EXPECT_EQ(opened, 2);
    battle->selectedUnit = nullptr;
    // The counting view is a local object, so the fixture's view must be installed again before it
    // goes out of scope.
    SetBattleView(&view);
}

TEST_F(BattlePanelTest, ObserverShowsItsAimTime)
{
    Infantry* observer = AddSquad(*battle, kViewObserver, kViewGermanForce);
    ASSERT_TRUE(observer->IsArtilleryObserver());
    observer->ammunition[0] = 12;
    observer->areaFire = true;
    battle->selectedUnit = observer;
    // From a minute up the time is given in minutes: 75 / 60 = 1.25 reads 1. Below that it is in
    // seconds with the fraction dropped, so 59.5 reads 59, not 60. Under one second a fixed text
    // follows the ammunition count, with neither number nor gap.
    struct Case {
        float seconds;
        std::string text;
    } const cases[] = {
        {75.0f, "12   " + StringOf(9211) + "1" + StringOf(9213)},
        {59.5f, "12   " + StringOf(9211) + "59" + StringOf(9212)},
        {0.5f, "12" + StringOf(9210)},
    };
    for (const Case& c : cases) {
        observer->aimTime = c.seconds;
        panel->Render();
        EXPECT_EQ(panel->TextAt(110, 56), c.text) << c.seconds;
        EXPECT_TRUE(panel->HasPicture(1082, 107, 45));
    }
    // Without a fire point only the count.
    observer->areaFire = false;
    panel->Render();
    EXPECT_EQ(panel->TextAt(110, 56), "12");
    EXPECT_FALSE(panel->HasPicture(1082, 107, 45));
}

TEST_F(BattlePanelTest, DelaysOfAGunAndOfCommand)
{
    Infantry* gun = AddSquad(*battle, kViewAntiTankGun, kViewGermanForce);
    ASSERT_TRUE(gun->HasGun(true));
    battle->selectedUnit = gun;
    // The countdown is negative here and still shows as a delay: 150 / 60 = 2.5 minutes reads 3.
    // While it is shown, the command delay picture 1051 stays away.
    gun->reloadCountdown = -150.0f;
    panel->Render();
    EXPECT_EQ(panel->TextAt(299, 56), StringOf(9223) + "3" + StringOf(9213));
    EXPECT_TRUE(panel->HasPicture(1082, 236, 45));
    EXPECT_FALSE(panel->HasPicture(1051));

    // The reload is cleared first so that the command delay can show. The 0.6 alone could not read
    // 16; the pause adds the rest.
    gun->reloadCountdown = 0.0f;
    gun->commandDelay = 0.6f;
    gun->pauseCount = 1;
    panel->Render();
    EXPECT_EQ(panel->TextAt(311, 57), "16");
    EXPECT_TRUE(panel->HasPicture(1051, 247, 46));
    // No delay in the playback.
    controller->screenMode = kScreenModePlayback;
    panel->Render();
    EXPECT_FALSE(panel->HasPicture(1051));
    controller->screenMode = kScreenModeOrders;
}

TEST_F(BattlePanelTest, ShockedCrewHoldsItsVehicle)
{
    auto* tank = dynamic_cast<Vehicle*>(CreateUnitOfKind(kUnitKindVehicle, battletest::kPanzerIvH, kViewGermanForce, 2));
    ASSERT_NE(tank, nullptr);
    tank->x = tank->y = 60.0f;
    tank->inPlay = true;
    battle->units.Append(tank);
    battle->selectedUnit = tank;
    // A long command delay stands throughout, so picture 1051 is missing only where the held
    // picture or the playback suppresses it.
    tank->commandDelay = 20.0f;
    struct Case {
        float gunCrew, driver;
        bool playback, shownShocked;
        bool held;
    } const cases[] = {
        {0.0f, 0.0f, false, true, false}, {0.3f, 0.0f, false, false, true}, {0.0f, 2.0f, false, false, true},
        {0.0f, 0.0f, true, true, true},   {0.3f, 0.0f, true, false, false},
    };
    for (const Case& c : cases) {
        tank->gunCrewShock = c.gunCrew;
        tank->driverShock = c.driver;
        tank->shockShown = c.shownShocked;
        controller->screenMode = c.playback ? kScreenModePlayback : kScreenModeOrders;
        panel->Render();
        EXPECT_EQ(panel->HasPicture(1090, 266, 49), c.held) << c.gunCrew << " " << c.driver << " " << c.playback;
        // The picture stands for the command delay too.
        EXPECT_EQ(panel->HasPicture(1051), !c.held && !c.playback);
    }
    controller->screenMode = kScreenModeOrders;
}

TEST_F(BattlePanelTest, ATeamThatBrokeOnceIsMarkedBesideItsMorale)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewGermanForce);
    battle->selectedUnit = squad;
    panel->Render();
    EXPECT_FALSE(panel->HasPicture(1078));
    squad->brokenOnce = true;
    panel->Render();
    EXPECT_TRUE(panel->HasPicture(1078, 359, 65));
    // The mark goes although brokenOnce is still set: surrender overrides it.
    squad->surrendered = true;
    panel->Render();
    EXPECT_FALSE(panel->HasPicture(1078));
}

TEST_F(BattlePanelTest, PinnedTeamThatMovesShowsShaken)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewGermanForce);
    battle->selectedUnit = squad;
    squad->stress = 150.0f;
    // The cases below mean something only for a pinned team, so the test stops here if this stress
    // no longer gives that level.
    ASSERT_EQ(squad->MoraleLevel(), kMoralePinned);
    struct Case {
        float speed;
        float height;
        int32_t picture;
    } const cases[] = {{0.0f, 0.0f, 1074}, {1.5f, 0.0f, 1073}, {0.0f, 0.5f, 1073}, {0.0f, 1.0f, 1074}};
    for (const Case& c : cases) {
        squad->speed = c.speed;
        squad->heightAboveGround = c.height;
        panel->Render();
        EXPECT_TRUE(panel->HasPicture(c.picture)) << c.speed << " " << c.height;
        EXPECT_FALSE(panel->HasPicture(c.picture == 1074 ? 1073 : 1074));
    }
}

TEST_F(BattlePanelTest, HalfSquadCountsOnlyCasualtiesBeyondItsHalf)
{
    Infantry* half = AddSquad(*battle, kViewRifleSquad, kViewGermanForce);
    Infantry* partner = AddSquad(*battle, kViewRifleSquad, kViewGermanForce);
    half->splitPartner = partner;
    partner->splitPartner = half;
    battle->selectedUnit = half;
    // Rounded up while the partner lives. A squad of 9 would give 5: with 5 casualties nothing is
    // shown, with 7 the panel shows 2.
    const int32_t halfOfSquad = (half->FullStrength() + 1) / 2;
    half->casualties = halfOfSquad;
    panel->Render();
    EXPECT_FALSE(panel->HasPicture(1006));
    half->casualties = halfOfSquad + 2;
    panel->Render();
    EXPECT_TRUE(panel->HasPicture(1006, 325, 26));
    EXPECT_EQ(panel->TextAt(342, 35), "2");
    // Once the partner is gone the link goes, and what the half left with
    // it still does not count (half of the squad, rounded down).
    partner->inPlay = false;
    // ClearTargets drops the link to a partner no longer in play. In the example of 9 men the
    // deduction is now 9 / 2 = 4, so 7 casualties show as 3. The deduction outlives the link, so a
    // null splitPartner alone does not make a squad whole.
    half->ClearTargets();
    EXPECT_EQ(half->splitPartner, nullptr);
    panel->Render();
    EXPECT_EQ(panel->TextAt(342, 35), std::to_string(halfOfSquad + 2 - half->FullStrength() / 2));
    // A squad that is no half counts every casualty.
    Infantry* whole = AddSquad(*battle, kViewRifleSquad, kViewGermanForce);
    whole->casualties = 3;
    battle->selectedUnit = whole;
    panel->Render();
    EXPECT_EQ(panel->TextAt(342, 35), "3");
}

TEST_F(BattlePanelTest, EnemyHardlySeenShowsItsNameAndNothingOfItsState)
{
    controller->options[kOptionUncertainty] = 2;
    Infantry* enemy = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    enemy->spotLevel = kSpotContact;
    // The delay and the ammunition are set so that a leak would show up as an extra picture or
    // text in the exact checks below.
    enemy->commandDelay = 3.0f;
    enemy->ammunition[0] = 40;
    battle->selectedUnit = enemy;
    panel->Render();
    EXPECT_EQ(panel->Pictures(), (std::vector<int32_t>{1000, 420 + enemy->Nationality(), 1087}));
    PString255 name;
    enemy->GetDisplayName(name, true);
    EXPECT_EQ(panel->TextAt(62, 14), std::string(name.View()));
    EXPECT_EQ(panel->TextCount(), 1);

    // Its own side sees it all: experience, men, ammunition, delay.
    controller->localSide = 1;
    panel->Render();
    EXPECT_TRUE(panel->HasPicture(1007, 182, 3));
    EXPECT_TRUE(panel->HasPicture(1030 + enemy->experience, 61, 27));
    EXPECT_EQ(panel->TextAt(306, 35), std::to_string(enemy->MenRemaining()));
    EXPECT_EQ(panel->TextAt(311, 57), "3");
    EXPECT_FALSE(panel->HasPicture(1087));
}

// What the panel shows of an enemy tank with the enemy kept hidden, at each
// level the viewing side has spotted it, in play and lost on the field:
// the type and experience only once identified, no state before it is seen,
// and of a wreck nothing but its name until it is seen.
TEST_F(BattlePanelTest, AnEnemyShowsNoMoreThanItsSpotLevelAllows)
{
    controller->options[kOptionUncertainty] = 2;
    auto* tank = dynamic_cast<Vehicle*>(CreateUnitOfKind(kUnitKindVehicle, battletest::kShermanM4, kViewUsForce, 2));
    ASSERT_NE(tank, nullptr);
    tank->x = tank->y = 60.0f;
    tank->buttonedUp = true;
    tank->experience = 3;
    battle->units.Append(tank);
    battle->selectedUnit = tank;
    // Must follow the Append, since it loads icons for the units in the battle. The expected lists
    // for spot levels 3 and 4 count on both icons being there.
    panel->LoadUnitIcons();
    const int32_t flag = 420 + tank->Nationality();
    const int32_t experience = 1030 + tank->experience;
    const std::string typeName(tank->Type().longName.View());
    // Takes the level as an argument rather than from the tank, so the table can be built before
    // any case sets spotLevel.
    auto icon = [&](int32_t spot) { return BattlePanel::kFirstIcon + tank->PartTextureIndex(spot); };
    ASSERT_TRUE(panel->HasIcon(tank->PartTextureIndex(3)));
    ASSERT_TRUE(panel->HasIcon(tank->PartTextureIndex(4)));
    struct Case {
        bool lost;
        int32_t spot;
        std::vector<int32_t> pictures;
        int32_t texts;  // the name, and the ground it stands on
    } const cases[] = {
        {false, 0, {1000, flag}, 1},
        {false, 1, {1000, flag, 1087}, 1},
        {false, 2, {1000, flag, 1060}, 2},
        {false, 3, {1000, flag, icon(3), 1060, 1088}, 2},
        {false, 4, {1000, flag, experience, icon(4), 1060, 1088}, 2},
        {true, 0, {1000, flag}, 1},
        {true, 1, {1000, flag}, 1},
        {true, 2, {1000, flag, 1049}, 1},
        {true, 3, {1000, flag, 1049}, 1},
        {true, 4, {1000, flag, experience, 1049}, 1},
    };
    for (const Case& c : cases) {
        tank->inPlay = !c.lost;
        tank->knockedOut = c.lost;
        tank->spotLevel = c.spot;
        // It moves, which the player may not know.
        tank->waypointCount = 2;
        panel->Render();
        SCOPED_TRACE(std::string(c.lost ? "lost" : "in play") + ", spot level " + std::to_string(c.spot));
        ASSERT_FALSE(panel->ShowsOverview());
        EXPECT_EQ(panel->Pictures(), c.pictures);
        EXPECT_EQ(panel->TextCount(), c.texts);
        // Compares two truth values, so it fails both when the type name leaks below level 4 and
        // when it is missing at level 4.
        EXPECT_EQ(panel->TextAt(62, 14) == typeName, c.spot == 4) << panel->TextAt(62, 14);
    }
    tank->waypointCount = 0;
}

TEST_F(BattlePanelTest, IconsOfTheBattlesUnitsAreLoadedOnce)
{
    // Set before the icon checks, because the index of an identified German squad depends on the
    // date.
    battle->date = 4501;
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewGermanForce);
    // Below identification by nationality (German 1), above by the force
    // (the German army's from 1945).
    EXPECT_EQ(squad->PartTextureIndex(3), 1);
    EXPECT_EQ(squad->PartTextureIndex(4), 16);
    Infantry* american = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    EXPECT_EQ(american->PartTextureIndex(3), 8);
    panel->LoadUnitIcons();
    for (int32_t icon : {1, 8, 16})
        EXPECT_TRUE(panel->HasIcon(icon)) << icon;
    // Index 2 belongs to none of the units added here, so it must stay unloaded.
    EXPECT_FALSE(panel->HasIcon(2));
    // Numbers outside 0..26 are not icons.
    panel->LoadUnitIcon(27);
    panel->LoadUnitIcon(-1);
    EXPECT_FALSE(panel->HasIcon(27));
    EXPECT_FALSE(panel->HasIcon(-1));

    // Identified: the force's icon at the top left.
    battle->selectedUnit = squad;
    panel->Render();
    EXPECT_TRUE(panel->HasPicture(BattlePanel::kFirstIcon + squad->PartTextureIndex(4), 0, 2));
}

}  // namespace
}  // namespace viewtest
