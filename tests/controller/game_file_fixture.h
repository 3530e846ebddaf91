#pragma once
// The controller started in a scratch program folder with its own screens,
// the game's battle, operation, opponent and editor, and ways to save and
// load game files through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_group.h"
#include "ai/opponent_turn.h"
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle/battle_services.h"
#include "battle/operation.h"
#include "battle/reinforcement_group.h"
#include "editor/scenario_editor.h"
#include "controller/controller_fixture.h"
#include "controller/front_end_screens.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "controller/game_file.h"
#include "game/game_helpers.h"
#include "controller/real_objects.h"
#include "map/battle_map.h"
#include "map/map_test_support.h"
#include "units/unit.h"
#include "units/unit_factory.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"

namespace gametest {

inline std::vector<uint8_t> Text(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The units' type numbers, in order, for comparing what a file kept.
inline std::vector<int32_t> UnitTypes(const HandleList& list)
{
    std::vector<int32_t> types;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const Unit* unit = UnitOf(list, i);
        types.push_back(unit != nullptr ? unit->typeIndex : -1);
    }
    return types;
}

// A new infantry unit of the type and force at a point.
inline Unit* AddSquad(HandleList& list, int32_t type, int32_t force, float x, float y)
{
    Unit* unit = CreateUnitOfKind(kUnitKindInfantry, type, force, 2);
    unit->x = x;
    unit->y = y;
    list.Append(unit);
    return unit;
}

// A reinforcement group of a side with a squad of each type.
template <class Data>
ReinforcementGroup* AddGroup(Data& data, int32_t side, const std::vector<int32_t>& types, int32_t force)
{
    auto* group = new ReinforcementGroup;
    group->arrivalTurn = 5;
    group->x = 100.0f;
    group->y = 20.0f;
    for (int32_t type : types)
        AddSquad(group->units, type, force, 100.0f, 20.0f);
    data.reinforcementGroups[side].Append(group);
    return group;
}

class GameFileTest : public ControllerTest {
protected:
    // German and Allied squads and machine guns, of forces whose pictures
    // differ from the sides' first ones.
    static constexpr int32_t kGermanSquad = 135;
    static constexpr int32_t kGermanGun = 179;
    static constexpr int32_t kAlliedSquad = 3;
    static constexpr int32_t kAlliedGun = 11;
    static constexpr int32_t kObserverType = 24;
    static constexpr int32_t kGermanForce = 7;
    static constexpr int32_t kAlliedForce = 14;

    void SetUp() override
    {
        ControllerTest::SetUp();
        ASSERT_TRUE(LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize));
        ResetUnitGlobals();
        InstallBattle();
        InstallOpponent();
        Start();
        controller->title.AssignView("Ma partie");
        ClearLog();
    }
    void TearDown() override
    {
        if (controller != nullptr) {
            controller->DeleteEditor();
            controller->SetOperation(nullptr);
            controller->SetBattle(nullptr);
        }
        ControllerTest::TearDown();
        SetBattleOpponentHooks(nullptr);
        SetUnitServices(nullptr);
        ResetUnitGlobals();
        FreeGameDatabase();
        gChosenScenario = 0;
    }

    // A new current battle of the game, blank on a plain map of cells by
    // cells, still at its set-up.
    Battle* NewBattle(int32_t cells = 16)
    {
        Battle* battle = &InstallNewBattle(controller, cells);
        battle->lastTurn = 10;
        battle->setupPhase = true;
        return battle;
    }
    Operation* NewOperation()
    {
        controller->SetOperation(nullptr);
        auto* operation = new Operation;
        operation->UseHost(controller);
        controller->SetOperation(operation);
        // Its map, blank, as the editor makes a new operation's.
        operation->CreateBlank();
        return operation;
    }
    // The game's editor, as the main menu makes it, without its screen:
    // opening that screen would replace the battle in force with a blank one.
    ScenarioEditor* OpenEditor(bool tournament = false)
    {
        controller->SetEditor(new ScenarioEditor(*controller));
        controller->CurrentEditor()->tournamentSave = tournament;
        return controller->CurrentEditor();
    }

