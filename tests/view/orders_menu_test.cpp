#include "view/orders_test_support.h"

#include "platform/backend.h"

namespace viewtest {
namespace {

using OrdersMenuTest = OrdersTest;

// The keys as the player types them: through the run loop, the controller
// and the battle, so that a closed menu is deleted after the dispatch.
void TypeKey(platform::HeadlessBackend& backend, Application& app, uint8_t key)
{
    platform::Message m;
    m.kind = platform::MessageKind::kCharacter;
    m.code = key;
    backend.Post(m);
    while (backend.QueuedMessages() > 0)
        app.MainLoopStep();
    app.MainLoopStep();
}

TEST_F(OrdersMenuTest, RowsFollowTheUnitAndThePhase)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    Vehicle* tank = AddVehicle(kShermanType, kViewUsForce);
    Infantry* gun = AddSquad(*battle, kHeavyAntiTankGun, kViewUsForce);
    Infantry* observer = AddSquad(*battle, kViewObserver, kViewUsForce);

    // A squad of mobility class 4 moves fast with "M" (picture 4); the
    // vehicle with "F" (picture 8), and moves with "M".
    EXPECT_EQ(MenuFor(*squad), (std::vector<MenuRow>{{26, 'F', 12}, {20, 'M', 4}, {25, 'C', 25}, {24, 'S', 3},
                                                     {27, 'W', 26}, {31, 'O', 23}, {30, 'H', 2}, {29, 'P', 1},
                                                     {32, 'T', 14}, {33, 'N', 33}, {41, 0, 32}, {38, 'L', 17}}));
    EXPECT_EQ(mapView->OpenMenu()->Height(), 20 + 20 * 12);
    EXPECT_EQ(MenuFor(*tank), (std::vector<MenuRow>{{20, 'F', 8}, {23, 'U', 6}, {22, 'M', 5}, {21, 'R', 9},
                                                    {31, 'O', 23}, {30, 'H', 2}, {29, 'P', 1}, {32, 'T', 14},
                                                    {33, 'N', 33}, {36, 'K', 16}, {37, 'A', 0}, {40, 'Z', 31},
                                                    {38, 'L', 17}}));
    // A manhandled gun of class 1 offers its fast move after its fire.
    EXPECT_EQ(MenuFor(*gun), (std::vector<MenuRow>{{31, 'O', 23}, {30, 'H', 2}, {29, 'P', 1}, {32, 'T', 14},
                                                   {33, 'N', 33}, {20, 'M', 5}, {37, 'A', 0}, {38, 'L', 17}}));
    const std::vector<MenuRow> observed = MenuFor(*observer);
    EXPECT_NE(std::find(observed.begin(), observed.end(), MenuRow{34, 'I', 13}), observed.end());
    EXPECT_EQ(mapView->OpenMenu()->HeaderPicture(), 0);

    // For a waypoint: header 6 and only the moves that change its kind.
    squad->GiveOrder(70.0f, 70.0f, kOrderMove, nullptr, true, false, false, true);
    ASSERT_EQ(squad->waypointCount, 1);
    mapView->CloseOrdersMenu();
    battle->selectedUnit = squad;
    battle->selectedWaypoint = 0;
    mapView->OpenOrdersMenu(false);
    ASSERT_NE(mapView->OpenMenu(), nullptr);
    EXPECT_EQ(mapView->OpenMenu()->HeaderPicture(), 6);
    for (const MenuRow& row : Rows())
        EXPECT_TRUE(row.order >= 20 && row.order <= 26) << row;

