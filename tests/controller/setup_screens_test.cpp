// The players, connection and password screens on the headless screen: what
// each shows under which game, and what its choices give the controller, the
// battle and the operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "game/net_protocol.h"
#include "controller/real_game_fixture.h"
#include "controller/setup_screens.h"
#include "platform/clock.h"
#include "ui/check_box.h"
#include "ui/static_text.h"
#include "ui/text_field.h"
#include "ui/picture_pane.h"
#include "ui/popup_menu.h"
#include "ui/radio_group.h"
#include "ui/static_text.h"
#include "ui/strip_button.h"
#include "ui/text_field.h"
#include "view/battle_strip.h"

using namespace gametest;

namespace {

// Puts a battle, a player mode, a side and a link on the controller, asks for one of the set-up
// screens, works it with clicks, keys or direct commands, and reads the outcome from the
// controller, battle, operation and view log. The screens form a chain: choosing a side leads to
// the connection, its OK to the password, and that to the battle, while a game whose answer is
// already known passes straight through. Flow() hands out panes that live only as long as their
// screen, so tests fetch them again after each showing. Expected rectangles are absolute, written
// as a picture's corner plus an offset.
class SetupScreensTest : public RealGameTest {
protected:
    void SetUp() override
    {
        RealGameTest::SetUp();
        Start();
        // Side 2 means no side is fixed yet, since 0 or 1 would skip the players screen. Mode 0
        // likewise leaves the number of players open, so the connection screen can offer both
        // kinds of game.
        controller->localSide = 2;
        controller->playerMode = 0;
        controller->linkType = kLinkSameMachine;
    }

    SetupScreens& Flow() { return Front().Setup(); }
    Pane* Root() { return Front().ScreenRoot(); }
    // The screen's picture: the first picture pane under the root.
    PicturePane* ScreenPicture()
    {
        // With no screen up the root may be null or empty. The result is then null, as it is when
        // the pane holds no picture.
        Pane* pane = Root() != nullptr && Root()->ChildCount() > 0 ? Root()->ChildAtIndex(0) : nullptr;
        for (int32_t i = 0; pane != nullptr && i < pane->ChildCount(); ++i)
            if (auto* picture = dynamic_cast<PicturePane*>(pane->ChildAtIndex(i)))
                return picture;
        return nullptr;
    }
    std::vector<CheckBox*> Boxes()
    {
        // The list is empty when no connection screen is up. Its pointers die with that screen, so
        // take a new list after each ShowConnection.
        std::vector<CheckBox*> boxes;
        RadioGroup* group = Flow().ConnectionChoice();
        for (int32_t i = 0; group != nullptr && i < group->Count(); ++i)
            boxes.push_back(group->GetAs<CheckBox>(i));
        return boxes;
    }
    std::vector<int32_t> PictogramNumbers()
    {
        // Counts picture panes directly on the screen's picture, hidden ones too, in child order.
        // A number that is absent therefore means the pictogram was not made, not that it is
        // merely hidden.
        std::vector<int32_t> numbers;
        PicturePane* picture = ScreenPicture();
        for (int32_t i = 0; picture != nullptr && i < picture->ChildCount(); ++i)
            if (auto* pictogram = dynamic_cast<PicturePane*>(picture->ChildAtIndex(i)))
                numbers.push_back(pictogram->GetPicture()->Number());
        return numbers;
    }
    // The connection screen for the side.
    void ShowConnection(int32_t side = 0)
    {
        controller->localSide = side;
        controller->Screens().ShowConnectionScreen();
        Drain();
    }
    // The password panel of a two-player game for the side.
    void OpenPasswordPanel(int32_t side)
    {
        // Whatever the panel depends on, such as passwordSet for the side, must be set before this
        // call, because the wording is settled when the panel is built.
        controller->playerMode = 2;
        controller->localSide = side;
        controller->Screens().ShowPasswordPanel();
        Drain();
    }
    void TypeText(const std::string& text)
    {
        // All characters are queued before the first is handled, unlike Type in the base fixture,
        // which drains after each key. A closing "\r" acts as the OK.
        for (char c : text) {
            platform::Message message;
            message.kind = MessageKind::kCharacter;
            message.code = static_cast<uint8_t>(c);
            backend->Post(message);
        }
        Drain();
    }
    static PString63 Digest(const char* text)
    {
        // The controller keeps digests, not typed text, so expected passwords go through the
        // application's own digest before they are compared.
        PString63 digest;
        Application::PasswordDigest(PString63(text), digest);
        return digest;
    }
};

const Rect kPlayersPicture = {262, 164, 762, 501};   // 500 x 337 centred, 20 below the 640 x 480 area
const Rect kConnectionPicture = {232, 204, 792, 564};   // 560 x 360 in the centred 640 x 480 pane
// 400 x 140, sharing its centre (512, 384) with the connection picture.
const Rect kPasswordPanel = {312, 314, 712, 454};

}  // namespace

// --- Sides and options

TEST_F(SetupScreensTest, ASideFixedByTheFileSkipsTheSideButtons)
{
    for (int32_t side : {0, 1}) {
        SCOPED_TRACE(side);
        Battle& battle = NewBattle();
        battle.aiExperienceBonus = -1;   // never set
        controller->localSide = side;
        controller->playerMode = 1;
        controller->options[kOptionUncertainty] = 1;
        // No Drain is needed here: the call itself goes through to the battle screen without
        // waiting for a message.
        controller->Screens().ShowPlayersScreen();
        // Nothing built, nothing taken: straight on to a one-player battle.
        EXPECT_EQ(Root(), nullptr);
        EXPECT_EQ(controller->localSide, side);
        EXPECT_EQ(controller->options[kOptionUncertainty], 1);
        // Reading the experience menu at its first row would have written 0, so an unchanged -1
        // shows that no choice was taken.
        EXPECT_EQ(battle.aiExperienceBonus, -1);
        EXPECT_TRUE(ScreenOpened(battle));
        EXPECT_EQ(view.log, (Log{"view created"}));
        EXPECT_FALSE(battle.IsReportPaneOpen());
    }
}

