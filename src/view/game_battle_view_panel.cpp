// The game's view: the battle panel, the key help, the banner's messages and
// the chat line.
#include "battle/battle.h"
#include "shell/application.h"
#include "view/battle_panel.h"
#include "view/battle_strip.h"
#include "view/game_battle_view.h"

namespace {

// Finds the panel through the battle's screen record. The result is null for a null battle, for a
// battle without a panel, and for a pane of another type, so callers need only one test.
BattlePanel* PanelOf(Battle* battle)
{
    return battle != nullptr ? dynamic_cast<BattlePanel*>(BattleScreenOf(*battle).battlePanel) : nullptr;
}

}  // namespace

Pane* GameBattleView::BuildPanel(Battle& battle, Pane& centre)
{
    // The panel is not remembered here. PanelOf finds it later through the battle's screen record,
    // so the redraw, balance and icon calls do nothing until it has been entered there.
    auto* panel = new BattlePanel(battle);
    panel->Init(&centre);
    return panel;
}

void GameBattleView::RedrawBattlePanel(Battle& battle)
{
    if (BattlePanel* panel = PanelOf(&battle))
        panel->Invalidate();
}

void GameBattleView::ShowVictoryBalance(Battle& battle, float german, float allied)
{
    if (BattlePanel* panel = PanelOf(&battle))
        panel->ShowVictoryBalance(german, allied);
}

void GameBattleView::LoadUnitIcons(Battle& battle)
{
    if (BattlePanel* panel = PanelOf(&battle))
        panel->LoadUnitIcons();
}

Pane* GameBattleView::OpenKeyHelpOverlay()
{
    BattleMapView* view = Current();
    return view != nullptr ? view->OpenKeyHelpOverlay() : nullptr;
}

void GameBattleView::CloseKeyHelpOverlay()
{
    if (BattleMapView* view = Current())
        view->CloseKeyHelpOverlay();
}

void GameBattleView::ShowViewMessage(Battle& battle, const PString& text)
{
    // Goes to the given battle's view, which need not be the current one. The tick of the last
    // frame goes along with the text, or 0 when no application runs.
    if (BattleMapView* view = For(battle))
        view->ShowViewMessage(text, gApplication != nullptr ? gApplication->LastFrameTick() : 0);
}

bool GameBattleView::HasChatLine()
{
    BattleMapView* view = Current();
    return view != nullptr && view->GetChatLine() != nullptr;
}

void GameBattleView::ShowChatLine()
{
    if (BattleMapView* view = Current())
        view->ShowChatLine();
}
