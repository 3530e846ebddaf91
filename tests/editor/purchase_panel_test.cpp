// The purchase panel, its lists, information panel and reinforcement slot
// pane, and the unit editor, on a database whose offers the tests choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/reinforcement_group.h"
#include "editor/editor_widgets.h"
#include "editor/purchase_panes.h"
#include "purchase_fixture.h"
#include "render/golden.h"
#include "render/picture.h"
#include "ui/popup_menu.h"
#include "ui/radio_group.h"
#include "ui/text_field.h"
#include "units/database_records.h"

namespace editortest {
namespace {

// Drives the purchase panel and the unit editor by sending command numbers, then reads back
// popups, counters, panes and unit lists. PurchasePanelTest works on offers a test sets itself:
// Offer, then Reload, then a purchase through BuyEntry. While the panel is open, units live in
// editor->purchases by side and slot; Done moves them back to the battle and its reinforcement
// groups. PurchasePanelGolden uses the real catalogue instead and compares drawn screens with
// stored images. Side 0 is German and side 1 Allied throughout.
constexpr int32_t kCommandPurchase = 105;
constexpr int32_t kCommandDone = 158;
constexpr int32_t kCommandSide = 159;
constexpr int32_t kCommandChoice = 160;
constexpr int32_t kCommandSlot = 161;
constexpr int32_t kCommandChosenDown = 165;
constexpr int32_t kCommandChosenUp = 164;
constexpr int32_t kCommandUnitEditor = 166;
constexpr int32_t kCommandRemove = 167;
constexpr int32_t kCommandArrivalUp = 168;
constexpr int32_t kCommandArrivalDown = 169;
constexpr int32_t kCommandChanceUp = 170;
constexpr int32_t kCommandChanceDown = 171;
constexpr int32_t kCommandReserve = 172;
constexpr int32_t kCommandApply = 173;
constexpr int32_t kCommandCancel = 174;
// An item number of the German force popup, not a force code. The two scales differ: the Heer is
// item 0 in that popup, while Offer and Squad take it as force 6, the constant kGermanHeer below.
constexpr int32_t kGermanItemVolkssturm = 4;
// Item numbers of the purchase panel's experience popup, which rise with quality. The unit
// editor's own experience popup does not share them: there item 0 gives a unit experience 5.
constexpr int32_t kExperienceRegular = 2;
constexpr int32_t kExperienceElite = 5;
constexpr int32_t kGermanHeer = 6;

// Element i of the result belongs to item i, so comparing the whole vector with an expected one
// checks the number of items as well as the state of each.
std::vector<bool> EnabledItems(const PopupMenu& popup)
{
    std::vector<bool> out;
    for (int32_t i = 0; i < popup.Count(); ++i)
        out.push_back(popup.IsItemEnabled(i));
    return out;
}

class PurchasePanelTest : public PurchaseTest {
protected:
    // The panel of the editor's main screen.
    void OpenPanel()
    {
        Send(kCommandPurchase);
        ASSERT_NE(editor->purchasePanel, nullptr);
    }
    // A German entry bought on the panel's current choices.
    void Buy(int32_t kind, int32_t type, bool german = true) { editor->BuyEntry(Entry(kind, type, german), 0, false); }
    // The first index of purchases is the side, the second the slot. Slot 0 holds the units on the
    // map, and slot 1 takes the units of the side's first reinforcement group.
    OrderedHandleList& GermanList(int32_t slot = 0) { return editor->purchases[0][slot]; }
    ChosenListPane& GermanPane() { return *editor->chosenLists[0]; }
    // Clicks three pixels below the top of a row, so row 2 of 12-pixel rows is hit at y 27. The
    // row counts from the first one shown, which equals the list index only while the pane is not
    // scrolled.
    void Select(int32_t row) { GermanPane().MouseDown(5, row * ListPane::kRowHeight + 3, false, false, false); }
    // Gives the command depths in list order. A platoon's headquarters has depth 0 and stands
    // before its members, so the sequence shows where one platoon ends and the next begins.
    std::vector<int32_t> Depths(HandleList& list)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list.Count(); ++i)
            out.push_back(UnitOf(list, i)->commandDepth);
        return out;
    }
    // A purchase-only panel for a side of a quick battle.
    void OpenPurchaseOnly(int32_t side)
    {
        // Both flags are set before the panel opens, since the mode decides what gets built: the
        // limit counters exist on a panel opened this way and are null on an editing panel.
        editor->quickBattle = true;
        editor->purchaseOnly = true;
        editor->OpenPurchasePanel(side);
    }
};

// --- The panel and its choices