    // A battle in its third turn of ten, three units in play and three in
    // reinforcement groups, with briefings and the opponent's memory of the
    // Allied side, played by one player against the computer.
    // The map is of cells by cells.
    Battle* TypicalBattle(int32_t cells = 16)
    {
        controller->SetOperation(nullptr);
        Battle* battle = NewBattle(cells);
        battle->turn = 3;
        battle->setupPhase = false;
        battle->title.AssignView("Titre de la bataille");
        const float size = 20.0f * static_cast<float>(cells);
        AddSquad(battle->units, kGermanSquad, kGermanForce, 0.25f * size, 0.5f * size);
        Unit* allied = AddSquad(battle->units, kAlliedSquad, kAlliedForce, 0.75f * size, 0.5f * size);
        Unit* alliedGun = AddSquad(battle->units, kAlliedGun, kAlliedForce, 0.75f * size, 0.625f * size);
        AddGroup(*battle, 0, {kGermanGun}, kGermanForce);
        AddGroup(*battle, 1, {kAlliedSquad, kAlliedGun}, kAlliedForce);
        std::vector<uint8_t> general = Text("Briefing general\r\nsur deux lignes");
        std::vector<uint8_t> german = Text("Pour les Allemands");
        battle->SetBriefing(2, &general);
        battle->SetBriefing(0, &german);
        battle->aiGroups[1] = NewAiGroupList();
        for (Unit* unit : {allied, alliedGun}) {
            auto* group = new AiGroup;
            group->mode = unit == allied ? kAiModeCatchAll : kAiModeStatic;
            group->Append(unit);
            battle->aiGroups[1]->Append(group);
        }
        controller->playerMode = 1;
        controller->localSide = 0;
        controller->linkType = kLinkSameMachine;
        controller->secondHalf = true;   // as a game against the computer reads back
        controller->sidePasswords[0].AssignView("mot0");
        controller->sidePasswords[1].AssignView("secret1");
        controller->scenarioName.AssignView("Carentan");
        controller->turnSeed = 4242;
        controller->orderTimeLimit = 120000;
        return battle;
    }

    // The opponent's memory of a side: per group its mode and its units'
    // types.
    static std::vector<std::vector<int32_t>> Memory(const Battle& battle, int32_t side)
    {
        std::vector<std::vector<int32_t>> groups;
        const OrderedHandleList* list = battle.aiGroups[side];
        for (int32_t g = 0; list != nullptr && g < list->Count(); ++g) {
            const AiGroup* group = GroupAt(*list, g);
            std::vector<int32_t> entry{group->mode};
            for (int32_t i = 0; i < group->Count(); ++i)
                entry.push_back(group->UnitAt(i) != nullptr ? group->UnitAt(i)->typeIndex : -1);
            groups.push_back(entry);
        }
        return groups;
    }

    // Saves the game into a subfolder of the program as the game names it;
    // the path of the file.
    std::string Save(const char* subfolder = "Saved Games", int32_t mode = kFileModeWritePackedHeader,
                     const char* type = kBattleFileType, const char* name = "Ma partie")
    {
        PString255 title{std::string_view(name)};
        FileStream* file = controller->Files().CreateNamedFile(type, &title, subfolder, mode);
        EXPECT_NE(file, nullptr);
        if (file == nullptr)
            return {};
        controller->SaveGame(*file);
        std::string path(file->Name().View());
        EXPECT_TRUE(file->Close());
        delete file;
        return path;
    }

    std::string SaveMail(const char* name = "PBEM")
    {
        return Save("PBEM", kFileModeWriteMail, nullptr, name);
    }

