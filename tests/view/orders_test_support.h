#pragma once
// A battle in its orders phase with the game's view, a plain pane for the
// view's own, and a few of the database's units to give orders to.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "battle/battle.h"
#include "controller/game_controller.h"
#include "map/battle_map.h"
#include "shell/application.h"
#include "units/fortification.h"
#include "units/unit_enums.h"
#include "units/unit_factory.h"
#include "units/unit_orders.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_map_view.h"
#include "view/orders_menu.h"
#include "view/view_test_support.h"

namespace viewtest {

inline constexpr int32_t kShermanType = 9;
inline constexpr int32_t kViewHalfTrack = 0;  // carries 5, two places
inline constexpr int32_t kHeavyAntiTankGun = 19;  // 3-inch gun: mobility class 1, manhandled

struct MenuRow {
    int32_t order;
    char letter;
    int32_t picture;
    bool operator==(const MenuRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const MenuRow& row)
{
    return out << "{" << row.order << ", '" << (row.letter != 0 ? row.letter : '-') << "', " << row.picture << "}";
}

class OrdersTest : public ViewScreenTest {
protected:
    void SetUp() override
    {
        ViewScreenTest::SetUp();
        Start();
        controller->localSide = 1;
        battle = &NewBattle();
        battle->setupPhase = false;
        PrepareMap();
        mapView = view.For(*battle);
        pane = new Pane;
        pane->Init(nullptr, 0, 0, 640, 390);
        mapView->SetViewPane(pane);
    }
    void TearDown() override
    {
        mapView->CloseOrdersMenu();
        ViewScreenTest::TearDown();
    }
    // Before the view of the map is made.
    virtual void PrepareMap() {}
    Vehicle* AddVehicle(int32_t type, int32_t force)
    {
        auto* unit = dynamic_cast<Vehicle*>(CreateUnitOfKind(kUnitKindVehicle, type, force, 2));
        unit->x = unit->y = 80.0f;
        unit->inPlay = true;
        battle->units.Append(unit);
        return unit;
    }
    // The rows of the open menu, created as buttons, in order.
    std::vector<MenuRow> Rows() const
    {
        std::vector<MenuRow> rows;
        OrdersMenu* menu = mapView->OpenMenu();
        if (menu == nullptr)
            return rows;
        for (int32_t i = 0; i < menu->RowCount(); ++i) {
            OrdersMenuRow* row = menu->RowOf(menu->RowOrder(i));
            rows.push_back({menu->RowOrder(i), static_cast<char>(menu->RowLetter(i)),
                            row != nullptr ? row->LabelPicture() : -1});
        }
        return rows;
    }
    std::vector<MenuRow> MenuFor(Unit& unit)
    {
        mapView->CloseOrdersMenu();
        battle->selectedUnit = &unit;
        mapView->OpenOrdersMenu(false);
        return Rows();
    }

    Battle* battle = nullptr;
    BattleMapView* mapView = nullptr;
    Pane* pane = nullptr;
};

}  // namespace viewtest
