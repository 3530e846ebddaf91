// The purchase panel's lists, its information panel and its reinforcement
// slot editor.
#include "editor/purchase_panes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "editor/editor_widgets.h"
#include "editor/scenario_editor.h"
#include "editor/value_counter.h"
#include "foundation/truncate.h"
#include "shell/application.h"
#include "ui/popup_menu.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_roster.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

using editorui::Colour;

// Draws the two purchase lists, the information panel and the slot pane, and handles the mouse in
// the lists. ListPane supplies paging and hit testing; AvailableListPane shows the catalogue list
// of the current force and category, and ChosenListPane shows the editor's purchases for its side
// and the selected slot. A click on an available entry buys it and refreshes the chosen list's
// totals, and hovering over either list tells UnitInfoPanel what to describe. That panel either
// borrows a unit from the purchases or owns a sample made for a type, so a purchased unit must
// leave the panel before it is deleted.
constexpr ListRowColour kMarkerClassColours[] = {
    {255, 255, 255}, {255, 102, 102}, {255, 180, 0},   {133, 255, 133}, {110, 155, 255}, {153, 102, 102},
    {0, 255, 255},   {215, 205, 169}, {200, 0, 125},   {153, 204, 255}, {230, 255, 100},
};
constexpr int32_t kListFont = 1;
constexpr int32_t kInfoFont = 2;
constexpr int32_t kFortificationClass = 5;
constexpr int32_t kStringForceAbbreviation = 5100;
constexpr int32_t kStringExperienceAbbreviation = 1050;
constexpr int32_t kStringVehicleCategory = 5200;
constexpr int32_t kStringSpeedWord = 1104;

// Labels of the information panel and the slot pane.
enum InfoString : int32_t {
    kStringMainGun = 1730,
    kStringMortar = 1731,
    kStringFlameSuffix = 1732,
    kStringWeapon = 1733,
    kStringFlamethrower = 1734,
    kStringCapacity = 1735,
    kStringCapacityKind = 1736,
    kStringMachineGuns = 1737,
    kStringArmour = 1738,
    kStringUnarmoured = 1739,
    kStringTopSpeed = 1740,
    kStringMph = 1741,
    kStringMen = 1742,
    kStringSniperRifle = 1743,
    kStringArtillery = 1744,
    kStringRocketLauncher = 1745,
    kStringGun = 1746,
    kStringWeapons = 1747,
    kStringAmmunition = 1748,
    kStringSpeed = 1749,
    kStringTransport = 1750,
    kStringAndMore = 1751,
    kStringFirstArrival = 1752,
    kStringBattleNumber = 1753,
    kStringTurnNumber = 1754,
    kStringChanceBattle = 1755,
    kStringChanceTurn = 1756,
};

std::string Text(int32_t id)
{
    PString255 text;
    text.LoadResourceString(id);
    return std::string(text.View());
}

void TextLine(Pane& pane, const std::string& text, int32_t x, int32_t y, int32_t alignment, int32_t font,
              ListRowColour colour)
{
    PString255 line;
    line.AssignView(text);
    pane.DrawText(&line, x, y, alignment, font, colour.red, colour.green, colour.blue);
}

// A label padded with blanks to its column, then the value.
std::string Labelled(int32_t labelId, const std::string& value, size_t column)
{
    std::string label = Text(labelId);
    // A label at least as long as the column is not cut; the value then follows it directly.
    if (label.size() < column)
        label.append(column - label.size(), ' ');
    return label + value;
}

std::string Millimetres(float calibre)
{
    // Rounds to the nearest whole millimetre by adding a half before the cast: 7.62 becomes 8mm
    // and 75 stays 75mm.
    return std::to_string(static_cast<int32_t>(calibre + 0.5f)) + "mm";
}

std::string DisplayName(Unit& unit)
{
    PString63 name;
    unit.GetDisplayName(name, true);
    return std::string(name.View());
}

// Small-arms ids from 29 up are flamethrowers, 33 none.
constexpr int32_t kFirstFlamethrower = 29;

// Ids from 29 up fail the test, which rules out both the flamethrowers and the id for an empty
// mount.
bool IsMachineGun(int32_t id)
{
    return id < kFirstFlamethrower;
}

