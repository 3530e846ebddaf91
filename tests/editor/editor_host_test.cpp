// What the editor asks of the game it was made for: its files, the battle it
// installs, and the steps after the purchase, asked of that game even once
// the editor is gone.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/current_parts.h"
#include "editor/editor_host.h"
#include "purchase_fixture.h"

namespace editortest {
namespace {

// A game that writes down what the editor asks of it. It has its own session
// and files, and stands in force for the program's game while it lives: it
// takes over the battle and operation that game has in force, and those it
// is given go to that game, which owns them. Deleting the editor empties the
// test's slot for it.
class RecordingHost final : public EditorHost {
public:
    RecordingHost(GameController& game, ScenarioEditor*& editor, Log& asked)
        : battle(game.CurrentBattle()), operation(game.CurrentOperation()), game_(game), editor_(editor),
          asked_(asked)
    {
        SetCurrentParts(this);
    }
    ~RecordingHost() override
    {
        if (&GetCurrentParts() == this)
            SetCurrentParts(&game_);
    }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    GameSession& Session() override { return session; }
    void AutoSave() override { Note("AutoSave"); }
    void HandOverTurn() override { Note(session.secondHalf ? "HandOverTurn, second half" : "HandOverTurn"); }
    void SwapSides() override { Note("SwapSides"); }
    void SetScreenMode(int32_t) override { Note("SetScreenMode"); }
    void ShowMessageBox(int32_t kind) override { Note("ShowMessageBox " + std::to_string(kind)); }
    void OpenSaveNamePanel() override { Note("OpenSaveNamePanel"); }
    void ShowPasswordPanel() override { Note("ShowPasswordPanel"); }
    void ShowBriefing(int32_t, int32_t) override { Note("ShowBriefing"); }
    void OpenPurchaseScreen(int32_t) override { Note("OpenPurchaseScreen"); }
    void CloseOverlayScreen() override { Note("CloseOverlayScreen"); }
    // The program is the game's.
    void ToggleDisplayMode(bool threeD) override { game_.ToggleDisplayMode(threeD); }
    bool IsThreeDMode() override { return game_.IsThreeDMode(); }
    void RequestQuit() override { game_.RequestQuit(); }
    int32_t ProcessorSpeed() override { return game_.ProcessorSpeed(); }
    void ResetActivityCounter(bool flag) override { game_.ResetActivityCounter(flag); }
    bool SendOrders() override
    {
        Note("SendOrders");
        return false;
    }
    void Reached(BattleStage) override { Note("Reached"); }
    void ShowRadioHint() override { Note("ShowRadioHint"); }
    void ToggleTimeLimitRequest() override { Note("ToggleTimeLimitRequest"); }
    void SendChatText(const PString&) override { Note("SendChatText"); }
    bool InEditorMode() override { return true; }
    void LeaveTestPlay() override { Note("LeaveTestPlay"); }
    void FillReinforcementGroup(int32_t, int32_t, int32_t&, float&, float&, float&) override
    {
        Note("FillReinforcementGroup");
    }

    FileServices& Files() override { return files; }
    Battle* CurrentBattle() override { return battle; }
    Operation* CurrentOperation() override { return operation; }
    EditorInForce EditorState() override { return {.open = true, .editorProper = true}; }
    Battle* ExchangeBattle(Battle* made) override
    {
        game_.ExchangeBattle(made);
        return std::exchange(battle, made);
    }
    Battle* CreateBattle() override
    {
        Note("CreateBattle");
        return new Battle;
    }
    Operation* CreateOperation() override
    {
        Note("CreateOperation");
        return new Operation;
    }
    void SetBattle(Battle* made) override
    {
        Note(made != nullptr ? "SetBattle" : "SetBattle none");
        game_.SetBattle(made);
        battle = made;
    }
    void SetOperation(Operation* made) override
    {
        Note(made != nullptr ? "SetOperation" : "SetOperation none");
        game_.SetOperation(made);
        operation = made;
    }
    bool ReloadViaTempFile() override
    {
        Note("ReloadViaTempFile");
        return false;
    }
    void SaveGame(FileStream&) override { Note("SaveGame"); }
    bool LoadGame(FileStream&, GameFileHeader*) override
    {
        Note("LoadGame");
        return false;
    }
    void DeleteEditor() override
    {
        Note("DeleteEditor");
        DeleteAndNull(editor_);
    }
    void CloseEditor(bool) override { Note("CloseEditor"); }
    void StartQuickBattle() override { Note("StartQuickBattle"); }
    bool HostNetworkGame() override
    {
        Note("HostNetworkGame");
        return true;
    }
    void EnterPurchasedBattle() override { Note("EnterPurchasedBattle"); }

    GameSession session;
    FileServices files;
    Battle* battle;
    Operation* operation;

private:
    void Note(const std::string& what) { asked_.push_back(what); }
    GameController& game_;
    ScenarioEditor*& editor_;
    Log& asked_;
};

// The game's own editor makes way for one over a recording host, which the
// test owns.
class EditorHostTest : public PurchaseTest {
protected:
    void TearDown() override
    {
        DropOwnEditor();
        PurchaseTest::TearDown();
    }
    // The test's slot for the editor also holds the game's own until Install.
    void DropOwnEditor()
    {
        if (editor != controller->CurrentEditor())
            DeleteAndNull(editor);
    }
    ScenarioEditor& Install(std::unique_ptr<ScenarioEditor> made)
    {
        DropOwnEditor();
        controller->DeleteEditor();
        editor = made.release();
        // The controls the tests make go into the root, as the screens' do.
        editor->rootPane = new Pane;
        editor->rootPane->Init(nullptr, 0, 0, 0, 0);
        asked.clear();
        return *editor;
    }

