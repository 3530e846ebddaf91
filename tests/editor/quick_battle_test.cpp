// The quick battle: its numbers, the dialog's settings, the automatic
// purchase, the purchase check, the flags and a whole battle made twice.
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "battle/battle_view.h"
#include "battle/objective_point.h"
#include "editor/quick_battle.h"
#include "purchase_fixture.h"
#include "view/battle_strip.h"

namespace editortest {
namespace {

// Checks the quick battle from its formulas up to a complete battle. The first tests call the
// number and draw functions directly; later ones apply dialog choices to the editor, run the
// automatic purchase on small offers, place flags on painted maps and finally play through the
// dialogs to the battle screen. Random draws are shared state, so tests that depend on them set
// the seed first and may replay the same draws in the same order to work out the result. Side 0 is
// German and side 1 Allied.
TEST(QuickBattleNumbers, PointsAndHandicapOfTheAttacker)
{
    struct Case {
        int32_t type, base, handicapItem, attacker, points, handicap;
    };
    // Points are the base times a factor for the battle type and one for the handicap: an assault
    // on 400 gives 700, and item 3 takes 0.9 of that. The handicap value is 5000 plus the
    // percentage when side 1 attacks and minus it when side 0 does, so item 3 gives 5090 and item
    // 10 gives 4700. Item 4 changes nothing and is stored as 0.
    const Case cases[] = {
        {kQuickAssault, 400, 3, 1, 629, 5090},   // 700 x 0.9 as a float falls below 630
        {kQuickAttack, 300, 2, 1, 314, 5070},    // 450 x 0.7 likewise
        {kQuickMeeting, 500, 7, 1, 750, 5150},
        {kQuickAttack, 500, 4, 0, 750, 0},
        {kQuickReconnaissance, 1000, 4, 1, 1350, 0},
        {kQuickAssault, 300, 0, 0, 173, 4967},
        {kQuickAttack, 5000, 10, 0, 22500, 4700},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuickBattleAttackerPoints(c.type, c.base, c.handicapItem), c.points) << c.type << " " << c.base;
        EXPECT_EQ(QuickBattleHandicapValue(c.handicapItem, c.attacker), c.handicap) << c.handicapItem;
    }
}

// All the widths and heights are multiples of 80 metres. The width depends on the points alone,
// while the height also follows the size item, where 0 is small and 2 is large.
TEST(QuickBattleNumbers, MapSizesByPointsAndSize)
{
    struct Case {
        int32_t base, width, small, medium, large;
    };
    for (const Case& c : {Case{300, 640, 160, 240, 320}, Case{500, 720, 240, 400, 480},
                          Case{1000, 880, 480, 720, 960}, Case{5000, 1520, 2320, 3280, 4720}}) {
        EXPECT_EQ(QuickBattleMapWidth(c.base), c.width) << c.base;
        EXPECT_EQ(QuickBattleMapHeight(c.base, 0), c.small) << c.base;
        EXPECT_EQ(QuickBattleMapHeight(c.base, 1), c.medium) << c.base;
        EXPECT_EQ(QuickBattleMapHeight(c.base, 2), c.large) << c.base;
    }
}

TEST(QuickBattleNumbers, PoorSightNarrowsTheMap)
{
    struct Case {
        bool heavyTrees, infantry;
        int32_t time, weather, width;
    };
    // Each hindrance multiplies the width: time 2 leaves 0.85 of 1600, infantry 0.9 and weather 4
    // leaves 0.8. The product is then raised to the next multiple of 80, so 895 becomes 12 x 80.
    const Case cases[] = {
        {false, false, 0, 0, 1600},
        {false, false, 2, 0, 1360},  // already a multiple of 80
        {true, false, 0, 5, 960},    // 0.8 x 0.7 leaves 895, raised to 960
        {false, true, 0, 0, 1440},
        {true, true, 2, 3, 960},
        {false, false, 0, 4, 1280},
        {false, false, 0, 1, 1600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NarrowedMapWidth(1600, c.heavyTrees, c.infantry, c.time, c.weather), c.width) << c.weather;
}

TEST(QuickBattleNumbers, TheFlagsShareTheBasePointsByBattleType)
{
    const int32_t bases[] = {300, 500, 1000, 5000};
    // Each row is a share of the base less 50. In the second row the share is 0.75, so 300 gives
    // 225 - 50 = 175. The first row uses 1.05 and ends one point lower than exact arithmetic
    // would: 500 gives 474, not 475.
    const int32_t expected[4][4] = {
        {264, 474, 999, 5199},
        {175, 325, 700, 3700},
        {100, 200, 450, 2450},
        {40, 100, 250, 1450},
    };
    for (int32_t type = 0; type < 4; ++type) {
        for (int32_t b = 0; b < 4; ++b)
            EXPECT_EQ(QuickBattleFlagValue(bases[b], type), expected[type][b]) << type << " " << bases[b];
    }
    EXPECT_EQ(QuickBattleFlagValue(500, 9), 474);  // an unknown type plays as an assault
}

// Each zone is measured from its own edge of the map. In an assault or attack the attacker gets 7
// columns and the defender 18, with 11 between them; swapping the attacker mirrors the layout, so
// 18 and 29 become 7 and 18. Reconnaissance gives 11 and 14, and a meeting engagement 7 on either
// side.
TEST(QuickBattleNumbers, ZoneColumnsOnThirtySixColumns)
{
    struct Case {
        int32_t type, attacker, alliedEnd, germanStart;
    };
    const Case cases[] = {
        {kQuickAssault, 0, 18, 29}, {kQuickAssault, 1, 7, 18},          {kQuickAttack, 0, 18, 29},
        {kQuickAttack, 1, 7, 18},   {kQuickReconnaissance, 0, 14, 25},  {kQuickReconnaissance, 1, 11, 22},
        {kQuickMeeting, 2, 7, 29},
    };
    for (const Case& c : cases) {
        // Both results start at -1, which is not a valid column, so an output the function failed
        // to set would show up.
        int32_t alliedEnd = -1, germanStart = -1;
        QuickBattleZoneColumns(36, c.type, c.attacker, alliedEnd, germanStart);
        EXPECT_EQ(alliedEnd, c.alliedEnd) << c.type << " " << c.attacker;
        EXPECT_EQ(germanStart, c.germanStart) << c.type << " " << c.attacker;
    }
}

TEST(QuickBattleNumbers, DatesAndTheGroundTheWeatherLeaves)
{
    // Items count months from June 1944, and the year has to turn over between items 6 and 7: 4412
    // is followed by 4501.
    const std::pair<int32_t, int32_t> dates[] = {{0, 4406}, {5, 4411}, {6, 4412}, {7, 4501}, {11, 4505}};
    for (auto [item, date] : dates)
        EXPECT_EQ(QuickBattleDate(item), date) << item;
    const int32_t ground[] = {1, 2, 3, 2, 2, 7, 1};
    for (int32_t weather = 0; weather < 7; ++weather)
        EXPECT_EQ(GroundOfWeather(weather), ground[weather]) << weather;
}

TEST(QuickBattleDraws, ForcesByTypeDateAndChoice)
{
    // Choice 0 names no force, and neither does a number past the end of a side's list; both
    // return -1. The Germans have choices up to 5, so 6 is already too far for them.
    EXPECT_EQ(QuickBattleForceOfChoice(0, 5), 10);
    EXPECT_EQ(QuickBattleForceOfChoice(1, 8), 17);
    EXPECT_EQ(QuickBattleForceOfChoice(0, 6), -1);
    EXPECT_EQ(QuickBattleForceOfChoice(1, 0), -1);
    // The draw that would give the Volkssturm gives the army before February 1945.
    auto drawn = [](int32_t side, int32_t type, int32_t date, int32_t seed) {
        // The seed is set again before every draw, so calls with different dates start from the
        // same random number and differ only through the date.
        SetRandomSeed(static_cast<uint32_t>(seed));
        return DrawQuickBattleForce(side, type, date);
    };
    bool volkssturm = false;
    for (int32_t seed = 1; seed < 400; ++seed) {
        SetRandomSeed(static_cast<uint32_t>(seed));
        // Repeats the number the draw is going to use. Values from 70 to 84 belong to the
        // Volkssturm, which gives force 10 in February 1945 and force 6 a month earlier; outside
        // that band the date must make no difference.
        const int32_t r = RandomInt(100);
        const int32_t late = drawn(0, 1, 4502, seed);
        const int32_t early = drawn(0, 1, 4501, seed);
        if (r >= 70 && r < 85) {
            EXPECT_EQ(late, 10);
            EXPECT_EQ(early, 6);
            volkssturm = true;
        } else {
            EXPECT_EQ(late, early);
        }
        EXPECT_NE(drawn(0, 3, 4411, seed), 7);  // no paratroops with armour
    }
    // Without this the loop could pass without a single seed falling into the band, and the date
    // rule would go untested.
    EXPECT_TRUE(volkssturm);
}

// Quality 0 is high and gives experience 3 to 5, quality 1 gives 2 or 3, and quality 2 is low. Low
// quality draws 0 or 1 for the Germans but is a fixed 1 for the Allies. The step count matters
// because an extra draw there would shift every random result after it.
TEST(QuickBattleDraws, ExperienceByQualityAndSide)
{
    for (int32_t seed = 1; seed < 200; ++seed) {
        SetRandomSeed(static_cast<uint32_t>(seed));
        const uint64_t before = RandomStepCount();
        EXPECT_EQ(DrawQuickBattleExperience(1, 2), 1);
        EXPECT_EQ(RandomStepCount(), before);  // the Allies' low quality draws nothing
        const int32_t german = DrawQuickBattleExperience(0, 2);
        EXPECT_TRUE(german == 0 || german == 1);
        const int32_t high = DrawQuickBattleExperience(0, 0);
        EXPECT_TRUE(high >= 3 && high <= 5);
        const int32_t medium = DrawQuickBattleExperience(1, 1);
        EXPECT_TRUE(medium == 2 || medium == 3);
    }
}

// --- The dialog's settings

using QuickBattleTest = EditorTest;

// Sizes 0, 1 and 2 stand for 300, 400 and 500 points. The defender gets the base and the attacker
// the adjusted figure, so in the last row the 750 goes to the Germans. A meeting engagement stores
// attacker 2, meaning neither side, yet the chosen attacker still decides who receives the
// handicapped points.
TEST_F(QuickBattleTest, TheChoicesBecomeTheBattlesSettings)
{
    struct Case {
        int32_t type, size, handicap, attacker;
        int16_t german, allied;
        int32_t battleAttacker, handicapValue;
    };
    const Case cases[] = {
        {kQuickAssault, 1, 3, 1, 400, 629, 1, 5090},
        {kQuickAttack, 0, 2, 1, 300, 314, 1, 5070},
        {kQuickMeeting, 2, 7, 1, 500, 750, 2, 5150},
        {kQuickAttack, 2, 4, 0, 750, 500, 0, 0},
    };
    for (const Case& c : cases) {
        Battle* battle = CurrentBattle();
        // All cases run on one battle, so the handicap and its notices are cleared to keep one
        // row's result out of the next.
        battle->handicap = 0;
        battle->handicapNotice[0] = battle->handicapNotice[1] = false;
        QuickBattleChoices choices;
        choices.battleType = c.type;
        choices.forceSize = c.size;
        choices.handicap = c.handicap;
        choices.attacker = c.attacker;
        // Item 1 leaves the German purchase to the player. The Allies keep the default, which is
        // the automatic purchase.
        choices.purchase[0] = 1;
        editor->ApplyQuickBattleChoices(choices);
        EXPECT_EQ(battle->purchasePoints[0], c.german) << c.type;
        EXPECT_EQ(battle->purchasePoints[1], c.allied) << c.type;
        EXPECT_EQ(battle->attacker, c.battleAttacker) << c.type;
        EXPECT_EQ(battle->handicap, c.handicapValue) << c.type;
        EXPECT_EQ(battle->handicapNotice[0], c.handicapValue != 0);
        EXPECT_FALSE(battle->autoPurchase[0]);
        EXPECT_TRUE(battle->autoPurchase[1]);
        EXPECT_EQ(battle->date, 4411);
        EXPECT_EQ(battle->lastTurn, 30);
    }
}

// Force type 1 is infantry, 3 armour and 4 unrestricted. Foot forces asked to fight as anything
// else are set to 1, except that type 4 is left alone even for the Volkssturm. The rule depends on
// the force, not the side's choice alone: German paratroops keep type 3, British ones do not.
TEST_F(QuickBattleTest, FootForcesLoseTheirVehiclesUnlessUnrestricted)
{
    struct Case {
        int32_t german, germanType, allied, alliedType;
        int32_t germanAfter, alliedAfter;
    };
    const Case cases[] = {
        {5, 3, 2, 0, 1, 1},  // Volkssturm, American paratroops
        {4, 2, 4, 3, 1, 1},  // mountain troops, British paratroops
        {3, 3, 7, 4, 3, 4},  // German paratroops keep armour; unrestricted stays
        {5, 4, 1, 3, 4, 3},
    };
    for (const Case& c : cases) {
        QuickBattleChoices choices;
        choices.forces[0] = c.german;
        choices.forceType[0] = c.germanType;
        choices.forces[1] = c.allied;
        choices.forceType[1] = c.alliedType;
        editor->ApplyQuickBattleChoices(choices);
        EXPECT_EQ(editor->quickSettings.forceType[0], c.germanAfter) << c.german;
        EXPECT_EQ(editor->quickSettings.forceType[1], c.alliedAfter) << c.allied;
    }
}

TEST_F(QuickBattleTest, RandomWeatherFollowsTheSeasonAndNamedWeatherStays)
{
    Battle* battle = CurrentBattle();
    QuickBattleChoices choices;
    // Item 6 asks for random weather. Each seed is used for June and again for January, so only
    // the date can explain why snow, weather 5, appears in one and not in the other.
    choices.weather = 6;
    bool snowInWinter = false;
    for (int32_t seed = 1; seed < 300; ++seed) {
        SetRandomSeed(static_cast<uint32_t>(seed));
        choices.date = 0;  // June
        editor->ApplyQuickBattleChoices(choices);
        EXPECT_NE(battle->weather, 5);
        choices.date = 7;  // January
        SetRandomSeed(static_cast<uint32_t>(seed));
        editor->ApplyQuickBattleChoices(choices);
        snowInWinter = snowInWinter || battle->weather == 5;
    }
    EXPECT_TRUE(snowInWinter);
    choices.date = 0;
    // Snow named outright is kept even in June, and the ground follows the weather: weather 5
    // gives ground condition 7.
    choices.weather = 5;
    editor->ApplyQuickBattleChoices(choices);
    EXPECT_EQ(battle->weather, 5);
    EXPECT_EQ(battle->groundCondition, 7);
    EXPECT_EQ(battle->season, SeasonOfDate(4406));
}

// Fixes the order of the draws, on which the result of a given seed depends. Item 3 means random
// for the time of day and for both qualities. The weather is named here and must use no random
// number, so the replay draws only the time, the German quality and the Allied quality. A draw
// added or moved would break the match.
TEST_F(QuickBattleTest, TheRandomChoicesDrawTimeThenWeatherThenQualities)
{
    QuickBattleChoices choices;
    choices.timeOfDay = 3;
    choices.weather = 2;
    choices.quality[0] = 3;
    choices.quality[1] = 3;
    SetRandomSeed(77);
    editor->ApplyQuickBattleChoices(choices);
    SetRandomSeed(77);
    const int32_t time = RandomInt(3);
    const int32_t german = RandomInt(3);
    const int32_t allied = RandomInt(3);
    EXPECT_EQ(CurrentBattle()->timeOfDay, time);
    EXPECT_EQ(editor->quickSettings.quality[0], german);
    EXPECT_EQ(editor->quickSettings.quality[1], allied);
}

// --- The automatic purchase's picks

class PickTest : public PurchaseTest {
protected:
    void SetUp() override
    {
        // The base class creates the editor, so its fields can be set only after this call.
        PurchaseTest::SetUp();
        // Night: no aircraft in the artillery category.
        CurrentBattle()->timeOfDay = 2;
        editor->autoPurchase = true;
        editor->autoPurchaseSide = 1;
        editor->autoPurchaseForce = kForceUsArmy;
        editor->autoPurchaseExperience = 2;
    }
    void TearDown() override
    {
        // The lists still hold what the picks bought, as no Done hands it to the battle, so they
        // are emptied before the base class takes the editor down.
        for (auto& lists : editor->purchases) {
            for (OrderedHandleList& list : lists)
                list.Clear(true);
        }
        PurchaseTest::TearDown();
    }
    int32_t Price(int32_t kind, int32_t type)
    {
        return editor->EntryCost(Entry(kind, type, false), nullptr, false);
    }
    // Runs the automatic purchase for the Americans. Limits are given in category order and those
    // left out stay 0, which closes their categories; the points go into the extra last element.
    // The catalogue is built on each call, so it reflects the latest Offer and Reload.
    ScenarioEditor::PickResult Pick(std::initializer_list<int32_t> categoryLimits, int32_t points,
                                    bool attacker = true)
    {
        int32_t limits[kPurchaseCategories + 1] = {};
        int32_t k = 0;
        for (int32_t limit : categoryLimits)
            limits[k++] = limit;
        limits[kPurchaseCategories] = points;
        PurchaseCatalogue catalogue;
        catalogue.Build(*editor, true, attacker);
        return editor->PickForces(catalogue, ForceTableIndex(kForceUsArmy), limits, attacker);
    }
    OrderedHandleList& OnMap() { return editor->purchases[1][0]; }
};

// A purchase must leave the total below the points, not equal to them. With a platoon at price c,
// 2c points buy one because a second would use them all; one point more allows two, and c points
// buy none.
TEST_F(PickTest, ThePurchaseStaysStrictlyBelowThePoints)
{
    Offer(layout::kTableFormations, kPlatoon, {0});
    ASSERT_TRUE(Reload());
    const int32_t c = Price(kEntryKindFormation, kPlatoon);
    ASSERT_GT(c, 0);
    struct Case {
        int32_t points, platoons;
    };
    for (const Case& k : {Case{2 * c, 1}, Case{2 * c + 1, 2}, Case{c, 0}}) {
        OnMap().Clear(true);
        const ScenarioEditor::PickResult r = Pick({10 * c}, k.points);
        EXPECT_EQ(r.total, k.platoons * c) << k.points;
        EXPECT_EQ(OnMap().Count(), 4 * k.platoons) << k.points;
    }
}

TEST_F(PickTest, TheFirstPickIsInfantryAndEachCategoryKeepsItsLimit)
{
    Offer(layout::kTableFormations, kCompany, {0});
    Offer(layout::kTableFormations, kPlatoon, {0});
    Offer(layout::kTableInfantry, kRifleTeamMg, {0});
    ASSERT_TRUE(Reload());
    const int32_t platoon = Price(kEntryKindFormation, kPlatoon);
    const int32_t team = Price(kUnitKindInfantry, kRifleTeamMg);
    // Several seeds are tried because the categories are picked at random, yet the first unit must
    // be a platoon headquarters every time. The points are far above both limits, so only the
    // limits can stop the purchase.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SetRandomSeed(seed);
        OnMap().Clear(true);
        // Room for one platoon of infantry, never the company, and three teams.
        const ScenarioEditor::PickResult r = Pick({platoon + platoon / 2, 3 * team}, 100 * platoon);
        ASSERT_GT(OnMap().Count(), 0);
        EXPECT_EQ(OnMap().GetAs<Infantry>(0)->typeIndex, kPlatoonHeadquarters) << seed;
        EXPECT_EQ(r.spent[kPurchaseInfantry], platoon);
        // A category may be filled exactly: three teams fit a limit of three teams. This differs
        // from the points, which must not be used up completely.
        EXPECT_EQ(r.spent[kPurchaseSupport], 3 * team) << seed;
        EXPECT_EQ(r.total, platoon + 3 * team);
    }
}

TEST_F(PickTest, LimitsAboveTheirShareOfThePointsAreScaledDown)
{
    Offer(layout::kTableInfantry, kRifleTeamMg, {0});
    ASSERT_TRUE(Reload());
    const int32_t team = Price(kUnitKindInfantry, kRifleTeamMg);
    // Six equal limits of the points: each is cut to 1.35 / 6 of them.
    const int32_t points = 40 * team;
    const ScenarioEditor::PickResult r = Pick({points, points, points, points, points, points}, points);
    EXPECT_LE(r.spent[kPurchaseSupport], static_cast<int32_t>(points * (1.35f * points / (6.0 * points))));
    EXPECT_GE(r.spent[kPurchaseSupport], points * 1.35 / 6 - team);
}

TEST_F(PickTest, AnEntryWorthNothingIsDroppedNotBoughtForever)
{
    constexpr int32_t kOnlyWorks = 102;
    Members(kOnlyWorks, {{2, 3, 0}});
    Offer(layout::kTableFormations, kOnlyWorks, {0});
    ASSERT_TRUE(Reload());
    const ScenarioEditor::PickResult r = Pick({1000}, 1000);
    EXPECT_EQ(r.total, 0);
    EXPECT_EQ(OnMap().Count(), 0);
    // Next to no failures shows that the worthless entry was taken out of the running. Had it
    // stayed, the loop would have gone on failing up to its cap of a thousand, as in the next
    // test.
    EXPECT_LE(r.failures, 2);
}

TEST_F(PickTest, ADefenderTurnsArtilleryPicksIntoSupportByTheEnemysForceType)
{
    Offer(layout::kTableInfantry, kObserver105, {0});
    ASSERT_TRUE(Reload());
    const int32_t observer = Price(kUnitKindInfantry, kObserver105);
    Battle* battle = CurrentBattle();
    // The Germans attack, so the Allies, who are buying here, are the defenders whose picks may be
    // converted.
    battle->attacker = 0;
    // Support is empty: a converted pick fails, an unconverted one buys an
    // observer, until a thousand failures.
    struct Case {
        int32_t enemyType;
        double converted;
    };
    for (const Case& c : {Case{3, 0.8}, Case{4, 0.6}, Case{0, 0.5}, Case{2, 0.35}}) {
        battle->forceType[0] = static_cast<int8_t>(c.enemyType);
        // A seed of its own for each case makes the random outcome repeatable, so the tolerance
        // below cannot fail now and then.
        SetRandomSeed(static_cast<uint32_t>(900 + c.enemyType));
        OnMap().Clear(true);
        // The limit and the points are worth 100000 observers, so money does not run out and only
        // the failures can end the loop.
        const ScenarioEditor::PickResult r = Pick({0, 0, 0, 0, 100000 * observer}, 100000 * observer, false);
        EXPECT_EQ(r.failures, 1000);
        const double bought = static_cast<double>(r.total) / observer;
        // Counts purchases made before the thousandth failure, when each pick fails with the
        // chance given. For 0.8 the mean is 1000 x 0.2 / 0.8 = 250 with a spread of about 18, for
        // 0.35 it is about 1857 with a spread of 73. Four spreads are allowed on either side.
        const double mean = 1000 * (1 - c.converted) / c.converted;
        const double spread = std::sqrt(1000 * (1 - c.converted)) / c.converted;
        EXPECT_NEAR(bought, mean, 4 * spread) << c.enemyType;
        // The money spent can stand for far more observers than this. The unit limit holds the
        // list near 250 while the total goes on counting.
        EXPECT_LE(OnMap().Count(), 251);
    }
    // Against infantry nothing is converted: observers are bought until the points run out.
    battle->forceType[0] = 1;
    OnMap().Clear(true);
    // The points cover ten observers and one point more, so the tenth still stays strictly below
    // them.
    const ScenarioEditor::PickResult r = Pick({0, 0, 0, 0, 100 * observer}, 10 * observer + 1, false);
    EXPECT_EQ(r.total, 10 * observer);
    EXPECT_LE(r.failures, 2);
}

TEST_F(PickTest, NoRoomLeftEndsTheLoopAtOnce)
{
    Offer(layout::kTableInfantry, kRifleTeamMg, {0});
    Offer(layout::kTableFormations, kPlatoon, {0});
    ASSERT_TRUE(Reload());
    const int32_t platoon = Price(kEntryKindFormation, kPlatoon);
    // Support has a limit of 0 and infantry room for exactly one platoon. After that purchase no
    // category can take anything, and the loop must see this without trying and failing, although
    // 49 platoons' worth of points are left.
    const ScenarioEditor::PickResult r = Pick({platoon}, 50 * platoon);
    EXPECT_EQ(r.total, platoon);
    EXPECT_EQ(r.failures, 0);
}

// --- The purchase check

TEST_F(PurchaseTest, ThePurchaseIsRefusedWhenEmptyOrOverspent)
{
    Battle* battle = CurrentBattle();
    battle->purchasePoints[1] = 300;
    battle->forceType[1] = 1;
    Choose(1, 2, 2, 0);  // British
    editor->purchaseOnly = true;

    // Nothing has been bought yet, and an empty purchase is refused with its own message, box 13,
    // as distinct from box 12 for overspending.
    EXPECT_FALSE(editor->CheckPurchasePoints());
    EXPECT_EQ(controller->lastMessageBoxKind, 13);
    controller->Screens().CloseMessageBox();
    const int32_t beeps = Beeps();

    const PurchaseEntry team = Entry(kUnitKindInfantry, kRifleTeamMg, false);
    editor->BuyEntry(team, 0, false);
    EXPECT_TRUE(editor->CheckPurchasePoints());

    // Overspent in total: box 12, whatever the categories say.
    battle->purchasePoints[1] = 5;
    EXPECT_FALSE(editor->CheckPurchasePoints());
    EXPECT_EQ(controller->lastMessageBoxKind, 12);
    EXPECT_EQ(Beeps(), beeps + 1);
    controller->Screens().CloseMessageBox();

    // Overspent in one category only.
    battle->purchasePoints[1] = 300;
    battle->forceType[1] = 1;
    editor->BuyEntry(Entry(kUnitKindVehicle, kShermanM4, false), 0, false);
    // The last box was already of kind 12, so the kind alone would not prove that a new one was
    // shown; the counter does.
    uint32_t shown = controller->messageBoxesShown;
    EXPECT_FALSE(editor->CheckPurchasePoints());
    EXPECT_EQ(controller->messageBoxesShown, shown + 1);
    EXPECT_EQ(controller->lastMessageBoxKind, 12);
}

// Each category has its own limit: a purchase within the total but over one
// category's share is refused, whichever category it is.
TEST_F(PurchaseTest, EachCategoryIsHeldToItsOwnLimit)
{
    struct Case {
        int32_t category;
        int32_t kind;
        int32_t type;
    };
    const Case cases[] = {
        {kPurchaseInfantry, kUnitKindInfantry, kRifleSquad},
        {kPurchaseSupport, kUnitKindInfantry, kRifleTeamMg},
        {kPurchaseVehicles, kUnitKindVehicle, kHalfTrack},
        {kPurchaseArmour, kUnitKindVehicle, kShermanM4},
        {kPurchaseArtillery, kUnitKindInfantry, kObserver105},
        {kPurchaseFortifications, kUnitKindVehicle, kCasemate},
    };
    Battle* battle = CurrentBattle();
    battle->attacker = 0;  // the Allies defend: fortifications are allowed
    Choose(1, 0, 2, 0);
    editor->purchaseOnly = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        // Each case starts from empty lists, so that the one purchase below is all that is spent
        // and the total equals its category.
        for (OrderedHandleList& list : editor->purchases[1])
            list.Clear(true);
        battle->forceType[1] = 0;  // combined arms: no category may take the whole
        editor->BuyEntry(Entry(c.kind, c.type, false), 0, false);
        int32_t spent[kPurchaseCategories + 1];
        int32_t allowed[kPurchaseCategories + 1];
        // The first call is there to learn the price. The allowances depend on the points, so the
        // totals are worked out again once the points have been set from that price.
        editor->PurchaseTotals(1, spent, allowed);
        ASSERT_GT(spent[c.category], 0);
        ASSERT_EQ(spent[kPurchaseCategories], spent[c.category]) << "one category only";

        // The total is just enough; the category's share is not.
        battle->purchasePoints[1] = spent[kPurchaseCategories];
        editor->PurchaseTotals(1, spent, allowed);
        ASSERT_LT(allowed[c.category], spent[c.category]);
        uint32_t shown = controller->messageBoxesShown;
        EXPECT_FALSE(editor->CheckPurchasePoints());
        EXPECT_EQ(controller->messageBoxesShown, shown + 1);
        EXPECT_EQ(controller->lastMessageBoxKind, 12);
        controller->Screens().CloseMessageBox();

        // Twenty times the price makes the share large enough as well. The same purchase now
        // passes, which shows that the share was what refused it.
        battle->purchasePoints[1] = 20 * spent[kPurchaseCategories];
        EXPECT_TRUE(editor->CheckPurchasePoints());
    }
}