// Looks at the three machine-gun mounts, since a vehicle's flamethrower is recorded in one of
// them. The upper bound is exclusive so that an empty mount does not count.
bool CarriesFlamethrower(const VehicleType& type)
{
    for (int32_t id : {type.hullMgId, type.coaxMgId, type.externalMgId}) {
        if (id >= kFirstFlamethrower && id < kSmallArmsNone)
            return true;
    }
    return false;
}

// Picks one line by priority: the main weapon, then a flamethrower, then the carrying capacity.
// The result may be empty; Describe adds it all the same, which keeps the lines below it in place.
std::string VehicleWeaponLine(Unit& unit, const VehicleType& type)
{
    const bool flame = CarriesFlamethrower(type);
    if (unit.HasWeapon(0)) {
        int32_t weapon = kWeaponNone;
        int32_t weaponClass = kWeaponClassNone;
        unit.GetWeapon(0, &weapon, &weaponClass);
        const WeaponType* record = FindWeaponType(weapon);
        // A main weapon of another class, or one without a record, gives an empty line and ends
        // the search; the flamethrower and capacity are not tried.
        if ((weaponClass != kWeaponClassGun && weaponClass != kWeaponClassRapidFireGun &&
             weaponClass != kWeaponClassMortar) ||
            record == nullptr)
            return {};
        std::string line = Labelled(weaponClass == kWeaponClassMortar ? kStringMortar : kStringMainGun,
                                    Millimetres(record->calibre), 17);
        if (flame)
            line += Text(kStringFlameSuffix);
        return line;
    }
    if (flame)
        return Labelled(kStringWeapon, Text(kStringFlamethrower), 17);
    if (type.carryCapacity > 0) {
        std::string line = Labelled(kStringCapacity, std::to_string(type.carryCapacity), 17);
        if (type.passengerPlaces == 2)
            line += Text(kStringCapacityKind);
        return line;
    }
    return {};
}

// The hull mount counts as one gun, while the other two mounts bring their own counts. A hull gun,
// one coaxial and two external guns make 4; a mount with a flamethrower adds nothing.
int32_t MachineGunCount(const VehicleType& type)
{
    int32_t count = IsMachineGun(type.hullMgId) ? 1 : 0;
    if (IsMachineGun(type.coaxMgId))
        count += type.coaxMgCount;
    if (IsMachineGun(type.externalMgId))
        count += type.externalMgCount;
    return count;
}

// Finds the thinnest and thickest of up to nine plates. Plates of 20 to 80 give "20 - 80mm", equal
// plates give a single figure, and plates that are all zero give the word for unarmoured.
std::string ArmourRange(const VehicleType& type)
{
    int32_t smallest = 9999;
    int32_t largest = 0;
    for (int32_t facing = 0; facing < 3; ++facing) {
        for (int32_t location = 0; location < 3; ++location) {
            // Location 0 is skipped for a type without turret area, so that its entries do not
            // affect the minimum or maximum.
            if (location == 0 && type.hasTurretArea == 0)
                continue;
            const int32_t mm = type.plateThickness[facing][location];
            smallest = std::min(smallest, mm);
            largest = std::max(largest, mm);
        }
    }
    if (largest == 0)
        return Text(kStringUnarmoured);
    if (smallest != largest)
        return std::to_string(smallest) + " - " + std::to_string(largest) + "mm";
    return std::to_string(largest) + "mm";
}

