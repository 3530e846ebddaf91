// A game of two players at one machine, saved in the middle of a battle
// (Alt-S) and loaded again after the program was started anew: the battle
// screen shows the same figures before the save and after the load. The
// battle is a shipped one whose flags each side sees held otherwise, both
// sides' orders come from the computer's plan as a player's would, and it is
// saved on either side of a hand-over.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ai/opponent_turn.h"
#include "ai/unit_ai.h"
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "view/battle_strip.h"
#include "battle/objective_point.h"
#include "controller/message_box_panel.h"
#include "opening_view.h"
#include "scenario_walk.h"
#include "ui/text_field.h"
#include "units/unit.h"
#include "view/battle_panel.h"
#include "view/game_battle_view.h"

using namespace e2e;

namespace {

constexpr int32_t kStripHeight = 90;
// The battle's own briefing key (Alt-B) shows the briefing with this
// command on its button.
constexpr int32_t kBriefingContinue = 74;
constexpr const char* kPasswords[2] = {"Rommel", "Monty"};

// Everything the strip and its panel show, as numbers, and the strip's
// pixels as drawn.
struct Figures {
    int32_t localSide = -1;
    int32_t turn = 0;
    int32_t lastTurn = 0;
    bool over = false;
    int32_t victory[2] = {};
    int32_t strength[2] = {};
    int32_t uncertainty = 0;
    std::vector<int32_t> flags;   // per flag: contested, else its holder
    std::vector<uint32_t> strip;

    std::string Text() const
    {
        std::string s = "side " + std::to_string(localSide) + " turn " + std::to_string(turn) + "/" +
                        std::to_string(lastTurn) + (over ? " over" : "") + " victory " + std::to_string(victory[0]) +
                        "%/" + std::to_string(victory[1]) + "% strength " + std::to_string(strength[0]) + "%/" +
                        std::to_string(strength[1]) + "% uncertainty " + std::to_string(uncertainty) + " flags";
        for (int32_t f : flags)
            s += " " + (f < 0 ? std::string("contested") : std::to_string(f));
        return s;
    }
};

}  // namespace

class HotSeatSave : public ScenarioWalkTest {
protected:
    void SetUp() override
    {
        ScenarioWalkTest::SetUp();
        InstallOpponent();
        // The units aim and fire as in the game program, so that the saved
        // turns carry losses.
        InstallUnitAiHooks();
        SetBattleView(&view);
    }
    void TearDown() override
    {
        ScenarioWalkTest::TearDown();
        SetBattleView(nullptr);
        SetUnitAiHooks(nullptr);
    }

    // The battle's row of the list named so, or the only battle when no name
    // is given (the quick battle's row is the first), played.
    void PlayBattleNamed(const std::string& name)
    {
        Click(MenuButton(kCommandSelectionScreen));
        ScenarioList* list = List();
        ASSERT_NE(list, nullptr);
        int32_t row = -1;
        for (int32_t file = 0; file < list->FileCount(ScenarioList::kBattles); ++file) {
            PString255 text, details;
            list->RowTexts(ScenarioList::kBattles, file, text, details);
            if (text.View() == name || (name.empty() && list->FileCount(ScenarioList::kBattles) == 1))
                row = file + 1;
        }
        ASSERT_GT(row, 0) << name;
        const Rect bounds = list->GetScreenBounds();
        PostClick({bounds.left + 30, bounds.top + 65 + row * ScenarioList::kRowHeight + 5});
        Drain();
        ASSERT_EQ(list->SelectedRow(ScenarioList::kBattles), row);
        Click(MenuButton(kCommandPlayChosen));
    }

    // The shipped battle, a side chosen first, two players at this machine,
    // up to that side's password.
    void OpenHotSeat(const std::string& name, int32_t firstSide)
    {
        std::filesystem::remove_all(folder / "Saved Games");
        ShipScenarioFile(name + ".vhx");
        Start();
        PlayBattleNamed("");
        if (Briefing() != nullptr)
            Click(ButtonFor(Root(), kCommandGeneralBriefingDone));
        ASSERT_NE(Flow().UncertaintyChoice(), nullptr);
        Click(ButtonFor(Root(), firstSide));
        RadioGroup* boxes = Flow().ConnectionChoice();
        ASSERT_NE(boxes, nullptr);
        Click(boxes->GetAs<CheckBox>(1));
        Click(ButtonFor(Root(), kCommandConnectionChosen));
        ASSERT_EQ(controller->playerMode, 2);
        ASSERT_EQ(controller->linkType, kLinkSameMachine);
        if (Briefing() != nullptr)
            Click(ButtonFor(Root(), kCommandSideBriefingDone));
    }

