// A game made without an application, as the headless tools make it, has no
// screens: nothing is shown, and the flow goes on as if each screen had been
// accepted. A game given screens keeps those.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "battle/battle_services.h"
#include "controller/front_end_screens.h"
#include "controller/game_controller.h"
#include "foundation/scratch_folder.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "controller/real_objects.h"
#include "game/string_table.h"
#include "object_serial.h"

namespace gametest {
namespace {

// Builds a GameController with neither application nor screens, sends it commands that screens
// would otherwise send, and checks that the game moves on by itself. The string table, the
// database and the battle services are in place before the game is made, and the recording view
// stands in for the battle display. Each test then works through the shared `game` and reads back
// its fields, its battle and the view's log. Tear-down runs the other way, with the game going
// first.
class ScreenlessGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallStringTable();
        ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
        InstallBattle();
        SetBattleView(&view);
        game = std::make_unique<GameController>(nullptr, nullptr);
        game->Files().SetProgramFolder(PString255(scratch.Folder()));
    }
    void TearDown() override
    {
        // The game takes its battle with it.
        game.reset();
        // The view is a member of this fixture, so the global pointer to it is cleared before the
        // fixture dies, but only after the game that may use it.
        SetBattleView(nullptr);
        SetUnitServices(nullptr);
        FreeGameDatabase();
    }

    bool ViewCreated() const { return std::ranges::count(view.log, std::string("view created")) > 0; }

    ScreenRecordingView view;
    ScratchFolder scratch;
    std::unique_ptr<GameController> game;
};

TEST_F(ScreenlessGameTest, OnlyAGameGivenScreensHasThem)
{
    EXPECT_FALSE(game->HasScreens());
    game.reset();

    auto screens = std::make_unique<FrontEndScreens>();
    // Ownership moves into the controller below. The plain pointer is kept to show that the game
    // holds this very object, not one of its own making.
    FrontEndScreens* given = screens.get();
    game = std::make_unique<GameController>(nullptr, std::move(screens));
    ASSERT_TRUE(game->HasScreens());
    EXPECT_EQ(&game->Screens(), given);
    EXPECT_EQ(&given->Controller(), game.get());
}

TEST_F(ScreenlessGameTest, CommandsOfTheScreensLetTheFlowGoOn)
{
    struct Case {
        const char* what;
        int32_t command;
        bool battleKept;
        bool screenOpened;
    };
    const Case cases[] = {
        {"the selection screen's play: nothing was chosen", kCommandPlayChosen, true, false},
        {"the e-mail game: no file was chosen", kCommandLoadMailGame, true, false},
        {"the save: no name was typed, so no file", kCommandSaveAsked, true, false},
        {"the save's write: no name, so no file, and the save closes", kCommandSaveWrite, true, false},
        {"the connection: accepted, the password panel next", kCommandConnectionChosen, true, false},
        {"the password: taken as given, the battle screen opens", kCommandPasswordGiven, true, true},
        {"the briefing's back: no selection screen beneath, back to the menu", kCommandBriefingBack, false, false},
        {"the briefing's next page", kCommandBriefingPageForward, true, false},
        {"the general briefing's end: the players screen", kCommandGeneralBriefingDone, true, false},
        {"the side's choice: the connection screen", kCommandPlayGerman, true, false},
        {"the time limit", kCommandShowTimeLimit, true, false},
        {"the save panel again", kCommandSaveAgain, true, false},
        {"the network screens", kCommandAddressScreen, true, false},
        {"the multiplayer screen", kCommandMultiplayerScreen, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier commands may have changed the mode, the side or the battle, so each case sets
        // them anew.
        game->playerMode = 1;
        game->localSide = 0;
        // The number is copied out because the command may delete the battle; comparing it later
        // never touches the old object.
        const uint64_t serial = InstallNewBattle(game.get()).Serial();
        view.log.clear();
        // The count runs on from case to case, so only a difference from this value means a box
        // was shown.
        const uint32_t boxes = game->messageBoxesShown;

        game->Command(c.command);

        EXPECT_EQ(SerialOf(game->CurrentBattle()) == serial, c.battleKept);
        EXPECT_EQ(ViewCreated(), c.screenOpened);
        EXPECT_EQ(game->messageBoxesShown, boxes);
        EXPECT_FALSE(game->HasScreens());
    }
}

TEST_F(ScreenlessGameTest, NoMessageBoxStaysOpenSoNoneIsRefused)
{
    // With screens, a box while another is open is refused unless it tells
    // of a network failure; without them every box is counted.
    game->ShowMessageBox(GameController::kMessageBoxOverwrite);
    // The first box has not been answered when the second is asked for, yet the count still
    // reaches 2.
    game->ShowMessageBox(GameController::kMessageBoxOverwrite);
    EXPECT_EQ(game->messageBoxesShown, 2u);
    EXPECT_EQ(game->lastMessageBoxKind, GameController::kMessageBoxOverwrite);
    EXPECT_EQ(game->screenMode, kScreenModeMessageBox);
}

}  // namespace
}  // namespace gametest
