/*
 * Builds the popup order menus, shows them and carries out the choice made. Open runs the same
 * fill twice, first to count the rows so that the pane can be sized and placed, then to create the
 * row buttons. A fill passes from FillForSelection to the virtual Fill, once for a single unit or
 * once per group member with unit_ swapped, and ends in AddRow, which drops duplicates and
 * advances count_. The Choose methods first copy what they need out of the menu, then have the
 * view close it, and after that pass the order on.
 */
#include "view/orders_menu.h"

#include "battle/battle.h"
#include "battle/battle_view.h"
#include "render/picture.h"
#include "shell/application.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_enums.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_map_view.h"
#include "view/battle_strip.h"

bool gShowOrdersHint = true;

namespace {

// Header pictures: the lit and dim row markers.
constexpr int32_t kLitMarker = 1;
constexpr int32_t kDimMarker = 4;
constexpr int32_t kLetterX = 134;
constexpr int32_t kLetterBaseline = 13;
constexpr int32_t kLetterFont = 2;
constexpr int32_t kConcealedZone = 7;

// An index outside the table gives null, which DrawPictureOf takes as nothing to draw, so a wrong
// picture number costs a blank spot and not a read past the array. The count has to be that of the
// array passed with it.
const Picture* PictureAt(Picture* const* pictures, int32_t count, int32_t index)
{
    return index >= 0 && index < count ? pictures[index] : nullptr;
}

void DrawPictureOf(Pane& pane, const Picture* picture, int32_t x, int32_t y)
{
    if (picture != nullptr)
        pane.DrawPicture(picture->Surface(), x, y, picture->ColourKey());
}

bool IsGroupMember(const Unit& unit) { return GetBattleView().HasGroupMark(unit); }

// The last group member, in list order, that passes the test.
template <class Test>
Unit* LastGroupMember(Battle& battle, Test&& test)
{
    // Walking from the end lets the first match be the answer. Null means that no marked unit
    // passed, so callers have to test the result.
    for (int32_t i = battle.units.Count() - 1; i >= 0; --i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit != nullptr && IsGroupMember(*unit) && test(*unit))
            return unit;
    }
    return nullptr;
}

}  // namespace

// --- Rows

void OrdersMenuRow::InitRow(Pane* menu, int32_t y, int32_t order, int32_t picture, uint8_t letter,
                            const Battle& battle)
{
    // The order number becomes the button's command number, by which RowOf finds the row again.
    PushButton::Init(0, menu, 0, y, OrdersMenu::kWidth, OrdersMenu::kRowHeight, order);
    SetHoverTracked(true);
    battle_ = &battle;
    picture_ = picture;
    letter_ = letter;
}

void OrdersMenuRow::Draw()
{
    if (battle_ != nullptr) {
        const BattleScreen& screen = BattleScreenOf(*battle_);
        DrawPictureOf(*this, PictureAt(screen.orderRowPictures, BattleScreen::kOrderRowPictures, picture_), 0, 0);
        const int32_t marker = IsHovering() || IsPressed() ? kLitMarker : kDimMarker;
        // The marker fills the last 20 pixels of the row: at a width of 160 it starts at 140,
        // right of the letter at 134.
        DrawPictureOf(*this, PictureAt(screen.orderHeaderPictures, BattleScreen::kOrderHeaderPictures, marker),
                      Width() - OrdersMenu::kRowHeight, 0);
    }
    // Letter 0 means a row without a shortcut; ChooseByKey passes over it too.
    if (letter_ != 0) {
        const char text[2] = {static_cast<char>(letter_), 0};
        const PString15 letter{std::string_view(text, 1)};
        DrawShadowedText(&letter, kLetterX, kLetterBaseline, 0, kLetterFont, 255, 255, 255, 0, 0, 0, false);
    }
    PictureButton::Draw();
}

// --- The menu

Battle& OrdersMenu::GetBattle() const { return view_.GetBattle(); }

