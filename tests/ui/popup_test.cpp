// Popup menus: placement of the menu and of its list, choosing, disabled
// items, closing without a choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/popup_menu.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

// Opens popup menus on a panel at 100, 200 that is 300 wide and 200 high, and drives them with
// posted mouse messages. A click on a menu opens its list as a separate modal pane; a press and
// release on a row then chooses and sends the menu's command to the panel, which swallows it and
// leaves a line in the log. Expected positions are worked out from these numbers and a row height
// of 15.
class Popups : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        panel = Probe("panel", nullptr, 100, 200, 300, 200);
        panel->swallowCommands = true;
        log.clear();
    }
    // The words repeat after four, so a menu of any length can be made. Each call refills items,
    // which all menus of a test share.
    PopupMenu* NewMenu(int32_t x, int32_t y, int32_t selected, int32_t count = 4, Pane* parent = nullptr)
    {
        items.clear();
        const char* words[] = {"Jour", "Aube", "Nuit", "Cr\xE9puscule"};
        for (int32_t i = 0; i < count; ++i)
            items.emplace_back(words[i % 4]);
        // Collected only after items is complete, because a growing vector moves its strings and
        // would leave earlier pointers dangling. The array itself lasts only until this method
        // returns.
        std::vector<const PString*> pointers;
        for (const PString255& item : items)
            pointers.push_back(&item);
        auto* menu = new PopupMenu;
        menu->Init(parent != nullptr ? parent : panel, x, y, count, pointers.data(), selected);
        menu->SetCommand(30);
        return menu;
    }
    // A point on a row of the open list.
    static platform::Point RowPoint(const PopupList* list, int32_t row)
    {
        Rect b = list->GetScreenBounds();
        // One pixel of border, the rows above, then 7 to reach the middle of a row 15 high: row 2
        // is at 1 + 30 + 7 = 38 below the top of the list.
        return {b.left + 30, b.top + 1 + row * PopupMenu::kRowHeight + 7};
    }

    std::vector<PString255> items;
    ProbePane* panel = nullptr;
};

}  // namespace

TEST_F(Popups, MenuIsKeptInsideItsParent)
{
    int32_t widest = 0;
    for (const char* word : {"Jour", "Aube", "Nuit", "Cr\xE9puscule"}) {
        PString63 text(word);
        // The menu is as wide as its longest word plus 26, so the expected width is measured with
        // the same text function.
        widest = std::max(widest, TextWidth(&text, 0));
    }
    struct Case {
        int32_t x, y;
        int32_t left, top;   // in the parent
    } cases[] = {{10, 20, 10, 20}, {-5, -9, 0, 0}, {290, 190, 300 - (widest + 26), 200 - 17}};
    for (const Case& c : cases) {
        PopupMenu* menu = NewMenu(c.x, c.y, 0);
        Rect b = menu->GetScreenBounds();
        EXPECT_EQ(b.left - 100, c.left) << c.x;
        EXPECT_EQ(b.top - 200, c.top) << c.x;
        EXPECT_EQ(menu->Width(), widest + 26);
        EXPECT_EQ(menu->Height(), 17);
        app->DeletePane(menu);
    }
}

TEST_F(Popups, ListOpensWithTheChosenRowOverTheMenu)
{
    PopupMenu* menu = NewMenu(20, 100, 2);
    Click(menu);
    PopupList* list = menu->OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(app->IsPopupOpen());
    EXPECT_EQ(app->TopModalPane(), list);
    Rect m = menu->GetScreenBounds();
    Rect l = list->GetScreenBounds();
    EXPECT_EQ(l.left, m.left);
    // The menu's top is at 200 + 100 = 300, so the list starts at 271. Its row 2 begins at 271 + 1
    // + 30 = 302, right over the menu.
    EXPECT_EQ(l.top, m.top - 2 * 15 + 1);
    EXPECT_EQ(l.Width(), m.Width());
    EXPECT_EQ(l.Height(), 4 * 15 + 2);
    EXPECT_EQ(list->Highlighted(), 2);
    EXPECT_EQ(list->RowAt(RowPoint(list, 2).y - l.top), 2);
}

TEST_F(Popups, ListIsKeptOnTheScreen)
{
    // Near the top of the screen the list is pushed down to y = 0.
    auto* top = Probe("top", nullptr, 0, 0, 300, 100);
    // Row 3 over a menu at y 5 would put the top of the list at 5 - 45 + 1 = -39.
    PopupMenu* high = NewMenu(10, 5, 3, 4, top);
    Click(high);
    ASSERT_NE(high->OpenList(), nullptr);
    EXPECT_EQ(high->OpenList()->GetScreenBounds().top, 0);
    Post(MessageKind::kLeftDown, 900, 700);   // outside: closes
    Post(MessageKind::kLeftUp, 900, 700);
    Drain();
    EXPECT_EQ(high->OpenList(), nullptr);

    // A list taller than the screen takes the whole height.
    PopupMenu* longMenu = NewMenu(10, 10, 40, 60);
    Click(longMenu);
    ASSERT_NE(longMenu->OpenList(), nullptr);
    Rect b = longMenu->OpenList()->GetScreenBounds();
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.Height(), 768);
}

