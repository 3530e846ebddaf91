// The front end: a full-screen picture with buttons built in code, the help
// line at its foot, the e-mail instructions and the save-name panel.
#include "controller/front_end_screens.h"

#include "battle/battle.h"
#include "controller/game_controller.h"
#include "foundation/file_services.h"
#include "foundation/file_stream.h"
#include "game/game_options.h"
#include "controller/message_box_panel.h"
#include "shell/application.h"
#include "ui/picture_button.h"
#include "ui/static_text.h"
#include "ui/text_field.h"

// Also serves as an offset to picture numbers: BuildFrontEnd adds it to those of the background
// and the help line, so layout 2 uses pictures 11002 and 11212.
int32_t gFrontEndLayout = 0;

// The panes the screens keep pointers to tell them when they go. The screens
// may go first, at the end of the program: they detach their panes then.
class ScreenOwnedPart {
public:
    explicit ScreenOwnedPart(FrontEndScreens& owner) : owner_(&owner) {}
    // From here on Gone and Dismiss do nothing, so the pane may be destroyed after its owner.
    void Detach() { owner_ = nullptr; }

protected:
    // Called from the destructors of the derived panes; the owner only compares the pointer with
    // those it keeps and never calls through it.
    void Gone(const Pane* pane)
    {
        if (owner_ != nullptr)
            owner_->PaneGone(pane);
    }
    FrontEndScreens* owner_;
};

// The root of the front-end screens; its children go with it.
class FrontEndRootPane : public Pane, public ScreenOwnedPart {
public:
    using ScreenOwnedPart::ScreenOwnedPart;
    ~FrontEndRootPane() override { Gone(this); }
};

// The root of the briefing, players, connection and password screens.
class ScreenRootPane : public Pane, public ScreenOwnedPart {
public:
    using ScreenOwnedPart::ScreenOwnedPart;
    ~ScreenRootPane() override { Gone(this); }
};

class SavePanelPane : public PicturePane, public ScreenOwnedPart {
public:
    using ScreenOwnedPart::ScreenOwnedPart;
    ~SavePanelPane() override { Gone(this); }
};

// Shown over the main menu after an e-mail hand-over; a click anywhere goes
// on to the e-mail save panel.
class MailInstructionsPanel : public Pane, public ScreenOwnedPart {
public:
    using ScreenOwnedPart::ScreenOwnedPart;
    ~MailInstructionsPanel() override { Gone(this); }

    void MouseDown(int32_t, int32_t, bool, bool, bool) override { Dismiss(); }
    void RejectClick() override { Dismiss(); }

private:
    // The owner hands this pane to DeletePane, so nothing may use its members after the call.
    void Dismiss()
    {
        if (owner_ != nullptr)
            owner_->DismissMailInstructions(this);
    }
};

