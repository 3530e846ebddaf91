// Opening a message box: one at a time, network failures replacing the open
// one, the quit question only where there is something to lose.
#include "controller/message_box_panel.h"

#include "battle/battle.h"
#include "controller/front_end_screens.h"
#include "controller/game_controller.h"
#include "game/net_protocol.h"
#include "shell/application.h"
#include "ui/static_text.h"

// Closes or respects a box that is already open, records the mode to return to and then lets the
// screens build the panel. FrontEndScreens::ShowMessageBox reads messageBoxReturnMode, so it has
// to be stored before that call.
void GameController::ShowMessageBox(int32_t kind)
{
    if (gBattle != nullptr)
        gBattle->CloseKeyHelpOverlay();
    if (screens_ != nullptr && screens_->IsMessageBoxOpen()) {
        if (!IsNetworkFailureBox(kind))
            return;
        screens_->CloseMessageBox();
    }
    // Away from the battle screen and the editor there is nothing to lose.
    if (kind == kMessageBoxQuit && gScenarioEditor == nullptr && (gBattle == nullptr || !gBattle->HasControlPanel())) {
        Command(kCommandQuitConfirmed);
        return;
    }
    MessageBoxTexts texts;
    if (!MessageBoxKindTexts(kind, gBattle != nullptr ? gBattle->Handicap() : 0, texts))
        return;
    // Read before SetScreenMode overwrites it with the message box mode.
    int32_t returnMode = screenMode;
    SetScreenMode(kScreenModeMessageBox);
    messageBoxReturnMode = returnMode;
    lastMessageBoxKind = kind;
    ++messageBoxesShown;
    if (screens_ != nullptr)
        screens_->ShowMessageBox(kind);
}

// --- The panel

namespace {

constexpr int32_t kBorder = 6;
constexpr int32_t kTextInset = 12;
constexpr int32_t kLine2Top = 32;
constexpr int32_t kButtonHeight = 40;
// Measured from the lower edge to the top of the buttons: in a panel 130 high they start at 80
// and, being 40 high, end at 120.
constexpr int32_t kButtonsAboveBottom = 50;
// Centres the single button: 155 + 310 = 465, which leaves another 155 of the panel's 620.
constexpr int32_t kOneButtonX = 155;
constexpr int32_t kOneButtonWidth = 310;
// The first button ends at 68 + 206 = 274, 70 before the second, which ends at 550 and leaves 70
// to the right edge.
constexpr int32_t kTwoButtonsX[2] = {68, 344};
constexpr int32_t kTwoButtonWidth = 206;
constexpr int32_t kCaptionOk = 310;
constexpr int32_t kCaptionYes = 311;
constexpr int32_t kCaptionNo = 312;

void AddLine(Pane* parent, int32_t y, const PString& text)
{
    auto* line = new StaticText;
    // The same inset on both sides leaves 620 - 24 = 596 for the text.
    line->Init(parent, kTextInset, y, MessageBoxPanel::kWidth - 2 * kTextInset, &text);
    line->SetAlignment(0);
}

void AddButton(Pane* parent, int32_t x, int32_t width, int32_t caption, int32_t command)
{
    auto* button = new MessageBoxButton;
    button->Init(caption, parent, x, MessageBoxPanel::kHeight - kButtonsAboveBottom, width, kButtonHeight, command);
}

}  // namespace

MessageBoxPanel::~MessageBoxPanel()
{
    // Null after Detach, when the screens were destroyed before the box.
    if (owner_ != nullptr)
        owner_->PaneGone(this);
}

void MessageBoxPanel::Init(const MessageBoxTexts& texts, int32_t restoreMode)
{
    restoreMode_ = restoreMode;
    InitModal(nullptr, -1, -1, kWidth, kHeight);
    SetPlatformText(true);
    AddPaneBorder(this, kBorder, gApplication->PackColour16(150, 0, 0));
    AddLine(this, kTextInset, texts.line1);
    if (texts.line2.Length() > 0)
        AddLine(this, kLine2Top, texts.line2);
    // A negative second command marks a box with a single answer.
    if (texts.secondCommand < 0) {
        AddButton(this, kOneButtonX, kOneButtonWidth, kCaptionOk, texts.firstCommand);
    } else {
        AddButton(this, kTwoButtonsX[0], kTwoButtonWidth, kCaptionYes, texts.firstCommand);
        AddButton(this, kTwoButtonsX[1], kTwoButtonWidth, kCaptionNo, texts.secondCommand);
    }
}

void MessageBoxPanel::Answer(int32_t command)
{
    if (owner_ != nullptr)
        owner_->AnswerMessageBox(this, command);
}

void MessageBoxButton::Draw()
{
    Pane::Draw();
    FrameRect(GetLocalBounds(), gApplication->PackColour16(0, 150, 255));
    DrawText(HelpText(), Width() / 2, Height() / 2 + 4, 0, 0, 255, 255, 255);
}

void MessageBoxButton::Command(int32_t command)
{
    // Works because AddButton makes the panel the button's parent; under any other parent a press
    // does nothing.
    if (auto* panel = dynamic_cast<MessageBoxPanel*>(Parent()))
        panel->Answer(command);
}

// --- The screens' side

void FrontEndScreens::ShowMessageBox(int32_t kind)
{
    // Looked up before the open box is closed, so a kind without texts leaves that box standing.
    MessageBoxTexts texts;
    if (!MessageBoxKindTexts(kind, gBattle != nullptr ? gBattle->Handicap() : 0, texts))
        return;
    CloseMessageBox();
    messageBox_ = new MessageBoxPanel(*this);
    messageBox_->Init(texts, controller_->messageBoxReturnMode);
}

void FrontEndScreens::CloseMessageBox()
{
    if (messageBox_ == nullptr)
        return;
    MessageBoxPanel* box = messageBox_;
    // Cleared before the deletion, so that a nested close returns at once and a late answer from
    // this box is dropped by AnswerMessageBox.
    messageBox_ = nullptr;
    // The answer travels with the deletion. A box closed without one passes on its initial
    // command, 84.
    gApplication->DeletePane(box, box->PendingCommand());
}

void FrontEndScreens::AnswerMessageBox(MessageBoxPanel* box, int32_t command)
{
    // A box already on its way out takes no second answer.
    if (box != messageBox_)
        return;
    // Stored before the mode changes back, so that it is in place whenever CloseMessageBox reads
    // it.
    box->SetPendingCommand(command);
    controller_->SetScreenMode(box->RestoreMode());
}

void FrontEndScreens::DetachMessageBox()
{
    if (messageBox_ != nullptr)
        messageBox_->Detach();
}

Pane* FrontEndScreens::MessageBoxPane() const
{
    return messageBox_;
}
