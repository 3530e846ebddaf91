/*
 * Keeps the text in one buffer that Init sizes for the whole grid. Typing, erasing, appending and
 * clearing go through SetLength, which moves the terminator and asks for a redraw. Draw works out
 * each character's cell from its index. The application decides who has the focus: a click asks
 * for it, SetFocused only switches the whole-text selection, and the timer blinks the caret.
 */
#include "ui/text_field.h"

#include <algorithm>

#include "shell/application.h"

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;
constexpr int32_t kCellWidth = 8;
constexpr int32_t kCellHeight = 12;
constexpr int32_t kFixedFont = 2;

}  // namespace

TextField::~TextField()
{
    if (gApplication != nullptr)
        gApplication->SetFocusable(this, false);
}

void TextField::Init(Pane* parent, int32_t x, int32_t y, int32_t columns, int32_t rows, bool fullLastCell,
                     bool selectOnFocus)
{
    // At least 1, because Draw divides by the column count.
    columns_ = std::clamp(columns, 1, kMaxColumns);
    rows_ = std::clamp(rows, 1, kMaxRows);
    fullLastCell_ = fullLastCell;
    selectOnFocus_ = selectOnFocus;
    Pane::Init(parent, x, y, columns_ * kCellWidth + 8, rows_ * kCellHeight + 6);
    SetBackgroundColour(gColourWhite);
    // The extra byte holds the terminator when every cell is filled: 10 by 2 cells take 21 bytes,
    // the last at index 20.
    text_.assign(static_cast<size_t>(columns_ * rows_ + 1), 0);
    length_ = 0;
    gApplication->SetFocusable(this, true);
    SetTimerInterval(kCaretBlinkMs);
    caretShown_ = true;
}

int32_t TextField::MaxLength() const
{
    return columns_ * rows_ - (fullLastCell_ ? 0 : 1);
}

void TextField::SetLength(int32_t length)
{
    // The caller keeps length between 0 and MaxLength(), and Init must have sized the buffer,
    // since the terminator is written unchecked.
    length_ = length;
    text_[static_cast<size_t>(length)] = 0;
    Invalidate();
}

void TextField::AppendText(const PString& text)
{
    int32_t n = length_;
    for (int32_t i = 0; i < text.Length() && n < MaxLength() && text.CharAt(i) != 0; ++i)
        text_[static_cast<size_t>(n++)] = text.CharAt(i);
    SetLength(n);
}

void TextField::GetText(PString& out) const
{
    out.AssignView(TextView());
}

void TextField::Clear()
{
    SetLength(0);
}

void TextField::KeyChar(uint8_t character)
{
    if (text_.empty())
        return;
    // Backspace on selected text empties it here, then finds length 0 and erases nothing more.
    if (selected_) {
        selected_ = false;
        SetLength(0);
    }
    if (character == kBackspace || character == kDelete) {
        if (length_ > 0)
            SetLength(length_ - 1);
    } else if (character >= 32 && character <= 126) {
        if (length_ < MaxLength()) {
            text_[static_cast<size_t>(length_)] = static_cast<char>(character);
            SetLength(length_ + 1);
        }
    }
}

void TextField::SetFocused(bool focused)
{
    // Typing clears selected_, so a later loss of focus finds both values false and returns early.
    if (!selectOnFocus_ || focused == selected_)
        return;
    selected_ = focused;
    Invalidate();
}

void TextField::Draw()
{
    Application& app = *gApplication;
    bool focused = app.FocusedField() == this;
    Rect outline = GetLocalBounds();
    FrameRect(outline, gColourBlack);
    outline.Inflate(-1, -1);
    FrameRect(outline, focused && !selected_ ? gColourBlack : BackgroundColour());
    outline.Inflate(-1, -1);
    FillRect(outline, selected_ ? app.PackColour16(0, 255, 255) : BackgroundColour());

    PString15 cell;
    for (int32_t i = 0; i < length_; ++i) {
        // With 10 columns, character 12 falls in column 2 of row 1 and is drawn at x 20, y 24.
        cell.AssignView(masked_ ? std::string_view("*") : std::string_view(&text_[static_cast<size_t>(i)], 1));
        DrawText(&cell, (i % columns_) * kCellWidth + 4, kCellHeight + (i / columns_) * kCellHeight, -1, kFixedFont, 0,
                 0, 0);
    }
    // A full grid has no next cell, so no caret is drawn.
    if (caretShown_ && focused && !selected_ && length_ < columns_ * rows_) {
        int32_t x = (length_ % columns_) * kCellWidth + 4;
        int32_t y = (length_ / columns_) * kCellHeight + kCellHeight;
        FillRect({x, y, x + kCellWidth, y + 2}, gColourBlack);
    }
}

void TextField::SetMasked(bool masked)
{
    masked_ = masked;
    Invalidate();
}

void TextField::MouseDown(int32_t, int32_t, bool, bool, bool)
{
    gApplication->FocusField(this);
}

void TextField::TimerTick()
{
    if (gApplication->IsPopupOpen())
        return;
    caretShown_ = !caretShown_;
    Invalidate();
}