namespace {

constexpr int16_t kSoundClick = 152;
constexpr int32_t kSoundFirstMenu = 170;

constexpr int32_t kPictureBackground = 11000;
constexpr int32_t kPictureHelpLine = 11210;
constexpr int32_t kPicturePlay = 11200;
constexpr int32_t kPictureMultiplayer = 11201;
constexpr int32_t kPictureEditor = 11203;
constexpr int32_t kPictureQuit = 11204;
constexpr int32_t kPicturePlayChosen = 11205;
constexpr int32_t kPictureBackToMenu = 11206;
constexpr int32_t kPictureMailGame = 11207;
constexpr int32_t kPictureJoinGame = 11208;
constexpr int32_t kPictureSavePanel = 11250;
constexpr int32_t kPictureMailSavePanel = 11253;
constexpr int32_t kPictureSavePressed = 11251;
constexpr int32_t kPictureCancelPressed = 11252;
constexpr int32_t kPictureOk = 11101;
constexpr int32_t kPictureCancel = 11103;
constexpr int32_t kMenuStripKind = 3;
constexpr int32_t kDialogStripKind = 0;

constexpr int16_t kStringMainScreen = 1500;
constexpr int16_t kStringSelectionScreen = 1501;
constexpr int16_t kStringMultiplayerScreen = 1502;
constexpr int16_t kHelpPlay = 1520;
constexpr int16_t kHelpMultiplayer = 1521;
constexpr int16_t kHelpEditor = 1523;
constexpr int16_t kHelpQuit = 1524;
constexpr int16_t kHelpBack = 1525;
constexpr int16_t kHelpPlayChosen = 1526;
constexpr int16_t kHelpMailGame = 1527;
constexpr int16_t kHelpJoinGame = 1528;
constexpr int32_t kStringSearching = 1533;
constexpr int32_t kStringVersion = 9998;
// The loop in OpenMailInstructions takes its count from this array and indexes
// kMailInstructionsTops with it: a string added here needs a top there.
constexpr int32_t kStringsMailInstructions[] = {200, 201, 202, 203, 205};
constexpr int32_t kMailInstructionsTops[] = {20, 50, 66, 82, 112};

constexpr int32_t kHelpLineAbovePictureBottom = 26;
constexpr int32_t kHelpLineBaseline = 12;
constexpr int32_t kHelpLineFont = 2;
constexpr int32_t kVersionWidth = 100;
constexpr int32_t kVersionAboveBottom = 16;

constexpr int32_t kMailPanelWidth = 490;
constexpr int32_t kMailPanelHeight = 150;
constexpr int32_t kMailPanelBorder = 10;
constexpr int32_t kMailTextX = 20;

constexpr int32_t kSaveButtonX = 518;
constexpr int32_t kSaveOkY = 15;
constexpr int32_t kMailSaveOkY = 34;
constexpr int32_t kSaveCancelY = 53;
constexpr int32_t kSaveFieldX = 224;
constexpr int32_t kSaveFieldY = 41;
constexpr int32_t kSaveFieldColumns = 27;

constexpr int32_t kSceneBackgroundOnly = 1;

}  // namespace

int32_t FrontEndLayoutFor(int32_t screenWidth)
{
    if (screenWidth < 800)
        return 0;
    return screenWidth < 1024 ? 1 : 2;
}

namespace {

void AddFilledPane(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, uint16_t colour)
{
    // The parent takes the new pane as a child and deletes it with its other children, so the
    // pointer is not kept.
    auto* pane = new Pane;
    pane->Init(parent, x, y, width, height);
    pane->SetBackgroundColour(colour);
}

}  // namespace

// The parent must have its size already. Top and bottom run the full width and the sides fit
// between them, so no corner is covered twice: with 490 by 150 and thickness 10, the sides are 130
// high, start at y 10, and the right one stands at x 480.
void AddPaneBorder(Pane* parent, int32_t thickness, uint16_t colour)
{
    int32_t w = parent->Width();
    int32_t h = parent->Height();
    AddFilledPane(parent, 0, 0, w, thickness, colour);
    AddFilledPane(parent, 0, h - thickness, w, thickness, colour);
    AddFilledPane(parent, 0, thickness, thickness, h - 2 * thickness, colour);
    AddFilledPane(parent, w - thickness, thickness, thickness, h - 2 * thickness, colour);
}

// --- Help line and help buttons

void HelpLine::Init(Pane* parent, int32_t x, int32_t y, int32_t pictureNumber, int16_t defaultTextId)
{
    PicturePane::Init(parent, x, y, pictureNumber);
    // No text counts as shown yet, so the call below loads the default text even if the line had
    // the same id before.
    currentTextId_ = -1;
    SetDefaultText(defaultTextId);
}

// Takes effect at once, replacing a button's help text if one is showing; the screens call it when
// they change the buttons.
void HelpLine::SetDefaultText(int16_t id)
{
    defaultTextId_ = id;
    ShowText(0);
}

void HelpLine::ShowText(int16_t id)
{
    if (id == 0)
        id = defaultTextId_;
    // The same text again costs neither a string load nor a redraw.
    if (id == currentTextId_)
        return;
    currentTextId_ = id;
    if (id != 0)
        text_.LoadResourceString(id);
    Invalidate();
}

void HelpLine::Draw()
{
    // The picture goes first, or it would cover the text.
    PicturePane::Draw();
    DrawShadowedText(&text_, Width() / 2, kHelpLineBaseline, 0, kHelpLineFont, 255, 255, 255, 100, 0, 0, false);
}

