/*
 * Saves and opens scenario files through the editor's commands and checks both what comes back and
 * what is refused. 102 saves and 116 opens, each taking a scripted file name, and 112 puts a blank
 * untitled battle in force between them so that whatever is read must come from the file.
 * Tournament saves go through 103 and 117 instead. Refusals are judged by beeps, message boxes and
 * the game left in force.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "editor_fixture.h"
#include "game/message_box.h"
#include "ui/popup_menu.h"
#include "object_serial.h"

namespace editortest {
namespace {

class EditorFileTest : public EditorTest {};

TEST_F(EditorFileTest, ABattleSavedAndOpenedComesBackWithItsName)
{
    Battle* battle = CurrentBattle();
    battle->date = 4412;
    battle->lastTurn = 25;
    Infantry* squad = Squad(battle->units, kRifleSquad, kForceUsArmy, 300.0f, 200.0f);
    squad->commandDepth = 1;
    battle->purchasePoints[0] = 700;
    editor->modified = true;
    // With no dot in the name the scripted chooser adds the offered extension, so the file is
    // Bastogne.vhx; the opening below gives the full name.
    dialogs.answers = {std::string("Bastogne")};
    Send(102);
    EXPECT_FALSE(editor->modified);
    EXPECT_EQ(dialogs.proposed, (std::vector<std::string>{"Sans titre"}));
    EXPECT_TRUE(std::filesystem::exists(ScenarioFile("Bastogne.vhx")));
    EXPECT_EQ(TitleText(), "Nom du sc\xe9nario: Bastogne");
    // Back in the editing state after the write.
    EXPECT_EQ(squad->spotLevel, kSpotIdentified);
    EXPECT_EQ(battle->purchasePoints[0], 0);

    // The battle and squad pointers above are not used beyond this point, since another battle
    // takes their place.
    Send(112);
    EXPECT_EQ(TitleText(), "Nom du sc\xe9nario: Sans titre");
    EXPECT_EQ(CurrentBattle()->units.Count(), 0);
    dialogs.answers = {std::string("Bastogne.vhx")};
    Send(116);
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(TitleText(), "Nom du sc\xe9nario: Bastogne");
    EXPECT_EQ(CurrentBattle()->date, 4412);
    EXPECT_EQ(CurrentBattle()->lastTurn, 25);
    ASSERT_EQ(CurrentBattle()->units.Count(), 1);
    Unit* read = UnitOf(CurrentBattle()->units, 0);
    EXPECT_EQ(read->commandDepth, 1);
    EXPECT_EQ(read->spotLevel, kSpotIdentified);
    EXPECT_EQ(read->setupZone, 0);
    EXPECT_FALSE(editor->modified);
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(EditorFileTest, AnOperationSavedAndOpenedIsAnOperationAgain)
{
    Send(114);
    ASSERT_NE(CurrentOperation(), nullptr);
    CurrentOperation()->entryEdge = 3;
    CurrentOperation()->lastTurn = 8;
    dialogs.answers = {std::string("Market Garden")};
    Send(102);
    // An operation is offered its own extension, .vhy, where a battle gets .vhx.
    EXPECT_TRUE(std::filesystem::exists(ScenarioFile("Market Garden.vhy")));
    Send(112);
    EXPECT_EQ(CurrentOperation(), nullptr);
    dialogs.answers = {std::string("Market Garden.vhy")};
    Send(116);
    ASSERT_NE(CurrentOperation(), nullptr);
    // One kind of game is in force at a time: opening the operation must also put away the blank
    // battle.
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentOperation()->entryEdge, 3);
    EXPECT_EQ(CurrentOperation()->lastTurn, 8);
    EXPECT_EQ(TypeText(), "Type: op\xe9ration");
    EXPECT_EQ(TitleText(), "Nom du sc\xe9nario: Market Garden");
}

TEST_F(EditorFileTest, ATournamentFileIsRefusedWithABeep)
{
    Send(103);
    ASSERT_NE(editor->firstPlayerPopup, nullptr);
    EXPECT_FALSE(editor->mainPanel->IsVisible());
    editor->firstPlayerPopup->Select(1);
    // Set by hand to a known value so that the check after the save can tell whether the save left
    // it as it was.
    controller->localSide = 2;
    dialogs.answers = {std::string("Tournoi")};
    Send(117);
    EXPECT_TRUE(std::filesystem::exists(ScenarioFile("Tournoi.vhx")));
    EXPECT_EQ(controller->localSide, 2);
    // The battle being edited stays editable although the file written from it is refused below.
    EXPECT_TRUE(CurrentBattle()->editable);
    EXPECT_FALSE(editor->tournamentSave);
    EXPECT_EQ(editor->dialogPanel, nullptr);
    EXPECT_TRUE(editor->mainPanel->IsVisible());

    dialogs.answers = {std::string("Tournoi.vhx")};
    Send(116);
    EXPECT_EQ(Beeps(), 1);
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(TitleText(), "Nom du sc\xe9nario: Sans titre");
    EXPECT_TRUE(CurrentBattle()->editable);
}

// A game past its deployment is a game being played, not a scenario: the
// editor refuses it as it refuses a tournament file.
TEST_F(EditorFileTest, AGameSavedAfterItsDeploymentIsRefusedWithABeep)
{
    Squad(CurrentBattle()->units, kRifleSquad, kForceUsArmy, 300.0f, 200.0f);
    // Ends the deployment in memory and then uses the ordinary save, which accepts it; the refusal
    // comes when the file is opened.
    CurrentBattle()->setupPhase = false;
    dialogs.answers = {std::string("En cours")};
    Send(102);
    ASSERT_TRUE(std::filesystem::exists(ScenarioFile("En cours.vhx")));
    Send(112);

    dialogs.answers = {std::string("En cours.vhx")};
    Send(116);
    EXPECT_EQ(Beeps(), 1);
    ASSERT_NE(CurrentBattle(), nullptr);
    // The saved game had one squad and the blank battle has none, so zero shows that nothing of
    // the refused file was taken over.
    EXPECT_EQ(CurrentBattle()->units.Count(), 0);
    EXPECT_EQ(TitleText(), "Nom du sc\xe9nario: Sans titre");
}

TEST_F(EditorFileTest, ACancelledTournamentSaveWritesNothing)
{
    Send(103);
    controller->localSide = 0;
    dialogs.answers = {std::nullopt};
    Send(117);
    EXPECT_EQ(controller->localSide, 0);
    EXPECT_TRUE(CurrentBattle()->editable);
    EXPECT_EQ(editor->dialogPanel, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "Saved Games"));
    // Its cancel button closes it too.
    Send(103);
    Send(118);
    EXPECT_EQ(editor->dialogPanel, nullptr);
}

TEST_F(EditorFileTest, LongNamesFillTheTitleAndAreCutForTheGame)
{
    const std::string name = "Une tres longue bataille dans le bocage normand";
    dialogs.answers = {name};
    Send(102);
    EXPECT_EQ(TitleText(), "Nom du sc\xe9nario: " + name);
    // The title shows the 47 characters, while the game's own name holds 31 and ends at "dans l".
    EXPECT_EQ(std::string(controller->scenarioName.View()), name.substr(0, 31));
}

TEST_F(EditorFileTest, UnreadableAndCancelledOpensKeepAGameToEdit)
{
    // The serial is compared instead of the address, because a new battle could be allocated where
    // a deleted one stood.
    const uint64_t battle = SerialOf(CurrentBattle());
    // Cancelled: nothing happens, no sound.
    editor->modified = true;
    dialogs.answers = {std::nullopt};
    Send(116);
    EXPECT_EQ(SerialOf(CurrentBattle()), battle);
    EXPECT_EQ(Beeps(), 0);
    // A file that is no game: refused before its body, the battle stays.
    std::ofstream(ScenarioFile("Bruit.vhx")) << "pas une partie";
    dialogs.answers = {std::string("Bruit.vhx")};
    Send(116);
    EXPECT_EQ(SerialOf(CurrentBattle()), battle);
    // A file cut short cannot be unpacked: it is refused before anything of
    // it replaces the game, so the battle being edited stays, as it was
    // saved.
    Squad(CurrentBattle()->units, kRifleSquad, kForceUsArmy, 300.0f, 200.0f);
    dialogs.answers = {std::string("Coupe")};
    Send(102);
    std::filesystem::path cut = ScenarioFile("Coupe.vhx");
    // Taken off the end, so the start of the file is still that of a real game and the fault lies
    // further in.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 200);
    dialogs.answers = {std::string("Coupe.vhx")};
    Send(116);
    EXPECT_EQ(SerialOf(CurrentBattle()), battle);
    EXPECT_EQ(CurrentBattle()->units.Count(), 1);
    EXPECT_EQ(CurrentOperation(), nullptr);
    EXPECT_EQ(TitleText(), "Nom du sc\xe9nario: Coupe");
    EXPECT_FALSE(editor->modified);
    // Every screen can still be opened.
    Send(104);
    // Closes without 121, so nothing from the controls is confirmed.
    editor->CloseDialog();
}

// A file the editor cannot open says why, with the box the battle list
// shows for the same fault, and leaves a battle to edit.
TEST_F(EditorFileTest, EveryFileTheEditorRefusesSaysWhy)
{
    dialogs.answers = {std::string("Bon")};
    Send(102);
    const std::vector<uint8_t> good = ScratchFolder::ReadFile(ScenarioFile("Bon.vhx"));
    // Cutting to 1100 bytes below must shorten the file; on a smaller one, resize() would pad it
    // with zeros instead.
    ASSERT_GT(good.size(), 1100u);
    // The sound file has already been read into memory, so the same battle can now be turned into
    // one being played for the last case.
    Squad(CurrentBattle()->units, kRifleSquad, kForceUsArmy, 300.0f, 200.0f);
    CurrentBattle()->setupPhase = false;
    dialogs.answers = {std::string("En cours")};
    Send(102);
    Send(112);
    std::vector<uint8_t> unpackable = good;
    unpackable.resize(1100);   // the packed part cut short
    std::vector<uint8_t> cut = good;
    // Two depths of damage: this one loses 40 bytes at the end, the other keeps just the first
    // 1100. Both must lead to the same box.
    cut.resize(good.size() - 40);
    std::ofstream(ScenarioFile("Bruit.vhx")) << "pas une partie";
    ScratchFolder::WriteFile(ScenarioFile("Coupe.vhx"), cut);
    ScratchFolder::WriteFile(ScenarioFile("Tronque.vhx"), unpackable);
    struct Case {
        const char* file;
        int32_t box;
    } cases[] = {
        {"Bruit.vhx", kMessageBoxDamagedFile},   // no packed game file at all
        {"Tronque.vhx", kMessageBoxDamagedFile},
        {"Coupe.vhx", kMessageBoxDamagedFile},
        {"En cours.vhx", kMessageBoxNotEditable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Boxes and beeps are running totals, so they are noted on each pass and must rise by
        // exactly one per refused file.
        const uint32_t shown = controller->messageBoxesShown;
        const int beeps = Beeps();
        dialogs.answers = {std::string(c.file)};
        Send(116);
        EXPECT_EQ(controller->messageBoxesShown, shown + 1);
        EXPECT_EQ(controller->lastMessageBoxKind, c.box);
        EXPECT_EQ(Beeps(), beeps + 1);
        EXPECT_NE(CurrentBattle(), nullptr);
        // Sets the orders screen again after the message box, so that the next file is opened from
        // the same screen mode.
        controller->SetScreenMode(kScreenModeOrders);
    }
}

}  // namespace
}  // namespace editortest
