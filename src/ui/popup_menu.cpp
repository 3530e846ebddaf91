/*
 * Lets the player pick one of a few items through a menu pane and a modal list on the root pane. A
 * click on the menu creates the list, and a click in the list selects a row, closes the list and
 * then sends the menu's command. The two point at each other through list_ and menu_, and
 * whichever is destroyed first clears the other's pointer. The list reads its items, enabled flags
 * and selection from the menu, so it draws no rows once menu_ is null.
 */
#include "ui/popup_menu.h"

#include <algorithm>

#include "shell/application.h"

namespace {

constexpr int32_t kMenuFont = 0;
constexpr int32_t kTextX = 22;

}  // namespace

// --- PopupMenu

PopupMenu::~PopupMenu()
{
    // A list left open lets go of the menu and closes in the next timer
    // pass: deleting it here could pull it out of a child list that its
    // parent is deleting right now.
    if (list_ != nullptr) {
        list_->menu_ = nullptr;
        list_->SetTimerInterval(0);
        list_ = nullptr;
    }
}

void PopupMenu::Init(Pane* parent, int32_t x, int32_t y, int32_t count, const PString* const items[], int32_t selected)
{
    if (count < 0 || items == nullptr)
        count = 0;
    items_.clear();
    // Every Init enables all items again, so SetItemEnabled has to come after it.
    enabled_.assign(static_cast<size_t>(count), 1);
    int32_t widest = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<PString255>();
        // A null item still takes its place, which keeps the indexes equal to the caller's.
        if (items[i] != nullptr)
            item->Assign(*items[i]);
        widest = std::max(widest, TextWidth(item.get(), kMenuFont));
        items_.push_back(std::move(item));
    }
    // With no items there is no last item to fall back on: the selection
    // stays 0 and nothing reads it.
    selected_ = std::clamp(selected, 0, std::max(count - 1, 0));
    command_ = kNoCommand;

    if (parent == nullptr)
        parent = gApplication->RootPane();
    // The parent's right and bottom edges are applied after the 0 limit. With a widest item of 54
    // the menu is 80 wide, and in a parent 200 wide an x of 150 becomes 120.
    int32_t width = widest + 26;
    int32_t parentWidth = parent != nullptr ? parent->Width() : gApplication->ScreenWidth();
    int32_t parentHeight = parent != nullptr ? parent->Height() : gApplication->ScreenHeight();
    x = std::max(x, 0);
    if (x + width > parentWidth)
        x = parentWidth - width;
    y = std::max(y, 0);
    if (y + kHeight > parentHeight)
        y = parentHeight - kHeight;
    Pane::Init(parent, x, y, width, kHeight);
    SetBackgroundColour(gColourWhite);
}