// The help line is not owned and must live as long as the button uses it. With null the button
// works as a plain strip button.
void HelpButton::Init(Pane* parent, int32_t x, int32_t y, int32_t command, int32_t pictureNumber, int32_t kind,
                      HelpLine* helpLine, int16_t helpTextId)
{
    StripButton::Init(parent, x, y, command, pictureNumber, kind);
    helpLine_ = helpLine;
    helpTextId_ = helpTextId;
}

void HelpButton::MouseHover(int32_t x, int32_t y)
{
    StripButton::MouseHover(x, y);
    if (helpLine_ != nullptr)
        helpLine_->ShowText(helpTextId_);
}

void HelpButton::MouseLeave()
{
    StripButton::MouseLeave();
    // Zero brings back the title of the screen.
    if (helpLine_ != nullptr)
        helpLine_->ShowText(0);
}

// --- The screens

FrontEndScreens::~FrontEndScreens()
{
    // The panes are not deleted here, only detached: one destroyed later would otherwise call
    // PaneGone on an object that no longer exists.
    if (frontEndRoot_ != nullptr)
        frontEndRoot_->Detach();
    if (mailInstructions_ != nullptr)
        mailInstructions_->Detach();
    if (savePanel_ != nullptr)
        savePanel_->Detach();
    if (screenRoot_ != nullptr)
        screenRoot_->Detach();
    DetachMessageBox();
}

// Runs inside the destructor of the pane. A pane that was already forgotten or replaced matches no
// pointer, so its going changes nothing here.
void FrontEndScreens::PaneGone(const Pane* pane)
{
    if (pane == frontEndRoot_)
        ForgetFrontEnd();
    else if (pane == screenRoot_)
        ForgetScreenRoot();
    else if (pane == messageBox_)
        messageBox_ = nullptr;
    else if (pane == mailInstructions_)
        mailInstructions_ = nullptr;
    else if (pane == savePanel_) {
        savePanel_ = nullptr;
        // The name field is a child of the panel and goes with it.
        saveNameField_ = nullptr;
    }
}

void FrontEndScreens::BuildMainMenu(bool firstTime)
{
    // The first menu, or one after the front end was dropped, is built from nothing. Coming back
    // from the multiplayer or selection screen keeps the root, picture and help line and replaces
    // only what lies on the picture.
    if (firstTime || mainPicture_ == nullptr) {
        // The old root is detached and its pointers cleared before the screen is blanked, so none
        // of them is left pointing at a deleted pane.
        DeleteFrontEnd();
        // After an e-mail hand-over the battle stays beneath the instructions.
        gApplication->BlankScreen(!controller_->showMailInstructions);
        gApplication->ToggleDisplayMode(false);
        // Picks the layout from the screen width as it stands at this point, so it follows the
        // display mode call.
        BuildFrontEnd();
    } else {
        ClearMainPicture();
        helpLine_->SetDefaultText(kStringMainScreen);
    }
    int32_t w = mainPicture_->Width();
    int32_t h = mainPicture_->Height();
    auto* version = new StaticText;
    // The text sits in the lower right corner of the picture: on one of 800 by 600 it starts at
    // 700, 584.
    version->InitFromResource(mainPicture_, w - kVersionWidth, h - kVersionAboveBottom, kVersionWidth, kStringVersion);
    version->SetAlignment(1);
    version->SetFont(1);
    version->SetShadow(true);
    version->SetFillBackground(false);

    // Two columns and two rows, measured from the middle and the bottom of the picture: 800 by 600
    // gives columns at 60 and 440 and rows at 430 and 500.
    int32_t left = w / 2 - 340;
    int32_t right = w / 2 + 40;
    int32_t top = h - 170;
    int32_t bottom = h - 100;
    // The small layout moves the columns closer together and the rows 20 lower: 640 by 480 gives
    // columns at 10 and 330 and rows at 330 and 400.
    if (gFrontEndLayout == 0) {
        left = w / 2 - 310;
        right = w / 2 + 10;
        top += 20;
        bottom += 20;
    }
    AddButton(left, top, kCommandSelectionScreen, kPicturePlay, kHelpPlay, true);
    AddButton(left, bottom, kCommandMultiplayerScreen, kPictureMultiplayer, kHelpMultiplayer, true);
    AddButton(right, top, kCommandEditor, kPictureEditor, kHelpEditor, true);
    AddButton(right, bottom, kCommandQuitAsked, kPictureQuit, kHelpQuit, false);

    // The flag has to stay set until here: the controller's BuildMainMenu reads it to keep the
    // player mode and link type, and the blanking above reads it too. Clearing it now makes the
    // instructions appear for one menu only.
    if (controller_->showMailInstructions) {
        controller_->showMailInstructions = false;
        OpenMailInstructions();
    }
    // Title music already playing takes the place of this sound.
    if (firstTime && controller_->TitleMusic() == nullptr)
        controller_->PlayInterfaceSound(kSoundFirstMenu);
}

