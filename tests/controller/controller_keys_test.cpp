// The keys of the battle screen that the controller takes for the options,
// and the order in which it hands keys on.
#include <gtest/gtest.h>

#include "game/message_box.h"
#include "ui/bitmap_button.h"

#include <string>
#include <vector>

#include "editor/scenario_editor.h"
#include "controller/played_game_fixture.h"
#include "platform/codepage.h"
#include "shell/pane.h"
#include "units/unit.h"
#include "units/unit_factory.h"
#include "view/battle_strip.h"

using namespace gametest;

namespace {

// Turns expected text from this source's UTF-8 into code page 1252, the form in which the messages
// are compared. An accented letter takes one byte there, so é is the single byte \351 that the
// camera test writes out itself.
std::string MessageText(const char* utf8)
{
    return platform::Utf8ToCp1252(utf8);
}

}  // namespace

// A battle on its screen with a unit of the player selected: a letter that
// reaches the battle's keyboard goes to the unit's orders menu, where the
// view shows it.
class ControllerKeys : public PlayedGameTest {
protected:
    // The base class sets up first, so that the start below finds what it installs.
    void SetUp() override
    {
        PlayedGameTest::SetUp();
        StartWithBattle();
    }
    // Kept apart from SetUp() so that a test can change the subsystems and start again. The battle
    // pointer is then set anew; pointers taken from the earlier start must not be used after that.
    void StartWithBattle()
    {
        Start();
        battle = &AddGameBattle();
        battle->BuildBattlePanel();
        Unit* squad = CreateUnitOfKind(kUnitKindInfantry, 3, 0, 2);
        battle->units.Append(squad);
        battle->selectedUnit = squad;
        // Takes away the calls recorded while the battle was set up, so that a test sees only what
        // its own keys cause.
        view.Take();
    }

    // Set by StartWithBattle(). The editor test later points it at the battle that is in force
    // behind the map screen.
    Battle* battle = nullptr;
};

// Each key is pressed twice, once from 0 and once from 5. The results must be exactly 1 and 0, so
// a toggle that flipped a bit or subtracted from 1 would fail on the 5.
TEST_F(ControllerKeys, ToggleKeysFlipTheirByteAndSayWhatTheyDid)
{
    struct Case {
        uint8_t key;
        int32_t option;
        const char* text;
    };
    const Case cases[] = {
        {'B', kOptionUnitBases, "Affichage des bases"},
        {'M', kOptionThirdMan, "Représentation du troisième membre du GdC"},
        {'R', kOptionHideRoofs, "Dissimulation des toits"},
        {'K', kOptionCameraShake, "Tremblement de la caméra"},
        {'G', kOptionStatusLabels, "Labels de statut"},
        {'D', kOptionDamageTexts, "Textes de dommages détaillés"},
        {'L', kOptionLandmarks, "Affichage des points de repère"},
        {'O', kOptionSeeThroughBuildings, "Transparence des bâtiments occupés"},
        {'J', kOptionOrbit, "Rotation du point de vue"},
        {'F', kOptionVictoryFlags, "Affichage des drapeaux de victoire"},
        {'E', kOptionExitZone, "Affichage de la zone de sortie"},
        {'V', kOptionVehicles, "Affichage des véhicules"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)));
        controller->options[c.option] = 0;
        // Emptied for each key, so that the comparison at the end sees this key's two messages
        // alone, first the one for on and then the one for off.
        view.messages.clear();
        Key(c.key);
        EXPECT_EQ(controller->options[c.option], 1);
        // Any value but 0 counts as on.
        controller->options[c.option] = 5;
        Key(c.key);
        EXPECT_EQ(controller->options[c.option], 0);
        std::vector<std::string> expected = {MessageText(c.text) + " " + MessageText("activé(es)"),
                                             MessageText(c.text) + " " + MessageText("désactivé(es)")};
        EXPECT_EQ(view.messages, expected);
    }
    // The streamed front() is evaluated only when the expectation fails, and then the list has an
    // element; on success it is not called on an empty vector.
    EXPECT_TRUE(view.calls.empty()) << view.calls.front();   // nothing went to the battle's keyboard
}