// A team with a weapon in slot 0 is described by that weapon alone; other teams get a list of
// their small arms. The men come from the team and the weapon names from its type.
std::string InfantryWeaponLine(Infantry& team, const InfantryType& type)
{
    if (team.HasWeapon(0)) {
        int32_t weapon = kWeaponNone;
        int32_t weaponClass = kWeaponClassNone;
        team.GetWeapon(0, &weapon, &weaponClass);
        if (weaponClass == kWeaponClassSniperRifle)
            return Labelled(kStringWeapon, Text(kStringSniperRifle), 14);
        if (weaponClass == kWeaponClassFlamethrower)
            return Labelled(kStringWeapon, Text(kStringFlamethrower), 14);
        const int32_t label = weaponClass == kWeaponClassMortar          ? kStringMortar
                              : weaponClass == kWeaponClassArtillery     ? kStringArtillery
                              : weaponClass == kWeaponClassRocketLauncher ? kStringRocketLauncher
                                                                          : kStringGun;
        const WeaponType* record = FindWeaponType(weapon);
        return Labelled(label, record != nullptr ? Millimetres(record->calibre) : std::string(), 14);
    }
    std::string items;
    // The count comes from the type record, so it is clamped before it is used as an index bound.
    const int32_t count = std::clamp<int32_t>(type.smallArmsCount, 0, 4);
    for (int32_t i = 0; i < count; ++i) {
        // menByWeapon has kPerManEntries entries; a small arm beyond them counts no men and is
        // left out, as is one whose men are all gone.
        const int32_t men = i < kPerManEntries ? team.menByWeapon[i] : 0;
        const SmallArmsType* arms = FindSmallArmsType(type.smallArms[i]);
        if (men <= 0 || arms == nullptr)
            continue;
        if (!items.empty())
            items += ", ";
        // The number is written for two men or more: five men with one weapon and one man with
        // another read as "5x" and the first name, a comma, then the second name alone.
        if (men > 1)
            items += std::to_string(men) + "x";
        items += std::string(arms->name.View());
    }
    return Labelled(kStringWeapons, items, 14);
}

}  // namespace

// A class outside the table, negative ones included, gets the white of entry 0, so the drawing
// code can pass on whatever class a unit or entry has.
ListRowColour MarkerClassColour(int32_t markerClass)
{
    if (markerClass < 0 || markerClass >= static_cast<int32_t>(std::size(kMarkerClassColours)))
        return kMarkerClassColours[0];
    return kMarkerClassColours[markerClass];
}

// --- ListPane

void ListPane::Init(Pane* parent, ScenarioEditor& editor, int32_t x, int32_t y, int32_t width)
{
    editor_ = &editor;
    firstRow_ = 0;
    itemCount_ = 0;
    const int32_t parentHeight = parent != nullptr ? parent->Height() : 0;
    // The height left below y, less the strip kept for the information panel, is divided into
    // whole rows and the rest dropped. The maximum keeps a small or absent parent from giving a
    // negative count.
    rowCount_ = std::max(0, (parentHeight - y - kInfoHeight) / kRowHeight);
    Pane::Init(parent, x, y, width, rowCount_ * kRowHeight);
}

// Moves by a full page and refuses a target outside the list. With 12 rows and 30 items the first
// row goes 0, 12, 24, and a further step to 36 does nothing, so the last page may be partly empty.
void ListPane::Scroll(bool down)
{
    const int32_t target = down ? firstRow_ + rowCount_ : firstRow_ - rowCount_;
    if (target >= 0 && target < ItemCount()) {
        firstRow_ = target;
        Invalidate();
    }
}

// Turns a height in the pane into an item index, or -1 where there is no item. Negative heights
// are tested first because integer division rounds toward zero and would put those just above the
// pane in row 0.
int32_t ListPane::IndexAt(int32_t y)
{
    if (y < 0)
        return -1;
    const int32_t index = y / kRowHeight + firstRow_;
    return index < ItemCount() ? index : -1;
}

void ListPane::Draw()
{
    Pane::Draw();
    FrameRect(GetLocalBounds(), Colour(50, 50, 75));
}

UnitInfoPanel* ListPane::InfoPanel() const
{
    return editor_ != nullptr ? editor_->infoPanel : nullptr;
}

void ListPane::MouseLeave()
{
    if (UnitInfoPanel* info = InfoPanel())
        info->ShowUnit(nullptr);
}

void ListPane::Reset()
{
    // The item under the pointer is about to change, so its description is dropped. The qualified
    // name runs this class's version even if a derived class overrides MouseLeave.
    ListPane::MouseLeave();
    firstRow_ = 0;
    Invalidate();
}

// --- AvailableListPane

void AvailableListPane::Init(Pane* parent, ScenarioEditor& editor, int32_t x, int32_t y, int32_t width)
{
    ListPane::Init(parent, editor, x, y, width);
    // Filled once for all rows and categories; a later change of force or category merely selects
    // another of its lists.
    catalogue_.Build(editor, false, false);
}