// --- Flags

class FlagTest : public EditorTest {
protected:
    // Gives a flat map of one terrain with no flags, so that the terrain under a candidate is the
    // same wherever it falls.
    Battle& OpenBattle(int32_t w, int32_t h, int32_t terrain)
    {
        Battle& battle = PaintedBattle(w, h);
        battle.objectives.Clear(true);
        BattleMap& map = *battle.map;
        // A fine cell keeps its height in the low ten bits and its terrain above them. The height
        // of the first cell is used for the whole map, so terrain 3 at height 5 is written as 3 x
        // 1024 + 5 = 3077.
        const int32_t height = map.FineGrid().At(0, 0) & 0x3ff;
        for (int32_t i = 0; i < map.FineWidth(); ++i) {
            for (int32_t j = 0; j < map.FineHeight(); ++j)
                map.SetFineCellType(i, j, terrain, terrain * 1024 + height, 0);
        }
        return battle;
    }
};

TEST_F(FlagTest, FlagsKeepTheirDistanceAndLieBetweenTheDepths)
{
    // At 20 metres a cell the map is 1520 by 1600 metres. The Allies attack, so the flags lie on
    // the German side, between 5 and 25 percent in from the right edge: x from 1140 to 1444, y
    // from 80 to 1520.
    Battle& battle = OpenBattle(76, 80, kTerrainOpen);
    battle.attacker = 1;
    PlaceQuickBattleFlags(battle, 5000, kQuickAssault);
    ASSERT_GE(battle.objectives.Count(), 18);
    for (int32_t i = 0; i < battle.objectives.Count(); ++i) {
        const auto* a = battle.objectives.GetAs<ObjectivePoint>(i);
        EXPECT_GE(a->x, 76 * 20 * (1 - 0.25f) - 0.01f);
        EXPECT_LE(a->x, 76 * 20 * (1 - 0.05f) + 0.01f);
        EXPECT_GE(a->y, 80 * 20 * 0.05f - 0.01f);
        EXPECT_LE(a->y, 80 * 20 * 0.95f + 0.01f);
        for (int32_t j = 0; j < i; ++j) {
            const auto* b = battle.objectives.GetAs<ObjectivePoint>(j);
            EXPECT_GE(std::hypot(a->x - b->x, a->y - b->y), 75.0f) << i << " " << j;
        }
    }
    // 5199 to share: large flags while above 500, then drawn.
    int32_t large = 0;
    // The kind is 1 for a large flag and 0 for a small one, so the sum counts the large ones. A
    // large flag uses up 300 points: after fifteen, 5199 is down to 699, still above 500, so a
    // sixteenth must follow.
    for (int32_t i = 0; i < battle.objectives.Count(); ++i)
        large += battle.objectives.GetAs<ObjectivePoint>(i)->kind;
    EXPECT_GE(large, 16);
}

