/*
 * Checks the map's cache of lines of sight between pairs of units, and the two functions that
 * relate headings to map edges. The cache tests store a result with StoreLos and read it back with
 * LookupLos, or read the packed entry directly, while the fake services supply the current tick
 * and the list of units. An entry stays usable until one of its units moves, the ground near its
 * line changes, or the cache is freed. The edge tests compare tables of points and headings with
 * expected edges.
 */
#include "map/sight_cache.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/random.h"
#include "game/game_helpers.h"
#include "sight_test_support.h"

namespace {

// A small map with four units. The members are destroyed in reverse order, so the map goes first,
// while the services and units it may refer to still exist.
class SightCache : public testing::Test {
protected:
    // The units are listed before a test stores something, because the first store sizes the cache
    // by the number of units at that moment.
    void SetUp() override
    {
        map_ = LoadMap(PaintBuilder(4, 4).Take());
        for (FakeSightUnit& unit : units_)
            services_.units.push_back(&unit);
    }

    const Unit* U(int k) const { return SightServices::AsUnit(&units_[k]); }

    SightServices services_;
    // A fixed array, so the addresses put in the services' list stay valid for the whole test.
    FakeSightUnit units_[4];
    std::unique_ptr<BattleMap> map_;
};

}  // namespace

TEST_F(SightCache, ReturnsWhatWasStored)
{
    // The cache is made by the first store, not with the map, and a look-up without one simply
    // misses.
    EXPECT_EQ(map_->GetLosCache(), nullptr);
    bool clear = false;
    EXPECT_FALSE(map_->LookupLos(U(0), U(1), clear));

    services_.tick = 100;
    // Stored as (2, 1) and looked up as (1, 2) below: the order of the two units does not matter
    // for the clear state and the visibility.
    map_->StoreLos(U(2), U(1), true, 0.5f, false, false, false);
    ASSERT_NE(map_->GetLosCache(), nullptr);
    EXPECT_EQ(map_->GetLosCache()->count, 4);
    float visibility = -1.0f;
    bool flagsValid = true, flag = true;
    ASSERT_TRUE(map_->LookupLos(U(1), U(2), clear, &visibility, &flagsValid, &flag));
    EXPECT_TRUE(clear);
    // 0.5 becomes 32500 of 65000 steps, held in the upper 16 bits of the entry; the flags and the
    // tick stamp share the lower ones.
    EXPECT_EQ(visibility, 32500.0f / 65000.0f);
    EXPECT_FALSE(flagsValid);
    EXPECT_TRUE(flag);  // left alone without valid flags
    // One entry per pair, stored as [smaller][larger].
    EXPECT_EQ(map_->GetLosCache()->entries.At(1, 2), (32500u << 16) | LosCache::kClear | 100u);

    // The visibility keeps 65000 steps.
    map_->StoreLos(U(0), U(3), false, 0.3f, false, false, false);
    // 0.3 times 65000 is 19500, and reading it back gives exactly that step.
    ASSERT_TRUE(map_->LookupLos(U(3), U(0), clear, &visibility));
    EXPECT_FALSE(clear);
    EXPECT_EQ(visibility, 19500.0f / 65000.0f);
    // Making the cache leaves the pairs that were not stored empty.
    EXPECT_FALSE(map_->LookupLos(U(0), U(2), clear));
}

