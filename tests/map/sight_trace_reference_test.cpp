// The sight trace against a plain step-by-step walk kept here: every step
// reads its fine cell and applies the terrain rules one by one, with none of
// the trace's shortcuts. Both must agree to the bit on maps of every kind of
// terrain, with smoke, fire and burning vehicles, and after the terrain
// changes under them.
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_maps.h"
#include "foundation/float_bits.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/ground_object.h"
#include "map/line_of_sight.h"
#include "map/sight_trace_count.h"
#include "map/smoke_source.h"
#include "sight_test_support.h"

namespace {

struct TraceResult {
    bool traced = false;
    float visibility = -1.0f, distance = -1.0f;
    float stopX = -1.0f, stopY = -1.0f, stopZ = -1.0f;
};

struct TraceQuery {
    bool lowerTarget, stopEarly, ignoreAtmosphere;
    float x1, y1, z1, x2, y2, z2;
};

class ReferenceTrace {
public:
    ReferenceTrace(BattleMap& map, SightServices& services) : map_(map), services_(services) {}

    TraceResult Run(const TraceQuery& q)
    {
        TraceResult r;
        r.traced = Pass(false, q.lowerTarget, q.stopEarly, q.ignoreAtmosphere, q.x1, q.y1, q.z1, q.x2, q.y2, q.z2,
                        r.visibility, r.distance, &r.stopX, &r.stopY, &r.stopZ);
        return r;
    }

private:
    struct State {
        bool inBuilding = false, beenInBuilding = false, bocage = false, latched = false;
        bool Mild(bool nearEnd)
        {
            if (!nearEnd || latched)
                return false;
            latched = true;
            return true;
        }
    };

    static int32_t Fine(float v) { return TruncateToInt32(static_cast<double>(v) * 0.5); }

    bool FireInRect(float x1, float y1, float x2, float y2) const
    {
        const MapGrid<uint8_t>& fire = map_.FireGrid();
        if (fire.Empty())
            return false;
        auto cell = [](float v, int32_t cells) {
            const int32_t i = TruncateToInt32(static_cast<double>(v) * 0.05);
            return i < 0 ? 0 : (i > cells - 1 ? cells - 1 : i);
        };
        int32_t c1 = cell(x1, fire.SizeX()), c2 = cell(x2, fire.SizeX());
        int32_t r1 = cell(y1, fire.SizeY()), r2 = cell(y2, fire.SizeY());
        if (c1 > c2)
            std::swap(c1, c2);
        if (r1 > r2)
            std::swap(r1, r2);
        for (int32_t c = c1; c <= c2; ++c)
            for (int32_t r = r1; r <= r2; ++r)
                if (fire.At(c, r) != 0)
                    return true;
        return false;
    }

    float Step(State& s, int32_t type, float ground, float z, bool first, bool nearEnd, float f, int32_t season,
               bool& buildingStep) const
    {
        buildingStep = false;
        const bool afterBocage = s.bocage;
        s.bocage = false;
        const bool wasInBuilding = s.inBuilding;
        s.inBuilding = false;
        const bool bridge = type >= 36 && type <= 44;
        if (z <= ground && !bridge)
            return 0.0f;
        if (type >= 31 && type <= 35) {
            if (z <= ground + (type <= 32 ? 6.0f : 12.0f)) {
                if (type == 35)
                    return 0.0f;
                s.inBuilding = true;
                buildingStep = true;
                if (wasInBuilding || first)
                    return 0.88f;
                s.beenInBuilding = true;
                return s.Mild(nearEnd) ? 0.95f : 0.45f;
            }
        } else if (!bridge) {
            if (s.beenInBuilding)
                return 0.0f;
            if (type <= 30 && z <= ground + ObstacleHeight(type)) {
                const float factor = SightFactor(type);
                if (type == kTerrainBocage) {
                    s.bocage = true;
                    if (!afterBocage) {
                        if (!s.Mild(nearEnd))
                            return 0.0f;
                        f *= factor;
                    }
                } else {
                    const bool thinned = (type == kTerrainField && season != 1) ||
                                         (season == 3 && (type == 13 || type == 14 || type == 21 || type == 22));
                    f *= thinned ? factor * 0.4f + 0.6f : factor;
                }
            }
        }
        if (wasInBuilding) {
            if (s.Mild(nearEnd))
                f *= 0.95f;
            else
                f *= 0.45f;
        }
        return f;
    }

