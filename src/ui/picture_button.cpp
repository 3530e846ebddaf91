/*
 * Shows up to three pictures over what the parent paints and draws nothing in the idle state, so
 * going back to idle means redrawing the parent, not only the button. Init loads the pictures and
 * sizes the button by them; the mouse handlers keep hover_ up to date, and Draw picks the picture
 * from the enabled, pressed and hover states.
 */
#include "ui/picture_button.h"

#include "render/picture.h"
#include "ui/placed_side.h"

namespace {

Picture* LoadIfNumbered(int32_t number)
{
    return number != 0 ? LoadPicture(kPictureScreenKeyed, number) : nullptr;
}

}  // namespace

PictureButton::~PictureButton()
{
    DeleteAndNull(disabledPicture_);
    DeleteAndNull(pressedPicture_);
    DeleteAndNull(hoverPicture_);
}

void PictureButton::Init(Pane* parent, int32_t x, int32_t y, int32_t command, int32_t disabledPicture,
                         int32_t pressedPicture, int32_t hoverPicture)
{
    DeleteAndNull(disabledPicture_);
    DeleteAndNull(pressedPicture_);
    DeleteAndNull(hoverPicture_);
    disabledPicture_ = LoadIfNumbered(disabledPicture);
    pressedPicture_ = LoadIfNumbered(pressedPicture);
    hoverPicture_ = LoadIfNumbered(hoverPicture);
    int32_t width = 0;
    int32_t height = 0;
    // The first picture with a width gives the size. If none has one, both sides stay 0 and
    // PlacedSide makes the button 1 by 1.
    for (const Picture* p : {disabledPicture_, pressedPicture_, hoverPicture_}) {
        if (p != nullptr && p->Width() > 0) {
            width = p->Width();
            height = p->Height();
            break;
        }
    }
    PushButton::Init(0, parent, x, y, PlacedSide(width), PlacedSide(height), command);
}

void PictureButton::SetEnabled(bool enabled)
{
    if (!enabled) {
        if (disabledPicture_ == nullptr)
            return;
        hover_.Leave();
        PushButton::SetEnabled(false);
        return;
    }
    // The disabled picture goes: what the parent draws shows again.
    PushButton::SetEnabled(true);
    if (Parent() != nullptr)
        Parent()->Invalidate();
}

void PictureButton::Draw()
{
    const Picture* shown = nullptr;
    // Disabled goes before pressed and pressed before hover. A state without a picture draws
    // nothing; it does not fall through to the next one.
    if (!IsEnabled())
        shown = disabledPicture_;
    else if (IsPressed())
        shown = pressedPicture_;
    else if (hover_.IsHovering())
        shown = hoverPicture_;
    if (shown != nullptr)
        DrawPicture(shown->Surface(), 0, 0);
    hover_.Drawn();
}

void PictureButton::MouseUp(int32_t x, int32_t y, bool rightButton)
{
    // Asked before the base class handles the release, which may end the pressed state.
    if (IsPressed())
        hover_.Released(HasHoverLook());
    PushButton::MouseUp(x, y, rightButton);
}

void PictureButton::MouseHover(int32_t, int32_t)
{
    if (hover_.Enter(HasHoverLook()))
        Invalidate();
}

void PictureButton::MouseLeave()
{
    hover_.Leave();
    if (Parent() != nullptr)
        Parent()->Invalidate();
}

void PictureButton::SetPressed(bool pressed)
{
    SetPressedShowingParent(pressed);
}