void OrdersMenu::Open(Unit& unit, int32_t x, int32_t y, Pane* parent)
{
    // Set before the first fill, because Fill reads unit_ to decide which rows to offer.
    unit_ = &unit;
    count_ = 0;
    // The counting pass: AddRow records orders and letters but creates no buttons, which leaves in
    // count_ the number needed for the height.
    FillForSelection(false);
    const int32_t parentWidth = parent != nullptr ? parent->Width() : gApplication->ScreenWidth();
    const int32_t parentHeight = parent != nullptr ? parent->Height() : gApplication->ScreenHeight();
    // Centred on x, then pushed back inside. In a parent 800 wide, x = 790 gives left = 710; 710 +
    // 160 passes 800, so left becomes 640.
    int32_t left = x - kWidth / 2;
    if (left < 0)
        left = 0;
    else if (left + kWidth > parentWidth)
        left = parentWidth - kWidth;
    // The extra row height is the strip for the header picture: five rows make 120.
    const int32_t height = kRowHeight * count_ + kRowHeight;
    int32_t top = y;
    if (top < 0)
        top = 0;
    else if (top + height > parentHeight)
        top = parentHeight - height;
    Init(parent, left, top, kWidth, height);
    MakeModal();
    // The count has to go back to 0, or the second pass would find its orders already listed in
    // orders_ and create no buttons.
    count_ = 0;
    FillForSelection(true);
    gShowOrdersHint = false;
}

void OrdersMenu::AddRow(int32_t order, int32_t picture, uint8_t letter, bool create)
{
    if (count_ >= kMaxRows)
        return;
    for (int32_t i = 0; i < count_; ++i) {
        // Letter 0 never clashes, so several rows without a shortcut can stand together. A shared
        // letter suppresses the later order: kOrderRun and a vehicle's kOrderMoveFast both use
        // 'F', so whichever is added first gets the row.
        if (orders_[i] == order || (letter != 0 && letters_[i] == letter))
            return;
    }
    if (create) {
        auto* row = new OrdersMenuRow;
        // Row 0 starts at 20, just below the header, and row 2 at 60.
        row->InitRow(this, kRowHeight + kRowHeight * count_, order, picture, letter, GetBattle());
    }
    orders_[count_] = order;
    letters_[count_] = letter;
    ++count_;
}

void OrdersMenu::FillForSelection(bool create)
{
    Battle& battle = GetBattle();
    if (battle.groupSelected == 0) {
        Fill(create);
        return;
    }
    // The group is surveyed before rows are added, because the extra run row below has to come
    // ahead of the members' own rows to win the letter 'F'.
    bool vehicleCanMoveFast = false;
    bool anyInfantry = false;
    bool infantryCanRun = false;
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* member = UnitOf(battle.units, i);
        if (member == nullptr || !IsGroupMember(*member))
            continue;
        if (member->AsVehicle() != nullptr && member->CanTakeOrder(kOrderMoveFast))
            vehicleCanMoveFast = true;
        if (member->AsInfantry() != nullptr) {
            anyInfantry = true;
            if (member->CanTakeOrder(kOrderRun))
                infantryCanRun = true;
        }
    }
    // Covers a group where a vehicle can move fast and there is infantry, none of which can run.
    // The row shows picture 8, the one Fill uses for a vehicle's fast move, and takes 'F', so the
    // later fast move row with that letter is dropped. Choose handles the resulting kOrderRun
    // separately.
    if (vehicleCanMoveFast && anyInfantry && !infantryCanRun)
        AddRow(kOrderRun, 8, 'F', create);
    Unit* const own = unit_;
    // Infantry is filled before the other members. As AddRow keeps the first row of an order or
    // letter, the infantry version wins where both offer one.
    for (const bool infantry : {true, false}) {
        for (int32_t i = battle.units.Count() - 1; i >= 0; --i) {
            Unit* member = UnitOf(battle.units, i);
            if (member == nullptr || !IsGroupMember(*member) || (member->AsInfantry() != nullptr) != infantry)
                continue;
            unit_ = member;
            Fill(create);
        }
    }
    // Fill worked on each member through unit_; Choose needs the unit the menu was opened for.
    unit_ = own;
}

bool OrdersMenu::ChooseByKey(uint8_t key)
{
    // ASCII lower case lies 32 above upper case: 'm' is 109 and becomes 77, which is 'M'.
    if (key >= 'a' && key <= 'z')
        key = static_cast<uint8_t>(key - 32);
    for (int32_t i = 0; i < ChildCount(); ++i) {
        auto* row = dynamic_cast<OrdersMenuRow*>(ChildAtIndex(i));
        if (row == nullptr || row->Letter() == 0)
            continue;
        if (row->Letter() == key || row->Letter() + 32 == key) {
            // Leave the loop right after the press: the order it sends can reach Choose, which
            // closes this menu.
            row->Press(false);
            return true;
        }
    }
    return false;
}

OrdersMenuRow* OrdersMenu::RowOf(int32_t order) const
{
    // Looks at the child buttons and not at orders_, so it finds nothing after a pass that only
    // counted.
    for (int32_t i = 0; i < ChildCount(); ++i) {
        auto* row = dynamic_cast<OrdersMenuRow*>(ChildAtIndex(i));
        if (row != nullptr && row->CommandNumber() == order)
            return row;
    }
    return nullptr;
}

