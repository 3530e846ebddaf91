// The players, connection and password screens: built in code on the screen
// root, each one leading to the next through the controller's commands.
#include "controller/setup_screens.h"

#include <algorithm>

#include "battle/battle.h"
#include "battle/operation.h"
#include "controller/front_end_screens.h"
#include "controller/game_controller.h"
#include "foundation/pstring.h"
#include "foundation/random.h"
#include "game/game_options.h"
#include "game/net_protocol.h"
#include "media/sound_manager.h"
#include "shell/application.h"
#include "ui/check_box.h"
#include "ui/picture_pane.h"
#include "ui/popup_menu.h"
#include "ui/radio_group.h"
#include "ui/static_text.h"
#include "ui/strip_button.h"
#include "ui/text_field.h"

namespace {

constexpr int32_t kPicturePlayers = 11115;
constexpr int32_t kPicturePlayersFoot = 11116;
constexpr int32_t kPictureGerman = 11110;
constexpr int32_t kPictureAllied = 11111;
constexpr int32_t kPictureConnection = 11168;
// First of four consecutive pictures, one per connection box, in the same order as the strings
// from 362.
constexpr int32_t kPictureFirstConnection = 11160;
constexpr int32_t kPictureOk = 11101;
constexpr int32_t kPicturePasswordBack = 11103;
constexpr int32_t kSideStripKind = 5;
constexpr int32_t kDialogStripKind = 0;

constexpr int16_t kSoundSide = 153;
constexpr int16_t kSoundOk = 152;
constexpr int16_t kSoundBack = 153;

constexpr int32_t kStringGerman = 130;
constexpr int32_t kStringAllied = 131;
constexpr int32_t kStringPlayersTitle = 340;
constexpr int32_t kStringBalance = 341;
constexpr int32_t kStringFirstBalance = 342;
constexpr int32_t kStringPlayersAndConnection = 360;
constexpr int32_t kStringConnectionOnly = 361;
constexpr int32_t kStringFirstConnection = 362;
constexpr int32_t kStringEnterPassword = 370;
constexpr int32_t kStringYourPassword = 371;
constexpr int32_t kStringNewPassword = 372;
constexpr int32_t kStringWrongPassword = 373;
constexpr int32_t kStringUncertainty = 380;
constexpr int32_t kStringDeployment = 381;
constexpr int32_t kStringFreeDeployment = 382;
constexpr int32_t kStringScenarioDeployment = 383;
constexpr int32_t kStringExperience = 384;
constexpr int32_t kStringNoExperienceBonus = 961;
// First of kTimeLimitCount consecutive strings, whose order has to match kTimeLimitMinutes because
// the menu index is used for both.
constexpr int32_t kStringFirstTimeLimit = 1670;
constexpr int32_t kStringTimeLimit = 1669;
constexpr int32_t kStringMailTitle = 1543;
constexpr int32_t kStringUncertaintyFull = 243;
constexpr int32_t kStringUncertaintyPartial = 242;
constexpr int32_t kStringUncertaintyNone = 241;

constexpr int32_t kPlayersWidth = 500;
constexpr int32_t kPlayersHeight = 357;
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
// Box 0 is the one-player game; boxes 1 to 3 are two-player links, each with an index one above
// its link type.
constexpr int32_t kConnectionBoxes = 4;
constexpr int32_t kBoxStep = 84;

constexpr int32_t kPasswordPanelWidth = 400;
constexpr int32_t kPasswordPanelHeight = 140;
constexpr int32_t kPasswordColumns = 30;
constexpr float kTwoPlayerSoundOffset = 500.0f;

// A white text over a picture: labels right-aligned, titles centred.
StaticText* AddText(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t stringId, int32_t alignment)
{
    auto* text = new StaticText;
    text->InitFromResource(parent, x, y, width, stringId);
    text->SetAlignment(alignment);
    text->SetFillBackground(false);
    return text;
}

// Items given as string ids, or as texts where the id is 0.
struct ChoiceItem {
    int32_t stringId;
    // Read only when stringId is 0, so it may be null otherwise.
    const char* text;
};

// The item count comes from the array's type, so the strings, the pointers and the count given to
// the menu cannot disagree.
template <size_t N>
PopupMenu* AddChoice(Pane* parent, int32_t x, int32_t y, const ChoiceItem (&items)[N], int32_t selected)
{
    // These strings live until this function returns, so the pointers handed to Init refer to
    // valid text only during that call.
    PString255 texts[N];
    const PString* pointers[N];
    for (size_t i = 0; i < N; ++i) {
        if (items[i].stringId != 0)
            texts[i].LoadResourceString(items[i].stringId);
        else
            texts[i].AssignCString(items[i].text);
        pointers[i] = &texts[i];
    }
    auto* menu = new PopupMenu;
    menu->Init(parent, x, y, static_cast<int32_t>(N), pointers, selected);
    return menu;
}

// Suits menus whose strings have consecutive ids: with 342 as the first, item 3 shows string 345.
template <size_t N>
PopupMenu* AddChoiceOfStrings(Pane* parent, int32_t x, int32_t y, int32_t firstString, int32_t selected)
{
    ChoiceItem items[N];
    for (size_t i = 0; i < N; ++i)
        items[i] = {firstString + static_cast<int32_t>(i), nullptr};
    return AddChoice(parent, x, y, items, selected);
}

StripButton* AddButton(Pane* parent, int32_t x, int32_t y, int32_t command, int32_t picture, int32_t kind,
                       int16_t sound)
{
    auto* button = new StripButton;
    button->Init(parent, x, y, command, picture, kind);
    button->SetClickSound(sound);
    return button;
}

// The local side can hold other values before a side is chosen, so this guards uses of it as an
// index or an argument.
bool IsSide(int32_t side)
{
    return side == 0 || side == 1;
}

}  // namespace

