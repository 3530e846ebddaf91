// Every kind of message box as the player meets it: its lines, its buttons,
// what each button sends, and the screen it leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "editor/scenario_editor.h"
#include "game/message_box.h"
#include "object_serial.h"
#include "program_fixture.h"
#include "view/battle_strip.h"

using namespace e2e;

namespace {

constexpr int32_t kKindCount = 25;

}  // namespace

class MessageBoxes : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        SetBattleView(&view);
        SetFileDialogService(&dialogs);
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        SetFileDialogService(nullptr);
        SetBattleView(nullptr);
    }

    // The battle screen of a game against the computer open, so that every
    // box of the battle has someone to answer.
    Battle& StartOnTheBattleScreen()
    {
        Start();
        controller->localSide = 0;
        controller->playerMode = 1;
        controller->linkType = kLinkSameMachine;
        Battle& battle = NewBattle();
        battle.handicap = 5050;
        battle.OpenBattleScreen(false, true);
        EXPECT_TRUE(battle.HasControlPanel());
        view.log.clear();
        return battle;
    }
    // The editor open from the main menu, for the boxes that guard its
    // commands.
    void StartInTheEditor()
    {
        Start();
        controller->Command(kCommandEditor);
        Drain();
        ASSERT_NE(CurrentEditor(), nullptr);
        CurrentBattle()->title.AssignCString("Caen");
        dialogs.asked.clear();
    }
    Pane* Box() { return Front().MessageBoxPane(); }
    std::vector<BitmapButton*> Buttons()
    {
        std::vector<BitmapButton*> buttons;
        for (int32_t i = 0; i < Box()->ChildCount(); ++i)
            if (auto* button = dynamic_cast<BitmapButton*>(Box()->ChildAtIndex(i)))
                buttons.push_back(button);
        return buttons;
    }

    gametest::ScreenRecordingView view;
    gametest::CancelledFileDialogs dialogs;
};

