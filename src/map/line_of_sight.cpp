#include "map/line_of_sight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/map_services.h"
#include "map/sight_trace_count.h"
#include "map/smoke_source.h"
#include "map/terrain_type.h"

namespace {

constexpr int kTableTypes = 31;  // 0..30; buildings and bridges have rules of their own

constexpr float kObstacleHeights[kTableTypes] = {
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,  // 0..9
    0.0f, 0.0f, 2.0f, 6.0f, 6.0f, 12.0f, 2.5f, 2.5f, 2.5f, 2.5f,  // 10..19
    0.0f, 6.0f, 6.0f, 12.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.5f, 0.0f,  // 20..29
    0.0f,
};

constexpr float kSightFactors[kTableTypes] = {
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.955f, 0.955f, 1.0f, 1.0f,  // 0..9
    1.0f, 1.0f, 0.99f, 0.955f, 0.91f, 0.91f, 0.975f, 0.985f, 0.99f, 0.9f,  // 10..19
    1.0f, 0.955f, 0.91f, 0.91f, 1.0f, 1.0f, 1.0f, 1.0f, 0.37f, 1.0f,  // 20..29
    1.0f,
};

constexpr float kShotFactors[kTableTypes] = {
    1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.97f, 0.97f, 1.0f, 1.0f,  // 0..9
    1.0f, 1.0f, 0.995f, 0.983f, 0.96f, 0.96f, 1.0f, 0.992f, 0.99f, 0.9f,  // 10..19
    1.0f, 0.983f, 0.96f, 0.96f, 1.0f, 1.0f, 1.0f, 1.0f, 0.37f, 1.0f,  // 20..29
    1.0f,
};

// The state one trace carries from step to step.
struct TraceState {
    bool inBuilding = false;  // at the previous step
    bool beenInBuilding = false;
    bool bocage = false;  // the previous step crossed bocage
    // Near an end the first building or bocage rule is milder, once, until
    // a step away from the ends. Kept per trace, so that a trace never
    // depends on the one before it.
    bool latched = false;
    // Asked of the services at the first step the season may change.
    int32_t season = kSeasonNotAsked;
    static constexpr int32_t kSeasonNotAsked = -2;

    bool TakeMildValue(bool nearEnd)
    {
        if (!nearEnd || latched)
            return false;
        latched = true;
        return true;
    }
};

// How the sight trace and the shot trace differ in their terrain.
struct TraceRules {
    const float* factors;
    float enteringCost;  // entering a building away from the ends
    bool leavingSets;  // leaving a building away from the ends sets the step factor to 0.88
    MapServices* seasons;  // null: seasons do not matter
};

bool ThinsWithSeason(int32_t type)
{
    return type == kTerrainField || type == kTerrainTrees || type == kTerrainWoods || type == kTerrainTreesSlope ||
           type == kTerrainWoodsSlope;
}

// A type that ThinsWithSeason lists, in a season (below 0: none).
float SeasonalSightFactor(int32_t type, int32_t season, float factor)
{
    const bool thinned = (type == kTerrainField && season != 1) || (season == 3 && type != kTerrainField);
    return thinned ? factor * 0.4f + 0.6f : factor;
}

// The factor of one step at height z over a fine cell of the given type and
// ground. s is the factor the step has without terrain; a step inside a
// building replaces it (buildingStep is then set).
// Inlined: the trace calls it at most steps.
[[gnu::always_inline]] inline float TerrainStepFactor(const TraceRules& rules, TraceState& state, int32_t type,
                                                     float ground, float z, bool first, bool nearEnd, float s,
                                                     bool& buildingStep)
{
    buildingStep = false;
    const bool afterBocage = state.bocage;
    state.bocage = false;
    const bool wasInBuilding = state.inBuilding;
    state.inBuilding = false;
    if (z <= ground && !IsBridgeType(type))
        return 0.0f;
    if (IsBuildingType(type)) {
        const float top = ground + (type <= kTerrainHeavyBuilding ? 6.0f : 12.0f);
        if (z <= top) {
            if (type == kTerrainBuildingJoin)
                return 0.0f;
            state.inBuilding = true;
            buildingStep = true;
            if (wasInBuilding || first)
                return 0.88f;
            state.beenInBuilding = true;
            return state.TakeMildValue(nearEnd) ? 0.95f : rules.enteringCost;
        }
    } else if (!IsBridgeType(type)) {
        // Nothing but buildings and bridges lies beyond a building wall.
        if (state.beenInBuilding)
            return 0.0f;
        if (type < kTableTypes && z <= ground + kObstacleHeights[type]) {
            if (type == kTerrainBocage) {
                state.bocage = true;
                if (!afterBocage) {
                    if (!state.TakeMildValue(nearEnd))
                        return 0.0f;
                    s *= rules.factors[type];
                }
            } else {
                float factor = rules.factors[type];
                if (rules.seasons != nullptr && ThinsWithSeason(type)) {
                    if (state.season == TraceState::kSeasonNotAsked)
                        state.season = rules.seasons->Season();
                    if (state.season >= 0)
                        factor = SeasonalSightFactor(type, state.season, factor);
                }
                s *= factor;
            }
        }
    }
    if (wasInBuilding) {
        if (state.TakeMildValue(nearEnd))
            s *= 0.95f;
        else if (rules.leavingSets)
            s = 0.88f;
        else
            s *= 0.45f;
    }
    return s;
}

const std::vector<MapCircle> kNoVehicles;
const std::vector<const SmokeSource*> kNoSmoke;

// The largest magnitude of the coordinates of two finite points. Plain
// comparisons: the library's fmax is a call, and no NaN comes here.
float FarthestCoordinate(float x1, float y1, float x2, float y2)
{
    const float ax1 = std::fabs(x1), ax2 = std::fabs(x2), ay1 = std::fabs(y1), ay2 = std::fabs(y2);
    const float x = ax1 > ax2 ? ax1 : ax2, y = ay1 > ay2 ? ay1 : ay2;
    return x > y ? x : y;
}

// The runs of a trace's steps that may pass through smoke or a burning
// vehicle: elsewhere CountBlockersAt finds nothing and is not asked. Step n
// lies near (x1, y1) + n (stepX, stepY); the margin covers the rounding of
// the sums that carry the trace from step to step, and a step either side.
class BlockerSteps {
public:
    BlockerSteps(float x1, float y1, float x2, float y2, float stepX, float stepY)
        : x1_(x1), y1_(y1), stepX_(stepX), stepY_(stepY),
          margin_(2.0 + (FarthestCoordinate(x1, y1, x2, y2) + 10.0) * 4e-4)
    {
    }

