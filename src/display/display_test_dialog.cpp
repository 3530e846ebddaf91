#include "display/display_test_dialog.h"

#include "shell/application.h"
#include "ui/static_text.h"

namespace {

constexpr int32_t kLineHeight = StaticText::kHeight;
constexpr int32_t kTextX = 5;
constexpr int32_t kTextWidth = 510;
constexpr int32_t kTitleY = 15;
constexpr int32_t kDeviceY = 35;
constexpr int32_t kResolutionY = 55;
constexpr int32_t kButtonX = 195;
constexpr int32_t kAcceptY = 110;
constexpr int32_t kSkipY = 140;
constexpr int32_t kButtonWidth = 130;
constexpr int32_t kButtonHeight = 25;

// Windows-1252 texts.
constexpr char kTitleTail[] = " Test DirectX:  Cliquez ACCEPTER pour s\xE9lectionner ce mode graphique.";
constexpr char kSoftwareMode[] = "MODE LOGICIEL";
constexpr char kResolution[] = "R\xE9solution: ";
constexpr char kAccept[] = "ACCEPTER";
constexpr char kSkip[] = "PASSER au suivant";

Pane* NewPane(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, uint16_t colour)
{
    auto* pane = new Pane;
    pane->Init(parent, x, y, width, height);
    pane->SetBackgroundColour(colour);
    return pane;
}

// Black, centred, over the white of the box.
void NewLine(Pane* parent, int32_t x, int32_t y, int32_t width, const PString& text)
{
    auto* line = new StaticText;
    line->Init(parent, x, y, width, &text);
    line->SetColour(0, 0, 0);
    line->SetAlignment(0);
    line->SetFillBackground(false);
}

// A black frame with a white inside and its label.
void NewButtonBox(Pane* parent, int32_t y, const char* label)
{
    Pane* frame = NewPane(parent, kButtonX, y, kButtonWidth, kButtonHeight, gColourBlack);
    NewPane(frame, 1, 1, kButtonWidth - 2, kButtonHeight - 2, gColourWhite);
    NewLine(frame, 0, (kButtonHeight - kLineHeight) / 2, kButtonWidth, PString63(label));
}

}  // namespace

void DisplayTestTitle(bool threeD, PString& out)
{
    out.AssignCString(threeD ? "3D" : "2D");
    out.AppendCString(kTitleTail);
}

void DisplayTestResolution(int32_t width, int32_t height, int32_t refresh, PString& out)
{
    out.AssignCString(kResolution);
    out.AppendNumber(width);
    out.AppendCString(" x ");
    out.AppendNumber(height);
    if (refresh != 0) {
        out.AppendCString(" \xE0 ");
        out.AppendNumber(refresh);
        out.AppendCString("hz");
    }
}

// --- Buttons

void TestAcceptButton::Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool threeD)
{
    PushButton::Init(0, parent, x, y, width, height, kNoCommand);
    threeD_ = threeD;
    // Asked every pass until the test is on screen; see TimerTick.
    SetTimerInterval(0);
}

void TestAcceptButton::Draw()
{
    PushButton::Draw();
    drawn_ = true;
}

void TestAcceptButton::Fire()
{
    gPendingDisplayChange = threeD_ ? kDisplayAccept3D : kDisplayAccept2D;
}

void TestAcceptButton::TimerTick()
{
    // A click given, or a press on the button not yet let go, is the answer:
    // the time running out meanwhile must not turn it into a skip.
    if (gPendingDisplayChange != 0 || IsPressed())
        return;
    if (!onScreen_) {
        // Timers run before a pass draws, so a test drawn at all went up with
        // an earlier pass's frame. However long that frame or the start took,
        // the player gets the whole time from here.
        if (!drawn_)
            return;
        onScreen_ = true;
        SetTimerInterval(kTimerInterval);
        return;
    }
    if (++ticks_ == kTicksBeforeSkip)
        gPendingDisplayChange = threeD_ ? kDisplaySkip3D : kDisplaySkip2D;
}

void TestSkipButton::Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool threeD)
{
    PushButton::Init(0, parent, x, y, width, height, kNoCommand);
    threeD_ = threeD;
}

void TestSkipButton::Fire()
{
    gPendingDisplayChange = threeD_ ? kDisplaySkip3D : kDisplaySkip2D;
}

// --- The dialog

void DisplayTestDialog::Init(const DisplayTestOffer& offer)
{
    Pane::Init(nullptr, 0, 0, 0, 0);
    SetBackgroundColour(gColourBlack);
    box_ = NewPane(this, -1, -1, kBoxWidth, kBoxHeight, gColourWhite);

    PString127 text;
    DisplayTestTitle(offer.threeD, text);
    NewLine(box_, kTextX, kTitleY, kTextWidth, text);
    int32_t y = kDeviceY;
    if (offer.deviceDescription != nullptr) {
        if (offer.software)
            text.AssignCString(kSoftwareMode);
        else
            text.Assign(*offer.deviceDescription);
        NewLine(box_, kTextX, kDeviceY, kTextWidth, text);
        y = kResolutionY;
    }
    DisplayTestResolution(offer.width, offer.height, offer.refresh, text);
    NewLine(box_, kTextX, y, kTextWidth, text);

    NewButtonBox(box_, kAcceptY, kAccept);
    NewButtonBox(box_, kSkipY, kSkip);
    accept_ = new TestAcceptButton;
    accept_->Init(box_, kButtonX, kAcceptY, kButtonWidth, kButtonHeight, offer.threeD);
    skip_ = new TestSkipButton;
    skip_->Init(box_, kButtonX, kSkipY, kButtonWidth, kButtonHeight, offer.threeD);
}

DisplayTestDialog* ShowDisplayTestDialog(const DisplayTestOffer& offer)
{
    auto* dialog = new DisplayTestDialog;
    dialog->Init(offer);
    return dialog;
}