SetupScreens::~SetupScreens()
{
    // The radio group is held by this object and not placed in the pane tree like the menus and
    // texts, so it has to be deleted here.
    DeleteAndNull(connectionChoice_);
}

// --- Sides and options

void SetupScreens::ShowPlayersScreen()
{
    GameController& controller = owner_.Controller();
    owner_.ForgetScreenRoot();
    // A side that is already settled needs no question: the command a side button would send is
    // sent directly, and no option menus are made.
    if (IsSide(controller.localSide)) {
        controller.Command(controller.localSide == 0 ? kCommandPlayGerman : kCommandPlayAllied);
        return;
    }
    Pane* root = owner_.NewScreenRoot();
    auto* pane = new Pane;
    // Centres a 480-pixel-high area on the screen and starts 20 pixels into it, so a height of 600
    // gives y 80.
    pane->Init(root, -1, (gApplication->ScreenHeight() - kScreenHeight) / 2 + 20, kPlayersWidth, kPlayersHeight);
    auto* picture = new PicturePane;
    picture->Init(pane, -1, 0, kPicturePlayers);
    int32_t w = picture->Width();
    int32_t h = picture->Height();
    AddText(picture, -1, 100, 200, kStringPlayersTitle, 0);

    // Shares the width left by two 150-pixel places into fifths: two at each edge and one between.
    // A picture 500 wide gives 40, with the buttons at 80 and 270.
    int32_t e = (w - 300) / 5;
    AddButton(picture, 2 * e, h - 155, kCommandPlayAllied, kPictureAllied, kSideStripKind, kSoundSide);
    AddButton(picture, 3 * e + 150, h - 155, kCommandPlayGerman, kPictureGerman, kSideStripKind, kSoundSide);

    GameOptions& options = controller.options;
    AddText(picture, w / 2 - 90, h - 60, 80, kStringUncertainty, 1);
    // Listed from full to none, the reverse of the option's values.
    const ChoiceItem uncertainty[] = {
        {kStringUncertaintyFull, nullptr}, {kStringUncertaintyPartial, nullptr}, {kStringUncertaintyNone, nullptr}};
    // Option 2 selects item 0 and option 0 selects item 2. TakePlayersChoices applies the same
    // subtraction to get the value back, so the two must change together.
    uncertaintyChoice_ = AddChoice(picture, w / 2, h - 60, uncertainty, 2 - options[kOptionUncertainty]);

    // Forces bought with points are placed by their buyer.
    bool pointsBought = gBattle != nullptr && gBattle->PurchasePoints(0) != 0;
    if (!pointsBought) {
        AddText(picture, w / 2 - 170, h - 40, 160, kStringDeployment, 1);
        const ChoiceItem deployment[] = {{kStringFreeDeployment, nullptr}, {kStringScenarioDeployment, nullptr}};
        // Free deployment is item 0 but option value 1, hence the reversal, which
        // TakePlayersChoices undoes.
        deploymentChoice_ = AddChoice(picture, w / 2, h - 40, deployment, 1 - options[kOptionFreeDeployment]);
    } else {
        // Set directly because no menu is offered in this case; TakePlayersChoices leaves the
        // option alone while deploymentChoice_ is null.
        options[kOptionFreeDeployment] = 1;
    }

    AddText(picture, w / 2 - 170, h - 20, 160, kStringExperience, 1);
    // The item index is itself the bonus, 0 to 3, so the order of these entries carries meaning.
    const ChoiceItem experience[] = {{kStringNoExperienceBonus, nullptr}, {0, "+1"}, {0, "+2"}, {0, "+3"}};
    experienceChoice_ = AddChoice(picture, w / 2, h - 20, experience, 0);

    // The balance is set once, before the first battle's forces exist.
    bool balance = gBattle != nullptr && (gOperation == nullptr || gOperation->IsAtFirstBattle()) &&
                   gBattle->IsInSetupPhase() && gBattle->Handicap() == 0 && !pointsBought;
    // Without this row balanceChoice_ gets no menu, and TakePlayersChoices then leaves the
    // battle's handicap untouched.
    if (balance) {
        int32_t y = kPlayersHeight - 20;
        // The panel's picture ends above the balance row, which sits on a
        // foot of its own so that it is not left on the bare screen.
        auto* foot = new PicturePane;
        foot->Init(pane, -1, h, kPicturePlayersFoot);
        AddText(pane, w / 2 - 170, y, 160, kStringBalance, 1);
        balanceChoice_ = AddChoiceOfStrings<kBalanceCount>(pane, w / 2, y, kStringFirstBalance, 6);
    }
}