    // A square of half size half around (x, y).
    void Add(float x, float y, float half)
    {
        if (all_)
            return;
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(half) || count_ == kMaxRuns) {
            all_ = true;
            return;
        }
        double lo = 0.0, hi = kMaxSteps;
        auto clip = [&](double origin, double step, double centre) {
            const double a = centre - half - margin_, b = centre + half + margin_;
            if (step == 0.0) {
                if (origin < a || origin > b)
                    hi = -1.0;
                return;
            }
            const double n0 = (a - origin) / step, n1 = (b - origin) / step;
            lo = std::fmax(lo, std::fmin(n0, n1));
            hi = std::fmin(hi, std::fmax(n0, n1));
        };
        clip(x1_, stepX_, x);
        clip(y1_, stepY_, y);
        if (!(lo <= hi))
            return;
        from_[count_] = static_cast<int32_t>(std::floor(lo)) - 1;
        to_[count_] = static_cast<int32_t>(std::ceil(hi)) + 1;
        ++count_;
    }

    // No step may meet smoke or a vehicle.
    bool None() const { return !all_ && count_ == 0; }

    // Orders and joins the runs; Add no more after it.
    void Finish()
    {
        for (int k = 1; k < count_; ++k)
            for (int m = k; m > 0 && from_[m] < from_[m - 1]; --m) {
                std::swap(from_[m], from_[m - 1]);
                std::swap(to_[m], to_[m - 1]);
            }
        int joined = 0;
        for (int k = 0; k < count_; ++k) {
            if (joined > 0 && from_[k] <= to_[joined - 1]) {
                to_[joined - 1] = std::max(to_[joined - 1], to_[k]);
                continue;
            }
            from_[joined] = from_[k];
            to_[joined] = to_[k];
            ++joined;
        }
        count_ = joined;
    }

    // Steps asked in increasing order.
    bool Contains(int32_t n)
    {
        if (all_)
            return true;
        while (next_ < count_ && n > to_[next_])
            ++next_;
        return next_ < count_ && n >= from_[next_];
    }
    // The first step from n on that may meet smoke or a vehicle, or end if
    // none before it; asked in increasing order, like Contains.
    int32_t NextFrom(int32_t n, int32_t end)
    {
        if (all_)
            return n;
        while (next_ < count_ && n > to_[next_])
            ++next_;
        return next_ < count_ ? std::min(std::max(n, from_[next_]), end) : end;
    }

private:
    static constexpr int kMaxRuns = 32;
    static constexpr double kMaxSteps = 2600.0;  // past the longest trace

    double x1_, y1_, stepX_, stepY_;
    double margin_;
    bool all_ = false;
    int count_ = 0, next_ = 0;
    // Only the first count_ are ever read: left unset, so a trace need not
    // clear them.
    int32_t from_[kMaxRuns], to_[kMaxRuns];
};

int32_t FineIndex(float v)
{
    return TruncateToInt32(static_cast<double>(v) * 0.5);
}

// The sight factors of the types in a season (below 0: none), as
// TerrainStepFactor works them out.
const float* SeasonSightFactors(int32_t season)
{
    static const auto tables = [] {
        std::array<std::array<float, kTableTypes>, 3> t{};
        const int32_t seasons[3] = {1, 3, 0};  // all that SeasonalSightFactor tells apart
        for (size_t k = 0; k < t.size(); ++k)
            for (int32_t type = 0; type < kTableTypes; ++type)
                t[k][static_cast<size_t>(type)] =
                    ThinsWithSeason(type) ? SeasonalSightFactor(type, seasons[k], kSightFactors[type]) : kSightFactors[type];
        return t;
    }();
    if (season < 0)
        return kSightFactors;
    return tables[season == 1 ? 0 : (season == 3 ? 1 : 2)].data();
}

// What a run of simple sight steps reads.
struct OpenSteps {
    const float* blockClear;  // the blocks' clear heights, rows along x
    const float* nearClear;  // the same, each the highest of its block and those around it
    int32_t blockRows;
    const uint16_t* cells;  // the fine grid, rows along x
    int32_t cellRows;
    int32_t fineX, fineY;
    const float* heights;  // decodes a cell's height bits
    const float* factors;  // the season's sight factors; null while the season is not asked
    float stepX, stepY, stepZ;
    float stepFactor;
    // A view below it ends the trace: 0.3 stopping early, else any view
    // above 0 (views are never negative here).
    float lowest;
    // Away from the edges: the steps, from one on, that stay within the
    // blocks around its own (see NearRun).
    int32_t nearRun;
};