TEST_F(SetupScreensTest, ThePlayersScreenOffersTheSidesAndTheBattleOptions)
{
    NewBattle();
    // Values are chosen so that the menus must translate them: uncertainty 1 is row 1 of three,
    // and free deployment 0 is row 1 of two.
    controller->options[kOptionUncertainty] = 1;
    controller->options[kOptionFreeDeployment] = 0;
    controller->Screens().ShowPlayersScreen();
    Drain();
    PicturePane* picture = ScreenPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPicture()->Number(), 11115);
    EXPECT_EQ(picture->GetScreenBounds(), kPlayersPicture);
    // The pane reaches 20 below the picture, from 501 to 521, to make room for the balance row.
    EXPECT_EQ(picture->Parent()->GetScreenBounds(), (Rect{262, 164, 762, 521}));
    // Text 341, the label of the balance row, is not among these: it hangs on the pane and is
    // checked further down.
    EXPECT_EQ(Texts(picture), (std::vector<std::string>{Text(340), Text(380), Text(381), Text(384)}));
    // e = (500 - 300) / 5: Allied at 2e, German at 3e + 150, 155 above the foot.
    auto* allied = dynamic_cast<StripButton*>(ButtonFor(picture, kCommandPlayAllied));
    auto* german = dynamic_cast<StripButton*>(ButtonFor(picture, kCommandPlayGerman));
    ASSERT_NE(allied, nullptr);
    ASSERT_NE(german, nullptr);
    // Here e is 40, so Allied starts at 2 x 40 = 80 and German at 3 x 40 + 150 = 270. The top is
    // 337 - 155 = 182, and both buttons measure 150 x 80.
    EXPECT_EQ(allied->GetScreenBounds(), (Rect{262 + 80, 164 + 182, 262 + 230, 164 + 262}));
    EXPECT_EQ(german->GetScreenBounds(), (Rect{262 + 270, 164 + 182, 262 + 420, 164 + 262}));
    EXPECT_EQ(allied->Strip().GetPicture()->Number(), 11111);
    EXPECT_EQ(german->Strip().GetPicture()->Number(), 11110);

    // The choices show the options as they stand.
    struct Choice {
        PopupMenu* menu;
        int32_t top, count, selected;
    };
    // Rows are 20 apart. The picture is 337 high, so the last one, at 164 + 337 = 501, begins
    // exactly where the picture ends. Row 6 of the thirteen balances is the even one.
    const Choice choices[] = {
        {Flow().UncertaintyChoice(), 164 + 277, 3, 1},
        {Flow().DeploymentChoice(), 164 + 297, 2, 1},
        {Flow().ExperienceChoice(), 164 + 317, 4, 0},
        {Flow().BalanceChoice(), 164 + 337, 13, 6},
    };
    for (const Choice& c : choices) {
        ASSERT_NE(c.menu, nullptr) << c.top;
        EXPECT_EQ(c.menu->GetScreenBounds().left, 262 + 250);
        EXPECT_EQ(c.menu->GetScreenBounds().top, c.top);
        EXPECT_EQ(c.menu->Count(), c.count);
        EXPECT_EQ(c.menu->Selected(), c.selected);
    }
    EXPECT_EQ(Flow().UncertaintyChoice()->ItemAt(0)->View(), "Totale");
    EXPECT_EQ(Flow().ExperienceChoice()->ItemAt(0)->View(), Text(961));
    EXPECT_EQ(Flow().ExperienceChoice()->ItemAt(3)->View(), "+3");
    EXPECT_EQ(Flow().BalanceChoice()->ItemAt(6)->View(), "Normal");
    EXPECT_EQ(Texts(picture->Parent()), (std::vector<std::string>{Text(341)}));

    // The balance row lies below the panel's picture, on a foot of its own:
    // every label and menu is drawn over a picture, none on the bare screen.
    Pane* pane = picture->Parent();
    // Gathers the pictures lying directly on the pane: the main one and the foot under the balance
    // row.
    std::vector<Rect> drawn;
    for (int32_t i = 0; i < pane->ChildCount(); ++i)
        if (auto* under = dynamic_cast<PicturePane*>(pane->ChildAtIndex(i)))
            drawn.push_back(under->GetScreenBounds());
    EXPECT_EQ(drawn, (std::vector<Rect>{kPlayersPicture, {262, 501, 762, 521}}));
    // Labels and menus hang on two parents, the picture and the pane around it, so both are
    // searched.
    for (Pane* parent : {static_cast<Pane*>(picture), pane}) {
        for (int32_t i = 0; i < parent->ChildCount(); ++i) {
            Pane* row = parent->ChildAtIndex(i);
            if (dynamic_cast<StaticText*>(row) == nullptr && dynamic_cast<PopupMenu*>(row) == nullptr)
                continue;
            const Rect r = row->GetScreenBounds();
            // A row must fit wholly inside one picture. One that straddled the seam at 501 would
            // fail, even with both halves covered.
            bool over = std::any_of(drawn.begin(), drawn.end(), [&](const Rect& d) {
                return r.left >= d.left && r.right <= d.right && r.top >= d.top && r.bottom <= d.bottom;
            });
            EXPECT_TRUE(over) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        }
    }
    // This point is at y = 511, inside the foot (501 to 521) and left of the balance menu. A black
    // pixel would mean that the foot was laid out but not painted.
    EXPECT_NE(Shown(262 + 20, 164 + 347), Colour(0, 0, 0));
}

