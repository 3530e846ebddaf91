/*
 * Draws a radio button as one of two pictures, with its help text as the caption. Both Init forms
 * load the pictures and size the pane from the up picture, or from 0 by 0 when that failed to
 * load. Draw then reads the value, pressed and enabled states afresh each time.
 */
#include "ui/check_box.h"

#include "foundation/pstring.h"
#include "render/picture.h"
#include "ui/placed_side.h"

namespace {

constexpr int32_t kCaptionAboveBottom = 4;
constexpr uint8_t kDisabledShade = 125;

}  // namespace

CheckBox::~CheckBox()
{
    DeleteAndNull(up_);
    DeleteAndNull(down_);
}

void CheckBox::InitWithText(RadioGroup* group, const char* caption, Pane* parent, int32_t x, int32_t y)
{
    DeleteAndNull(up_);
    DeleteAndNull(down_);
    up_ = LoadPicture(kPictureScreen, kPictureUp);
    down_ = LoadPicture(kPictureScreen, kPictureDown);
    int32_t width = up_ != nullptr ? up_->Width() : 0;
    int32_t height = up_ != nullptr ? up_->Height() : 0;
    RadioButton::Init(group, 0, parent, x, y, PlacedSide(width), PlacedSide(height));
    if (caption != nullptr) {
        PString63 text;
        text.AssignCString(caption);
        SetHelpText(&text);
    }
}

void CheckBox::Init(RadioGroup* group, int32_t captionId, Pane* parent, int32_t x, int32_t y)
{
    InitWithText(group, nullptr, parent, x, y);
    SetHelpResource(captionId);
}

void CheckBox::Draw()
{
    bool selected = Value() == 1;
    bool down = selected || IsPressed();
    const Picture* picture = down ? down_ : up_;
    if (picture != nullptr)
        DrawPicture(picture->Surface(), 0, 0);
    // The caption moves with the picture's pressed look.
    int32_t x = Width() / 2;
    int32_t y = Height() - kCaptionAboveBottom;
    if (!down) {
        --x;
        --y;
    }
    uint8_t shade = IsEnabled() ? 0 : kDisabledShade;
    // The white copy goes first and the darker one over it, one pixel up and left, leaving a light
    // edge. The upper copy is black when enabled, grey 125 when disabled, and has red at 255 when
    // selected.
    DrawText(HelpText(), x, y, 0, 0, 255, 255, 255);
    DrawText(HelpText(), x - 1, y - 1, 0, 0, selected ? 255 : shade, shade, shade);
}