// Reads the menus of the players screen, so it must run before that screen's root is deleted. Each
// menu is tested for null because some are left out, and all of them are when the side was already
// known.
void SetupScreens::TakePlayersChoices()
{
    GameController& controller = owner_.Controller();
    if (uncertaintyChoice_ != nullptr)
        controller.options[kOptionUncertainty] = static_cast<int8_t>(2 - uncertaintyChoice_->Selected());
    if (deploymentChoice_ != nullptr)
        controller.options[kOptionFreeDeployment] = static_cast<int8_t>(1 - deploymentChoice_->Selected());
    if (experienceChoice_ != nullptr) {
        // Stored in both the battle and the operation, whichever exist.
        int32_t bonus = experienceChoice_->Selected();
        if (gBattle != nullptr)
            gBattle->SetComputerExperienceBonus(bonus);
        if (gOperation != nullptr)
            gOperation->SetComputerExperienceBonus(bonus);
    }
    // The menu gives a position and the table turns it into a handicap; the clamp keeps a missing
    // selection, such as -1, inside the table.
    if (balanceChoice_ != nullptr && gBattle != nullptr)
        gBattle->SetHandicap(kBalanceValues[std::clamp(balanceChoice_->Selected(), 0, kBalanceCount - 1)]);
}

// --- Players and connection

bool SetupScreens::ComputerSideHasBoats() const
{
    int32_t computerSide = 1 - owner_.Controller().localSide;
    // With no local side yet, such as -1, the subtraction gives 2, which is refused here before it
    // reaches the operation or the battle.
    if (!IsSide(computerSide))
        return false;
    // An operation answers for the whole series and takes precedence over the current battle.
    if (gOperation != nullptr)
        return gOperation->SideHasBoats(computerSide);
    return gBattle != nullptr && gBattle->SideHasBoats(computerSide);
}

