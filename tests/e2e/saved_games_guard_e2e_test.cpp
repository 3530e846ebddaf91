// What a player saved stays as it was, and a damaged file says so: a save
// under a name whose written form is another saved game's asks first, and a
// listed battle that cannot be unpacked shows the damaged-file box.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controller/game_file.h"
#include "game/message_box.h"
#include "scenario_walk.h"
#include "ui/text_field.h"

using namespace e2e;

class SavedGamesGuard : public ScenarioWalkTest {
protected:
    void SetUp() override
    {
        ScenarioWalkTest::SetUp();
    }

    // The box's button that sends the command.
    void Answer(int32_t command)
    {
        ASSERT_NE(Front().MessageBoxPane(), nullptr);
        Click(ButtonFor(Front().MessageBoxPane(), command));
        ASSERT_EQ(Front().MessageBoxPane(), nullptr);
    }

    RealBattle real_;
};

// "Victim.Save" is written as "Victim Save": the game of that name is
// another's, so the save asks before writing over it, and NON keeps it.
TEST_F(SavedGamesGuard, ANameWrittenAsAnotherSavedGameAsksFirst)
{
    Start();
    PutFixtureScenario("pont.vhx", "Pont de Vire");
    const std::filesystem::path victim = folder / "Saved Games" / "Victim Save.vhx";
    const std::vector<uint8_t> victimBytes = {'V', 'H', 'X', 0, 1, 2, 3};
    ScratchFolder::WriteFile(victim, victimBytes);
    ChooseTheScenario();
    ChooseSideAndConnection(kCommandPlayGerman, 1);
    Type("Rommel\r");
    ASSERT_NE(CurrentBattle(), nullptr);

    Key(MessageKind::kAltCharacter, 's');
    TextField* field = Front().SaveNameField();
    ASSERT_NE(field, nullptr);
    MoveAway();
    PString255 proposed;
    field->GetText(proposed);
    for (int32_t i = 0; i <= proposed.Length(); ++i)
        Key(MessageKind::kCharacter, '\b');
    Type("Victim.Save");
    PString255 typed;
    field->GetText(typed);
    ASSERT_EQ(typed.View(), "Victim.Save");
    Click(ButtonFor(Front().SavePanel(), kCommandSaveAsked));

    // The overwrite question, over the battle.
    ASSERT_NE(Front().MessageBoxPane(), nullptr);
    EXPECT_EQ(controller->lastMessageBoxKind, GameController::kMessageBoxOverwrite);
    MessageBoxTexts expected;
    ASSERT_TRUE(MessageBoxKindTexts(GameController::kMessageBoxOverwrite, 0, expected));
    EXPECT_EQ(Texts(Front().MessageBoxPane()).at(0), std::string(expected.line1.View()));
    Answer(kCommandSaveAgain);
    // Back at the name; the other game is as it was, and nothing else was
    // written beside it.
    EXPECT_NE(Front().SavePanel(), nullptr);
    EXPECT_EQ(ScratchFolder::ReadFile(victim), victimBytes);
    int32_t saved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Saved Games")) {
        (void)entry;
        ++saved;
    }
    EXPECT_EQ(saved, 1);
    EXPECT_NE(CurrentBattle(), nullptr);
}

// The list reads a file's plain header alone; its packed body, cut short,
// fails only when the battle is played: the game's damaged-file box says so
// and the menu stays.
TEST_F(SavedGamesGuard, AListedBattleWithADamagedBodySaysSoOnPlay)
{
    Start();
    PutFixtureScenario("pont.vhx", "Pont de Vire");
    const std::filesystem::path file = folder / "Scenarios" / "Pont de Vire.vhx";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 40);
    ChooseTheScenario();

    ASSERT_NE(Front().MessageBoxPane(), nullptr);
    EXPECT_EQ(controller->lastMessageBoxKind, kMessageBoxDamagedFile);
    EXPECT_EQ(Texts(Front().MessageBoxPane()).at(0), Text(334));
    EXPECT_EQ(CurrentBattle(), nullptr);
    Answer(kCommandNothing);
    EXPECT_NE(List(), nullptr);
}
