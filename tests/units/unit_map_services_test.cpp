#include <vector>

#include "map/map_changes.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"

// The map asks the units about themselves through the unit services: the
// sight cache numbers the pairs of the current unit list, and artillery
// reference points are fortifications of a kind.
using UnitMapServicesTest = UnitFixture;

TEST_F(UnitMapServicesTest, SightCacheWithRealUnits)
{
    PaintBuilder b(8, 8);
    b.AllLevels(2);
    BattleMap& map = UseMap(b);
    ASSERT_TRUE(map.LosCacheEnabled());
    auto* a = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, 3, 0, 3)));
    auto* c = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, 185, 6, 3)));
    a->SetPosition(20.0f, 20.0f);
    c->SetPosition(120.0f, 60.0f);
    EXPECT_EQ(services.UnitCount(), 2);
    EXPECT_EQ(services.UnitIndex(c), 1);
    EXPECT_EQ(services.UnitAt(1), c);
    EXPECT_EQ(services.UnitSide(*c), SideByte::kGerman);

    services.tick = 10;
    bool clear = false;
    EXPECT_FALSE(map.LookupLos(a, c, clear));
    EXPECT_TRUE(a->TraceSightToUnit(c, nullptr));
    ASSERT_TRUE(map.LookupLos(a, c, clear));
    EXPECT_TRUE(clear);
    // A unit that moved since the pair was stored is traced afresh.
    c->lastMovingTick = 20;
    EXPECT_FALSE(map.LookupLos(c, a, clear));

    // The look-up asks its four facts in one call; they are the single
    // answers, for a unit out of the list and none too.
    TestUnit outside(kUnitKindInfantry);
    outside.lastMovingTick = 7;
    MapServices& asked = services;
    const Unit* const units[] = {a, c, &outside, nullptr};
    for (const Unit* p : units) {
        for (const Unit* q : units) {
            const MapServices::UnitPairFacts facts = asked.UnitPair(p, q);
            EXPECT_EQ(facts.indexA, services.UnitIndex(p));
            EXPECT_EQ(facts.indexB, services.UnitIndex(q));
            EXPECT_EQ(facts.lastMovingA, services.UnitLastMovingTick(p));
            EXPECT_EQ(facts.lastMovingB, services.UnitLastMovingTick(q));
        }
    }
    EXPECT_EQ(asked.UnitPair(c, &outside).indexB, -1);
    EXPECT_EQ(asked.UnitPair(c, a).lastMovingA, 20);
}

// The places of the units of a large battle, as the list's own search gives
// them, while the list changes under the questions.
TEST_F(UnitMapServicesTest, PlacesOfManyUnitsFollowTheList)
{
    std::vector<Unit*> all;
    for (int k = 0; k < 1500; ++k)
        all.push_back(Add(new TestUnit(k % 3 == 0 ? kUnitKindVehicle : kUnitKindInfantry)));
    TestUnit outside(kUnitKindInfantry);
    HandleList& list = operation.units;
    MapServices& asked = services;
    auto check = [&](const char* what) {
        for (Unit* unit : all) {
            const int32_t expected = list.IndexOf(unit);
            ASSERT_EQ(asked.UnitPair(unit, &outside).indexA, expected) << what;
            ASSERT_EQ(asked.UnitPair(&outside, unit).indexB, expected) << what;
            ASSERT_EQ(services.UnitIndex(unit), expected) << what;
        }
        ASSERT_EQ(services.UnitIndex(&outside), -1) << what;
    };
    check("as made");
    // Removing fills a place with the last unit; a unit taken out is in no
    // place.
    for (int k = 0; k < 200; ++k)
        list.RemoveAt((k * 37) % list.Count(), false);
    check("after removals");
    list.Append(all[5]);
    list.Append(all[5]);  // twice: its first place counts
    check("after additions");
}