    bool Pass(bool reverse, bool lowerTarget, bool stopEarly, bool ignoreAtmosphere, float x1, float y1, float z1,
              float x2, float y2, float z2, float& visibility, float& distance, float* stopX, float* stopY,
              float* stopZ)
    {
        const float cx1 = x1, cy1 = y1, cz1 = z1, cx2 = x2, cy2 = y2, cz2 = z2;
        if (lowerTarget)
            z2 -= 1.36f;
        const float targetZ = z2;
        bool swapped = false;
        if (!reverse && (x1 > x2 || (x1 == x2 && y1 > y2))) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            std::swap(z1, z2);
            swapped = true;
        }
        const float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        distance = d;
        if (!(d < 5000.0f)) {
            visibility = 0.0f;
            return false;
        }
        std::vector<MapCircle> burning;
        services_.CollectBurningVehiclesInBox(x1, y1, x2, y2, burning);
        std::vector<const SmokeSource*> smoke;
        HandleList& sources = map_.SmokeSources();
        for (int32_t k = 0; k < sources.Count(); ++k) {
            const auto* source = sources.GetAs<SmokeSource>(k);
            if (source->x < std::fmin(x1, x2) - 30.0f || source->x > std::fmax(x1, x2) + 30.0f ||
                source->y < std::fmin(y1, y2) - 30.0f || source->y > std::fmax(y1, y2) + 30.0f)
                continue;
            if (services_.actionPhase && !services_.lookAhead && source->startTick > services_.tick)
                continue;
            smoke.push_back(source);
        }
        const bool fire = FireInRect(x1, y1, x2, y2);
        const bool blockers = fire || !burning.empty() || !smoke.empty();
        const float stepFactor = ignoreAtmosphere ? 1.0f : services_.stepFactor;
        const float sx = dx * 2.0f / d, sy = dy * 2.0f / d, sz = dz * 2.0f / d;
        float px = x1, py = y1, pz = z1 + 1.7f;
        const MapGrid<uint16_t>& grid = map_.FineGrid();
        auto onMap = [this](float x, float y) {
            return x >= 0.0f && y >= 0.0f && x < map_.SizeX() && y < map_.SizeY();
        };
        const bool bothInside = onMap(x1, y1) && onMap(x2, y2);
        State state;
        float v = 1.0f;
        bool first = true;
        for (float t = 2.0f; t < d; t += 2.0f) {
            const bool nearEnd = t < 8.1f || d - t < 8.1f;
            if (!nearEnd)
                state.latched = false;
            const int32_t i = Fine(px), j = Fine(py);
            // With both ends on the map a step drifting just past its edge
            // still reads the cell it lands in.
            if ((bothInside || onMap(px, py)) && grid.Contains(i, j)) {
                const uint16_t value = grid.At(i, j);
                bool buildingStep = false;
                float factor = Step(state, value >> 10, map_.DecodeFineHeight(value), pz, first, nearEnd, stepFactor,
                                    services_.season, buildingStep);
                if (blockers && !ignoreAtmosphere && !buildingStep && factor > 0.0f) {
                    for (int32_t n = map_.CountBlockersAt(px, py, burning, smoke, fire); n > 0; --n)
                        factor *= 0.83f;
                }
                v *= factor;
                if (stopEarly && v < 0.3f) {
                    v = 0.0f;
                    *stopX = px;
                    *stopY = py;
                    *stopZ = std::fmax(pz - 1.7f, map_.GroundHeightAt(px, py));
                    break;
                }
                if (v == 0.0f)
                    break;
            }
            first = false;
            px += sx;
            py += sy;
            pz += sz;
        }
        visibility = v;
        if (blockers && v == 0.0f && swapped) {
            Pass(true, lowerTarget, stopEarly, ignoreAtmosphere, cx1, cy1, cz1, cx2, cy2, cz2, visibility, distance,
                 stopX, stopY, stopZ);
            if (visibility > 0.0f) {
                visibility = 0.0f;
                *stopX = (cx1 + 999.0f * cx2) / 1000.0f;
                *stopY = (cy1 + 999.0f * cy2) / 1000.0f;
                *stopZ = (cz1 + 999.0f * targetZ) / 1000.0f;
            }
        }
        return true;
    }

    BattleMap& map_;
    SightServices& services_;
};

// The ground under a point: the fine cells at the four corners around it,
// weighted by nearness, those of another kind than the point's own cell
// (building or not) left out.
float ReferenceGroundHeight(const BattleMap& map, float x, float y)
{
    if (x <= 0.0f)
        x = 0.01f;
    else if (x >= map.SizeX())
        x = map.SizeX() - 0.01f;
    if (y <= 0.0f)
        y = 0.01f;
    else if (y >= map.SizeY())
        y = map.SizeY() - 0.01f;
    const MapGrid<uint16_t>& grid = map.FineGrid();
    const double fx = static_cast<double>(x) * 0.5, fy = static_cast<double>(y) * 0.5;
    const int32_t i = TruncateToInt32(fx), j = TruncateToInt32(fy);
    const bool building = grid.Contains(i, j) && (grid.At(i, j) >> 10) >= 31;
    const int32_t ci[4] = {i, i, i + 1, i + 1}, cj[4] = {j, j + 1, j + 1, j};
    const double w[4] = {(i + 1 - fx) * (j + 1 - fy), (i + 1 - fx) * (fy - j), (fx - i) * (fy - j),
                         (fx - i) * (j + 1 - fy)};
    double weightSum = 0.0, heightSum = 0.0;
    for (int k = 0; k < 4; ++k) {
        if (!grid.Contains(ci[k], cj[k]) || ((grid.At(ci[k], cj[k]) >> 10) >= 31) != building)
            continue;
        weightSum += w[k];
        heightSum += w[k] * map.DecodeFineHeight(grid.At(ci[k], cj[k]));
    }
    return weightSum > 0.0 ? static_cast<float>(heightSum / weightSum) : 0.0f;
}