TEST_F(SightCache, DirectionalFlagsByOrder)
{
    // Each pair's flag read back for (a, b) is the one stored for b.
    const struct {
        int storeA, storeB;
        bool flagA, flagB;
    } cases[] = {
        {0, 3, true, false},
        {0, 3, false, true},
        {3, 0, true, false},
        {3, 0, false, true},
        {2, 2, true, false},
    };
    for (const auto& c : cases) {
        // For the row {3, 0, true, false}, looking up (3, 0) must give false, the flag of unit 0,
        // and (0, 3) must give true, the flag of unit 3. The stored order has to be mapped onto
        // the smaller and larger index without mixing the two up.
        map_->StoreLos(U(c.storeA), U(c.storeB), true, 1.0f, true, c.flagA, c.flagB);
        bool clear = false, valid = false, flag = false;
        ASSERT_TRUE(map_->LookupLos(U(c.storeA), U(c.storeB), clear, nullptr, &valid, &flag));
        EXPECT_TRUE(valid);
        EXPECT_EQ(flag, c.flagB) << c.storeA << " " << c.storeB;
        // For a unit paired with itself both orders are the same look-up, which gives the second
        // flag, so the first cannot be read back.
        if (c.storeA == c.storeB)
            continue;
        ASSERT_TRUE(map_->LookupLos(U(c.storeB), U(c.storeA), clear, nullptr, &valid, &flag));
        EXPECT_EQ(flag, c.flagA) << c.storeA << " " << c.storeB;
    }
}

// A store at the place a look-up found writes what the plain store writes,
// either way round, before the cache is made and after.
TEST_F(SightCache, StoredAtTheLookedUpPlace)
{
    services_.tick = 40;
    // Both maps ask the same services, so they share the units and the tick and their stamps can
    // be compared.
    auto plainMap = LoadMap(PaintBuilder(4, 4).Take());
    for (int round = 0; round < 2; ++round) {
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < 4; ++b) {
                if (a == b)
                    continue;
                bool clear = false;
                LosPlace place;
                map_->LookupLos(U(a), U(b), clear, nullptr, nullptr, nullptr, &place);
                // The place is found as soon as a cache exists, even if the pair has no entry yet.
                // Only the very first look-up comes before that, and its store must then work
                // without a place.
                EXPECT_EQ(place.Found(), map_->GetLosCache() != nullptr);
                const bool flagA = (a + b + round) % 2 == 0, flagB = a > b;
                const float visibility = 0.1f * static_cast<float>(a + b);
                // The look-up was for (a, b) but the store names (b, a), so the place has to be
                // turned round to match.
                map_->StoreLos(place.Swapped(), U(b), U(a), a < b, visibility, true, flagA, flagB);
                plainMap->StoreLos(U(b), U(a), a < b, visibility, true, flagA, flagB);
            }
        }
    }
    const LosCache& kept = *map_->GetLosCache();
    const LosCache& plain = *plainMap->GetLosCache();
    // Each pair is stored four times and only the last store is compared. For 0-1 that is round 1
    // with a = 1 and b = 0: not clear, visibility 0.1, both flags set.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_EQ(kept.entries.At(i, j), plain.entries.At(i, j)) << i << "-" << j;
}

TEST_F(SightCache, TrustedUntilEitherUnitMoves)
{
    // An entry counts only if both last moves are earlier than its stamp, so a move in the very
    // tick of the store already spoils it. The stamp is the tick modulo 4096: 4103 is stamped 7,
    // which a move at 6 leaves valid and a move at 20 makes stale.
    const struct {
        int32_t storedAt, movedA, movedB;
        bool valid;
    } cases[] = {
        {100, -1, -1, true},
        {100, 99, 50, true},
        {100, 100, -1, false},
        {100, -1, 130, false},
        {0, 0, -1, false},
        {-5, -1, -1, true},  // a negative tick is stamped 0
        {-5, 0, -1, false},
        {4095, -1, -1, false},  // the stamp that means empty
        {4096 + 7, 6, -1, true},  // later ticks wrap...
        {4096 + 7, 20, -1, false},  // ...and read as stale soon
    };
    for (const auto& c : cases) {
        // The moves of the row before are undone first, so the store happens with both units at
        // rest.
        units_[0].lastMovingTick = -1;
        units_[1].lastMovingTick = -1;
        services_.tick = c.storedAt;
        map_->StoreLos(U(0), U(1), true, 1.0f, false, false, false);
        units_[0].lastMovingTick = c.movedA;
        units_[1].lastMovingTick = c.movedB;
        bool clear = false;
        EXPECT_EQ(map_->LookupLos(U(0), U(1), clear), c.valid) << c.storedAt << " " << c.movedA << " " << c.movedB;
    }
}