// The values list what the option holds after each press in turn, beginning from the start value,
// and the texts give the message of the same press. W from 1, for example, must give 2, 0 and 1,
// which shows the step up, the wrap to 0 and the way back.
TEST_F(ControllerKeys, CyclingKeysStepThroughTheirValues)
{
    struct Case {
        uint8_t key;
        int32_t option;
        int8_t start;
        std::vector<int8_t> values;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {'S', kOptionSound, 2, {0, 1, 2},
         {"Sons = désactivé(es)", "Sons = activé(es)", "Sons = activés + ambiants"}},
        {'I', kOptionSmoke, 2, {0, 1, 2},
         {"Qualité de la fumée = Aucune fumée", "Qualité de la fumée = Rapide et compatible",
          "Qualité de la fumée = Haute qualité"}},
        {'W', kOptionWeather, 1, {2, 0, 1},
         {"Représentation Météo/brouillard = Totale", "Représentation Météo/brouillard = Aucune",
          "Représentation Météo/brouillard = Partielle"}},
        {'H', kOptionHorizon, 0, {1, 2, 3, 4, 0},
         {"Horizon = 1000m", "Horizon = 1500m", "Horizon = 2000m", "Horizon = 2500m", "Horizon = illimité"}},
        {'C', kOptionUnitScale, 3, {4, 0, 1},
         {"Echelle = agrandissement +4", "Echelle = réaliste", "Echelle = agrandissement +1"}},
        {'P', kOptionRouteLines, 0, {1, 2, 3, 0},
         {"Afficher tous les itinéraires", "Afficher toutes les lignes de tir",
          "Afficher itinéraires ET lignes de tir", "N'afficher ni l'un ni l'autre"}},
        {'T', kOptionTrees, 2, {3, 0, 1, 2},
         {"Représentation des arbres = Totale ", "Représentation des arbres = Aucune",
          "Représentation des arbres = clairsemée ", "Représentation des arbres = modérée "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)));
        controller->options[c.option] = c.start;
        view.messages.clear();
        std::vector<std::string> expected;
        // The option is not reset between presses, so each press starts from the value the one
        // before left. One wrong step therefore also upsets the presses after it.
        for (size_t i = 0; i < c.values.size(); ++i) {
            Key(c.key);
            EXPECT_EQ(controller->options[c.option], c.values[i]) << "press " << i + 1;
            expected.push_back(MessageText(c.texts[i]));
        }
        EXPECT_EQ(view.messages, expected);
    }
}

// Some options have an effect beyond their value. S must reach the sound manager and the battle
// without touching the view, while H must mark the view dirty, as the horizon changes what is
// drawn.
TEST_F(ControllerKeys, SoundKeyAppliesTheOptionAndTheHorizonKeyRebuildsTheView)
{
    // Set before the second start, because the subsystems look at this flag when they are asked to
    // create the sound manager. The start made by SetUp() had none.
    subsystems.withSound = true;
    StartWithBattle();
    controller->options[kOptionSound] = 1;
    Key('S');
    // Sounds with the ambience: the battle's ambient stream starts.
    EXPECT_EQ(controller->options[kOptionSound], 2);
    EXPECT_NE(battle->ambientSound, nullptr);
    // Also empties the record, so that the next check sees the calls of H alone.
    EXPECT_TRUE(view.Take().empty());
    Key('H');
    EXPECT_EQ(view.Take(), (Calls{"MarkViewDirty"}));
}

// Z lowers the angle by one and A raises it, within -10 to 2. Twelve presses are enough even from
// the top, since 2 - 12 = -10; from a lower start the surplus presses run into the limit and must
// change nothing.
TEST_F(ControllerKeys, CameraAngleStopsAtItsLimits)
{
    for (int i = 0; i < 12; ++i)
        Key('Z');
    EXPECT_EQ(controller->options[kOptionCameraAngle], -10);
    EXPECT_EQ(view.messages.back(), MessageText("Angle de caméra = -10"));
    // Placed on the upper limit, where A has no effect and a single Z gives 1.
    controller->options[kOptionCameraAngle] = 2;
    Key('A');
    EXPECT_EQ(controller->options[kOptionCameraAngle], 2);
    Key('Z');
    EXPECT_EQ(controller->options[kOptionCameraAngle], 1);
    EXPECT_EQ(view.messages.back(), "Angle de cam\351ra = 1");
}