// The wall, hedge or bocage near a target as the plain rule finds it: every
// step asks the terrain type, holes and all.
int32_t ReferenceFirstHedgeOrWall(const BattleMap& map, float x1, float y1, float z1, float x2, float y2, float z2)
{
    const float dx = x1 - x2, dy = y1 - y2, dz = z1 - z2;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(d < 5000.0f) || d == 0.0f)
        return -1;
    const float sx = dx * 2.0f / d, sy = dy * 2.0f / d, sz = dz * 2.0f / d;
    float px = x2, py = y2, pz = z2 + 1.7f;
    const int32_t startType = map.TerrainTypeAt(px, py);
    for (int32_t travelled = 2; travelled <= 14; travelled += 2) {
        px += sx;
        py += sy;
        pz += sz;
        const int32_t type = map.TerrainTypeAt(px, py);
        if (type == startType && travelled < 5)
            continue;
        if ((type == kTerrainWall || type == kTerrainHedge) && map.GroundHeightAt(px, py) + 2.4f >= pz)
            return type;
        if (type == kTerrainBocage && map.GroundHeightAt(px, py) + 4.5f >= pz)
            return type;
    }
    return -1;
}

// 30 x 30 cells (or another size) of every cell code the bench maps use,
// over hills and hollows, with a river and its bridge, and two fires unless
// left out.
MapPaint MixedPaint(int32_t w = 30, int32_t h = 30, bool fires = true)
{
    PaintBuilder b(w, h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            b.Level(x, y, (x / 4 + y / 5) % 6 - 1);
            const int r = RandomInt(100);
            int code = 0;
            if (r < 15)
                code = 13 + r % 3;  // trees, woods, forest
            else if (r < 22)
                code = 16 + r % 3;  // fields, brush, rough
            else if (r < 25)
                code = 131 + r % 10;  // hedges
            else if (r < 27)
                code = 162 + r % 10;  // bocage
            else if (r < 29)
                code = 100 + r % 10;  // walls
            else if (r < 33)
                code = 59 + RandomInt(30);  // buildings
            b.Code(x, y, code);
        }
    }
    for (int y = 0; y < h; ++y)
        b.Code(12, y, 25);  // a river
    b.Code(12, 14, 91);  // and its bridge
    if (fires)
        b.Fire(20, 20, 2).Fire(5, 25, 1);
    return b.Take();
}

class SightTraceReference : public testing::Test {
protected:
    void SetUp() override
    {
        SetRandomSeed(20);
        map_ = LoadMap(MixedPaint());
    }

    // Points anywhere on the map and up to 60 units beyond its edges, at
    // heights from below the ground to well above the roofs.
    TraceQuery RandomQuery()
    {
        const float margin = 60.0f;
        TraceQuery q{};
        q.x1 = RandomFloat(map_->SizeX() + 2.0f * margin) - margin;
        q.y1 = RandomFloat(map_->SizeY() + 2.0f * margin) - margin;
        const int32_t shape = RandomInt(6);
        if (shape == 0) {  // along x
            q.x2 = RandomFloat(map_->SizeX() + 2.0f * margin) - margin;
            q.y2 = q.y1;
        } else if (shape == 1) {  // along y
            q.x2 = q.x1;
            q.y2 = RandomFloat(map_->SizeY() + 2.0f * margin) - margin;
        } else if (shape == 2) {  // short
            q.x2 = q.x1 + RandomFloat(30.0f) - 15.0f;
            q.y2 = q.y1 + RandomFloat(30.0f) - 15.0f;
        } else {
            q.x2 = RandomFloat(map_->SizeX() + 2.0f * margin) - margin;
            q.y2 = RandomFloat(map_->SizeY() + 2.0f * margin) - margin;
        }
        q.z1 = map_->GroundHeightAt(q.x1, q.y1) + RandomFloat(16.0f) - 2.0f;
        q.z2 = map_->GroundHeightAt(q.x2, q.y2) + RandomFloat(16.0f) - 2.0f;
        q.lowerTarget = RandomInt(4) == 0;
        q.stopEarly = RandomInt(2) == 0;
        q.ignoreAtmosphere = RandomInt(5) == 0;
        return q;
    }

