// The shipped operations as a new player finds them from the main menu: the
// OPÉRATIONS tab of the battle list shows both, and one is played against
// the computer through its first battle, which a cease-fire ends, into its
// second. The pictures are kept under operations/ in the build folder to be
// looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ai/opponent_turn.h"
#include "battle/operation.h"
#include "game/game_file_header.h"
#include "platform/codepage.h"
#include "opening_view.h"
#include "scenario_walk.h"
#include "screen_picture.h"
#include "view/game_battle_view.h"
#include "view/battle_strip.h"

using namespace e2e;

namespace {

// Sorted as the list sorts them, with their titles and battle counts.
struct ShippedOperation {
    const char* name;
    const char* title;
    const char* battles;
};
constexpr ShippedOperation kShippedOperations[] = {
    {"Krinkelt-Rocherath", "Krinkelt-Rocherath, 17-19 décembre 1944", "2 batailles"},
    {"Saint-Lo", "Saint-Lô, 11-18 juillet 1944", "3 batailles"},
};

}  // namespace

class ShippedOperations : public ScenarioWalkTest {
protected:
    void SetUp() override
    {
        ScenarioWalkTest::SetUp();
        InstallOpponent();
        SetBattleView(&view);
        for (const ShippedOperation& operation : kShippedOperations)
            ShipScenarioFile(std::string(operation.name) + ".vhy");
        std::filesystem::create_directories(shots);
    }
    void TearDown() override
    {
        ScenarioWalkTest::TearDown();
        SetBattleView(nullptr);
    }

    // The selection screen with the operations shown.
    ScenarioList* OperationsTab()
    {
        Click(MenuButton(kCommandSelectionScreen));
        ScenarioList* list = List();
        if (list == nullptr)
            return nullptr;
        Click(list->ListButton(ScenarioList::kOperations));
        MoveAway();
        return list->ShownList() == ScenarioList::kOperations ? list : nullptr;
    }

    // The operation of the list's row started by one side against the
    // computer, up to its first battle's screen.
    void StartOperation(int32_t row, int32_t sideCommand)
    {
        Start();
        ScenarioList* list = OperationsTab();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->FileCount(ScenarioList::kOperations), 2);
        const Rect bounds = list->GetScreenBounds();
        PostClick({bounds.left + 30, bounds.top + 65 + row * ScenarioList::kRowHeight + 5});
        Drain();
        ASSERT_EQ(list->SelectedRow(ScenarioList::kOperations), row);
        Click(MenuButton(kCommandPlayChosen));
        ChooseSideAndConnection(sideCommand, 0);
        Drain();
        ASSERT_NE(CurrentOperation(), nullptr);
        ASSERT_NE(CurrentBattle(), nullptr);
        ASSERT_TRUE(view.IsBattleViewVisible());
    }

    // The battle view shows a picture, not a cleared screen; kept as NAME.ppm.
    void ExpectPicture(const std::string& name)
    {
        MoveAway();
        for (int32_t i = 0; i < 4; ++i)
            Drain();
        const platform::Size size = backend->ScreenSize();
        const std::vector<uint32_t>& screen = backend->Screen();
        EXPECT_GT(ViewColours(screen, size), 50u) << name;
        EXPECT_TRUE(WritePpm(shots / (name + ".ppm"), screen, size));
    }

    RealBattle real;
    GameBattleView view;
    const std::filesystem::path shots = std::filesystem::path(GAME_BINARY_DIR) / "operations";
};