OrderedHandleList* AvailableListPane::Shown()
{
    ScenarioEditor* editor = editor_;
    if (editor == nullptr)
        return nullptr;
    const int32_t row = ForceTableIndex(editor->CurrentForce());
    const int32_t category = editor->SelectedCategory();
    // A force without a table row gives -1 and must not reach the array. The callers treat the
    // null result as an empty list.
    if (row < 0 || row >= kPurchaseRows || category < 0 || category >= kPurchaseColumns)
        return nullptr;
    return &catalogue_.List(row, category);
}

int32_t AvailableListPane::ShownCount()
{
    OrderedHandleList* list = Shown();
    return list != nullptr ? list->Count() : 0;
}

PurchaseEntry* AvailableListPane::EntryAt(int32_t y)
{
    const int32_t index = IndexAt(y);
    OrderedHandleList* list = Shown();
    return index >= 0 && list != nullptr ? list->GetAs<PurchaseEntry>(index) : nullptr;
}

void AvailableListPane::Draw()
{
    ListPane::Draw();
    cursor_ = 10;
    OrderedHandleList* list = Shown();
    itemCount_ = list != nullptr ? list->Count() : 0;
    // Without a list the count is 0 and the loop does not run, so list needs no test inside it.
    const int32_t end = std::min(firstRow_ + rowCount_, itemCount_);
    for (int32_t i = firstRow_; i < end; ++i) {
        if (auto* entry = list->GetAs<PurchaseEntry>(i))
            DrawEntry(*entry);
    }
}

void AvailableListPane::DrawEntry(PurchaseEntry& entry)
{
    const ListRowColour colour = MarkerClassColour(entry.markerClass);
    DrawText(&entry.name, 2, cursor_, -1, kListFont, colour.red, colour.green, colour.blue);
    int32_t price = 0;
    // The price is asked for at each draw and not kept in the entry, so the Reset that follows a
    // change of choice also brings new prices.
    if (ScenarioEditor* editor = editor_)
        price = editor->EntryCost(entry, nullptr, false);
    TextLine(*this, std::to_string(price), Width() - 2, cursor_, 1, kListFont, colour);
    cursor_ += kRowHeight;
}

// A click buys at once, without a selection step. RefreshTotals then updates the counters and
// redraws the chosen list; a click below the last entry finds no entry and does nothing.
void AvailableListPane::MouseDown(int32_t, int32_t y, bool, bool, bool)
{
    ScenarioEditor* editor = editor_;
    PurchaseEntry* entry = EntryAt(y);
    if (entry == nullptr || editor == nullptr)
        return;
    editor->BuyEntry(*entry, 0, false);
    if (ChosenListPane* chosen = editor->CurrentChosenList())
        chosen->RefreshTotals();
}

// Entries have no unit behind them, so ShowType has the panel make a sample; empty space clears
// the panel.
void AvailableListPane::MouseHover(int32_t, int32_t y)
{
    UnitInfoPanel* info = InfoPanel();
    if (info == nullptr)
        return;
    if (PurchaseEntry* entry = EntryAt(y))
        info->ShowType(entry->kind, entry->type);
    else
        info->ShowUnit(nullptr);
}

// --- ChosenListPane

void ChosenListPane::Init(Pane* parent, ScenarioEditor& editor, int32_t x, int32_t y, int32_t width, SideByte side)
{
    ListPane::Init(parent, editor, x, y, width);
    selected_ = -1;
    side_ = side;
    UnitRoster* data = GetUnitServices().CurrentRoster();
    // Without a roster there is nothing to take over, and the list starts from whatever the
    // purchases hold.
    if (data == nullptr)
        return;
    // Moves this side's units from a list of the edited data into the purchases of the currently
    // selected slot, in their old order. The caller chooses the target by selecting a slot first.
    auto taken = [&](HandleList& from) {
        // The index advances only past units that stay. Taking one out moves the next unit to the
        // same index, so with two matching units at 0 and 1 both are taken at index 0.
        for (int32_t i = 0; i < from.Count();) {
            Unit* unit = UnitOf(from, i);
            if (unit == nullptr || unit->side != side_) {
                ++i;
                continue;
            }
            // The unit leaves the old list undeleted, because it is appended to the purchases just
            // below.
            from.RemoveAt(i, false);
            const int32_t slot = std::clamp(editor.CurrentPurchaseSlot(), 0, ScenarioEditor::kSlots - 1);
            editor.purchases[ListSlot()][slot].Append(unit);
        }
    };
    // Units on the map go to the slot selected at this moment. That is slot 0, because the slot
    // popup starts there and each list's Init selects 0 again at its end.
    if (HandleList* units = data->UnitList())
        taken(*units);
    const SideIndex groupSide = SideIndexOf(side_);
    const int32_t groups = data->ReinforcementGroupCount(groupSide);
    for (int32_t g = 0; g < groups; ++g) {
        // Past the fifth group the selector stays on slot 5: a damaged
        // file's extra groups join it rather than being lost.
        editor.SelectPurchaseSlot(std::min(g + 1, ScenarioEditor::kSlots - 1));
        if (HandleList* units = data->ReinforcementGroupUnits(groupSide, g))
            taken(*units);
    }
    // Back to the map, which the next list's Init expects when it files its own map units.
    editor.SelectPurchaseSlot(0);
}