    void ExpectSame(const TraceQuery& q, const char* what)
    {
        ReferenceTrace reference(*map_, services_);
        const TraceResult want = reference.Run(q);
        TraceResult got;
        const uint64_t before = gSightTraceCount;
        got.traced = map_->TraceLineOfSight(q.lowerTarget, q.stopEarly, q.ignoreAtmosphere, q.x1, q.y1, q.z1, q.x2,
                                            q.y2, q.z2, &got.visibility, &got.distance, &got.stopX, &got.stopY,
                                            &got.stopZ);
        ASSERT_EQ(gSightTraceCount, before + 1);
        const bool same = got.traced == want.traced && SameBits(got.visibility, want.visibility) &&
                          SameBits(got.distance, want.distance) && SameBits(got.stopX, want.stopX) &&
                          SameBits(got.stopY, want.stopY) && SameBits(got.stopZ, want.stopZ);
        ASSERT_TRUE(same) << what << ": (" << q.x1 << ", " << q.y1 << ", " << q.z1 << ") to (" << q.x2 << ", " << q.y2
                          << ", " << q.z2 << ") lower " << q.lowerTarget << " stop " << q.stopEarly << " ignore "
                          << q.ignoreAtmosphere << "\n  visibility " << got.visibility << " want " << want.visibility
                          << ", distance " << got.distance << " want " << want.distance << ", stop (" << got.stopX
                          << ", " << got.stopY << ", " << got.stopZ << ") want (" << want.stopX << ", " << want.stopY
                          << ", " << want.stopZ << ")";
    }

    void ExpectRandomTracesSame(int count, const char* what)
    {
        for (int k = 0; k < count; ++k) {
            const TraceQuery q = RandomQuery();
            ExpectSame(q, what);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }

    SightServices services_;
    std::unique_ptr<BattleMap> map_;
};

}  // namespace

TEST_F(SightTraceReference, RandomTracesInEveryWeather)
{
    const struct {
        const char* what;
        float stepFactor;
        int32_t season;
    } cases[] = {
        {"clear summer", 1.0f, 1},
        {"haze", 0.9976f, 1},
        {"autumn fields", 0.999f, 0},
        {"thin winter woods", 0.995f, 3},
    };
    for (const auto& c : cases) {
        services_.stepFactor = c.stepFactor;
        services_.season = c.season;
        ExpectRandomTracesSame(1500, c.what);
    }
}

TEST_F(SightTraceReference, SmokeFireAndBurningVehicles)
{
    services_.stepFactor = 0.998f;
    for (int k = 0; k < 12; ++k) {
        auto* source = new SmokeSource;
        source->x = RandomFloat(map_->SizeX());
        source->y = RandomFloat(map_->SizeY());
        source->smokeSize = 5.0f + RandomFloat(20.0f);
        source->startTick = RandomInt(3) == 0 ? 50 : 0;
        map_->SmokeSources().Append(source);
    }
    for (int k = 0; k < 6; ++k) {
        const float x = RandomFloat(map_->SizeX()), y = RandomFloat(map_->SizeY());
        services_.burning.push_back({x, y, 1.0f + RandomFloat(3.0f)});
    }
    services_.tick = 10;
    for (bool actionPhase : {false, true}) {
        services_.actionPhase = actionPhase;
        ExpectRandomTracesSame(2000, actionPhase ? "blockers, action phase" : "blockers");
    }
}

// Fires a cell or two beside the way, or just inside it, or in a corner of
// the box the two points span: only a step standing in a burning cell meets
// the fire, yet a fire anywhere in the box still sends a blocked view back
// from the other end.
TEST_F(SightTraceReference, FiresBesideAndAlongTheWay)
{
    // Through the map each time: it counts the burning cells again after a write.
    auto setFire = [this](int32_t x, int32_t y, int32_t level) {
        map_->FireGrid().At(x, y) = static_cast<uint8_t>(level);
    };
    const float w = map_->SizeX(), h = map_->SizeY();
    for (const float stepFactor : {1.0f, 0.998f}) {
        services_.stepFactor = stepFactor;
        // Lines along and a hair beside the edges of burning cells, in both
        // directions, low and high, with and without stopping early.
        for (int32_t round = 0; round < 3; ++round) {
            for (int32_t x = 0; x < 30; ++x)
                for (int32_t y = 0; y < 30; ++y)
                    setFire(x, y, 0);
            const int32_t col = 3 + 11 * round, row = 4 + 9 * round;
            setFire(col, row, 1 + round);
            setFire(0, 29 - round, 2);  // at the low edge, reached from below 0
            const float left = 20.0f * static_cast<float>(col), bottom = 20.0f * static_cast<float>(row);
            for (const float x : {left - 21.0f, left - 0.001f, left, left + 10.0f, left + 19.999f, left + 20.0f}) {
                for (const float z : {0.5f, 14.0f}) {
                    ExpectSame({false, true, false, x, -30.0f, z, x, h + 30.0f, z}, "up beside a fire");
                    ExpectSame({true, true, false, x, h - 1.0f, z, x, 1.0f, z}, "down beside a fire");
                    ExpectSame({false, false, false, x - 300.0f, bottom + 10.0f, z, x + 300.0f, bottom + 10.0f, z},
                               "across a fire's row");
                    ExpectSame({false, true, false, x - 200.0f, bottom - 200.0f, z, x + 200.0f, bottom + 200.0f, z},
                               "a diagonal past a fire");
                    ExpectSame({false, true, false, x, -19.0f, z, -19.0f, x, z}, "along the low edges");
                }
            }
            if (testing::Test::HasFatalFailure())
                return;
            // A fire in the box's corner and none on the way.
            ExpectSame({false, true, false, w - 5.0f, 2.0f, 1.0f, 5.0f, h - 2.0f, 1.0f}, "a fire in the box");
            ExpectRandomTracesSame(500, "one fire");
        }
        // Fires scattered over a tenth of the cells.
        for (int32_t x = 0; x < 30; ++x)
            for (int32_t y = 0; y < 30; ++y)
                setFire(x, y, (x * 7 + y * 3) % 11 == 0 ? 1 + (x + y) % 3 : 0);
        ExpectRandomTracesSame(1500, "scattered fires");
    }
}