TEST_F(UnitMapServicesTest, ArtilleryReferencePointsAreFortificationsOfTheirSide)
{
    PaintBuilder b(8, 8);
    b.AllLevels(2);
    UseMap(b);
    auto* marker = Add(new TestUnit(kUnitKindFortification));
    marker->typeIndex = 2;
    marker->side = SideByte::kGerman;
    marker->x = 50.0f;
    marker->y = 50.0f;
    auto* other = Add(new TestUnit(kUnitKindFortification));
    other->typeIndex = 1;
    other->x = 52.0f;
    other->y = 50.0f;
    Unit* found = nullptr;
    EXPECT_TRUE(FindArtilleryReferencePoint(60.0f, 60.0f, SideByte::kGerman, found));
    EXPECT_EQ(found, marker);
    EXPECT_FALSE(FindArtilleryReferencePoint(60.0f, 60.0f, SideByte::kAllied, found));
    EXPECT_FALSE(FindArtilleryReferencePoint(80.0f, 50.0f, SideByte::kGerman, found));

    // An observer aiming at its own reference point takes a quarter of its
    // aim time and fires at the marker.
    auto* observer = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, 168, 6, 3)));
    observer->areaFire = true;
    observer->areaX = 55.0f;
    observer->areaY = 45.0f;
    observer->RecomputeAimTime();
    EXPECT_FLOAT_EQ(observer->aimTime, observer->AimTime(false, false) * 0.25f);
    EXPECT_EQ(observer->firePointX, 50.0f);
    EXPECT_EQ(observer->firePointY, 50.0f);
}

TEST_F(UnitMapServicesTest, ReferencePointsFollowTheListAndTheMarkers)
{
    PaintBuilder b(8, 8);
    b.AllLevels(2);
    UseMap(b);
    auto marker = [&](float px, float py) {
        auto* unit = Add(new TestUnit(kUnitKindFortification));
        unit->typeIndex = 2;
        unit->side = SideByte::kGerman;
        unit->x = px;
        unit->y = py;
        return unit;
    };
    // A unit of another kind carrying the marker's type is no marker.
    auto* squad = Add(new TestUnit(kUnitKindInfantry));
    squad->typeIndex = 2;
    squad->side = SideByte::kGerman;
    squad->x = 50.0f;
    squad->y = 50.0f;
    Unit* found = nullptr;
    EXPECT_FALSE(FindArtilleryReferencePoint(50.0f, 50.0f, SideByte::kGerman, found));

    // Joining the list after a question, a marker is found; of two near the
    // point the first in the list answers.
    auto* first = marker(60.0f, 50.0f);
    auto* second = marker(50.0f, 55.0f);
    ASSERT_TRUE(FindArtilleryReferencePoint(50.0f, 50.0f, SideByte::kGerman, found));
    EXPECT_EQ(found, first);

    // What a marker is and where it stands are read at each question.
    first->typeIndex = 1;
    ASSERT_TRUE(FindArtilleryReferencePoint(50.0f, 50.0f, SideByte::kGerman, found));
    EXPECT_EQ(found, second);
    second->x = 80.0f;
    EXPECT_FALSE(FindArtilleryReferencePoint(50.0f, 50.0f, SideByte::kGerman, found));
    first->typeIndex = 2;
    second->side = SideByte::kAllied;
    second->x = 50.0f;
    ASSERT_TRUE(FindArtilleryReferencePoint(50.0f, 50.0f, SideByte::kAllied, found));
    EXPECT_EQ(found, second);

    // Leaving the list, a marker is no longer found; a fortification that
    // becomes one after the list was last looked at is.
    operation.units.Remove(first, false);
    EXPECT_FALSE(FindArtilleryReferencePoint(50.0f, 50.0f, SideByte::kGerman, found));
    auto* late = marker(45.0f, 50.0f);
    late->typeIndex = 1;
    EXPECT_FALSE(FindArtilleryReferencePoint(50.0f, 50.0f, SideByte::kGerman, found));
    late->typeIndex = 2;
    ASSERT_TRUE(FindArtilleryReferencePoint(50.0f, 50.0f, SideByte::kGerman, found));
    EXPECT_EQ(found, late);
}