TEST_F(SightCache, NegativeVisibilityKeepsTheStoredOne)
{
    services_.tick = 10;
    map_->StoreLos(U(0), U(1), true, 0.75f, true, true, true);
    services_.tick = 20;
    // Everything but the visibility is replaced: the 48750 steps of 0.75 stay, while the clear bit
    // goes and the stamp becomes 20. Unit 1 is named first here, so the second flag is the one
    // read with the larger index first.
    map_->StoreLos(U(1), U(0), false, -1.0f, true, false, true);
    EXPECT_EQ(map_->GetLosCache()->entries.At(0, 1),
              (48750u << 16) | LosCache::kFlagsValid | LosCache::kFlagLargerFirst | 20u);
    // Out of range values stay within their 16 bits.
    map_->StoreLos(U(0), U(1), true, 2.0f, false, false, false);
    // 2.0 would be 130000 steps, which must be capped at 65535 and not spill out of the field.
    EXPECT_EQ(map_->GetLosCache()->entries.At(0, 1) >> 16, 0xffffu);
}

TEST_F(SightCache, DisabledFreedAndLateUnits)
{
    map_->SetLosCacheEnabled(false);
    // A store while disabled does not even make the cache.
    map_->StoreLos(U(0), U(1), true, 1.0f, false, false, false);
    EXPECT_EQ(map_->GetLosCache(), nullptr);
    map_->SetLosCacheEnabled(true);
    map_->StoreLos(U(0), U(1), true, 1.0f, false, false, false);
    bool clear = false;
    // Disabling hides the entries without dropping them, so the pair can be looked up again once
    // the cache is enabled.
    map_->SetLosCacheEnabled(false);
    EXPECT_FALSE(map_->LookupLos(U(0), U(1), clear));
    map_->SetLosCacheEnabled(true);
    EXPECT_TRUE(map_->LookupLos(U(0), U(1), clear));

    // A unit that joins after the cache was made is not cached until the
    // cache is made anew.
    FakeSightUnit late;
    const Unit* lateUnit = SightServices::AsUnit(&late);
    services_.units.push_back(&late);
    // The cache still has room for four units only, so this store for a fifth must be ignored.
    map_->StoreLos(U(0), lateUnit, true, 1.0f, false, false, false);
    EXPECT_FALSE(map_->LookupLos(U(0), lateUnit, clear));
    map_->FreeLosCache();
    EXPECT_EQ(map_->GetLosCache(), nullptr);
    EXPECT_FALSE(map_->LookupLos(U(0), U(1), clear));
    // The new cache counts the units again and now includes the late one; the old entries are
    // gone.
    map_->StoreLos(U(0), lateUnit, true, 1.0f, false, false, false);
    EXPECT_EQ(map_->GetLosCache()->count, 5);
    EXPECT_TRUE(map_->LookupLos(lateUnit, U(0), clear));
    // A unit not in the battle at all.
    FakeSightUnit stranger;
    // A unit missing from the services' list has no index, so its store is dropped.
    map_->StoreLos(U(0), SightServices::AsUnit(&stranger), true, 1.0f, false, false, false);
    EXPECT_FALSE(map_->LookupLos(U(0), SightServices::AsUnit(&stranger), clear));
}