TEST_F(MessageBoxes, EachKindShowsItsTextsAndButtonsAndSendsItsCommands)
{
    // What each answer does, seen from outside. The surrender state of the
    // local side is set first so that its change shows. The battle is null
    // once the answer took it away.
    struct Effect {
        int32_t surrenderBefore;
        std::function<void(Battle*)> check;
    };
    auto nothing = [this](Battle* battle) {
        ASSERT_NE(battle, nullptr);
        EXPECT_TRUE(battle->HasControlPanel());
        EXPECT_TRUE(battle->IsInSetupPhase());
        EXPECT_FALSE(battle->IsOver());
        EXPECT_TRUE(view.log.empty());
        EXPECT_FALSE(app->IsQuitting());
    };
    auto surrender = [](int32_t state) {
        return [state](Battle* battle) {
            ASSERT_NE(battle, nullptr);
            EXPECT_EQ(battle->EndState(0), state);
            EXPECT_FALSE(battle->IsOver());
        };
    };
    // The battle's GO: its set-up is over.
    auto go = [](Battle* battle) {
        ASSERT_NE(battle, nullptr);
        EXPECT_FALSE(battle->IsInSetupPhase());
    };
    auto quits = [this](Battle*) { EXPECT_TRUE(app->IsQuitting()); };
    // The editor's commands: what it asked of the file chooser, whether it
    // is still open, whether the battle it had was replaced, and whether it
    // now holds an operation.
    auto editor = [this](Log asked, bool open, bool replaced, bool operation) {
        return [this, asked, open, replaced, operation](Battle*) {
            EXPECT_EQ(dialogs.asked, asked);
            EXPECT_EQ(CurrentEditor() != nullptr, open);
            EXPECT_EQ(Front().HasFrontEnd(), !open);
            if (open) {
                Battle* battle = CurrentBattle();
                EXPECT_EQ(battle == nullptr || battle->title.View() != "Caen", replaced);
                EXPECT_EQ(CurrentOperation() != nullptr, operation);
            }
        };
    };
    std::map<int32_t, Effect> effects = {
        {82, {0, [this](Battle* battle) {
                  EXPECT_EQ(battle, nullptr);
                  EXPECT_TRUE(Front().HasFrontEnd());
                  EXPECT_EQ(HelpText(), "ECRAN PRINCIPAL");
              }}},
        {84, {0, nothing}},
        {80, {0, quits}},
        {81, {0, [this](Battle*) {
                  EXPECT_TRUE(app->IsQuitting());
                  EXPECT_TRUE(SoundPlayed(GameController::kQuitSound));
              }}},
        {86, {0, [](Battle* battle) {
                  ASSERT_NE(battle, nullptr);
                  EXPECT_EQ(battle->EndState(0), kEndStateSurrendered);
                  EXPECT_TRUE(battle->IsOver());
              }}},
        {87, {2, surrender(0)}},
        {88, {0, surrender(1)}},
        {89, {1, surrender(0)}},
        {17, {0, go}},
        {18, {0, go}},
        // No save panel is open: nothing can be written, and the view comes back.
        {78, {0, [this](Battle* battle) {
                  ASSERT_NE(battle, nullptr);
                  EXPECT_EQ(view.log, (Log{"scene 2"}));
              }}},
        {83, {0, nothing}},
        // Each question's "OUI" saves first; the save is cancelled and the
        // unchanged battle goes on to what was asked.
        {109, {0, editor({"save"}, false, false, false)}},
        {110, {0, editor({}, false, false, false)}},
        {111, {0, editor({"save"}, true, true, false)}},
        {112, {0, editor({}, true, true, false)}},
        {113, {0, editor({"save"}, true, true, true)}},
        {114, {0, editor({}, true, true, true)}},
        {115, {0, editor({"save", "open"}, true, false, false)}},
        {116, {0, editor({"open"}, true, false, false)}},
    };

    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        MessageBoxTexts texts;
        if (!MessageBoxKindTexts(kind, 5050, texts)) {
            // Kind 6 shows nothing.
            StartOnTheBattleScreen();
            controller->ShowMessageBox(kind);
            Drain();
            EXPECT_EQ(Box(), nullptr) << kind;
            EXPECT_EQ(controller->screenMode, kScreenModeOrders);
            continue;
        }
        std::vector<int32_t> commands = {texts.firstCommand};
        std::vector<std::string> captions = {"OK"};
        if (texts.secondCommand >= 0) {
            commands.push_back(texts.secondCommand);
            captions = {"OUI", "NON"};
        }
        const bool editorBox = texts.firstCommand >= 109 && texts.firstCommand <= 116;
        for (size_t answer = 0; answer < commands.size(); ++answer) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", " + captions[answer]);
            int32_t command = commands[answer];
            ASSERT_TRUE(effects.count(command)) << command;
            if (editorBox) {
                StartInTheEditor();
            } else {
                Battle& battle = StartOnTheBattleScreen();
                battle.SetEndState(0, effects[command].surrenderBefore);
            }
            controller->ShowMessageBox(kind);
            Drain();
            ASSERT_NE(Box(), nullptr);
            EXPECT_EQ(app->TopModalPane(), Box());
            std::vector<std::string> lines = {std::string(texts.line1.View())};
            if (texts.line2.Length() > 0)
                lines.emplace_back(texts.line2.View());
            EXPECT_EQ(Texts(Box()), lines);
            std::vector<BitmapButton*> buttons = Buttons();
            ASSERT_EQ(buttons.size(), commands.size());
            for (size_t i = 0; i < buttons.size(); ++i) {
                EXPECT_EQ(buttons[i]->HelpText()->View(), captions[i]);
                EXPECT_EQ(buttons[i]->CommandNumber(), commands[i]);
            }
            Click(buttons[answer]);
            EXPECT_EQ(Box(), nullptr);
            if (!app->IsQuitting()) {
                EXPECT_EQ(controller->screenMode, kScreenModeOrders);
                EXPECT_EQ(app->TopModalPane(), nullptr);
            }
            effects[command].check(CurrentBattle());
        }
    }
}

