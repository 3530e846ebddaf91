/*
 * Draws a push button from the frames of a picture strip, chosen by its enabled, pressed and hover
 * state. A pressed-only kind draws nothing while it is up, so its changes of state redraw the
 * parent instead.
 */
#include "ui/strip_button.h"

#include "ui/placed_side.h"

void StripButton::Init(Pane* parent, int32_t x, int32_t y, int32_t command, int32_t pictureNumber, int32_t kind)
{
    // A kind out of range becomes 0, and the strip is loaded with that same corrected kind.
    kind_ = kind >= 0 && kind < kStripKindCount ? kind : 0;
    strip_.Load(pictureNumber, kind_);
    PushButton::Init(0, parent, x, y, PlacedSide(strip_.Width()), PlacedSide(strip_.FrameHeight()), command);
}

void StripButton::SetEnabled(bool enabled)
{
    if (strip_.TakesEnabled(enabled))
        PushButton::SetEnabled(enabled);
}

void StripButton::Draw()
{
    if (IsPressedOnly() && !IsPressed())
        return;
    strip_.Draw(*this, strip_.FrameIndex(IsEnabled(), IsPressed()));
}

void StripButton::MouseUp(int32_t x, int32_t y, bool rightButton)
{
    // Remembered because the base class may end the pressed state, and the parent's redraw after
    // it still depends on it.
    bool wasPressed = IsPressed();
    if (wasPressed)
        strip_.Hover().Released(strip_.HasHoverFrame());
    PushButton::MouseUp(x, y, rightButton);
    if (wasPressed && IsPressedOnly() && Parent() != nullptr)
        Parent()->Invalidate();
}

void StripButton::MouseHover(int32_t, int32_t)
{
    if (strip_.Hover().Enter(strip_.HasHoverFrame()))
        Invalidate();
}

void StripButton::MouseLeave()
{
    strip_.Hover().Leave();
    if (IsPressedOnly() && Parent() != nullptr)
        Parent()->Invalidate();
    else
        Invalidate();
}

void StripButton::SetPressed(bool pressed)
{
    if (IsPressedOnly())
        SetPressedShowingParent(pressed);
    else
        PushButton::SetPressed(pressed);
}
