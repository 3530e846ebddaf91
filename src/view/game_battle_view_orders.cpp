// The orders menus and order execution of the current battle's map, as the
// battle and the units reach them.
#include "units/unit.h"
#include "view/battle_map_view.h"
#include "view/game_battle_view.h"
#include "view/orders_menu.h"

bool GameBattleView::HasOpenOrdersMenu()
{
    // Without a current view the answer is simply that no menu is open.
    BattleMapView* view = Current();
    return view != nullptr && view->OpenMenu() != nullptr;
}

void GameBattleView::OpenOrdersMenu(Unit& unit)
{
    (void)unit;
    // The keys' way: a selected waypoint keeps its menu.
    if (BattleMapView* view = Current())
        view->OpenOrdersMenu(false);
}

void GameBattleView::ChooseOrdersMenuRow(int32_t command)
{
    if (BattleMapView* view = Current())
        view->ChooseOrdersMenuRow(command);
}

void GameBattleView::DeleteOrdersMenu()
{
    if (BattleMapView* view = Current())
        view->CloseOrdersMenu();
}

void GameBattleView::SendKeyToOrdersMenu(uint8_t key)
{
    if (BattleMapView* view = Current())
        view->SendKeyToOrdersMenu(key);
}

void GameBattleView::ClearPendingSmokeTarget()
{
    // Only the flag is dropped; a menu that is open stays open.
    if (BattleMapView* view = Current())
        view->pendingSmokeTarget = false;
}

bool GameBattleView::HasGroupMark(const Unit& unit)
{
    // With no current view, no unit counts as marked.
    BattleMapView* view = Current();
    return view != nullptr && view->HasGroupMark(unit);
}

void GameBattleView::AskMainGunUse(Unit& vehicle)
{
    // The question is put as a yes/no menu on the map view. Nothing is returned, so the caller
    // cannot wait here for the answer.
    if (BattleMapView* view = Current())
        view->OpenYesNoMenu(vehicle);
}

void GameBattleView::ExecuteUnitOrder(int32_t order, int32_t forWaypoint)
{
    // The interface passes a number; any value but 0, -1 included, means the order is for a
    // waypoint.
    if (BattleMapView* view = Current())
        view->ExecuteUnitOrder(order, forWaypoint != 0);
}

void GameBattleView::OpenFloorChoiceMenu(Unit& unit)
{
    // The unit is passed through, unlike in OpenOrdersMenu, which ignores its argument.
    if (BattleMapView* view = Current())
        view->OpenFloorChoiceMenu(unit);
}