HandleList* ChosenListPane::Shown()
{
    ScenarioEditor* editor = editor_;
    if (editor == nullptr)
        return nullptr;
    // Clamped because the selector's value is used directly as an array index.
    const int32_t slot = std::clamp(editor->CurrentPurchaseSlot(), 0, ScenarioEditor::kSlots - 1);
    return &editor->purchases[ListSlot()][slot];
}

int32_t ChosenListPane::ShownCount()
{
    HandleList* list = Shown();
    return list != nullptr ? list->Count() : 0;
}

// The selection is kept as an index and may no longer fit the list, for instance after a change of
// slot, so it is checked at each use.
Unit* ChosenListPane::SelectedUnit()
{
    HandleList* list = Shown();
    if (list == nullptr || selected_ < 0 || selected_ >= list->Count())
        return nullptr;
    return UnitOf(*list, selected_);
}

void ChosenListPane::SetShown(bool show)
{
    SetVisible(show);
    // The spent counters are shared by both chosen lists, so the one being shown has to fill them
    // with its own side's sums.
    if (show)
        RefreshTotals();
}

// Sums the points of this side over all its slots, not just the one on view, and puts the total in
// the entry after the last category. In purchase-only mode it also colours the counters by
// comparing them with the limits.
void ChosenListPane::RefreshTotals()
{
    ScenarioEditor* editor = editor_;
    if (editor == nullptr)
        return;
    int32_t sums[kPurchaseCategories + 1] = {};
    for (OrderedHandleList& list : editor->purchases[ListSlot()]) {
        for (int32_t i = 0; i < list.Count(); ++i) {
            if (Unit* unit = UnitOf(list, i))
                AddUnitPointsByCategory(*unit, sums);
        }
    }
    for (int32_t k = 0; k < kPurchaseCategories; ++k)
        sums[kPurchaseCategories] += sums[k];
    for (int32_t k = 0; k <= kPurchaseCategories; ++k) {
        ValueCounter* spent = editor->spentCounters[k];
        if (spent == nullptr)
            continue;
        spent->SetValue(sums[k]);
        ValueCounter* limit = editor->limitCounters[k];
        if (!editor->purchaseOnly || limit == nullptr)
            continue;
        // Spending exactly the limit is still allowed: 500 of 500 keeps the normal colour and 501
        // turns both counters red. The total column is judged in the same way.
        const bool over = sums[k] > limit->Value();
        for (ValueCounter* counter : {spent, limit}) {
            if (over)
                counter->SetColour(255, 0, 0);
            else
                counter->SetColour(200, 200, 255);
        }
    }
    Invalidate();
}

