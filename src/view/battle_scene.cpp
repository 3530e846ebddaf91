// The 3D battle scene of one frame.
#include "view/battle_map_view.h"

void BattleMapView::DrawBattleScene() {}