TEST_F(PurchasePanelTest, EditingPanelShowsTheGermanListAndNoLimits)
{
    OpenPanel();
    EXPECT_FALSE(editor->mainPanel->IsVisible());
    EXPECT_TRUE(editor->chosenLists[0]->IsVisible());
    EXPECT_FALSE(editor->chosenLists[1]->IsVisible());
    EXPECT_TRUE(editor->forcePopups[0]->IsVisible());
    EXPECT_FALSE(editor->forcePopups[1]->IsVisible());
    EXPECT_FALSE(editor->slotPane->IsVisible());
    // The limits are missing in editing mode, not merely hidden, so code that reads them has to
    // test the pointers first.
    for (ValueCounter* limit : editor->limitCounters)
        EXPECT_EQ(limit, nullptr);

    // Whatever is spent, no column turns red in editing mode.
    Offer(layout::kTableVehicles, kShermanM4, {kForceUsArmy});
    ASSERT_TRUE(Reload());
    // The popup is set first and its command sent second, so that the handler finds the new side
    // when it runs. The tests below change side, force and slot in the same order.
    editor->sidePopup->Select(1);
    Send(kCommandSide);
    EXPECT_TRUE(editor->chosenLists[1]->IsVisible());
    EXPECT_FALSE(editor->chosenLists[0]->IsVisible());
    Buy(kUnitKindVehicle, kShermanM4, false);
    // The purchase went straight through BuyEntry, so the totals are refreshed before the counters
    // are read.
    editor->chosenLists[1]->RefreshTotals();
    EXPECT_GT(editor->spentCounters[kPurchaseArmour]->Value(), 0);
    // Index kPurchaseCategories is one past the last category and holds the total. With a single
    // tank bought, the total and the armour column must agree.
    EXPECT_EQ(editor->spentCounters[kPurchaseCategories]->Value(), editor->spentCounters[kPurchaseArmour]->Value());
    EXPECT_TRUE(editor->spentCounters[kPurchaseArmour]->HasColour(200, 200, 255));

    // OK: the bought units go to the battle and the main screen returns.
    const int32_t before = CurrentBattle()->units.Count();
    Send(kCommandDone);
    EXPECT_EQ(editor->purchasePanel, nullptr);
    EXPECT_TRUE(editor->mainPanel->IsVisible());
    EXPECT_EQ(CurrentBattle()->units.Count(), before + 1);
}

// Each row names a side, an item of that side's force popup and the state expected for experience
// items 0 to 5. The Volkssturm reaches item 2 at most, while American paratroopers start there.
// The last part checks that a choice the new force does not allow is moved, not left on a disabled
// item.
TEST_F(PurchasePanelTest, ExperienceFollowsTheForceInEditingMode)
{
    OpenPanel();
    const struct {
        int32_t side, item;
        std::vector<bool> enabled;
    } cases[] = {
        {0, 0, {true, true, true, true, true, true}},      // Heer
        {0, 2, {false, true, true, true, true, true}},     // Fallschirmjäger
        {0, 4, {true, true, true, false, false, false}},   // Volkssturm
        {1, 0, {false, true, true, true, true, true}},     // Americans
        {1, 1, {false, false, true, true, true, true}},    // American paratroopers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // The side goes first because each side has a force popup of its own, and the experience
        // popup is shared by both.
        editor->sidePopup->Select(c.side);
        Send(kCommandSide);
        editor->forcePopups[c.side]->Select(c.item);
        Send(kCommandChoice);
        EXPECT_EQ(EnabledItems(*editor->experiencePopup), c.enabled);
    }

    // Elite chosen, then Volkssturm: back to Regular.
    editor->sidePopup->Select(0);
    Send(kCommandSide);
    editor->forcePopups[0]->Select(0);
    Send(kCommandChoice);
    // Item 5 is legal for the Heer but lies outside the Volkssturm's 0 to 2. The force command
    // that follows has to bring the selection down to 2.
    editor->experiencePopup->Select(kExperienceElite);
    editor->forcePopups[0]->Select(kGermanItemVolkssturm);
    Send(kCommandChoice);
    EXPECT_EQ(editor->experiencePopup->Selected(), kExperienceRegular);
}