// Removes the selected unit together with the units under its command and its split partner, then
// repairs the selection, the page and the totals.
void ChosenListPane::RemoveSelected()
{
    ScenarioEditor* editor = editor_;
    HandleList* list = Shown();
    Unit* unit = SelectedUnit();
    if (editor == nullptr || list == nullptr || unit == nullptr)
        return;
    // When purchasing for a battle, a unit below another in the command order cannot be sold by
    // itself; its leader has to be selected.
    if (editor->purchaseOnly && unit->commandDepth > 0) {
        if (gApplication != nullptr)
            gApplication->Beep();
        return;
    }
    // The victims first: the unit, the members listed under it, its split
    // partner; then they leave every list, the rest forget them, and only
    // then are they deleted, so nothing points at a deleted unit.
    std::vector<Unit*> victims{unit};
    // Subordinates stand directly after their leader with a greater depth. With depths 0, 1, 2, 1,
    // 0 and the first row selected, the next three rows are taken and the last 0 ends the run;
    // with the second row selected, just the 2 is added.
    for (int32_t i = selected_ + 1; i < list->Count(); ++i) {
        Unit* member = UnitOf(*list, i);
        if (member == nullptr || member->commandDepth <= unit->commandDepth)
            break;
        victims.push_back(member);
    }
    // The partner may already be among the members found above. The search keeps it from entering
    // twice, which would delete it twice.
    if (Infantry* team = unit->AsInfantry(); team != nullptr && team->splitPartner != nullptr &&
                                             std::find(victims.begin(), victims.end(), team->splitPartner) ==
                                                 victims.end())
        victims.push_back(team->splitPartner);
    // All slots of this side are searched, since a split partner need not be in the slot on view.
    // The units stay alive here because the survivors have yet to drop their references.
    for (Unit* victim : victims) {
        for (OrderedHandleList& slotList : editor->purchases[ListSlot()])
            slotList.Remove(victim, false);
    }
    // Gathers the units that remain, of both sides and all slots, as the set ForgetUnitsNotIn
    // compares against. It must not own them, as the purchases still hold them.
    OrderedHandleList held;
    held.Init();
    held.SetNotOwning();
    for (auto& lists : editor->purchases) {
        for (OrderedHandleList& slotList : lists) {
            for (int32_t i = 0; i < slotList.Count(); ++i)
                held.Append(slotList.Get(i));
        }
    }
    for (int32_t i = 0; i < held.Count(); ++i) {
        if (Unit* kept = UnitOf(held, i))
            kept->ForgetUnitsNotIn(held);
    }
    UnitInfoPanel* info = InfoPanel();
    for (Unit* victim : victims) {
        // A borrowed unit would leave the panel with a dangling pointer, so the panel is cleared
        // first. A sample the panel owns is separate from the victims and may stay.
        if (info != nullptr && !info->Owned() && info->Shown() == victim)
            info->ShowUnit(nullptr);
        delete victim;
    }
    // If the index still fits, the unit that moved up into the gap becomes selected; otherwise the
    // last one does, or none in an empty list.
    const int32_t count = list->Count();
    if (count == 0)
        selected_ = -1;
    else if (selected_ >= count)
        selected_ = count - 1;
    // Removing the last units of a page would leave it blank, so the list goes back one page. On
    // the first page Scroll refuses the step and the list stays where it is.
    if (firstRow_ >= ItemCount())
        Scroll(false);
    RefreshTotals();
}

void ChosenListPane::Reset()
{
    selected_ = -1;
    ListPane::Reset();
}

void ChosenListPane::Draw()
{
    ListPane::Draw();
    // Painted before the rows so that the text lies on top of the bar, and only if the selected
    // row is on the current page.
    if (selected_ >= firstRow_ && selected_ < firstRow_ + rowCount_) {
        const int32_t top = (selected_ - firstRow_) * kRowHeight;
        FillRect({0, top, Width(), top + kRowHeight}, Colour(155, 155, 0));
    }
    cursor_ = 10;
    HandleList* list = Shown();
    itemCount_ = list != nullptr ? list->Count() : 0;
    const int32_t end = std::min(firstRow_ + rowCount_, itemCount_);
    for (int32_t i = firstRow_; i < end; ++i) {
        Unit* unit = UnitOf(*list, i);
        if (unit == nullptr) {
            // The row is left blank but still takes its height, so that the drawn rows agree with
            // the indexes IndexAt works out.
            cursor_ += kRowHeight;
            continue;
        }
        const int32_t markerClass = unit->MarkerClass();
        const ListRowColour colour = MarkerClassColour(markerClass);
        // Fortifications are listed without force and experience abbreviations.
        if (markerClass != kFortificationClass) {
            TextLine(*this, Text(kStringForceAbbreviation + unit->forceCode), 2, cursor_, -1, kListFont, colour);
            TextLine(*this, Text(kStringExperienceAbbreviation + unit->ExperienceLevel()), 30, cursor_, -1, kListFont,
                     colour);
        }
        // The indent shows the command order: depth 0 starts at 57, depth 1 at 74 and depth 2 at
        // 91.
        TextLine(*this, DisplayName(*unit), 57 + 17 * unit->commandDepth, cursor_, -1, kListFont, colour);
        const int32_t points = TruncateToInt32(unit->EstimateValue(false, nullptr));
        TextLine(*this, std::to_string(points), Width() - 2, cursor_, 1, kListFont, colour);
        cursor_ += kRowHeight;
    }
}