TEST_F(SetupScreensTest, TheBalanceIsOfferedOnlyBeforeTheFirstBattleStarts)
{
    struct Case {
        const char* name;
        bool battle;
        bool atSetUp;
        int32_t handicap;
        int32_t sideZeroPoints;
        int32_t operation;   // 0 none, 1 at its first battle, 2 later
        bool offered;
    };
    // The first two cases meet every condition; each of the others breaks just one: the
    // operation's turn, the set-up phase, the handicap, the points or the battle itself.
    const Case cases[] = {
        {"fresh battle", true, true, 0, 0, 0, true},
        {"first battle of an operation", true, true, 0, 0, 1, true},
        {"later battle of an operation", true, true, 0, 0, 2, false},
        {"battle under way", true, false, 0, 0, 0, false},
        {"handicap already set", true, true, 50, 0, 0, false},
        {"forces bought with points", true, true, 0, 1000, 0, false},
        {"no battle", false, true, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Battle and operation would otherwise last from one case into the next, and "no battle"
        // would find the previous one.
        controller->SetBattle(nullptr);
        controller->SetOperation(nullptr);
        if (c.battle) {
            Battle& battle = NewBattle();
            battle.setupPhase = c.atSetUp;
            battle.handicap = c.handicap;
            battle.purchasePoints[0] = static_cast<int16_t>(c.sideZeroPoints);
        }
        if (c.operation != 0)
            NewOperation().turn = c.operation;
        controller->localSide = 2;
        controller->Screens().ShowPlayersScreen();
        EXPECT_EQ(Flow().BalanceChoice() != nullptr, c.offered);
        // The label comes and goes with its menu, so the pane around the picture holds one text or
        // none.
        EXPECT_EQ(Texts(ScreenPicture()->Parent()).size(), c.offered ? 1u : 0u);
    }
}

TEST_F(SetupScreensTest, ForcesBoughtWithPointsAreDeployedFreely)
{
    NewBattle().purchasePoints[0] = 800;
    // Starts at 0, so the 1 found below can only come from showing the screen. It is already there
    // before any side is chosen.
    controller->options[kOptionFreeDeployment] = 0;
    controller->Screens().ShowPlayersScreen();
    EXPECT_EQ(Flow().DeploymentChoice(), nullptr);
    EXPECT_EQ(controller->options[kOptionFreeDeployment], 1);
    // Label 381 is missing along with the deployment menu it belongs to.
    EXPECT_EQ(Texts(ScreenPicture()), (std::vector<std::string>{Text(340), Text(380), Text(384)}));
    // The connection screen leaves the option alone.
    Click(ButtonFor(Root(), kCommandPlayGerman));
    EXPECT_EQ(controller->options[kOptionFreeDeployment], 1);
}

TEST_F(SetupScreensTest, TheChoicesGoToTheOptionsTheBattleAndTheOperation)
{
    struct Case {
        int32_t uncertainty, deployment, experience;
        int32_t wantUncertainty, wantFreeDeployment;
    };
    // Uncertainty rows run against the option: row 0 gives 2, row 1 gives 1, row 2 gives 0.
    // Deployment does the same with two values, row 0 being free deployment. Experience is taken
    // as it stands.
    const Case cases[] = {
        {0, 0, 0, 2, 1},
        {1, 1, 2, 1, 0},
        {2, 0, 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uncertainty);
        Battle& battle = NewBattle();
        Operation& operation = NewOperation();
        controller->localSide = 2;
        controller->Screens().ShowPlayersScreen();
        Drain();
        Flow().UncertaintyChoice()->Select(c.uncertainty);
        Flow().DeploymentChoice()->Select(c.deployment);
        Flow().ExperienceChoice()->Select(c.experience);
        // Choosing a side is what carries the selections over, so the three menus have to be set
        // before this click. Allied is side 1.
        Click(ButtonFor(Root(), kCommandPlayAllied));
        EXPECT_EQ(controller->localSide, 1);
        EXPECT_EQ(controller->options[kOptionUncertainty], c.wantUncertainty);
        EXPECT_EQ(controller->options[kOptionFreeDeployment], c.wantFreeDeployment);
        EXPECT_EQ(battle.aiExperienceBonus, c.experience);
        // The bonus goes to the operation as well as to the battle.
        EXPECT_EQ(operation.aiExperienceBonus, c.experience);
        // The players screen went; the connection screen is up.
        EXPECT_EQ(Flow().UncertaintyChoice(), nullptr);
        EXPECT_EQ(Flow().BalanceChoice(), nullptr);
        EXPECT_EQ(ScreenPicture()->GetPicture()->Number(), 11168);
    }
}

TEST_F(SetupScreensTest, EachBalanceChoiceGivesItsHandicap)
{
    // Steps are 25 up to 100 and 50 beyond. The list mirrors around row 6: row 4 gives 50 and row
    // 8 gives -50.
    const int32_t handicaps[] = {200, 150, 100, 75, 50, 25, 0, -25, -50, -75, -100, -150, -200};
    for (int32_t index = 0; index < 13; ++index) {
        SCOPED_TRACE(index);
        // A new battle is needed each time, because one whose handicap is already set is no longer
        // offered the balance menu.
        Battle& battle = NewBattle();
        controller->localSide = 2;
        controller->Screens().ShowPlayersScreen();
        EXPECT_EQ(Flow().BalanceChoice()->ItemAt(index)->View(), Text(342 + index));
        Flow().BalanceChoice()->Select(index);
        controller->Command(kCommandPlayGerman);
        EXPECT_EQ(battle.Handicap(), handicaps[index]);
        // Both sides are told of a balance other than the even one.
        EXPECT_EQ(battle.HandicapFlag(0), handicaps[index] != 0);
        EXPECT_EQ(battle.HandicapFlag(1), handicaps[index] != 0);
    }
}

// --- Players and connection

TEST_F(SetupScreensTest, TheConnectionBoxesMakeRoomWhenTheComputerCannotPlay)
{
    struct Case {
        const char* name;
        int32_t playerMode;
        bool battleBoats;   // on the computer's side (side 1)
        int32_t operation;  // 0 none, 1 without boats, 2 with boats of its own
        bool onePlayer;
        int32_t title;
    };
    // The one-player box is withheld when the file fixes two players or when there are boats,
    // whether they are the battle's or the operation's. The title changes only for the fixed
    // two-player game.
    const Case cases[] = {
        {"scenario as written", 0, false, 0, true, 360},
        {"two players fixed by the file", 2, false, 0, false, 361},
        {"boats on the computer's side", 0, true, 0, false, 360},
        {"the operation has the boats", 0, false, 2, false, 360},
        {"an operation without boats", 0, false, 1, true, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the operation of the case before, whose boats would otherwise still count.
        controller->SetOperation(nullptr);
        Battle& battle = NewBattle();
        if (c.battleBoats)
            AddBoat(battle.units);
        if (c.operation != 0) {
            Operation& operation = NewOperation();
            if (c.operation == 2)
                AddBoat(operation.units);
        }
        controller->playerMode = c.playerMode;
        ShowConnection(0);
        PicturePane* picture = ScreenPicture();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetScreenBounds(), kConnectionPicture);
        // The time limit and its label show only for a network game.
        EXPECT_EQ(Texts(picture), (std::vector<std::string>{Text(c.title)}));
        std::vector<CheckBox*> boxes = Boxes();
        // There are four boxes even when only three show, so box 1 is the hot seat, 2 e-mail and 3
        // the network in either layout.
        ASSERT_EQ(boxes.size(), 4u);
        // g = (560 - 84 n) / (n + 3): 32 for four boxes, 51 for three.
        std::vector<int32_t> lefts = c.onePlayer ? std::vector<int32_t>{64, 180, 296, 412}
                                                 : std::vector<int32_t>{102, 102, 237, 372};
        // The first visible box stands at 2g and each next one 84 + g further on. Four boxes give
        // 64, then steps of 116; three give 102, then steps of 135. The hidden one-player box
        // shares 102 with its neighbour.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(boxes[i]->GetScreenBounds(),
                      (Rect{232 + lefts[i], 204 + 190, 232 + lefts[i] + 84, 204 + 230}))
                << i;
            EXPECT_EQ(boxes[i]->HelpText()->View(), Text(362 + static_cast<int32_t>(i)));
            // Each caption clears its box's bevelled edge ("Chaise tourn." is the widest).
            EXPECT_LE(app->TextWidthOf(boxes[i]->HelpText()->View(), 0) + 8, boxes[i]->Width()) << i;
            // Only the network box sends the command that brings up the time limit; picking one of
            // the other three hides it.
            EXPECT_EQ(boxes[i]->CommandNumber(), i == 3 ? kCommandNetworkChoice : kCommandHideTimeLimit);
        }
        EXPECT_EQ(boxes[0]->IsVisible(), c.onePlayer);
        // The selection starts on the first box that shows, so a hidden one-player box cannot be
        // accepted by a plain OK.
        EXPECT_EQ(Flow().ConnectionChoice()->SelectedIndex(), c.onePlayer ? 0 : 1);
        // Unlike its box, the one-player pictogram is not built at all when the computer cannot
        // play.
        EXPECT_EQ(PictogramNumbers(), c.onePlayer ? (std::vector<int32_t>{11160, 11161, 11162, 11163})
                                                  : (std::vector<int32_t>{11161, 11162, 11163}));
        BitmapButton* ok = ButtonFor(picture, kCommandConnectionChosen);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->GetScreenBounds(), (Rect{232 + 230, 204 + 250, 232 + 330, 204 + 280}));
        PopupMenu* limit = Flow().TimeLimitChoice();
        ASSERT_NE(limit, nullptr);
        EXPECT_FALSE(limit->IsVisible());
        EXPECT_EQ(limit->GetScreenBounds().left, 232 + 420);
        EXPECT_EQ(limit->GetScreenBounds().top, 204 + 230);
        EXPECT_EQ(limit->Count(), 10);
        EXPECT_EQ(limit->ItemAt(0)->View(), Text(1670));
        // Its label stands above it, hidden with it.
        StaticText* label = Flow().TimeLimitLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->IsVisible());
        EXPECT_EQ(label->GetScreenBounds().left, 232 + 420);
        EXPECT_LE(label->GetScreenBounds().bottom, limit->GetScreenBounds().top);
    }
}