    bool Load(const std::string& path, int32_t mode = kFileModeReadPackedHeader)
    {
        bool failed = false;
        FileStream* file = controller->Files().OpenChosenFile(PString255(path), mode, failed);
        EXPECT_NE(file, nullptr) << path;
        if (file == nullptr)
            return false;
        bool loaded = controller->LoadGame(*file, nullptr);
        file->Close();
        delete file;
        return loaded;
    }

    bool ReadHeader(const std::string& path, GameFileHeader& header)
    {
        bool failed = false;
        FileStream* file = controller->Files().OpenChosenFile(PString255(path), kFileModeReadPlain, failed);
        EXPECT_NE(file, nullptr) << path;
        if (file == nullptr)
            return false;
        bool read = controller->LoadGame(*file, &header);
        file->Close();
        delete file;
        return read;
    }

    // The content of a file as a stream in that mode reads it.
    std::vector<uint8_t> Decoded(const std::string& path, int32_t mode = kFileModeReadPackedHeader)
    {
        bool failed = false;
        FileStream* file = controller->Files().OpenChosenFile(PString255(path), mode, failed);
        EXPECT_NE(file, nullptr) << path;
        std::vector<uint8_t> bytes;
        if (file == nullptr)
            return bytes;
        bytes.resize(static_cast<size_t>(file->Size()));
        file->ReadBytes(bytes.data(), bytes.size());
        file->Close();
        delete file;
        return bytes;
    }

    std::string WritePlain(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = scratch.Path(name);
        ScratchFolder::WriteFile(path, bytes);
        return path;
    }

    std::string WriteMail(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = scratch.Path(name);
        FileStream* file = controller->Files().CreateChosenFile(PString255(path), kFileModeWriteMail);
        EXPECT_NE(file, nullptr);
        if (file != nullptr) {
            file->WriteBytes(bytes.data(), bytes.size());
            EXPECT_TRUE(file->Close());
            delete file;
        }
        return path;
    }

    // The controller's fields a load sets, as one text to compare.
    std::string Fields() const
    {
        const GameController& c = *controller;
        return std::to_string(c.playerMode) + " " + std::to_string(c.localSide) + " " +
               std::to_string(c.secondHalf) + " " + std::to_string(c.fileCarriesOperation) + " " +
               std::string(c.sidePasswords[0].View()) + " " + std::string(c.sidePasswords[1].View()) + " " +
               std::string(c.scenarioName.View()) + " " + std::to_string(c.turnSeed) + " " +
               std::to_string(c.orderTimeLimit) + " " + std::to_string(c.fileVersion) + " " +
               std::to_string(c.linkType) + " " + std::to_string(c.resumedFromNetAutosave) + " " +
               std::to_string(c.passwordSet[0]) + std::to_string(c.passwordSet[1]) + " " +
               std::string(c.title.View());
    }

    // Forgets what a load would set again.
    void ClearFields()
    {
        controller->playerMode = 0;
        controller->localSide = 2;
        controller->secondHalf = false;
        controller->fileCarriesOperation = 0;
        controller->sidePasswords[0].AssignView("");
        controller->sidePasswords[1].AssignView("");
        controller->scenarioName.AssignView("");
        controller->orderTimeLimit = 0;
        controller->passwordSet[0] = controller->passwordSet[1] = false;
    }

    int Beeps() const { return backend->BeepCount(); }
    // Forgets the message boxes shown so far, closing the one a refusal left
    // open.
    void ClearLog()
    {
        controller->Screens().CloseMessageBox();
        boxesBefore_ = controller->messageBoxesShown;
    }
    // The message boxes shown since ClearLog: "message box N" while one box
    // was shown, the number of boxes otherwise.
    Log Boxes() const
    {
        const uint32_t shown = controller->messageBoxesShown - boxesBefore_;
        if (shown == 0)
            return {};
        if (shown == 1)
            return {"message box " + std::to_string(controller->lastMessageBoxKind)};
        return {std::to_string(shown) + " message boxes"};
    }

private:
    uint32_t boxesBefore_ = 0;
};

}  // namespace gametest