    // What the battle library has in force: the recording host while it lives.
    static Battle* InForce() { return GetCurrentParts().CurrentBattle(); }

    Log asked;
};

TEST_F(EditorHostTest, TheScenarioIsSavedThroughTheEditorsGameAndNamedThere)
{
    RecordingHost host(*controller, editor, asked);
    host.files.SetProgramFolder(PString255(scratch.Folder()));
    host.session.scenarioName.AssignView("ancien");
    controller->scenarioName.AssignView("du programme");
    Install(std::make_unique<ScenarioEditor>(host));

    dialogs.answers = {"Elsenborn"};
    editor->SaveScenario();

    EXPECT_EQ(asked, (Log{"SaveGame"}));
    ASSERT_EQ(dialogs.proposed.size(), 1u);
    EXPECT_EQ(dialogs.proposed[0], "ancien");   // no title line: the game's name is offered
    EXPECT_EQ(host.session.scenarioName.View(), "Elsenborn");
    EXPECT_EQ(controller->scenarioName.View(), "du programme");
    EXPECT_TRUE(std::filesystem::exists(ScenarioFile("Elsenborn.vhx")));
    EXPECT_FALSE(editor->IsModified());
    DeleteAndNull(editor);
}

TEST_F(EditorHostTest, ANewBattleOrOperationIsMadeByTheGameAndReplacesTheOldOne)
{
    RecordingHost host(*controller, editor, asked);
    Install(std::make_unique<ScenarioEditor>(host));
    const Battle* before = CurrentBattle();
    ASSERT_NE(before, nullptr);

    editor->NewBattle();

    EXPECT_EQ(asked, (Log{"SetOperation none", "SetBattle none", "CreateBattle", "SetBattle"}));
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(InForce(), CurrentBattle());
    EXPECT_EQ(host.battle, CurrentBattle());
    EXPECT_NE(editor->EditedMap(), nullptr);

    asked.clear();
    editor->NewOperation();

    // The game makes the operation before the battle goes.
    EXPECT_EQ(asked, (Log{"CreateOperation", "SetOperation none", "SetBattle none", "SetOperation"}));
    EXPECT_EQ(CurrentBattle(), nullptr);
    ASSERT_NE(host.operation, nullptr);
    EXPECT_EQ(host.operation, CurrentOperation());
    EXPECT_EQ(editor->EditedMap(), host.operation->map);
    EXPECT_NE(editor->EditedMap(), nullptr);
    DeleteAndNull(editor);
}

// The editor edits what its game has in force, not what the program keeps:
// here an operation of the game's alone, beside the program's battle.
TEST_F(EditorHostTest, TheEditorEditsWhatItsGameHasInForce)
{
    RecordingHost host(*controller, editor, asked);
    host.files.SetProgramFolder(PString255(scratch.Folder()));
    Install(std::make_unique<ScenarioEditor>(host));
    ASSERT_NE(CurrentBattle(), nullptr);
    Operation operation;
    operation.CreateBlank();
    host.battle = nullptr;
    host.operation = &operation;

    EXPECT_EQ(editor->EditedMap(), operation.map);
    dialogs.answers = {"Arnhem"};
    editor->SaveScenario();

    EXPECT_EQ(asked, (Log{"SaveGame"}));
    EXPECT_TRUE(std::filesystem::exists(ScenarioFile("Arnhem.vhy")));
    EXPECT_FALSE(std::filesystem::exists(ScenarioFile("Arnhem.vhx")));
    EXPECT_EQ(CurrentOperation(), nullptr);
    DeleteAndNull(editor);
}

// The editor deletes itself before the game goes on: the host it owns stays
// for the steps that follow, and those read the session of that game.
TEST_F(EditorHostTest, AfterThePurchaseTheEditorsGameGoesOnWithoutIt)
{
    struct Case {
        const char* name;
        int32_t linkType, playerMode;
        bool isHost, secondHalf, otherStillToBuy;
        Log asked;
    };
    const Case cases[] = {
        {"network host", kLinkNetwork, 2, true, false, false, {"DeleteEditor", "HostNetworkGame"}},
        // The other side has bought already: the turn goes over as a first half.
        {"mail, other side bought", kLinkMail, 2, false, true, false, {"DeleteEditor", "HandOverTurn"}},
        {"mail, other side still to buy", kLinkMail, 2, false, true, true,
         {"DeleteEditor", "HandOverTurn, second half"}},
        {"one machine, other side still to buy", kLinkSameMachine, 2, true, false, true,
         {"DeleteEditor", "HandOverTurn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log owned;
        auto made = std::make_unique<RecordingHost>(*controller, editor, owned);
        RecordingHost& host = *made;   // the editor's until it is gone
        host.session.linkType = c.linkType;
        host.session.playerMode = c.playerMode;
        host.session.isHost = c.isHost;
        host.session.secondHalf = c.secondHalf;
        host.session.localSide = 1;
        Install(std::make_unique<ScenarioEditor>(std::move(made)));
        Battle* battle = CurrentBattle();
        battle->purchasePoints[1] = 300;
        battle->forceType[1] = 1;
        battle->stillToPurchase[0] = c.otherStillToBuy;
        battle->stillToPurchase[1] = false;
        Choose(1, 2, 2, 0);  // British
        editor->purchaseOnly = true;
        editor->BuyEntry(Entry(kUnitKindInfantry, kRifleTeamMg, false), 0, false);
        ASSERT_TRUE(editor->CheckPurchasePoints());
        owned.clear();

        editor->EndPurchase();

        EXPECT_EQ(editor, nullptr);
        EXPECT_EQ(owned, c.asked);
    }
}

}  // namespace
}  // namespace editortest
