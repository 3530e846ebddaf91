/*
 * Turns mouse and keyboard presses into click sounds and commands for the pane tree. The
 * application gives a button the press, then tracking while it holds the capture, then the
 * release; the pressed flag carries the state between these calls, and a plain button fires only
 * if it is still set at the release. An auto-repeating button fires on the press and during
 * tracking instead. A push button can also join the application's default buttons, and its
 * keyboard press goes through the same release path.
 */
#include "ui/bitmap_button.h"

#include "foundation/clock.h"
#include "shell/application.h"

namespace {

ClickSoundPlayer gClickSoundPlayer = nullptr;

constexpr uint32_t kKeyPressHoldMs = 140;

}  // namespace

void SetClickSoundPlayer(ClickSoundPlayer player)
{
    gClickSoundPlayer = player;
}

// --- BitmapButton

BitmapButton::BitmapButton() = default;

BitmapButton::~BitmapButton()
{
    DeleteAndNull(helpText_);
}

void BitmapButton::InitBounds(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Pane::Init(parent, x, y, width, height);
    SetCapturesMouse(true);
    command_ = kNoCommand;
}

void BitmapButton::Init(int32_t helpTextId, Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t command)
{
    InitBounds(parent, x, y, width, height);
    SetHelpResource(helpTextId);
    command_ = command;
}

void BitmapButton::Fire()
{
    if (clickSound_ != 0 && gClickSoundPlayer != nullptr)
        gClickSoundPlayer(clickSound_);
    // Command 0 is a real command; kNoCommand is negative and sends nothing.
    if (command_ >= 0)
        Command(command_);
}

void BitmapButton::SetPressed(bool pressed)
{
    if (pressed_ == pressed)
        return;
    pressed_ = pressed;
    Invalidate();
}

void BitmapButton::SetPressedShowingParent(bool pressed)
{
    if (pressed_ == pressed)
        return;
    pressed_ = pressed;
    if (pressed || Parent() == nullptr)
        Invalidate();
    else
        Parent()->Invalidate();
}

void BitmapButton::SetAutoRepeat(uint16_t intervalMs)
{
    repeatInterval_ = intervalMs;
    autoRepeat_ = true;
}

void BitmapButton::SetHelpText(const PString* text)
{
    if (text == nullptr) {
        DeleteAndNull(helpText_);
        return;
    }
    if (helpText_ == nullptr)
        helpText_ = new PString63;
    // The button keeps its own copy, which SetHelpResource relies on when it passes a local
    // string.
    helpText_->Assign(*text);
}

void BitmapButton::SetHelpResource(int32_t id)
{
    if (id == 0) {
        SetHelpText(nullptr);
        return;
    }
    PString63 text;
    text.LoadResourceString(id);
    SetHelpText(&text);
}

void BitmapButton::SetValue(int32_t value)
{
    if (value_ == value)
        return;
    value_ = value;
    // A hidden button keeps the new value without asking for a redraw.
    if (IsVisible())
        Invalidate();
}

void BitmapButton::MouseDown(int32_t x, int32_t y, bool, bool, bool)
{
    // Buttons take the capture even when disabled; such a press does nothing.
    if (!IsEnabled())
        return;
    SetPressed(ContainsLocalPoint(x, y));
    if (autoRepeat_) {
        lastRepeatTick_ = TickCount();
        Fire();
    }
}

void BitmapButton::MouseTrack(int32_t, int32_t, bool inside, int32_t)
{
    // A button disabled while held lets go.
    SetPressed(inside && IsEnabled());
    if (autoRepeat_ && pressed_) {
        uint32_t now = TickCount();
        // Unsigned subtraction stays right when the tick count wraps. With an interval of 100 and
        // the last shot at 0, passes at 60 and 130 fire only at 130, and the next shot is due from
        // 230: lateness is not made up.
        if (now - lastRepeatTick_ >= repeatInterval_) {
            lastRepeatTick_ = now;
            Fire();
        }
    }
}

void BitmapButton::MouseUp(int32_t, int32_t, bool)
{
    // Dragging out or disabling the button has already cleared the flag, which cancels the click.
    if (!pressed_)
        return;
    SetPressed(false);
    if (!autoRepeat_)
        Fire();
}

// --- PushButton

PushButton::~PushButton()
{
    // Leaves the list so that Enter does not reach a destroyed button.
    if (gApplication != nullptr)
        gApplication->RemoveDefaultButton(this);
}

void PushButton::Init(int32_t helpTextId, Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t command)
{
    BitmapButton::Init(helpTextId, parent, x, y, width, height, command);
    releaseCommand_ = kNoCommand;
}

void PushButton::MakeDefault()
{
    gApplication->AddDefaultButton(this);
}

void PushButton::Press(bool wait)
{
    if (!IsEnabled())
        return;
    SetPressed(true);
    if (wait)
        Delay(kKeyPressHoldMs);
    // MouseUp fires only for a pressed button, which is why the flag was set above.
    if (!AutoRepeats() || releaseCommand_ > 0) {
        MouseUp(0, 0, false);
        return;
    }
    // A repeating button has fired while held; the keyboard's press sends
    // its command once, without the click.
    SetPressed(false);
    if (CommandNumber() >= 1 && Parent() != nullptr)
        Parent()->Command(CommandNumber());
}

void PushButton::Draw() {}

void PushButton::MouseUp(int32_t x, int32_t y, bool rightButton)
{
    // The command sent from here may delete this button; the reads below need the deletion to be
    // deferred.
    BitmapButton::MouseUp(x, y, rightButton);
    // The release command does not depend on a click: it is sent after a drag out of the button
    // too.
    if (releaseCommand_ < 0)
        return;
    // When the press removed the button (a screen closed by its command), the
    // release command follows the deletion and goes to what stays.
    if (IsGoing())
        gApplication->DeletePane(this, releaseCommand_);
    else if (Parent() != nullptr)
        Parent()->Command(releaseCommand_);
}