// How many steps from one on move less than a block's 8 units along x and
// along y, the rounding of the sums that carry a trace from step to step
// (a few parts in 1e7 of the farthest coordinate each) and all: they stay
// within the blocks around the first one's. At least 4, as steps are 2
// units long.
int32_t NearRun(float stepX, float stepY, double farthest)
{
    const double across = std::fmax(std::fabs(static_cast<double>(stepX)), std::fabs(static_cast<double>(stepY)));
    const double moves = 7.999 / (across + (farthest + 10.0) * 2.5e-7);
    return moves < 63.0 ? 1 + static_cast<int32_t>(moves) : 64;
}

// Takes the trace's steps from step n on, before step end, as long as each
// is a simple one: on the map, away from buildings, bridges and bocage, and
// above the ground, in the open air or through an obstacle; returns the
// first step it leaves to the caller, which takes it as it takes any: one
// that ends the trace among them. The steps are the caller's own, state
// apart: the caller's state is out of any building and of bocage. The
// positions are the trace's sums, taken in its order. kEdge: the trace
// comes near enough to an edge of the map for a step to leave it.
template <bool kEdge, bool kHaze>
[[gnu::always_inline]] inline int32_t TakeOpenSteps(const OpenSteps& a, int32_t n, int32_t end, float& px, float& py,
                                                    float& pz, float& v)
{
    constexpr int32_t kShift = FineTerrainGrid::kBlockShift;
    // A step through the air alone thins the view only in haze; false where
    // the view would fall too low, a step left to the caller.
    const auto throughAir = [&] {
        if constexpr (kHaze) {
            const float next = v * a.stepFactor;
            if (next < a.lowest)
                return false;
            v = next;
        }
        return true;
    };
    const auto advance = [&] {
        px += a.stepX;
        py += a.stepY;
        pz += a.stepZ;
    };
    auto cellOf = [](float p) { return static_cast<int32_t>(p * 0.5f); };
    while (n < end) {
        int32_t i = 0, j = 0, block = 0;
        if constexpr (kEdge) {
            i = cellOf(px);
            j = cellOf(py);
            if (i < 0 || j < 0 || i >= a.fineX || j >= a.fineY)
                break;
            block = (i >> kShift) * a.blockRows + (j >> kShift);
        } else {
            // Away from the edges no coordinate falls to -2: an eighth of it
            // truncated is then its cell's block, and the cell waits until
            // it is read.
            static_assert(kShift == 2);
            block = static_cast<int32_t>(px * 0.125f) * a.blockRows + static_cast<int32_t>(py * 0.125f);
            // This step and those after it up to nearRun stay within the
            // blocks around this one: while above all of those, they meet
            // nothing but the air, and their cells need no reading.
            const float near = a.nearClear[block];
            if (pz > near) {
                const int32_t last = std::min(n + a.nearRun, end);
                do {
                    if (!throughAir())
                        return n;
                    advance();
                    ++n;
                } while (n < last && pz > near);
                continue;
            }
        }
        if (pz > a.blockClear[block]) {
            // Above all of its block: nothing but the air.
            if (!throughAir())
                break;
        } else {
            if constexpr (!kEdge) {
                i = cellOf(px);
                j = cellOf(py);
            }
            const uint16_t value = a.cells[i * a.cellRows + j];
            const int32_t type = value >> 10;
            if (type >= kTableTypes)
                break;
            const float ground = a.heights[value & 0x3ff];
            if (pz > ground + kObstacleHeights[type]) {
                // Above this cell's ground and obstacle.
                if (!throughAir())
                    break;
            } else {
                if (!(pz > ground) || type == kTerrainBocage)
                    break;
                const float* factors = a.factors;
                if (factors == nullptr) {
                    if (ThinsWithSeason(type))
                        break;
                    factors = kSightFactors;
                }
                const float next = v * (a.stepFactor * factors[type]);
                if (next < a.lowest)
                    break;
                v = next;
            }
        }
        advance();
        ++n;
    }
    return n;
}

// The cells at p read as one word.
template <class Word>
Word LoadWord(const uint8_t* p)
{
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

}  // namespace

uint64_t gSightTraceCount = 0;

float ObstacleHeight(int32_t type)
{
    return type >= 0 && type < kTableTypes ? kObstacleHeights[type] : 0.0f;
}

float SightFactor(int32_t type)
{
    return type >= 0 && type < kTableTypes ? kSightFactors[type] : 1.0f;
}

float ShotFactor(int32_t type)
{
    return type >= 0 && type < kTableTypes ? kShotFactors[type] : 1.0f;
}

bool IsConcealingTerrain(int32_t type, bool ignoreFieldAndBrush)
{
    switch (type) {
    case 0: case 4: case 5: case 8: case 9: case 10: case 11: case 12: case 20:
        return false;
    case kTerrainField:
    case kTerrainBrush:
        return !ignoreFieldAndBrush;
    default:
        return !(type >= 24 && type <= 30) && !IsBridgeType(type) && type >= 0;
    }
}

bool BattleMap::IsConcealingAt(float x, float y, bool ignoreFieldAndBrush) const
{
    if (!(x >= 0.0f && y >= 0.0f && x < sizeX_ && y < sizeY_))
        return true;
    return IsConcealingTerrain(TerrainTypeAt(x, y), ignoreFieldAndBrush);
}