void ChosenListPane::MouseDown(int32_t, int32_t y, bool doubleClick, bool, bool)
{
    // A click below the last row gives -1 and so clears the selection.
    selected_ = IndexAt(y);
    Invalidate();
    ScenarioEditor* editor = editor_;
    // The unit editor is closed to purchase-only mode here too, matching the button that
    // OpenPurchasePanel leaves out. The first statement has already selected the unit under the
    // pointer.
    if (doubleClick && editor != nullptr && !editor->purchaseOnly)
        Command(ScenarioEditor::kCommandUnitEditor);
}

void ChosenListPane::MouseHover(int32_t, int32_t y)
{
    UnitInfoPanel* info = InfoPanel();
    if (info == nullptr)
        return;
    const int32_t index = IndexAt(y);
    HandleList* list = Shown();
    // The unit is lent to the panel, not handed over; it still belongs to the purchases.
    info->ShowUnit(index >= 0 && list != nullptr ? UnitOf(*list, index) : nullptr);
}

// --- UnitInfoPanel

UnitInfoPanel::~UnitInfoPanel()
{
    DropOwned();
}

void UnitInfoPanel::Init(Pane* parent, const ScenarioEditor& editor, int32_t x, int32_t y, int32_t width,
                         int32_t height)
{
    editor_ = &editor;
    Pane::Init(parent, x, y, width, height);
    SetBackgroundColour(Colour(35, 0, 0));
    unit_ = nullptr;
    owned_ = false;
}

// Deletes the unit if it is the panel's own sample and forgets it in either case. owned_ keeps its
// old value, so callers that go on using the panel set it next.
void UnitInfoPanel::DropOwned()
{
    if (owned_)
        delete unit_;
    unit_ = nullptr;
}

// Hovering calls this repeatedly, so the same borrowed unit is passed over without a redraw. A
// sample is replaced even by null, which is how MouseLeave and Reset clear the panel.
void UnitInfoPanel::ShowUnit(Unit* unit)
{
    if (!owned_ && unit_ == unit)
        return;
    DropOwned();
    Invalidate();
    unit_ = unit;
    // Must be false before the next DropOwned, or the panel would delete a unit that belongs to
    // the purchases.
    owned_ = false;
}

// Keeps one sample while the pointer stays on the same kind and type, which saves making a unit at
// each mouse move. A change of force or experience resets the available list, and that discards
// the sample.
void UnitInfoPanel::ShowType(int32_t kind, int32_t type)
{
    if (owned_ && kind_ == kind && type_ == type)
        return;
    DropOwned();
    Invalidate();
    kind_ = kind;
    type_ = type;
    owned_ = true;
    // A formation has no unit; owned_ together with a null unit_ and the formation kind tells
    // Describe to list its members. anySlot is true so that fortifications can be described even
    // while a reinforcement slot is chosen.
    unit_ = kind == kEntryKindFormation ? nullptr : CreatePurchasedUnit(editor_, kind, type, true);
}