TEST_F(FlagTest, ABuildingEndsTheSearchAndOpenGroundSearchesToTheEnd)
{
    struct Case {
        int32_t terrain;
        uint64_t steps;
    };
    // One meeting-engagement flag of 300 points: the constructor's draws,
    // the kind, then three draws a candidate.
    SetRandomSeed(5);
    const uint64_t start = RandomStepCount();
    { ObjectivePoint probe; }
    const uint64_t constructor = RandomStepCount() - start;
    // Each draw takes two steps, so the kind costs 2 and a candidate 6. A building is accepted at
    // the first candidate, while open ground is searched through all 40, which makes 240 steps.
    for (const Case& c : {Case{kTerrainLightBuilding, constructor + 2 + 6}, Case{kTerrainOpen, constructor + 2 + 240}}) {
        Battle& battle = OpenBattle(36, 36, c.terrain);
        const uint64_t before = RandomStepCount();
        PlaceQuickBattleFlags(battle, 300, kQuickMeeting);
        EXPECT_EQ(RandomStepCount() - before, c.steps) << c.terrain;
        EXPECT_EQ(battle.objectives.Count(), 1);
    }
}

TEST_F(FlagTest, AFlagWithNoFreeCandidateStaysAtItsFirst)
{
    // The map is only 60 metres square and the first flag stands in its centre. Even the corners
    // are about 42 metres away, less than the 75 kept between flags, so every candidate is turned
    // down.
    Battle& battle = OpenBattle(3, 3, kTerrainOpen);
    auto* first = new ObjectivePoint;
    first->x = 30;
    first->y = 30;
    battle.objectives.Append(first);
    SetRandomSeed(11);
    PlaceQuickBattleFlags(battle, 300, kQuickMeeting);
    ASSERT_EQ(battle.objectives.Count(), 2);
    // Replays the draws of the placement in their order: the constructor's, the one for the kind,
    // then x and the two for y. Leaving one out would shift all those after it.
    SetRandomSeed(11);
    { ObjectivePoint probe; }
    RandomFraction();
    // The first candidate's x lies between 0.44 and 0.56 of the width, so from 26.4 to 33.6 metres
    // here. The flag's position is its mirror image, hence 60 - x below.
    const float x = (RandomFloat(0.56f - 0.44f) + 0.44f) * 20.0f * 3;
    float u = RandomFloat(0.9f) - 0.45f;
    const float v = RandomFloat(0.9f) - 0.45f;
    // Of the two draws for y the one nearer to zero is kept, which gathers the flags towards the
    // middle of the map.
    if (std::fabs(v) < std::fabs(u))
        u = v;
    const auto* flag = battle.objectives.GetAs<ObjectivePoint>(1);
    EXPECT_FLOAT_EQ(flag->x, 60 - x);
    EXPECT_FLOAT_EQ(flag->y, (u + 0.5f) * 60);
}

