// Every kind of message box as the player meets it: its lines, its buttons,
// what each button sends, and the screen it leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/message_box.h"
#include "program_fixture.h"

using namespace e2e;

namespace {

constexpr int32_t kKindCount = 25;

}  // namespace

class MessageBoxes : public ProgramTest {
protected:
    // The battle screen open, with the editor behind it, so that every box
    // has someone to answer.
    FakeBattle* StartOnTheBattleScreen()
    {
        Start();
        FakeBattle* battle = AddBattle();
        battle->controlPanel = true;
        battle->handicap = 5050;
        gScenarioEditor = new FakeEditor(log);
        controller->localSide = 0;
        controller->playerMode = 1;
        controller->linkType = kLinkSameMachine;
        return battle;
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
};

TEST_F(MessageBoxes, EachKindShowsItsTextsAndButtonsAndSendsItsCommands)
{
    // What each answer does, seen from outside. The surrender state of the
    // local side is set first so that its change shows.
    struct Effect {
        int32_t surrenderBefore;
        std::function<void(FakeBattle*)> check;
    };
    auto steps = [this](Log expected) {
        return [this, expected](FakeBattle*) {
            EXPECT_EQ(Steps(), expected);
            EXPECT_FALSE(app->IsQuitting());
        };
    };
    auto surrender = [this](int32_t state) {
        return [this, state](FakeBattle* battle) {
            ASSERT_NE(battle, nullptr);
            EXPECT_EQ(battle->surrender[0], state);
            EXPECT_TRUE(Steps().empty());
        };
    };
    auto quits = [this](FakeBattle*) { EXPECT_TRUE(app->IsQuitting()); };
    std::map<int32_t, Effect> effects = {
        {82, {0, [this](FakeBattle*) {
                  EXPECT_EQ(Steps(), (Log{"~battle"}));
                  EXPECT_TRUE(Front().HasFrontEnd());
                  EXPECT_EQ(HelpText(), "ECRAN PRINCIPAL");
              }}},
        {84, {0, steps({})}},
        {80, {0, quits}},
        {81, {0, [this](FakeBattle*) {
                  EXPECT_TRUE(app->IsQuitting());
                  EXPECT_TRUE(SoundPlayed(GameController::kQuitSound));
              }}},
        {86, {0, steps({"EndBySurrender 0"})}},
        {87, {2, surrender(0)}},
        {88, {0, surrender(1)}},
        {89, {1, surrender(0)}},
        {17, {0, steps({"battle command 17"})}},
        {18, {0, steps({"battle command 18"})}},
        // No save panel is open: nothing can be written, and the view comes back.
        {78, {0, steps({"SetSceneState 2"})}},
        {83, {0, steps({})}},
    };
    for (int32_t command = 109; command <= 116; ++command)
        effects[command] = {0, steps({"editor command " + std::to_string(command)})};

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
        for (size_t answer = 0; answer < commands.size(); ++answer) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", " + captions[answer]);
            FakeBattle* battle = StartOnTheBattleScreen();
            int32_t command = commands[answer];
            ASSERT_TRUE(effects.count(command)) << command;
            battle->surrender[0] = effects[command].surrenderBefore;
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
            log.clear();
            Click(buttons[answer]);
            EXPECT_EQ(Box(), nullptr);
            if (!app->IsQuitting()) {
                EXPECT_EQ(controller->screenMode, kScreenModeOrders);
                EXPECT_EQ(app->TopModalPane(), nullptr);
            }
            effects[command].check(gBattle != nullptr ? battle : nullptr);
        }
    }
}

TEST_F(MessageBoxes, NonOnAConfirmationRestoresTheScreenItCameFrom)
{
    Start();
    // An editor open over the menu makes the quit key ask.
    gScenarioEditor = new FakeEditor(log);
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
    Start();
    FakeBattle* battle = AddBattle();
    battle->controlPanel = true;
    controller->SetScreenMode(kScreenModePlayback);
    Key(MessageKind::kAltCharacter, 'q');
    ASSERT_NE(Box(), nullptr);
    EXPECT_FALSE(battle->panelEnabled);
    Click(ButtonFor(Box(), kCommandNothing));
    EXPECT_EQ(controller->screenMode, kScreenModePlayback);
    EXPECT_TRUE(battle->panelEnabled);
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
    AddBattle();
    std::filesystem::create_directories(folder / "Saved Games");
    ScratchFolder::WriteFile(folder / "Saved Games" / "Caen.vhx", {1});
    controller->title.AssignCString("Falaise");
    controller->OpenSaveNamePanel(false);
    Drain();
    Pane* panel = Front().SavePanel();
    ASSERT_NE(panel, nullptr);
    // The field holds the title; Enter presses OK.
    for (int i = 0; i < 7; ++i)
        Key(MessageKind::kCharacter, '\b');
    Type("Caen\r");
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Texts(Box()), (std::vector<std::string>{Text(333)}));
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_EQ(ScratchFolder::ReadFile(folder / "Saved Games" / "Caen.vhx").size(), 1u);

    // "NON": the panel again, its name kept.
    Click(ButtonFor(Box(), kCommandSaveAgain));
    EXPECT_EQ(Box(), nullptr);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(app->TopModalPane(), panel);

    // "OUI": written, and the panel closes.
    Type("\r");
    log.clear();
    Click(ButtonFor(Box(), kCommandSaveWrite));
    EXPECT_EQ(Steps(), (Log{"SetSceneState 2"}));
    EXPECT_EQ(Front().SavePanel(), nullptr);
    EXPECT_GT(ScratchFolder::ReadFile(folder / "Saved Games" / "Caen.vhx").size(), 1u);
    EXPECT_EQ(controller->title.View(), "Caen");
}