void SetupScreens::ShowConnectionScreen()
{
    GameController& controller = owner_.Controller();
    // The choices have to be taken first, as the next line deletes the screen that holds the
    // menus.
    TakePlayersChoices();
    owner_.DeleteScreenRoot();
    // A one-player game has no link to choose, so the screen is skipped. With the group deleted,
    // AcceptConnectionScreen does not read any boxes and the link type set here stands.
    if (controller.playerMode == 1) {
        DeleteAndNull(connectionChoice_);
        controller.linkType = kLinkSameMachine;
        controller.Command(kCommandConnectionChosen);
        return;
    }
    if (controller.linkType == kLinkNetwork && !controller.isHost) {
        // The host chose for both.
        DeleteAndNull(connectionChoice_);
        controller.Command(kCommandConnectionChosen);
        // Set after the command, so this is the state that holds when the function returns,
        // whatever the command did to it.
        controller.sessionState = kNetStateOrders;
        return;
    }

    Pane* root = owner_.NewScreenRoot();
    auto* screen = new Pane;
    screen->Init(root, -1, -1, kScreenWidth, kScreenHeight);
    auto* picture = new PicturePane;
    picture->Init(screen, -1, -1, kPictureConnection);
    int32_t w = picture->Width();
    int32_t h = picture->Height();
    AddText(picture, -1, 55, 330, controller.playerMode == 2 ? kStringConnectionOnly : kStringPlayersAndConnection, 0);

    // The computer cannot sail: a side with boats needs a player.
    bool onePlayerHidden = controller.playerMode != 0 || ComputerSideHasBoats();
    int32_t shown = onePlayerHidden ? kConnectionBoxes - 1 : kConnectionBoxes;
    // Leaves two gaps at each edge and one between neighbours, which makes shown + 3 in all. For a
    // width of 600 and 3 boxes the gap is 58, and the boxes start at 116, 258 and 400.
    int32_t gap = (w - kBoxStep * shown) / (shown + 3);
    connectionChoice_ = new RadioGroup;
    connectionChoice_->Init();
    int32_t x = 2 * gap;
    for (int32_t i = 0; i < kConnectionBoxes; ++i) {
        auto* box = new CheckBox;
        box->Init(connectionChoice_, kStringFirstConnection + i, picture, x, h - 170);
        // The last box, the network one, sends a command of its own; the other three send the one
        // that hides the time limit.
        box->SetCommand(i == 3 ? kCommandNetworkChoice : kCommandHideTimeLimit);
        // The hidden box stays in the group, so the indices of the others, from which the link
        // type is derived, do not shift.
        if (i == 0 && onePlayerHidden) {
            // Its place goes to the next box.
            box->SetVisible(false);
            continue;
        }
        auto* pictogram = new PicturePane;
        pictogram->Init(picture, x + 3, h - 260, kPictureFirstConnection + i);
        // Reached only for visible boxes, so a hidden one takes up no width.
        x += gap + kBoxStep;
    }
    // A saved two-player game is resumed over the link it was played on.
    const bool resumedLink = controller.playerMode == 2 && controller.savedLinkType != kLinkSameMachine;
    // The saved link type plus one is its box. Without a saved link, box 1 is selected when box 0
    // is hidden, so that the selection is not on an invisible box.
    if (resumedLink)
        connectionChoice_->SelectIndex(controller.savedLinkType + 1);
    else if (onePlayerHidden)
        connectionChoice_->SelectIndex(1);

    StripButton* ok = AddButton(picture, -1, h - 110, kCommandConnectionChosen, kPictureOk, kDialogStripKind, kSoundOk);
    ok->MakeDefault();
    int32_t limitIndex = 0;
    // Looks for the menu item matching the saved limit, compared in milliseconds. If none matches,
    // the first item stays selected.
    if (resumedLink) {
        for (int32_t i = 0; i < kTimeLimitCount; ++i)
            if (kTimeLimitMinutes[i] * GameController::kMillisecondsPerMinute == controller.orderTimeLimit)
                limitIndex = i;
    }
    timeLimitChoice_ =
        AddChoiceOfStrings<kTimeLimitCount>(picture, w - 140, h - 130, kStringFirstTimeLimit, limitIndex);
    // The choice says what it limits.
    timeLimitLabel_ = AddText(picture, w - 140, h - 148, 130, kStringTimeLimit, -1);
    // Visible from the start only for a resumed network game. AcceptConnectionScreen takes a
    // visible menu as the sign that a limit applies.
    SetTimeLimitVisible(resumedLink && controller.savedLinkType == kLinkNetwork);
}