// --- A whole quick battle

struct Snapshot {
    // Kind, type, force, x, y and setup zone, in the order MakeBattle fills them. The test below
    // reads the zone by its position, 5, so fields must not be moved without changing it.
    std::vector<std::tuple<int32_t, int32_t, int32_t, float, float, int32_t>> units;
    std::vector<std::tuple<float, float, int32_t>> flags;
    // Two entries for each map cell, the terrain and then the setup zone, row by row.
    std::vector<int32_t> cells;
    int32_t points[2] = {};

    // Positions are compared exactly, with no tolerance: one seed has to give identical values,
    // not merely close ones.
    bool operator==(const Snapshot& o) const
    {
        return units == o.units && flags == o.flags && cells == o.cells && points[0] == o.points[0] &&
               points[1] == o.points[1];
    }
};

class WholeQuickBattleTest : public EditorTest {
protected:
    Snapshot MakeBattle(uint32_t seed)
    {
        // Seeded before the first command, so that each random draw made on the way to the
        // finished battle starts from this seed.
        SetRandomSeed(seed);
        Send(112);
        QuickBattleChoices choices;
        choices.battleType = kQuickAttack;
        choices.forceSize = 2;
        choices.mapSize = 0;
        editor->ApplyQuickBattleChoices(choices);
        Battle* battle = CurrentBattle();
        battle->map->GenerateRandomMap(static_cast<float>(editor->QuickBattleMapWidthFor(2)),
                                       static_cast<float>(editor->quickSettings.mapHeight), 1, 2, 2);
        EXPECT_TRUE(editor->PrepareQuickBattle());
        // The battle is fetched again after the preparation, so the snapshot does not rely on the
        // pointer taken before it.
        battle = CurrentBattle();
        Snapshot s;
        for (int32_t i = 0; i < battle->units.Count(); ++i) {
            const Unit* u = battle->units.GetAs<Unit>(i);
            s.units.emplace_back(u->kind, u->typeIndex, u->forceCode, u->x, u->y, u->setupZone);
        }
        for (int32_t i = 0; i < battle->objectives.Count(); ++i) {
            const auto* f = battle->objectives.GetAs<ObjectivePoint>(i);
            s.flags.emplace_back(f->x, f->y, f->kind);
        }
        const BattleMap& map = *battle->map;
        for (int32_t y = 0; y < map.Height(); ++y) {
            for (int32_t x = 0; x < map.Width(); ++x) {
                // The half cell of 10 metres puts the sample in the middle of a cell: column 3 is
                // read at x = 70, well away from the borders.
                s.cells.push_back(map.TerrainTypeAt(x * 20.0f + 10, y * 20.0f + 10));
                s.cells.push_back(map.SetupZoneAt(x * 20.0f + 10, y * 20.0f + 10));
            }
        }
        s.points[0] = battle->purchasePoints[0];
        s.points[1] = battle->purchasePoints[1];
        return s;
    }
};

