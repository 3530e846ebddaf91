#pragma once
// The panes of the purchase panel: the available list (the catalogue of the
// chosen force and category, with prices; a click buys), the chosen lists
// (the units bought for a side in the chosen slot; a click selects), the
// information panel at the panel's foot and the reinforcement slot editor.
#include <cstdint>

#include "editor/purchase_catalogue.h"
#include "shell/pane.h"

class HandleList;
class PopupMenu;
class ScenarioEditor;
class Unit;
class UnitInfoPanel;

// Text colour of a list row by marker class (0 squad .. 10 other team).
struct ListRowColour {
    uint8_t red, green, blue;
};
ListRowColour MarkerClassColour(int32_t markerClass);

// Rows of 12 pixels, paged, of the editor's purchase panel; keeps the
// information panel in step with the mouse.
class ListPane : public Pane {
public:
    static constexpr int32_t kRowHeight = 12;
    // The information panel's height, left free below the list.
    static constexpr int32_t kInfoHeight = 87;

    // The editor outlives the pane.
    void Init(Pane* parent, ScenarioEditor& editor, int32_t x, int32_t y, int32_t width);
    // One page down or up; refused when the page would start outside the
    // items.
    void Scroll(bool down);
    // Clears the information panel and returns to the first page.
    virtual void Reset();

    void Draw() override;
    void MouseLeave() override;

    int32_t RowCount() const { return rowCount_; }
    int32_t FirstRow() const { return firstRow_; }
    int32_t ItemCount() { return itemCount_ = ShownCount(); }

protected:
    // The index under a pane y, or -1 when no item is there.
    int32_t IndexAt(int32_t y);
    virtual int32_t ShownCount() = 0;
    UnitInfoPanel* InfoPanel() const;

    ScenarioEditor* editor_ = nullptr;
    int32_t rowCount_ = 0;
    int32_t firstRow_ = 0;
    int32_t cursor_ = 10;
    int32_t itemCount_ = 0;
};

// The catalogue of the editor's force and category; a click buys.
class AvailableListPane final : public ListPane {
public:
    void Init(Pane* parent, ScenarioEditor& editor, int32_t x, int32_t y, int32_t width);
    PurchaseEntry* EntryAt(int32_t y);
    PurchaseCatalogue& Catalogue() { return catalogue_; }

    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void MouseHover(int32_t x, int32_t y) override;

private:
    OrderedHandleList* Shown();
    int32_t ShownCount() override;
    void DrawEntry(PurchaseEntry& entry);

    PurchaseCatalogue catalogue_;
};

// The units bought for one side in the editor's slot.
class ChosenListPane final : public ListPane {
public:
    // Takes the side's units out of the battle data into the editor's lists.
    void Init(Pane* parent, ScenarioEditor& editor, int32_t x, int32_t y, int32_t width, SideByte side);
    Unit* SelectedUnit();
    int32_t SelectedRow() const { return selected_; }
    void SetShown(bool show);
    // The side's spent points into the editor's counters, red where a
    // purchase-only side spends more than allowed.
    void RefreshTotals();
    // The selected unit, with the members under it and its split partner;
    // a formation member alone is refused in purchase-only mode.
    void RemoveSelected();
    SideByte Side() const { return side_; }

    void Reset() override;
    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void MouseHover(int32_t x, int32_t y) override;

private:
    HandleList* Shown();
    int32_t ShownCount() override;
    // The slot of the editor's per-side lists.
    int32_t ListSlot() const { return SideSlot(SideIndexOf(side_)); }

    int32_t selected_ = -1;
    SideByte side_ = SideByte::kAllied;
};

// Describes the bought unit or catalogue entry under the mouse.
class UnitInfoPanel final : public Pane {
public:
    ~UnitInfoPanel() override;
    // The editor outlives the panel.
    void Init(Pane* parent, const ScenarioEditor& editor, int32_t x, int32_t y, int32_t width, int32_t height);
    // A unit the panel does not own; null for none.
    void ShowUnit(Unit* unit);
    // A catalogue entry: a preview unit of the kind and type, or the
    // formation's members.
    void ShowType(int32_t kind, int32_t type);
    void Draw() override;

    Unit* Shown() const { return unit_; }
    bool Owned() const { return owned_; }
    // The lines as drawn, for the tests: text and colour.
    struct Line {
        PString63 text;
        ListRowColour colour;
    };
    int32_t Describe(Line lines[7]);

private:
    void DropOwned();

    const ScenarioEditor* editor_ = nullptr;
    Unit* unit_ = nullptr;
    bool owned_ = false;
    int32_t kind_ = -1;
    int32_t type_ = -1;
};

// The arrival and probability of the chosen reinforcement slot.
class ReinforcementSlotPane final : public Pane {
public:
    void Draw() override;

    int32_t arrival = 10;
    int32_t probability = 100;  // percent
    PopupMenu* reservePopup = nullptr;
    Pane* buttonRow = nullptr;
    const ScenarioEditor* editor = nullptr;  // the panel's; not owned
};