// The menu and its label are switched together; either may be null when the connection screen is
// not up.
void SetupScreens::SetTimeLimitVisible(bool visible)
{
    if (timeLimitChoice_ != nullptr)
        timeLimitChoice_->SetVisible(visible);
    if (timeLimitLabel_ != nullptr)
        timeLimitLabel_->SetVisible(visible);
}

bool SetupScreens::AcceptConnectionScreen()
{
    GameController& controller = owner_.Controller();
    // A null group means the screen was skipped, and the mode and link set earlier are kept.
    if (connectionChoice_ != nullptr) {
        // Everything needed from the controls is read before the root and the group are deleted
        // further down.
        int32_t i = connectionChoice_->SelectedIndex();
        if (controller.playerMode == 2) {
            // The one-player box is hidden then.
            controller.linkType = std::clamp(i - 1, 0, static_cast<int32_t>(kLinkNetwork));
        } else {
            controller.playerMode = i == 0 ? 1 : 2;
            // Boxes 0 and 1 both play on this machine; box 2 gives link type 1 and box 3 gives 2.
            controller.linkType = i < 2 ? kLinkSameMachine : i - 1;
        }
        // Only a network game has a time limit; the others keep theirs.
        if (timeLimitChoice_ != nullptr && timeLimitChoice_->IsVisible()) {
            // The clamp keeps the index inside kTimeLimitMinutes even if the menu reports no
            // selection.
            int32_t index = std::clamp(timeLimitChoice_->Selected(), 0, kTimeLimitCount - 1);
            controller.orderTimeLimit = kTimeLimitMinutes[index] * GameController::kMillisecondsPerMinute;
        }
        owner_.DeleteScreenRoot();
        DeleteAndNull(connectionChoice_);
        if (controller.playerMode == 2) {
            if (controller.linkType == kLinkMail)
                controller.title.LoadResourceString(kStringMailTitle);
            else if (controller.linkType == kLinkSameMachine && gBattle != nullptr && !gBattle->IsInSetupPhase())
                controller.secondHalf = false;
        }
    }
    // A network battle under way keeps the seed both machines share, and so
    // does the joining machine from the start: its battle came from the host
    // with the host's seed, which the host looks for in its first orders.
    bool keepsSharedSeed = controller.linkType == kLinkNetwork && gBattle != nullptr &&
                           (!gBattle->IsInSetupPhase() || !controller.isHost);
    // A new seed is drawn for games on one machine, for mail games, and for a network host still
    // in setup. Drawing one in the excluded cases would set the two machines' random numbers
    // apart.
    if (!keepsSharedSeed) {
        SeedRandom();
        // The cast keeps the low 16 bits, so a draw such as 40000 is stored as -25536; the seed
        // may be negative.
        controller.turnSeed = static_cast<int16_t>(RandomInt(65535));
    }
    if (controller.linkType == kLinkNetwork && gBattle != nullptr) {
        // This becomes 2 when the local side is -1, so IsSide is tested first below and the battle
        // is not asked about a side that does not exist.
        int32_t other = 1 - controller.localSide;
        controller.opponentDeploys =
            IsSide(other) && gBattle->PurchasePending(other) && gBattle->PurchasePoints(other) != 0;
    }
    return true;
}

// --- Passwords