TEST_F(SetupScreensTest, ASavedTwoPlayerGameOffersItsOwnLinkAgain)
{
    struct Case {
        const char* name;
        int32_t savedLink;
        int32_t timeLimit;
        int32_t selected;
        bool limitShown;
        int32_t limitIndex;
    };
    // Ten minutes is row 6 of the limits (0, 1, 2, 3, 5, 7, 10, ...). Four minutes is not in that
    // list, so the menu falls back to row 0.
    const Case cases[] = {
        {"hot seat", kLinkSameMachine, 0, 1, false, 0},
        {"e-mail", kLinkMail, 0, 2, false, 0},
        {"network, 10 minutes", kLinkNetwork, 10 * 60000, 3, true, 6},
        {"network, an odd limit", kLinkNetwork, 4 * 60000, 3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBattle();
        controller->playerMode = 2;
        controller->savedLinkType = c.savedLink;
        controller->orderTimeLimit = c.timeLimit;
        ShowConnection(0);
        EXPECT_EQ(Flow().ConnectionChoice()->SelectedIndex(), c.selected);
        EXPECT_EQ(Flow().TimeLimitChoice()->IsVisible(), c.limitShown);
        EXPECT_EQ(Flow().TimeLimitLabel()->IsVisible(), c.limitShown);
        EXPECT_EQ(Flow().TimeLimitChoice()->Selected(), c.limitIndex);
        // Nothing is selected by hand: OK on the preselected box must give back the saved link.
        Click(ButtonFor(Root(), kCommandConnectionChosen));
        EXPECT_EQ(controller->linkType, c.savedLink);
    }
    // A new game from the selection screen: the link of a file read before
    // is not offered.
    NewBattle();
    controller->playerMode = 0;
    controller->savedLinkType = kLinkNetwork;
    ShowConnection(0);
    EXPECT_EQ(Flow().ConnectionChoice()->SelectedIndex(), 0);
}

TEST_F(SetupScreensTest, AGameAgainstTheComputerOrAJoinedNetworkGameAsksNothing)
{
    Battle& computerBattle = NewBattle();
    controller->playerMode = 1;
    // Starts from the e-mail link, so the same-machine link expected below shows that a game
    // against the computer resets it.
    controller->linkType = kLinkMail;
    ShowConnection(0);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
    EXPECT_TRUE(ScreenOpened(computerBattle));
    EXPECT_EQ(view.log, (Log{"view created"}));

    // The joining machine: the password, then the orders state.
    Battle& battle = NewBattle();
    battle.setupPhase = false;
    controller->playerMode = 2;
    controller->linkType = kLinkNetwork;
    // These settings together mark a machine joining someone else's game. Its link is known
    // already, so no connection box is built and the password panel comes at once.
    controller->isHost = false;
    controller->sessionState = kNetStateJoining;
    ShowConnection(1);
    EXPECT_EQ(Flow().ConnectionChoice(), nullptr);
    EXPECT_NE(Flow().PasswordField(), nullptr);
    EXPECT_EQ(controller->sessionState, kNetStateOrders);
    EXPECT_EQ(controller->linkType, kLinkNetwork);
    // The battle screen has to wait until the password is given.
    EXPECT_FALSE(ScreenOpened(battle));
    EXPECT_TRUE(view.log.empty());
}

TEST_F(SetupScreensTest, TheChosenBoxGivesThePlayersAndTheLink)
{
    struct Case {
        int32_t modeBefore;
        int32_t index;
        int32_t playerMode;
        int32_t linkType;
    };
    // With two players fixed beforehand there is no case for index 0, as that box is hidden then.
    const Case cases[] = {
        {0, 0, 1, kLinkSameMachine}, {0, 1, 2, kLinkSameMachine}, {0, 2, 2, kLinkMail}, {0, 3, 2, kLinkNetwork},
        {2, 1, 2, kLinkSameMachine}, {2, 2, 2, kLinkMail},        {2, 3, 2, kLinkNetwork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.modeBefore) + " " + std::to_string(c.index));
        NewBattle();
        controller->playerMode = c.modeBefore;
        controller->linkType = kLinkSameMachine;
        controller->title.AssignCString("Caen");
        ShowConnection(0);
        Flow().ConnectionChoice()->SelectIndex(c.index);
        controller->Command(kCommandConnectionChosen);
        EXPECT_EQ(controller->playerMode, c.playerMode);
        EXPECT_EQ(controller->linkType, c.linkType);
        // The screen is gone after OK, and the flow must have dropped its pointers to the panes
        // that went with it.
        EXPECT_EQ(Flow().ConnectionChoice(), nullptr);
        EXPECT_EQ(Flow().TimeLimitChoice(), nullptr);
        // An e-mail game is saved as "PBEM".
        EXPECT_EQ(controller->title.View(), c.linkType == kLinkMail ? "PBEM" : "Caen");
    }
}