TEST_F(WholeQuickBattleTest, TheSameSeedMakesTheSameBattle)
{
    const Snapshot first = MakeBattle(2024);
    ASSERT_FALSE(first.units.empty());
    ASSERT_FALSE(first.flags.empty());
    // Both sides bought, each in its own zone.
    int32_t zones[2] = {};
    for (const auto& u : first.units) {
        const int32_t zone = std::get<5>(u);
        EXPECT_TRUE(zone == 1 || zone == 4);
        // Zone 4 is the German one and zone 1 the Allied one, so index 0 counts Germans, as
        // everywhere else in these tests.
        ++zones[zone == 4 ? 0 : 1];
    }
    EXPECT_GT(zones[0], 0);
    EXPECT_GT(zones[1], 0);
    // The cameras, placed before the forces were bought, look at them from
    // 25 metres on the map's side instead of at the map's corners (the
    // reload settles the units by a little).
    Battle* battle = CurrentBattle();
    for (int32_t side = 0; side < 2; ++side) {
        const MapCamera& camera = battle->map->Camera(side);
        const Unit* unit = battle->FirstUnitOfSide(side);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(camera.heightStep, 2) << side;
        EXPECT_NEAR(std::hypot(camera.x - unit->x, camera.y - unit->y), 25.0f, 1.0f) << side;
    }
    // A new editor is opened before each further battle, so the comparison does not start from
    // what the previous one left behind.
    OpenEditor();
    const Snapshot second = MakeBattle(2024);
    EXPECT_TRUE(first == second);
    OpenEditor();
    // Another seed must give another battle. Otherwise the equality above might only mean that the
    // snapshot misses what varies.
    const Snapshot other = MakeBattle(2025);
    EXPECT_FALSE(first == other);
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// The victory figures the battle hands to its panel.
class BalanceRecorder final : public StripOnlyView {
public:
    void ShowVictoryBalance(Battle& /*battle*/, float german, float allied) override
    {
        // Every report is kept in order, so a test can read the last one as the state finally
        // shown.
        shown.emplace_back(german, allied);
    }
    std::vector<std::pair<float, float>> shown;
};

class QuickBattleDialogTest : public EditorTest {
protected:
    void TearDown() override
    {
        // The recorder is a member of this fixture, so the view must not point at it once the
        // fixture is destroyed. The base class is taken down first, while the view is still valid.
        EditorTest::TearDown();
        SetBattleView(nullptr);
    }
    void OpenQuickBattle()
    {
        controller->OpenEditor(true);
        editor = CurrentEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->dialogPanel, nullptr);
    }
    // A quick battle against the computer whose Germans the player buys, up
    // to the German purchase screen with a rifle platoon bought.
    void BuyGermanPlatoon()
    {
        OpenQuickBattle();
        editor->quickControls.purchase[0]->Select(1);
        // Commands 195 and 144 are the OK of the settings dialog and of the random map dialog.
        // They must come in this order, since the second dialog appears only after the first is
        // accepted.
        Send(195);
        Send(144);
        controller->playerMode = 1;
        controller->localSide = 0;
        controller->linkType = kLinkSameMachine;
        Battle* battle = CurrentBattle();
        ASSERT_NE(battle, nullptr);
        // The screen opens once with the Allies alone, as the players screen
        // leaves it, then the German purchase screen comes.
        battle->ComputeRemainingStrength();
        battle->OpenBattleScreen(true, true);
        // The editor that showed the dialogs closed with the second OK. The purchase screen has a
        // new one, so the fixture's pointer is renewed before it is used again.
        editor = CurrentEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->purchaseOnly);
        PurchaseCatalogue catalogue;
        catalogue.Build(*editor, false, false);
        const PurchaseEntry* platoon = catalogue.Entry(ForceTableIndex(kForceGermanArmy), kPurchaseInfantry, 0);
        ASSERT_NE(platoon, nullptr);
        editor->BuyEntry(*platoon, 0, false);
        ASSERT_GT(editor->purchases[0][0].Count(), 0);
    }
    BalanceRecorder recorder;
};