    // Deployment: header 5 and the set-up rows.
    battle->setupPhase = true;
    battle->selectedWaypoint = -1;
    const std::vector<MenuRow> setup = MenuFor(*squad);
    EXPECT_EQ(mapView->OpenMenu()->HeaderPicture(), 5);
    ASSERT_FALSE(setup.empty());
    EXPECT_EQ(setup.front(), (MenuRow{46, 'M', 5}));
    EXPECT_NE(std::find(setup.begin(), setup.end(), MenuRow{47, 'P', 22}), setup.end());
}

TEST_F(OrdersMenuTest, GroupMenusShowTheUnionWithTheFirstLetterWinning)
{
    Vehicle* tank = AddVehicle(kShermanType, kViewUsForce);
    Infantry* gun = AddSquad(*battle, kHeavyAntiTankGun, kViewUsForce);
    mapView->SetGroupMark(*tank, kInGroup);
    mapView->SetGroupMark(*gun, kInGroup);
    battle->groupSelected = 1;
    // Infantry that cannot run beside a vehicle that moves fast: the run
    // row comes first, with the vehicle's picture.
    std::vector<MenuRow> rows = MenuFor(*tank);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), (MenuRow{26, 'F', 8}));
    // Single rows stay out of a group's menu.
    for (const MenuRow& row : rows)
        EXPECT_TRUE(row.order != 33 && row.order != 37 && row.order != 38 && row.order != 41) << row;

    mapView->SetGroupMark(*gun, kNotInGroup);
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    mapView->SetGroupMark(*squad, kInGroup);
    rows = MenuFor(*tank);
    // The squad's fast move took "M": the vehicle's move has no row.
    EXPECT_EQ(rows.front(), (MenuRow{26, 'F', 12}));
    EXPECT_NE(std::find(rows.begin(), rows.end(), MenuRow{20, 'M', 4}), rows.end());
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const MenuRow& row) { return row.order == 22; }));
    EXPECT_EQ(mapView->OpenMenu()->MenuUnit(), tank);
}

TEST_F(OrdersMenuTest, RowsAreLimitedAndTakenOnce)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    YesNoMenu menu(*mapView);
    menu.Open(*squad, 100, 100, pane);
    EXPECT_EQ(menu.RowCount(), 2);
    menu.AddRow(kOrderYes, 5, 'Q', true);  // the same number
    menu.AddRow(kOrderMove, 5, 'Y', true);  // the same letter
    EXPECT_EQ(menu.RowCount(), 2);
    menu.AddRow(kOrderMove, 5, 0, false);
    menu.AddRow(kOrderHunt, 6, 0, false);  // no letter clashes with none
    EXPECT_EQ(menu.RowCount(), 4);
    for (int32_t i = 0; i < 120; ++i)
        menu.AddRow(1000 + i, 0, 0, false);
    EXPECT_EQ(menu.RowCount(), OrdersMenu::kMaxRows);
    EXPECT_EQ(menu.RowOrder(99), 1000 + 95);
    EXPECT_EQ(menu.ChildCount(), 2);  // counted rows make no buttons
}

TEST_F(OrdersMenuTest, MenusOpenInsideTheViewAndCloseOnASecondOpening)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    battle->selectedUnit = squad;
    struct Case {
        int32_t x, y;
        int32_t left, top;
    } const cases[] = {
        {300, 100, 220, 100},  // centred on the point, from it down
        {630, 100, 480, 100},  // the right edge
        {300, 380, 220, 390 - 260},  // the bottom edge: 12 rows and the header
        {50, 10, 0, 10},       // left of x 80
        {-20, -5, 0, 0},
    };
    for (const Case& c : cases) {
        mapView->Cursor().dragX = c.x;
        mapView->Cursor().dragY = c.y;
        mapView->OpenOrdersMenu(true);
        OrdersMenu* menu = mapView->OpenMenu();
        ASSERT_NE(menu, nullptr) << c.x;
        EXPECT_EQ(menu->GetScreenBounds().left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(menu->GetScreenBounds().top, c.top) << c.x << "," << c.y;
        EXPECT_EQ(menu->Width(), 160);
        EXPECT_TRUE(menu->IsModal());
        // The second opening closes it.
        mapView->OpenOrdersMenu(true);
        EXPECT_EQ(mapView->OpenMenu(), nullptr);
    }
    EXPECT_FALSE(gShowOrdersHint);

    // Any other menu takes the place of the open one.
    mapView->OpenOrdersMenu(true);
    Vehicle* tank = AddVehicle(kShermanType, kViewUsForce);
    mapView->OpenYesNoMenu(*tank);
    ASSERT_NE(mapView->OpenMenu(), nullptr);
    EXPECT_EQ(mapView->OpenMenu()->MenuUnit(), tank);
    EXPECT_EQ(mapView->OpenMenu()->HeaderPicture(), 2);
    // The question is asked of a vehicle only.
    mapView->CloseOrdersMenu();
    mapView->OpenYesNoMenu(*squad);
    EXPECT_EQ(mapView->OpenMenu(), nullptr);
}

