// The orders menus as the battle screen shows them, with the game's
// pictures, compared exactly with checked-in images (GAME_UPDATE_GOLDEN=1
// rewrites them).
#include "render/golden.h"
#include "view/orders_test_support.h"

namespace viewtest {
namespace {

class OrdersMenuGolden : public OrdersTest {
protected:
    void SetUp() override
    {
        // Comes before the base SetUp, whereas LoadOrderPictures has to wait until after it, since
        // it needs the battle.
        WithPictures();
        OrdersTest::SetUp();
        battle->LoadOrderPictures();
        squad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
        battle->selectedUnit = squad;
        mapView->Cursor().dragX = 200;
        mapView->Cursor().dragY = 40;
        mapView->Cursor().screenX = 200;
        mapView->Cursor().screenY = 40;
    }
    // Needs an open menu. Draws one frame, compares just the menu's area of the screen with the
    // named image, then closes the menu so that the next one opens afresh.
    void Shows(const char* name)
    {
        ASSERT_NE(mapView->OpenMenu(), nullptr);
        app->DrawFrame();
        CompareWithGolden(ScreenArea(*backend, mapView->OpenMenu()->GetScreenBounds()), name, "view");
        mapView->CloseOrdersMenu();
    }

    Infantry* squad = nullptr;
};

TEST_F(OrdersMenuGolden, EachMenuWithItsHeaderRowsLettersAndMarkers)
{
    mapView->OpenOrdersMenu(true);
    // The pointer over the pause row lights its marker.
    const Rect row = mapView->OpenMenu()->RowOf(kOrderPause)->GetScreenBounds();
    platform::Message move;
    move.kind = platform::MessageKind::kMouseMove;
    move.position = {row.left + 30, row.top + 8};
    backend->Post(move);
    // The posted move takes effect only once the loop handles it; without this step the marker
    // would stay unlit in the picture.
    app->MainLoopStep();
    Shows("orders_menu_squad");

    squad->GiveOrder(70.0f, 70.0f, kOrderMove, nullptr, true, false, false, true);
    // Selects the waypoint of the order just given; it is set back to -1 afterwards so that the
    // later menus open without one.
    battle->selectedWaypoint = 0;
    mapView->OpenOrdersMenu(false);
    Shows("orders_menu_waypoint");
    battle->selectedWaypoint = -1;

    Vehicle* tank = AddVehicle(kShermanType, kViewUsForce);
    mapView->OpenYesNoMenu(*tank);
    Shows("orders_menu_main_gun");
    mapView->OpenFloorChoiceMenu(*squad);
    Shows("orders_menu_floor");
    battle->setupPhase = true;
    // The squad was selected until now, so the deployment menu needs this switch to be the tank's.
    battle->selectedUnit = tank;
    mapView->OpenOrdersMenu(true);
    Shows("orders_menu_deployment");
}

}  // namespace
}  // namespace viewtest