TEST_F(MessageBoxes, NonOnAConfirmationRestoresTheScreenItCameFrom)
{
    // In the editor the quit key asks.
    StartInTheEditor();
    MoveAway();
    const platform::Surface16 before = backend->FrontSurface();
    Key(MessageKind::kAltCharacter, 'q');
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Texts(Box()), (std::vector<std::string>{Text(321)}));
    EXPECT_EQ(controller->screenMode, kScreenModeMessageBox);
    EXPECT_NE(backend->FrontSurface().pixels, before.pixels);
    Click(ButtonFor(Box(), kCommandNothing));
    MoveAway();
    EXPECT_FALSE(app->IsQuitting());
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
    // What the player sees is the menu as it was.
    EXPECT_TRUE(backend->FrontSurface().pixels == before.pixels);
}

TEST_F(MessageBoxes, NonDuringThePlaybackGivesThePanelBack)
{
    Battle& battle = StartOnTheBattleScreen();
    controller->SetScreenMode(kScreenModePlayback);
    Key(MessageKind::kAltCharacter, 'q');
    ASSERT_NE(Box(), nullptr);
    EXPECT_FALSE(BattleScreenOf(battle).screenStrip->IsEnabled());
    Click(ButtonFor(Box(), kCommandNothing));
    EXPECT_EQ(controller->screenMode, kScreenModePlayback);
    EXPECT_TRUE(BattleScreenOf(battle).screenStrip->IsEnabled());
    // "OUI" this time: the sound, then the end.
    Key(MessageKind::kAltCharacter, 'Q');
    uint32_t before = platform::TickCount();
    Click(ButtonFor(Box(), kCommandQuitConfirmed));
    EXPECT_TRUE(app->IsQuitting());
    EXPECT_GE(platform::TickCount() - before, GameController::kQuitSoundWait);
    EXPECT_TRUE(SoundPlayed(GameController::kQuitSound));
    app->RunLoop();
}

TEST_F(MessageBoxes, AnotherGamesFileIsReplacedOnlyAfterTheQuestion)
{
    Start();
    NewBattle();
    std::filesystem::create_directories(folder / "Saved Games");
    ScratchFolder::WriteFile(folder / "Saved Games" / "Caen.vhx", {1});
    controller->title.AssignCString("Falaise");
    controller->OpenSaveNamePanel(false);
    Drain();
    Pane* panel = Front().SavePanel();
    ASSERT_NE(panel, nullptr);
    const uint64_t panelSerial = panel->Serial();
    // The field holds the title; Enter presses OK.
    for (int i = 0; i < 7; ++i)
        Key(MessageKind::kCharacter, '\b');
    Type("Caen\r");
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Texts(Box()), (std::vector<std::string>{Text(333)}));
    ASSERT_EQ(SerialOf(Front().SavePanel()), panelSerial);
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_EQ(ScratchFolder::ReadFile(folder / "Saved Games" / "Caen.vhx").size(), 1u);

    // "NON": the panel again, its name kept.
    Click(ButtonFor(Box(), kCommandSaveAgain));
    EXPECT_EQ(Box(), nullptr);
    ASSERT_EQ(SerialOf(Front().SavePanel()), panelSerial);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(app->TopModalPane(), panel);

    // "OUI": written, and the panel closes.
    Type("\r");
    view.log.clear();
    Click(ButtonFor(Box(), kCommandSaveWrite));
    EXPECT_EQ(view.log, (Log{"scene 2"}));
    EXPECT_EQ(Front().SavePanel(), nullptr);
    EXPECT_GT(ScratchFolder::ReadFile(folder / "Saved Games" / "Caen.vhx").size(), 1u);
    EXPECT_EQ(controller->title.View(), "Caen");
}