// The counter starts at 30. Forty presses up and fifty down are enough to pass both ends even at
// one turn a press, since 70 would exceed 60 and 10 would fall below 20.
TEST_F(QuickBattleDialogTest, TheTurnCounterStaysWithinTwentyAndSixty)
{
    OpenQuickBattle();
    ValueCounter* turns = editor->quickControls.turns;
    ASSERT_NE(turns, nullptr);
    EXPECT_EQ(turns->Value(), 30);
    for (int32_t i = 0; i < 40; ++i)
        Send(196);
    EXPECT_EQ(turns->Value(), 60);
    for (int32_t i = 0; i < 50; ++i)
        Send(197);
    EXPECT_EQ(turns->Value(), 20);
}

TEST_F(QuickBattleDialogTest, CancellingTheRandomMapBringsAFreshDialogBack)
{
    OpenQuickBattle();
    // Item 12 is worth 5000 points and gives a map 1520 metres wide, far from the default item 2.
    // After the cancel, a return to item 2 therefore shows that the dialog was built afresh and
    // did not keep the choices.
    editor->quickControls.forceSize->Select(12);
    editor->quickControls.purchase[0]->Select(1);
    Send(195);
    EXPECT_EQ(editor->dialogPanel, nullptr);
    ASSERT_NE(editor->secondPanel, nullptr);
    EXPECT_EQ(CurrentBattle()->purchasePoints[0], 5000);
    EXPECT_EQ(editor->quickSettings.mapWidth, 1520);
    Send(145);
    EXPECT_EQ(editor->secondPanel, nullptr);
    ASSERT_NE(editor->dialogPanel, nullptr);
    EXPECT_EQ(editor->quickControls.forceSize->Selected(), 2);
    EXPECT_EQ(editor->quickControls.purchase[0]->Selected(), 0);
}