int32_t BattleMap::CountBlockersAt(float x, float y, const std::vector<MapCircle>& burningVehicles,
                                   const std::vector<const SmokeSource*>& smokeSources, bool firePresent) const
{
    int32_t count = 0;
    for (const SmokeSource* source : smokeSources)
        if (std::fabs(x - source->x) <= source->smokeSize && std::fabs(y - source->y) <= source->smokeSize)
            ++count;
    for (const MapCircle& vehicle : burningVehicles) {
        const float dx = x - vehicle.x;
        const float dy = y - vehicle.y;
        if (std::fabs(dx) > vehicle.radius || std::fabs(dy) > vehicle.radius)
            continue;
        if (dx * dx + dy * dy <= vehicle.radius * vehicle.radius)
            count += 3;
    }
    if (firePresent) {
        const int32_t col = TruncateToInt32(static_cast<double>(x) * 0.05);
        const int32_t row = TruncateToInt32(static_cast<double>(y) * 0.05);
        if (fire_.Contains(col, row)) {
            const uint8_t level = fire_.At(col, row);
            const float reach = level == 1 ? 4.0f : 8.0f;
            const float cx = (static_cast<float>(col) + 0.5f) * 20.0f;
            const float cy = (static_cast<float>(row) + 0.5f) * 20.0f;
            if (level != 0 && std::fabs(x - cx) <= reach && std::fabs(y - cy) <= reach)
                ++count;
        }
    }
    return count;
}

bool BattleMap::FireInCellRect(float x1, float y1, float x2, float y2) const
{
    if (fire_.Empty())
        return false;
    if (fireCountsStale_)
        CountFireCells();
    if (fireCells_ == 0)
        return false;
    auto cellIndex = [](float v, int32_t cells) {
        const int32_t i = TruncateToInt32(static_cast<double>(v) * 0.05);
        return i < 0 ? 0 : (i > cells - 1 ? cells - 1 : i);
    };
    int32_t c1 = cellIndex(x1, fire_.SizeX()), c2 = cellIndex(x2, fire_.SizeX());
    int32_t r1 = cellIndex(y1, fire_.SizeY()), r2 = cellIndex(y2, fire_.SizeY());
    if (c1 > c2)
        std::swap(c1, c2);
    if (r1 > r2)
        std::swap(r1, r2);
    // Eight cells a read; a column's last read overlaps the one before it.
    const int32_t span = r2 - r1 + 1;
    for (int32_t col = c1; col <= c2; ++col) {
        if (fireColumnCells_[static_cast<size_t>(col)] == 0)
            continue;
        const uint8_t* column = &fire_.At(col, r1);
        uint64_t any = 0;
        if (span >= 8) {
            for (int32_t k = 0; k + 8 <= span; k += 8)
                any |= LoadWord<uint64_t>(column + k);
            any |= LoadWord<uint64_t>(column + span - 8);
        } else if (span >= 4) {
            any = LoadWord<uint32_t>(column) | LoadWord<uint32_t>(column + span - 4);
        } else {
            for (int32_t k = 0; k < span; ++k)
                any |= column[k];
        }
        if (any != 0)
            return true;
    }
    return false;
}

bool BattleMap::SegmentClearsTerrain(float x1, float y1, float z1, float x2, float y2, float z2, float d) const
{
    // Only a trace of finite ends comes here (its length is below 5,000), so
    // no sum below is NaN and plain comparisons give what fmin and fmax give.
    auto larger = [](double a, double b) { return a > b ? a : b; };
    auto smaller = [](double a, double b) { return a < b ? a : b; };
    // The steps' sums wander from the straight line by far less than these
    // margins: a step lies within reach of the line, its eye no lower than
    // the lower end's less the height margin. Each sum of a height rounds
    // by 6e-8 of it at most, which the steps x zTop term covers four times
    // over; what the rounded step length and eye height add, a thousandth
    // at most over 5,000 units, the 0.05 beside it covers. So a line from
    // an eye 0.34 above open ground, a lowered target's, passes.
    const double far = larger(larger(std::fabs(static_cast<double>(x1)), std::fabs(static_cast<double>(x2))),
                              larger(std::fabs(static_cast<double>(y1)), std::fabs(static_cast<double>(y2))));
    const double reach = 2.0 + (far + 10.0) * 4e-4;
    const double steps = static_cast<double>(d) * 0.5 + 2.0;
    const double zTop = larger(std::fabs(static_cast<double>(z1)), std::fabs(static_cast<double>(z2))) + 2.0;
    const double zLow = smaller(static_cast<double>(z1), static_cast<double>(z2)) + 1.7 - 0.05 - steps * zTop * 2.5e-7;
    const MapGrid<float>& regions = fine_.RegionClearHeights(fineHeights_);
    if (regions.Empty())
        return true;
    // A region covers 2 << (block shift + region shift) units of the map: a
    // power of two, so multiplying by its inverse is dividing by it.
    const double size = static_cast<double>(2 << (FineTerrainGrid::kBlockShift + FineTerrainGrid::kRegionShift));
    const double perUnit = 1.0 / size;
    // The region of v, held inside the grid: the floor of a finite v.
    auto regionOf = [perUnit](double v, int32_t count) {
        const double r = v * perUnit;
        return r < 0.0 ? 0 : (r >= static_cast<double>(count) ? count - 1 : static_cast<int32_t>(r));
    };
    // The walk goes along the line's shorter extent, a row or column of
    // regions at a time (u its axis, w the other), and asks each strip for
    // the highest of the regions it crosses at once: over a strip of regions
    // widened by the reach, the line's w lies between its w at the strip's
    // two edges, widened by the slope times the reach. Rounding the slope
    // first moves the line by a few parts in 1e16 of the map's size,
    // nothing beside the reach.
    const bool byColumns = std::fabs(static_cast<double>(y2) - y1) > std::fabs(static_cast<double>(x2) - x1);
    const double au = byColumns ? x1 : y1, aw = byColumns ? y1 : x1;
    const double bu = byColumns ? x2 : y2, bw = byColumns ? y2 : x2;
    const int32_t strips = byColumns ? regions.SizeX() : regions.SizeY();
    const int32_t across = byColumns ? regions.SizeY() : regions.SizeX();
    const int32_t s0 = regionOf(smaller(au, bu) - reach, strips), s1 = regionOf(larger(au, bu) + reach, strips);
    const bool level = bu == au;
    const double slope = level ? 0.0 : (bw - aw) / (bu - au);
    const double widen = std::fabs(slope) * reach;
    const double wLow = smaller(aw, bw), wHigh = larger(aw, bw);
    double wEdge = aw + slope * (s0 * size - au);
    for (int32_t strip = s0; strip <= s1; ++strip) {
        // The part of the line over this strip, widened.
        double lo = wLow, hi = wHigh;
        if (!level) {
            const double wNext = aw + slope * ((strip + 1) * size - au);
            lo = larger(lo, smaller(wEdge, wNext) - widen);
            hi = smaller(hi, larger(wEdge, wNext) + widen);
            wEdge = wNext;
        }
        const int32_t c0 = regionOf(lo - reach, across), c1 = regionOf(hi + reach, across);
        if (c0 > c1)
            continue;
        const float top = byColumns ? fine_.RegionMaxAlongY(strip, c0, c1) : fine_.RegionMaxAlongX(strip, c0, c1);
        if (!(static_cast<double>(top) < zLow))
            return false;
    }
    return true;
}