TEST_F(Popups, ChoosingSendsTheCommandEvenWithoutAChange)
{
    PopupMenu* menu = NewMenu(20, 100, 1);
    struct Case {
        int32_t row;
        int32_t selected;
    } cases[] = {{3, 3}, {3, 3}, {0, 0}};
    for (const Case& c : cases) {
        log.clear();
        Click(menu);
        ASSERT_NE(menu->OpenList(), nullptr);
        PopupList* list = menu->OpenList();
        PostAt(MessageKind::kLeftDown, RowPoint(list, c.row));
        PostAt(MessageKind::kLeftUp, RowPoint(list, c.row));
        Drain();
        EXPECT_EQ(menu->OpenList(), nullptr);
        EXPECT_FALSE(app->IsPopupOpen());
        EXPECT_EQ(menu->Selected(), c.selected);
        EXPECT_EQ(log, (Log{"panel Command 30"}));
    }
}

TEST_F(Popups, DisabledItemIsNeitherHighlightedNorChosen)
{
    PopupMenu* menu = NewMenu(20, 100, 0);
    menu->SetItemEnabled(2, false);
    EXPECT_FALSE(menu->IsItemEnabled(2));
    // The items are numbered 0 to 3, so 4 and -1 name no item and count as disabled.
    EXPECT_FALSE(menu->IsItemEnabled(4));
    EXPECT_FALSE(menu->IsItemEnabled(-1));
    Click(menu);
    PopupList* list = menu->OpenList();
    ASSERT_NE(list, nullptr);
    PostAt(MessageKind::kMouseMove, RowPoint(list, 1));
    Drain();
    EXPECT_EQ(list->Highlighted(), 1);
    PostAt(MessageKind::kMouseMove, RowPoint(list, 2));
    Drain();
    // The mouse is on the disabled row 2, but the highlight stays on the last enabled row it
    // passed.
    EXPECT_EQ(list->Highlighted(), 1);
    PostAt(MessageKind::kLeftDown, RowPoint(list, 2));
    PostAt(MessageKind::kLeftUp, RowPoint(list, 2));
    Drain();
    EXPECT_EQ(menu->Selected(), 0);
    // The click still sends the command, although the choice stays at item 0.
    EXPECT_EQ(log, (Log{"panel Command 30"}));
    menu->Select(2);
    EXPECT_EQ(menu->Selected(), 0);
    menu->Select(99);   // kept in range: the last item
    EXPECT_EQ(menu->Selected(), 3);
}

TEST_F(Popups, ClickOutsideClosesWithoutAChoice)
{
    PopupMenu* menu = NewMenu(20, 100, 1);
    Click(menu);
    ASSERT_NE(menu->OpenList(), nullptr);
    // Well outside both the panel and the list, so the press can only mean closing.
    Post(MessageKind::kLeftDown, 900, 700);
    Post(MessageKind::kLeftUp, 900, 700);
    Drain();
    EXPECT_EQ(menu->OpenList(), nullptr);
    EXPECT_FALSE(app->IsPopupOpen());
    EXPECT_EQ(menu->Selected(), 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(Popups, MenuWithoutItemsShowsAndOpensNothing)
{
    // With no items the requested choice of 3 falls back to 0, and the pointer array passed to
    // Init may be null.
    PopupMenu* menu = NewMenu(20, 100, 3, 0);
    EXPECT_EQ(menu->Count(), 0);
    EXPECT_EQ(menu->Selected(), 0);
    EXPECT_EQ(menu->ItemAt(0), nullptr);
    Click(menu);
    EXPECT_EQ(menu->OpenList(), nullptr);
    menu->Select(2);
    EXPECT_EQ(menu->Selected(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(Popups, DeletingTheMenuClosesItsList)
{
    PopupMenu* menu = NewMenu(20, 100, 1);
    Click(menu);
    ASSERT_NE(menu->OpenList(), nullptr);
    // The list is a modal pane of its own. If it outlived its menu, it would go on holding the
    // input with nothing left to report to.
    app->DeletePane(menu);
    Drain();
    EXPECT_FALSE(app->IsPopupOpen());
    EXPECT_EQ(app->TopModalPane(), nullptr);
}
