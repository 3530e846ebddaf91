/*
 * Drives a battle by key codes and command numbers and checks what comes out at the other end:
 * calls on the view, orders and targets given to units, and changes of turn, side and screen mode.
 * BattleCommandsTest puts a recording view in place of the fixture's and compares its log of calls
 * as text, while TurnCycleTest keeps the fixture's strip view and reads the state of the battle
 * and the controller. A group order takes three steps in a fixed order: IssueMenuOrder, then the
 * leader's own goal or target, then ApplyOrderToGroup. The controller's screenMode decides how
 * keys are taken, so tests set it before the call under test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "battle/battle_view.h"
#include "controller/battle_controller_fixture.h"
#include "shell/application.h"
#include "view/battle_strip.h"

namespace battletest {
namespace {

// The view's calls as text; group marks and the camera lock as the test
// sets them.
class RecordingControls : public StripOnlyView {
public:
    // Building the object installs it as the battle view and destroying it leaves none installed,
    // so one instance at a time should live.
    RecordingControls() { SetBattleView(this); }
    ~RecordingControls() override { SetBattleView(nullptr); }

    void RotateCamera(float amount) override { Log("rotate " + Number(amount)); }
    void StepCamera(int32_t direction, float amount) override
    {
        Log("step " + std::to_string(direction) + " " + Number(amount));
    }
    void StepCameraHeight(bool up) override { Log(up ? "height up" : "height down"); }
    void TurnCamera(float degrees) override { Log("turn " + Number(degrees)); }
    void SetCameraHeight(int32_t level) override { Log("height " + std::to_string(level)); }
    void KeypadCameraKey(uint8_t key) override { Log(std::string("keypad ") + static_cast<char>(key)); }
    // Keeps the unit as well as logging it, so that a later LockedUnit returns what the battle
    // last locked. A test can also write the field directly and set up a lock without a log entry.
    void LockCameraOnUnit(Unit* unit) override
    {
        locked = unit;
        Log(unit != nullptr ? "lock" : "lock none");
    }
    Unit* LockedUnit() override { return locked; }
    // The point is left out of the text, so a test can tell that the call came but not for which
    // place.
    void BringPointIntoView(float, float) override { Log("bring into view"); }
    bool HasOpenOrdersMenu() override { return menuOpen; }
    void OpenOrdersMenu(Unit&) override { Log("orders menu"); }
    void ChooseOrdersMenuRow(int32_t command) override { Log("menu row " + std::to_string(command)); }
    void DeleteOrdersMenu() override { Log("delete menu"); }
    void SendKeyToOrdersMenu(uint8_t key) override { Log(std::string("menu key ") + static_cast<char>(key)); }
    void ExecuteUnitOrder(int32_t order, int32_t) override { Log("execute " + std::to_string(order)); }
    void ClearPendingSmokeTarget() override { Log("clear smoke target"); }
    bool HasGroupMark(const Unit& unit) override { return marked.count(&unit) != 0; }
    void ToggleInfoSheet() override { Log("info sheet"); }
    void ToggleInfoSheetPage() override { Log("info page"); }
    // Reports a point every time, (0, 0) unless a test sets the cursor.
    bool CursorPoint(float& x, float& y) override
    {
        x = cursor[0];
        y = cursor[1];
        return true;
    }

    // %g prints six significant digits without trailing zeros, so 1.0f becomes "1" and 0.24f,
    // which is not exact in binary, still becomes "0.24". The expected strings in the tables rely
    // on this.
    static std::string Number(float v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }
    void Log(const std::string& call) { calls.push_back(call); }

    std::vector<std::string> calls;
    // Filled by the test with the units that count as the group. The battle learns of membership
    // through HasGroupMark, which compares addresses.
    std::set<const Unit*> marked;
    Unit* locked = nullptr;
    bool menuOpen = false;
    float cursor[2] = {};
};

// A vehicle that records the orders and targets it is given; its own rules
// (routes, target choice) are the vehicle model's.
class RecordingTank : public Vehicle {
public:
    // Only records: the call is not passed on to Vehicle, so a tank given an order here gains no
    // waypoint from it. A test that needs a real waypoint must use another unit, as the group move
    // does with its infantry leader.
    void GiveOrder(float px, float py, int32_t order, Unit*, bool, bool, bool, bool) override
    {
        orderX = px;
        orderY = py;
        given = order;
    }
    // Also stops at recording, so the unit's own target field stays as it was and a test has to
    // set that field itself.
    void SetTarget(Unit* newTarget, float, float, bool areaVariant, bool) override
    {
        aimedAt = newTarget;
        variant = areaVariant;
    }
    float orderX = 0.0f, orderY = 0.0f;
    // -1 means that no order has arrived, which lets a test show that a unit was passed over.
    int32_t given = -1;
    Unit* aimedAt = nullptr;
    bool variant = false;
};

class BattleCommandsTest : public BattleInGameTest {
protected:
    // The order of calls matters to tests that step through the units, since each one is appended
    // to the end of the list.
    static Unit* Add(Battle& battle, Unit* unit, float x, float y)
    {
        unit->x = x;
        unit->y = y;
        battle.units.Append(unit);
        return unit;
    }
    static Unit* Infantry(Battle& battle, int32_t force, float x, float y)
    {
        return Add(battle, CreateUnitOfKind(kUnitKindInfantry, 3, force, 2), x, y);
    }
    // Returns the recording type rather than Unit, so that tests can read the order and target
    // fields. Any force other than the German one gets the Sherman.
    static RecordingTank* Tank(Battle& battle, int32_t force, float x, float y)
    {
        auto* v = new RecordingTank;
        v->InitFromType(force == kForceGermanArmy ? kPanzerIvH : kShermanM4, force, 2, x, y, 90.0f);
        Add(battle, v, x, y);
        return v;
    }

    // Built after the base fixture has installed its own strip view, and so replaces it. TearDown
    // runs while this member is still alive, finds that the installed view is not its own and
    // leaves it; the destructor here then removes it.
    RecordingControls view;
};

TEST_F(BattleCommandsTest, KeyTable)
{
    struct Case {
        uint8_t key;
        bool alt, keypad;
        int32_t mode;
        bool selection;
        std::string call;  // "" nothing
    };
    // The same key can mean different things by its flags: '8' sets height 7, since digits count
    // from '1' as level 0, but with the keypad flag it is passed on as the character itself. Rows
    // that differ only in mode or selection show when a key is ignored, such as 'g', which reaches
    // the orders menu with a unit selected in mode 0 but not in mode 5.
    const Case cases[] = {
        {1, false, false, 0, false, "step 1 0.2"},
        {4, false, false, 5, false, "step 4 0.4"},
        {'>', false, false, 0, false, "rotate -0.24"},
        {',', false, false, 0, false, "rotate 0.24"},
        {'/', false, false, 0, false, "turn 180"},
        {13, false, false, 0, false, "info sheet"},
        {'8', false, false, 0, false, "height 7"},
        {'1', false, false, 0, false, "height 0"},
        {'8', false, true, 0, false, "keypad 8"},
        {'+', false, true, 0, false, "keypad +"},
        {' ', false, false, 0, true, "orders menu"},
        {' ', false, false, 0, false, ""},
        {' ', false, false, 3, false, "clear smoke target"},
        {' ', false, false, 5, true, ""},
        {9, false, false, 0, true, "lock"},
        {'g', false, false, 0, true, "menu key g"},
        {'g', false, false, 5, true, ""},
        {'g', false, false, 0, false, ""},
        {'[', false, false, 0, true, "menu key ["},
        {8, false, false, 0, false, "delete menu"},
        {'q', true, false, 0, false, ""},
    };
    // Each row gets a new battle, so a selection made for one row cannot affect the next.
    for (const Case& c : cases) {
        Battle& battle = NewBattle();
        Unit* unit = Infantry(battle, kForceGermanArmy, 50.0f, 50.0f);
        if (c.selection)
            battle.SelectUnit(unit);
        // The controller outlives the row's battle, so the mode must be set every time. The log is
        // cleared after SelectUnit so that calls made by selecting are not taken for the key's.
        controller->screenMode = c.mode;
        view.calls.clear();
        battle.HandleKey(c.key, c.alt, c.keypad);
        // Compares the last call only, so a key may make others before it; an empty log becomes ""
        // to match the rows that expect nothing.
        const std::string made = view.calls.empty() ? "" : view.calls.back();
        EXPECT_EQ(made, c.call) << "key " << static_cast<int>(c.key) << " alt " << c.alt << " keypad " << c.keypad
                                << " mode " << c.mode;
        // In mode 3 the space key also has to bring the controller back to giving orders, which
        // the log cannot show.
        if (c.key == ' ' && c.mode == 3) {
            EXPECT_EQ(controller->screenMode, kScreenModeOrders);
        }
    }
}

TEST_F(BattleCommandsTest, SaveKeyBeepsDuringThePlayback)
{
    Battle& battle = NewBattle();
    battle.BuildBattlePanel(800, 600);
    BattleScreenOf(battle).screenStrip->SetVisible(true);
    controller->screenMode = kScreenModePlayback;
    battle.HandleKey('S', true, false);
    // The check for the refusal is that no save panel appears; the same key with a small letter
    // opens one once the mode is back to orders.
    EXPECT_EQ(Front().SavePanel(), nullptr);
    controller->screenMode = kScreenModeOrders;
    battle.HandleKey('s', true, false);
    EXPECT_NE(Front().SavePanel(), nullptr);
    // The surrender and cease-fire boxes, and the quit box.
    const std::pair<uint8_t, int32_t> boxes[] = {{'u', 16}, {'C', 17}, {'a', 19}};
    // The previous box is closed and the mode reset before each key, and the count is compared
    // with its value just before, so every key must show exactly one new box with its own number.
    for (const auto& [key, box] : boxes) {
        Front().CloseMessageBox();
        controller->screenMode = kScreenModeOrders;
        const uint32_t shown = controller->messageBoxesShown;
        battle.HandleKey(key, true, false);
        EXPECT_EQ(controller->messageBoxesShown, shown + 1) << key;
        EXPECT_EQ(BoxShown(), box) << key;
    }
}

TEST_F(BattleCommandsTest, CameraAndMenuCommands)
{
    Battle& battle = NewBattle();
    // Command numbers and step directions do not run together: 3 and 4 step in directions 3 and 4,
    // but 5 and 6 in 1 and 2. The amount is a full 1 here, against 0.2 for key 1 in the key table.
    const std::pair<int32_t, std::string> cases[] = {
        {1, "rotate 1"},     {2, "rotate -1"},    {3, "step 3 1"},     {4, "step 4 1"},     {5, "step 1 1"},
        {6, "step 2 1"},     {7, "height down"},  {8, "height up"},    {16, "info page"},
    };
    for (const auto& [command, call] : cases) {
        view.calls.clear();
        battle.HandleCommand(command);
        // Exactly one call is required, so a command that also did something else to the view
        // would fail.
        ASSERT_EQ(view.calls.size(), 1u) << command;
        EXPECT_EQ(view.calls[0], call) << command;
    }
    view.calls.clear();
    battle.HandleCommand(25);
    EXPECT_TRUE(view.calls.empty());  // no menu open
    view.menuOpen = true;
    battle.HandleCommand(25);
    battle.HandleCommand(52);
    battle.HandleCommand(19);
    // The whole log is compared, which proves two things besides the row sent on: 25 did nothing
    // while the menu was closed, and 52 and 19 made no view call even with it open.
    EXPECT_EQ(view.calls, std::vector<std::string>{"menu row 25"});
}

TEST_F(BattleCommandsTest, NextUnitWrapsOnlyFromASelection)
{
    // The list runs German, American, German, American, so stepping from g1 to g2 has to pass over
    // an enemy. The local side is 0 from the fixture, which is the German one here.
    Battle& battle = NewBattle();
    Unit* g1 = Infantry(battle, kForceGermanArmy, 20.0f, 20.0f);
    Infantry(battle, kForceUsArmy, 30.0f, 30.0f);
    Unit* g2 = Infantry(battle, kForceGermanArmy, 40.0f, 40.0f);
    Unit* a2 = Infantry(battle, kForceUsArmy, 50.0f, 50.0f);
    battle.SelectNextUnit(true);
    EXPECT_EQ(battle.selectedUnit, g1);
    battle.SelectUnit(nullptr);
    // With nothing selected, a backward step starts from the end of the list and so finds g2, not
    // g1.
    battle.SelectNextUnit(false);
    EXPECT_EQ(battle.selectedUnit, g2);
    battle.SelectNextUnit(true);  // past the end to the first
    EXPECT_EQ(battle.selectedUnit, g1);
    battle.SelectNextUnit(false);  // before the first to the last German
    EXPECT_EQ(battle.selectedUnit, g2);
    // An enemy selected: nothing while the battle goes on.
    battle.SelectUnit(a2);
    battle.SelectNextUnit(true);
    EXPECT_EQ(battle.selectedUnit, a2);
    // Without a selection and nobody of the side, nothing.
    battle.SelectUnit(nullptr);
    // A unit with offMapState set is passed over. Both Germans are now out, and the Americans
    // still on the map must not be picked in their place.
    g1->offMapState = 1;
    g2->offMapState = 1;
    battle.SelectNextUnit(true);
    EXPECT_EQ(battle.selectedUnit, nullptr);
    // The camera lock follows the new selection.
    g1->offMapState = 0;
    // The lock starts on a unit other than the one to be selected, so finding g1 there shows that
    // the step moved it.
    view.locked = a2;
    battle.SelectNextUnit(true);
    EXPECT_EQ(view.locked, g1);
}

TEST_F(BattleCommandsTest, GroupMoveKeepsTheGroupsShape)
{
    Battle& battle = NewBattle(16);  // 320 x 320 map units
    battle.setupPhase = false;
    Unit* leader = Infantry(battle, kForceUsArmy, 100.0f, 100.0f);
    RecordingTank* tank = Tank(battle, kForceUsArmy, 90.0f, 110.0f);
    RecordingTank* edge = Tank(battle, kForceUsArmy, 290.0f, 100.0f);
    // The edge tank is part of the group as well, so its missing order later comes from its goal
    // and not from its membership.
    view.marked = {leader, tank, edge};
    battle.SelectUnit(leader);
    battle.groupSelected = 1;
    battle.IssueMenuOrder(20);
    EXPECT_EQ(view.calls.back(), "execute 20");
    EXPECT_TRUE(battle.groupOrderPending);
    // The leader must have its goal before the group is served, because the others get their goals
    // from its shift: from (100, 100) to (150, 120) is (50, 20), which takes the tank from (90,
    // 110) to (140, 130).
    leader->GiveOrder(150.0f, 120.0f, 20, nullptr, true, false, false, false);
    ASSERT_EQ(leader->waypointCount, 1);
    battle.ApplyOrderToGroup();
    EXPECT_FALSE(battle.groupOrderPending);
    ASSERT_TRUE(tank->CanTakeOrder(22));
    // The infantry leader's order 20 reaches the vehicle as 22, so the number is fitted to the
    // unit that receives it and not copied.
    EXPECT_EQ(tank->given, 22);
    EXPECT_FLOAT_EQ(tank->orderX, 140.0f);
    EXPECT_FLOAT_EQ(tank->orderY, 130.0f);
    // Its goal (340, 120) lies off the map while the leader's is on it.
    EXPECT_EQ(edge->given, -1);
}

TEST_F(BattleCommandsTest, TargetingOrdersCopyTheTarget)
{
    Battle& battle = NewBattle();
    RecordingTank* leader = Tank(battle, kForceUsArmy, 100.0f, 100.0f);
    RecordingTank* other = Tank(battle, kForceUsArmy, 120.0f, 100.0f);
    Unit* enemy = Tank(battle, kForceGermanArmy, 200.0f, 200.0f);
    battle.setupPhase = false;
    view.marked = {leader, other};
    battle.SelectUnit(leader);
    battle.IssueMenuOrder(32);
    // Set by hand, because the recording tank's SetTarget leaves this field alone.
    // ApplyOrderToGroup hands this target to the other tank.
    leader->target = enemy;
    ASSERT_TRUE(other->CanTakeOrder(32));
    battle.ApplyOrderToGroup();
    EXPECT_EQ(other->aimedAt, enemy);
    EXPECT_FALSE(other->variant);
    // The target arrives through SetTarget alone; no movement order may come with it.
    EXPECT_EQ(other->given, -1);
    // Order 36 is the area-fire variant.
    battle.IssueMenuOrder(36);
    // Checked only if this vehicle can take order 36. The target is the same as before, so the
    // variant flag is what tells the two orders apart.
    if (other->CanTakeOrder(36)) {
        battle.ApplyOrderToGroup();
        EXPECT_TRUE(other->variant);
    }
}

// Whole turns driven by the battle screen's commands alone.
class TurnCycleTest : public BattleInGameTest {
protected:
    Battle& Scene()
    {
        Battle& battle = NewBattle(16);
        // Two turns keep the whole battle short, and the squads start 200 map units apart on a map
        // 320 wide.
        battle.lastTurn = 2;
        for (const auto& [force, x] : {std::pair{kForceGermanArmy, 60.0f}, std::pair{kForceUsArmy, 260.0f}}) {
            ::Unit* squad = CreateUnitOfKind(kUnitKindInfantry, 3, force, 2);
            squad->x = x;
            squad->y = 160.0f;
            battle.units.Append(squad);
        }
        return battle;
    }
};

TEST_F(TurnCycleTest, OnePlayerFromDeploymentToTheResults)
{
    Battle& battle = Scene();
    ASSERT_TRUE(battle.setupPhase);
    // Command 9 is GO. During deployment it ends the setup and leaves the battle at turn 1 without
    // computing a turn.
    battle.HandleCommand(9);
    EXPECT_FALSE(battle.setupPhase);
    EXPECT_EQ(battle.turn, 1);
    for (int32_t turn = 1; turn <= 2; ++turn) {
        battle.HandleCommand(9);
        EXPECT_FALSE(battle.actionRunning);
        // The test puts the controller into playback itself, then command 10 ends it: back to
        // orders, one turn further and with the recorded events emptied for the next turn.
        controller->screenMode = kScreenModePlayback;
        battle.HandleCommand(10);
        EXPECT_EQ(controller->screenMode, kScreenModeOrders);
        EXPECT_EQ(battle.turn, turn + 1);
        EXPECT_EQ(battle.RecordedEventCount(), 0);
    }
    // The loop leaves the turn at 3, past the lastTurn of 2.
    EXPECT_TRUE(battle.IsOver());
    ASSERT_NE(BattleScreenOf(battle).reportPanel, nullptr);
    EXPECT_GE(battle.results.victoryLevel, 0);
    // GO now shows the results again.
    BattleScreenOf(battle).reportPanel->SetVisible(false);
    battle.HandleCommand(9);
    EXPECT_TRUE(BattleScreenOf(battle).reportPanel->IsVisible());
}

TEST_F(TurnCycleTest, HotSeatHandsOverBetweenThePlayers)
{
    // Replaces the single-player mode set by the fixture. Both players share one machine, so
    // localSide shows whose go it is and secondHalf whether the second of the two is acting; it
    // starts true and must be false once both have deployed.
    controller->playerMode = 2;
    controller->linkType = kLinkSameMachine;
    controller->secondHalf = true;
    Battle& battle = Scene();
    battle.HandleCommand(9);  // the first player's deployment
    EXPECT_TRUE(battle.setupPhase);
    EXPECT_EQ(controller->localSide, 1);
    // This GO ends the setup but does not change sides: side 1 stays in place to give the first
    // orders, and side 0 follows.
    battle.HandleCommand(9);  // the second player's
    EXPECT_FALSE(battle.setupPhase);
    EXPECT_FALSE(controller->secondHalf);

    battle.HandleCommand(9);  // first orders: hand over
    EXPECT_EQ(controller->localSide, 0);
    EXPECT_TRUE(controller->secondHalf);
    battle.HandleCommand(9);  // second orders: the turn is computed
    controller->screenMode = kScreenModePlayback;
    battle.HandleCommand(10);  // the first watcher hands over
    EXPECT_EQ(battle.turn, 1);
    EXPECT_EQ(controller->localSide, 1);
    // Each player watches the same turn, so playback is entered twice. The turn number stays at 1
    // after the first viewing and moves on only after the second.
    controller->screenMode = kScreenModePlayback;
    battle.HandleCommand(10);  // the second ends the turn
    EXPECT_EQ(battle.turn, 2);
}

}  // namespace
}  // namespace battletest
