#include "map/battle_map.h"
#include "mapgen/random_map.h"

void PlaceFields(BattleMap&, const RandomMapContext&) {}
void PlaceWallsAndHedges(BattleMap&, const RandomMapContext&) {}
void PlaceWaterAndMarsh(BattleMap&, const RandomMapContext&) {}
void PlaceBrushAndRough(BattleMap&, const RandomMapContext&) {}
void PlaceTrees(BattleMap&, const RandomMapContext&) {}