TEST_F(SetupScreensTest, TheTimeLimitCountsOnlyWhenTheNetworkBoxShowsIt)
{
    NewBattle();
    // No menu row can give 123, since each yields whole minutes in milliseconds. Finding it later
    // proves that the limit was left alone.
    controller->orderTimeLimit = 123;
    ShowConnection(0);
    std::vector<CheckBox*> boxes = Boxes();
    PopupMenu* limit = Flow().TimeLimitChoice();
    // Uses a real click, not SelectIndex, because the limit is shown by the command that the box
    // sends.
    Click(boxes[3]);
    EXPECT_TRUE(limit->IsVisible());
    // Row 4 stands for 5 minutes, so reading the hidden menu by mistake would store 300000.
    limit->Select(4);
    // Another box hides it again: the old limit stays.
    Click(boxes[1]);
    EXPECT_FALSE(limit->IsVisible());
    Click(ButtonFor(Root(), kCommandConnectionChosen));
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
    EXPECT_EQ(controller->orderTimeLimit, 123);

    const int32_t minutes[] = {0, 1, 2, 3, 5, 7, 10, 15, 20, 30};
    for (int32_t index = 0; index < 10; ++index) {
        SCOPED_TRACE(index);
        // The previous round's OK turned the mode into 2, so it is opened again here.
        controller->playerMode = 0;
        // Showing the screen builds new panes. `limit` and `boxes` from above are stale by now,
        // which is why the loop asks Flow() and Boxes() again.
        ShowConnection(0);
        Click(Boxes()[3]);
        Flow().TimeLimitChoice()->Select(index);
        EXPECT_EQ(Flow().TimeLimitChoice()->ItemAt(index)->View(), Text(1670 + index));
        Click(ButtonFor(Root(), kCommandConnectionChosen));
        EXPECT_EQ(controller->linkType, kLinkNetwork);
        // Limits are kept in milliseconds: row 5, for 7 minutes, gives 420000.
        EXPECT_EQ(controller->orderTimeLimit, minutes[index] * 60000);
    }
}

