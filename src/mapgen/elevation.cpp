#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "mapgen/early_phases.h"

namespace {

// By relief 0..4: how high the bumps rise and how many there are.
constexpr float kReliefFactor[5] = {0.0f, 0.8f, 1.6f, 2.7f, 4.4f};

constexpr int32_t kLowestLevel = -1;
constexpr int32_t kHighestLevel = 18;

}  // namespace

int FloatGapBelowExponent(float v)
{
    // The smallest gap below any float: that of zero and of the denormals.
    constexpr int kSmallestGapExponent = -149;
    const float a = std::fabs(v);
    if (!(a >= std::numeric_limits<float>::min()))
        return kSmallestGapExponent;
    // Read from the bits: the library's ilogb and nextafter took a third of
    // the relief's time.
    const uint32_t bits = std::bit_cast<uint32_t>(a);
    const int exponent = static_cast<int>(bits >> 23) - 127;
    if (exponent == 128)
        return std::numeric_limits<int>::max();  // ilogb of the infinite gap
    // Below a power of two the floats lie twice as close, except below the
    // smallest normal, where the denormals' gap is the same.
    const bool powerOfTwo = (bits & 0x7FFFFFu) == 0;
    return exponent - 23 - (powerOfTwo && exponent > -126 ? 1 : 0);
}

namespace {

// Sums thousands of bumps over the whole map without the work whose result
// the floats cannot hold. A bump adds h exp(-2 q^2) to a cell; where that is
// at most a quarter of the gap below the cell's value, the sum rounds back
// to the value (and 0 stays 0, up to its sign, which no level sees), so the
// cell is left alone. Cells are grouped in blocks that remember the
// smallest of those gaps; a block that the bump cannot reach is skipped
// whole. Cells that are reached add exactly what AddElevationBump adds.
class BumpAccumulator {
public:
    BumpAccumulator(HeightField& field, int32_t width, int32_t height)
        : field_(field), width_(width), height_(height), blocksI_((width + kBlock - 1) / kBlock),
          blocksJ_((height + kBlock - 1) / kBlock), values_(static_cast<size_t>(width) * static_cast<size_t>(height)),
          gapExponents_(static_cast<size_t>(blocksI_) * static_cast<size_t>(blocksJ_))
    {
        for (int32_t i = 0; i < width_; ++i)
            for (int32_t j = 0; j < height_; ++j)
                Value(i, j) = field_.Get(i, j);
        for (int32_t bi = 0; bi < blocksI_; ++bi)
            for (int32_t bj = 0; bj < blocksJ_; ++bj)
                UpdateBlock(bi, bj);
        // Every squared distance on the map, for the bump's exp by distance.
        const size_t distances = static_cast<size_t>(width) * width + static_cast<size_t>(height) * height;
        shapeStamps_.assign(distances, 0);
        shapes_.resize(distances);
    }

    // Writes the sums into the field.
    void Store()
    {
        for (int32_t i = 0; i < width_; ++i)
            for (int32_t j = 0; j < height_; ++j)
                field_.Set(i, j, Value(i, j));
    }

    void Add(int32_t ci, int32_t cj, float r, float h)
    {
        if (r == 0.0f)
            return;
        ++stamp_;
        // h exp(-2 d^2 / r^2) <= gap / 4 wherever 2 |h| exp(-2 d^2 / r^2),
        // the factor 2 covering every rounding of the exact sum and of this
        // bound, stays below 2^g / 4; that is beyond
        // d^2 = r^2 / 2 (ln 2|h| - (g - 2) ln 2).
        const double halfR2 = static_cast<double>(r) * r * 0.5;
        const double logH = std::log(2.0 * std::fabs(static_cast<double>(h)));
        auto reach = [&](int gapExponent) { return halfR2 * (logH - (gapExponent - 2) * kLn2); };
        const int smallest = *std::min_element(gapExponents_.begin(), gapExponents_.end());
        const double farthest = reach(smallest);
        if (!(farthest >= 0.0))
            return;
        const double radius = std::sqrt(farthest) + 1.0;
        const int32_t bi0 = std::max(0, static_cast<int32_t>(std::floor((ci - radius) / kBlock)));
        const int32_t bi1 = std::min(blocksI_ - 1, static_cast<int32_t>(std::floor((ci + radius) / kBlock)));
        const int32_t bj0 = std::max(0, static_cast<int32_t>(std::floor((cj - radius) / kBlock)));
        const int32_t bj1 = std::min(blocksJ_ - 1, static_cast<int32_t>(std::floor((cj + radius) / kBlock)));
        for (int32_t bi = bi0; bi <= bi1; ++bi) {
            const int32_t i0 = bi * kBlock;
            const int32_t i1 = std::min(width_, i0 + kBlock) - 1;
            const int64_t di = ci < i0 ? i0 - ci : (ci > i1 ? ci - i1 : 0);
            for (int32_t bj = bj0; bj <= bj1; ++bj) {
                const int32_t j0 = bj * kBlock;
                const int32_t j1 = std::min(height_, j0 + kBlock) - 1;
                const int64_t dj = cj < j0 ? j0 - cj : (cj > j1 ? cj - j1 : 0);
                const double nearest = static_cast<double>(di * di + dj * dj);
                if (nearest > reach(GapExponent(bi, bj)))
                    continue;
                for (int32_t i = i0; i <= i1; ++i) {
                    for (int32_t j = j0; j <= j1; ++j) {
                        float& value = Value(i, j);
                        value = static_cast<float>(value + h * Shape(i - ci, j - cj, r));
                    }
                }
                UpdateBlock(bi, bj);
            }
        }
    }

private:
    static constexpr int32_t kBlock = 8;
    static constexpr double kLn2 = 0.69314718055994530942;

