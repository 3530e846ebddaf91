#include "view/battle_map_view.h"

#include "battle/battle.h"
#include "foundation/base_object.h"
#include "game/controller_services.h"
#include "shell/application.h"
#include "units/unit.h"
#include "view/battle_view_pane.h"

namespace {

// The strip below the view.
constexpr int32_t kStripHeight = 90;

}  // namespace

BattleMapView::BattleMapView(Battle& battle, BattleMap& map) : battle_(battle), map_(map) {}

BattleMapView::~BattleMapView()
{
    CloseInfoSheet();
    DestroyBattleView();
}

void BattleMapView::CreateBattleView()
{
    if (viewPane_ != nullptr || gApplication == nullptr)
        return;
    viewPane_ = new BattleViewPane(*this);
    viewPane_->Init(nullptr, 0, 0, gApplication->ScreenWidth(), gApplication->ScreenHeight() - kStripHeight);
    // The idle step runs on every pass of the main loop.
    viewPane_->SetTimerInterval(0);
    // Each battle of an operation starts looking at the player's own force.
    if (gOperation != nullptr && gScenarioEditor == nullptr) {
        const int32_t local = battle_.LocalSide() == 1 ? 1 : 0;
        LockCameraOnUnit(battle_.FirstUnitOfSide(local));
    }
}

void BattleMapView::DestroyBattleView()
{
    chatLine_ = nullptr;
    DeleteAndNull(viewPane_);
}

void BattleMapView::ShowBattleView(bool show)
{
    if (viewPane_ != nullptr)
        viewPane_->SetVisible(show);
}