void SetupScreens::ShowPasswordPanel()
{
    GameController& controller = owner_.Controller();
    // Remembered before the early return below, because CheckPassword uses it to bring the battle
    // view back on either path.
    battleViewWasOn_ = gApplication->IsThreeDMode();
    if (battleViewWasOn_ && gBattle != nullptr)
        gBattle->ShowBattleView(false);
    // Without a second player there is nobody to hide the orders from, so the command is sent as
    // if a password had been given, and no field is made.
    if (controller.playerMode != 2) {
        controller.Command(kCommandPasswordGiven);
        return;
    }
    // Two players hear the battle from further away.
    if (gSoundManager != nullptr)
        gSoundManager->SetDistanceOffset(kTwoPlayerSoundOffset);
    Pane* root = owner_.NewScreenRoot();
    auto* panel = new Pane;
    panel->Init(root, -1, -1, kPasswordPanelWidth, kPasswordPanelHeight);
    panel->SetBackgroundColour(gApplication->PackColour16(80, 0, 0));

    int32_t side = controller.localSide;
    PString255 line;
    line.AssignCString("(");
    line.AppendResourceString(side == 0 ? kStringGerman : kStringAllied);
    line.AppendResourceString(kStringEnterPassword);
    // IsSide comes first so that passwordSet is not indexed with an unknown side. The result
    // chooses between asking for the existing password and asking for a new one.
    bool hasPassword = IsSide(side) && controller.passwordSet[side];
    line.AppendResourceString(hasPassword ? kStringYourPassword : kStringNewPassword);
    auto* text = new StaticText;
    text->Init(panel, 0, 4, kPasswordPanelWidth, &line);
    text->SetAlignment(0);
    text->SetFillBackground(false);

    passwordField_ = new TextField;
    passwordField_->Init(panel, -1, 30, kPasswordColumns, 1, false, false);
    // The other player sits beside the screen.
    passwordField_->SetMasked(true);
    // Built now but hidden; CheckPassword reveals it after a refusal, so the panel need not be
    // rebuilt.
    passwordRefused_ = new StaticText;
    passwordRefused_->InitFromResource(panel, 0, 56, kPasswordPanelWidth, kStringWrongPassword);
    passwordRefused_->SetAlignment(0);
    passwordRefused_->SetFillBackground(false);
    passwordRefused_->SetColour(255, 220, 0);
    passwordRefused_->SetVisible(false);
    StripButton* ok = AddButton(panel, 66, 85, kCommandPasswordGiven, kPictureOk, kDialogStripKind, kSoundOk);
    ok->MakeDefault();
    // This way back to the menu is hidden at first and appears with the refusal text after a wrong
    // password.
    passwordBackButton_ = AddButton(panel, 233, 85, kCommandAbandonToMenu, kPicturePasswordBack, kDialogStripKind, kSoundBack);
    passwordBackButton_->SetVisible(false);
}

// Returns false to leave the panel up for another attempt, and true once the panel is gone and the
// game may go on.
bool SetupScreens::CheckPassword()
{
    GameController& controller = owner_.Controller();
    // A null field means no password was asked for, and the check is passed over.
    if (passwordField_ != nullptr) {
        PString63 typed;
        passwordField_->GetText(typed);
        if (!controller.TakePassword(typed)) {
            gApplication->Beep();
            // Emptied so that the next attempt starts from a blank field; the panel and its
            // pointers stay valid.
            passwordField_->Clear();
            if (passwordBackButton_ != nullptr)
                passwordBackButton_->SetVisible(true);
            if (passwordRefused_ != nullptr)
                passwordRefused_->SetVisible(true);
            return false;
        }
        // The typed text goes at once.
        passwordField_->Clear();
    }
    owner_.DeleteScreenRoot();
    // From now on the panel asks this side for its existing password instead of a new one.
    if (IsSide(controller.localSide))
        controller.passwordSet[controller.localSide] = true;
    // Undoes the switch-off in ShowPasswordPanel, and only if the view was on at that time.
    if (battleViewWasOn_ && gBattle != nullptr)
        gBattle->ShowBattleView(true);
    return true;
}

// Drops the pointer without deleting the field. CheckPassword then behaves as if no field had been
// shown.
void SetupScreens::ForgetPasswordField()
{
    passwordField_ = nullptr;
}

// These pointers refer to controls that went with the screen root, so they are cleared and not
// deleted. The null tests in the other methods rely on this: a stale pointer would pass them and
// be used after its control was gone.
void SetupScreens::RootGone()
{
    uncertaintyChoice_ = nullptr;
    deploymentChoice_ = nullptr;
    experienceChoice_ = nullptr;
    balanceChoice_ = nullptr;
    timeLimitChoice_ = nullptr;
    timeLimitLabel_ = nullptr;
    passwordField_ = nullptr;
    passwordBackButton_ = nullptr;
    passwordRefused_ = nullptr;
    // A choice without its boxes would read as the first.
    DeleteAndNull(connectionChoice_);
}
