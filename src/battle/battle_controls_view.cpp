/*
 * Keeps the one view object the battle controls talk to, never null because a do-nothing default
 * stands in.
 */
#include "battle/battle_controls_view.h"

namespace {

BattleControlsView gDefaultControlsView;
BattleControlsView* gControlsView = &gDefaultControlsView;

}  // namespace

BattleControlsView& GetBattleControlsView()
{
    return *gControlsView;
}

void SetBattleControlsView(BattleControlsView* view)
{
    gControlsView = view != nullptr ? view : &gDefaultControlsView;
}