    float& Value(int32_t i, int32_t j) { return values_[static_cast<size_t>(i) * height_ + j]; }
    int& GapExponent(int32_t bi, int32_t bj) { return gapExponents_[static_cast<size_t>(bi) * blocksJ_ + bj]; }

    void UpdateBlock(int32_t bi, int32_t bj)
    {
        int smallest = std::numeric_limits<int>::max();
        for (int32_t i = bi * kBlock; i < std::min(width_, (bi + 1) * kBlock); ++i)
            for (int32_t j = bj * kBlock; j < std::min(height_, (bj + 1) * kBlock); ++j)
                smallest = std::min(smallest, FloatGapBelowExponent(Value(i, j)));
        GapExponent(bi, bj) = smallest;
    }

    // exp(-2 q^2) at (ci + i, cj + j), as AddElevationBump computes it; it
    // depends on the squared distance alone.
    double Shape(int32_t i, int32_t j, float r)
    {
        const double dj = j;
        const double di = i;
        const double squared = dj * dj + di * di;
        const size_t key = static_cast<size_t>(squared);
        if (shapeStamps_[key] != stamp_) {
            shapeStamps_[key] = stamp_;
            const double q = std::sqrt(squared) / r;
            shapes_[key] = std::exp(-2.0 * q * q);
        }
        return shapes_[key];
    }

    HeightField& field_;
    int32_t width_;
    int32_t height_;
    int32_t blocksI_;
    int32_t blocksJ_;
    std::vector<float> values_;
    std::vector<int> gapExponents_;
    uint32_t stamp_ = 0;
    std::vector<uint32_t> shapeStamps_;
    std::vector<double> shapes_;
};

}  // namespace

int32_t ElevationBumpCount(int32_t n, int32_t relief)
{
    const float p = static_cast<float>(std::pow(static_cast<double>(kReliefFactor[relief]), 1.5));
    return TruncateToInt32(static_cast<double>(n) * p * n * 0.00002);
}

void AddElevationBump(HeightField& field, int32_t width, int32_t height, int32_t ci, int32_t cj, float r, float h)
{
    // A bump without width has no cell to stand on but its own, where its
    // shape is undefined.
    if (r == 0.0f)
        return;
    for (int32_t i = 0; i < width; ++i) {
        for (int32_t j = 0; j < height; ++j) {
            const double dj = j - cj;
            const double di = i - ci;
            const double q = std::sqrt(dj * dj + di * di) / r;
            field.Set(i, j, static_cast<float>(field.Get(i, j) + h * std::exp(-2.0 * q * q)));
        }
    }
}

void CutElevationLevels(HeightField& field, int32_t width, int32_t height)
{
    for (int32_t i = 0; i < width; ++i) {
        for (int32_t j = 0; j < height; ++j) {
            int32_t level = TruncateToInt32(field.Get(i, j) + 6.5);
            if (level < kLowestLevel)
                level = kLowestLevel;
            if (level > kHighestLevel)
                level = kHighestLevel;
            field.Set(i, j, static_cast<float>(level));
        }
    }
    // In place, so each cell sees the cells before it already clamped.
    for (int32_t i = 0; i < width; ++i) {
        for (int32_t j = 0; j < height; ++j) {
            float hi = -999.0f;
            float lo = 999.0f;
            for (int32_t a = i - 1; a <= i + 1; ++a) {
                for (int32_t b = j - 1; b <= j + 1; ++b) {
                    if ((a == i && b == j) || a < 0 || b < 0 || a >= width || b >= height)
                        continue;
                    const float level = field.Get(a, b);
                    if (level > hi)
                        hi = level;
                    if (level < lo)
                        lo = level;
                }
            }
            // A cell without neighbours keeps its level.
            if (hi < lo)
                continue;
            const float level = field.Get(i, j);
            if (level > hi)
                field.Set(i, j, hi);
            else if (level < lo)
                field.Set(i, j, lo);
        }
    }
}

void GenerateElevation(HeightField& field, int32_t width, int32_t height, int32_t n, int32_t relief)
{
    const float k = kReliefFactor[relief];
    const int32_t bumps = ElevationBumpCount(n, relief);
    const float spread = static_cast<float>(50.0 - 13.0 * k);
    BumpAccumulator sum(field, width, height);
    for (int32_t b = 0; b < bumps; ++b) {
        const float r1 = 1.0f + RandomFloat(spread);
        const float r2 = 1.0f + RandomFloat(spread);
        const float r = r1 < r2 ? r1 : r2;
        float h = 1.0f + RandomFloat(k);
        if (RandomInt(2) == 0)
            h = -h;
        const int32_t ci = RandomInt(width);
        const int32_t cj = RandomInt(height);
        sum.Add(ci, cj, r, h);
    }
    sum.Store();
    CutElevationLevels(field, width, height);
}
