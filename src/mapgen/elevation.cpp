#include <cmath>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "mapgen/early_phases.h"

namespace {

// By relief 0..4: how high the bumps rise and how many there are.
constexpr float kReliefFactor[5] = {0.0f, 0.8f, 1.6f, 2.7f, 4.4f};

constexpr int32_t kLowestLevel = -1;
constexpr int32_t kHighestLevel = 18;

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
    for (int32_t b = 0; b < bumps; ++b) {
        const float r1 = 1.0f + RandomFloat(spread);
        const float r2 = 1.0f + RandomFloat(spread);
        const float r = r1 < r2 ? r1 : r2;
        float h = 1.0f + RandomFloat(k);
        if (RandomInt(2) == 0)
            h = -h;
        const int32_t ci = RandomInt(width);
        const int32_t cj = RandomInt(height);
        AddElevationBump(field, width, height, ci, cj, r, h);
    }
    CutElevationLevels(field, width, height);
}