    // The game saved under its title by Alt-S and its panel's button.
    void SaveByAltS()
    {
        Key(MessageKind::kAltCharacter, 's');
        ASSERT_NE(Front().SavePanel(), nullptr);
        PString255 proposed;
        Front().SaveNameField()->GetText(proposed);
        savedName = std::string(proposed.View());
        Click(ButtonFor(Front().SavePanel(), kCommandSaveAsked));
        ASSERT_EQ(Front().SavePanel(), nullptr);
        Settle();
    }

    // The program quit and started anew, the saved game alone in the list,
    // loaded, its connection kept and the password of the side on the move
    // given.
    void QuitAndLoad()
    {
        app.reset();
        std::filesystem::remove_all(folder / "Scenarios");
        Start();
        PlayBattleNamed(savedName);
        // A game saved in its deployment still opens with its briefings.
        if (Briefing() != nullptr)
            Click(ButtonFor(Root(), kCommandGeneralBriefingDone));
        ASSERT_NE(Flow().ConnectionChoice(), nullptr);
        Click(ButtonFor(Root(), kCommandConnectionChosen));
        if (Briefing() != nullptr)
            Click(ButtonFor(Root(), kCommandSideBriefingDone));
        ASSERT_NE(Flow().PasswordField(), nullptr);
        ASSERT_TRUE(controller->localSide == 0 || controller->localSide == 1);
        Type(std::string(kPasswords[controller->localSide]) + "\r");
        Settle();
    }

    void Settle()
    {
        MoveAway();
        for (int32_t i = 0; i < 4; ++i)
            Drain();
    }

    Battle* TheBattle() { return CurrentBattle(); }

    // One step of the game as the players go on: a password, the orders of
    // the side on the move (planned by the computer) and GO, or the replay
    // skipped to its end.
    void Step()
    {
        Battle* battle = TheBattle();
        ASSERT_NE(battle, nullptr);
        if (Flow().PasswordField() != nullptr) {
            Type(std::string(kPasswords[controller->localSide]) + "\r");
        } else if (Briefing() != nullptr) {
            // The briefing the battle shows the second player: its button
            // goes back to the battle.
            BitmapButton* done = nullptr;
            for (int32_t command : {kBriefingContinue, static_cast<int32_t>(kCommandSideBriefingDone),
                                     static_cast<int32_t>(kCommandGeneralBriefingDone)})
                if (done == nullptr)
                    done = ButtonFor(Root(), command);
            ASSERT_NE(done, nullptr);
            Click(done);
        } else if (Pane* box = Front().MessageBoxPane()) {
            // A notice's OK, or the NON of a question.
            MessageBoxButton* last = nullptr;
            for (int32_t i = 0; i < box->ChildCount(); ++i)
                if (auto* button = dynamic_cast<MessageBoxButton*>(box->ChildAtIndex(i)))
                    last = button;
            ASSERT_NE(last, nullptr);
            Click(last);
        } else if (controller->screenMode == kScreenModePlayback) {
            for (int32_t i = 0; i < 8 && !BattleScreenOf(*battle).endTurnPane->IsEnabled(); ++i)
                Click(ButtonFor(BattleScreenOf(*battle).playbackPane, kBattleCommandStepForward));
            ASSERT_TRUE(BattleScreenOf(*battle).endTurnPane->IsEnabled());
            Click(ButtonFor(BattleScreenOf(*battle).endTurnPane, kBattleCommandEndTurn));
        } else {
            ASSERT_TRUE(BattleScreenOf(*battle).goPane->IsVisible());
            if (!battle->IsInSetupPhase())
                GetBattleOpponentHooks().OpponentTurn(*battle, controller->localSide);
            Click(ButtonFor(BattleScreenOf(*battle).goPane, kBattleCommandGo));
        }
        Settle();
    }

    // The orders screen of a side, nothing over it.
    bool AtOrders()
    {
        Battle* battle = TheBattle();
        return battle != nullptr && Flow().PasswordField() == nullptr && Front().MessageBoxPane() == nullptr &&
               controller->screenMode == kScreenModeOrders && BattleScreenOf(*battle).goPane != nullptr &&
               BattleScreenOf(*battle).goPane->IsVisible() && view.IsBattleViewVisible();
    }