void OrdersMenu::Draw()
{
    const Battle& battle = GetBattle();
    DrawPictureOf(*this, PictureAt(BattleScreenOf(battle).orderHeaderPictures, BattleScreen::kOrderHeaderPictures,
                                       HeaderPicture()), 0, 0);
}

void OrdersMenu::MouseDown(int32_t, int32_t, bool, bool, bool) {}

void OrdersMenu::RejectClick() { view_.CloseOrdersMenu(); }

// --- The unit's orders

int32_t UnitOrdersMenu::HeaderPicture()
{
    // Depends on Fill having run, since that sets forWaypoint_. Fill clears the flag in the setup
    // phase, so picture 5 is reached there.
    if (forWaypoint_)
        return 6;
    return GetBattle().setupPhase ? 5 : 0;
}

// Filters a candidate before AddRow sees it: rows marked single are left out while a group is
// selected, and unit_ must be able to take the order.
void UnitOrdersMenu::AddIfAllowed(int32_t order, int32_t picture, uint8_t letter, bool create, bool single)
{
    if (single && GetBattle().groupSelected != 0)
        return;
    if (unit_ != nullptr && unit_->CanTakeOrder(order))
        AddRow(order, picture, letter, create);
}

// The sequence of calls sets the order of the rows and also which of two rows with the same letter
// survives. For example, a foot unit's fast move and kOrderMove both use 'M'; with mobility 2 or
// more the fast move is offered first and keeps the letter.
void UnitOrdersMenu::Fill(bool create)
{
    Unit& unit = *unit_;
    Battle& battle = GetBattle();
    const int32_t hidePicture = unit.CanHide() ? 2 : 11;
    if (battle.setupPhase) {
        forWaypoint_ = false;
        AddIfAllowed(kOrderSetupMove, 5, 'M', create, true);
        AddIfAllowed(kOrderSetupPlace, 22, 'P', create, false);
        AddIfAllowed(kOrderSetupFace, 23, 'O', create, false);
        AddIfAllowed(kOrderHide, hidePicture, 'H', create, false);
        AddIfAllowed(kOrderDigIn, 24, 'D', create, false);
        AddIfAllowed(kOrderSetupObjective, 27, 0, create, true);
        AddIfAllowed(kOrderSetupConceal, unit.setupZone == kConcealedZone ? 29 : 28, 0, create, false);
    } else {
        // A negative selectedWaypoint means that none is chosen. Choose later passes this flag to
        // ExecuteUnitOrder.
        forWaypoint_ = battle.selectedWaypoint >= 0;
        const bool vehicle = unit.AsVehicle() != nullptr;
        // The 0 for a vehicle is only a filler: both uses of mobility below exclude vehicles
        // first.
        const int32_t mobility = vehicle ? 0 : unit.MobilityClass();
        // A slow gun's fast move is its manhandling, offered after its fire.
        const bool fastDeferred = !vehicle && mobility <= 1;
        AddIfAllowed(kOrderClearPath, 10, 0, create, false);
        AddIfAllowed(kOrderRun, 12, 'F', create, false);
        if (vehicle)
            AddIfAllowed(kOrderMoveFast, 8, 'F', create, false);
        else if (!fastDeferred)
            AddIfAllowed(kOrderMoveFast, mobility >= 3 ? 4 : 5, 'M', create, false);
        AddIfAllowed(kOrderHunt, 6, 'U', create, false);
        AddIfAllowed(kOrderMove, 5, 'M', create, false);
        AddIfAllowed(kOrderReverse, 9, 'R', create, false);
        AddIfAllowed(kOrderCrawl, 25, 'C', create, false);
        AddIfAllowed(kOrderSneak, 3, 'S', create, false);
        AddIfAllowed(kOrderWithdraw, 26, 'W', create, false);
        AddIfAllowed(kOrderFace, 23, 'O', create, false);
        AddIfAllowed(kOrderHide, hidePicture, 'H', create, false);
        AddIfAllowed(kOrderPause, 1, 'P', create, false);
        AddIfAllowed(kOrderTarget, 14, 'T', create, false);
        AddIfAllowed(kOrderObserverTarget, 13, 'I', create, false);
        AddIfAllowed(kOrderNextTarget, 33, 'N', create, true);
        AddIfAllowed(kOrderSmoke, 16, 'K', create, false);
        AddIfAllowed(kOrderCancelTarget, 15, 'X', create, false);
        // Picture 5 stands for a piece that can be manhandled and picture 7 for one too heavy to
        // embark; when neither holds there is no row. If kOrderMove has already taken 'M', AddRow
        // drops this one.
        if (fastDeferred) {
            if (Infantry* infantry = unit.AsInfantry()) {
                if (infantry->CanManhandle())
                    AddIfAllowed(kOrderMoveFast, 5, 'M', create, false);
                else if (infantry->IsTooHeavyToEmbark())
                    AddIfAllowed(kOrderMoveFast, 7, 'M', create, false);
            }
        }
    }
    // The result of HasHatches is not needed, because CanTakeOrder decides whether the row
    // appears; the value only picks its picture.
    uint8_t buttonedUp = 0;
    unit.HasHatches(&buttonedUp);
    AddIfAllowed(kOrderAmbush, 0, 'A', create, true);
    AddIfAllowed(kOrderHatches, buttonedUp != 0 ? 30 : 31, 'Z', create, false);
    AddIfAllowed(kOrderSplit, 32, 0, create, true);
    AddIfAllowed(kOrderLineOfSight, 17, 'L', create, true);
}