BattleMap::KeptTrace* BattleMap::FindKeptTrace(const KeptTrace& key, bool& found) const
{
    MapServices& services = GetMapServices();
    KeptTraces& kept = keptTraces_;
    const uint64_t stamp = fine_.Stamp();
    const int32_t season = services.Season();
    if (kept.stamp != stamp || kept.services != &services || kept.season != season || kept.sizeX != sizeX_ ||
        kept.sizeY != sizeY_ || kept.entries.empty()) {
        kept.stamp = stamp;
        kept.services = &services;
        kept.season = season;
        kept.sizeX = sizeX_;
        kept.sizeY = sizeY_;
        if (kept.entries.empty())
            kept.entries.resize(kKeptTraces);
        // Generation 0 marks an empty entry: past the last one every entry
        // is emptied instead.
        if (++kept.generation == 0) {
            std::fill(kept.entries.begin(), kept.entries.end(), KeptTrace{});
            kept.generation = 1;
        }
    }
    uint64_t hash = key.flags ^ (static_cast<uint64_t>(key.stepFactor) << 8);
    for (const uint32_t end : key.ends)
        hash = (hash ^ end) * 0x9e3779b97f4a7c15ull;
    KeptTrace& slot = kept.entries[(hash >> 40) & (kKeptTraces - 1)];
    found = slot.generation == kept.generation && std::memcmp(slot.ends, key.ends, sizeof key.ends) == 0 &&
            slot.stepFactor == key.stepFactor && slot.flags == key.flags;
    return &slot;
}

bool BattleMap::TraceLineOfSight(bool lowerTarget, bool stopEarly, bool ignoreAtmosphere, float x1, float y1,
                                 float z1, float x2, float y2, float z2, float* visibility, float* distance,
                                 float* stopX, float* stopY, float* stopZ) const
{
    ++gSightTraceCount;
    float v = 0.0f;
    float d = 0.0f;
    const bool traced =
        TraceSightPass(false, lowerTarget, stopEarly, ignoreAtmosphere, x1, y1, z1, x2, y2, z2, v, d, stopX, stopY, stopZ);
    if (visibility != nullptr)
        *visibility = v;
    if (distance != nullptr)
        *distance = d;
    return traced;
}