    Figures Capture()
    {
        Settle();
        Battle* battle = TheBattle();
        Figures f;
        f.localSide = controller->localSide;
        f.turn = battle->turn;
        f.lastTurn = battle->lastTurn;
        f.over = battle->IsOver();
        auto* panel = dynamic_cast<BattlePanel*>(BattleScreenOf(*battle).battlePanel);
        EXPECT_NE(panel, nullptr);
        for (int32_t side = 0; side < 2; ++side) {
            f.victory[side] = panel != nullptr ? static_cast<int32_t>(panel->VictoryBalance(side)) : -1;
            f.strength[side] = static_cast<int32_t>(battle->remainingStrength[side] * 100.0f);
        }
        f.uncertainty = controller->options[kOptionUncertainty];
        for (int32_t i = 0; i < battle->objectives.Count(); ++i) {
            const auto* point = dynamic_cast<ObjectivePoint*>(battle->objectives.Get(i));
            f.flags.push_back(point->contested ? -1 : point->holder);
        }
        const platform::Size size = backend->ScreenSize();
        const std::vector<uint32_t>& screen = backend->Screen();
        f.strip.assign(screen.end() - static_cast<std::ptrdiff_t>(size.width) * kStripHeight, screen.end());
        return f;
    }

    // The panel's victory figures are the side at the machine's own, worked
    // out from the battle as it stands (which the panel then shows).
    void ExpectFreshFigures(const Figures& shown)
    {
        float balance[2] = {};
        TheBattle()->ComputeVictoryBalance(true, &balance[0], &balance[1]);
        for (int32_t side = 0; side < 2; ++side)
            EXPECT_EQ(shown.victory[side], static_cast<int32_t>(balance[side] * 100.0f + 0.5f)) << side;
    }

    GameBattleView view;
    RealBattle real_;
    std::string savedName;
};

// The Champs battle's flags look held to the Allied side and contested to the
// German, so the victory figures hang on who sits at the machine. The Allied
// player sits down first; the game is saved and loaded in the German
// deployment after the hand-over, then, going on from each load (a load gives
// the first orders to the side it was saved for), in the German and then the
// Allied orders of turn 3, each after a hand-over, and in the Allied orders
// that open turn 4 after the playback. Each time the strip and its panel show
// after the load what they showed before the save, and both are what the
// side at the machine sees.
TEST_F(HotSeatSave, TheStripShowsTheSameFiguresAfterTheLoad)
{
    struct Case {
        int32_t turn;
        int32_t side;   // on the move when saved
        bool deployment;
    };
    const Case cases[] = {{1, 0, true}, {3, 0, false}, {3, 1, false}, {4, 1, false}};
    OpenHotSeat("Champs", kCommandPlayAllied);
    bool alliedFlagsSeen = false;
    for (const Case& c : cases) {
        SCOPED_TRACE("turn " + std::to_string(c.turn) + " side " + std::to_string(c.side) +
                     (c.deployment ? " deployment" : ""));
        auto reached = [&] {
            return AtOrders() && TheBattle()->turn == c.turn && controller->localSide == c.side &&
                   TheBattle()->IsInSetupPhase() == c.deployment;
        };
        for (int32_t step = 0; step < 60 && !reached(); ++step) {
            Step();
            ASSERT_FALSE(HasFatalFailure());
        }
        ASSERT_TRUE(reached());
        // The second player's first look after the hand-over is at the
        // side's own units.
        if (c.deployment) {
            const OwnUnitsSeen units = CountOwnUnitsSeen(*TheBattle(), c.side, backend->ScreenSize(), kStripHeight);
            EXPECT_GT(units.readable, 0) << units.seen << " of " << units.own << " own units seen";
        }
        const Figures before = Capture();
        // The strip drawn, not a cleared band.
        EXPECT_GT(std::set<uint32_t>(before.strip.begin(), before.strip.end()).size(), 50u);
        alliedFlagsSeen = alliedFlagsSeen || before.victory[1] > 0;
        SaveByAltS();
        ExpectFreshFigures(before);
        QuitAndLoad();
        ASSERT_TRUE(AtOrders());
        const Figures after = Capture();
        EXPECT_EQ(after.Text(), before.Text());
        EXPECT_TRUE(after.strip == before.strip) << "the strip is drawn otherwise after the load";
        ExpectFreshFigures(after);
    }
    EXPECT_TRUE(alliedFlagsSeen);
}