TEST_F(SightCache, ANewFireClearsThePairsThatLookedAcrossItsCell)
{
    // Pair (0, 1) looks along y = 30 through cell (1, 1); pair (2, 3) along
    // y = 70, far from it.
    units_[0].position = {10.0f, 30.0f};
    units_[1].position = {70.0f, 30.0f};
    units_[2].position = {10.0f, 70.0f};
    units_[3].position = {70.0f, 70.0f};
    map_->StoreLos(U(0), U(1), true, 1.0f, false, false, false);
    map_->StoreLos(U(2), U(3), true, 1.0f, false, false, false);
    // Cells are 20 wide, so (35, 25) lies in cell (1, 1), which spans 20 to 40 both ways. The line
    // at y = 30 crosses it, though not through the point of the fire itself.
    map_->StartFire(35.0f, 25.0f, false);
    bool clear = false;
    EXPECT_FALSE(map_->LookupLos(U(0), U(1), clear));
    EXPECT_TRUE(map_->LookupLos(U(2), U(3), clear));
}

TEST_F(SightCache, InvalidatedNearAPoint)
{
    // Pairs (0, 1) along x from (100, 100) to (200, 100), (2, 3) along y
    // from (50, 100) to (50, 300); every case clears within radius 10.
    units_[0].position = {100.0f, 100.0f};
    units_[1].position = {200.0f, 100.0f};
    units_[2].position = {50.0f, 100.0f};
    units_[3].position = {50.0f, 300.0f};
    // At (150, 108) the first line is 8 away and is cleared, at (150, 111) it is 11 away and is
    // kept. The radius also reaches past the ends: (91, 100) is 9 before the start and clears,
    // (89, 100) is 11 before it and does not.
    const struct {
        const char* what;
        float x, y;
        bool clears01, clears23;
    } cases[] = {
        {"beside the middle of the first", 150.0f, 108.0f, true, false},
        {"too far beside it", 150.0f, 111.0f, false, false},
        {"just past its end", 207.0f, 103.0f, true, false},
        {"before its start", 91.0f, 100.0f, true, false},
        {"too far before its start", 89.0f, 100.0f, false, false},
        {"beside the second", 45.0f, 200.0f, false, true},
        {"past the second's end", 50.0f, 309.0f, false, true},
        {"past it, farther", 50.0f, 311.0f, false, false},
        {"between the two starts", 75.0f, 100.0f, false, false},
    };
    for (const auto& c : cases) {
        // Starting from an empty cache keeps what one row cleared from affecting the next.
        map_->FreeLosCache();
        map_->StoreLos(U(0), U(1), true, 1.0f, false, false, false);
        map_->StoreLos(U(2), U(3), true, 1.0f, false, false, false);
        map_->InvalidateLosNear(c.x, c.y, 10.0f);
        bool clear = false;
        EXPECT_EQ(!map_->LookupLos(U(0), U(1), clear), c.clears01) << c.what;
        EXPECT_EQ(!map_->LookupLos(U(2), U(3), clear), c.clears23) << c.what;
    }

    // Two units on one spot have no segment; a stale entry is left alone.
    units_[1].position = units_[0].position;
    map_->StoreLos(U(0), U(1), true, 1.0f, false, false, false);
    map_->InvalidateLosNear(100.0f, 100.0f, 10.0f);
    bool clear = false;
    EXPECT_TRUE(map_->LookupLos(U(0), U(1), clear));
    // Pair (2, 3) still has its entry from the last row of the table, which must therefore clear
    // neither pair. The point lies right on its line, so a live entry would be cleared; the move
    // makes it stale.
    units_[3].lastMovingTick = 5;
    map_->InvalidateLosNear(50.0f, 200.0f, 10.0f);
    // A stale entry keeps its stamp. A look-up rejects it anyway, so the entry itself is read
    // here.
    const uint32_t stale = map_->GetLosCache()->entries.At(2, 3);
    EXPECT_NE(stale & LosCache::kStampMask, LosCache::kEmpty);
}