TEST_F(SetupScreensTest, AHotSeatBattleUnderWayStartsWithTheFirstHalfOfTheTurn)
{
    for (bool atSetUp : {true, false}) {
        SCOPED_TRACE(atSetUp);
        NewBattle().setupPhase = atSetUp;
        controller->playerMode = 2;
        // Starts true in both rounds. A battle under way must clear it while one at set-up leaves
        // it, so the result equals atSetUp.
        controller->secondHalf = true;
        ShowConnection(0);
        // No box is picked: with two players the hot seat is already selected.
        controller->Command(kCommandConnectionChosen);
        EXPECT_EQ(controller->linkType, kLinkSameMachine);
        EXPECT_EQ(controller->secondHalf, atSetUp);
    }
}

// The joining machine's first orders go out before any file of the host's
// turn reached it when its player gives GO first: they must carry the seed of
// the host's game, or the host refuses them and the link is dropped.
TEST_F(SetupScreensTest, TheSeedIsDrawnAfreshUnlessANetworkBattleIsUnderWayOrCameFromTheHost)
{
    struct Case {
        const char* name;
        int32_t index;
        bool atSetUp;
        bool host;
        bool drawn;
    };
    // Index 0 is one player, 1 the hot seat and 3 the network. A fresh seed is drawn for both
    // same-machine games, but on the network only by the host at set-up.
    const Case cases[] = {
        {"one player", 0, false, true, true},
        {"hot seat under way", 1, false, true, true},
        {"network at set-up, hosting", 3, true, true, true},
        {"network at set-up, joined", 3, true, false, false},
        {"network under way", 3, false, true, false},
        {"network under way, joined", 3, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBattle().setupPhase = c.atSetUp;
        controller->playerMode = 0;
        // The screen is built as for a host. The role under test is put in just before OK, so it
        // bears on the seed and not on how the screen was made.
        controller->isHost = true;
        ShowConnection(0);
        Flow().ConnectionChoice()->SelectIndex(c.index);
        controller->isHost = c.host;
        // Two marks are set: -7 for the turn seed and 99 for the random generator. Where no seed
        // is drawn, both must survive.
        controller->turnSeed = -7;
        SetRandomSeed(99);
        // Read right before the command, because the expected seed is worked out from this tick.
        // The check holds only if the command sees the same one.
        uint32_t now = platform::TickCount();
        controller->Command(kCommandConnectionChosen);
        if (c.drawn) {
            // Repeats the draw: seed with the tick, then take the first number. The cast matters
            // because the turn seed has 16 signed bits; a draw of 40000 would be kept as -25536.
            SetRandomSeed(now);
            EXPECT_EQ(controller->turnSeed, static_cast<int16_t>(RandomInt(65535)));
        } else {
            EXPECT_EQ(controller->turnSeed, -7);
            // The generator itself must be untouched too, not just the stored seed.
            EXPECT_EQ(GetRandomSeed(), 99u);
        }
    }
}

TEST_F(SetupScreensTest, ANetworkOpponentStillBuyingWithPointsIsAwaited)
{
    struct Case {
        bool buying;
        int32_t points;
        bool deploys;
    };
    // The opponent, side 1 here, is awaited only if it is still buying and also has points left.
    const Case cases[] = {{true, 900, true}, {true, 0, false}, {false, 900, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buying) + " " + std::to_string(c.points));
        Battle& battle = NewBattle();
        battle.stillToPurchase[1] = c.buying;
        battle.purchasePoints[1] = static_cast<int16_t>(c.points);
        // The local side's own purchase does not count.
        battle.stillToPurchase[0] = true;
        battle.purchasePoints[0] = 900;
        controller->playerMode = 0;
        // Begins at the opposite of the expected value, so the command has to write the flag in
        // every case, false included.
        controller->opponentDeploys = !c.deploys;
        ShowConnection(0);
        Flow().ConnectionChoice()->SelectIndex(3);
        controller->Command(kCommandConnectionChosen);
        EXPECT_EQ(controller->opponentDeploys, c.deploys);
    }
}

TEST_F(SetupScreensTest, ABlankedScreenTakesTheChoicesWithIt)
{
    NewBattle();
    ShowConnection(0);
    ASSERT_NE(Flow().ConnectionChoice(), nullptr);
    // Blanking removes the whole screen from outside the flow, without any of the screen's own
    // commands being sent.
    app->BlankScreen(true);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_EQ(Flow().ConnectionChoice(), nullptr);
    EXPECT_EQ(Flow().TimeLimitChoice(), nullptr);
    // A late OK finds nothing to read: the game stays as it was.
    controller->Screens().SetTimeLimitVisible(true);
    // With no group to read, the command must not choose a mode. It stays 0, not the 1 that the
    // default box would give.
    controller->Command(kCommandConnectionChosen);
    EXPECT_EQ(controller->playerMode, 0);

    // The battle opened its screen meanwhile; a fresh one for the players
    // screen.
    NewBattle();
    controller->localSide = 2;
    controller->Screens().ShowPlayersScreen();
    app->BlankScreen(true);
    EXPECT_EQ(Flow().UncertaintyChoice(), nullptr);
    EXPECT_EQ(Flow().BalanceChoice(), nullptr);
    // Set after the menus have gone. Moving on to the connection screen must not write the option
    // from a menu that no longer exists.
    controller->options[kOptionUncertainty] = 1;
    controller->localSide = 0;
    controller->Screens().ShowConnectionScreen();
    EXPECT_EQ(controller->options[kOptionUncertainty], 1);
}

