/*
 * Places the chat line in the battle view, passes typed keys on to the text field and hands the
 * finished text to the host on Enter.
 */
#include "view/chat_line.h"

#include <algorithm>

#include "battle/battle_host.h"

namespace {
constexpr uint8_t kEnter = 13;
constexpr int32_t kAboveBottom = 42;
}  // namespace

int32_t ChatLine::ColumnsFor(int32_t viewWidth)
{
    return std::min(viewWidth / 3 / kCell, kMaxColumns);
}

void ChatLine::PlaceIn(Pane& view)
{
    const int32_t columns = ColumnsFor(view.Width());
    TextField::Init(&view, view.Width() - (columns + 1) * kCell, view.Height() - kAboveBottom, columns, kRows, true,
                    false);
    SetVisible(false);
}

void ChatLine::KeyChar(uint8_t character)
{
    if (character != kEnter) {
        TextField::KeyChar(character);
        return;
    }
    // The text is copied out before Clear empties the field; an empty line is hidden without
    // sending.
    PString255 text;
    GetText(text);
    Clear();
    SetVisible(false);
    if (text.Length() > 0 && host_ != nullptr)
        host_->SendChatText(text);
}