bool BattleMap::TraceSightPass(bool reverse, bool lowerTarget, bool stopEarly, bool ignoreAtmosphere, float x1,
                               float y1, float z1, float x2, float y2, float z2, float& visibility, float& distance,
                               float* stopX, float* stopY, float* stopZ) const
{
    const float callerX1 = x1, callerY1 = y1, callerZ1 = z1;
    const float callerX2 = x2, callerY2 = y2, callerZ2 = z2;
    if (lowerTarget)
        z2 -= 1.36f;
    const float targetZ = z2;
    // A pair of points gives the same trace both ways.
    bool swapped = false;
    if (!reverse && (x1 > x2 || (x1 == x2 && y1 > y2))) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(z1, z2);
        swapped = true;
    }
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float dz = z2 - z1;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    distance = d;
    if (!(d < 5000.0f)) {
        visibility = 0.0f;
        return false;
    }

    MapServices& services = GetMapServices();
    // Smoke, burning vehicles and fire thin only a view through the
    // atmosphere, and tell only a caller that asks where the view is lost to
    // trace it the other way: for any other trace they need not be looked for.
    const bool wantsStop = stopX != nullptr && stopY != nullptr && stopZ != nullptr;
    const bool lookForBlockers = !ignoreAtmosphere || wantsStop;
    std::vector<MapCircle>& burning = traceBurning_;
    burning.clear();
    if (lookForBlockers)
        services.CollectBurningVehiclesInBox(x1, y1, x2, y2, burning);
    std::vector<const SmokeSource*>& smoke = traceSmoke_;
    smoke.clear();
    if (lookForBlockers && smoke_ != nullptr && smoke_->Count() > 0) {
        const float left = std::fmin(x1, x2) - 30.0f, right = std::fmax(x1, x2) + 30.0f;
        const float bottom = std::fmin(y1, y2) - 30.0f, top = std::fmax(y1, y2) + 30.0f;
        const bool futureHidden = services.ActionPhaseRunning() && !services.LookAheadFlag();
        const int32_t tick = services.CurrentTick();
        for (int32_t k = 0; k < smoke_->Count(); ++k) {
            const auto* source = smoke_->GetAs<SmokeSource>(k);
            if (source->x < left || source->x > right || source->y < bottom || source->y > top)
                continue;
            if (futureHidden && source->startTick > tick)
                continue;
            smoke.push_back(source);
        }
    }
    const bool firePresent = lookForBlockers && FireInCellRect(x1, y1, x2, y2);
    const bool blockers = firePresent || !burning.empty() || !smoke.empty();
    const bool atmosphere = !ignoreAtmosphere;
    const bool countBlockers = blockers && atmosphere;
    const float stepFactor = atmosphere ? services.VisibilityStepFactor() : 1.0f;

    const float stepX = dx * 2.0f / d;
    const float stepY = dy * 2.0f / d;
    const float stepZ = dz * 2.0f / d;
    BlockerSteps blockerSteps(x1, y1, x2, y2, stepX, stepY);
    if (countBlockers) {
        for (const SmokeSource* source : smoke)
            blockerSteps.Add(source->x, source->y, source->smokeSize);
        for (const MapCircle& vehicle : burning)
            blockerSteps.Add(vehicle.x, vehicle.y, vehicle.radius);
        blockerSteps.Finish();
    }
    // Smoke and vehicles collected by the box of the line that lie beside it
    // take no part in the count: no step comes within their reach.
    const bool meetsBlockers = countBlockers && (firePresent || !blockerSteps.None());

    // A trace that meets no blocker is asked again and again with the same
    // ends (a unit rating its ammunition kinds, a target that holds still, a
    // shot's deviation): the answer of the last such trace is kept. Blockers
    // beside the line do count for a caller that asks where the view is
    // lost: they have it traced the other way. Stop outputs given in part
    // are left out.
    const bool someStop = stopX != nullptr || stopY != nullptr || stopZ != nullptr;
    KeptTrace* keep = nullptr;
    KeptTrace key;
    if (!reverse && (!blockers || (!meetsBlockers && !wantsStop)) && wantsStop == someStop) {
        // The ends as traced, lowered and in order: without blockers the
        // answer both ways is one.
        const float ends[6] = {x1, y1, z1, x2, y2, z2};
        std::memcpy(key.ends, ends, sizeof key.ends);
        std::memcpy(&key.stepFactor, &stepFactor, sizeof key.stepFactor);
        key.flags = static_cast<uint8_t>((lowerTarget ? 1u : 0u) | (stopEarly ? 2u : 0u) |
                                         (ignoreAtmosphere ? 4u : 0u) | (wantsStop ? 8u : 0u));
        bool found = false;
        keep = FindKeptTrace(key, found);
        if (found) {
            visibility = keep->visibility;
            distance = keep->distance;
            if (keep->stopped) {
                *stopX = keep->stopX;
                *stopY = keep->stopY;
                *stopZ = keep->stopZ;
            }
            return true;
        }
    }
    // Every answer from here on is a traced one.
    const auto kept = [&](bool stopped) {
        if (keep == nullptr)
            return true;
        key.generation = keptTraces_.generation;
        key.visibility = visibility;
        key.distance = distance;
        key.stopped = stopped;
        if (stopped) {
            key.stopX = *stopX;
            key.stopY = *stopY;
            key.stopZ = *stopZ;
        }
        *keep = key;
        return true;
    };

    // With no blockers and a clear sky, a trace above all terrain on its way
    // keeps its whole view: no step of it need be taken.
    if (stepFactor == 1.0f && !meetsBlockers && SegmentClearsTerrain(x1, y1, z1, x2, y2, z2, d)) {
        visibility = 1.0f;
        return kept(false);
    }

    const TraceRules rules{kSightFactors, 0.45f, false, &services};
    float px = x1, py = y1, pz = z1 + 1.7f;
    auto onMap = [this](float x, float y) { return x >= 0.0f && y >= 0.0f && x < sizeX_ && y < sizeY_; };
    const bool bothInside = onMap(x1, y1) && onMap(x2, y2);

    const MapGrid<float>& clearHeights = fine_.ClearHeights(fineHeights_);
    constexpr int32_t kShift = FineTerrainGrid::kBlockShift;

    // Step n lies t = 2 + 2n along the line; every t below 5,000 is a whole
    // number, exact in float, so steps are counted instead. The steps near
    // the ends (t < 8.1 or d - t < 8.1) are those before step 4 and after
    // farStep, d - t falling as t grows.
    auto along = [](int32_t step) { return 2.0f + 2.0f * static_cast<float>(step); };
    int32_t steps = d > 2.0f ? static_cast<int32_t>((d - 2.0f) * 0.5f) : 0;
    while (along(steps) < d)
        ++steps;
    while (steps > 0 && !(along(steps - 1) < d))
        --steps;
    // With along(steps - 1) < d <= along(steps), d - along(steps - k) lies
    // in (2k - 2, 2k], rounded within it as its bounds are whole numbers:
    // below 8.1 for k up to 4, 10 or more from k = 6 on. Only steps - 5 is
    // in doubt.
    int32_t farStep = steps - 5;
    if (farStep >= 0 && d - along(farStep) < 8.1f)
        --farStep;
    farStep = std::max(farStep, -1);
    constexpr int32_t kNearSteps = 4;

    // Runs of simple steps between two points on the map, with nothing but
    // terrain to meet, are taken by a loop of their own; the loop below
    // takes every other step. Smoke and vehicles end a run where they may
    // be; fire, looked up at every step, allows none. (No real sky has a
    // negative step factor, which would make views negative.)
    const bool openRuns = bothInside && !(countBlockers && firePresent) && !(stepFactor < 0.0f);
    // Away from the edges no step of the trace leaves the map: the steps
    // stay within a hair of the line (see BlockerSteps), and halving and
    // truncating a coordinate above -2 gives no cell below 0.
    bool nearEdge = true;
    int32_t nearRun = 1;
    if (openRuns) {
        const float farthest = FarthestCoordinate(x1, y1, x2, y2);
        const double drift = 1.0 + (farthest + 10.0) * 4e-4;
        const float yLow = y1 < y2 ? y1 : y2, yHigh = y1 < y2 ? y2 : y1;
        const float xLow = x1 < x2 ? x1 : x2, xHigh = x1 < x2 ? x2 : x1;
        nearEdge = !(xLow - drift > -2.0 && yLow - drift > -2.0 && xHigh + drift < 2.0 * fine_.SizeX() &&
                     yHigh + drift < 2.0 * fine_.SizeY());
        if (!nearEdge)
            nearRun = NearRun(stepX, stepY, farthest);
    }
    OpenSteps open{clearHeights.Data(),
                   fine_.NearClearHeights(fineHeights_).Data(),
                   clearHeights.SizeY(),
                   fine_.Cells().Data(),
                   fine_.SizeY(),
                   fine_.SizeX(),
                   fine_.SizeY(),
                   fineHeights_,
                   nullptr,
                   stepX,
                   stepY,
                   stepZ,
                   stepFactor,
                   stopEarly ? 0.3f : std::numeric_limits<float>::denorm_min(),
                   nearRun};
    const bool haze = stepFactor != 1.0f;

    TraceState state;
    float v = 1.0f;
    bool stopped = false;  // the stop outputs were given
    int32_t n = 0;  // steps taken
    bool first = true;
    while (n < steps) {
        if (openRuns && !state.inBuilding && !state.beenInBuilding) {
            const int32_t end = meetsBlockers ? blockerSteps.NextFrom(n, steps) : steps;
            const int32_t taken = n;
            if (open.factors == nullptr && state.season != TraceState::kSeasonNotAsked)
                open.factors = SeasonSightFactors(state.season);
            if (nearEdge)
                n = haze ? TakeOpenSteps<true, true>(open, n, end, px, py, pz, v)
                         : TakeOpenSteps<true, false>(open, n, end, px, py, pz, v);
            else
                n = haze ? TakeOpenSteps<false, true>(open, n, end, px, py, pz, v)
                         : TakeOpenSteps<false, false>(open, n, end, px, py, pz, v);
            if (n != taken) {
                state.bocage = false;
                first = false;
                // A step of the run away from both ends lets go of the latch.
                if (std::max(taken, kNearSteps) <= std::min(n - 1, farStep))
                    state.latched = false;
            }
            if (n >= steps)
                break;
        }
        const bool nearEnd = n < kNearSteps || n > farStep;
        if (!nearEnd)
            state.latched = false;
        // Between two points on the map every step stays near it, where
        // halving in float and truncating gives what the double path gives.
        const int32_t i = bothInside ? static_cast<int32_t>(px * 0.5f) : FineIndex(px);
        const int32_t j = bothInside ? static_cast<int32_t>(py * 0.5f) : FineIndex(py);
        if ((bothInside || onMap(px, py)) && fine_.Contains(i, j)) {
            bool buildingStep = false;
            float factor = stepFactor;
            // Above all terrain of its block and away from buildings a step
            // meets nothing but the air, and the cell need not be read.
            if (!state.inBuilding && !state.beenInBuilding && pz > clearHeights.At(i >> kShift, j >> kShift)) {
                state.bocage = false;
            } else {
                const uint16_t value = fine_.At(i, j);
                factor = TerrainStepFactor(rules, state, value >> 10, DecodeFineHeight(value), pz, first, nearEnd,
                                           stepFactor, buildingStep);
            }
            if (meetsBlockers && !buildingStep && factor > 0.0f) {
                // Fire is looked up at every step, smoke and vehicles only
                // where they may be.
                int32_t count = 0;
                if (blockerSteps.Contains(n))
                    count = CountBlockersAt(px, py, burning, smoke, firePresent);
                else if (firePresent)
                    count = CountBlockersAt(px, py, kNoVehicles, kNoSmoke, true);
                for (; count > 0; --count)
                    factor *= 0.83f;
            }
            v *= factor;
            if (stopEarly && v < 0.3f) {
                v = 0.0f;
                stopped = wantsStop;
                if (stopX != nullptr)
                    *stopX = px;
                if (stopY != nullptr)
                    *stopY = py;
                if (stopZ != nullptr)
                    *stopZ = std::fmax(pz - 1.7f, GroundHeightAt(px, py));
                break;
            }
            // Nothing raises a view that is gone.
            if (v == 0.0f)
                break;
        }
        ++n;
        first = false;
        px += stepX;
        py += stepY;
        pz += stepZ;
    }
    visibility = v;

    // Seen the other way round, the view may be lost elsewhere: tell the
    // caller where it is lost from its own end.
    if (blockers && v == 0.0f && swapped && wantsStop) {
        TraceSightPass(true, lowerTarget, stopEarly, ignoreAtmosphere, callerX1, callerY1, callerZ1, callerX2, callerY2,
                       callerZ2, visibility, distance, stopX, stopY, stopZ);
        if (visibility > 0.0f) {
            visibility = 0.0f;
            *stopX = (callerX1 + 999.0f * callerX2) / 1000.0f;
            *stopY = (callerY1 + 999.0f * callerY2) / 1000.0f;
            *stopZ = (callerZ1 + 999.0f * targetZ) / 1000.0f;
        }
    }
    return kept(stopped);
}

