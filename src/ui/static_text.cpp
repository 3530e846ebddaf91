/*
 * Holds one line of text and draws it on a fixed baseline, with an optional shadow and background
 * fill. Changing the text asks for a redraw; changing the colours, alignment, shadow, fill or font
 * does not, and shows at the next draw.
 */
#include "ui/static_text.h"

namespace {

constexpr int32_t kBaseline = 12;

}  // namespace

void StaticText::Init(Pane* parent, int32_t x, int32_t y, int32_t width, const PString* text)
{
    Pane::Init(parent, x, y, width, kHeight);
    SetText(text);
}

void StaticText::InitFromResource(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t stringId)
{
    Pane::Init(parent, x, y, width, kHeight);
    SetResourceText(stringId);
}

void StaticText::SetText(const PString* text)
{
    if (text != nullptr)
        text_.Assign(*text);
    else
        text_.AssignView({});
    Invalidate();
}

void StaticText::SetResourceText(int32_t stringId)
{
    text_.LoadResourceString(stringId);
    Invalidate();
}

void StaticText::SetColour(uint8_t red, uint8_t green, uint8_t blue)
{
    colour_[0] = red;
    colour_[1] = green;
    colour_[2] = blue;
}

void StaticText::SetShadowColour(uint8_t red, uint8_t green, uint8_t blue)
{
    shadowColour_[0] = red;
    shadowColour_[1] = green;
    shadowColour_[2] = blue;
}

void StaticText::Draw()
{
    if (fillBackground_)
        Pane::Draw();
    // The point the text is aligned to: in a pane 100 wide, x is 1 for left, 50 for centred and 99
    // for right.
    int32_t x = alignment_ < 0 ? 1 : (alignment_ == 0 ? Width() / 2 : Width() - 1);
    if (shadow_) {
        // The shadow goes first so that the text covers it. The text moves one pixel left, leaving
        // the shadow one right and one down.
        DrawText(&text_, x, kBaseline + 1, alignment_, font_, shadowColour_[0], shadowColour_[1], shadowColour_[2]);
        DrawText(&text_, x - 1, kBaseline, alignment_, font_, colour_[0], colour_[1], colour_[2]);
    } else {
        DrawText(&text_, x, kBaseline, alignment_, font_, colour_[0], colour_[1], colour_[2]);
    }
}