const PString255* PopupMenu::ItemAt(int32_t index) const
{
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

void PopupMenu::SetItemEnabled(int32_t index, bool enabled)
{
    if (index >= 0 && index < Count())
        enabled_[static_cast<size_t>(index)] = enabled ? 1 : 0;
}

bool PopupMenu::IsItemEnabled(int32_t index) const
{
    return index >= 0 && index < Count() && enabled_[static_cast<size_t>(index)] != 0;
}

void PopupMenu::Select(int32_t index)
{
    if (Count() == 0)
        return;
    index = std::clamp(index, 0, Count() - 1);
    // Selecting only changes what is shown; the command is sent separately by SendCommand.
    if (index == selected_ || !IsItemEnabled(index))
        return;
    selected_ = index;
    Invalidate();
}

void PopupMenu::SendCommand()
{
    if (command_ >= 1)
        Command(command_);
}

void PopupMenu::Draw()
{
    Pane::Draw();
    FrameRect(GetLocalBounds(), gColourBlack);
    DrawText(ItemAt(selected_), kTextX, 13, -1, kMenuFont, 0, 0, 0);
    // A small triangle pointing down.
    for (int32_t y = 6, length = 9; y <= 10; ++y, length -= 2)
        DrawLine(y - 1, y, y - 1 + length, y, gColourBlack, 1);
}

void PopupMenu::MouseDown(int32_t, int32_t, bool, bool, bool)
{
    // One list at a time: list_ stays set until the list's destructor clears it.
    if (Count() == 0 || list_ != nullptr)
        return;
    int32_t left = 0;
    int32_t top = 0;
    GetOrigin(left, top);
    list_ = new PopupList;
    // Moves the list up by the rows above the selected one, so that this row lands on the menu.
    // With five items, row 2 selected and the menu at y 100, the list starts at 71, is 77 high,
    // and row 2 begins at 71 + 30 = 101.
    list_->Place(this, left, top - selected_ * kRowHeight + 1, Width(), Count() * kRowHeight + 2, selected_);
}

// --- PopupList

PopupList::~PopupList()
{
    // Without this the menu would keep a dangling pointer and refuse to open another list.
    if (menu_ != nullptr)
        menu_->list_ = nullptr;
    if (gApplication != nullptr)
        gApplication->SetPopupOpen(false);
}

void PopupList::Place(PopupMenu* menu, int32_t x, int32_t y, int32_t width, int32_t height, int32_t highlighted)
{
    menu_ = menu;
    highlighted_ = highlighted;
    Application& app = *gApplication;
    int32_t screenHeight = app.ScreenHeight();
    y = std::max(y, 0);
    // A list that runs off the bottom is moved up: on a screen 480 high, a y of 450 with height 77
    // becomes 403. One taller than the screen starts at 0 and is cut to the screen's height.
    if (y + height > screenHeight) {
        y = screenHeight - height;
        if (y < 0) {
            y = 0;
            height = screenHeight;
        }
    }
    Init(app.RootPane(), x, y, width, height);
    SetBackgroundColour(gColourWhite);
    MakeModal();
    // Taken back in the destructor, so every way of closing the list resets it.
    app.SetPopupOpen(true);
}

int32_t PopupList::RowAt(int32_t y) const
{
    int32_t count = menu_ != nullptr ? menu_->Count() : 0;
    // The 1 skips the frame line: y 1 to 15 is row 0, y 16 starts row 1. Clamping gives the frame
    // to the nearest row, so with five items y 76 counts as row 4, not 5.
    return std::clamp((y - 1) / PopupMenu::kRowHeight, 0, std::max(count - 1, 0));
}

void PopupList::Draw()
{
    Pane::Draw();
    FrameRect(GetLocalBounds(), gColourBlack);
    if (menu_ == nullptr)
        return;
    const int32_t count = menu_->Count();
    const int32_t rowHeight = PopupMenu::kRowHeight;
    for (int32_t i = 0; i < count; ++i) {
        int32_t rowTop = i * rowHeight;
        if (i == highlighted_) {
            // The bar covers the same pixels RowAt assigns to the row, from 16 to 31 for row 1;
            // the first and last rows stretch to the pane's edges.
            int32_t top = i == 0 ? 0 : rowTop + 1;
            int32_t bottom = i == count - 1 ? Height() : rowTop + 16;
            FillRect({1, top, Width() - 1, bottom}, gApplication->PackColour16(0, 230, 255));
        }
        if (i == menu_->Selected()) {
            // A small triangle pointing right.
            for (int32_t x = 5, length = 9; x <= 9; ++x, length -= 2) {
                // Each column starts one pixel lower and is two shorter than the one before, from
                // length 9 at x 5 to length 1 at x 9.
                int32_t y = rowTop + 3 + (x - 5);
                DrawLine(x, y, x, y + length, gColourBlack, 1);
            }
        }
        uint8_t grey = menu_->IsItemEnabled(i) ? 0 : 145;
        DrawText(menu_->ItemAt(i), kTextX, rowTop + 12, -1, kMenuFont, grey, grey, grey);
    }
}

void PopupList::MouseDown(int32_t, int32_t y, bool, bool, bool)
{
    // Kept in a local because this list must not be touched after DeletePane. The command goes
    // last, when the new selection is already in place.
    PopupMenu* menu = menu_;
    if (menu != nullptr)
        menu->Select(RowAt(y));
    gApplication->DeletePane(this);
    if (menu != nullptr)
        menu->SendCommand();
}

void PopupList::MouseHover(int32_t x, int32_t y)
{
    // RowAt clamps, so without the bounds test a mouse outside the list would highlight a row.
    if (menu_ == nullptr || !ContainsLocalPoint(x, y))
        return;
    int32_t row = RowAt(y);
    // Over a disabled row the highlight stays where it was.
    if (row != highlighted_ && menu_->IsItemEnabled(row)) {
        highlighted_ = row;
        Invalidate();
    }
}

void PopupList::TimerTick()
{
    if (menu_ == nullptr)
        gApplication->DeletePane(this);
}

void PopupList::RejectClick()
{
    gApplication->DeletePane(this);
}
