/*
 * Draws a pane with the key list in two columns and a closing hint beneath them, read from string
 * resources at each draw. The map given at construction is told when the pane is destroyed, unless
 * ForgetMap came first.
 */
#include "view/key_help_overlay.h"

#include <algorithm>

#include "map/battle_map.h"
#include "shell/application.h"

namespace {
constexpr int32_t kCloseHint = 9205;
constexpr int32_t kColumnX = 341;
constexpr int32_t kRowHeight = 13;
constexpr int32_t kMargin = 4;
constexpr int32_t kFont = 2;
}  // namespace

KeyHelpOverlay::~KeyHelpOverlay()
{
    // The map may already point to another overlay, and that pointer must survive this one's end.
    if (map_ != nullptr && map_->KeyHelp() == this)
        map_->KeyHelpClosed();
}

void KeyHelpOverlay::PlaceOver(Pane& pane)
{
    // With a pane 635 high, 300 rows are free, so the overlay starts at 200 and leaves 100 below.
    Init(&pane, (pane.Width() - kWidth) / 2, 2 * (pane.Height() - kHeight) / 3, kWidth, kHeight);
}

void KeyHelpOverlay::PutText(const PString& text, int32_t x, int32_t y, int32_t alignment, uint8_t red,
                             uint8_t green, uint8_t blue)
{
    DrawText(&text, x, y, alignment, kFont, red, green, blue);
}

int32_t KeyHelpOverlay::SecondColumnX()
{
    // The second column moves left as far as its widest line needs to stay
    // inside the overlay.
    int32_t widest = 0;
    PString255 text;
    for (int32_t row = 0; row < kRows; ++row) {
        text.LoadResourceString(kFirstText + kColumnStride + row);
        widest = std::max(widest, TextWidth(&text, kFont));
    }
    // Lines up to 271 wide leave the column at 345; a widest line of 300 moves it to 316.
    return std::min(kColumnX + kMargin, kWidth - kMargin - widest);
}

void KeyHelpOverlay::Draw()
{
    Pane::Draw();
    PString255 text;
    const int32_t columnX[2] = {kMargin, SecondColumnX()};
    for (int32_t column = 0; column < 2; ++column) {
        for (int32_t row = 0; row < kRows; ++row) {
            // A missing entry is an empty line.
            text.LoadResourceString(kFirstText + kColumnStride * column + row);
            PutText(text, columnX[column], 10 + kRowHeight * row, -1, 255, 255, 255);
        }
    }
    text.LoadResourceString(kCloseHint);
    PutText(text, kWidth / 2, 326, 0, 255, 80, 80);
}

void KeyHelpOverlay::MouseDown(int32_t, int32_t, bool, bool, bool)
{
    DeleteOnMouseDown();
}