// The only steps are between 1, 2, 4 and 8. The message comes even when the value stays as it was:
// ] at 8 still shows "Zoom = x8", and a stray 3 shows "Zoom = x3".
TEST_F(ControllerKeys, ZoomDoublesAndHalvesWithinOneToEight)
{
    struct Case {
        uint8_t key;
        int8_t from;
        int8_t to;
    };
    const Case cases[] = {
        {']', 1, 2}, {']', 2, 4}, {']', 4, 8}, {']', 8, 8},
        {'[', 8, 4}, {'[', 4, 2}, {'[', 2, 1}, {'[', 1, 1},
        // A value no key makes is left alone.
        {'[', 3, 3}, {']', 3, 3}, {']', 0, 0},
    };
    for (const Case& c : cases) {
        controller->options[kOptionZoom] = c.from;
        Key(c.key);
        // The cast makes the stream print a number, as an int8_t would come out as a character.
        // The key is left uncast for just that reason.
        EXPECT_EQ(controller->options[kOptionZoom], c.to) << c.key << " from " << int(c.from);
        EXPECT_EQ(view.messages.back(), "Zoom = x" + std::to_string(c.to));
    }
}

// The gamma is 2 after the start, so five presses give 3, 4, 0, 1 and 2. The level names are
// listed in the order of the presses, not by value: the first one belongs to 3.
TEST_F(ControllerKeys, AltGStepsTheGammaAndAppliesIt)
{
    const char* levels[] = {"Haut", "Très haut", "Très bas", "Bas", "Moyen"};
    for (int i = 0; i < 5; ++i) {
        Key('G', true);
        int8_t gamma = controller->options[kOptionGamma];
        EXPECT_EQ(gamma, (3 + i) % 5);
        // Each step is worth a tenth: gamma 3 gives 1.3, and 0 gives 1.0.
        EXPECT_FLOAT_EQ(app->Gamma(), 1.0f + 0.1f * static_cast<float>(gamma));
        EXPECT_EQ(view.messages.back(), MessageText("Gamma (clarté) = ") + MessageText(levels[i]));
    }
    // Status labels (plain G) are another key.
    EXPECT_EQ(controller->options[kOptionStatusLabels], 0);
}

// The option table matches capital letters only, so a small b passes on to the orders menu. An
// arrow code and a keypad digit take their own ways to the camera.
TEST_F(ControllerKeys, KeysTheTableDoesNotKnowGoToTheBattle)
{
    Key('b');   // lower case
    Key('X');
    Key(1);     // an arrow
    Key('5', false, true);
    EXPECT_EQ(view.Take(), (Calls{"SendKeyToOrdersMenu b", "SendKeyToOrdersMenu X", "StepCamera 1",
                                  "KeypadCameraKey 5"}));
    // Alt-B is the battle's briefing key, not the bases' toggle.
    std::string text = "Tenez le pont.";
    // Gives the briefing key a text to show. That it hides the view and leaves the base option at
    // 0 proves that Alt is looked at before the table of plain letters.
    battle->briefings[2].assign(text.begin(), text.end());
    Key('B', true);
    EXPECT_EQ(view.Take(), (Calls{"HideView"}));
    EXPECT_NE(Root(), nullptr);
    EXPECT_EQ(controller->options[kOptionUnitBases], 0);
}

// A key refused because of a modal pane beeps and goes no further: no option changes and no
// message appears.
TEST_F(ControllerKeys, AModalPaneTakesKeysUnlessTheOrdersMenuIsOpen)
{
    auto* box = new Pane;
    box->InitModal(nullptr, 10, 10, 100, 100);
    Key('B');
    EXPECT_EQ(backend->BeepCount(), 1);
    EXPECT_EQ(controller->options[kOptionUnitBases], 0);
    EXPECT_TRUE(view.messages.empty());

    // With the orders menu open the same modal pane no longer holds keys back; the beep count
    // stays at 1.
    view.ordersMenu = true;
    Key('x');
    EXPECT_EQ(backend->BeepCount(), 1);
    EXPECT_EQ(view.Take(), (Calls{"SendKeyToOrdersMenu x"}));
}

// While the view offers no chat line, the backquote is an ordinary key and goes to the orders
// menu. Once it does, backquote and zero both open the line, and Alt-0 adds no third call.
TEST_F(ControllerKeys, ChatLineOpensOnBackquoteOrZeroWithoutAlt)
{
    Key('`');
    EXPECT_EQ(view.Take(), (Calls{"SendKeyToOrdersMenu `"}));
    view.chatLine = true;
    Key('`');
    Key('0');
    Key('0', true);   // goes to the battle, which has no use for it
    EXPECT_EQ(view.Take(), (Calls{"ShowChatLine", "ShowChatLine"}));
}

