#pragma once
#include <bit>
#include <cstdint>
#include <vector>

#include "map/map_grid.h"

// The fine terrain grid (type in the top 6 bits of a cell, height index in
// the low 10) and, beside it, per block of 4 x 4 cells, the height above
// which a sight step over any cell of the block meets neither ground nor an
// obstacle. Most steps of a trace clear that height: they then need neither
// the cell nor its terrain rules. Every write goes through Set, so that the
// blocks it touches are worked out again before the next trace reads them.
class FineTerrainGrid {
public:
    static constexpr int32_t kBlockShift = 2;

    const MapGrid<uint16_t>& Cells() const { return cells_; }
    int32_t SizeX() const { return cells_.SizeX(); }
    int32_t SizeY() const { return cells_.SizeY(); }
    bool Empty() const { return cells_.Empty(); }
    bool Contains(int32_t i, int32_t j) const { return cells_.Contains(i, j); }
    uint16_t At(int32_t i, int32_t j) const { return cells_.At(i, j); }

    void Allocate(int32_t sizeX, int32_t sizeY);
    void Free();
    void Set(int32_t i, int32_t j, uint16_t value)
    {
        cells_.At(i, j) = value;
        stamp_ = NextStamp();
        if (!allStale_)
            MarkStale(i >> kBlockShift, j >> kBlockShift);
    }
    // The decoding of the height bits changed.
    void InvalidateClearHeights()
    {
        allStale_ = true;
        stamp_ = NextStamp();
    }
    // Changes with every write of the grid and of the height decoding, never
    // the same for two grids: what is worked out from the cells holds while
    // it stays the same.
    uint64_t Stamp() const { return stamp_; }

    // The blocks' clear heights, brought up to date. heights decodes the 10
    // height bits. A step at z over fine cell (i, j) meets no terrain rule
    // when z > ClearHeights().At(i >> kBlockShift, j >> kBlockShift).
    // Inline: every trace asks, and the blocks seldom change.
    const MapGrid<float>& ClearHeights(const float (&heights)[1024]) const
    {
        if (allStale_ || !staleBlocks_.empty())
            RefreshClearHeights(heights);
        return clear_;
    }
    // Per block, the highest clear height of it and of the blocks around
    // it: steps that stay within a block of one above it meet no terrain.
    const MapGrid<float>& NearClearHeights(const float (&heights)[1024]) const
    {
        ClearHeights(heights);
        return nearClear_;
    }
    // Per region of 8 x 8 blocks, the highest clear height of its blocks:
    // a trace that stays above it over every region it passes meets nothing.
    static constexpr int32_t kRegionShift = 3;
    const MapGrid<float>& RegionClearHeights(const float (&heights)[1024]) const
    {
        ClearHeights(heights);
        if (allRegionsStale_ || !staleRegions_.empty())
            RefreshRegionClearHeights();
        return regionClear_;
    }
    // The highest region clear height of regions r0..r1 along x in row rj,
    // and of c0..c1 along y in column ri, as RegionClearHeights last gave
    // them: a walk across many regions asks once per row or column. The
    // ranges lie inside the grid and are not empty.
    float RegionMaxAlongX(int32_t rj, int32_t r0, int32_t r1) const
    {
        const int32_t k = RangeLevel(r1 - r0 + 1);
        const MapGrid<float>& level = alongX_[static_cast<size_t>(k)];
        const float a = level.At(r0, rj), b = level.At(r1 - (1 << k) + 1, rj);
        return a > b ? a : b;
    }
    float RegionMaxAlongY(int32_t ri, int32_t c0, int32_t c1) const
    {
        const int32_t k = RangeLevel(c1 - c0 + 1);
        const MapGrid<float>& level = alongY_[static_cast<size_t>(k)];
        const float a = level.At(ri, c0), b = level.At(ri, c1 - (1 << k) + 1);
        return a > b ? a : b;
    }

private:
    // The level whose spans of 2^level regions cover a range of count from
    // both its ends.
    static int32_t RangeLevel(int32_t count) { return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(count))) - 1; }
    void RefreshClearHeights(const float (&heights)[1024]) const;
    void RefreshRegionClearHeights() const;
    void BuildRegionRanges() const;
    static uint64_t NextStamp()
    {
        static uint64_t last = 0;
        return ++last;
    }
    void MarkStale(int32_t bi, int32_t bj);
    float BlockClearHeight(int32_t bi, int32_t bj, const float (&heights)[1024]) const;
    float NearClearHeight(int32_t bi, int32_t bj) const;

    MapGrid<uint16_t> cells_;
    // A cache: traces are const.
    mutable MapGrid<float> clear_;
    mutable MapGrid<float> nearClear_;  // worked out with clear_
    mutable MapGrid<uint8_t> staleFlags_;
    mutable std::vector<int32_t> staleBlocks_;  // bi * blocks in y + bj
    mutable bool allStale_ = true;
    mutable MapGrid<float> regionClear_;
    mutable MapGrid<uint8_t> staleRegionFlags_;
    mutable std::vector<int32_t> staleRegions_;  // ri * regions in y + rj
    mutable bool allRegionsStale_ = true;
    // Level k holds, at each region, the highest of the 2^k regions from it
    // on along x (along y), fewer at the far edge.
    mutable std::vector<MapGrid<float>> alongX_, alongY_;
    uint64_t stamp_ = NextStamp();
};