TEST_F(QuickBattleDialogTest, OkOnBothDialogsStartsTheBattleWithThePlayersPurchaseToCome)
{
    OpenQuickBattle();
    editor->quickControls.purchase[0]->Select(1);  // the Germans buy their own
    Send(195);
    Send(144);
    EXPECT_EQ(CurrentEditor(), nullptr);
    Battle* battle = CurrentBattle();
    ASSERT_NE(battle, nullptr);
    // Only the side whose purchase was left to the player still has to buy. The Allies bought
    // automatically before the battle started, so all the units found below must be theirs.
    EXPECT_TRUE(battle->stillToPurchase[0]);
    EXPECT_FALSE(battle->stillToPurchase[1]);
    EXPECT_EQ(battle->purchasePoints[0], 500);
    EXPECT_GT(battle->objectives.Count(), 0);
    int32_t allied = 0;
    for (int32_t i = 0; i < battle->units.Count(); ++i) {
        const Unit* unit = battle->units.GetAs<Unit>(i);
        EXPECT_EQ(unit->side, SideByte::kAllied);
        allied += unit->side == SideByte::kAllied;
    }
    EXPECT_GT(allied, 0);
}

TEST_F(QuickBattleDialogTest, ThePlayersPurchaseLandsInItsZoneAndCountsInTheForces)
{
    // An ASSERT inside the helper returns from the helper alone. This wrapper ends the test as
    // well, so that it does not go on without an editor or a platoon.
    ASSERT_NO_FATAL_FAILURE(BuyGermanPlatoon());
    Send(198);
    EXPECT_EQ(CurrentEditor(), nullptr);

    Battle* battle = CurrentBattle();
    const BattleMap& map = *battle->map;
    int32_t germans = 0;
    for (int32_t i = 0; i < battle->units.Count(); ++i) {
        const Unit* unit = battle->units.GetAs<Unit>(i);
        // The map's zone under the unit and the zone stored in the unit are separate values, and
        // for a German unit both have to be 4.
        const int32_t zone = map.SetupZoneAt(unit->x, unit->y);
        if (unit->side == SideByte::kGerman) {
            ++germans;
            EXPECT_EQ(zone, 4) << unit->x << " " << unit->y;
            EXPECT_EQ(unit->setupZone, 4);
        } else {
            EXPECT_EQ(zone, 1) << unit->x << " " << unit->y;
        }
    }
    EXPECT_GT(germans, 0);
    // The German camera, set before they had units, now looks at them from
    // 25 metres on the map's side.
    const MapCamera& camera = battle->map->Camera(0);
    const Unit* first = battle->FirstUnitOfSide(0);
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(std::hypot(camera.x - first->x, camera.y - first->y), 25.0f, 0.01f);
    EXPECT_LE(camera.x, map.SizeX());
    EXPECT_LE(camera.y, map.SizeY());
    // The helper had the strengths computed before the Germans owned any unit. Both sides must now
    // count as practically complete, with the bought platoon included.
    EXPECT_GT(battle->remainingStrength[0], 0.99f);
    EXPECT_GT(battle->remainingStrength[1], 0.99f);
}

