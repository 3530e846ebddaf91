// What the editor asks of the game it was made for: its files, the battle it
// installs, and the steps after the purchase, asked of that game even once
// the editor is gone.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_host.h"
#include "purchase_fixture.h"

namespace editortest {
namespace {

// A game that writes down what the editor asks of it. It has its own session
// and files, and takes over the battle and operation in force; those it is
// given also go where the units look for them, as the game's own would.
class RecordingHost final : public EditorHost {
public:
    explicit RecordingHost(Log& asked)
        : battle(dynamic_cast<Battle*>(gBattle)), operation(dynamic_cast<Operation*>(gOperation)), asked_(asked)
    {
    }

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
        Battle* before = battle;
        gBattle = battle = made;
        return before;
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
        if (gBattle != made) {
            DeleteAndNull(gBattle);
            gBattle = made;
        }
        battle = made;
    }
    void SetOperation(Operation* made) override
    {
        Note(made != nullptr ? "SetOperation" : "SetOperation none");
        if (gOperation != made) {
            DeleteAndNull(gOperation);
            gOperation = made;
        }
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
        DeleteAndNull(gScenarioEditor);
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
    Log& asked_;
};

// The game's own editor makes way for one over a recording host.
class EditorHostTest : public PurchaseTest {
protected:
    ScenarioEditor& Install(std::unique_ptr<ScenarioEditor> made)
    {
        DeleteAndNull(gScenarioEditor);
        editor = made.release();
        gScenarioEditor = editor;
        // The controls the tests make go into the root, as the screens' do.
        editor->rootPane = new Pane;
        editor->rootPane->Init(nullptr, 0, 0, 0, 0);
        asked.clear();
        return *editor;
    }

    Log asked;
};

TEST_F(EditorHostTest, TheScenarioIsSavedThroughTheEditorsGameAndNamedThere)
{
    RecordingHost host(asked);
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
    EXPECT_TRUE(std::filesystem::exists(SavedGame("Elsenborn.vhx")));
    EXPECT_FALSE(editor->IsModified());
    DeleteAndNull(gScenarioEditor);
}

TEST_F(EditorHostTest, ANewBattleOrOperationIsMadeByTheGameAndReplacesTheOldOne)
{
    RecordingHost host(asked);
    Install(std::make_unique<ScenarioEditor>(host));
    const Battle* before = CurrentBattle();
    ASSERT_NE(before, nullptr);

    editor->NewBattle();

    EXPECT_EQ(asked, (Log{"SetOperation none", "SetBattle none", "CreateBattle", "SetBattle"}));
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentBattle(), gBattle);
    EXPECT_EQ(host.battle, gBattle);
    EXPECT_NE(editor->EditedMap(), nullptr);

    asked.clear();
    editor->NewOperation();

    // The game makes the operation before the battle goes.
    EXPECT_EQ(asked, (Log{"CreateOperation", "SetOperation none", "SetBattle none", "SetOperation"}));
    EXPECT_EQ(gBattle, nullptr);
    ASSERT_NE(host.operation, nullptr);
    EXPECT_EQ(host.operation, gOperation);
    EXPECT_EQ(editor->EditedMap(), host.operation->map);
    EXPECT_NE(editor->EditedMap(), nullptr);
    DeleteAndNull(gScenarioEditor);
}

// The editor edits what its game has in force, not what the program keeps:
// here an operation of the game's alone, beside the program's battle.
TEST_F(EditorHostTest, TheEditorEditsWhatItsGameHasInForce)
{
    RecordingHost host(asked);
    host.files.SetProgramFolder(PString255(scratch.Folder()));
    Install(std::make_unique<ScenarioEditor>(host));
    ASSERT_NE(gBattle, nullptr);
    Operation operation;
    operation.CreateBlank();
    host.battle = nullptr;
    host.operation = &operation;

    EXPECT_EQ(editor->EditedMap(), operation.map);
    dialogs.answers = {"Arnhem"};
    editor->SaveScenario();

    EXPECT_EQ(asked, (Log{"SaveGame"}));
    EXPECT_TRUE(std::filesystem::exists(SavedGame("Arnhem.vhy")));
    EXPECT_FALSE(std::filesystem::exists(SavedGame("Arnhem.vhx")));
    EXPECT_EQ(gOperation, nullptr);
    DeleteAndNull(gScenarioEditor);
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
        auto made = std::make_unique<RecordingHost>(owned);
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

        EXPECT_EQ(gScenarioEditor, nullptr);
        editor = nullptr;
        EXPECT_EQ(owned, c.asked);
    }
}

}  // namespace
}  // namespace editortest
