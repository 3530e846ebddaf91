#include <gtest/gtest.h>

#include "map/battle_map.h"
#include "mapgen/random_map.h"

TEST(RandomMap, LaterPhasesKeepTheMapsSize)
{
    BattleMap map;
    const int32_t width = map.Width();
    RandomMapContext context;
    PlaceFields(map, context);
    PlaceWallsAndHedges(map, context);
    PlaceWaterAndMarsh(map, context);
    PlaceBrushAndRough(map, context);
    PlaceTrees(map, context);
    EXPECT_EQ(map.Width(), width);
}
