// The results screen of a battle in a running game: its report, its pictures
// and the operation's tallies as the player reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_test_support.h"
#include "battle/objective_point.h"
#include "battle/operation.h"
#include "battle/reinforcement_group.h"
#include "controller/battle_controller_fixture.h"
#include "game/net_protocol.h"
#include "platform/codepage.h"
#include "render/golden.h"
#include "render/picture.h"
#include "ui/picture_pane.h"
#include "ui/static_text.h"
#include "units/unit_test_support.h"
#include "view/battle_strip.h"

namespace battletest {
namespace {

class ResultsScreenTest : public BattleInGameTest {
protected:
    // One German squad with a casualty, an Allied one with two.
    Battle& Fought()
    {
        Battle& battle = NewBattle(8);
        battle.attacker = 1;
        for (const auto& [force, casualties] : {std::pair{kForceGermanArmy, 1}, std::pair{kForceUsArmy, 2}}) {
            ::Unit* squad = CreateUnitOfKind(kUnitKindInfantry, kPlatoonHeadquarters, force, 2);
            squad->x = squad->y = 60.0f;
            squad->casualties = casualties;
            battle.units.Append(squad);
        }
        return battle;
    }

    // A destruction operation of five battles past its last, one loss a side.
    static void EndDestruction(Operation& operation)
    {
        operation.operationType = 2;
        operation.turn = 6;
        operation.lastTurn = 5;
        operation.frontPosition = 50;
        operation.tallies[0][0] = operation.tallies[1][0] = 1;
    }

    static std::string Utf8(const PString& text) { return platform::Cp1252ToUtf8(text.View()); }

    static void CollectTexts(Pane* pane, std::vector<std::string>& out)
    {
        if (auto* text = dynamic_cast<StaticText*>(pane))
            out.push_back(Utf8(text->Text()));
        for (int32_t i = 0; pane != nullptr && i < pane->ChildCount(); ++i)
            CollectTexts(pane->ChildAtIndex(i), out);
    }

    static std::vector<std::string> Texts(Battle& battle)
    {
        std::vector<std::string> out;
        CollectTexts(BattleScreenOf(battle).reportPanel, out);
        return out;
    }

    // The number of the title picture over the results: the picture pane
    // at the top of the panel, above the figures.
    static int32_t TitlePicture(Battle& battle)
    {
        Pane* const report = BattleScreenOf(battle).reportPanel;
        for (int32_t i = 0; report != nullptr && i < report->ChildCount(); ++i) {
            auto* picture = dynamic_cast<PicturePane*>(report->ChildAtIndex(i));
            if (picture != nullptr && picture->GetPicture() != nullptr &&
                picture->GetScreenBounds().top == report->GetScreenBounds().top + 5)
                return picture->GetPicture()->Number();
        }
        return -1;
    }