void UnitOrdersMenu::Choose(int32_t order)
{
    const bool forWaypoint = forWaypoint_;
    Unit* const chosenFor = unit_;
    BattleMapView& view = view_;
    Battle& battle = GetBattle();
    view.CloseOrdersMenu();
    // From here on the menu is going: only what was kept above is used.
    if (battle.groupSelected == 0) {
        view.ExecuteUnitOrder(order, forWaypoint);
        return;
    }
    if (chosenFor == nullptr)
        return;
    // Shared by the two cases below in which infantry has to take the lead for a group's fast
    // movement.
    auto infantryMovingFast = [](Unit& unit) {
        return unit.AsInfantry() != nullptr && unit.CanTakeOrder(kOrderMoveFast);
    };
    if (chosenFor->CanTakeOrder(order)) {
        if (chosenFor->AsVehicle() != nullptr && order == kOrderMoveFast) {
            // A vehicle's fast move in a group that also holds infantry of its side is issued
            // through an infantry unit able to move fast. Without one, nothing is issued.
            const bool infantryInGroup = LastGroupMember(battle, [&](Unit& unit) {
                                             return unit.AsInfantry() != nullptr && unit.side == chosenFor->side;
                                         }) != nullptr;
            if (infantryInGroup) {
                Unit* taker = LastGroupMember(battle, infantryMovingFast);
                if (taker == nullptr)
                    return;
                // IssueMenuOrder is given no unit, so the taker has to be selected before the
                // call.
                battle.SelectUnit(taker);
            }
        }
        battle.IssueMenuOrder(order);
        return;
    }
    // The row came from another member, as the unit the menu was opened for cannot take this
    // order.
    Unit* taker = LastGroupMember(battle, [&](Unit& unit) { return unit.CanTakeOrder(order); });
    if (taker != nullptr)
        battle.SelectUnit(taker);
    // The run row added by FillForSelection exists just when no infantry can run, so the search
    // above may come back empty. Infantry that can move fast is looked for here instead.
    if (order == kOrderRun) {
        taker = LastGroupMember(battle, infantryMovingFast);
        if (taker != nullptr)
            battle.SelectUnit(taker);
    }
    if (taker != nullptr)
        battle.IssueMenuOrder(order);
}

// --- The two questions

void YesNoMenu::Fill(bool create)
{
    // Answers go straight to AddRow without a CanTakeOrder test, so both rows appear for whichever
    // unit the menu was opened on.
    AddRow(kOrderYes, 18, 'Y', create);
    AddRow(kOrderNo, 19, 'N', create);
}

void YesNoMenu::Choose(int32_t order)
{
    Unit* const unit = unit_;
    view_.CloseOrdersMenu();
    // When VehicleOf gives null, the choice merely closes the menu.
    if (Vehicle* vehicle = VehicleOf(unit))
        vehicle->SetMainGunFlag(order == kOrderYes);
}

void FloorChoiceMenu::Fill(bool create)
{
    AddRow(kOrderUpperFloor, 20, 'T', create);
    AddRow(kOrderGroundFloor, 21, 'B', create);
}

void FloorChoiceMenu::Choose(int32_t order)
{
    Unit* const unit = unit_;
    BattleMapView& view = view_;
    view.CloseOrdersMenu();
    Infantry* infantry = InfantryOf(unit);
    if (infantry == nullptr)
        return;
    infantry->RaiseHeightOrder(order == kOrderUpperFloor);
    // During setup the floor choice leads straight on to the facing order; in play it ends with
    // the height order.
    if (view.GetBattle().setupPhase)
        view.ExecuteUnitOrder(kOrderSetupFace, false);
}