void FrontEndScreens::BuildFrontEnd()
{
    // The caller must have dropped any earlier root, as the pointers are simply overwritten.
    frontEndRoot_ = new FrontEndRootPane(*this);
    frontEndRoot_->Init(nullptr, 0, 0, 0, 0);
    gFrontEndLayout = FrontEndLayoutFor(gApplication->ScreenWidth());
    mainPicture_ = new PicturePane;
    mainPicture_->Init(frontEndRoot_, -1, -1, kPictureBackground + gFrontEndLayout);
    Rect picture = mainPicture_->GetScreenBounds();
    // A screen larger than the front end's picture would show it small in a
    // field of black: the picture's own rectangle is what fills the window.
    // Every front-end screen, panel and message box lies inside it.
    gApplication->SetShownArea(picture);
    // The bounds are in screen coordinates but the help line is placed within the root, so the
    // root's top is taken off: a picture ending at 600 under a root at 0 gives 574.
    int32_t helpTop = picture.bottom - frontEndRoot_->GetScreenBounds().top - kHelpLineAbovePictureBottom;
    helpLine_ = new HelpLine;
    helpLine_->Init(frontEndRoot_, -1, helpTop, kPictureHelpLine + gFrontEndLayout, kStringMainScreen);
}

// Needs a built front end. The scenario list is a child of the picture, so its pointer is cleared
// with it and ChosenFile then reports no choice. The help line hangs from the root and stays.
void FrontEndScreens::ClearMainPicture()
{
    scenarioList_ = nullptr;
    mainPicture_->DeleteChildren();
}

// The button belongs to the main picture and goes at the next ClearMainPicture; the returned
// pointer is good only until then.
HelpButton* FrontEndScreens::AddButton(int32_t x, int32_t y, int32_t command, int32_t pictureNumber,
                                       int16_t helpTextId, bool clicks)
{
    auto* button = new HelpButton;
    button->Init(mainPicture_, x, y, command, pictureNumber, kMenuStripKind, helpLine_, helpTextId);
    if (clicks)
        button->SetClickSound(kSoundClick);
    return button;
}

void FrontEndScreens::OpenMailInstructions()
{
    if (mailInstructions_ != nullptr)
        gApplication->DeletePane(mailInstructions_);
    auto* panel = new MailInstructionsPanel(*this);
    mailInstructions_ = panel;
    panel->InitModal(nullptr, -1, -1, kMailPanelWidth, kMailPanelHeight);
    AddPaneBorder(panel, kMailPanelBorder, gApplication->PackColour16(150, 0, 0));
    // Each text is 450 wide, the 490 of the panel less 20 on either side.
    for (size_t i = 0; i < std::size(kStringsMailInstructions); ++i) {
        auto* text = new StaticText;
        text->InitFromResource(panel, kMailTextX, kMailInstructionsTops[i], kMailPanelWidth - 2 * kMailTextX,
                               kStringsMailInstructions[i]);
    }
}

void FrontEndScreens::DismissMailInstructions(MailInstructionsPanel* panel)
{
    // A second click on a panel already dismissed ends here, so the save panel is opened once.
    if (panel != mailInstructions_)
        return;
    // Cleared before the deletion, so the panel's own report to PaneGone finds no match.
    mailInstructions_ = nullptr;
    gApplication->DeletePane(panel);
    OpenSaveNamePanel(true);
}

