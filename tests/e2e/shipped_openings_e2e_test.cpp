// Each shipped scenario from the main menu to its battle screen, one player
// against the computer, as a new player first sees it: the battle view's
// first picture shows the map with its ground, scenery and units. Each
// picture is kept as openings/NAME-SIDE.ppm in the build folder to be looked
// at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ai/opponent_turn.h"
#include "battle/battle.h"
#include "battle/battle_services.h"
#include "game/briefing_screen.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "game/scenario_list.h"
#include "game/setup_screens.h"
#include "program_fixture.h"
#include "screen_picture.h"
#include "ui/check_box.h"
#include "ui/radio_group.h"
#include "units/unit_services.h"
#include "view/game_battle_view.h"

using namespace e2e;

namespace {

constexpr const char* kShipped[] = {"Carentan", "Champs", "Mont-Ormel", "Oosterbeek", "Villers-Bocage"};

}  // namespace

class ShippedOpenings : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
        InstallBattle();
        InstallOpponent();
        SetBattleView(&view);
        subsystems.realGameFiles = true;
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        SetBattleView(nullptr);
        SetUnitServices(nullptr);
        FreeGameDatabase();
    }

    Pane* Root() { return Front().ScreenRoot(); }
    SetupScreens& Flow() { return Front().Setup(); }

    // The shipped scenario, alone in "Scenarios", chosen and played by one
    // side against the computer up to the battle screen.
    void PlayAgainstTheComputer(const std::string& name, int32_t sideCommand)
    {
        std::filesystem::create_directories(folder / "Scenarios");
        std::filesystem::copy_file(std::filesystem::path(GAME_PROGRAM_DIR) / "Scenarios" / (name + ".vhx"),
                                   folder / "Scenarios" / (name + ".vhx"),
                                   std::filesystem::copy_options::overwrite_existing);
        Start();
        Click(MenuButton(kCommandSelectionScreen));
        ScenarioList* list = List();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->FileCount(ScenarioList::kBattles), 1);
        // The row under the quick battle's.
        const Rect bounds = list->GetScreenBounds();
        PostClick({bounds.left + 30, bounds.top + 65 + ScenarioList::kRowHeight + 5});
        Drain();
        ASSERT_EQ(list->SelectedRow(ScenarioList::kBattles), 1);
        Click(MenuButton(kCommandPlayChosen));
        ASSERT_NE(Front().Briefing().View(), nullptr);
        Click(ButtonFor(Root(), kCommandGeneralBriefingDone));
        ASSERT_NE(Flow().UncertaintyChoice(), nullptr);
        Click(ButtonFor(Root(), sideCommand));
        RadioGroup* boxes = Flow().ConnectionChoice();
        ASSERT_NE(boxes, nullptr);
        Click(boxes->GetAs<CheckBox>(0));
        Click(ButtonFor(Root(), kCommandConnectionChosen));
        ASSERT_NE(Front().Briefing().View(), nullptr);
        Click(ButtonFor(Root(), kCommandSideBriefingDone));
        MoveAway();
        // A few passes, so that the view has drawn its first pictures.
        for (int32_t i = 0; i < 4; ++i)
            Drain();
    }

    GameBattleView view;
};

TEST_F(ShippedOpenings, EachScenarioOpensOnAViewOfItsMapAndUnits)
{
    const std::filesystem::path shots = std::filesystem::path(GAME_BINARY_DIR) / "openings";
    std::filesystem::create_directories(shots);
    for (const char* name : kShipped) {
        for (int32_t sideCommand : {kCommandPlayGerman, kCommandPlayAllied}) {
            const std::string side = sideCommand == kCommandPlayGerman ? "german" : "allied";
            SCOPED_TRACE(std::string(name) + " " + side);
            PlayAgainstTheComputer(name, sideCommand);
            Battle* battle = Battle::Current();
            ASSERT_NE(battle, nullptr);
            ASSERT_TRUE(view.IsBattleViewVisible());
            EXPECT_EQ(controller->localSide, sideCommand == kCommandPlayGerman ? 0 : 1);

            // The view above the strip shows a picture: many colours, not a
            // cleared or single-coloured screen.
            const platform::Size size = backend->ScreenSize();
            const std::vector<uint32_t>& screen = backend->Screen();
            ASSERT_EQ(screen.size(), static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
            EXPECT_GT(ViewColours(screen, size), 50u);
            EXPECT_TRUE(WritePpm(shots / (std::string(name) + "-" + side + ".ppm"), screen, size));
            app.reset();
            std::filesystem::remove_all(folder / "Scenarios");
        }
    }
}
