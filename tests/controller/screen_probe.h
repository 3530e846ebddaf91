#pragma once
// Looking at what a screen shows: its buttons, its texts, the string-table
// texts they should hold.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/pstring.h"
#include "platform/message.h"
#include "shell/pane.h"
#include "ui/bitmap_button.h"
#include "ui/static_text.h"

namespace gametest {

inline platform::Point Centre(const Pane* pane)
{
    Rect b = pane->GetScreenBounds();
    return {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
}

// The button under a pane (at any depth) that sends the command and stays.
inline BitmapButton* ButtonFor(const Pane* pane, int32_t command)
{
    for (int32_t i = 0; pane != nullptr && i < pane->ChildCount(); ++i) {
        Pane* child = pane->ChildAtIndex(i);
        auto* button = dynamic_cast<BitmapButton*>(child);
        if (button != nullptr && button->CommandNumber() == command && !child->IsDeletionPending())
            return button;
        if (BitmapButton* inner = ButtonFor(child, command))
            return inner;
    }
    return nullptr;
}

// The texts of the static texts among a pane's children that show, in
// order: a line kept hidden until it has something to say is not read.
inline std::vector<std::string> Texts(const Pane* pane)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; pane != nullptr && i < pane->ChildCount(); ++i)
        if (auto* text = dynamic_cast<StaticText*>(pane->ChildAtIndex(i)); text != nullptr && text->IsVisible())
            texts.emplace_back(text->Text().View());
    return texts;
}

inline std::string Text(int32_t id)
{
    PString255 text;
    text.LoadResourceString(id);
    return std::string(text.View());
}

}  // namespace gametest