void FrontEndScreens::BuildMultiplayerScreen()
{
    // Without a front end there is no picture to build on, and the help line is missing too.
    if (mainPicture_ == nullptr)
        return;
    helpLine_->SetDefaultText(kStringMultiplayerScreen);
    ClearMainPicture();
    int32_t w = mainPicture_->Width();
    int32_t h = mainPicture_->Height();
    int32_t x = w / 2 - 150;
    // The first button stands at 210, 320 or 430 for layouts 0, 1 and 2, and the second 70 below
    // it.
    int32_t y = 110 * gFrontEndLayout + 210;
    AddButton(x, y, kCommandLoadMailGame, kPictureMailGame, kHelpMailGame, true);
    AddButton(x, y + 70, kCommandAddressScreen, kPictureJoinGame, kHelpJoinGame, true);
    AddButton(x, h - 90, kCommandBackToMenu, kPictureBackToMenu, kHelpBack, true);
}

void FrontEndScreens::BuildSelectionScreen()
{
    if (mainPicture_ == nullptr)
        return;
    helpLine_->SetDefaultText(kStringSelectionScreen);
    ClearMainPicture();
    // Reading every file's header takes a while: say so first.
    auto* box = new Pane;
    box->Init(mainPicture_, -1, -1, 300, 34);
    box->SetBackgroundColour(gApplication->PackColour16(255, 0, 0));
    auto* inner = new Pane;
    inner->Init(box, -1, -1, 288, 22);
    auto* text = new StaticText;
    text->InitFromResource(inner, 0, -1, 288, kStringSearching);
    text->SetAlignment(0);
    // The list is read within this same call, so without a frame drawn now the box would be
    // deleted before the player ever saw it.
    gApplication->DrawFrame();
    scenarioList_ = CreateScenarioList(mainPicture_);
    // Takes the inner pane and its text along. The buttons are added only after this, so the
    // searching frame shows none.
    gApplication->DeletePane(box);

    int32_t w = mainPicture_->Width();
    int32_t h = mainPicture_->Height();
    AddButton(w / 2 - 317, h - 90, kCommandBackToMenu, kPictureBackToMenu, kHelpBack, true);
    AddButton(w / 2 + 17, h - 90, kCommandPlayChosen, kPicturePlayChosen, kHelpPlayChosen, true);
}

FileStream* FrontEndScreens::ChosenFile(bool& quickBattle, bool& failed)
{
    // Both flags are reset before any return, so callers need not set them, and null with both
    // clear means that nothing was chosen.
    quickBattle = false;
    failed = false;
    if (scenarioList_ == nullptr)
        return nullptr;
    return ChosenListFile(scenarioList_, quickBattle, failed);
}

Pane* FrontEndScreens::FrontEndRoot() const
{
    return frontEndRoot_;
}

Pane* FrontEndScreens::SavePanel() const
{
    return savePanel_;
}

Pane* FrontEndScreens::MailInstructions() const
{
    return mailInstructions_;
}

void FrontEndScreens::DeleteFrontEnd()
{
    // The root is remembered because ForgetFrontEnd clears the pointer; that call also detaches
    // it, so its destructor does not report back.
    Pane* root = frontEndRoot_;
    ForgetFrontEnd();
    if (root != nullptr)
        gApplication->DeletePane(root);
}

void FrontEndScreens::SetFrontEndVisible(bool visible)
{
    if (frontEndRoot_ != nullptr)
        frontEndRoot_->SetVisible(visible);
}

// Drops the pointers without deleting a pane. Picture, help line and list all live under the root,
// so they must be cleared together.
void FrontEndScreens::ForgetFrontEnd()
{
    // A root on its way out must not call back.
    if (frontEndRoot_ != nullptr)
        frontEndRoot_->Detach();
    frontEndRoot_ = nullptr;
    mainPicture_ = nullptr;
    helpLine_ = nullptr;
    scenarioList_ = nullptr;
    // Told last, when the pointers above are already null.
    network_.FrontEndGone();
}

// --- The screen root

Pane* FrontEndScreens::ScreenRoot() const
{
    return screenRoot_;
}

Pane* FrontEndScreens::NewScreenRoot()
{
    // Also makes the briefing and setup screens forget the old root before the new one exists.
    DeleteScreenRoot();
    screenRoot_ = new ScreenRootPane(*this);
    screenRoot_->Init(nullptr, 0, 0, 0, 0);
    return screenRoot_;
}

