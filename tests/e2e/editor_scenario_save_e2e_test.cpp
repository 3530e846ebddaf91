// A scenario the player made in the editor is the player's work: the game
// played from it, saved under its proposed name, never replaces it. The
// editor keeps scenarios where the battle list finds them, apart from saved
// games; and a file of the name in "Saved Games" that is not the game's own
// save is asked about before anything is written.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "controller/game_file.h"
#include "foundation/file_services.h"
#include "game/message_box.h"
#include "scenario_walk.h"
#include "ui/text_field.h"

using namespace e2e;

namespace {

// The file chooser: each answer is a name in the folder the chooser opens in.
// A name saved without an extension gets the file type's, as the game's own
// chooser gives it.
class NamesInTheOfferedFolder final : public FileDialogService {
public:
    bool ChooseFileToOpen(const PString& folder, std::span<const char* const>, PString& path) override
    {
        return Next(folder, nullptr, path);
    }
    bool ChooseFileToSave(const PString& folder, const char* extension, const PString&, PString& path) override
    {
        return Next(folder, extension, path);
    }
    std::deque<std::string> names;
    std::vector<std::string> folders;

private:
    bool Next(const PString& folder, const char* extension, PString& path)
    {
        folders.emplace_back(folder.View());
        if (names.empty())
            return false;
        std::string name = names.front().front() == '/' ? names.front() : std::string(folder.View()) + names.front();
        names.pop_front();
        if (extension != nullptr && std::filesystem::path(name).extension().empty())
            name += "." + std::string(extension).substr(0, 3);
        path.AssignView(name);
        return true;
    }
};

class ScenarioFromTheEditor : public ScenarioWalkTest {
protected:
    void SetUp() override
    {
        ScenarioWalkTest::SetUp();
        SetFileDialogService(&chooser);
    }
    void TearDown() override
    {
        SetFileDialogService(nullptr);
        ScenarioWalkTest::TearDown();
    }

    std::filesystem::path Scenario() const { return folder / "Scenarios" / "Essai.vhx"; }
    std::filesystem::path SavedGame() const { return folder / "Saved Games" / "Essai.vhx"; }

    // In the editor: a battle opened from elsewhere, saved as "Essai"; back
    // to the main menu. The scenario's bytes.
    std::vector<uint8_t> MakeTheScenario()
    {
        const std::filesystem::path source = folder / "pont.vhx";
        std::filesystem::copy_file(std::string(GAME_BATTLE_FIXTURES) + "/pont.vhx", source,
                                   std::filesystem::copy_options::overwrite_existing);
        Click(MenuButton(kCommandEditor));
        EXPECT_NE(CurrentEditor(), nullptr);
        if (CurrentEditor() == nullptr)
            return {};
        chooser.names = {source.string()};
        Click(ButtonFor(CurrentEditor()->mainPanel, 101));
        EXPECT_NE(CurrentBattle(), nullptr);
        chooser.names = {"Essai"};
        Click(ButtonFor(CurrentEditor()->mainPanel, 102));
        // Both the open and the save dialog start among the scenarios.
        const std::string scenarios = (folder / "Scenarios").string() + "/";
        EXPECT_EQ(chooser.folders, (std::vector<std::string>{scenarios, scenarios}));
        Click(ButtonFor(CurrentEditor()->mainPanel, 108));
        EXPECT_EQ(CurrentEditor(), nullptr);
        EXPECT_TRUE(std::filesystem::exists(Scenario()));
        return ScratchFolder::ReadFile(Scenario());
    }

    // Play, the last row of the battle list (the scenarios follow the saved
    // games), a hot-seat game, then Alt-S and Return on the proposed name.
    void PlayItAndSaveUnderTheProposedName(int32_t rows)
    {
        Click(MenuButton(kCommandSelectionScreen));
        ScenarioList* list = List();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->FileCount(ScenarioList::kBattles), rows);
        Rect bounds = list->GetScreenBounds();
        PostClick({bounds.left + 30, bounds.top + 65 + ScenarioList::kRowHeight * rows + 5});
        Drain();
        ASSERT_EQ(list->SelectedRow(ScenarioList::kBattles), rows);
        Click(MenuButton(kCommandPlayChosen));
        ChooseSideAndConnection(kCommandPlayGerman, 1);
        Type("Rommel\r");
        ASSERT_NE(CurrentBattle(), nullptr);
        SaveUnderTheProposedName();
    }
    void SaveUnderTheProposedName()
    {
        Key(MessageKind::kAltCharacter, 's');
        TextField* field = Front().SaveNameField();
        ASSERT_NE(field, nullptr);
        MoveAway();
        PString255 proposed;
        field->GetText(proposed);
        EXPECT_EQ(proposed.View(), "Essai");
        Type("\r");
    }

    NamesInTheOfferedFolder chooser;
};

}  // namespace

TEST_F(ScenarioFromTheEditor, ItsGameIsSavedBesideItAndAgainWithoutAQuestion)
{
    Start();
    const std::vector<uint8_t> scenario = MakeTheScenario();
    ASSERT_FALSE(scenario.empty());
    PlayItAndSaveUnderTheProposedName(1);
    EXPECT_EQ(Front().MessageBoxPane(), nullptr);
    EXPECT_EQ(Front().SavePanel(), nullptr);
    ASSERT_TRUE(std::filesystem::exists(SavedGame()));
    EXPECT_EQ(ScratchFolder::ReadFile(SavedGame()).at(2), 1);   // a game in progress
    EXPECT_EQ(ScratchFolder::ReadFile(Scenario()), scenario);
    // Its own save, written again under its title: no question.
    SaveUnderTheProposedName();
    EXPECT_EQ(Front().MessageBoxPane(), nullptr);
    EXPECT_EQ(Front().SavePanel(), nullptr);
    EXPECT_EQ(ScratchFolder::ReadFile(Scenario()), scenario);
}

// A scenario kept among the saved games, as older programs kept them: the
// save of its game asks first, and NON keeps it.
TEST_F(ScenarioFromTheEditor, AScenarioOfTheNameAmongTheSavedGamesIsAskedAbout)
{
    Start();
    const std::vector<uint8_t> scenario = MakeTheScenario();
    ASSERT_FALSE(scenario.empty());
    ScratchFolder::WriteFile(SavedGame(), scenario);
    PlayItAndSaveUnderTheProposedName(2);
    ASSERT_NE(Front().MessageBoxPane(), nullptr);
    EXPECT_EQ(controller->lastMessageBoxKind, GameController::kMessageBoxOverwrite);
    Click(ButtonFor(Front().MessageBoxPane(), kCommandSaveAgain));
    EXPECT_EQ(Front().MessageBoxPane(), nullptr);
    EXPECT_NE(Front().SavePanel(), nullptr);
    EXPECT_EQ(ScratchFolder::ReadFile(SavedGame()), scenario);
    EXPECT_EQ(ScratchFolder::ReadFile(Scenario()), scenario);
    EXPECT_NE(CurrentBattle(), nullptr);
}
