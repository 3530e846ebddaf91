#include <cmath>
#include <limits>
#include <vector>

#include "unit_test_support.h"
#include "units/unit_neighbourhood.h"

class NeighbourhoodTest : public UnitFixture {
protected:
    TestUnit* Piece(float px, float py)
    {
        auto* unit = Add(new TestUnit(kUnitKindInfantry));
        unit->x = px;
        unit->y = py;
        return unit;
    }
    HandleList& Units() { return *GetUnitServices().CurrentUnitList(); }

    // The units a search of the point visits that stand within reach, in
    // the order visited.
    std::vector<Unit*> Within(float px, float py, float reach)
    {
        std::vector<Unit*> found;
        ForEachUnitNear(Units(), px, py, reach, [&](Unit* unit) {
            if (std::fabs(unit->x - px) <= reach && std::fabs(unit->y - py) <= reach)
                found.push_back(unit);
            return false;
        });
        return found;
    }
};

// A search through the neighbourhood finds, in list order, the units that
// a walk of the whole list finds: about cell borders, at negative
// coordinates, and for units standing where no cell is.
TEST_F(NeighbourhoodTest, FindsWhatTheWholeListFinds)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float spots[][2] = {{31.9f, 31.9f}, {32.0f, 32.0f}, {40.0f, 20.0f}, {-0.5f, 0.5f}, {-32.0f, -1.0f},
                              {63.99f, 64.0f}, {50.0f, 50.0f}, {45.0f, 45.0f}, {1.0e7f, 40.0f}, {40.0f, inf},
                              {nan, 40.0f},    {200.0f, 200.0f}};
    for (const auto& spot : spots)
        Piece(spot[0], spot[1]);
    // Listed after units of other cells that a search meets later.
    Piece(33.0f, 33.0f);
    Piece(35.0f, 30.0f);
    Piece(30.0f, 35.0f);
    const float points[][2] = {{32.0f, 32.0f}, {0.0f, 0.0f},   {-16.0f, 0.0f}, {48.0f, 48.0f},
                               {63.0f, 63.0f}, {200.0f, 190.0f}, {1.0e7f, 40.0f}, {nan, 40.0f}};
    for (float reach : {8.0f, 10.0f, 15.0f}) {
        for (const auto& point : points) {
            SCOPED_TRACE(testing::Message() << "reach " << reach << " at " << point[0] << ", " << point[1]);
            const std::vector<Unit*> whole = Within(point[0], point[1], reach);
            UnitNeighbourhood near(Units());
            EXPECT_EQ(Within(point[0], point[1], reach), whole);
        }
    }
}

// Made before a unit joined the list, the neighbourhood no longer serves:
// the newcomer is found all the same.
TEST_F(NeighbourhoodTest, AChangedListIsWalkedWhole)
{
    TestUnit* first = Piece(10.0f, 10.0f);
    UnitNeighbourhood near(Units());
    TestUnit* second = Piece(12.0f, 12.0f);
    EXPECT_EQ(Within(11.0f, 11.0f, 5.0f), (std::vector<Unit*>{first, second}));
}