TEST_F(PurchasePanelTest, PurchaseOnlyRestrictsSideForcesExperienceAndSlots)
{
    Battle* battle = CurrentBattle();
    battle->purchasePoints[1] = 1000;
    // The forces choice counts from 1, with 0 meaning no restriction, so choice 3 leaves popup
    // item 2 as the only one open. Setting it back to 0 at the end of the test opens all eight.
    battle->forcesChoice[1] = 3;  // British
    const struct {
        int32_t quality;
        std::vector<bool> enabled;
        int32_t selected;
    } cases[] = {
        {0, {false, false, false, true, true, true}, 3},
        {1, {false, false, true, false, false, false}, 2},
        {2, {true, true, false, false, false, false}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        // Quality is written before the panel opens, because the experience items are expected to
        // match it as soon as the panel is up.
        battle->quality[1] = static_cast<int8_t>(c.quality);
        OpenPurchaseOnly(1);
        EXPECT_EQ(EnabledItems(*editor->experiencePopup), c.enabled);
        EXPECT_EQ(editor->experiencePopup->Selected(), c.selected);
        EXPECT_EQ(editor->sidePopup->Selected(), 1);
        EXPECT_FALSE(editor->sidePopup->IsItemEnabled(0));
        EXPECT_EQ(editor->forcePopups[1]->Selected(), 2);
        EXPECT_EQ(EnabledItems(*editor->forcePopups[1]),
                  (std::vector<bool>{false, false, true, false, false, false, false, false}));
        // Only the first slot, the units on the map, is open here: a purchase-only panel offers no
        // reinforcement slots.
        EXPECT_EQ(EnabledItems(*editor->slotPopup), (std::vector<bool>{true, false, false, false, false, false}));
        ASSERT_NE(editor->limitCounters[kPurchaseCategories], nullptr);
        EXPECT_EQ(editor->limitCounters[kPurchaseCategories]->Value(), 1000);
        // The next case opens a panel of its own for another quality, so this one is closed first.
        editor->ClosePurchasePanel();
    }

    // No forces choice: every force of the side stays open.
    battle->forcesChoice[1] = 0;
    OpenPurchaseOnly(1);
    EXPECT_EQ(EnabledItems(*editor->forcePopups[1]), std::vector<bool>(8, true));
}

TEST_F(PurchasePanelTest, OverspentColumnsTurnRedInPurchaseOnlyMode)
{
    Battle* battle = CurrentBattle();
    battle->purchasePoints[0] = 300;
    battle->forceType[0] = 1;
    battle->quality[0] = 1;
    Offer(layout::kTableInfantry, kRifleSquad, {kGermanHeer});
    ASSERT_TRUE(Reload());
    OpenPurchaseOnly(0);
    const int32_t infantryLimit = editor->limitCounters[kPurchaseInfantry]->Value();
    // A limit of zero would let the first squad overspend the column and prove little, so the test
    // insists on a real share before it buys.
    ASSERT_GT(infantryLimit, 0);
    const PurchaseEntry team = Entry(kUnitKindInfantry, kRifleSquad, true);
    // Buys until the infantry column first passes its limit. The bound of 100 ends the loop even
    // if a squad cost nothing or a purchase were refused; the colour checks below would then fail
    // instead of the test hanging.
    for (int32_t i = 0; i < 100 && editor->spentCounters[kPurchaseInfantry]->Value() <= infantryLimit; ++i) {
        editor->BuyEntry(team, 0, false);
        GermanPane().RefreshTotals();
    }
    EXPECT_TRUE(editor->spentCounters[kPurchaseInfantry]->HasColour(255, 0, 0));
    EXPECT_TRUE(editor->limitCounters[kPurchaseInfantry]->HasColour(255, 0, 0));
    EXPECT_TRUE(editor->spentCounters[kPurchaseArmour]->HasColour(200, 200, 255));
    // Overspending one category need not overspend the whole, so the colour expected for the total
    // is worked out from its own two counters.
    const bool totalOver = editor->spentCounters[kPurchaseCategories]->Value() >
                           editor->limitCounters[kPurchaseCategories]->Value();
    EXPECT_EQ(editor->spentCounters[kPurchaseCategories]->HasColour(255, 0, 0), totalOver);

    // Removing brings the column back within its limit.
    Select(0);
    Send(kCommandRemove);
    if (editor->spentCounters[kPurchaseInfantry]->Value() <= infantryLimit) {
        EXPECT_TRUE(editor->spentCounters[kPurchaseInfantry]->HasColour(200, 200, 255));
    }
}

// Dates are written as year times 100 plus month, and string 601 stands for June 1944. Later
// months count on from there: January 1945 is seven months later and gives 608. 4413 gives 608
// too, as the thirteenth month of 1944. Dates before or after the campaign stop at 601 and 612.
TEST_F(PurchasePanelTest, DateLabelKeepsWithinTheCampaign)
{
    const struct {
        int32_t date, id;
    } cases[] = {{4406, 601}, {4412, 607}, {4501, 608}, {4505, 612}, {4401, 601}, {4512, 612}, {4413, 608}};
    for (const auto& c : cases)
        EXPECT_EQ(ScenarioEditor::PurchaseDateStringId(c.date), c.id) << c.date;
}

// --- The lists

TEST_F(PurchasePanelTest, PagesOfTenRowsOverTwentyFiveItems)
{
    OpenPanel();
    // Leaves room below the pane's information area for ten rows of 12 pixels and five pixels
    // over. The remainder is less than a row, so the row count must come out as 10.
    Pane* parent = editorui::NewPanel(editor->rootPane, 0, 0, 640, 170 + ListPane::kInfoHeight + 10 * 12 + 5);
    auto* pane = new ChosenListPane;
    pane->Init(parent, *editor, 0, 170, 300, SideByte::kGerman);
    ASSERT_EQ(pane->RowCount(), 10);
    for (int32_t i = 0; i < 25; ++i)
        Buy(kUnitKindInfantry, kRifleTeamMg);
    std::vector<int32_t> firsts;
    for (int32_t i = 0; i < 4; ++i) {
        // The first row is noted before each scroll. Pages start at 0, 10 and 20, and the last
        // holds five of the 25 items; the scroll after that has nowhere to go, which is why 20
        // appears twice.
        firsts.push_back(pane->FirstRow());
        pane->Scroll(true);
    }
    EXPECT_EQ(firsts, (std::vector<int32_t>{0, 10, 20, 20}));
    pane->Reset();
    pane->Scroll(false);
    EXPECT_EQ(pane->FirstRow(), 0);

    // Below the last item: no selection, and the information panel clears.
    pane->Scroll(true);
    pane->Scroll(true);
    // Two scrolls put item 20 at the top, so the tenth row would be item 29, past the last of the
    // 25. The hover checks below use the same page: its first row has a unit, its tenth has none.
    pane->MouseDown(5, 9 * 12 + 2, false, false, false);
    EXPECT_EQ(pane->SelectedRow(), -1);
    pane->MouseHover(5, 2);
    EXPECT_NE(editor->infoPanel->Shown(), nullptr);
    pane->MouseHover(5, 9 * 12 + 2);
    EXPECT_EQ(editor->infoPanel->Shown(), nullptr);
}

TEST_F(PurchasePanelTest, TheChosenListsTakeTheBattlesUnitsBySlot)
{
    Battle* battle = CurrentBattle();
    // The German squads are given their side by hand, while the American one keeps what the Squad
    // helper sets. The side decides which list takes a unit when the panel opens.
    Squad(battle->units, kRifleSquad, kGermanHeer, 100, 100)->side = SideByte::kGerman;
    Squad(battle->units, kRifleSquad, kForceUsArmy, 100, 100);
    auto* group = new ReinforcementGroup;
    group->Init();
    group->arrivalTurn = 7;
    group->probability = 0.5f;
    Squad(group->units, kRifleSquad, kGermanHeer, 0, 0)->side = SideByte::kGerman;
    battle->reinforcementGroups[0].Append(group);

    OpenPanel();
    // Units are moved into the lists, not copied: the battle and the group are both empty while
    // the panel is open. The group object itself stays, as the slot pane needs its turn and
    // probability.
    EXPECT_EQ(battle->units.Count(), 0);
    EXPECT_EQ(GermanList(0).Count(), 1);
    EXPECT_EQ(GermanList(1).Count(), 1);
    EXPECT_EQ(group->units.Count(), 0);
    EXPECT_EQ(editor->purchases[1][0].Count(), 1);

    // The slot pane shows the group's arrival; a slot without a group opens
    // at turn 10 and 100 %.
    editor->slotPopup->Select(1);
    Send(kCommandSlot);
    EXPECT_TRUE(editor->slotPane->IsVisible());
    EXPECT_EQ(editor->slotPane->arrival, 7);
    // The group stores a fraction and the pane a whole percentage, so 0.5 shows as 50 and is 0.5
    // again after OK.
    EXPECT_EQ(editor->slotPane->probability, 50);
    editor->slotPopup->Select(2);
    Send(kCommandSlot);
    EXPECT_EQ(editor->slotPane->arrival, 10);
    EXPECT_EQ(editor->slotPane->probability, 100);

    // OK puts them back: the map's units and the groups with their turns.
    editor->slotPopup->Select(1);
    Send(kCommandSlot);
    Send(kCommandArrivalUp);
    Send(kCommandDone);
    EXPECT_EQ(battle->units.Count(), 2);
    ASSERT_EQ(battle->reinforcementGroups[0].Count(), 1);
    EXPECT_EQ(battle->Group(0, 0)->arrivalTurn, 8);
    EXPECT_FLOAT_EQ(battle->Group(0, 0)->probability, 0.5f);
}

TEST_F(PurchasePanelTest, SlotPaneStepsAndReserves)
{
    OpenPanel();
    editor->slotPopup->Select(3);
    Send(kCommandSlot);
    ReinforcementSlotPane& pane = *editor->slotPane;
    float probability = 0.0f;
    int32_t arrival = 0;

    // The chance moves by 1 below 10 and by 5 from 10 upwards, landing on multiples of 5: 9 goes
    // to 10 and then 15, and 15 returns to 10 and then 9. It stops at 1 and at 100, so 97 gives
    // 100 twice.
    const struct {
        int32_t start, command;
        std::vector<int32_t> seen;
    } chances[] = {
        {9, kCommandChanceUp, {10, 15}},
        {15, kCommandChanceDown, {10, 9}},
        {2, kCommandChanceDown, {1, 1}},
        {97, kCommandChanceUp, {100, 100}},
    };
    for (const auto& c : chances) {
        SCOPED_TRACE(c.start);
        pane.probability = c.start;
        std::vector<int32_t> seen;
        // The number of expected values sets how many times the button is pressed, so a case can
        // be made longer by adding values to its row.
        for (size_t i = 0; i < c.seen.size(); ++i) {
            Send(c.command);
            seen.push_back(pane.probability);
        }
        EXPECT_EQ(seen, c.seen);
    }
    editor->GetReinforcementSlot(arrival, probability);
    EXPECT_FLOAT_EQ(probability, 1.0f);

    // From turn 3, two presses down end at 2, the earliest arrival the buttons allow.
    pane.arrival = 3;
    Send(kCommandArrivalDown);
    Send(kCommandArrivalDown);
    EXPECT_EQ(pane.arrival, 2);

    // The regimental reserve stores -2 and hides the arrival buttons; the
    // planned reinforcements come back at turn 4.
    pane.reservePopup->Select(2);
    Send(kCommandReserve);
    editor->GetReinforcementSlot(arrival, probability);
    EXPECT_EQ(arrival, -2);
    EXPECT_FALSE(pane.buttonRow->IsVisible());
    // The turn 2 from before is not restored, because the reserve's -2 took its place.
    pane.reservePopup->Select(0);
    Send(kCommandReserve);
    editor->GetReinforcementSlot(arrival, probability);
    EXPECT_EQ(arrival, 4);
    EXPECT_TRUE(pane.buttonRow->IsVisible());
}

// --- Removing units

TEST_F(PurchasePanelTest, RemovingAHeadquartersTakesItsMembers)
{
    Offer(layout::kTableFormations, kPlatoon, {kGermanHeer});
    ASSERT_TRUE(Reload());
    OpenPanel();
    const PurchaseEntry platoon = Entry(kEntryKindFormation, kPlatoon, true);
    editor->BuyEntry(platoon, 0, false);
    editor->BuyEntry(platoon, 0, false);
    const std::vector<int32_t> two = Depths(GermanList());
    ASSERT_GE(two.size(), 4u);
    ASSERT_EQ(two[0], 0);
    // Both platoons are alike and stand one after the other, so the second begins at half the
    // list. With four units each, the eight rows divide at row 4.
    const size_t half = two.size() / 2;

    // A single member goes alone in editing mode.
    Select(1);
    Send(kCommandRemove);
    EXPECT_EQ(GermanList().Count(), static_cast<int32_t>(two.size() - 1));
    // The first headquarters takes the rest of its platoon and stops at
    // the second one.
    Select(0);
    Send(kCommandRemove);
    EXPECT_EQ(Depths(GermanList()), std::vector<int32_t>(two.begin() + static_cast<long>(half), two.end()));
    EXPECT_EQ(GermanPane().SelectedRow(), 0);

    // The last row removed: the new last row is selected; the only unit
    // removed: no selection.
    const int32_t count = GermanList().Count();
    Select(count - 1);
    Send(kCommandRemove);
    EXPECT_EQ(GermanPane().SelectedRow(), count - 2);
    // Each round takes out at least the selected unit, so the loop ends whether row 0 is a
    // headquarters or a single member.
    while (GermanList().Count() > 0) {
        Select(0);
        Send(kCommandRemove);
    }
    EXPECT_EQ(GermanPane().SelectedRow(), -1);
    EXPECT_EQ(GermanPane().SelectedUnit(), nullptr);
}

TEST_F(PurchasePanelTest, UnitsAlreadyInTheBattleCountTowardsTheUnitLimit)
{
    // The panel takes the battle's units into its lists, so buying again
    // after every OK never takes a side much past 250 units.
    Offer(layout::kTableFormations, kPlatoon, {kGermanHeer});
    ASSERT_TRUE(Reload());
    const PurchaseEntry platoon = Entry(kEntryKindFormation, kPlatoon, true);
    // Thirty platoons of four are at most 120 units a round, so without a limit the third round
    // would pass 250 and the fourth would reach 480. The allowance of five covers a platoon bought
    // just before the limit. The check after the loop shows that the limit was really reached.
    for (int32_t round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Send(kCommandPurchase);
        for (int32_t i = 0; i < 30; ++i)
            editor->BuyEntry(platoon, 0, false);
        Send(kCommandDone);
        EXPECT_LE(CurrentBattle()->units.Count(), 250 + 5);
    }
    EXPECT_GT(CurrentBattle()->units.Count(), 250);
}

// In purchase-only mode a formation can be given back only as a whole. Removing a member leaves
// the list alone and beeps once, while removing the headquarters takes out the entire platoon.
TEST_F(PurchasePanelTest, PurchaseOnlyRefusesToRemoveAFormationMember)
{
    Offer(layout::kTableFormations, kPlatoon, {kGermanHeer});
    ASSERT_TRUE(Reload());
    CurrentBattle()->purchasePoints[0] = 2000;
    OpenPurchaseOnly(0);
    editor->BuyEntry(Entry(kEntryKindFormation, kPlatoon, true), 0, false);
    const int32_t count = GermanList().Count();
    const int32_t beeps = Beeps();
    Select(1);
    Send(kCommandRemove);
    EXPECT_EQ(GermanList().Count(), count);
    EXPECT_EQ(Beeps(), beeps + 1);
    Select(0);
    Send(kCommandRemove);
    EXPECT_EQ(GermanList().Count(), 0);
}

TEST_F(PurchasePanelTest, RemovedUnitsLeaveNoReferenceInOtherSlots)
{
    OpenPanel();
    // The four squads lie in three slots, so the links cross from list to list. Cleaning up only
    // the list that loses the unit would leave the follower in slot 1 with a pointer to a removed
    // headquarters.
    Infantry* first = Squad(GermanList(0), kRifleSquad, kGermanHeer, 0, 0);
    Infantry* other = Squad(GermanList(0), kRifleSquad, kGermanHeer, 0, 0);
    Infantry* partner = Squad(GermanList(2), kRifleSquad, kGermanHeer, 0, 0);
    Infantry* follower = Squad(GermanList(1), kRifleSquad, kGermanHeer, 0, 0);
    first->splitPartner = partner;
    partner->splitPartner = first;
    follower->parentHeadquarters = first;
    other->commander = partner;

    Select(0);
    Send(kCommandRemove);
    // From here the test reads only other and follower, which are still in their lists; first and
    // partner are gone and must not be touched.
    EXPECT_EQ(GermanList(0).Count(), 1);
    EXPECT_EQ(GermanList(2).Count(), 0);  // the partner went with it
    EXPECT_EQ(follower->parentHeadquarters, nullptr);
    // This link pointed at the partner, which went as a result of removing first. References must
    // be cleared for units taken along as well as for the one selected.
    EXPECT_EQ(other->commander, nullptr);
}

// --- The information panel

TEST_F(PurchasePanelTest, InformationPanelDescribesEntriesAndUnits)
{
    OpenPanel();
    UnitInfoPanel& info = *editor->infoPanel;
    // Describe fills the caller's array and returns how many lines it used, so only that many
    // entries may be read after each call.
    UnitInfoPanel::Line lines[7];

    info.ShowType(kUnitKindVehicle, kShermanM4);
    Unit* preview = info.Shown();
    ASSERT_NE(preview, nullptr);
    // ShowType makes a preview unit that the panel owns, whereas ShowUnit borrows a unit from a
    // list. The panel has to keep the two apart, since a borrowed unit still belongs to its list.
    EXPECT_TRUE(info.Owned());
    ASSERT_EQ(info.Describe(lines), 6);
    const VehicleType* sherman = FindVehicleType(kShermanM4);
    ASSERT_NE(sherman, nullptr);
    PString255 role;
    role.LoadResourceString(5200 + sherman->role);
    EXPECT_EQ(lines[1].text.View(), role.View());
    // The label is 16 characters long with one separator after it, so the value is read from
    // position 17.
    EXPECT_EQ(lines[2].text.View().substr(0, 16), "Canon principal:");
    EXPECT_EQ(lines[2].text.View().substr(17), "75mm");
    EXPECT_EQ(lines[4].text.View().substr(0, 9), "Blindage:");
    EXPECT_NE(lines[4].text.View().find("mm"), std::string_view::npos);
    EXPECT_EQ(lines[5].text.View().substr(lines[5].text.View().size() - 4), " mph");

    // The same entry again keeps its preview; another entry replaces it.
    info.ShowType(kUnitKindVehicle, kShermanM4);
    EXPECT_EQ(info.Shown(), preview);
    info.ShowType(kUnitKindVehicle, kHalfTrack);
    // Only null is ruled out here, because a new preview could be given the same address as the
    // one it replaces.
    EXPECT_NE(info.Shown(), nullptr);
    ASSERT_EQ(info.Describe(lines), 6);
    EXPECT_EQ(lines[2].text.View().substr(0, 15), "Cap. de trans.:");
    EXPECT_EQ(lines[4].text.View(), "Blindage:        6 - 13mm");

    // A bought team's ammunition is its own count, a preview's the type's.
    Infantry* team = Squad(GermanList(), kRifleSquad, kGermanHeer, 0, 0);
    const InfantryType* type = team->Type();
    ASSERT_NE(type, nullptr);
    // Every count is cleared before one is set to 7, so the line can show 7 only if it reads this
    // team's own ammunition and not the type's load.
    for (int16_t& count : team->ammunition)
        count = 0;
    team->ammunition[0] = 7;
    info.ShowUnit(team);
    EXPECT_FALSE(info.Owned());
    ASSERT_GE(info.Describe(lines), 5);
    EXPECT_EQ(lines[1].text.View().substr(0, 7), "Hommes:");
    EXPECT_EQ(lines[3].text.View(), "Munitions:    7");
    info.ShowType(kUnitKindInfantry, kRifleSquad);
    ASSERT_GE(info.Describe(lines), 5);
    EXPECT_EQ(lines[3].text.View(), "Munitions:    " + std::to_string(type->ammunitionLoad));
    EXPECT_EQ(lines[2].text.View().substr(0, 6), "Armes:");

    // A formation lists its members: nested formations white, units blue.
    const FormationType* company = FindFormationType(kCompany);
    ASSERT_NE(company, nullptr);
    info.ShowType(kEntryKindFormation, kCompany);
    // A formation is not a single unit, so there is no preview; its lines come from the formation
    // record, one for each member entry.
    EXPECT_EQ(info.Shown(), nullptr);
    ASSERT_EQ(info.Describe(lines), company->memberCount);
    for (int32_t m = 0; m < company->memberCount; ++m) {
        SCOPED_TRACE(m);
        const bool nested = company->members[m].kind == kEntryKindFormation;
        EXPECT_EQ(lines[m].colour.blue, 255);
        EXPECT_EQ(lines[m].colour.red, nested ? 255 : 150);
        // Four characters hold a one-digit count and the " x " after it.
        EXPECT_EQ(lines[m].text.View().substr(0, 4), std::to_string(company->members[m].count) + " x ");
    }

    // Cleared: nothing but the background.
    info.ShowUnit(nullptr);
    EXPECT_EQ(info.Describe(lines), 0);
}

// Classes without a colour of their own fall back to white: 11 and -1 give the same result as
// class 0, so a marker class out of range is still drawn readably.
TEST_F(PurchasePanelTest, RowColoursFollowTheMarkerClass)
{
    const struct {
        int32_t markerClass;
        ListRowColour colour;
    } cases[] = {{0, {255, 255, 255}}, {1, {255, 102, 102}}, {4, {110, 155, 255}}, {7, {215, 205, 169}},
                 {10, {230, 255, 100}}, {11, {255, 255, 255}}, {-1, {255, 255, 255}}};
    for (const auto& c : cases) {
        const ListRowColour colour = MarkerClassColour(c.markerClass);
        EXPECT_EQ(colour.red, c.colour.red) << c.markerClass;
        EXPECT_EQ(colour.green, c.colour.green) << c.markerClass;
        EXPECT_EQ(colour.blue, c.colour.blue) << c.markerClass;
    }
}

// --- The unit editor

TEST_F(PurchasePanelTest, UnitEditorOpensOnlyForInfantryAndVehicles)
{
    OpenPanel();
    Send(kCommandUnitEditor);  // nothing selected
    EXPECT_EQ(editor->unitControls.panel, nullptr);
    EXPECT_TRUE(editor->purchasePanel->IsVisible());

    Buy(kUnitKindVehicle, kShermanM4);
    Select(0);
    Send(kCommandUnitEditor);
    ASSERT_NE(editor->unitControls.panel, nullptr);
    // The purchase panel is hidden while the unit editor is up, not destroyed, so Cancel can bring
    // it back.
    EXPECT_FALSE(editor->purchasePanel->IsVisible());
    // A vehicle has neither suppression nor fatigue.
    EXPECT_EQ(editor->unitControls.suppression, nullptr);
    EXPECT_EQ(editor->maxAmmunition, FindVehicleType(kShermanM4)->ammunitionLoad);
    Send(kCommandCancel);
    EXPECT_EQ(editor->unitControls.panel, nullptr);
    EXPECT_TRUE(editor->purchasePanel->IsVisible());
}

TEST_F(PurchasePanelTest, AmmunitionCountersStopAtTheMaximum)
{
    OpenPanel();
    Buy(kUnitKindVehicle, kShermanM4);
    Unit* tank = UnitOf(GermanList(), 0);
    Select(0);
    Send(kCommandUnitEditor);
    editor->maxAmmunition = 40;
    // The maximum applies to all the counters together, so every one is cleared first. The 30 and
    // 10 set next then make exactly the 40 allowed.
    for (ValueCounter* counter : editor->ammoCounters)
        counter->SetValue(0);
    editor->ammoCounters[0]->SetValue(30);
    editor->ammoCounters[1]->SetValue(10);
    const int32_t beeps = Beeps();
    // At 40 of 40 neither counter may rise, and both presses only beep. Once the first counter is
    // down to 29 there is room for one round, so the second reaches 11 and the sum is 40 again.
    Send(176);
    Send(178);
    EXPECT_EQ(Beeps(), beeps + 2);
    Send(177);
    Send(178);
    EXPECT_EQ(editor->ammoCounters[0]->Value(), 29);
    EXPECT_EQ(editor->ammoCounters[1]->Value(), 11);
    Send(kCommandApply);
    EXPECT_EQ(tank->ammunition[0], 29);
    EXPECT_EQ(tank->ammunition[1], 11);
}

TEST_F(PurchasePanelTest, UnitEditorRoundTripsMoraleFatigueAndNames)
{
    OpenPanel();
    Infantry* team = Squad(GermanList(), kRifleSquad, kGermanHeer, 0, 0);
    team->side = SideByte::kGerman;
    const struct {
        // Suppression has five items and fatigue four, so the last row repeats fatigue 3 in order
        // to reach suppression 4.
        int32_t suppression, fatigue;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suppression);
        Select(0);
        Send(kCommandUnitEditor);
        ASSERT_NE(editor->unitControls.suppression, nullptr);
        editor->unitControls.suppression->Select(c.suppression);
        editor->unitControls.fatigue->Select(c.fatigue);
        Send(kCommandApply);
        // The values are read from a newly opened editor, so they must have gone through the unit
        // and cannot be what the old popups still held.
        Select(0);
        Send(kCommandUnitEditor);
        EXPECT_EQ(editor->unitControls.suppression->Selected(), c.suppression);
        EXPECT_EQ(editor->unitControls.fatigue->Selected(), c.fatigue);
        Send(kCommandCancel);
    }

    // A special name with text is kept; with an empty field it is standard.
    Select(0);
    Send(kCommandUnitEditor);
    editor->unitControls.nameChoice->Select(1);
    Send(175);
    EXPECT_TRUE(editor->unitControls.name->IsVisible());
    PString15 name;
    name.AssignView("Brandt");
    editor->unitControls.name->AppendText(name);
    editor->unitControls.experience->Select(0);  // Elite
    Send(kCommandApply);
    // Index -1 marks a name of the unit's own, with the text in customName. Clearing the field and
    // applying must undo both: the index returns to 0 and the text pointer to null.
    EXPECT_EQ(team->nameIndex, -1);
    ASSERT_NE(team->customName, nullptr);
    EXPECT_EQ(team->customName->View(), "Brandt");
    EXPECT_EQ(team->experience, 5);
    Select(0);
    Send(kCommandUnitEditor);
    EXPECT_EQ(editor->unitControls.nameChoice->Selected(), 1);
    editor->unitControls.name->Clear();
    Send(kCommandApply);
    EXPECT_EQ(team->nameIndex, 0);
    EXPECT_EQ(team->customName, nullptr);
}

