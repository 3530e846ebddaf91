#include "map/fine_grid.h"

#include <gtest/gtest.h>

#include "fixture_maps.h"
#include "foundation/random.h"

TEST(FineGridGolden, Village)
{
    FakeMapServices services;
    SetRandomSeed(7);
    BattleMap map;
    ASSERT_TRUE(map.LoadPaint(VillagePaint()));
    ExpectMatchesGolden("village_fine.txt", DumpFineGrid(map));
}

TEST(FineGridGolden, Relief)
{
    FakeMapServices services;
    SetRandomSeed(7);
    BattleMap map;
    ASSERT_TRUE(map.LoadPaint(ReliefPaint()));
    ExpectMatchesGolden("relief_fine.txt", DumpFineGrid(map));
}