// --- Passwords

TEST_F(SetupScreensTest, ThePasswordPanelAsksForANewPasswordOrTheSidesOwn)
{
    // SetUp has already started the game once, without sound. It is started again because the
    // checks below need a sound manager.
    subsystems.withSound = true;
    Start();
    NewBattle();
    struct Case {
        int32_t side;
        bool hasPassword;
        std::string line;
    };
    // The side's name comes in brackets. The rest depends on whether that side has a password yet:
    // a new one is asked for, or its own.
    const Case cases[] = {
        {0, false, "(Allemands) Entrez un nouveau mot de passe"},
        {1, true, "(" + Text(131) + ") Entrez votre mot de passe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        // Put back to 0 for each side, so that the 500 at the end comes from this showing of the
        // panel.
        gSoundManager->SetDistanceOffset(0.0f);
        controller->passwordSet[c.side] = c.hasPassword;
        OpenPasswordPanel(c.side);
        Pane* panel = Root()->ChildAtIndex(0);
        EXPECT_EQ(panel->GetScreenBounds(), kPasswordPanel);
        // Samples the panel's own dark red two pixels in from its lower left corner, clear of the
        // texts and buttons.
        EXPECT_EQ(Shown(kPasswordPanel.left + 2, kPasswordPanel.bottom - 2), Colour(80, 0, 0));
        // The line that tells a wrong password waits hidden.
        EXPECT_EQ(Texts(panel), (std::vector<std::string>{c.line}));
        ASSERT_NE(Flow().PasswordRefusedLine(), nullptr);
        EXPECT_FALSE(Flow().PasswordRefusedLine()->IsVisible());
        TextField* field = Flow().PasswordField();
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->IsMasked());
        EXPECT_EQ(field->Columns(), 30);
        EXPECT_EQ(field->Rows(), 1);
        EXPECT_EQ(field->GetScreenBounds().top, kPasswordPanel.top + 30);
        BitmapButton* ok = ButtonFor(panel, kCommandPasswordGiven);
        ASSERT_NE(ok, nullptr);
        // Two buttons 100 wide leave 200 of the panel's 400 for three gaps. OK starts at 200 / 3 =
        // 66, and the way back at 100 + 400 / 3 = 233.
        EXPECT_EQ(ok->GetScreenBounds(), (Rect{312 + 66, 314 + 85, 312 + 166, 314 + 115}));
        StripButton* back = Flow().PasswordBackButton();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->CommandNumber(), kCommandAbandonToMenu);
        EXPECT_EQ(back->GetScreenBounds(), (Rect{312 + 233, 314 + 85, 312 + 333, 314 + 115}));
        // The button is built with the panel but stays hidden until a wrong password has been
        // given.
        EXPECT_FALSE(back->IsVisible());
        EXPECT_EQ(gSoundManager->DistanceOffset(), 500.0f);
    }
}

TEST_F(SetupScreensTest, ANewPasswordIsKeptAndMustBeGivenAgain)
{
    Battle& first = NewBattle();
    OpenPasswordPanel(0);
    // This side has no password yet, so what is typed becomes its password and the game goes on.
    TypeText("Rommel\r");
    EXPECT_EQ(Root(), nullptr);
    EXPECT_EQ(Flow().PasswordField(), nullptr);
    EXPECT_TRUE(controller->passwordSet[0]);
    EXPECT_FALSE(controller->passwordSet[1]);
    EXPECT_TRUE(controller->sidePasswords[0].Equals(Digest("Rommel")));
    EXPECT_TRUE(ScreenOpened(first));

    // Wrong: a beep, the field emptied and the way back offered.
    Battle& battle = NewBattle();
    // The password belongs to the controller and outlives the battle, so for the new battle the
    // same side must give it again.
    OpenPasswordPanel(0);
    // Remembered to show that a refusal keeps this panel up and does not build another.
    Pane* panel = Root();
    int beeps = backend->BeepCount();
    // Only the capital differs, so this also shows that case counts.
    TypeText("rommel\r");
    EXPECT_EQ(backend->BeepCount(), beeps + 1);
    EXPECT_EQ(Root(), panel);
    EXPECT_EQ(Flow().PasswordField()->Length(), 0);
    EXPECT_TRUE(Flow().PasswordBackButton()->IsVisible());
    // And it says the password was wrong.
    EXPECT_TRUE(Flow().PasswordRefusedLine()->IsVisible());
    EXPECT_EQ(Flow().PasswordRefusedLine()->Text().View(), "Mot de passe incorrect.");
    EXPECT_FALSE(ScreenOpened(battle));
    // Tries are not counted.
    TypeText("x\r");
    EXPECT_EQ(backend->BeepCount(), beeps + 2);
    // The right password is still taken after two refusals.
    TypeText("Rommel\r");
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(ScreenOpened(battle));
    // Refused tries must leave no trace here: the view is created once, when the password is
    // right.
    EXPECT_EQ(view.log, (Log{"view created"}));
}

