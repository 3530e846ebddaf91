#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/pstring.h"
#include "shell/pane.h"

class PopupList;

// A choice among a few items: shows the chosen item and, when clicked, opens
// a PopupList over itself with the chosen row over the menu. Choosing from
// the list sends the menu's command, even when the choice did not change.
class PopupMenu : public Pane {
public:
    static constexpr int32_t kHeight = 17;
    static constexpr int32_t kRowHeight = 15;

    ~PopupMenu() override;

    // Kept inside the parent; as wide as the widest item in font 0 plus 26.
    // A menu without items shows nothing and opens no list.
    void Init(Pane* parent, int32_t x, int32_t y, int32_t count, const PString* const items[], int32_t selected);

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    int32_t Selected() const { return selected_; }
    // Null outside 0..count - 1.
    const PString255* ItemAt(int32_t index) const;
    void SetItemEnabled(int32_t index, bool enabled);
    // False outside the range.
    bool IsItemEnabled(int32_t index) const;
    // Kept in range; a disabled item is not chosen.
    void Select(int32_t index);
    // -1: none.
    void SetCommand(int32_t command) { command_ = command; }
    int32_t CommandNumber() const { return command_; }
    // The command, when it is 1 or more.
    void SendCommand();
    // The open list, or null.
    PopupList* OpenList() const { return list_; }

    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

private:
    friend class PopupList;

    std::vector<std::unique_ptr<PString255>> items_;
    std::vector<uint8_t> enabled_;
    int32_t selected_ = 0;
    int32_t command_ = kNoCommand;
    PopupList* list_ = nullptr;
};

// The list a PopupMenu opens: modal on the root pane, one row per item, the
// row under the mouse highlighted. A click on a row chooses it; a click
// outside closes the list and chooses nothing.
class PopupList : public Pane {
public:
    ~PopupList() override;

    // Screen coordinates; kept on the screen vertically.
    void Place(PopupMenu* menu, int32_t x, int32_t y, int32_t width, int32_t height, int32_t highlighted);
    // The row of a pane y, kept in range.
    int32_t RowAt(int32_t y) const;
    int32_t Highlighted() const { return highlighted_; }
    PopupMenu* Menu() const { return menu_; }

    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void MouseHover(int32_t x, int32_t y) override;
    void RejectClick() override;
    // Closes a list whose menu is gone.
    void TimerTick() override;

private:
    friend class PopupMenu;

    int32_t highlighted_ = 0;
    PopupMenu* menu_ = nullptr;
};