// The mode is set by hand with no box open, so the mode alone must be what makes Alt-Q do nothing
// here.
TEST_F(ControllerKeys, AltQQuitsFromTheOrdersAndPlaybackModesOnly)
{
    controller->screenMode = kScreenModeMessageBox;
    Key('q', true);
    EXPECT_FALSE(app->IsQuitting());
    EXPECT_EQ(Box(), nullptr);

    controller->screenMode = kScreenModePlayback;
    Key('Q', true);
    // On the battle screen the player is asked first.
    EXPECT_EQ(BoxShown(), 15);
    EXPECT_FALSE(app->IsQuitting());
}

// Alt-S in the playback is answered with a message box instead of the save panel. The box changes
// the screen mode, and that mode holds later keys back until OK restores the playback.
TEST_F(ControllerKeys, AltSDuringThePlaybackSaysWhyAndKeepsTheTypedNameFromTheCamera)
{
    BattleScreenOf(*battle).screenStrip->SetVisible(true);
    controller->screenMode = kScreenModePlayback;
    Key('s', true);
    EXPECT_EQ(Front().SavePanel(), nullptr);
    EXPECT_EQ(BoxShown(), kMessageBoxNoSaveInReplay);
    EXPECT_EQ(controller->screenMode, kScreenModeMessageBox);
    // Keys typed after the refusal move nothing.
    view.Take();
    // Counted from here, so that beeps made earlier do not matter; the two refused keys must add
    // exactly two.
    const int32_t beeps = backend->BeepCount();
    Key(1);
    Key('5', false, true);
    EXPECT_TRUE(view.Take().empty());
    EXPECT_EQ(backend->BeepCount(), beeps + 2);
    // Its OK returns to the playback, where the keys work again.
    Pane* ok = nullptr;
    // The button is found by its type, as the box's other children are not push buttons.
    // ChildAtIndex() hands out the pane itself, so the pointer is good only while the box is open.
    for (int32_t i = 0; i < Box()->ChildCount(); ++i)
        if (dynamic_cast<PushButton*>(Box()->ChildAtIndex(i)) != nullptr)
            ok = Box()->ChildAtIndex(i);
    ASSERT_NE(ok, nullptr);
    Click(ok);
    Drain();
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(controller->screenMode, kScreenModePlayback);
    Key(1);
    EXPECT_EQ(view.Take(), (Calls{"StepCamera 1"}));
}

// Code 27 must be used up by the controller: the battle's keyboard gets nothing.
TEST_F(ControllerKeys, EscapeMinimisesTheWindow)
{
    Key(27);
    EXPECT_TRUE(backend->IsMinimised());
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(ControllerKeys, TheEditorTakesKeysUntilItHandsControlToTheBattle)
{
    controller->Command(kCommandEditor);
    ScenarioEditor* editor = CurrentEditor();
    ASSERT_NE(editor, nullptr);
    controller->Command(106);   // the editor's map screen
    ASSERT_NE(editor->mapView, nullptr);
    // The pointer from SetUp() is replaced by the battle now in force, whose keys are tested
    // below.
    battle = CurrentBattle();
    ASSERT_NE(battle, nullptr);
    // The editor's elevation keys: '+' raises the level it paints.
    const int32_t level = editor->elevationLevel;
    Key('+');
    Key('B');
    EXPECT_EQ(editor->elevationLevel, level + 1);
    EXPECT_EQ(controller->options[kOptionUnitBases], 0);
    EXPECT_TRUE(view.messages.empty());
    // A test play: the battle takes them.
    editor->testPlay = true;
    // The same two keys now swap effects: + no longer raises the level, which stays one above its
    // start, and B switches the bases on with one message.
    Key('+');
    Key('B');
    EXPECT_EQ(editor->elevationLevel, level + 1);
    EXPECT_EQ(controller->options[kOptionUnitBases], 1);
    EXPECT_EQ(view.messages.size(), 1u);
}

// The battle is still in force but has no map. Plain keys are then dropped, reaching neither the
// options nor the orders menu, whereas Alt-G still steps the gamma from 2 to 3.
TEST_F(ControllerKeys, WithoutABattleMapOptionKeysDoNothing)
{
    DeleteAndNull(battle->map);
    Key('B');
    Key('x');
    Key('G', true);
    EXPECT_EQ(controller->options[kOptionUnitBases], 0);
    EXPECT_EQ(controller->options[kOptionGamma], 3);   // applied, but no message to show it
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(view.calls.empty());
}