// Fires the battle starts, and the start of the turn coming back without
// them: each trace sees the fires standing when it is made, on a map that
// began with none and on one that began with some.
TEST_F(SightTraceReference, FiresStartedAndPutOut)
{
    for (const bool burningAtStart : {false, true}) {
        SCOPED_TRACE(burningAtStart);
        map_ = LoadMap(MixedPaint());
        if (!burningAtStart)
            for (int32_t x = 0; x < 30; ++x)
                for (int32_t y = 0; y < 30; ++y)
                    map_->FireGrid().At(x, y) = 0;
        map_->TakeSnapshot();
        for (const float stepFactor : {1.0f, 0.998f}) {
            services_.stepFactor = stepFactor;
            ExpectRandomTracesSame(150, "at the start of the turn");
            for (int32_t round = 0; round < 3; ++round) {
                for (int32_t k = 0; k < 4; ++k)
                    map_->StartFire(RandomFloat(map_->SizeX()), RandomFloat(map_->SizeY()), false);
                ExpectRandomTracesSame(150, "fires started");
            }
            map_->RestoreSnapshot({});
            ExpectRandomTracesSame(150, "the start of the turn again");
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

// The trace takes runs of simple steps (open air, above a cell, through a
// plain obstacle) by a loop of its own, which hands every other step back:
// a step off the map's edge, whose last blocks are cut short here; the
// buildings and bocage of the near-end zone, whose milder rule latches; a
// view that haze thins below the stopping point or to nothing; smoke and
// burning vehicles on the way; the season thinning fields and woods.
TEST_F(SightTraceReference, RunsOfSimpleSteps)
{
    map_ = LoadMap(MixedPaint(31, 29, false));  // 310 x 290 fine cells: blocks of 4 cut short at two edges
    const float w = map_->SizeX(), h = map_->SizeY();
    ASSERT_NE(map_->FineWidth() % 4, 0);
    ASSERT_NE(map_->FineHeight() % 4, 0);
    // Smoke the map keeps, moved far off it while a case has none.
    std::vector<std::pair<SmokeSource*, float>> smoke;
    for (int k = 0; k < 8; ++k) {
        auto* source = new SmokeSource;
        source->x = RandomFloat(w);
        source->y = RandomFloat(h);
        source->smokeSize = 3.0f + RandomFloat(12.0f);
        map_->SmokeSources().Append(source);
        smoke.push_back({source, source->x});
    }
    std::vector<MapCircle> wrecks;
    for (int k = 0; k < 5; ++k)
        wrecks.push_back({RandomFloat(w), RandomFloat(h), 1.0f + RandomFloat(3.0f)});

    // A point on the map, some of them hugging an edge.
    auto onMap = [&](float size) {
        const int32_t where = RandomInt(8);
        if (where == 0)
            return size - RandomFloat(0.01f);
        if (where == 1)
            return RandomFloat(0.01f);
        return RandomFloat(size);
    };
    // The eye from a hair above the ground to above the roofs.
    auto eye = [this](float x, float y) {
        return map_->GroundHeightAt(x, y) - 1.7f + (RandomInt(3) == 0 ? RandomFloat(0.5f) : RandomFloat(14.0f));
    };
    const struct {
        const char* what;
        float stepFactor;
        int32_t season;
        bool blockers;
    } cases[] = {
        {"clear summer", 1.0f, 1, false},
        {"haze", 0.99f, 1, false},
        {"thick haze in spring", 0.95f, 0, false},
        {"a view halved at every step, winter", 0.5f, 3, false},
        {"light haze in autumn", 0.998f, 2, false},
        {"smoke and wrecks, clear", 1.0f, 1, true},
        {"smoke and wrecks, haze, spring", 0.99f, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        services_.stepFactor = c.stepFactor;
        services_.season = c.season;
        services_.burning = c.blockers ? wrecks : std::vector<MapCircle>{};
        for (const auto& [source, x] : smoke)
            source->x = c.blockers ? x : -10000.0f;
        // Lines along the edges, just inside them, and across the map from
        // one edge to the other; low and high.
        for (const float in : {0.0f, 0.001f, 0.5f, 1.999f, 3.0f}) {
            for (const float z : {0.3f, 6.0f}) {
                ExpectSame({false, true, false, w - in - 0.0001f, 1.0f, z, w - in - 0.0001f, h - 1.0f, z},
                           "along the far x edge");
                ExpectSame({false, false, false, 1.0f, h - in - 0.0001f, z, w - 1.0f, h - in - 0.0001f, z},
                           "along the far y edge");
                ExpectSame({false, true, false, in, 0.0f, z, w - 0.0001f, h - in - 0.0001f, z}, "corner to corner");
                ExpectSame({true, false, false, w - 0.0001f, in, z, in, h - 0.0001f, z}, "across, corner to corner");
            }
        }
        for (int k = 0; k < 1500; ++k) {
            TraceQuery q{};
            q.x1 = onMap(w);
            q.y1 = onMap(h);
            if (RandomInt(3) == 0) {  // short, ending in the near-end zone of the other end
                q.x2 = std::fmin(std::fmax(q.x1 + RandomFloat(40.0f) - 20.0f, 0.0f), w - 0.001f);
                q.y2 = std::fmin(std::fmax(q.y1 + RandomFloat(40.0f) - 20.0f, 0.0f), h - 0.001f);
            } else {
                q.x2 = onMap(w);
                q.y2 = onMap(h);
            }
            q.z1 = eye(q.x1, q.y1);
            q.z2 = eye(q.x2, q.y2);
            q.lowerTarget = RandomInt(4) == 0;
            q.stopEarly = RandomInt(2) == 0;
            q.ignoreAtmosphere = RandomInt(8) == 0;
            ExpectSame(q, "both ends on the map");
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Two bocage lines 20 units apart across open ground, and low lines from
// just before the first to just past the second: the milder rule at the
// first, taken near one end, latches until a step away from both ends lets
// go of it, which is where the steps between the two hedges lie, unless the
// line is short enough for the ends' zones to meet.
TEST_F(SightTraceReference, NearEndZonesAcrossBocage)
{
    PaintBuilder b(10, 4);
    b.AllLevels(2);
    map_ = LoadMap(b.Take());
    for (const int32_t i : {50, 60})
        for (int32_t j = 0; j < map_->FineHeight(); ++j)
            map_->SetFineCellType(i, j, kTerrainBocage, kTerrainBocage * 1024, map_->FineGrid().At(i, j) & 0x3ff);
    int32_t seenThrough = 0;
    for (const float stepFactor : {1.0f, 0.995f}) {
        services_.stepFactor = stepFactor;
        for (float x1 = 91.0f; x1 < 101.0f; x1 += 0.5f) {
            for (float length = 8.0f; length < 44.0f; length += 1.0f) {
                const float y = 40.0f + x1 * 0.25f, z = map_->GroundHeightAt(x1, y) + 0.3f;
                const TraceQuery q{false, false, false, x1, y, z, x1 + length, y + length * 0.1f, z};
                ExpectSame(q, "across two bocage lines");
                ExpectSame({q.lowerTarget, q.stopEarly, q.ignoreAtmosphere, q.x2, q.y2, q.z2, q.x1, q.y1, q.z1},
                           "across two bocage lines, reversed");
                if (testing::Test::HasFatalFailure())
                    return;
                float visibility = 0.0f;
                map_->TraceLineOfSight(false, false, false, q.x1, q.y1, q.z1, q.x2, q.y2, q.z2, &visibility, nullptr,
                                       nullptr, nullptr, nullptr);
                seenThrough += visibility > 0.0f && q.x2 > 122.0f ? 1 : 0;
            }
        }
    }
    // Lines that pass both hedges, each by its milder rule.
    EXPECT_GT(seenThrough, 20);
}

TEST_F(SightTraceReference, LinesOfEveryShape)
{
    services_.stepFactor = 0.997f;
    const float w = map_->SizeX(), h = map_->SizeY();
    const TraceQuery cases[] = {
        {false, false, false, 100.0f, 100.0f, 5.0f, 100.0f, 100.0f, 5.0f},  // zero length
        {false, true, false, 100.0f, 100.0f, 5.0f, 100.0f, 100.0f, 1.0f},  // straight down
        {false, false, false, 0.0f, 0.0f, 5.0f, w, h, 5.0f},  // corner to corner, the far one just off
        {false, true, false, 0.0f, 1.0f, 3.0f, w - 0.001f, 1.0f, 3.0f},  // along the bottom edge
        {false, true, false, w - 0.5f, 0.0f, 3.0f, w - 0.5f, h - 0.001f, 3.0f},  // along the right edge
        {false, true, false, -40.0f, 150.0f, 4.0f, w + 40.0f, 150.0f, 4.0f},  // across and out both sides
        {true, true, false, 150.0f, -40.0f, 4.0f, 150.0f, h + 40.0f, 2.0f},
        {false, false, false, -4000.0f, 10.0f, 0.0f, 900.0f, 10.0f, 0.0f},  // mostly off the map
        {false, false, false, 10.0f, 10.0f, 0.0f, 5010.0f, 10.0f, 0.0f},  // too far
        {false, true, false, 20.0f, 20.0f, 400.0f, 580.0f, 580.0f, 400.0f},  // high above everything
        {false, true, true, 20.0f, 20.0f, -50.0f, 580.0f, 580.0f, -50.0f},  // under the ground
    };
    for (const TraceQuery& q : cases) {
        ExpectSame(q, "a line of a given shape");
        // And the other way round.
        ExpectSame({q.lowerTarget, q.stopEarly, q.ignoreAtmosphere, q.x2, q.y2, q.z2, q.x1, q.y1, q.z1},
                   "a line of a given shape, reversed");
    }
}

TEST_F(SightTraceReference, AfterTheTerrainChanges)
{
    services_.stepFactor = 0.998f;
    ExpectRandomTracesSame(300, "before the change");
    // Buildings, woods and bridges painted over whatever stood there, as
    // features collapsing and burning down repaint them.
    const int32_t types[] = {kTerrainOpen, kTerrainWoods, kTerrainLightBuilding, kTerrainHeavyBuildingUpper,
                             kTerrainBocage, kTerrainBridge, kTerrainRubble, kTerrainForest};
    for (int round = 0; round < 6; ++round) {
        for (int k = 0; k < 40; ++k) {
            const int32_t type = types[RandomInt(8)];
            const int32_t x = RandomInt(30), y = RandomInt(30);
            map_->FillFineCell(x, y, type, map_->GroundHeightAt(20.0f * x + 10.0f, 20.0f * y + 10.0f) + 1.0f);
        }
        for (int k = 0; k < 200; ++k) {
            const int32_t type = types[RandomInt(8)];
            const int32_t i = RandomInt(map_->FineWidth()), j = RandomInt(map_->FineHeight());
            map_->SetFineCellType(i, j, type, type * 1024, map_->FineGrid().At(i, j) & 0x3ff);
        }
        ExpectRandomTracesSame(300, "after a change");
    }
}

TEST_F(SightTraceReference, VillageAndCliffs)
{
    services_.stepFactor = 0.998f;
    map_ = LoadMap(VillagePaint());
    ExpectRandomTracesSame(1000, "the village");
    MapPaint relief = ReliefPaint();
    relief.elevationScale = 1.5f;  // another decoding of the heights
    map_ = LoadMap(std::move(relief));
    ExpectRandomTracesSame(1000, "cliffs");
}

TEST_F(SightTraceReference, GroundHeightFromTheFourCorners)
{
    // Anywhere, at the edges and corners, on whole fine cells and off the map.
    const float w = map_->SizeX(), h = map_->SizeY();
    std::vector<std::pair<float, float>> points = {
        {0.0f, 0.0f}, {w, h}, {w - 0.001f, h - 0.001f}, {w - 1.0f, 3.0f}, {3.0f, h - 1.0f}, {-5.0f, 100.0f},
        {100.0f, h + 7.0f}, {w - 2.0f, h - 2.0f}, {NAN, 10.0f}, {10.0f, NAN},
    };
    for (int k = 0; k < 20000; ++k) {
        const float x = RandomFloat(w + 20.0f) - 10.0f, y = RandomFloat(h + 20.0f) - 10.0f;
        points.push_back({x, y});
        points.push_back({std::floor(x), std::floor(y)});
    }
    for (const auto& [x, y] : points) {
        const float got = map_->GroundHeightAt(x, y), want = ReferenceGroundHeight(*map_, x, y);
        ASSERT_TRUE(SameBits(got, want)) << "(" << x << ", " << y << "): " << got << " want " << want;
    }
}

// Rolling open ground under a clear sky with a few things standing on it:
// many lines pass above everything on their way, and the terrain painted
// under them later must still stop them.
TEST_F(SightTraceReference, OpenGroundUnderAClearSky)
{
    services_.stepFactor = 1.0f;
    PaintBuilder b(40, 30);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
            b.Level(x, y, (x / 8 + y / 10) % 3);
    b.Code(12, 7, 14).Code(25, 20, 28).Code(33, 3, 15);  // woods, a building, forest
    map_ = LoadMap(b.Take());
    ExpectRandomTracesSame(1500, "open ground");
    ExpectSame({false, false, false, 30.0f, 300.0f, 0.5f, 770.0f, 300.0f, 0.5f}, "low across the map");
    ExpectSame({false, false, false, 30.0f, 300.0f, 12.0f, 770.0f, 310.0f, 12.0f}, "high across the map");

    const int32_t types[] = {kTerrainWoods, kTerrainLightBuilding, kTerrainField, kTerrainOpen};
    for (int round = 0; round < 4; ++round) {
        for (int k = 0; k < 60; ++k) {
            const int32_t type = types[RandomInt(4)];
            const int32_t i = RandomInt(map_->FineWidth()), j = RandomInt(map_->FineHeight());
            map_->SetFineCellType(i, j, type, type * 1024, map_->FineGrid().At(i, j) & 0x3ff);
        }
        // A wood grown right across the line above.
        for (int32_t j = 145; j < 160; ++j)
            map_->SetFineCellType(200, j, round % 2 == 0 ? kTerrainWoods : kTerrainOpen,
                                  (round % 2 == 0 ? kTerrainWoods : kTerrainOpen) * 1024,
                                  map_->FineGrid().At(200, j) & 0x3ff);
        ExpectSame({false, false, false, 30.0f, 300.0f, 0.5f, 770.0f, 300.0f, 0.5f}, "low, after a change");
        ExpectRandomTracesSame(400, "open ground, after a change");
    }
}

// Lines whose low end looks from just above the ground or just below it, as
// the hull-down question asks (the target lowered), over flat open ground
// and the low rises around a wood: whatever passes over the terrain without
// stepping must be what the steps find, to the last hair of height.
TEST_F(SightTraceReference, GrazingTheGround)
{
    services_.stepFactor = 1.0f;
    PaintBuilder b(40, 30);
    b.AllLevels(2);
    for (int x = 20; x < 26; ++x)
        for (int y = 8; y < 14; ++y)
            b.Level(x, y, 3);
    b.Code(30, 20, 14).Code(31, 20, 14);  // a wood
    map_ = LoadMap(b.Take());
    const float w = map_->SizeX(), h = map_->SizeY();
    // Eye heights above the ground at the low end, around where it touches.
    const float above[] = {-0.3f, -0.05f, -0.01f, -0.001f, 0.0f, 0.001f, 0.01f, 0.02f, 0.05f, 0.06f, 0.1f, 0.3f};
    for (int k = 0; k < 3000; ++k) {
        TraceQuery q{};
        q.x1 = RandomFloat(w);
        q.y1 = RandomFloat(h);
        q.x2 = RandomFloat(w);
        q.y2 = RandomFloat(h);
        q.lowerTarget = RandomInt(2) == 0;
        q.stopEarly = RandomInt(2) == 0;
        const float eye = above[RandomInt(12)] + (RandomInt(3) == 0 ? RandomFloat(0.002f) - 0.001f : 0.0f);
        const float rise = RandomInt(2) == 0 ? 0.0f : RandomFloat(3.0f);
        // The eye sits 1.7 above a point, 1.36 lower at a lowered target.
        if (RandomInt(2) == 0) {
            q.z1 = map_->GroundHeightAt(q.x1, q.y1) + eye - 1.7f;
            q.z2 = map_->GroundHeightAt(q.x2, q.y2) + rise + (q.lowerTarget ? 1.36f : 0.0f);
        } else {
            q.z1 = map_->GroundHeightAt(q.x1, q.y1) + rise;
            q.z2 = map_->GroundHeightAt(q.x2, q.y2) + eye - 1.7f + (q.lowerTarget ? 1.36f : 0.0f);
        }
        ExpectSame(q, "grazing the ground");
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// The walls, hedges and bocage near a target, among craters that turn the
// open ground and woods around them into other types: the same as the
// plain rule, from targets in and beside the walls, low and high.
TEST_F(SightTraceReference, FirstHedgeOrWallAmongHoles)
{
    for (int k = 0; k < 150; ++k) {
        const float x = RandomFloat(map_->SizeX());
        const float y = RandomFloat(map_->SizeY());
        const float radius = 1.0f + RandomFloat(4.0f);
        auto* crater = new GroundObject;
        crater->Init(*map_, x, y, radius, true, 0.0f, 0.0f);
        map_->TerrainObjects().Append(crater);
    }
    int32_t found = 0;
    for (int k = 0; k < 20000; ++k) {
        const float x2 = RandomFloat(map_->SizeX() + 20.0f) - 10.0f, y2 = RandomFloat(map_->SizeY() + 20.0f) - 10.0f;
        const float reach = RandomInt(4) == 0 ? 300.0f : 20.0f;
        const float x1 = x2 + RandomFloat(2.0f * reach) - reach, y1 = y2 + RandomFloat(2.0f * reach) - reach;
        const float z2 = map_->GroundHeightAt(x2, y2) + RandomFloat(6.0f) - 2.5f;
        const float z1 = map_->GroundHeightAt(x1, y1) + RandomFloat(6.0f) - 2.5f;
        const int32_t want = ReferenceFirstHedgeOrWall(*map_, x1, y1, z1, x2, y2, z2);
        found += want >= 0 ? 1 : 0;
        ASSERT_EQ(map_->FirstHedgeOrWallOnLine(x1, y1, z1, x2, y2, z2), want)
            << "(" << x1 << ", " << y1 << ", " << z1 << ") to (" << x2 << ", " << y2 << ", " << z2 << ")";
    }
    EXPECT_GT(found, 500);
}