int32_t BattleMap::FirstHedgeOrWallOnLine(float x1, float y1, float z1, float x2, float y2, float z2) const
{
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    const float dz = z1 - z2;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Two equal points give no direction to walk in.
    if (!(d < 5000.0f) || d == 0.0f)
        return -1;
    const float stepX = dx * 2.0f / d;
    const float stepY = dy * 2.0f / d;
    const float stepZ = dz * 2.0f / d;
    float px = x2, py = y2, pz = z2 + 1.7f;
    // The cell's own type stands for TerrainTypeAt's: the two differ only
    // where a hole turns open ground or woods into a crater type, and
    // neither kind is a wall, hedge or bocage, the only types that count
    // here.
    auto typeAt = [this](float x, float y) {
        const int32_t i = FineIndex(x), j = FineIndex(y);
        return fine_.Contains(i, j) ? fine_.At(i, j) >> 10 : 0;
    };
    const int32_t startType = typeAt(px, py);
    for (int32_t travelled = 2; travelled <= 14; travelled += 2) {
        px += stepX;
        py += stepY;
        pz += stepZ;
        const int32_t type = typeAt(px, py);
        if (type != kTerrainWall && type != kTerrainHedge && type != kTerrainBocage)
            continue;
        if (type == startType && travelled < 5)
            continue;
        if ((type == kTerrainWall || type == kTerrainHedge) && GroundHeightAt(px, py) + 2.4f >= pz)
            return type;
        if (type == kTerrainBocage && GroundHeightAt(px, py) + 4.5f >= pz)
            return type;
    }
    return -1;
}

