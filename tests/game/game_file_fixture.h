#pragma once
// The controller started in a scratch program folder with the streaming
// fakes installed, and ways to save and load game files through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/controller_fixture.h"
#include "controller/game_file.h"
#include "game/game_file_fakes.h"

namespace gametest {

inline std::vector<uint8_t> Text(const std::string& text)
{
    return {text.begin(), text.end()};
}

class GameFileTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        InstallStreamingMakers();
        gFakeCalls = {};
        Start();
        log.clear();
    }
    void TearDown() override
    {
        ControllerTest::TearDown();
        RemoveStreamingMakers();
        gChosenScenario = 0;
    }

    StreamingBattle* NewBattle()
    {
        DeleteAndNull(gBattle);
        auto* battle = new StreamingBattle;
        gBattle = battle;
        return battle;
    }
    StreamingOperation* NewOperation()
    {
        DeleteAndNull(gOperation);
        auto* operation = new StreamingOperation;
        gOperation = operation;
        return operation;
    }
    static StreamingBattle* Battle() { return dynamic_cast<StreamingBattle*>(gBattle); }
    static StreamingOperation* Operation() { return dynamic_cast<StreamingOperation*>(gOperation); }

    // A battle in its third turn of ten, with reinforcements, briefings and
    // the opponent's memory, played by one player against the computer.
    StreamingBattle* TypicalBattle()
    {
        StreamingBattle* battle = NewBattle();
        battle->turn = 3;
        battle->lastTurn = 10;
        battle->setupPhase = false;
        battle->title.AssignView("Titre de la bataille");
        battle->forceCodes[0] = 9;
        battle->forceCodes[1] = 14;
        AppendNumbers(battle->units, {11, 12, 13});
        AppendNumbers(battle->groups[0], {21});
        AppendNumbers(battle->groups[1], {31, 32});
        std::vector<uint8_t> general = Text("Briefing general\r\nsur deux lignes");
        std::vector<uint8_t> german = Text("Pour les Allemands");
        battle->SetBriefing(2, &general);
        battle->SetBriefing(0, &german);
        battle->SetMemory(1, {5, 1, 3});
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
    // Forgets what happened, with the message box a refusal left open.
    void ClearLog()
    {
        controller->Screens().CloseMessageBox();
        log.clear();
    }
};

}  // namespace gametest