// The end of a battle that ended before the password was given: two
// players at one machine have their operation count it now; a game against
// the computer counted it when it ended.
TEST_F(SetupScreensTest, AnEndedBattleIsCountedByItsOperationOnlyForTwoPlayersAtOneMachine)
{
    for (int32_t playerMode : {1, 2}) {
        SCOPED_TRACE(playerMode);
        Battle& battle = NewBattle();
        Operation& operation = NewOperation();
        // Side 1's surrender ends the battle before any password is asked for.
        battle.SetEndState(1, kEndStateSurrendered);
        ASSERT_TRUE(battle.IsOver());
        controller->playerMode = playerMode;
        controller->localSide = 0;
        // The password is already set, so the typed one is compared with it and not stored as new.
        controller->passwordSet[0] = true;
        controller->sidePasswords[0] = Digest("Rommel");
        controller->Screens().ShowPasswordPanel();
        Drain();
        // Against the computer no panel appears, so there is nothing to type into.
        if (playerMode == 2)
            TypeText("Rommel\r");
        EXPECT_EQ(Root(), nullptr);
        // The results are up either way.
        EXPECT_TRUE(battle.IsReportPaneOpen());
        // The number starts at 1, and counting the battle moves it to 2. Against the computer it
        // stays, since counting here as well would count the battle twice.
        EXPECT_EQ(operation.BattleNumber(), playerMode == 2 ? 2 : 1);
    }
}

TEST_F(SetupScreensTest, TheWayBackLeadsToTheMainMenu)
{
    NewBattle();
    NewOperation();
    controller->passwordSet[1] = true;
    controller->sidePasswords[1] = Digest("Monty");
    OpenPasswordPanel(1);
    // A wrong password has to come first, because only a refusal makes the way back visible and
    // clickable.
    TypeText("Patton\r");
    Click(Flow().PasswordBackButton());
    // The game is given up.
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentOperation(), nullptr);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_EQ(Flow().PasswordField(), nullptr);
    // The help line's text is what tells that the main menu is showing.
    EXPECT_EQ(Front().GetHelpLine()->Text().View(), "ECRAN PRINCIPAL");
}

TEST_F(SetupScreensTest, AnEmptyPasswordIsAPassword)
{
    NewBattle();
    OpenPasswordPanel(1);
    // Enter alone stores a password of no characters. Whether a side has one is told by
    // passwordSet, not by the text, so the next panel asks for it again.
    TypeText("\r");
    EXPECT_TRUE(controller->passwordSet[1]);
    EXPECT_TRUE(controller->sidePasswords[1].Equals(Digest("")));

    OpenPasswordPanel(1);
    int beeps = backend->BeepCount();
    // Once the empty password is set, anything typed is wrong, and only a bare Enter gets through.
    TypeText("a\r");
    EXPECT_EQ(backend->BeepCount(), beeps + 1);
    TypeText("\r");
    EXPECT_EQ(Root(), nullptr);
}

TEST_F(SetupScreensTest, AOnePlayerGameGoesOnWithoutAPanel)
{
    Battle& battle = NewBattle();
    controller->playerMode = 1;
    controller->localSide = 1;
    controller->Screens().ShowPasswordPanel();
    EXPECT_EQ(Root(), nullptr);
    // The side is marked as having a password although none was asked for.
    EXPECT_TRUE(controller->passwordSet[1]);
    EXPECT_TRUE(ScreenOpened(battle));
}

TEST_F(SetupScreensTest, TheBattleViewHidesBehindThePanelAndComesBack)
{
    // The battle screen is open behind the panel.
    struct Case {
        const char* name;
        bool threeD;
        int32_t playerMode;
        Log beforeOk;
        Log afterOk;
    };
    // In 3D the view is hidden for the panel and shown again after OK. With one player there is no
    // panel to wait for, so both happen within the one call. In 2D the view is not told anything.
    const Case cases[] = {
        {"2D", false, 2, {}, {}},
        {"3D", true, 2, {"view hidden"}, {"view shown"}},
        {"3D, one player", true, 1, {"view hidden", "view shown"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle& battle = NewBattle();
        // The battle screen is opened as a one-player game first; the mode under test is set only
        // once it stands.
        controller->playerMode = 1;
        battle.OpenBattleScreen(false, true);
        ASSERT_TRUE(ScreenOpened(battle));
        app->SetThreeDMode(c.threeD);
        controller->playerMode = c.playerMode;
        controller->localSide = 0;
        // An earlier case has set this side's password. It is cleared so that the command below,
        // sent with an empty field, counts as a new password and is not refused.
        controller->passwordSet[0] = false;
        // Opening the battle screen may have left entries of its own, and only those made by the
        // panel are compared.
        view.log.clear();
        controller->Screens().ShowPasswordPanel();
        // The flow remembers whether the view was on, which decides if it is shown again after OK.
        EXPECT_EQ(Flow().BattleViewWasOn(), c.threeD);
        EXPECT_EQ(view.log, c.beforeOk);
        // The panel stands alone on the screen while it asks.
        EXPECT_EQ(BattleScreenOf(battle).screenStrip->IsVisible(), !c.threeD || c.playerMode == 1);
        if (c.playerMode == 1)
            continue;
        view.log.clear();
        controller->Command(kCommandPasswordGiven);
        EXPECT_EQ(view.log, c.afterOk);
        EXPECT_TRUE(BattleScreenOf(battle).screenStrip->IsVisible());
    }
    // The last two cases leave 3D mode on, so it is switched off before the fixture is torn down.
    app->SetThreeDMode(false);
}