float BattleMap::TraceArcingShot(float n, float x0, float y0, float z0, float& x1, float& y1, float& z1) const
{
    if (!(n >= 1.0f))
        n = 1.0f;
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float dz = z1 - z0;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // No way to go, or farther than any map reaches: the shot stays where it
    // is aimed.
    if (!(d > 0.0f) || !(d < 20000.0f))
        return 0.0f;
    float fractionStep = 2.0f / d * 1.00001f;
    float stepX = dx * 2.0f / d;
    float stepY = dy * 2.0f / d;
    float stepZ = dz * 2.0f / d;
    float px = x0, py = y0, baseZ = z0 + 1.7f;
    const float arcScale = 0.00305f * n * n;
    auto heightAt = [arcScale](float base, float f) { return base + (0.25f - (0.5f - f) * (0.5f - f)) * arcScale; };
    const TraceRules rules{kShotFactors, 0.88f, true, nullptr};

    TraceState state;
    float v = 1.0f;
    float t = 0.0f;
    float f = 0.0f;
    float limit = d;
    bool finePhase = false;
    int32_t fineSteps = 0;
    bool first = true;
    for (;;) {
        if (!(t < limit)) {
            if (finePhase)
                break;
            // Past the aim point the shot comes down below the straight line,
            // in finer steps so that it lands where the ground is.
            finePhase = true;
            v -= 0.05f;
            limit = 20000.0f;
            baseZ -= 1.9f;
            stepX /= 8.0f;
            stepY /= 8.0f;
            stepZ /= 8.0f;
            fractionStep = fractionStep / 8.0f * 1.00001f;
        }
        const float h = heightAt(baseZ, f);
        const int32_t i = FineIndex(px);
        const int32_t j = FineIndex(py);
        float factor = 1.0f;
        if (!fine_.Contains(i, j)) {
            if (finePhase) {
                // Off the map and coming down: follow it in long steps until it
                // meets the height of the ground where it left.
                if (heightAt(baseZ + stepZ, f + fractionStep) < h) {
                    const float ground = GroundHeightAt(px, py);
                    float hz = h;
                    for (float run = 0.0f; run < 3000.0f && hz > ground; run += 25.0f) {
                        px += stepX * 100.0f;
                        py += stepY * 100.0f;
                        baseZ += stepZ * 100.0f;
                        f += fractionStep * 100.0f;
                        hz = heightAt(baseZ, f);
                    }
                    x1 = px;
                    y1 = py;
                    z1 = hz;
                    return f;
                }
            } else if (h <= GroundHeightAt(px, py)) {
                factor = 0.0f;
            }
        } else {
            const uint16_t value = fine_.At(i, j);
            const int32_t type = value >> 10;
            const float ground = DecodeFineHeight(value);
            if (!finePhase || fineSteps % 8 == 0) {
                const bool nearEnd = t < 8.6f || d - t < 8.6f;
                if (!nearEnd)
                    state.latched = false;
                bool buildingStep = false;
                factor = TerrainStepFactor(rules, state, type, ground, h, first, nearEnd, 1.0f, buildingStep);
            } else {
                float floor = h > ground + 2.0f ? GroundHeightAt(px, py) : ground;
                if (type >= kTerrainLightBuildingUpper && type <= kTerrainBuildingJoin)
                    floor += 6.0f;
                if (h <= floor)
                    factor = 0.0f;
            }
        }
        v *= factor;
        if (v < 0.3f) {
            float sx = px, sy = py, sz = h;
            if (h > GroundHeightAt(px, py)) {
                const float back = finePhase ? 8.0f : 1.0f;
                sx -= stepX * back;
                sy -= stepY * back;
                sz = heightAt(baseZ - stepZ * back, f - fractionStep * back);
            }
            x1 = sx;
            y1 = sy;
            z1 = sz;
            return f;
        }
        t += finePhase ? 0.25f : 2.0f;
        f += fractionStep;
        px += stepX;
        py += stepY;
        baseZ += stepZ;
        first = false;
        if (finePhase)
            ++fineSteps;
    }
    x1 = px;
    y1 = py;
    z1 = heightAt(baseZ, f);
    return f;
}
