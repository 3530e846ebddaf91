#pragma once
// The way from the main menu into a scenario's battle: the scenario list,
// the briefings, the side and connection choices and the password.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "battle/battle.h"
#include "battle/battle_services.h"
#include "controller/briefing_screen.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "controller/game_file.h"
#include "controller/scenario_list.h"
#include "controller/setup_screens.h"
#include "program_fixture.h"
#include "ui/check_box.h"
#include "ui/radio_group.h"
#include "units/unit_services.h"

namespace e2e {

// The game's own battle and units instead of a stand-in.
struct RealBattle {
    RealBattle()
    {
        LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
        InstallBattle();
    }
    ~RealBattle()
    {
        SetUnitServices(nullptr);
        FreeGameDatabase();
    }
};

class ScenarioWalkTest : public ProgramTest {
protected:
    Pane* Root() { return Front().ScreenRoot(); }
    BriefingView* Briefing() { return Front().Briefing().View(); }
    std::string BriefingLine(int32_t row)
    {
        const PString* line = Briefing()->LineOnPage(row);
        return line != nullptr ? std::string(line->View()) : std::string();
    }
    SetupScreens& Flow() { return Front().Setup(); }

    // A shipped battle or operation file, copied into the walk's "Scenarios".
    void ShipScenarioFile(const std::string& file)
    {
        std::filesystem::create_directories(folder / "Scenarios");
        std::filesystem::copy_file(std::filesystem::path(GAME_PROGRAM_DIR) / "Scenarios" / file,
                                   folder / "Scenarios" / file, std::filesystem::copy_options::overwrite_existing);
    }

    // Play, the scenario's row (under the quick-battle row), then play it.
    void ChooseTheScenario()
    {
        Click(MenuButton(kCommandSelectionScreen));
        ScenarioList* list = List();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->FileCount(ScenarioList::kBattles), 1);
        Rect bounds = list->GetScreenBounds();
        PostClick({bounds.left + 30, bounds.top + 65 + ScenarioList::kRowHeight + 5});
        Drain();
        ASSERT_EQ(list->SelectedRow(ScenarioList::kBattles), 1);
        Click(MenuButton(kCommandPlayChosen));
    }

    // From the general briefing of a fresh game (a saved one has none) to
    // the side's own briefing done, with the connection box of that index
    // (0 plays against the computer).
    void ChooseSideAndConnection(int32_t sideCommand, int32_t connectionBox, bool fresh = true)
    {
        if (fresh) {
            ASSERT_NE(Briefing(), nullptr);
            Click(ButtonFor(Root(), kCommandGeneralBriefingDone));
        }
        if (fresh) {
            ASSERT_NE(Flow().UncertaintyChoice(), nullptr);
        }
        Click(ButtonFor(Root(), sideCommand));
        RadioGroup* boxes = Flow().ConnectionChoice();
        ASSERT_NE(boxes, nullptr);
        Click(boxes->GetAs<CheckBox>(connectionBox));
        Click(ButtonFor(Root(), kCommandConnectionChosen));
        // The side's own briefing, alone, before its password.
        if (fresh) {
            ASSERT_NE(Briefing(), nullptr);
            Click(ButtonFor(Root(), kCommandSideBriefingDone));
        }
    }

    // A fixture scenario of the battle fixture builder in "Scenarios", under
    // the title, as the only scenario.
    void PutFixtureScenario(const std::string& fixture, const char* title)
    {
        PString255 name(title);
        FileStream* file =
            controller->Files().CreateNamedFile(kBattleFileType, &name, "Scenarios", kFileModeWritePlain);
        ASSERT_NE(file, nullptr);
        const std::string path(file->Name().View());
        ASSERT_TRUE(file->Close());
        delete file;
        std::filesystem::copy_file(std::string(GAME_BATTLE_FIXTURES) + "/" + fixture, path,
                                   std::filesystem::copy_options::overwrite_existing);
        controller->BuildMainMenu(true);
        Drain();
        log.clear();
    }
};

}  // namespace e2e