TEST_F(OrdersMenuTest, NoMenuForAFacingWaypointAnUnseenUnitOrAUnitWithoutOrders)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    squad->GiveOrder(70.0f, 70.0f, kOrderFace, nullptr, true, false, false, true);
    ASSERT_EQ(squad->waypoints[0].moveKind, kMoveFace);
    battle->selectedUnit = squad;
    battle->selectedWaypoint = 0;
    mapView->OpenOrdersMenu(false);
    EXPECT_EQ(mapView->OpenMenu(), nullptr);
    // The mouse's way asks for the unit's own menu.
    mapView->OpenOrdersMenu(true);
    EXPECT_NE(mapView->OpenMenu(), nullptr);
    EXPECT_EQ(battle->selectedWaypoint, -1);
    mapView->CloseOrdersMenu();

    Infantry* enemy = AddSquad(*battle, kViewGermanSquad, kViewGermanForce);
    enemy->spotLevel = kSpotNone;
    battle->selectedUnit = enemy;
    const int beeps = backend->BeepCount();
    mapView->OpenOrdersMenu(true);
    EXPECT_EQ(mapView->OpenMenu(), nullptr);
    EXPECT_EQ(backend->BeepCount(), beeps + 1);

    // A unit that may take nothing now: the header alone.
    battle->selectedUnit = nullptr;
    mapView->OpenOrdersMenu(true);
    EXPECT_EQ(backend->BeepCount(), beeps + 2);
    Unit* mines = CreateUnitOfKind(kUnitKindFortification, kFortApMines, kViewUsForce, 2);
    mines->setupZone = 7;
    mines->x = mines->y = 50.0f;
    mines->inPlay = true;
    battle->units.Append(mines);
    battle->selectedUnit = mines;
    battle->setupPhase = true;  // fixed mines in deployment
    mapView->OpenOrdersMenu(true);
    ASSERT_NE(mapView->OpenMenu(), nullptr);
    EXPECT_EQ(mapView->OpenMenu()->RowCount(), 0);
    EXPECT_EQ(mapView->OpenMenu()->Height(), 20);
}

TEST_F(OrdersMenuTest, KeysPressTheirRowAndAnUnknownKeyBeepsAndCloses)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    battle->selectedUnit = squad;
    controller->SetBattle(battle);
    // "f" presses "F" (run): the menu goes and plotting starts.
    TypeKey(*backend, *app, 'f');
    EXPECT_EQ(mapView->OpenMenu(), nullptr);
    EXPECT_EQ(controller->screenMode, kScreenModePlotMove);
    EXPECT_EQ(mapView->pendingMoveOrder, kOrderRun);

    controller->SetScreenMode(kScreenModeOrders);
    const int beeps = backend->BeepCount();
    TypeKey(*backend, *app, 'q');
    EXPECT_EQ(mapView->OpenMenu(), nullptr);
    EXPECT_EQ(backend->BeepCount(), beeps + 1);
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
}

TEST_F(OrdersMenuTest, AClickedRowCarriesOutItsOrderAndTheMenuGoes)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    battle->selectedUnit = squad;
    controller->SetBattle(battle);
    mapView->Cursor().dragX = 300;
    mapView->Cursor().dragY = 50;
    mapView->OpenOrdersMenu(true);
    OrdersMenuRow* row = mapView->OpenMenu()->RowOf(kOrderPause);
    ASSERT_NE(row, nullptr);
    const Rect bounds = row->GetScreenBounds();
    for (platform::MessageKind kind : {platform::MessageKind::kLeftDown, platform::MessageKind::kLeftUp}) {
        platform::Message m;
        m.kind = kind;
        m.position = {bounds.left + 10, bounds.top + 10};
        backend->Post(m);
    }
    while (backend->QueuedMessages() > 0)
        app->MainLoopStep();
    app->MainLoopStep();
    EXPECT_EQ(mapView->OpenMenu(), nullptr);
    EXPECT_EQ(squad->pauseCount, 1);
}

