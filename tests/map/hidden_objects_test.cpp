/*
 * Checks how UpdateHiddenGroundObjects uncovers foxholes: because one is seen, because a spotted
 * unit stands in it, or all of them at once. A fake set of battle services answers what the update
 * asks and keeps the events it records. Each fixture test sets those answers, runs the update,
 * then reads the holes' revealed flags and the recorded events.
 */
#include <map>

#include "map/ground_object.h"
#include "map/map_changes.h"
#include "recording_services.h"

namespace {

// The battle's answers about who sees which foxhole and who is spotted.
class RevealServices : public RecordingServices, public FoxholeWatch {
public:
    // Registers this object as the foxhole watch for as long as it lives; the destructor clears
    // the pointer so that no later test calls into a destroyed object.
    RevealServices() { SetFoxholeWatch(this); }
    ~RevealServices() override { SetFoxholeWatch(nullptr); }

    bool FoxholeSeen(const GroundObject& object) override
    {
        ++seenAsked;
        // Only the presence of the key counts, so an entry stored as false would still read as
        // seen. The spotted map works the same way.
        return seen.count(object.x) != 0;
    }
    bool UnitSpottedByEnemy(const Unit& unit) override { return spotted.count(&unit) != 0; }
    MapPoint UnitPosition(const Unit* unit) override
    {
        auto it = positions.find(unit);
        return it != positions.end() ? it->second : MapPoint{};
    }

    std::map<float, bool> seen;  // by the object's x
    std::map<const Unit*, bool> spotted;
    std::map<const Unit*, MapPoint> positions;
    int32_t seenAsked = 0;
};

class HiddenObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map_ = LoadMap(PaintBuilder(10, 10).Take());
        // The holes must be added during setup to count as foxholes; the phase is switched back
        // afterwards because the tests expect reveals to be recorded.
        services.setupPhase = true;
        for (float x : {30.0f, 60.0f, 90.0f}) {
            MapEvent hole;
            hole.kind = kMapEventGroundObject;
            hole.x = x;
            hole.y = 50.0f;
            hole.size = 4.0f;
            hole.changesTerrain = 1;
            map_->AddGroundObject(hole);
        }
        services.setupPhase = false;
    }
    GroundObject& Hole(int32_t i) { return *map_->TerrainObjects().GetAs<GroundObject>(i); }

    RevealServices services;
    std::unique_ptr<BattleMap> map_;
};

TEST_F(HiddenObjectsTest, SeenFoxholesAreRevealedAndRecorded)
{
    ASSERT_EQ(Hole(0).foxhole, 1);
    services.seen[60.0f] = true;
    UpdateHiddenGroundObjects(*map_, false);
    EXPECT_EQ(Hole(0).revealed, 0);
    EXPECT_EQ(Hole(1).revealed, 1);
    EXPECT_EQ(Hole(2).revealed, 0);
    const std::vector<MapEvent> reveals = services.OfKind(kMapEventGroundObjectReveal);
    ASSERT_EQ(reveals.size(), 1u);
    EXPECT_EQ(reveals[0].x, 60.0f);
    EXPECT_EQ(reveals[0].y, 50.0f);
    // A revealed foxhole is not asked about again.
    services.seenAsked = 0;
    UpdateHiddenGroundObjects(*map_, false);
    EXPECT_EQ(services.seenAsked, 2);
}

TEST_F(HiddenObjectsTest, ASpottedUnitGivesAwayTheHoleItStandsIn)
{
    services.units.resize(2);
    Unit* inHole = services.UnitAt(0);
    Unit* outside = services.UnitAt(1);
    // Hole 2 is centred on (90, 50) and 4 across, so this unit, 1 off on each axis, stands inside
    // it. The other unit shares hole 0's x but is 30 away in y.
    services.positions[inHole] = {91.0f, 51.0f};
    services.positions[outside] = {30.0f, 80.0f};
    services.spotted[inHole] = true;
    services.spotted[outside] = true;
    UpdateHiddenGroundObjects(*map_, false);
    EXPECT_EQ(Hole(0).revealed, 0);
    EXPECT_EQ(Hole(2).revealed, 1);
    EXPECT_EQ(services.OfKind(kMapEventGroundObjectReveal).size(), 1u);
}

TEST_F(HiddenObjectsTest, RevealAllShowsEveryHoleWithoutEvents)
{
    UpdateHiddenGroundObjects(*map_, true);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Hole(i).revealed, 1);
    EXPECT_TRUE(services.events.empty());
    EXPECT_EQ(services.seenAsked, 0);
}

TEST(FoxholeRevealRadiusTest, ShrinksInTreesAndTheDark)
{
    struct Case {
        int32_t type, light;
        float radius;
    };
    // Terrain sets the base radius and light scales it: 120 x 0.666667 = 80.00004 and 20 x
    // 0.333333 = 6.66666.
    const Case cases[] = {{0, 0, 120.0f}, {2, 0, 45.0f}, {3, 0, 20.0f}, {0, 1, 80.00004f}, {0, 2, 39.99996f}, {3, 2, 6.66666f}};
    for (const Case& c : cases)
        EXPECT_NEAR(FoxholeRevealRadius(c.type, c.light), c.radius, 0.0001f) << c.type << " " << c.light;
}

}  // namespace
