/*
 * Drives the scenario editor through its numbered commands and checks what each leaves in the
 * editor, the controller and the current battle or operation. Many tests put their own counters
 * and popups into the editor's fields, send a command and read the value back, so the stepping
 * rules are tested without opening the dialogs that use them. The modified flag decides whether a
 * command asks before discarding work, and dialogs.answers supplies what the save dialog returns.
 * Beeps and message boxes are running counts, so a test compares them with an earlier count or
 * follows the total.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "ui/popup_menu.h"
#include "ui/radio_group.h"
#include "ui/strip_button.h"
#include "object_serial.h"

namespace editortest {
namespace {

using gametest::Log;

class EditorCommandTest : public EditorTest {
protected:
    // Builds a popup with count identical entries under the editor's root pane. The tests care
    // only about which item is selected, so the texts need not differ.
    PopupMenu* Popup(int32_t count, int32_t selected)
    {
        // Sized in full before the loop takes addresses of its elements; growing it later would
        // leave the pointers in items dangling.
        std::vector<PString255> texts(static_cast<size_t>(count));
        std::vector<const PString*> items;
        for (PString255& text : texts) {
            text.AssignView("item");
            items.push_back(&text);
        }
        auto* popup = new PopupMenu;
        popup->Init(editor->rootPane, 10, 40, count, items.data(), selected);
        return popup;
    }
    // A squad on the map tells the battle being edited from a new one, as
    // the player sees it: an address may be handed back to the next battle.
    void MarkCurrentBattle() { Squad(CurrentBattle()->units, kRifleSquad, kForceUsArmy, 300.0f, 200.0f); }
    // True for any battle without units, so it proves a replacement only when MarkCurrentBattle
    // was called on the old battle first.
    bool IsNewBattle() { return CurrentBattle() != nullptr && CurrentBattle()->units.Count() == 0; }
};

TEST_F(EditorCommandTest, TheMainScreenShowsTheTitleTheTypeAndTenButtons)
{
    // The expected text is in code page 1252, where \xe9 is é. The escape ends there only because
    // the next letter is not a hexadecimal digit.
    EXPECT_EQ(TitleText(), "Nom du sc\xe9nario: Sans titre");
    EXPECT_EQ(TypeText(), "Type: bataille");
    EXPECT_EQ(std::string(controller->scenarioName.View()), "Sans titre");
    EXPECT_EQ(editor->elevationLevel, 6);
    EXPECT_EQ(editor->autoPurchaseExperience, 2);
    EXPECT_FALSE(editor->modified);
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentOperation(), nullptr);
    // The ten buttons send 99 to 108 in picture order, in two rows of five.
    std::vector<int32_t> commands;
    // The cast skips children of other kinds, so the comparison below covers only the buttons, in
    // child order.
    for (int32_t i = 0; i < editor->mainPanel->ChildCount(); ++i) {
        if (auto* button = dynamic_cast<StripButton*>(editor->mainPanel->ChildAtIndex(i)))
            commands.push_back(button->CommandNumber());
    }
    EXPECT_EQ(commands, (std::vector<int32_t>{99, 100, 101, 102, 103, 104, 105, 106, 107, 108}));
}

TEST_F(EditorCommandTest, ThePanelAndButtonsFollowTheScreenWidth)
{
    // 800 is the narrowest width that gets the large panel; at 799 the small one is used although
    // the height is the same. The tenth button is the fifth in the second row: 17 + 160 * 4 = 657
    // and 140 + 160 = 300 in the large panel, 513 and 244 in the small one.
    const struct {
        int32_t screenWidth, screenHeight, panelWidth, panelHeight;
        int32_t lastButtonX, lastButtonY;  // of the tenth button, in the panel
    } cases[] = {{800, 600, 800, 600, 17 + 160 * 4, 140 + 160}, {799, 600, 640, 480, 1 + 128 * 4, 110 + 134}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenWidth);
        Send(108);  // leave: nothing changed, so no question
        ASSERT_EQ(CurrentEditor(), nullptr);
        // The size is changed while no editor is open, so the panel measured below belongs to an
        // editor opened at the new size.
        app->SetScreenSize(c.screenWidth, c.screenHeight);
        OpenEditor();
        EXPECT_EQ(editor->mainPanel->Width(), c.panelWidth);
        EXPECT_EQ(editor->mainPanel->Height(), c.panelHeight);
        // Ends up as the last button in child order, the tenth. It sits at the right end of the
        // lower row, so if it fits in the panel the others do too.
        Pane* last = nullptr;
        for (int32_t i = 0; i < editor->mainPanel->ChildCount(); ++i) {
            if (auto* button = dynamic_cast<StripButton*>(editor->mainPanel->ChildAtIndex(i)))
                last = button;
        }
        ASSERT_NE(last, nullptr);
        const Rect panel = editor->mainPanel->GetScreenBounds();
        const Rect button = last->GetScreenBounds();
        EXPECT_EQ(button.left - panel.left, c.lastButtonX);
        EXPECT_EQ(button.top - panel.top, c.lastButtonY);
        // Every button lies inside the panel.
        EXPECT_LE(button.right, panel.right);
        EXPECT_LE(button.bottom, panel.bottom);
    }
}

TEST_F(EditorCommandTest, CommandsOutsideItsRangeChangeNothing)
{
    // Serials are compared instead of pointers, since a replacement object could be given the same
    // address.
    const uint64_t battle = SerialOf(CurrentBattle());
    const uint64_t editorSerial = editor->Serial();
    // With changes pending, a number wrongly taken for a guarded command would raise a question,
    // which the box count below would show.
    editor->modified = true;
    const uint32_t boxes = controller->messageBoxesShown;
    for (int32_t command : {53, 65, 66, 67, 68, 69}) {
        SCOPED_TRACE(command);
        Send(command);  // the controller hands these to the editor
    }
    // These go straight to the editor's HandleCommand, without passing through the controller.
    // They include 98, just below the first button's command.
    for (int32_t command : {-1, 0, 52, 98, 199, 200, 100000}) {
        SCOPED_TRACE(command);
        editor->HandleCommand(command);
    }
    EXPECT_EQ(SerialOf(CurrentEditor()), editorSerial);
    EXPECT_EQ(SerialOf(CurrentBattle()), battle);
    EXPECT_TRUE(editor->modified);
    EXPECT_EQ(Beeps(), 0);
    // No question, no menu, no save panel.
    EXPECT_EQ(controller->messageBoxesShown, boxes);
    EXPECT_EQ(BoxShown(), -1);
    EXPECT_FALSE(Front().HasFrontEnd());
    EXPECT_EQ(Front().SavePanel(), nullptr);
}

TEST_F(EditorCommandTest, GuardedCommandsAskOnlyWhenModified)
{
    // Each guarded command has its own question: 99 raises box 21, while leaving with 108 raises
    // box 20.
    const struct {
        int32_t ask, box, no;
    } cases[] = {{99, 21, 112}, {100, 22, 114}, {101, 23, 116}, {108, 20, 110}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ask);
        editor->modified = true;
        // Counted anew for each command, because the controller's total keeps growing through the
        // test.
        const uint32_t boxes = controller->messageBoxesShown;
        Send(c.ask);
        EXPECT_EQ(controller->messageBoxesShown, boxes + 1);
        EXPECT_EQ(BoxShown(), c.box);
        // Unanswered, it asks nothing more.
        Front().CloseMessageBox();
    }
    // Without changes the action follows at once: a new battle.
    editor->modified = false;
    // Without the squad the old battle would be as empty as a new one, and the check after command
    // 99 would prove nothing.
    MarkCurrentBattle();
    const uint32_t boxes = controller->messageBoxesShown;
    Send(99);
    EXPECT_EQ(controller->messageBoxesShown, boxes);
    EXPECT_EQ(BoxShown(), -1);
    EXPECT_TRUE(IsNewBattle());
}

TEST_F(EditorCommandTest, NonDiscardsOuiSavesAndACancelledSaveKeepsTheChanges)
{
    // The answers are sent directly as commands, without raising the question first: 111 and 112
    // belong to box 21, 109 and 110 to box 20.
    const uint64_t before = SerialOf(CurrentBattle());
    const uint64_t editorSerial = editor->Serial();
    MarkCurrentBattle();
    editor->modified = true;
    // "OUI", then the save dialog cancelled: nothing goes.
    dialogs.answers = {std::nullopt};
    Send(111);
    // The serial shows that the battle is the same object, and the next check that it still holds
    // its squad.
    EXPECT_EQ(SerialOf(CurrentBattle()), before);
    EXPECT_FALSE(IsNewBattle());
    EXPECT_TRUE(editor->modified);
    // "OUI" with a name: saved, then the new battle.
    dialogs.answers = {std::string("Garde")};
    Send(111);
    EXPECT_TRUE(std::filesystem::exists(ScenarioFile("Garde.vhx")));
    EXPECT_FALSE(editor->modified);
    EXPECT_TRUE(IsNewBattle());
    // The saved name belongs to the old battle; the one that replaces it is untitled again.
    EXPECT_EQ(TitleText(), "Nom du sc\xe9nario: Sans titre");
    // "NON" discards.
    MarkCurrentBattle();
    editor->modified = true;
    Send(112);
    EXPECT_TRUE(IsNewBattle());
    EXPECT_FALSE(editor->modified);
    // Box 20: a cancelled save keeps the editor; "NON" closes it.
    editor->modified = true;
    dialogs.answers = {std::nullopt};
    Send(109);
    // The serial also rules out an editor that was closed and opened again.
    EXPECT_EQ(SerialOf(CurrentEditor()), editorSerial);
    EXPECT_FALSE(MenuShown());
    // The changes are still unsaved here, yet this answer closes the editor without another
    // question.
    Send(110);
    EXPECT_EQ(CurrentEditor(), nullptr);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_TRUE(MenuShown());
}

TEST_F(EditorCommandTest, SavingFromBoxTwentyLeavesTheEditor)
{
    editor->modified = true;
    dialogs.answers = {std::string("Avant de partir")};
    Send(109);  // save, then 110 deletes the editor inside the command
    // The editor pointer is dangling from here on, so the checks go only through the global
    // lookups and the disk.
    EXPECT_EQ(CurrentEditor(), nullptr);
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(ScenarioFile("Avant de partir.vhx")));
}

TEST_F(EditorCommandTest, EditingScreensMarkTheScenarioModified)
{
    for (int32_t command : {104, 105, 106}) {
        SCOPED_TRACE(command);
        // Cleared before each command, so that the flag set by one screen cannot pass for that of
        // the next.
        editor->modified = false;
        Send(command);
        EXPECT_TRUE(editor->modified);
        // Closes the screen so that the next command starts from the main one.
        editor->CloseDialog();
    }
}

// The step is 10 near zero, 25 from 500 and 50 from 1000, alike on both sides of zero. Moving
// towards zero, the larger steps begin one step further out, at 525 and 1050, so that a step can
// be undone: 500 goes up to 525, and 525 comes back to 500, while 524 moves only to 514.
TEST_F(EditorCommandTest, GermanBonusLadder)
{
    ValueCounter* bonus = editor->parameters.germanBonus = Counter(0);
    // The limit is tested before the step, not after it: 8999 is still below 9000 and goes on to
    // 9049, while 9000 itself stays.
    const struct {
        int32_t from, command, to;
    } cases[] = {
        {-1050, 131, -1000}, {-1049, 131, -1024}, {-525, 131, -500}, {-524, 131, -514}, {499, 131, 509},
        {500, 131, 525},     {999, 131, 1024},    {1000, 131, 1050}, {8999, 131, 9049}, {9000, 131, 9000},
        {1050, 132, 1000},   {1049, 132, 1024},   {525, 132, 500},   {524, 132, 514},   {-499, 132, -509},
        {-500, 132, -525},   {-999, 132, -1024},  {-1000, 132, -1050}, {-8999, 132, -9049}, {-9000, 132, -9000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.command);
        bonus->SetValue(c.from);
        Send(c.command);
        EXPECT_EQ(bonus->Value(), c.to);
    }
    // Every value the plus steps reach from 0 comes back with one minus, and
    // every value the minus steps reach comes back with one plus.
    for (int32_t command : {131, 132}) {
        bonus->SetValue(0);
        // From 0 the limit takes 50 steps of 10, 20 of 25 and 160 of 50, 230 in all, so the guard
        // only stops a counter that never settles.
        for (int32_t guard = 0; guard < 1000; ++guard) {
            const int32_t v = bonus->Value();
            Send(command);
            if (bonus->Value() == v)
                break;
            const int32_t reached = bonus->Value();
            Send(command == 131 ? 132 : 131);
            EXPECT_EQ(bonus->Value(), v) << "back from " << reached;
            // The step back has moved the counter, so the reached value is restored before
            // climbing on.
            bonus->SetValue(reached);
        }
        // Steps taken from 0 land exactly on the limit, unlike those from 8999 above.
        EXPECT_EQ(bonus->Value(), command == 131 ? 9000 : -9000);
    }
}

TEST_F(EditorCommandTest, ParameterCountersStopAtTheirBounds)
{
    editor->parameters.duration = Counter(0);
    editor->parameters.smallFlags = Counter(0);
    editor->parameters.largeFlags = Counter(0);
    editor->parameters.flagValue = Counter(0);
    // Most bounds are tried twice, once from a step away and once from the bound itself. Duration
    // runs from 1 to 120 and flag counts from 0 to 20, by ones; the flag value runs from 100 to
    // 2000 by 25, so 1975 reaches 2000 and 125 reaches 100.
    const struct {
        ValueCounter* counter;
        int32_t command, from, to;
    } cases[] = {
        {editor->parameters.duration, 123, 119, 120},     {editor->parameters.duration, 123, 120, 120},
        {editor->parameters.duration, 124, 2, 1},         {editor->parameters.duration, 124, 1, 1},
        {editor->parameters.smallFlags, 125, 19, 20},     {editor->parameters.smallFlags, 125, 20, 20},
        {editor->parameters.smallFlags, 126, 1, 0},       {editor->parameters.smallFlags, 126, 0, 0},
        {editor->parameters.largeFlags, 127, 20, 20},     {editor->parameters.largeFlags, 128, 0, 0},
        {editor->parameters.flagValue, 129, 1975, 2000},  {editor->parameters.flagValue, 129, 2000, 2000},
        {editor->parameters.flagValue, 130, 125, 100},    {editor->parameters.flagValue, 130, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " from " << c.from);
        c.counter->SetValue(c.from);
        Send(c.command);
        EXPECT_EQ(c.counter->Value(), c.to);
    }
}

TEST_F(EditorCommandTest, AnOperationCountsBattlesAndBoundsItsWindowByItsMap)
{
    // Sent directly, this replaces the battle with an operation, and there is no current battle
    // afterwards.
    Send(114);
    ASSERT_NE(CurrentOperation(), nullptr);
    EXPECT_EQ(CurrentBattle(), nullptr);
    PaintedOperation(250, 60);  // wider than the 180 cells counted
    EXPECT_EQ(TypeText(), "Type: op\xe9ration");
    // In an operation the same two commands keep the duration between 2 and 20, where a battle
    // allows 1 to 120. Each is sent twice, so the second meets the bound.
    ValueCounter* duration = editor->parameters.duration = Counter(19);
    Send(123);
    Send(123);
    EXPECT_EQ(duration->Value(), 20);
    duration->SetValue(3);
    Send(124);
    Send(124);
    EXPECT_EQ(duration->Value(), 2);

    // The window moves by 80 and its upper bound allows 20 for each cell: 180 * 20 = 3600 along
    // the width and 60 * 20 = 1200 along the height. Edges 0 and 2 use the width, 1 and 3 the
    // height. As the bound is tested before the step, 3580 goes to 3660 and 1160 to 1240. The
    // lower bound is 1200.
    ValueCounter* window = editor->parameters.battleWindow = Counter(3520);
    const struct {
        int32_t entryEdge, command, from, to;
    } cases[] = {
        {0, 134, 3520, 3600}, {0, 134, 3600, 3600},  // west: the width, at most 180 cells
        {2, 134, 3580, 3660}, {1, 134, 1160, 1240},  // north: the height, 60 cells, tested before the step
        {3, 134, 1200, 1200}, {0, 135, 1280, 1200}, {0, 135, 1200, 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " from " << c.from << " edge " << c.entryEdge);
        // Set before the command, which picks the bound from the edge at that moment.
        CurrentOperation()->entryEdge = c.entryEdge;
        window->SetValue(c.from);
        Send(c.command);
        EXPECT_EQ(window->Value(), c.to);
    }
}

TEST_F(EditorCommandTest, PurchaseChoicesComeFromThePopupsUnlessBuyingAutomatically)
{
    editor->sidePopup = Popup(2, 0);
    editor->forcePopups[0] = Popup(5, 0);
    editor->forcePopups[1] = Popup(8, 0);
    editor->slotPopup = Popup(6, 3);
    editor->experiencePopup = Popup(6, 4);
    // The index is the position in the popup and the value the force number, which do not follow
    // the same order: the third German item gives 7, the fourth 11.
    const int32_t german[] = {6, 8, 7, 11, 10};
    const int32_t allied[] = {0, 1, 3, 4, 12, 14, 15, 17};
    for (int32_t item = 0; item < 5; ++item) {
        editor->forcePopups[0]->Select(item);
        EXPECT_EQ(editor->CurrentForce(), german[item]) << item;
    }
    // Until now the side popup stood on its first item, so the German list was read; from here the
    // Allied one decides.
    editor->sidePopup->Select(1);
    EXPECT_EQ(editor->PurchaseSide(), SideIndex::kAllied);
    for (int32_t item = 0; item < 8; ++item) {
        editor->forcePopups[1]->Select(item);
        EXPECT_EQ(editor->CurrentForce(), allied[item]) << item;
    }
    EXPECT_EQ(editor->CurrentPurchaseSlot(), 3);
    EXPECT_EQ(editor->CurrentExperience(), 4);
    editor->SelectPurchaseSlot(5);
    EXPECT_EQ(editor->CurrentPurchaseSlot(), 5);

    // The popups keep their choices, Allied, slot 5 and experience 4, yet the automatic fields
    // win: German, force 11 and experience 1. The slot reads as 0 whatever its popup shows.
    editor->autoPurchase = true;
    editor->autoPurchaseSide = 0;
    editor->autoPurchaseForce = 11;
    editor->autoPurchaseExperience = 1;
    EXPECT_EQ(editor->PurchaseSide(), SideIndex::kGerman);
    EXPECT_EQ(editor->CurrentForce(), 11);
    EXPECT_EQ(editor->CurrentExperience(), 1);
    EXPECT_EQ(editor->CurrentPurchaseSlot(), 0);
    editor->autoPurchase = false;

    // No category box chosen reads as 6.
    EXPECT_EQ(editor->SelectedCategory(), kPurchaseCategories);
}

TEST_F(EditorCommandTest, MarkerClassesFileUnderTheirCategories)
{
    // Indexed by marker class, so class 3 belongs to category 4 and class 5 to category 5.
    const int32_t expected[] = {0, 0, 1, 4, 3, 5, 4, 0, 5, 2, 1};  // classes 0 to 10
    for (int32_t markerClass = 0; markerClass <= 10; ++markerClass)
        EXPECT_EQ(PurchaseCategoryOfMarkerClass(markerClass), expected[markerClass]) << markerClass;
    // Classes outside 0 to 10, on either side, count as infantry.
    EXPECT_EQ(PurchaseCategoryOfMarkerClass(11), kPurchaseInfantry);
    EXPECT_EQ(PurchaseCategoryOfMarkerClass(-1), kPurchaseInfantry);

    OrderedHandleList units;
    units.Init();
    Infantry* squad = Squad(units, kRifleSquad, kForceUsArmy, 0.0f, 0.0f);
    auto* tank = new Vehicle;
    tank->InitFromType(kShermanM4, kForceUsArmy, 2, 0.0f, 0.0f, 0.0f);
    units.Append(tank);
    // Starts at zero because each call adds to the array. Both units go into the same one, so
    // points filed under a wrong category would show.
    int32_t totals[kPurchaseCategories] = {};
    AddUnitPointsByCategory(*squad, totals);
    AddUnitPointsByCategory(*tank, totals);
    // The estimate is cut to a whole number, as the totals are integers.
    EXPECT_EQ(totals[kPurchaseInfantry], static_cast<int32_t>(squad->EstimateValue(false, nullptr)));
    EXPECT_EQ(totals[kPurchaseArmour], static_cast<int32_t>(tank->EstimateValue(false, nullptr)));
    EXPECT_GT(totals[kPurchaseArmour], 0);
    EXPECT_EQ(totals[kPurchaseSupport] + totals[kPurchaseVehicles] + totals[kPurchaseArtillery] +
                  totals[kPurchaseFortifications],
              0);
}

TEST_F(EditorCommandTest, AmmunitionAndLeaderSteps)
{
    // Together these make 30, exactly the shared maximum set below, so no counter can be raised
    // until another is lowered.
    const int32_t start[] = {10, 20, 0, 0, 0};
    for (int32_t i = 0; i < 5; ++i)
        editor->ammoCounters[i] = Counter(start[i]);
    editor->maxAmmunition = 30;
    // Each counter has a pair of commands, the even one to raise and the odd one to lower: 176 and
    // 177 for the first, 180 and 181 for the third.
    for (int32_t i = 0; i < 5; ++i)
        Send(176 + 2 * i);  // every raise beeps at the shared maximum
    EXPECT_EQ(Beeps(), 5);
    EXPECT_EQ(editor->ammoCounters[2]->Value(), 0);
    // Lowering the first counter to 9 brings the total to 29 and frees one round. The third
    // counter takes it, and its second raise is refused with the sixth beep.
    Send(177);
    EXPECT_EQ(editor->ammoCounters[0]->Value(), 9);
    Send(180);
    EXPECT_EQ(editor->ammoCounters[2]->Value(), 1);
    Send(180);
    EXPECT_EQ(editor->ammoCounters[2]->Value(), 1);
    EXPECT_EQ(Beeps(), 6);
    Send(181);
    Send(181);  // not below 0
    EXPECT_EQ(editor->ammoCounters[2]->Value(), 0);

    for (int32_t r = 0; r < 4; ++r)
        editor->leaderCounters[r] = Counter(r % 2 == 0 ? 2 : 0);
    // Leaders use the same pairing from 186 on, so each counter gets one raise and then one
    // lowering.
    for (int32_t r = 0; r < 4; ++r) {
        Send(186 + 2 * r);
        Send(187 + 2 * r);
    }
    // 2 up stays 2 then down gives 1; 0 up gives 1 then down gives 0.
    EXPECT_EQ(editor->leaderCounters[0]->Value(), 1);
    EXPECT_EQ(editor->leaderCounters[1]->Value(), 0);
    editor->leaderCounters[3]->SetValue(0);
    Send(193);
    EXPECT_EQ(editor->leaderCounters[3]->Value(), 0);
    // Only one beep has been added since the count of six, over the lowerings at 0 and all the
    // leader steps together.
    EXPECT_EQ(Beeps(), 6);
}

TEST_F(EditorCommandTest, ZoneChoicesAndFlagPanels)
{
    // The first six choices are zones 1 to 6, and the last one stands for zone 0.
    const int32_t zones[] = {1, 2, 3, 4, 5, 6, 0};
    for (int32_t choice = 0; choice < 7; ++choice) {
        editor->zoneChoice = choice;
        EXPECT_EQ(editor->SelectedZone(), zones[choice]) << choice;
    }
    auto* panels = new Pane;
    panels->Init(editor->rootPane, 0, 0, 100, 100);
    editor->parameters.staticFlagPanel = new Pane;
    editor->parameters.staticFlagPanel->Init(panels, 0, 0, 50, 50);
    editor->parameters.dynamicFlagPanel = new Pane;
    editor->parameters.dynamicFlagPanel->Init(panels, 50, 0, 50, 50);
    editor->parameters.dynamicFlagPanel->SetVisible(false);
    // Item 1 selects the dynamic panel and item 0 the static one. Selecting alone switches nothing
    // here; command 122 reads the popup and shows the matching panel.
    editor->parameters.flagType = Popup(2, 1);
    Send(122);
    EXPECT_FALSE(editor->IsStaticFlagPanelShown());
    EXPECT_TRUE(editor->parameters.dynamicFlagPanel->IsVisible());
    Send(122);  // already shown: nothing changes
    EXPECT_TRUE(editor->parameters.dynamicFlagPanel->IsVisible());
    editor->parameters.flagType->Select(0);
    Send(122);
    EXPECT_TRUE(editor->IsStaticFlagPanelShown());
    EXPECT_FALSE(editor->parameters.dynamicFlagPanel->IsVisible());
}

TEST_F(EditorCommandTest, CommittedPurchasesBelongToTheBattle)
{
    Battle* battle = CurrentBattle();
    // The first index is the side and the second the list. List 0 holds units present from the
    // start, and the later lists hold reinforcements.
    Infantry* present = Squad(editor->purchases[0][0], kRifleSquad, kForceGermanArmy, 10.0f, 10.0f);
    Infantry* later = Squad(editor->purchases[1][2], kRifleSquad, kForceUsArmy, 10.0f, 10.0f);
    // The arrival data has five entries a side and none for list 0, so list 2 of side 1 matches
    // entry 1 * 5 + 1 = 6.
    editor->slotArrival[1 * 5 + 1] = 7;
    editor->slotProbability[1 * 5 + 1] = 0.35f;
    editor->slotX[1 * 5 + 1] = 120.0f;
    editor->slotY[1 * 5 + 1] = 80.0f;
    editor->CommitPurchases();
    for (auto& lists : editor->purchases)
        for (OrderedHandleList& list : lists)
            EXPECT_EQ(list.Count(), 0);
    ASSERT_EQ(battle->units.Count(), 1);
    // The battle receives the very same object, not a copy, which is why the editor's lists must
    // be empty afterwards.
    EXPECT_EQ(battle->units.Get(0), present);
    // Only the list that held a unit became a group; the empty ones added none.
    ASSERT_EQ(battle->reinforcementGroups[1].Count(), 1);
    auto* group = battle->reinforcementGroups[1].GetAs<ReinforcementGroup>(0);
    EXPECT_EQ(group->units.Get(0), later);
    EXPECT_EQ(group->arrivalTurn, 7);
    EXPECT_FLOAT_EQ(group->probability, 0.35f);
    EXPECT_FLOAT_EQ(group->x, 120.0f);
    EXPECT_FLOAT_EQ(group->y, 80.0f);
    // The units live on after the editor: only the battle deletes them.
    Send(110);
    EXPECT_EQ(CurrentEditor(), nullptr);
}

TEST_F(EditorCommandTest, SquadsAnswerToTheHeadquartersOneLevelUp)
{
    OrderedHandleList list;
    list.Init();
    Infantry* company = Squad(list, kCompanyHeadquarters, kForceUsArmy, 0, 0);
    // The same unit type as the company's headquarters, so only commandDepth tells the two levels
    // apart.
    Infantry* platoon = Squad(list, kCompanyHeadquarters, kForceUsArmy, 0, 0);
    Infantry* first = Squad(list, kRifleSquad, kForceUsArmy, 0, 0);
    Infantry* second = Squad(list, kRifleSquad, kForceUsArmy, 0, 0);
    Infantry* direct = Squad(list, kRifleSquad, kForceUsArmy, 0, 0);
    company->commandDepth = 0;
    platoon->commandDepth = 1;
    first->commandDepth = second->commandDepth = 2;
    direct->commandDepth = 1;
    // The parent is the headquarters one level above, looked for among the units earlier in the
    // list. The squads at depth 2 find the platoon at depth 1; the direct one, at depth 1 itself,
    // passes over the platoon and finds the company at depth 0.
    for (Infantry* unit : {first, second, direct})
        LinkToFormationHeadquarters(list, *unit);
    EXPECT_EQ(first->parentHeadquarters, platoon);
    EXPECT_EQ(second->parentHeadquarters, platoon);
    EXPECT_EQ(direct->parentHeadquarters, company);
    // The first member of a formation has nobody above it before it.
    Infantry* lone = Squad(list, kRifleSquad, kForceUsArmy, 0, 0);
    // Passing false takes the squad out without deleting it, as it is put back at the front on the
    // next line.
    list.Remove(lone, false);
    list.InsertAt(lone, 0);
    lone->commandDepth = 1;
    // A parent is set beforehand to show that linking clears an old one. The company is still in
    // the list, but after this squad, so it does not count.
    lone->parentHeadquarters = company;
    LinkToFormationHeadquarters(list, *lone);
    EXPECT_EQ(lone->parentHeadquarters, nullptr);
}

}  // namespace
}  // namespace editortest
