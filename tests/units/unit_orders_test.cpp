// Orders and waypoints: the orders a unit may take, the waypoints an order
// plots, the command delay, dragging, ambushes and flight.
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "game/string_table.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"
#include "units/unit_orders.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kArcher = 91;              // its gun faces the rear
constexpr int32_t kMortarCarriage = 5;       // faces the rear too, but a mortar
// This constant and the next two are put into an observer's weaponId. They are not vehicle types
// and must not be passed to MakeVehicle.
constexpr int32_t kBattery105 = 37;          // directed fire, smoke in mix 0
constexpr int32_t kNebelwerferBattery = 40;  // fire class 3
constexpr int32_t kMediumRegiment = 90;      // no smoke in any mix
constexpr int32_t kPanzerIv = 145;
constexpr int32_t kPakCasemate = 208;

// A unit whose class answers for the order rules are set by the test.
class OrderUnit : public TestUnit {
public:
    // The defaults describe a healthy foot team in command, so a test changes just the fields its
    // case is about. The kind goes to the base class, but some cases overwrite it later, so the
    // overrides below must read the fields at call time and not settle anything here.
    explicit OrderUnit(int32_t unitKind = kUnitKindInfantry) : TestUnit(unitKind) {}

    int32_t mobility = 4;
    bool riding = false;
    bool captured = false;
    bool hatches = false;
    bool splits = false;
    bool armoured = false;
    bool gun = false;
    bool foot = true;
    bool inCommand = true;
    // Counts the RefreshMoveState calls, so that a test can tell an order that refreshed the unit
    // from a refusal that did not.
    int32_t refreshes = 0;

    // Immobilising a unit overrides the chosen class: once CanMove() is false the answer is 0,
    // whatever mobility holds. Setting mobility to 0 gives class 0 while CanMove() is left alone,
    // and the orders tests use both routes.
    int32_t MobilityClass() override { return CanMove() ? mobility : 0; }
    bool IsRiding(bool open) override
    {
        (void)open;
        return riding;
    }
    bool IsCaptured() override { return captured; }
    bool HasHatches(uint8_t* buttonedUp) override
    {
        // The out parameter is optional, so it is written only when given. Hatches are always
        // reported as not buttoned up.
        if (buttonedUp != nullptr)
            *buttonedUp = 0;
        return hatches;
    }
    bool CanSplit() override { return splits; }
    bool IsArmoured(int32_t mode) override
    {
        (void)mode;
        return armoured;
    }
    bool HasGun(bool flag) override
    {
        (void)flag;
        return gun;
    }
    // The foot flag counts for infantry alone. It defaults to true, so without the kind test a
    // vehicle or fortification made from this class would answer as foot infantry.
    bool IsFootInfantry() override { return kind == kUnitKindInfantry && foot; }
    bool IsInCommand() override { return inCommand; }
    // Replaces the real refresh with a count, so the movement state is not recomputed after an
    // order.
    void RefreshMoveState() override { ++refreshes; }
};

// The view's floor menus and line styles.
class OrderViewHooks : public NullUnitViewHooks {
public:
    // The object registers itself for as long as it lives. The destructor takes the registration
    // back, since a later test would otherwise call hooks on a dead object. Two of these alive at
    // once would not nest: the first to die clears the registration for both.
    OrderViewHooks() { SetUnitViewHooks(this); }
    ~OrderViewHooks() override { SetUnitViewHooks(nullptr); }

    void OpenFloorChoiceMenu(Unit& unit) override { floorMenus.push_back(&unit); }
    void SelectLineStyle(int32_t style) override { styles.push_back(style); }

    // Records calls in order. The pointers are borrowed from the test and are compared, not owned.
    std::vector<Unit*> floorMenus;
    std::vector<int32_t> styles;
};

// Reads secondKind along the path, the mark that groups waypoints into orders. As the tests below
// show, 1 ends an ordinary order and 0 stands before such an end, while 3 ends a path extended in
// the action phase and 2 stands before that end.
std::vector<int32_t> Marks(const Unit& unit)
{
    std::vector<int32_t> marks;
    for (int32_t i = 0; i < unit.waypointCount; ++i)
        marks.push_back(unit.waypoints[i].secondKind);
    return marks;
}

// Reads the move kinds along the path up to waypointCount. Entries of the array past the count may
// be left over from earlier orders and must not be compared.
std::vector<int32_t> Kinds(const Unit& unit)
{
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < unit.waypointCount; ++i)
        kinds.push_back(unit.waypoints[i].moveKind);
    return kinds;
}

// Shortens GiveOrder for the tests. The order of the flags matters, because GiveOrder takes
// applyDelay before append while this helper takes them the other way round. The first flag is
// held at false, which lets the floor menu open; the floor menu test calls GiveOrder directly to
// set it.
void Move(Unit& unit, float px, float py, int32_t order = kOrderMove, bool append = false, bool applyDelay = false)
{
    unit.GiveOrder(px, py, order, nullptr, false, false, applyDelay, append);
}

}  // namespace

class OrdersTest : public UnitFixture {
protected:
    // An armed German team in play at (100, 100), which this machine's
    // player commands.
    OrderUnit* Team(int32_t unitKind = kUnitKindInfantry)
    {
        // Each value set here keeps some order open. Without HE ammunition, or with an aimTime of
        // kCannotFire, the fire orders drop out of the expected sets, and experience 2 gives the
        // drag radius of 20 and the ambush range of 110 used further down.
        auto* unit = Add(new OrderUnit(unitKind));
        unit->x = 100.0f;
        unit->y = 100.0f;
        unit->side = SideByte::kGerman;
        unit->inPlay = true;
        unit->armed = true;
        unit->experience = 2;
        unit->ammunition[kAmmoHe] = 10;
        unit->aimTime = 0.1f;
        return unit;
    }

    Infantry* Squad(float px = 100.0f, float py = 100.0f)
    {
        // A real Infantry and not the scripted OrderUnit, so its own class rules answer. It is
        // initialised with kUsForce, unlike the teams from Team().
        auto* squad = Add(new Infantry);
        squad->InitFromType(kRifleSquad, kUsForce, 2, px, py, 0.0f);
        return squad;
    }

    Vehicle* MakeVehicle(int32_t type)
    {
        auto* vehicle = Add(new Vehicle);
        // The force follows from the type number: 132 and above are made German, lower ones
        // American. kPanzerIv (145) and kPakCasemate (208) therefore belong to the German side,
        // kArcher (91) and kMortarCarriage (5) to the American one. The digging-in checks depend
        // on this split.
        vehicle->InitFromType(type, type >= 132 ? kGermanForce : kUsForce, 2, 100.0f, 100.0f, 0.0f);
        return vehicle;
    }

    // Registers the hooks before each test body runs. As a member of the derived class it is
    // destroyed before the base fixture's own members, so the registration is gone before they
    // are.
    OrderViewHooks view;
};

// --- Tables of the order interface

TEST(OrderTables, MoveKindForEveryOrder)
{
    // Orders that name no movement of their own, such as withdrawing, hiding or order 0, fall back
    // to kMoveFast, so the lookup has an answer for any of the numbers tried here.
    const struct {
        int32_t order;
        int32_t kind;
    } cases[] = {
        {kOrderMoveFast, kMoveFast}, {kOrderReverse, kMoveReverse}, {kOrderMove, kMoveMove},
        {kOrderHunt, kMoveHunt},     {kOrderSneak, kMoveSneak},     {kOrderCrawl, kMoveCrawl},
        {kOrderRun, kMoveRun},       {kOrderFace, kMoveFace},       {kOrderWithdraw, kMoveFast},
        {kOrderHide, kMoveFast},     {kOrderSetupObjective, kMoveFast}, {0, kMoveFast},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoveKindForOrder(c.order), c.kind) << "order " << c.order;
}