TEST_F(ShippedOperations, TheOperationsTabListsBoth)
{
    Start();
    ScenarioList* list = OperationsTab();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FileCount(ScenarioList::kOperations), 2);
    EXPECT_EQ(list->SelectedRow(ScenarioList::kOperations), 0);
    for (int32_t i = 0; i < 2; ++i) {
        const ShippedOperation& shipped = kShippedOperations[i];
        SCOPED_TRACE(shipped.name);
        PString255 name, details;
        list->RowTexts(ScenarioList::kOperations, i, name, details);
        EXPECT_EQ(std::string(name.View()), shipped.name);
        EXPECT_EQ(std::string(list->Header(ScenarioList::kOperations, i).title.View()),
                  platform::Utf8ToCp1252(shipped.title));
        // A scenario, not a saved game: its battles and its size.
        EXPECT_EQ(std::string(details.View()).rfind(shipped.battles, 0), 0u) << details.View();
    }
    // The battle list keeps only its quick-battle row.
    EXPECT_EQ(list->FileCount(ScenarioList::kBattles), 0);
    EXPECT_TRUE(WritePpm(shots / "list.ppm", backend->Screen(), backend->ScreenSize()));
}

// The attacker proposes a cease-fire, which the defending computer accepts
// at once: the first battle ends without a turn fought, and the results lead
// on to the second.
TEST_F(ShippedOperations, EachOpensOnItsFirstBattle)
{
    for (int32_t row = 0; row < 2; ++row) {
        const std::string name = kShippedOperations[row].name;
        SCOPED_TRACE(name);
        StartOperation(row, kCommandPlayAllied);
        ASSERT_FALSE(HasFatalFailure());
        Operation* operation = CurrentOperation();
        Battle* battle = CurrentBattle();
        EXPECT_EQ(operation->BattleNumber(), 1);
        EXPECT_TRUE(battle->setupPhase);
        EXPECT_EQ(battle->lastTurn, 10);
        EXPECT_NE(battle->FirstUnitOfSide(0), nullptr);
        EXPECT_NE(battle->FirstUnitOfSide(1), nullptr);
        ExpectPicture(name + "-1");
        app.reset();
    }
}

TEST_F(ShippedOperations, ANewPlayerStartsOneAndReachesItsSecondBattle)
{
    // Krinkelt-Rocherath: the Germans attack and the American computer
    // defends.
    StartOperation(0, kCommandPlayGerman);
    ASSERT_FALSE(HasFatalFailure());
    Operation* operation = CurrentOperation();
    Battle* first = CurrentBattle();
    EXPECT_EQ(operation->BattleNumber(), 1);
    EXPECT_EQ(operation->LastBattleNumber(), 2);
    EXPECT_TRUE(first->setupPhase);

    // The deployment ends; then the cease-fire is proposed and GO given.
    ASSERT_TRUE(BattleScreenOf(*first).goPane->IsVisible());
    Click(ButtonFor(BattleScreenOf(*first).goPane, kBattleCommandGo));
    ASSERT_FALSE(first->setupPhase);
    Key(MessageKind::kAltCharacter, 'c');
    ASSERT_NE(Front().MessageBoxPane(), nullptr);
    Click(ButtonFor(Front().MessageBoxPane(), kCommandCeaseFire));
    MoveAway();
    Click(ButtonFor(BattleScreenOf(*first).goPane, kBattleCommandGo));
    ASSERT_TRUE(first->IsOver());
    ASSERT_NE(BattleScreenOf(*first).reportPanel, nullptr);
    Click(ButtonFor(BattleScreenOf(*first).reportPanel, kCommandResultsRead));
    Drain();

    ASSERT_EQ(CurrentOperation(), operation);
    Battle* second = CurrentBattle();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(operation->BattleNumber(), 2);
    EXPECT_TRUE(second->setupPhase);
    EXPECT_FALSE(second->IsOver());
    ASSERT_TRUE(view.IsBattleViewVisible());
    EXPECT_NE(second->FirstUnitOfSide(0), nullptr);
    EXPECT_NE(second->FirstUnitOfSide(1), nullptr);
    ExpectPicture("Krinkelt-Rocherath-2");
    // The next battle opens looking at the player's own force.
    const OwnUnitsSeen units = CountOwnUnitsSeen(*second, controller->localSide, backend->ScreenSize(), 90);
    EXPECT_GT(units.readable, 0) << units.seen << " of " << units.own << " own units seen";
}