TEST_F(QuickBattleDialogTest, TheBattleScreenAfterThePurchaseShowsWhoHoldsTheFlags)
{
    ASSERT_NO_FATAL_FAILURE(BuyGermanPlatoon());
    Battle* battle = CurrentBattle();
    ASSERT_GE(battle->objectives.Count(), 2);
    // The platoon stands in the German zone, a small flag beside it; a large
    // flag in the middle of the map is out of everybody's reach. Both carry
    // a stale holder, as a file may.
    const float px = battle->map->SizeX() - 60.0f;
    const float py = battle->map->SizeY() * 0.5f;
    for (int32_t i = 0; i < editor->purchases[0][0].Count(); ++i) {
        Unit* unit = editor->purchases[0][0].GetAs<Unit>(i);
        // Sets the units out in rows of four, 5 metres apart. Unit 5, for instance, stands 5
        // metres left of the first and 5 metres below it, so the whole platoon stays close to the
        // small flag.
        unit->x = px - static_cast<float>(i % 4) * 5.0f;
        unit->y = py + static_cast<float>(i / 4) * 5.0f;
    }
    // Flags are removed from the end, so the first two keep their positions and can be moved to
    // known places below.
    while (battle->objectives.Count() > 2)
        battle->objectives.Remove(battle->objectives.Get(battle->objectives.Count() - 1), true);
    auto* near = battle->objectives.GetAs<ObjectivePoint>(0);
    auto* middle = battle->objectives.GetAs<ObjectivePoint>(1);
    near->x = px + 10.0f;
    near->y = py;
    near->kind = 0;
    middle->x = battle->map->SizeX() * 0.5f;
    middle->y = py;
    middle->kind = 1;
    for (ObjectivePoint* flag : {near, middle}) {
        flag->contested = false;
        // The holder passed as false is the Allied one, so the small flag has to change hands and
        // the large one has to lose its holder for the checks below to pass.
        flag->holder = battle->SideNationality(false);
    }
    // The recorder is put in place only now, so what it collects comes from the step that ends the
    // purchase and not from the screen opened earlier.
    SetBattleView(&recorder);

    Send(198);
    ASSERT_EQ(CurrentEditor(), nullptr);
    EXPECT_FALSE(near->contested);
    EXPECT_EQ(near->holder, battle->SideNationality(true));
    // The large flag had contested set to false above. With nobody in reach it must come back as
    // contested, so its 300 points count for neither side.
    EXPECT_TRUE(middle->contested);
    // The Germans hold 100 of the 400 points of flags; nothing else scores
    // before the first turn.
    ASSERT_FALSE(recorder.shown.empty());
    EXPECT_FLOAT_EQ(recorder.shown.back().first, 0.25f);
    EXPECT_FLOAT_EQ(recorder.shown.back().second, 0.0f);
}

}  // namespace
}  // namespace editortest