// Deletes nothing. Both screens that build on this root are told, whichever of them used it.
void FrontEndScreens::ForgetScreenRoot()
{
    // A root on its way out must not call back.
    if (screenRoot_ != nullptr)
        screenRoot_->Detach();
    screenRoot_ = nullptr;
    briefing_.RootGone();
    setup_.RootGone();
}

void FrontEndScreens::DeleteScreenRoot()
{
    // Same order as in DeleteFrontEnd: remember, forget and detach, then delete.
    Pane* root = screenRoot_;
    ForgetScreenRoot();
    if (root != nullptr)
        gApplication->DeletePane(root);
}

// --- The save-name panel

void FrontEndScreens::OpenSaveNamePanel(bool mail)
{
    // At most one save panel is kept, and a name typed in an earlier one is lost.
    CloseSavePanel();
    controller_->mailSave = mail;
    if (gBattle != nullptr && gBattle->HasMap())
        gBattle->SetSceneState(kSceneBackgroundOnly);
    savePanel_ = new SavePanelPane(*this);
    savePanel_->Init(nullptr, -1, -1, mail ? kPictureMailSavePanel : kPictureSavePanel);
    int32_t okY = mail ? kMailSaveOkY : kSaveOkY;
    PushButton* ok = nullptr;
    // The two kinds of buttons differ in looks only: position and commands are the same.
    if (gApplication->IsThreeDMode()) {
        // Over the battle view the panel's picture shows the buttons.
        auto* okButton = new PictureButton;
        okButton->Init(savePanel_, kSaveButtonX, okY, kCommandSaveAsked, 0, kPictureSavePressed, 0);
        ok = okButton;
        // The e-mail panel gets no Cancel button.
        if (!mail) {
            auto* cancel = new PictureButton;
            cancel->Init(savePanel_, kSaveButtonX, kSaveCancelY, kCommandSaveClose, 0, kPictureCancelPressed, 0);
        }
    } else {
        auto* okButton = new StripButton;
        okButton->Init(savePanel_, kSaveButtonX, okY, kCommandSaveAsked, kPictureOk, kDialogStripKind);
        ok = okButton;
        if (!mail) {
            auto* cancel = new StripButton;
            cancel->Init(savePanel_, kSaveButtonX, kSaveCancelY, kCommandSaveClose, kPictureCancel, kDialogStripKind);
        }
    }
    // The pointer to the common base lets one call serve both kinds of OK button.
    ok->MakeDefault();
    saveNameField_ = new TextField;
    saveNameField_->Init(savePanel_, kSaveFieldX, kSaveFieldY, kSaveFieldColumns, 1, false, false);
    // The title of the game is offered as the name.
    saveNameField_->AppendText(controller_->title);
    // While this panel is the top modal pane, GameController::KeyPressed refuses keys with a beep,
    // unless the battle has its orders menu open.
    savePanel_->MakeModal();
}

bool FrontEndScreens::SaveNameFromField(PString& name)
{
    // Emptied first, so a caller never finds an old name after false.
    name.AssignView({});
    if (saveNameField_ == nullptr)
        return false;
    saveNameField_->GetText(name);
    StripExtension(name);
    // Tested after the extension is gone: what counts is the name that remains.
    return name.Length() > 0;
}

void FrontEndScreens::SetSavePanelVisible(bool visible)
{
    if (savePanel_ != nullptr)
        savePanel_->SetVisible(visible);
}

void FrontEndScreens::CloseSavePanel()
{
    // The pointers are cleared before the deletion, so PaneGone finds no match when the panel
    // reports its end. Without an open panel nothing happens.
    Pane* panel = savePanel_;
    savePanel_ = nullptr;
    saveNameField_ = nullptr;
    if (panel != nullptr)
        gApplication->DeletePane(panel);
}

// --- Files

FileStream* FrontEndScreens::OpenMailFile(bool& failed)
{
    // The folder name is loaded by GameController::StartUp, which must have run before.
    return controller_->Files().FileOpenDialog(gMailFolder.CStr(), nullptr, nullptr, nullptr, nullptr,
                                              kFileModeReadMail, failed);
}
