// The lines and labels the battle's map and units draw through the current
// battle's view.
#include "view/game_battle_view.h"

void GameBattleView::SelectLineStyle(int32_t style)
{
    if (BattleMapView* view = Current())
        view->SelectLineStyle(style);
}

void GameBattleView::DrawGroundLine(bool textured, bool wide, float x1, float y1, float z1, float x2, float y2,
                                    float z2)
{
    if (BattleMapView* view = Current())
        view->DrawGroundLine(textured, wide, x1, y1, z1, x2, y2, z2);
}

void GameBattleView::DrawAnchoredLabel(float x, float y, float z, const PString* first, int32_t firstKind,
                                       const PString* second, int32_t secondKind)
{
    if (BattleMapView* view = Current())
        view->DrawAnchoredLabel(x, y, z, first, firstKind, second, secondKind);
}
