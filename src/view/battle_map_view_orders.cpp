// Orders given from the view: the menus, the command modes and the lines
// that follow the cursor while an order is being given.
#include "units/unit.h"
#include "view/battle_map_view.h"

void BattleMapView::OpenOrdersMenu(bool keepWaypoint) { (void)keepWaypoint; }

void BattleMapView::OpenYesNoMenu(Unit& vehicle) { (void)vehicle; }

void BattleMapView::OpenFloorChoiceMenu(Unit& infantry) { (void)infantry; }

void BattleMapView::ExecuteUnitOrder(int32_t order, bool forWaypoint) { (void)order, (void)forWaypoint; }

void BattleMapView::BeginCommandMode(int32_t mode) { (void)mode; }

void BattleMapView::PlotWaypointAtCursor(bool finish) { (void)finish; }

void BattleMapView::FinishTargeting() {}

void BattleMapView::ApplySetupPointAtCursor(bool placement) { (void)placement; }

void BattleMapView::MarkNearestObjective() {}

void BattleMapView::DrawAimingLine(bool targeting) { (void)targeting; }

void BattleMapView::DrawMoveLine(bool plotting) { (void)plotting; }

void BattleMapView::DrawSetupLine(bool placement) { (void)placement; }