TEST_F(PurchasePanelTest, LeaderRatingsKeepWithinTheirBits)
{
    OpenPanel();
    Infantry* hq = Squad(GermanList(), kCompanyHeadquarters, kGermanHeer, 0, 0);
    ASSERT_TRUE(hq->IsHeadquarters(nullptr));
    // Each rating takes two bits, with control lowest, then combat, morale and stealth. This value
    // reads as control 2, combat 0, morale 1 and stealth 2. The counters run from 0 to 2, so a
    // step at either end must not spill into the neighbouring bits; the result is 2, 0, 2 and 1.
    hq->leaderBonuses = 0b10'01'00'10;
    Select(0);
    Send(kCommandUnitEditor);
    ASSERT_NE(editor->leaderCounters[0], nullptr);
    EXPECT_EQ(editor->leaderCounters[0]->Value(), 2);
    EXPECT_EQ(editor->leaderCounters[2]->Value(), 1);
    Send(186);  // control up: stays at 2
    Send(189);  // combat down: stays at 0
    Send(190);  // morale up: 2
    Send(193);  // stealth down: 1
    Send(kCommandApply);
    EXPECT_EQ(hq->leaderBonuses, 0b01'10'00'10);
}

TEST_F(PurchasePanelTest, AntiTankItemsByNationality)
{
    OpenPanel();
    std::vector<int32_t> teams;
    // Picks from the records a team type that may carry charges, so the test relies on no
    // particular type number. Missing numbers give null and are skipped.
    for (int32_t type = 0; type < 300; ++type) {
        const InfantryType* record = FindInfantryType(type);
        if (record != nullptr && record->chargesFlag != 0)
            teams.push_back(type);
    }
    ASSERT_FALSE(teams.empty());
    const struct {
        int32_t force;
        int32_t items;  // 0: no anti-tank popup
        bool panzerfaust;
    } cases[] = {{kGermanHeer, 3, true}, {kForceUsArmy, 4, false}, {3, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.force);
        // All three teams go into the German list, whatever their side, because Select works on
        // that pane. Each is appended, so the newest is the last row.
        Infantry* team = Squad(GermanList(), teams.front(), c.force, 0, 0);
        team->side = c.force == kGermanHeer ? SideByte::kGerman : SideByte::kAllied;
        Select(GermanList().Count() - 1);
        Send(kCommandUnitEditor);
        ASSERT_NE(editor->unitControls.charges, nullptr);
        if (c.items == 0) {
            EXPECT_EQ(editor->unitControls.antiTank, nullptr);
        } else {
            ASSERT_NE(editor->unitControls.antiTank, nullptr);
            EXPECT_EQ(editor->unitControls.antiTank->Count(), c.items);
        }
        EXPECT_EQ(editor->unitControls.panzerfaust != nullptr, c.panzerfaust);
        if (c.panzerfaust)
            editor->unitControls.panzerfaust->Select(1);
        Send(kCommandApply);
        if (c.panzerfaust) {
            EXPECT_EQ(team->antiTankItemKind, 56);
        }
        if (c.force == kForceUsArmy) {
            EXPECT_EQ(team->antiTankItemKind, 52);
        }
    }
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// The panel on the real catalogue at 640 x 480, compared exactly with
// checked-in images (GAME_UPDATE_GOLDEN=1 rewrites them).
class PurchasePanelGolden : public EditorTest {
protected:
    PurchasePanelGolden() { desktop = {640, 480}; }
    void SetUp() override
    {
        // The picture folder and the flag are set before the base class starts up, so that the
        // editor is built with its pictures.
        SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
        subsystems.withPictures = true;
        EditorTest::SetUp();
    }
    void TearDown() override
    {
        // The editor is taken down while the folder is still set; only then is the folder cleared,
        // so that tests run later do not inherit it.
        EditorTest::TearDown();
        SetPictureFolder("");
    }
};

TEST_F(PurchasePanelGolden, PanelAndUnitEditor)
{
    CurrentBattle()->date = 4411;
    Send(105);
    ASSERT_NE(editor->purchasePanel, nullptr);
    PurchaseCatalogue& catalogue = editor->availableList->Catalogue();
    const int32_t row = ForceTableIndex(editor->CurrentForce());
    for (int32_t i = 0; i < 3; ++i) {
        // A catalogue row may hold fewer than three infantry entries, and a missing one comes back
        // as null.
        if (PurchaseEntry* entry = catalogue.Entry(row, kPurchaseInfantry, i))
            editor->BuyEntry(*entry, 0, false);
    }
    editor->chosenLists[0]->RefreshTotals();
    editor->chosenLists[0]->MouseDown(5, 12 + 3, false, false, false);
    editor->availableList->MouseHover(5, 3 * 12 + 3);
    // One pass of the main loop draws the clicks and the hover to the front surface, so the
    // comparison has to come after it.
    app->MainLoopStep();
    CompareWithGolden(backend->FrontSurface(), "purchase_panel", "editor");

    editor->chosenLists[0]->MouseDown(5, 3, false, false, false);
    Send(166);
    ASSERT_NE(editor->unitControls.panel, nullptr);
    app->MainLoopStep();
    CompareWithGolden(backend->FrontSurface(), "unit_editor", "editor");
}

}  // namespace
}  // namespace editortest
