/*
 * Paints an integer and its suffix as one string in a small pane. Both initialisers set up the
 * pane, value and default colour, and differ only in where the suffix comes from. Later changes
 * mark the pane for redrawing, and Draw fetches its string through GetText.
 */
#include "editor/value_counter.h"

#include "shell/application.h"

uint8_t gEditorSuppressRedraw = 0;

namespace {
constexpr int32_t kBaseline = 10;
constexpr int32_t kFont = 1;
}  // namespace

void ValueCounter::Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t value, const char* suffix)
{
    Pane::Init(parent, x, y, width, kHeight);
    value_ = value;
    alignment = -1;
    colour_[0] = 200;
    colour_[1] = 200;
    colour_[2] = 255;
    if (suffix != nullptr)
        suffix_.AssignCString(suffix);
}

void ValueCounter::InitFromResource(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t value, int32_t stringId)
{
    Init(parent, x, y, width, value, nullptr);
    suffix_.LoadResourceString(stringId);
}

void ValueCounter::SetColour(uint8_t red, uint8_t green, uint8_t blue)
{
    if (colour_[0] == red && colour_[1] == green && colour_[2] == blue)
        return;
    colour_[0] = red;
    colour_[1] = green;
    colour_[2] = blue;
    Invalidate();
}

void ValueCounter::Add(int32_t delta)
{
    value_ += delta;
    // The value changes even while redrawing is suppressed, so whoever sets the flag must redraw
    // after the batch.
    if (gEditorSuppressRedraw == 0)
        Invalidate();
}

void ValueCounter::SetValue(int32_t value)
{
    value_ = value;
    Invalidate();
}

void ValueCounter::GetText(PString31& out) const
{
    out.AssignNumber(value_);
    out.Append(suffix_);
}

void ValueCounter::Draw()
{
    Pane::Draw();
    PString31 text;
    GetText(text);
    const int32_t width = Width();
    // The anchor follows the alignment: a width of 50 gives x 1, 25 or 49.
    const int32_t x = alignment < 0 ? 1 : alignment == 0 ? width / 2 : width - 1;
    DrawText(&text, x, kBaseline, alignment, kFont, colour_[0], colour_[1], colour_[2]);
}
