/*
 * Cuts a button picture into equal frames and chooses the one that fits the button's state. Load
 * takes the frame layout from the kind table, FrameIndex turns enabled, pressed and hover into a
 * frame number, and Draw copies that frame to the pane. Ask for the frame number before Draw,
 * because drawing ends the hover look that a release left behind.
 */
#include "ui/button_strip.h"

#include "render/picture.h"
#include "shell/pane.h"

namespace {

constexpr StripKind kStripKinds[kStripKindCount] = {
    {2, false, false},  // normal, pressed
    {2, false, true},   // normal, pressed and hover
    {3, true, false},   // normal, pressed, disabled
    {3, false, true},   // normal, pressed, hover
    {4, true, true},    // normal, pressed, disabled, hover
    {1, false, false},  // normal
    {1, false, false},  // drawn only while pressed
};

}  // namespace

const StripKind& StripKindOf(int32_t kind)
{
    return kStripKinds[kind >= 0 && kind < kStripKindCount ? kind : 0];
}

// --- HoverLook

bool HoverLook::Enter(bool hasHoverLook)
{
    if (!hasHoverLook || hovering_)
        return false;
    hovering_ = true;
    return true;
}

void HoverLook::Released(bool hasHoverLook)
{
    if (!hasHoverLook)
        return;
    hovering_ = true;
    clearAfterDrawing_ = true;
}

void HoverLook::Drawn()
{
    if (!clearAfterDrawing_)
        return;
    clearAfterDrawing_ = false;
    hovering_ = false;
}

// --- ButtonStrip

ButtonStrip::~ButtonStrip()
{
    DeleteAndNull(picture_);
}

void ButtonStrip::Load(int32_t pictureNumber, int32_t kind)
{
    DeleteAndNull(picture_);
    picture_ = LoadPicture(kPictureScreen, pictureNumber);
    const StripKind& k = StripKindOf(kind);
    frameCount_ = k.frames;
    hasDisabledFrame_ = k.hasDisabledFrame;
    hasHoverFrame_ = k.hasHoverFrame;
    hover_ = HoverLook();
}

int32_t ButtonStrip::Width() const
{
    return picture_ != nullptr ? picture_->Width() : 0;
}

int32_t ButtonStrip::FrameHeight() const
{
    // The divisor is at least 1: the field starts at 1 and the kind table holds no smaller count.
    return picture_ != nullptr ? picture_->Height() / frameCount_ : 0;
}

bool ButtonStrip::TakesEnabled(bool enabled)
{
    if (enabled)
        return true;
    if (!hasDisabledFrame_)
        return false;
    hover_.Leave();
    return true;
}

int32_t ButtonStrip::FrameIndex(bool enabled, bool down) const
{
    if (!enabled)
        return hasDisabledFrame_ ? 2 : 0;
    if (down)
        return frameCount_ >= 2 ? 1 : 0;
    if (hover_.IsHovering() && hasHoverFrame_)
        return frameCount_ - 1;
    return 0;
}

void ButtonStrip::Draw(Pane& pane, int32_t frame)
{
    if (picture_ != nullptr) {
        int32_t h = FrameHeight();
        pane.DrawPicturePart(picture_->Surface(), {0, frame * h, Width(), (frame + 1) * h}, 0, 0);
    }
    hover_.Drawn();
}
