#include "view/battle_map_view.h"

#include "battle/battle.h"
#include "battle/operation.h"
#include "foundation/base_object.h"
#include "game/game_session.h"
#include "shell/application.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "view/battle_view_pane.h"

namespace {

// The strip below the view.
constexpr int32_t kStripHeight = 90;

}  // namespace

BattleMapView::BattleMapView(Battle& battle, BattleMap& map) : battle_(battle), map_(map) {}

BattleMapView::~BattleMapView()
{
    CloseKeyHelpOverlay();
    CloseInfoSheet();
    DestroyBattleView();
}

void BattleMapView::CreateBattleView()
{
    if (viewPane_ != nullptr || gApplication == nullptr)
        return;
    auto* pane = new BattleViewPane(*this);
    pane->Init(nullptr, 0, 0, gApplication->ScreenWidth(), gApplication->ScreenHeight() - kStripHeight);
    // The idle step runs on every pass of the main loop.
    pane->SetTimerInterval(0);
    viewPane_ = pane;
    ownsViewPane_ = true;
    LoadViewTextures();
    const GameSession* session = battle_.Session();
    if (session != nullptr && session->linkType == kLinkNetwork)
        CreateChatLine(*pane);
    const bool editor = GetUnitServices().EditorOpen();
    // Each side's first look may turn its camera to its force.
    openingPending_[0] = openingPending_[1] = !editor;
    // Each battle of an operation starts looking at the player's own force.
    if (battle_.operation != nullptr && !editor) {
        const int32_t local = battle_.LocalSide() == 1 ? 1 : 0;
        LockCameraOnUnit(battle_.FirstUnitOfSide(local));
    }
}

void BattleMapView::DestroyBattleView()
{
    ForgetMenuInViewPane();
    chatLine_ = nullptr;
    if (ownsViewPane_)
        DeleteAndNull(viewPane_);
    viewPane_ = nullptr;
    ownsViewPane_ = false;
}

void BattleMapView::ViewPaneDeleted(Pane& pane)
{
    if (viewPane_ != &pane)
        return;
    ForgetMenuInViewPane();
    viewPane_ = nullptr;
    ownsViewPane_ = false;
    chatLine_ = nullptr;
}

void BattleMapView::SetViewPane(Pane* pane)
{
    if (pane == viewPane_)
        return;
    DestroyBattleView();
    viewPane_ = pane;
}

void BattleMapView::ShowBattleView(bool show)
{
    if (viewPane_ != nullptr)
        viewPane_->SetVisible(show);
}
