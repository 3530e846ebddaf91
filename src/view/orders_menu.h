#pragma once
// The small popup menus through which the player gives a unit its orders on
// the battle screen: a modal pane of rows, each a button that sends its
// order number as a pane command.
#include <cstdint>

#include "shell/pane.h"
#include "ui/picture_button.h"

class Battle;
class BattleMapView;
class Unit;

// One row: a label picture, the lit or dim marker and the shortcut letter.
class OrdersMenuRow : public PictureButton {
public:
    void InitRow(Pane* menu, int32_t y, int32_t order, int32_t picture, uint8_t letter, const Battle& battle);
    int32_t LabelPicture() const { return picture_; }
    uint8_t Letter() const { return letter_; }

    void Draw() override;

private:
    const Battle* battle_ = nullptr;
    int32_t picture_ = 0;
    uint8_t letter_ = 0;
};

class OrdersMenu : public Pane {
public:
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kRowHeight = 20;
    static constexpr int32_t kMaxRows = 100;

    explicit OrdersMenu(BattleMapView& view) : view_(view) {}

    // Counts the rows, places the menu inside the parent around x and from
    // y down, makes it modal and fills it.
    void Open(Unit& unit, int32_t x, int32_t y, Pane* parent);
    // The first row of a number or a letter wins; the 101st is not added.
    void AddRow(int32_t order, int32_t picture, uint8_t letter, bool create);
    void FillForSelection(bool create);
    // Presses the row of the letter (either case); false when none has it.
    bool ChooseByKey(uint8_t key);

    virtual void Choose(int32_t order) = 0;
    virtual int32_t HeaderPicture() = 0;
    virtual void Fill(bool create) = 0;

    void Draw() override;
    // A click on the menu outside its rows does nothing.
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    // A click outside the menu closes it.
    void RejectClick() override;

    Unit* MenuUnit() const { return unit_; }
    int32_t RowCount() const { return count_; }
    int32_t RowOrder(int32_t index) const { return orders_[index]; }
    uint8_t RowLetter(int32_t index) const { return letters_[index]; }
    // The created row of the order; null when it has none.
    OrdersMenuRow* RowOf(int32_t order) const;

protected:
    Battle& GetBattle() const;
    BattleMapView& view_;
    Unit* unit_ = nullptr;

private:
    int32_t count_ = 0;
    int32_t orders_[kMaxRows] = {};
    uint8_t letters_[kMaxRows] = {};
};

// The orders of the selected unit or group.
class UnitOrdersMenu : public OrdersMenu {
public:
    using OrdersMenu::OrdersMenu;

    void Choose(int32_t order) override;
    int32_t HeaderPicture() override;
    void Fill(bool create) override;
    bool ForWaypoint() const { return forWaypoint_; }

private:
    void AddIfAllowed(int32_t order, int32_t picture, uint8_t letter, bool create, bool single);
    bool forWaypoint_ = false;
};

// Whether a vehicle uses its main gun on its new target.
class YesNoMenu : public OrdersMenu {
public:
    using OrdersMenu::OrdersMenu;

    void Choose(int32_t order) override;
    int32_t HeaderPicture() override { return 2; }
    void Fill(bool create) override;
};

// On which floor of a building an infantry unit stands.
class FloorChoiceMenu : public OrdersMenu {
public:
    using OrdersMenu::OrdersMenu;

    void Choose(int32_t order) override;
    int32_t HeaderPicture() override { return 3; }
    void Fill(bool create) override;
};

// Cleared once a menu has been opened: the view's hints stop.
extern bool gShowOrdersHint;