    static bool Has(const std::vector<std::string>& texts, const std::string& wanted)
    {
        for (const std::string& t : texts)
            if (t == wanted)
                return true;
        return false;
    }
};

TEST_F(ResultsScreenTest, SingleBattle)
{
    controller->playerMode = 1;
    controller->localSide = 0;
    Battle& battle = Fought();
    battle.turn = battle.lastTurn + 1;
    battle.ShowBattleResults(false, false);
    ASSERT_NE(BattleScreenOf(battle).reportPanel, nullptr);
    const std::vector<std::string> texts = Texts(battle);
    // The attacker's column first.
    EXPECT_TRUE(Has(texts, "Alliés Attaquant"));
    EXPECT_TRUE(Has(texts, "Allemands Défenseur"));
    EXPECT_EQ(battle.results.counts[0][Battle::kTallyCasualties], 1);
    EXPECT_EQ(battle.results.counts[1][Battle::kTallyCasualties], 2);
    EXPECT_TRUE(Has(texts, "1 perte (" + std::to_string(battle.results.killedShown[0]) + " TAC)"));
    EXPECT_TRUE(Has(texts, "2 pertes (" + std::to_string(battle.results.killedShown[1]) + " TAC)"));
    EXPECT_GE(battle.results.victoryLevel, 0);
    PString255 level;
    level.AppendResourceString(440 + battle.results.victoryLevel);
    EXPECT_EQ(Utf8(battle.results.outcome), Utf8(level));
    EXPECT_EQ(controller->sessionState, kNetStateEnded);
    const int32_t menFit = battle.results.menFit[0];
    EXPECT_TRUE(Has(texts, "Hommes OK: " + std::to_string(menFit)));

    // Shown again, the old pane goes first: the screen still holds one.
    Pane* root = BattleScreenOf(battle).reportPanel->Parent();
    ASSERT_NE(root, nullptr);
    const int32_t panes = root->ChildCount();
    battle.ShowBattleResults(false, false);
    ASSERT_NE(BattleScreenOf(battle).reportPanel, nullptr);
    EXPECT_EQ(BattleScreenOf(battle).reportPanel->Parent(), root);
    EXPECT_EQ(root->ChildCount(), panes);
}

// The results screen of a single battle on a 1024-pixel screen, as drawn
// with the game's own pictures: its panel compared with a golden image.
TEST_F(ResultsScreenTest, AsDrawnAt1024)
{
    SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
    subsystems.withPictures = true;
    Start();
    controller->playerMode = 1;
    controller->localSide = 0;
    Battle& battle = Fought();
    battle.turn = battle.lastTurn + 1;
    battle.ShowBattleResults(false, false);
    ASSERT_NE(BattleScreenOf(battle).reportPanel, nullptr);
    app->DrawFrame();
    SetPictureFolder("");
    const platform::Surface16 panel = PaneShot(*BattleScreenOf(battle).reportPanel);
    ASSERT_GT(panel.width, 0);
    CompareWithGolden(panel, "../battle/results_1024");
}

TEST_F(ResultsScreenTest, SurrenderNamesTheSideThatGaveUp)
{
    controller->playerMode = 1;
    controller->localSide = 0;
    Battle& battle = Fought();
    battle.EndBySurrender(1);
    EXPECT_EQ(Utf8(battle.results.outcome).rfind("Reddition des Alliés, ", 0), 0u);
}

TEST_F(ResultsScreenTest, OperationBattleCountsOnce)
{
    controller->playerMode = 2;
    controller->linkType = kLinkSameMachine;
    controller->localSide = 0;
    // The second of five battles of a destruction operation, its front
    // far from either end, on a map of its own.
    Operation operation;
    operation.operationType = 2;
    operation.turn = 2;
    operation.lastTurn = 5;
    operation.frontPosition = 50;
    operation.map = new BattleMap;
    PaintBuilder paint(100, 40);
    ASSERT_TRUE(operation.map->LoadPaint(paint.Take()));
    Battle& battle = Fought();
    battle.operation = &operation;
    battle.ShowBattleResults(false, true);
    EXPECT_EQ(operation.tallies[0][Battle::kTallyCasualties], 1);
    EXPECT_EQ(operation.tallies[1][Battle::kTallyCasualties], 2);
    EXPECT_EQ(operation.BattleNumber(), 3);
    EXPECT_EQ(operation.frontPosition, 50);  // the front kept
    const int32_t killed[2] = {operation.KilledInAction(0), operation.KilledInAction(1)};
    // Shown again as already counted: the totals stay.
    battle.ShowBattleResults(true, false);
    EXPECT_EQ(operation.tallies[0][Battle::kTallyCasualties], 1);
    EXPECT_EQ(operation.tallies[1][Battle::kTallyCasualties], 2);
    EXPECT_EQ(operation.KilledInAction(0), killed[0]);
    EXPECT_EQ(operation.KilledInAction(1), killed[1]);
    EXPECT_EQ(operation.BattleNumber(), 3);
    const std::vector<std::string> texts = Texts(battle);
    // Two players: neither column's rows show during the operation.
    EXPECT_EQ(battle.results.rowsShown[0], 0);
    EXPECT_EQ(battle.results.rowsShown[1], 0);
    EXPECT_EQ(Utf8(battle.results.outcome), "2 batailles livrées sur 5");
}

TEST_F(ResultsScreenTest, OperationBattleSaysHowManyWereFoughtAndHowThisOneEnded)
{
    controller->playerMode = 1;
    controller->localSide = 0;
    struct Case {
        int32_t battleNumber;   // before this battle is counted
        int32_t endStates[2];
        int16_t quietTurns[2];
        const char* outcome;
        const char* ended;
    };
    const Case cases[] = {
        {1, {1, 1}, {0, 0}, "1 bataille livrée sur 5", "La bataille s'est achevée par un cessez-le-feu."},
        {2, {0, 0}, {4, 5}, "2 batailles livrées sur 5", "La bataille s'est achevée faute de combats."},
        {3, {1, 0}, {4, 1}, "3 batailles livrées sur 5", "La bataille s'est achevée à son dernier tour."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        Operation operation;
        operation.operationType = 2;
        operation.turn = c.battleNumber;
        operation.lastTurn = 5;
        operation.frontPosition = 50;
        operation.nightPeriod = 0;
        operation.map = new BattleMap;
        PaintBuilder paint(100, 40);
        ASSERT_TRUE(operation.map->LoadPaint(paint.Take()));
        Battle& battle = Fought();
        battle.operation = &operation;
        battle.surrenderState[0] = c.endStates[0];
        battle.surrenderState[1] = c.endStates[1];
        battle.quietTurns[0] = c.quietTurns[0];
        battle.quietTurns[1] = c.quietTurns[1];
        battle.ShowBattleResults(false, true);
        EXPECT_EQ(Utf8(battle.results.outcome), c.outcome);
        EXPECT_EQ(Utf8(battle.results.endedLine), c.ended);
        const std::vector<std::string> texts = Texts(battle);
        EXPECT_TRUE(Has(texts, c.outcome));
        EXPECT_TRUE(Has(texts, c.ended));
        // The battle's own title while the operation goes on.
        EXPECT_EQ(TitlePicture(battle), 11102);
        battle.operation = nullptr;
    }
}

TEST_F(ResultsScreenTest, TheOperationsEndHasItsOwnTitle)
{
    Operation operation;
    EndDestruction(operation);
    Battle& battle = Fought();
    battle.operation = &operation;
    battle.ShowBattleResults(true, false);
    EXPECT_EQ(TitlePicture(battle), 11104);
    EXPECT_EQ(Utf8(battle.results.endedLine), "");
    // A single battle keeps the battle's title.
    battle.operation = nullptr;
    battle.ShowBattleResults(false, false);
    EXPECT_EQ(TitlePicture(battle), 11102);
}

TEST_F(ResultsScreenTest, EndedOperationShowsEveryVictoryLevel)
{
    // A destruction operation past its last battle: equal losses on both
    // sides, so the level follows the largest ratio of losses allowed.
    Operation operation;
    EndDestruction(operation);
    operation.attacker = 1;
    Battle& battle = Fought();
    battle.operation = &operation;
    const char* const texts[] = {"Victoire allemande totale", "Victoire allemande majeure",
                                 "Victoire tactique allemande", "Victoire allemande mineure", "Match nul",
                                 "Victoire alliée mineure", "Victoire tactique alliée", "Victoire alliée majeure",
                                 "Victoire alliée totale"};
    // The ratio of losses over the largest allowed, by level from -4.
    const float ratios[] = {4.0f, 2.5f, 2.0f, 1.3f, 1.0f, 0.8f, 0.5f, 0.4f, 0.3f};
    for (int32_t level = -4; level <= 4; ++level) {
        operation.maxLossRatio = 1.0f / ratios[level + 4];
        ASSERT_EQ(operation.OperationVictoryLevel(), level);
        battle.ShowBattleResults(true, false);
        EXPECT_EQ(Utf8(battle.results.outcome), std::string("RESULTATS DE L'OPERATION: ") + texts[level + 4])
            << level;
    }
}

TEST_F(ResultsScreenTest, NetworkGameShowsTheChatHint)
{
    controller->playerMode = 2;
    controller->linkType = kLinkNetwork;
    controller->localSide = 1;
    Battle& battle = Fought();
    battle.ShowBattleResults(false, false);
    const std::vector<std::string> texts = Texts(battle);
    EXPECT_TRUE(Has(texts, "Cliquez sur CARTE pour continuer à discuter avec votre adversaire."));
    EXPECT_EQ(controller->sessionState, kNetStateEnded);
}

}  // namespace
}  // namespace battletest