TEST(SightCacheInvalidation, ForgetsExactlyThePairsThatPassNear)
{
    // Many units, some on one spot, some far off the map or moved since
    // some of their pairs were stored; bursts everywhere, with small, large,
    // zero and negative radii. Each pair is forgotten exactly when it was
    // live and the point lies within the radius of its segment as the sums
    // below find it.
    SightServices services;
    auto map = LoadMap(PaintBuilder(10, 10).Take());
    // A fixed seed gives the same units and bursts in each run, so a failing pair can be found
    // again.
    SetRandomSeed(12);
    // Sized at once, because the services keep the addresses of the elements.
    std::vector<FakeSightUnit> units(50);
    for (size_t k = 0; k < units.size(); ++k) {
        FakeSightUnit& unit = units[k];
        unit.position = {RandomFloat(220.0f) - 10.0f, RandomFloat(220.0f) - 10.0f};
        if (k % 10 == 3)
            unit.position = units[k - 1].position;
        if (k == 40)
            unit.position = {3.0e7f, -2.0e7f};
        // Moved after every entry, between the two ticks they were stored
        // at, exactly at the later one, or never.
        const int32_t moves[7] = {60, 55, 58, -1, -1, -1, -1};
        // Stamps are 50 or 58. A unit that moved at 55 makes only its entries from 50 stale, while
        // moves at 58 or 60 make both kinds stale.
        unit.lastMovingTick = moves[k % 7];
        services.units.push_back(&unit);
    }
    // An independent reckoning in doubles of whether a point is near a segment. From (100, 100) to
    // (200, 100) with the point (207, 103), w is -0.03, so the distance from the line is 3, and c
    // is 1.07, just past the end. With radius 10 the limit for c is 1.1, so the pair is forgotten.
    auto forgets = [](MapPoint p, MapPoint q, float x, float y, float radius) {
        const double r = radius;
        const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
        const double lengthSquared = dx * dx + dy * dy;
        if (lengthSquared == 0.0)
            return false;
        const double length = std::sqrt(lengthSquared);
        const double ox = static_cast<double>(x) - p.x, oy = static_cast<double>(y) - p.y;
        const double w = (dy * ox - dx * oy) / lengthSquared;
        // A negative radius always ends here, so such a burst forgets nothing; a zero radius lets
        // only points exactly on the line through.
        if (length * std::fabs(w) > r)
            return false;
        // Divides by dx unless it is zero; dy cannot be zero as well, because segments without
        // length have already returned.
        const double c = dx != 0.0 ? (ox - dy * w) / dx : (oy + dx * w) / dy;
        // The reach ends squarely and not in a half circle: with radius 10, a point 9 past the end
        // and 9 to the side still counts, though it is over 12 from the end.
        return !(c < -r / length || c > r / length + 1.0);
    };
    const float radii[] = {14.142f, 1.0f, 60.0f, 0.0f, -3.0f};
    for (int n = 0; n < 40; ++n) {
        const float x = RandomFloat(240.0f) - 20.0f;
        const float y = RandomFloat(240.0f) - 20.0f;
        const float radius = radii[n % 5];
        map->FreeLosCache();
        // Pairs with an even index sum are stored at 50 and the others at 58, so one unit can have
        // both live and stale entries.
        auto storedAt = [](size_t i, size_t j) { return (i + j) % 2 == 0 ? 50 : 58; };
        for (size_t i = 0; i < units.size(); ++i) {
            for (size_t j = i + 1; j < units.size(); ++j) {
                services.tick = storedAt(i, j);
                map->StoreLos(SightServices::AsUnit(&units[i]), SightServices::AsUnit(&units[j]), true, 1.0f, false,
                              false, false);
            }
        }
        // Later than all the stamps and moves above.
        services.tick = 61;
        map->InvalidateLosNear(x, y, radius);
        const LosCache& cache = *map->GetLosCache();
        for (size_t i = 0; i < units.size(); ++i) {
            for (size_t j = i + 1; j < units.size(); ++j) {
                const int32_t stamp = storedAt(i, j);
                const bool live = units[i].lastMovingTick < stamp && units[j].lastMovingTick < stamp;
                const bool forgotten = live && forgets(units[i].position, units[j].position, x, y, radius);
                // The entries are read directly, because a look-up would miss for stale and
                // forgotten pairs alike. All 1225 pairs are checked after each burst, so one
                // forgotten needlessly fails the test too.
                ASSERT_EQ((cache.entries.At(static_cast<int32_t>(i), static_cast<int32_t>(j)) & LosCache::kStampMask) ==
                              LosCache::kEmpty,
                          forgotten)
                    << i << "-" << j << " at " << x << "," << y << " radius " << radius;
            }
        }
    }
}