TEST(OrderTables, LineStyles)
{
    // A vehicle's kind is first replaced by another kind and then looked up in the same two
    // tables. Kind 1 becomes 4, so the leg being plotted gets style 2, as the row for kind 4
    // shows, and the placed leg gets 9. Kinds -1 and 9 pass through unchanged.
    const struct {
        int32_t kind;
        bool plotting;
        bool vehicle;
        int32_t style;
    } cases[] = {
        // The leg being plotted, every kind of the table.
        {-1, true, false, 0}, {0, true, false, 14}, {1, true, false, 1}, {2, true, false, 2},
        {3, true, false, 3},  {4, true, false, 2},  {5, true, false, 4}, {6, true, false, 14},
        {7, true, false, 5},  {8, true, false, 6},  {9, true, false, 12},
        // Placed legs.
        {-1, false, false, 7}, {1, false, false, 8}, {3, false, false, 28}, {5, false, false, 10},
        {7, false, false, 11}, {9, false, false, 12},
        // Past either table: an ordinary move.
        {10, false, false, 8}, {10, true, false, 1}, {-2, false, false, 8},
        // Vehicles: move, hunt and fast draw as kinds 4, 3 and 5.
        {1, true, true, 2}, {2, true, true, 3}, {3, true, true, 4}, {1, false, true, 9},
        {2, false, true, 28}, {3, false, true, 10}, {-1, true, true, 0}, {9, false, true, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrderLineStyle(c.kind, c.plotting, c.vehicle), c.style)
            << "kind " << c.kind << (c.plotting ? " plotting" : " placed") << (c.vehicle ? " vehicle" : "");

    // The plain TEST has no fixture, so it brings its own hooks. The two calls must hand on what
    // the table above gives: a placed leg of kind 3 is style 28, and a vehicle's plotted leg of
    // kind 2 is drawn as kind 3, style 3.
    OrderViewHooks view;
    SelectOrderLineStyle(3, false, false);
    SelectOrderLineStyle(2, true, true);
    EXPECT_EQ(view.styles, (std::vector<int32_t>{28, 3}));
}

TEST(OrderTables, WaypointLabels)
{
    // The labels are loaded as resource strings, so the table must be in place before the first
    // LoadResourceString.
    InstallStringTable();
    // The accented letter is written as the single byte E8, so the comparison is made byte by byte
    // in a one-byte character set, not in UTF-8. Kind 3 is labelled as fast movement for a vehicle
    // but as plain movement for a team, and kinds outside the labelled ones, such as 14, also get
    // the plain label.
    const struct {
        int32_t kind;
        bool vehicle;
        const char* text;
    } cases[] = {
        {-1, false, "Marche arri\xE8re"}, {0, false, "Mouvement"},  {1, true, "Mouvement"},
        {2, false, "Traquer"},             {3, true, "Mvt. rapide"}, {3, false, "Mouvement"},
        {4, false, "Mvt. discret"},        {5, false, "Courir"},     {6, false, "Mouvement"},
        {7, false, "Ramper"},              {8, true, "Mouvement"},   {9, false, "Orientation"},
        {14, false, "Mouvement"},
    };
    for (const auto& c : cases) {
        PString63 text;
        text.LoadResourceString(MoveKindLabelText(c.kind, c.vehicle));
        EXPECT_EQ(text.View(), c.text) << "kind " << c.kind << (c.vehicle ? " vehicle" : "");
    }
}

// --- Order availability

TEST_F(OrdersTest, AvailabilityBySituation)
{
    // One situation: whether it is the deployment phase, a function that alters a fresh team and
    // the reset services, and the full set of orders that must then be available. An order missing
    // from the set must be refused, so each row tests both directions.
    struct Case {
        const char* name;
        bool setup;
        std::function<void(OrderUnit&, FakeUnitServices&)> prepare;
        std::set<int32_t> available;
    };
    const auto none = [](OrderUnit&, FakeUnitServices&) {};
    // The idle team is the baseline for the orders phase, and the other rows are best read as
    // differences from it. Fatigue level 3, for example, removes 26, while level 4 removes 24 and
    // 26, the same two that mobility 2 removes.
    const std::vector<Case> cases = {
        // The orders phase.
        {"idle team", false, none, {20, 24, 25, 26, 27, 29, 30, 31, 32, 33, 37, 38}},
        {"dragging a waypoint", false,
         [](OrderUnit& u, FakeUnitServices& s) {
             // The waypoint has to exist before it is selected, since the selection is an index
             // into the path. With a waypoint selected, just the four movement choices of a team
             // are left.
             Move(u, 120.0f, 100.0f);
             s.selectedWaypoint = 0;
         },
         {20, 24, 25, 26}},
        {"tired", false, [](OrderUnit& u, FakeUnitServices&) { u.fatigueLevel = 3; },
         {20, 24, 25, 27, 29, 30, 31, 32, 33, 37, 38}},
        {"exhausted", false, [](OrderUnit& u, FakeUnitServices&) { u.fatigueLevel = 4; },
         {20, 25, 27, 29, 30, 31, 32, 33, 37, 38}},
        {"slow team", false, [](OrderUnit& u, FakeUnitServices&) { u.mobility = 2; },
         {20, 25, 27, 29, 30, 31, 32, 33, 37, 38}},
        {"surrendered", false, [](OrderUnit& u, FakeUnitServices&) { u.surrendered = true; }, {20, 29, 31}},
        {"captured", false, [](OrderUnit& u, FakeUnitServices&) { u.captured = true; },
         {20, 24, 25, 26, 27, 29, 30, 31, 37, 38}},
        {"panicked", false, [](OrderUnit& u, FakeUnitServices&) { u.stress = 250.0f; },
         {20, 24, 25, 26, 27, 29, 30, 31, 32, 33, 38}},
        {"cannot fire", false, [](OrderUnit& u, FakeUnitServices&) { u.aimTime = kCannotFire; },
         {20, 24, 25, 26, 27, 29, 30, 31, 37, 38}},
        {"out of ammunition", false, [](OrderUnit& u, FakeUnitServices&) { u.ammunition[kAmmoHe] = 0; },
         {20, 24, 25, 26, 27, 29, 30, 31, 37, 38}},
        {"smoke left, a target, paused, hatches and a split", false,
         [](OrderUnit& u, FakeUnitServices&) {
             // Set together, these five conditions add five orders to the idle set: 28, 35, 36, 40
             // and 41. The row does not show which condition brings which order; the targeting
             // mode row, for one, shows 35 on its own.
             u.ammunition[kAmmoSmoke] = 2;
             u.areaFire = true;
             u.pauseCount = 2;
             u.hatches = true;
             u.splits = true;
         },
         {20, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 40, 41}},
        {"targeting mode", false, [](OrderUnit&, FakeUnitServices& s) { s.targeting = true; },
         {20, 24, 25, 26, 27, 29, 30, 31, 32, 33, 35, 37, 38}},
        {"hiding already", false, [](OrderUnit& u, FakeUnitServices&) { u.hiding = true; },
         {20, 24, 25, 26, 27, 29, 30, 31, 32, 33, 37, 38}},
        {"riding without a path", false, [](OrderUnit& u, FakeUnitServices&) { u.riding = true; },
         {20, 24, 25, 26}},
        {"riding with only a rotation", false,
         [](OrderUnit& u, FakeUnitServices&) {
             // The rotation is plotted before the riding flag is set, so that the flag cannot
             // influence the plotting. A path made of a rotation alone brings back 28 but not 30
             // and 31, which need a real leg as in the next row.
             Move(u, 120.0f, 100.0f, kOrderFace);
             u.riding = true;
         },
         {20, 24, 25, 26, 28}},
        {"riding with a path", false,
         [](OrderUnit& u, FakeUnitServices&) {
             Move(u, 120.0f, 100.0f);
             u.riding = true;
         },
         {20, 24, 25, 26, 28, 30, 31}},
        {"observer", false,
         [](OrderUnit& u, FakeUnitServices&) {
             // Taking away the unit's own arms shows that an observer's fire orders come from the
             // battery in weaponId. It still has 32, 34 and 36, and it lacks 33 and 37 just as the
             // armed observers below do.
             u.observer = true;
             u.armed = false;
             u.weaponId = kBattery105;
         },
         {20, 24, 25, 26, 27, 29, 30, 31, 32, 34, 36, 38}},
        {"observer of salvoes without smoke", false,
         [](OrderUnit& u, FakeUnitServices&) {
             // Compared with the 105 battery, this weapon loses both 34 and 36. The next row keeps
             // 34 and loses 36 alone, so the two orders hang on different properties of the
             // battery.
             u.observer = true;
             u.weaponId = kNebelwerferBattery;
         },
         {20, 24, 25, 26, 27, 29, 30, 31, 32, 38}},
        {"observer without smoke", false,
         [](OrderUnit& u, FakeUnitServices&) {
             u.observer = true;
             u.weaponId = kMediumRegiment;
         },
         {20, 24, 25, 26, 27, 29, 30, 31, 32, 34, 38}},
        {"observer firing at an area cannot hide", false,
         [](OrderUnit& u, FakeUnitServices&) {
             // The same observer as in the row before, now with an area target: 35 appears and 30
             // goes.
             u.observer = true;
             u.weaponId = kMediumRegiment;
             u.areaFire = true;
         },
         {20, 24, 25, 26, 27, 29, 31, 32, 34, 35, 38}},
        {"vehicle", false,
         [](OrderUnit& u, FakeUnitServices&) {
             // Changing the kind after Team() is enough, because the rules read it when asked. The
             // foot movements 24 to 27 give way to 21, 22 and 23, and the hatches add 40.
             u.kind = kUnitKindVehicle;
             u.hatches = true;
         },
         {20, 21, 22, 23, 29, 30, 31, 32, 33, 37, 38, 40}},
        {"vehicle with a path", false,
         [](OrderUnit& u, FakeUnitServices&) {
             // The kind must be set before the move is given, so that the order is plotted as a
             // vehicle's. A moving vehicle gains 28 and loses 30; with only a rotation, as in the
             // next row, it keeps 30.
             u.kind = kUnitKindVehicle;
             Move(u, 120.0f, 100.0f);
         },
         {20, 21, 22, 23, 28, 29, 31, 32, 33, 37, 38}},
        {"vehicle with only a rotation", false,
         [](OrderUnit& u, FakeUnitServices&) {
             u.kind = kUnitKindVehicle;
             Move(u, 120.0f, 100.0f, kOrderFace);
         },
         {20, 21, 22, 23, 28, 29, 30, 31, 32, 33, 37, 38}},
        {"unarmed vehicle", false,
         [](OrderUnit& u, FakeUnitServices&) {
             // Without arms a vehicle loses 23 and 37 but still has 32 and 33, unlike a team that
             // cannot fire.
             u.kind = kUnitKindVehicle;
             u.armed = false;
         },
         {20, 21, 22, 29, 30, 31, 32, 33, 38}},
        {"immobilised vehicle", false,
         [](OrderUnit& u, FakeUnitServices&) {
             // An immobilised vehicle loses 31 along with its movement orders, while the
             // immobilised team below keeps it.
             u.kind = kUnitKindVehicle;
             u.immobilised = true;
         },
         {30, 32, 33, 37, 38}},
        {"immobilised team", false, [](OrderUnit& u, FakeUnitServices&) { u.immobilised = true; },
         {30, 31, 32, 33, 37, 38}},
        {"fortification", false, [](OrderUnit& u, FakeUnitServices&) { u.kind = kUnitKindFortification; },
         {20, 24, 25, 26, 27, 29, 30, 31, 32, 33, 37, 38}},

        // Deployment.
        {"deploying team", true, none, {30, 37, 38, 46, 47, 48}},
        {"deploying in a fixed zone", true, [](OrderUnit& u, FakeUnitServices&) { u.setupZone = 7; },
         {30, 37, 38, 48}},
        {"deploying aboard", true, [](OrderUnit& u, FakeUnitServices&) { u.riding = true; }, {38, 46, 47}},
        {"deploying in the editor", true, [](OrderUnit&, FakeUnitServices& s) { s.editor = true; },
         {30, 38, 46, 47, 48, 50}},
        {"fortification deploying", true, [](OrderUnit& u, FakeUnitServices&) { u.kind = kUnitKindFortification; },
         {30, 37, 46, 47, 48}},
        {"fortification in the editor", true,
         [](OrderUnit& u, FakeUnitServices& s) {
             // The editor changes the deployment set in the same way for teams and fortifications:
             // 37 goes, 38 is present and 50 is added. Type index 7 in the next row is an
             // exception that does not get 50.
             u.kind = kUnitKindFortification;
             s.editor = true;
         },
         {30, 38, 46, 47, 48, 50}},
        {"marker in the editor", true,
         [](OrderUnit& u, FakeUnitServices& s) {
             u.kind = kUnitKindFortification;
             u.typeIndex = 7;
             s.editor = true;
         },
         {30, 38, 46, 47, 48}},
        {"armoured gun digging in on the defending side", true,
         [](OrderUnit& u, FakeUnitServices& s) {
             // Order 49 needs four things at once: digging in allowed, the unit's own side
             // defending (0 is the German side here), armour and a gun. The five rows that follow
             // each spoil one of these and must lose 49 while the rest of the set stays the same.
             s.digInAllowed = true;
             s.defender = 0;
             u.armoured = true;
             u.gun = true;
         },
         {30, 37, 38, 46, 47, 48, 49}},
        {"armoured gun on the attacking side", true,
         [](OrderUnit& u, FakeUnitServices& s) {
             s.digInAllowed = true;
             s.defender = 1;
             u.armoured = true;
             u.gun = true;
         },
         {30, 37, 38, 46, 47, 48}},
        {"armoured gun, digging in not allowed", true,
         [](OrderUnit& u, FakeUnitServices& s) {
             s.defender = 0;
             u.armoured = true;
             u.gun = true;
         },
         {30, 37, 38, 46, 47, 48}},
        {"armoured gun, no defending side", true,
         [](OrderUnit& u, FakeUnitServices& s) {
             // The defender is left at the reset value 2, which matches neither side, so no unit
             // counts as defending.
             s.digInAllowed = true;
             u.armoured = true;
             u.gun = true;
         },
         {30, 37, 38, 46, 47, 48}},
        {"unarmoured gun cannot dig in", true,
         [](OrderUnit& u, FakeUnitServices& s) {
             s.digInAllowed = true;
             s.defender = 0;
             u.gun = true;
         },
         {30, 37, 38, 46, 47, 48}},
        {"armour without a gun cannot dig in", true,
         [](OrderUnit& u, FakeUnitServices& s) {
             s.digInAllowed = true;
             s.defender = 0;
             u.armoured = true;
         },
         {30, 37, 38, 46, 47, 48}},
        {"random objective for the attacker", true,
         [](OrderUnit&, FakeUnitServices& s) {
             // Order 51 is offered to the attacker when the first objective is random and the
             // setting does not choose it. The three rows after this one change the side, the
             // setting and the random flag in turn, and each loses 51.
             s.objectivePoints = 2;
             s.firstObjectiveRandom = true;
             s.defender = 1;
         },
         {30, 37, 38, 46, 47, 48, 51}},
        {"random objective, defender", true,
         [](OrderUnit&, FakeUnitServices& s) {
             s.objectivePoints = 2;
             s.firstObjectiveRandom = true;
             s.defender = 0;
         },
         {30, 37, 38, 46, 47, 48}},
        {"random objectives chosen by the setting", true,
         [](OrderUnit&, FakeUnitServices& s) {
             s.objectivePoints = 2;
             s.firstObjectiveRandom = true;
             s.defender = 1;
             s.randomObjectives = 1;
         },
         {30, 37, 38, 46, 47, 48}},
        {"first objective fixed", true,
         [](OrderUnit&, FakeUnitServices& s) {
             s.objectivePoints = 2;
             s.defender = 1;
         },
         {30, 37, 38, 46, 47, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The services are shared by all cases, so everything a prepare function may touch is put
        // back first. A new field used by a case must be added here, or its value leaks into the
        // rows after it.
        services.setupPhase = c.setup;
        services.editor = false;
        services.selectedWaypoint = -1;
        services.targeting = false;
        services.digInAllowed = false;
        services.defender = 2;
        services.objectivePoints = 0;
        services.firstObjectiveRandom = false;
        services.randomObjectives = 0;
        // A new unit for each case, so no path, flag or changed kind carries over. Prepare must
        // run after the resets, because it writes to the same services.
        OrderUnit* unit = Team();
        c.prepare(*unit, services);
        std::set<int32_t> available;
        // The scan runs wider than the expected sets, which lie between 20 and 51, so numbers
        // below and above them are checked to be refused as well.
        for (int32_t order = 0; order <= 60; ++order)
            if (unit->CanTakeOrder(order))
                available.insert(order);
        EXPECT_EQ(available, c.available);
    }
}

TEST_F(OrdersTest, AvailabilityOfRealTeamsAndVehicles)
{
    Vehicle* truck = MakeVehicle(kMortarCarriage);
    // The available set is compared with the answers to the asked orders alone. An order left out
    // of asked is not checked, so a new expectation has to be entered in both sets.
    struct Check {
        const char* name;
        Unit* unit;
        std::set<int32_t> asked;
        std::set<int32_t> available;
    };

    // A team ordered to board cannot move, pause or hide until the order is
    // cleared.
    Infantry* boarding = Squad();
    boarding->boardingTarget = truck;
    Infantry* riding = Squad();
    riding->carrier = truck;
    Infantry* ridingWithPath = Squad();
    ridingWithPath->carrier = truck;
    ridingWithPath->waypointCount = 1;
    // The waypoint is written straight into the path instead of being ordered, so the test does
    // not depend on whether a riding team accepts the order. The mark 1 makes it a complete order,
    // as GiveOrder leaves the last waypoint.
    ridingWithPath->waypoints[0] = {150.0f, 100.0f, 0.0f, kMoveMove, 1, false, false};

    // An empty boat only shows the line of sight; with a passenger it moves
    // like other boats.
    Vehicle* emptyBoat = MakeVehicle(kGermanStormBoat);
    Vehicle* loadedBoat = MakeVehicle(kGermanStormBoat);
    loadedBoat->passenger = Squad();
    Vehicle* towingBoat = MakeVehicle(kGermanStormBoat);
    // A unit in tow counts like a passenger: both boats get 22 and 38 but not 20 or 21.
    towingBoat->towedUnit = Squad();

    Vehicle* archer = MakeVehicle(kArcher);
    Vehicle* mortarCarriage = MakeVehicle(kMortarCarriage);
    Vehicle* shocked = MakeVehicle(kArcher);
    // The same vehicle type as the archer above, so the difference between the rows comes from the
    // shock: 32, which the other one has, is refused, while 38 remains.
    shocked->gunCrewShock = 30.0f;

    const std::set<int32_t> all = [] {
        std::set<int32_t> s;
        for (int32_t order = 20; order <= 51; ++order)
            s.insert(order);
        return s;
    }();
    const std::vector<Check> checks = {
        {"boarding team", boarding, {20, 24, 25, 26, 27, 28, 29, 30, 31}, {28, 31}},
        {"riding team", riding, {27, 29, 30, 31, 38}, {}},
        {"riding team with a path", ridingWithPath, {28, 29, 30, 31, 38}, {28, 30, 31}},
        {"empty boat", emptyBoat, all, {38}},
        {"loaded boat", loadedBoat, {20, 21, 22, 38}, {22, 38}},
        {"towing boat", towingBoat, {20, 21, 22, 38}, {22, 38}},
        {"gun to the rear", archer, {23, 32}, {32}},
        {"mortar to the rear", mortarCarriage, {23}, {23}},
        {"crew hit", shocked, {32, 33, 38}, {38}},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(c.name);
        std::set<int32_t> available;
        for (int32_t order : c.asked)
            if (c.unit->CanTakeOrder(order))
                available.insert(order);
        EXPECT_EQ(available, c.available);
    }

    // Deployment with the German side defending: its tank digs in, its
    // casemate does not, nor does the attacker's tank.
    services.setupPhase = true;
    // Set after the checks above, which expect the answers of the orders phase. Sides follow from
    // the type numbers: the German tank and casemate are on defending side 0, so the casemate is
    // refused for what it is, not for its side.
    services.digInAllowed = true;
    services.defender = 0;
    EXPECT_TRUE(MakeVehicle(kPanzerIv)->CanTakeOrder(kOrderDigIn));
    EXPECT_FALSE(MakeVehicle(kPakCasemate)->CanTakeOrder(kOrderDigIn));
    EXPECT_FALSE(MakeVehicle(kSherman)->CanTakeOrder(kOrderDigIn));
}

// --- Giving orders

TEST_F(OrdersTest, TheFiftyFirstWaypointOverwritesTheLast)
{
    OrderUnit* unit = Team();
    // The x value tells the orders apart: order i goes to 10 + i. Index 48 keeps 58, index 49
    // first receives 59 and is then overwritten by the last order with 60. The count stays at 50
    // and the end mark stays on the last entry.
    for (int32_t i = 0; i < 51; ++i)
        Move(*unit, 10.0f + static_cast<float>(i), 20.0f);
    EXPECT_EQ(unit->waypointCount, 50);
    EXPECT_FLOAT_EQ(unit->waypoints[48].x, 58.0f);
    EXPECT_FLOAT_EQ(unit->waypoints[49].x, 60.0f);
    EXPECT_EQ(unit->waypoints[49].secondKind, 1);
    EXPECT_EQ(unit->waypoints[48].secondKind, 0);
}

TEST_F(OrdersTest, ARotationIsReplacedByTheNextOrder)
{
    OrderUnit* unit = Team();
    // The second rotation takes the place of the first, so the count stays at 2 and index 1 moves
    // from x 130 to 140. The sneak order then takes that same place, leaving no rotation in the
    // middle of the path.
    Move(*unit, 120.0f, 100.0f, kOrderMoveFast);
    Move(*unit, 130.0f, 110.0f, kOrderFace);
    Move(*unit, 140.0f, 90.0f, kOrderFace);
    EXPECT_EQ(Kinds(*unit), (std::vector<int32_t>{kMoveFast, kMoveFace}));
    EXPECT_FLOAT_EQ(unit->waypoints[1].x, 140.0f);
    Move(*unit, 150.0f, 100.0f, kOrderSneak);
    EXPECT_EQ(Kinds(*unit), (std::vector<int32_t>{kMoveFast, kMoveSneak}));
}

TEST_F(OrdersTest, AUnitThatCannotMoveRefusesOrders)
{
    // A vehicle refuses even a rotation; the refusal takes the ordered path
    // afresh.
    OrderUnit* vehicle = Team(kUnitKindVehicle);
    // The waypoint is moved by hand to 125 so that it differs from the ordered path recorded at
    // 120. Reading 125 in orderedPath afterwards proves that the refusal copied the current path,
    // and the unchanged counter that it did so without a refresh.
    Move(*vehicle, 120.0f, 100.0f);
    vehicle->waypoints[0].x = 125.0f;
    vehicle->immobilised = true;
    const int32_t refreshes = vehicle->refreshes;
    Move(*vehicle, 130.0f, 100.0f, kOrderFace);
    EXPECT_EQ(vehicle->waypointCount, 1);
    EXPECT_FLOAT_EQ(vehicle->orderedPath[0].x, 125.0f);
    EXPECT_EQ(vehicle->refreshes, refreshes);

    // A team that cannot move still turns, but goes nowhere.
    OrderUnit* team = Team();
    // The refused move must leave the earlier rotation alone, although an accepted move would have
    // replaced it. The gun team below gets the orders the other way round, so its refusal is
    // tested on an empty path.
    team->immobilised = true;
    Move(*team, 130.0f, 100.0f, kOrderFace);
    Move(*team, 140.0f, 100.0f, kOrderMoveFast);
    EXPECT_EQ(Kinds(*team), (std::vector<int32_t>{kMoveFace}));
    // Mobility class 0 alone (a gun team without its prime mover) likewise.
    OrderUnit* gunTeam = Team();
    gunTeam->mobility = 0;
    Move(*gunTeam, 140.0f, 100.0f, kOrderMoveFast);
    Move(*gunTeam, 130.0f, 100.0f, kOrderFace);
    EXPECT_EQ(Kinds(*gunTeam), (std::vector<int32_t>{kMoveFace}));
}

TEST_F(OrdersTest, HideTogglesAndCancelsThePause)
{
    OrderUnit* unit = Team();
    // Without a path, hiding belongs to the unit itself. The pause is cleared both when hiding is
    // switched on and when it is switched off, which is why it is set again before the second
    // order.
    unit->pauseCount = 2;
    Move(*unit, 0.0f, 0.0f, kOrderHide);
    EXPECT_TRUE(unit->hiding);
    EXPECT_EQ(unit->pauseCount, 0);
    unit->pauseCount = 1;
    Move(*unit, 0.0f, 0.0f, kOrderHide);
    EXPECT_FALSE(unit->hiding);
    EXPECT_EQ(unit->pauseCount, 0);

    // With a path the last waypoint hides; a further move clears it there
    // and plots on without hiding.
    Move(*unit, 120.0f, 100.0f);
    // With a path the order acts on the last waypoint and leaves the unit's own hiding flag and
    // its pause as they are, the opposite of the case above.
    unit->pauseCount = 1;
    Move(*unit, 0.0f, 0.0f, kOrderHide);
    EXPECT_TRUE(unit->waypoints[0].hideAtEnd);
    EXPECT_FALSE(unit->hiding);
    EXPECT_EQ(unit->pauseCount, 1);
    EXPECT_FALSE(unit->CanHide());
    Move(*unit, 140.0f, 100.0f);
    EXPECT_FALSE(unit->waypoints[0].hideAtEnd);
    EXPECT_FALSE(unit->waypoints[1].hideAtEnd);
    // One refresh for each order given: hide, hide, move, hide, move.
    EXPECT_EQ(unit->refreshes, 5);
}

TEST_F(OrdersTest, MarksThroughOrdersExtensionAndTurnStart)
{
    OrderUnit* unit = Team();
    Move(*unit, 110.0f, 100.0f);
    EXPECT_EQ(Marks(*unit), (std::vector<int32_t>{1}));
    Move(*unit, 120.0f, 100.0f);
    EXPECT_EQ(Marks(*unit), (std::vector<int32_t>{0, 1}));
    // Extending the path in the action phase.
    Move(*unit, 130.0f, 100.0f, kOrderMove, true);
    // The earlier end mark 1 stays where it is, so the border between the ordered path and the
    // extension can still be found. A second extension turns the former 3 into 2 and puts the 3 on
    // the new end.
    EXPECT_EQ(Marks(*unit), (std::vector<int32_t>{0, 1, 3}));
    Move(*unit, 140.0f, 100.0f, kOrderMove, true);
    EXPECT_EQ(Marks(*unit), (std::vector<int32_t>{0, 1, 2, 3}));
    // A rotation after it ends the extension.
    unit->waypoints[3].hideAtEnd = true;
    // Given without append, the rotation still joins the extension because it follows an extended
    // waypoint. It takes over the mark 3 and the hiding at the end, and the waypoint before it
    // loses both.
    Move(*unit, 150.0f, 120.0f, kOrderFace);
    EXPECT_EQ(Marks(*unit), (std::vector<int32_t>{0, 1, 2, 2, 3}));
    EXPECT_TRUE(unit->waypoints[4].hideAtEnd);
    EXPECT_FALSE(unit->waypoints[3].hideAtEnd);
    EXPECT_TRUE(unit->HasFacingOrder());
    // Undoes what the rotation did to the marks: its 3 goes back to the waypoint before it. The
    // second call finds a move at the end of the path and changes nothing, so the count stays at
    // 4.
    unit->RemoveFacingWaypoint();
    EXPECT_EQ(Marks(*unit), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(unit->HasFacingOrder());
    unit->RemoveFacingWaypoint();
    EXPECT_EQ(unit->waypointCount, 4);
    // The next turn start makes them ordinary.
    unit->ClearPendingWaypointMarks();
    EXPECT_EQ(Marks(*unit), (std::vector<int32_t>{0, 1, 0, 1}));
    // A new order replaces the ends of the earlier ones.
    Move(*unit, 160.0f, 100.0f);
    // An order given without append merges what was there: all earlier ends drop to 0 and a single
    // 1 remains on the new waypoint.
    EXPECT_EQ(Marks(*unit), (std::vector<int32_t>{0, 0, 0, 0, 1}));
    unit->waypoints[4].upperLevel = true;
    // A rotation copies the floor of the waypoint it follows, since the unit turns where that leg
    // ends.
    Move(*unit, 170.0f, 100.0f, kOrderFace);
    EXPECT_EQ(Marks(*unit), (std::vector<int32_t>{0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(unit->waypoints[5].upperLevel);
    unit->RemoveFacingWaypoint();
    EXPECT_EQ(Marks(*unit), (std::vector<int32_t>{0, 0, 0, 0, 1}));

    float fx = 0.0f, fy = 0.0f;
    bool upper = false;
    // The outputs start as zero and false, so values that were never written would fail the checks
    // below.
    unit->FinalWaypoint(&fx, &fy, &upper);
    EXPECT_FLOAT_EQ(fx, 160.0f);
    EXPECT_TRUE(upper);
}

TEST_F(OrdersTest, ARotationFirstTakesTheUnitsOwnState)
{
    OrderUnit* unit = Team();
    // With no earlier waypoint to copy from, the rotation takes its floor from the unit's height
    // above ground and its hiding from the unit's own flag.
    unit->hiding = true;
    unit->heightAboveGround = 1.0f;
    Move(*unit, 130.0f, 100.0f, kOrderFace);
    ASSERT_EQ(unit->waypointCount, 1);
    EXPECT_EQ(unit->waypoints[0].moveKind, kMoveFace);
    EXPECT_EQ(unit->waypoints[0].secondKind, 1);
    EXPECT_TRUE(unit->waypoints[0].upperLevel);
    EXPECT_TRUE(unit->waypoints[0].hideAtEnd);
    // A rotation keeps the unit hiding; a move ends it.
    EXPECT_TRUE(unit->hiding);
    Move(*unit, 140.0f, 100.0f);
    EXPECT_FALSE(unit->hiding);
}

TEST_F(OrdersTest, ExtendingFromNothingCostsCommandDelay)
{
    OrderUnit* unit = Team();
    // The last two arguments are append and applyDelay. Extending an empty path counts as a fresh
    // order and costs the full delay, 33 for a team in command at skill 2; extending an existing
    // path, as the second unit does, costs nothing.
    Move(*unit, 130.0f, 100.0f, kOrderMove, true, true);
    EXPECT_FLOAT_EQ(unit->commandDelay, 33.0f);

    OrderUnit* ordered = Team();
    Move(*ordered, 120.0f, 100.0f);
    Move(*ordered, 130.0f, 100.0f, kOrderMove, true, true);
    EXPECT_FLOAT_EQ(ordered->commandDelay, 0.0f);
}

TEST_F(OrdersTest, OrdersNeedPassableGroundAndAWithdrawalTowardHome)
{
    // The withdrawal rule follows a bearing to the edge of the map, so a map of known size has to
    // be loaded.
    PaintBuilder b(10, 10);
    b.AllLevels(2);
    UseMap(b);
    OrderUnit* unit = Team();
    // Ground east of x 150 has speed 0 and is impassable. The later withdrawal to x 140 lies on
    // passable ground, so its refusal comes from the direction alone.
    unit->speedAt = [](float px, float) { return px > 150.0f ? 0.0f : 1.0f; };
    Move(*unit, 160.0f, 100.0f);
    EXPECT_EQ(unit->waypointCount, 0);
    // Unlike the immobilised vehicle above, a unit refused because of the ground is still
    // refreshed once.
    EXPECT_EQ(unit->refreshes, 1);
    // A rotation needs no ground.
    Move(*unit, 160.0f, 100.0f, kOrderFace);
    EXPECT_EQ(unit->waypointCount, 1);
    unit->waypointCount = 0;

    // Withdrawing: only toward an edge of the unit's own side (edge 0, x = 0).
    services.edgeOwners[0] = 0;
    services.edgeOwners[2] = 1;
    unit->withdrawing = true;
    Move(*unit, 140.0f, 100.0f);
    EXPECT_EQ(unit->waypointCount, 0);
    Move(*unit, 40.0f, 110.0f);
    EXPECT_EQ(unit->waypointCount, 1);
    // From (100, 100) this bearing runs exactly into the corner at (0, 0), so edges 0 and 3 are
    // met at the same distance. The tie goes to edge 0, which the unit's side owns.
    EXPECT_TRUE(unit->IsTowardOwnEdge(20.0f, 20.0f));  // the ray meets edge 0 first
    EXPECT_FALSE(unit->IsTowardOwnEdge(100.0f, 0.0f));  // edge 3 belongs to nobody
}

TEST_F(OrdersTest, FloorMenuForFootInfantryAtBuildings)
{
    // Terrain 33 stands for a building east of x 150. The move to 140 therefore opens no menu and
    // the move to 160 opens one.
    services.terrainAt = [](float px, float) { return px > 150.0f ? 33 : 0; };
    OrderUnit* team = Team();
    Move(*team, 140.0f, 100.0f);
    Move(*team, 160.0f, 100.0f);
    EXPECT_EQ(view.floorMenus, (std::vector<Unit*>{team}));
    team->GiveOrder(170.0f, 100.0f, kOrderMove, nullptr, true, false, false, false);  // no floor menu asked
    OrderUnit* gun = Team();
    gun->foot = false;
    Move(*gun, 160.0f, 100.0f);
    // Quiet mode suppresses the menu even for the foot team at the building. With the request
    // switched off and the gun team not on foot, none of the three later orders may add to the one
    // menu recorded.
    services.quiet = true;
    Move(*team, 180.0f, 100.0f);
    EXPECT_EQ(view.floorMenus.size(), 1u);
}

// --- Command delay

TEST_F(OrdersTest, CommandDelayBySkillKindAndStress)
{
    // Stress lengthens the delay in proportion: at stress 50 a vehicle of skill 0 waits 33 x 1.5 =
    // 49.5, and at stress 100 the fortification's delay is doubled to 100. A vehicle at skill 0
    // gets the same 33 as a team in command at skill 2.
    const struct {
        const char* name;
        int32_t kind;
        int32_t experience;
        bool inCommand;
        float stress;
        float delay;
    } cases[] = {
        {"vehicle, skill 0", kUnitKindVehicle, 0, true, 0.0f, 33.0f},
        {"vehicle, skill 0, stress 50", kUnitKindVehicle, 0, true, 50.0f, 49.5f},
        {"team in command, skill 0", kUnitKindInfantry, 0, true, 0.0f, 70.0f},
        {"team out of command, skill 0", kUnitKindInfantry, 0, false, 0.0f, 50.0f},
        {"team in command, skill 4", kUnitKindInfantry, 4, true, 0.0f, 13.0f},
        {"vehicle, skill 8", kUnitKindVehicle, 8, true, 0.0f, 1.0f},
        {"fortification, skill 1", kUnitKindFortification, 1, true, 100.0f, 100.0f},
        // Skill levels past the table stay inside it.
        {"vehicle, skill 12", kUnitKindVehicle, 12, true, 0.0f, 1.0f},
        {"team, skill -5", kUnitKindInfantry, -5, true, 0.0f, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderUnit* unit = Team(c.kind);
        unit->experience = c.experience;
        unit->inCommand = c.inCommand;
        unit->stress = c.stress;
        // The count is taken just before the call, because the services are shared by all cases.
        // Each call must ask for exactly one redraw.
        const int32_t redraws = services.panelRedraws;
        unit->ApplyCommandDelay(false);
        EXPECT_FLOAT_EQ(unit->commandDelay, c.delay);
        EXPECT_EQ(services.panelRedraws, redraws + 1);
    }
}

TEST_F(OrdersTest, CommandDelayKeepsALongerOneAndStops)
{
    OrderUnit* unit = Team(kUnitKindVehicle);
    unit->experience = 0;
    // The computed delay for this vehicle is 33, so the 60 already running must win. A new delay
    // may lengthen the wait but neither shortens it nor adds to it.
    unit->commandDelay = 60.0f;
    unit->ApplyCommandDelay(false);
    EXPECT_FLOAT_EQ(unit->commandDelay, 60.0f);

    // Stopping halts the unit and makes extended waypoints ordinary.
    Move(*unit, 120.0f, 100.0f);
    Move(*unit, 130.0f, 100.0f, kOrderMove, true);
    unit->speed = 0.3f;
    // Stopping sets the speed to 0 and turns the extension's mark 3 into 1, so {1, 3} becomes {1,
    // 1}.
    unit->ApplyCommandDelay(true);
    EXPECT_FLOAT_EQ(unit->speed, 0.0f);
    EXPECT_EQ(Marks(*unit), (std::vector<int32_t>{1, 1}));

    // A withdrawing unit is not held up.
    OrderUnit* withdrawing = Team(kUnitKindVehicle);
    withdrawing->withdrawing = true;
    withdrawing->speed = 0.3f;
    // The withdrawal is checked before anything else takes effect: even with the stop flag set,
    // neither the delay nor the speed changes.
    withdrawing->ApplyCommandDelay(true);
    EXPECT_FLOAT_EQ(withdrawing->commandDelay, 0.0f);
    EXPECT_FLOAT_EQ(withdrawing->speed, 0.3f);
}

// --- Dragging waypoints

TEST_F(OrdersTest, DraggingKeepsOrderedWaypointsNearTheirPoint)
{
    OrderUnit* unit = Team();
    unit->experience = 2;  // radius 20
    EXPECT_FLOAT_EQ(unit->WaypointDragRadius(), 20.0f);
    // The three orders give one waypoint of each sort: an ordered one (mark 1), an extended one
    // (2) and a rotation at the end (3). The drag rules differ by sort, so the marks are asserted
    // first.
    Move(*unit, 100.0f, 150.0f);
    Move(*unit, 200.0f, 150.0f, kOrderMove, true);
    Move(*unit, 140.0f, 150.0f, kOrderFace);
    ASSERT_EQ(Marks(*unit), (std::vector<int32_t>{1, 2, 3}));
    // Dragging is measured from the ordered path, so the path has to be copied before the first
    // drag. Without the copy there would be no ordered points to hold the waypoints to or to send
    // them back to.
    unit->CopyOrderedPath();
    unit->speedAt = [](float px, float) { return px < 0.0f ? 0.0f : 1.0f; };

    // Within the radius the point is taken; beyond it, pulled back along
    // the bearing onto the circle.
    unit->DragWaypoint(0, 110.0f, 150.0f);
    EXPECT_FLOAT_EQ(unit->waypoints[0].x, 110.0f);
    // The ordered point (100, 150) stays the centre even after the drag to x 110. The target is 50
    // away, so the waypoint stops at 20 along that bearing, at (100, 170).
    unit->DragWaypoint(0, 100.0f, 200.0f);
    EXPECT_NEAR(unit->waypoints[0].x, 100.0f, 1e-4f);
    EXPECT_NEAR(unit->waypoints[0].y, 170.0f, 1e-4f);
    // The offset (30, 40) has length 50 and is scaled by 20/50 to (12, 16), which gives (112,
    // 166).
    unit->DragWaypoint(0, 130.0f, 190.0f);
    EXPECT_NEAR(unit->waypoints[0].x, 112.0f, 1e-4f);
    EXPECT_NEAR(unit->waypoints[0].y, 166.0f, 1e-4f);
    // The radius itself is already outside: exactly 20 away fails, 19 away passes.
    EXPECT_FALSE(unit->IsWaypointWithinDragRadius(0, 120.0f, 150.0f));
    EXPECT_TRUE(unit->IsWaypointWithinDragRadius(0, 119.0f, 150.0f));

    // An extended waypoint and a rotation go where they are dragged.
    unit->DragWaypoint(1, 300.0f, 20.0f);
    EXPECT_FLOAT_EQ(unit->waypoints[1].x, 300.0f);
    unit->DragWaypoint(2, 400.0f, 20.0f);
    EXPECT_FLOAT_EQ(unit->waypoints[2].x, 400.0f);
    EXPECT_TRUE(unit->IsWaypointWithinDragRadius(2, 900.0f, 900.0f));

    // Impassable ground sends the waypoint back to its ordered point.
    unit->DragWaypoint(1, -10.0f, 20.0f);
    EXPECT_FLOAT_EQ(unit->waypoints[1].x, 200.0f);
    EXPECT_FLOAT_EQ(unit->waypoints[1].y, 150.0f);

    // Outside the path, or for a unit that takes no orders: nothing.
    unit->DragWaypoint(3, 10.0f, 10.0f);
    unit->DragWaypoint(-1, 10.0f, 10.0f);
    EXPECT_EQ(unit->waypointCount, 3);
    // The unit now belongs to the side this machine's player does not command. Waypoint 1
    // therefore stays at 200, where the impassable drag had put it.
    unit->side = SideByte::kAllied;
    unit->DragWaypoint(1, 210.0f, 150.0f);
    EXPECT_FLOAT_EQ(unit->waypoints[1].x, 200.0f);
}

TEST_F(OrdersTest, DraggedUpperFloorFlagOnlyInBuildings)
{
    services.terrainAt = [](float px, float) { return px > 150.0f ? 34 : 0; };
    OrderUnit* unit = Team();
    Move(*unit, 160.0f, 100.0f, kOrderMove, true);
    // The flag is set by hand. It survives the drag to x 170, which is still building terrain, and
    // is cleared at x 140, where the terrain is 0 and there is no upper floor.
    unit->waypoints[0].upperLevel = true;
    unit->DragWaypoint(0, 170.0f, 100.0f);
    EXPECT_TRUE(unit->waypoints[0].upperLevel);
    unit->DragWaypoint(0, 140.0f, 100.0f);
    EXPECT_FALSE(unit->waypoints[0].upperLevel);
}

TEST_F(OrdersTest, SelectedWaypointTakesTheOrdersKind)
{
    OrderUnit* unit = Team();
    Move(*unit, 120.0f, 100.0f);
    Move(*unit, 140.0f, 100.0f);
    services.selectedWaypoint = 1;
    unit->SetSelectedWaypointKind(kOrderCrawl);
    // Index 2 equals the waypoint count, so nothing is selected and the run order must change
    // neither waypoint.
    services.selectedWaypoint = 2;
    unit->SetSelectedWaypointKind(kOrderRun);
    EXPECT_EQ(Kinds(*unit), (std::vector<int32_t>{kMoveMove, kMoveCrawl}));
}

// --- Ambushes

TEST_F(OrdersTest, AmbushNeedsAFightingUnitSightRangeAndFewMarkers)
{
    // The map is large enough to hold the farthest points tried, so the range decides those checks
    // and not the map edge.
    PaintBuilder b(30, 30);
    b.AllLevels(2);
    UseMap(b);
    OrderUnit* unit = Team();
    unit->armed = false;
    EXPECT_FALSE(unit->CanOrderAmbush());
    unit->armed = true;
    EXPECT_TRUE(unit->CanOrderAmbush());
    // Each function spoils one condition of an otherwise fit, armed team. Both questions must then
    // be answered with no; the place asked about is 50 away and within range, so the refusal comes
    // from the unit.
    for (auto spoil : std::vector<std::function<void(OrderUnit&)>>{
             [](OrderUnit& u) { u.inPlay = false; },
             [](OrderUnit& u) { u.stress = 200.0f; },
             [](OrderUnit& u) { u.surrendered = true; },
             [](OrderUnit& u) { u.observer = true; },
             [](OrderUnit& u) { u.riding = true; },
         }) {
        OrderUnit* other = Team();
        spoil(*other);
        EXPECT_FALSE(other->CanOrderAmbush());
        EXPECT_FALSE(other->CanPlaceAmbushAt(150.0f, 100.0f));
    }

    // Range: 300 with a weapon that is not a rocket launcher, otherwise
    // 50 + 30 per skill level.
    EXPECT_TRUE(unit->CanPlaceAmbushAt(390.0f, 100.0f));
    EXPECT_FALSE(unit->CanPlaceAmbushAt(100.0f, 410.0f));
    // At skill 2 a rocket launcher reaches 50 + 30 x 2 = 110, so 109 away is allowed and 111 is
    // refused.
    unit->weaponClass = kWeaponClassRocketLauncher;
    EXPECT_TRUE(unit->CanPlaceAmbushAt(100.0f, 209.0f));
    EXPECT_FALSE(unit->CanPlaceAmbushAt(100.0f, 211.0f));

    // At most 30 markers of the side.
    for (int32_t i = 0; i < 30; ++i) {
        auto* marker = Add(new TestUnit(kUnitKindFortification));
        marker->typeIndex = 3;
        marker->side = i < 29 ? SideByte::kGerman : SideByte::kAllied;
    }
    EXPECT_TRUE(unit->CanPlaceAmbushAt(150.0f, 100.0f));
    auto* last = Add(new TestUnit(kUnitKindFortification));
    last->typeIndex = 3;
    last->side = SideByte::kGerman;
    EXPECT_FALSE(unit->CanPlaceAmbushAt(150.0f, 100.0f));
}

TEST_F(OrdersTest, CoveringAnAmbushMarker)
{
    PaintBuilder b(20, 20);
    b.AllLevels(2);
    UseMap(b);
    auto* marker = Add(new TestUnit(kUnitKindFortification));
    marker->typeIndex = 3;
    marker->x = 150.0f;
    marker->y = 100.0f;
    // Stands on the same spot as the marker but without type index 3, so its refusal comes from
    // the type and not from the place.
    auto* wire = Add(new TestUnit(kUnitKindFortification));
    wire->x = 150.0f;
    wire->y = 100.0f;

    OrderUnit* unit = Team();
    unit->inRange = true;
    EXPECT_TRUE(unit->CoversAmbushMarker(marker));
    EXPECT_FALSE(unit->CoversAmbushMarker(wire));
    EXPECT_FALSE(unit->CoversAmbushMarker(nullptr));
    unit->inRange = false;
    EXPECT_FALSE(unit->CoversAmbushMarker(marker));

    // An unarmed headquarters in command covers it; an observer never.
    OrderUnit* command = Team();
    command->armed = false;
    command->inRange = true;
    EXPECT_TRUE(command->CoversAmbushMarker(marker));
    command->inCommand = false;
    EXPECT_FALSE(command->CoversAmbushMarker(marker));
    OrderUnit* observer = Team();
    // This observer is armed, in command and in range, so being an observer is enough by itself to
    // rule it out.
    observer->observer = true;
    observer->inRange = true;
    EXPECT_FALSE(observer->CoversAmbushMarker(marker));
}

// --- Flight

TEST_F(OrdersTest, FleeingRunsAlongADrawnBearingToTheFirstPassablePoint)
{
    for (int32_t unitKind : {kUnitKindInfantry, kUnitKindVehicle}) {
        SCOPED_TRACE(unitKind);
        OrderUnit* unit = Team(unitKind);
        unit->hiding = true;
        unit->commandDelay = 12.0f;
        // The old path has to be dropped. If fleeing merely added to it, the count below would be
        // 2.
        Move(*unit, 300.0f, 300.0f);
        // Nothing passable within 35 m.
        unit->speedAt = [](float px, float py) { return std::hypot(px - 100.0f, py - 100.0f) < 35.0f ? 0.0f : 1.0f; };
        // The bearing is drawn first to learn its value, then the seed is set back so that
        // FleeOrAbandon draws the same one. Another random draw placed between the second seeding
        // and the call would break the comparison.
        SetRandomSeed(77);
        const float bearing = RandomFloat(360.0f);
        SetRandomSeed(77);
        unit->FleeOrAbandon();
        ASSERT_EQ(unit->waypointCount, 1);
        const Waypoint& w = unit->waypoints[0];
        // Ground closer than 35 is impassable, yet the waypoint lies 40 out. The distance is tried
        // in steps along the bearing, and the first passable step is taken, not the exact border.
        EXPECT_NEAR(std::hypot(w.x - 100.0f, w.y - 100.0f), 40.0f, 1e-3f);
        EXPECT_NEAR(AngleOfVector(w.x - 100.0f, w.y - 100.0f), bearing, 1e-3f);
        EXPECT_EQ(w.moveKind, unitKind == kUnitKindVehicle ? kMoveFast : kMoveRun);
        EXPECT_FALSE(unit->hiding);
        EXPECT_FLOAT_EQ(unit->commandDelay, 0.0f);
        EXPECT_EQ(GetRandomSeed(), [] {
            SetRandomSeed(77);
            RandomFloat(360.0f);
            return GetRandomSeed();
        }());
    }
}

TEST_F(OrdersTest, FleeingWithNowhereToGoOrNoWayToMove)
{
    OrderUnit* trapped = Team();
    trapped->hiding = true;
    // With no passable point to find, the search gives up without a waypoint, and the unit stays
    // hidden because it does not set off.
    trapped->speedAt = [](float, float) { return 0.0f; };
    trapped->FleeOrAbandon();
    EXPECT_EQ(trapped->waypointCount, 0);
    EXPECT_TRUE(trapped->hiding);

    // A slow team (mobility 2) flees with the fast order.
    OrderUnit* slow = Team();
    // Class 2 can still flee but not run, so even a team on foot gets kMoveFast here, where a team
    // of class 4 gets kMoveRun.
    slow->mobility = 2;
    slow->FleeOrAbandon();
    ASSERT_EQ(slow->waypointCount, 1);
    EXPECT_EQ(slow->waypoints[0].moveKind, kMoveFast);

    // A unit that can hardly move is abandoned.
    OrderUnit* stuck = Team(kUnitKindVehicle);
    stuck->mobility = 1;
    // The flag is global and may still be set from earlier calls, so it is cleared to make sure
    // that abandoning the vehicle is what raises it.
    gUnitStateChanged = false;
    stuck->FleeOrAbandon();
    EXPECT_TRUE(stuck->knockedOut);
    EXPECT_FALSE(stuck->inPlay);
    EXPECT_TRUE(gUnitStateChanged);
}