// Fills lines from the top and returns how many were used. A borrowed unit is described by its
// present state where it has one, a sample by its type.
int32_t UnitInfoPanel::Describe(Line lines[7])
{
    int32_t n = 0;
    auto add = [&](const std::string& text, ListRowColour colour) {
        // The caller's array holds seven lines, so further ones are dropped here and the code
        // below need not count.
        if (n >= 7)
            return;
        lines[n].text.AssignView(text);
        lines[n].colour = colour;
        ++n;
    };
    constexpr ListRowColour kWhite{255, 255, 255};
    if (unit_ == nullptr) {
        if (!owned_ || kind_ != kEntryKindFormation)
            return 0;
        const FormationType* record = FindFormationType(type_);
        if (record == nullptr)
            return 0;
        // Clamped because the count from the record bounds the index into members.
        const int32_t members = std::clamp<int32_t>(record->memberCount, 0, 5);
        const bool more = members > 7;
        for (int32_t m = 0; m < members && m < (more ? 6 : 7); ++m) {
            const FormationMember& member = record->members[m];
            std::string name;
            ListRowColour colour{150, 150, 255};
            if (member.kind == kEntryKindFormation) {
                if (const FormationType* nested = FindFormationType(member.type))
                    name = std::string(nested->name.View());
                colour = kWhite;
            } else if (Unit* temporary = CreatePurchasedUnit(editor_, member.kind, member.type, true)) {
                // The unit is made just to ask for its name and is deleted at once; it never
                // enters a list.
                name = DisplayName(*temporary);
                delete temporary;
            }
            add(std::to_string(member.count) + " x " + name, colour);
        }
        if (more)
            add(Text(kStringAndMore), kWhite);
        return n;
    }
    add(DisplayName(*unit_), {255, 255, 0});
    if (Vehicle* vehicle = unit_->AsVehicle()) {
        const VehicleType* type = FindVehicleType(unit_->typeIndex);
        if (type == nullptr)
            return n;
        add(Text(kStringVehicleCategory + type->role), {0, 200, 0});
        // An empty result is still added as a blank line, so armour and top speed stay at the same
        // height for vehicles without a weapon line.
        add(VehicleWeaponLine(*vehicle, *type), kWhite);
        const int32_t guns = MachineGunCount(*type);
        add(guns != 0 ? Labelled(kStringMachineGuns, std::to_string(guns), 17) : std::string(), kWhite);
        add(Labelled(kStringArmour, ArmourRange(*type), 17), kWhite);
        add(Labelled(kStringTopSpeed, std::to_string(type->topSpeed), 17) + Text(kStringMph), kWhite);
    } else if (Infantry* team = unit_->AsInfantry()) {
        const InfantryType* type = team->Type();
        if (type == nullptr)
            return n;
        add(Labelled(kStringMen, std::to_string(team->MenRemaining()), 14), kWhite);
        add(InfantryWeaponLine(*team, *type), kWhite);
        // A sample shows the full load of its type, while a purchased team shows the sum of the
        // counts it carries, which may have been edited.
        int32_t ammunition = type->ammunitionLoad;
        if (!owned_) {
            ammunition = 0;
            for (int16_t count : team->ammunition)
                ammunition += count;
        }
        add(Labelled(kStringAmmunition, std::to_string(ammunition), 14), kWhite);
        // The speed words run downward from the base id: class 0 uses 1104 and class 2 uses 1102.
        add(Labelled(kStringSpeed, Text(kStringSpeedWord - type->speedClass), 14), kWhite);
        add(type->transportClass > 1 ? Labelled(kStringTransport, std::to_string(type->transportClass), 14)
                                     : std::string(),
            kWhite);
    }
    return n;
}

void UnitInfoPanel::Draw()
{
    Pane::Draw();
    Line lines[7];
    const int32_t count = Describe(lines);
    // Formation members start slightly further right than the lines of a single unit.
    const int32_t x = unit_ == nullptr ? 5 : 3;
    for (int32_t i = 0; i < count; ++i)
        DrawText(&lines[i].text, x, 9 + 13 * i, -1, kInfoFont, lines[i].colour.red, lines[i].colour.green,
                 lines[i].colour.blue);
}

// --- ReinforcementSlotPane

void ReinforcementSlotPane::Draw()
{
    Pane::Draw();
    // With a reserve item chosen the number and the chance are not drawn; the popup alone tells
    // the state, and the step buttons are hidden as well.
    if (reservePopup != nullptr && reservePopup->Selected() != 0)
        return;
    const bool operation = editor != nullptr && editor->CurrentOperation() != nullptr;
    constexpr ListRowColour kWhite{255, 255, 255};
    TextLine(*this, Text(kStringFirstArrival) + std::to_string(arrival), 1, 16, -1, kListFont, kWhite);
    // Within an operation the arrival counts battles, otherwise turns, and the label of the chance
    // changes with it.
    TextLine(*this, Text(operation ? kStringBattleNumber : kStringTurnNumber), 8, 27, -1, kListFont, kWhite);
    TextLine(*this, Text(operation ? kStringChanceBattle : kStringChanceTurn) + std::to_string(probability) + "%", 167,
             16, -1, kListFont, kWhite);
}