TEST_F(OrdersMenuTest, AGroupOrderGoesToAMemberThatCanTakeIt)
{
    Vehicle* tank = AddVehicle(kShermanType, kViewUsForce);
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    Infantry* gun = AddSquad(*battle, kHeavyAntiTankGun, kViewUsForce);
    mapView->SetGroupMark(*tank, kInGroup);
    mapView->SetGroupMark(*squad, kInGroup);
    mapView->SetGroupMark(*gun, kInGroup);
    battle->groupSelected = 1;
    struct Case {
        int32_t order;
        Unit* selected;  // after the choice; null: the order was dropped
    } const cases[] = {
        // The vehicle's fast move goes to the last infantry that moves fast.
        {kOrderMoveFast, gun},
        // Run: to the last member that runs, then again to the last infantry
        // that moves fast.
        {kOrderRun, gun},
        {kOrderHunt, tank},
        // Nobody directs artillery.
        {kOrderObserverTarget, nullptr},
    };
    for (const Case& c : cases) {
        controller->SetScreenMode(kScreenModeOrders);
        battle->groupOrderPending = false;
        battle->selectedUnit = tank;
        mapView->OpenOrdersMenu(true);
        ASSERT_NE(mapView->OpenMenu(), nullptr);
        mapView->ChooseOrdersMenuRow(c.order);
        EXPECT_EQ(mapView->OpenMenu(), nullptr);
        if (c.selected == nullptr) {
            EXPECT_EQ(battle->selectedUnit, tank) << c.order;
            EXPECT_FALSE(battle->groupOrderPending) << c.order;
            EXPECT_EQ(controller->screenMode, kScreenModeOrders) << c.order;
            continue;
        }
        EXPECT_EQ(battle->selectedUnit, c.selected) << c.order;
        EXPECT_TRUE(battle->groupOrderPending) << c.order;
        EXPECT_EQ(battle->groupOrder, c.order);
        EXPECT_EQ(controller->screenMode, kScreenModePlotMove) << c.order;
    }
}

TEST_F(OrdersMenuTest, TheQuestionsSetTheMainGunAndTheFloor)
{
    Vehicle* tank = AddVehicle(kShermanType, kViewUsForce);
    for (const auto& [order, flag] : {std::pair{kOrderYes, true}, std::pair{kOrderNo, false}}) {
        tank->useMainGun = !flag;
        mapView->OpenYesNoMenu(*tank);
        mapView->ChooseOrdersMenuRow(order);
        EXPECT_EQ(tank->useMainGun, flag);
        EXPECT_EQ(mapView->OpenMenu(), nullptr);
    }

    battle->setupPhase = true;
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    battle->selectedUnit = squad;
    mapView->OpenFloorChoiceMenu(*tank);
    EXPECT_EQ(mapView->OpenMenu(), nullptr);
    mapView->OpenFloorChoiceMenu(*squad);
    ASSERT_NE(mapView->OpenMenu(), nullptr);
    EXPECT_EQ(mapView->OpenMenu()->HeaderPicture(), 3);
    EXPECT_EQ(mapView->OpenMenu()->RowOrder(0), kOrderUpperFloor);
    mapView->ChooseOrdersMenuRow(kOrderUpperFloor);
    EXPECT_EQ(squad->heightAboveGround, 1.0f);
    // In deployment the facing step follows.
    EXPECT_EQ(controller->screenMode, kScreenModeSetupFace);
}

TEST_F(OrdersMenuTest, AForgottenUnitTakesItsMenuAlong)
{
    Infantry* squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    battle->selectedUnit = squad;
    mapView->OpenOrdersMenu(true);
    mapView->SetHoveredUnit(squad);
    mapView->ForgetUnit(*squad);
    EXPECT_EQ(mapView->OpenMenu(), nullptr);
    EXPECT_EQ(mapView->HoveredUnit(), nullptr);
}

}  // namespace
}  // namespace viewtest