TEST(MapEdges, EdgeAlongHeading)
{
    SightServices services;
    auto map = LoadMap(PaintBuilder(50, 50).Take());  // 1,000 x 1,000
    // Headings run from the positive x axis towards positive y. Edge 0 is at x = 0, 1 at the
    // largest y, 2 at the largest x and 3 at y = 0. From (100, 900), heading 5 climbs about 79 on
    // the way to x = 1000 and meets edge 2 first; heading 10 would climb about 159 and meets edge
    // 1.
    const struct {
        float x, y, heading;
        int edge;
    } cases[] = {
        {500, 500, 30, 2},  {500, 500, 60, 1},  {500, 500, 90, 1},   {500, 500, 180, 0},
        {500, 500, 270, 3}, {500, 500, 0, 2},   {500, 500, 120, 1},  {500, 500, 150, 0},
        {500, 500, 200, 0}, {500, 500, 250, 3}, {500, 500, 300, 3},  {500, 500, 330, 2},
        {900, 100, 100, 1}, {900, 100, 200, 3}, {100, 900, 5, 2},    {100, 900, 10, 1},   {100, 900, 150, 0},
        // A point off the map is moved onto its edge first.
        {-50, 500, 135, 0}, {1200, 1200, 240, 3}, {500, -20, 80, 1}, {500, -20, 60, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map->MapEdgeAlongHeading(c.x, c.y, c.heading), c.edge) << c.x << ", " << c.y << " at " << c.heading;
}

TEST(MapEdges, HeadingRangeTowardAnEdge)
{
    SightServices services;
    auto map = LoadMap(PaintBuilder(50, 40).Take());  // 1,000 x 800
    const float x = 250.0f, y = 300.0f;
    // The range runs between the headings to the edge's two corners, and the distance is measured
    // straight to the edge: 250 to x = 0, but 800 - 300 = 500 to the largest y. Edge 2 lies across
    // heading 0, so its upper end is raised by 360 to keep from below to. Number 7 is answered as
    // edge 2.
    const struct {
        int edge;
        float from, to, distance;
    } cases[] = {
        {0, AngleOfVector(-250.0f, 500.0f), AngleOfVector(-250.0f, -300.0f), 250.0f},
        {1, AngleOfVector(750.0f, 500.0f), AngleOfVector(-250.0f, 500.0f), 500.0f},
        {2, AngleOfVector(750.0f, -300.0f), AngleOfVector(750.0f, 500.0f) + 360.0f, 750.0f},
        {3, AngleOfVector(-250.0f, -300.0f), AngleOfVector(750.0f, -300.0f), 300.0f},
        {7, AngleOfVector(750.0f, -300.0f), AngleOfVector(750.0f, 500.0f) + 360.0f, 750.0f},
    };
    for (const auto& c : cases) {
        float from = 0.0f, to = 0.0f, distance = 0.0f;
        map->EdgeHeadingRange(x, y, c.edge, from, to, distance);
        EXPECT_FLOAT_EQ(from, c.from) << c.edge;
        EXPECT_FLOAT_EQ(to, c.to) << c.edge;
        EXPECT_FLOAT_EQ(distance, c.distance) << c.edge;
        EXPECT_LT(from, to) << c.edge;
        // Halfway through the range the edge reached is the one asked for.
        if (c.edge <= 3) {
            EXPECT_EQ(map->MapEdgeAlongHeading(x, y, std::fmod((from + to) * 0.5f, 360.0f)), c.edge) << c.edge;
        }
    }
}
