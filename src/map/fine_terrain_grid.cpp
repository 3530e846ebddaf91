/*
 * Keeps a summary of the terrain at three scales, so that a trace can tell from a block or a
 * region whether it may skip the cells beneath it. Writes only note which blocks went stale; the
 * work waits until a reader asks for heights. The refresh then runs upwards: cells give block
 * heights, blocks give the neighbourhood and region maxima, and regions give the range tables.
 * Each stage reads the one before it, so that order must hold. The caches are mutable and filled
 * from const methods without a lock, so even readers change shared state.
 */
#include "map/fine_terrain_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "map/line_of_sight.h"
#include "map/terrain_type.h"

namespace {

// No finite height is greater than this, so the test z > clear fails for every step over such a
// block.
constexpr float kNeverClear = std::numeric_limits<float>::infinity();

// Rounds up, so a partial block at the far edge is counted: 10 cells give (10 + 3) / 4 = 3 blocks,
// the last holding 2 cells.
int32_t BlockCount(int32_t cells)
{
    constexpr int32_t kBlock = 1 << FineTerrainGrid::kBlockShift;
    return (cells + kBlock - 1) / kBlock;
}

// Per type of a cell's top 6 bits, the obstacle height a sight step
// meets; infinity for buildings and bridges, which keep state from step to
// step and so are never clear.
const std::array<float, 64>& ObstacleTops()
{
    // Built on the first call and kept, so the type rules are asked once per type rather than once
    // per cell.
    static const std::array<float, 64> tops = [] {
        std::array<float, 64> t{};
        for (int32_t type = 0; type < 64; ++type)
            t[static_cast<size_t>(type)] =
                IsBuildingType(type) || IsBridgeType(type) ? kNeverClear : ObstacleHeight(type);
        return t;
    }();
    return tops;
}

}  // namespace

void FineTerrainGrid::Allocate(int32_t sizeX, int32_t sizeY)
{
    // Every cell is written as the grid is built.
    cells_.AllocateMapped(sizeX, sizeY);
    stamp_ = NextStamp();
    clear_.Free();
    staleFlags_.Free();
    // The listed numbers were packed with the old grid's width, so they mean nothing for the new
    // one. With allStale_ set, Set no longer reaches MarkStale, which would index the freed flags.
    staleBlocks_.clear();
    allStale_ = true;
    allRegionsStale_ = true;
}

void FineTerrainGrid::Free()
{
    cells_.Free();
    stamp_ = NextStamp();
    clear_.Free();
    nearClear_.Free();
    staleFlags_.Free();
    staleBlocks_.clear();
    allStale_ = true;
    regionClear_.Free();
    staleRegionFlags_.Free();
    staleRegions_.clear();
    allRegionsStale_ = true;
    alongX_.clear();
    alongY_.clear();
}

// The flag keeps a block from being listed twice, however many of its cells are written between
// two refreshes.
void FineTerrainGrid::MarkStale(int32_t bi, int32_t bj)
{
    uint8_t& flag = staleFlags_.At(bi, bj);
    if (flag != 0)
        return;
    flag = 1;
    staleBlocks_.push_back(bi * staleFlags_.SizeY() + bj);
}

float FineTerrainGrid::BlockClearHeight(int32_t bi, int32_t bj, const float (&heights)[1024]) const
{
    const int32_t i0 = bi << kBlockShift, j0 = bj << kBlockShift;
    // Blocks at the far edge may be cut short: with 10 cells, block 2 covers cells 8 and 9 only.
    const int32_t i1 = std::min(i0 + (1 << kBlockShift), cells_.SizeX());
    const int32_t j1 = std::min(j0 + (1 << kBlockShift), cells_.SizeY());
    const std::array<float, 64>& tops = ObstacleTops();
    // Starts below every height, so ground at negative heights still sets the maximum.
    float clear = -kNeverClear;
    for (int32_t i = i0; i < i1; ++i) {
        // Reads on from the first cell by pointer, which relies on the grid storing cells of equal
        // i side by side along j.
        const uint16_t* row = &cells_.At(i, j0);
        for (int32_t j = 0; j < j1 - j0; ++j) {
            const uint16_t value = row[j];
            // A cell of 0x0C05, for example, has type 3 and height index 5.
            const float obstacle = tops[value >> 10];
            if (obstacle == kNeverClear)
                return kNeverClear;
            // The sum the trace compares with, rounded as it rounds it.
            const float top = heights[value & 0x3ff] + obstacle;
            // A NaN would fail the comparison below and be passed over, leaving the block to look
            // clear; it is treated as never clear instead.
            if (std::isnan(top))
                return kNeverClear;
            if (top > clear)
                clear = top;
        }
    }
    return clear;
}

void FineTerrainGrid::RefreshClearHeights(const float (&heights)[1024]) const
{
    if (allStale_) {
        const int32_t bx = BlockCount(cells_.SizeX()), by = BlockCount(cells_.SizeY());
        clear_.Allocate(bx, by);
        staleFlags_.Allocate(bx, by);
        staleBlocks_.clear();
        for (int32_t bi = 0; bi < bx; ++bi)
            for (int32_t bj = 0; bj < by; ++bj)
                clear_.At(bi, bj) = BlockClearHeight(bi, bj, heights);
        nearClear_.Allocate(bx, by);
        for (int32_t bi = 0; bi < bx; ++bi)
            for (int32_t bj = 0; bj < by; ++bj)
                nearClear_.At(bi, bj) = NearClearHeight(bi, bj);
        allStale_ = false;
        // Region heights are maxima of the blocks just rebuilt, so none of them can be kept.
        allRegionsStale_ = true;
    } else if (!staleBlocks_.empty()) {
        const int32_t by = clear_.SizeY();
        for (int32_t block : staleBlocks_) {
            const int32_t bi = block / by, bj = block % by;
            clear_.At(bi, bj) = BlockClearHeight(bi, bj, heights);
            staleFlags_.At(bi, bj) = 0;
            // While all regions are stale their flags may be unallocated or sized for another
            // grid, and the full rebuild will cover this block anyway.
            if (!allRegionsStale_) {
                const int32_t ri = bi >> kRegionShift, rj = bj >> kRegionShift;
                uint8_t& flag = staleRegionFlags_.At(ri, rj);
                if (flag == 0) {
                    flag = 1;
                    staleRegions_.push_back(ri * staleRegionFlags_.SizeY() + rj);
                }
            }
        }
        // Once every changed block is worked out, the blocks around them.
        for (int32_t block : staleBlocks_) {
            const int32_t bi = block / by, bj = block % by;
            // A block's height enters the maxima of up to nine blocks, itself included, so all of
            // those are redone.
            for (int32_t ni = std::max(bi - 1, 0); ni <= std::min(bi + 1, clear_.SizeX() - 1); ++ni)
                for (int32_t nj = std::max(bj - 1, 0); nj <= std::min(bj + 1, by - 1); ++nj)
                    nearClear_.At(ni, nj) = NearClearHeight(ni, nj);
        }
        staleBlocks_.clear();
    }
}

// Neighbours beyond the grid's edge are left out, and one never-clear block makes every block
// around it never clear too.
float FineTerrainGrid::NearClearHeight(int32_t bi, int32_t bj) const
{
    float top = -kNeverClear;
    for (int32_t ni = std::max(bi - 1, 0); ni <= std::min(bi + 1, clear_.SizeX() - 1); ++ni)
        for (int32_t nj = std::max(bj - 1, 0); nj <= std::min(bj + 1, clear_.SizeY() - 1); ++nj)
            top = std::max(top, clear_.At(ni, nj));
    return top;
}

// Reads clear_ as it stands, so RefreshClearHeights must have run first.
void FineTerrainGrid::RefreshRegionClearHeights() const
{
    const MapGrid<float>& blocks = clear_;
    auto regionHeight = [&blocks](int32_t ri, int32_t rj) {
        const int32_t b0 = ri << kRegionShift, c0 = rj << kRegionShift;
        const int32_t b1 = std::min(b0 + (1 << kRegionShift), blocks.SizeX());
        const int32_t c1 = std::min(c0 + (1 << kRegionShift), blocks.SizeY());
        float top = -kNeverClear;
        for (int32_t bi = b0; bi < b1; ++bi)
            for (int32_t bj = c0; bj < c1; ++bj)
                top = std::max(top, blocks.At(bi, bj));
        return top;
    };
    if (allRegionsStale_) {
        const int32_t regionBlocks = 1 << kRegionShift;
        const int32_t rx = (blocks.SizeX() + regionBlocks - 1) / regionBlocks;
        const int32_t ry = (blocks.SizeY() + regionBlocks - 1) / regionBlocks;
        regionClear_.Allocate(rx, ry);
        staleRegionFlags_.Allocate(rx, ry);
        staleRegions_.clear();
        for (int32_t ri = 0; ri < rx; ++ri)
            for (int32_t rj = 0; rj < ry; ++rj)
                regionClear_.At(ri, rj) = regionHeight(ri, rj);
        allRegionsStale_ = false;
        BuildRegionRanges();
    } else if (!staleRegions_.empty()) {
        const int32_t ry = regionClear_.SizeY();
        for (int32_t region : staleRegions_) {
            const int32_t ri = region / ry, rj = region % ry;
            regionClear_.At(ri, rj) = regionHeight(ri, rj);
            staleRegionFlags_.At(ri, rj) = 0;
        }
        staleRegions_.clear();
        // The range tables hold copies and maxima of the region heights, so a single changed
        // region makes them out of date.
        BuildRegionRanges();
    }
}

// Each level doubles the span of the one below, so a query needs two overlapping look-ups: regions
// 1 to 6 are six long, use level 2, and read the spans 1 to 4 and 3 to 6.
void FineTerrainGrid::BuildRegionRanges() const
{
    const int32_t rx = regionClear_.SizeX(), ry = regionClear_.SizeY();
    auto build = [&](std::vector<MapGrid<float>>& levels, int32_t count, bool alongX) {
        const int32_t levelCount = count > 0 ? RangeLevel(count) + 1 : 0;
        levels.resize(static_cast<size_t>(levelCount));
        for (int32_t k = 0; k < levelCount; ++k) {
            MapGrid<float>& level = levels[static_cast<size_t>(k)];
            level.Allocate(rx, ry);
            if (k == 0) {
                level = regionClear_;
                continue;
            }
            const MapGrid<float>& below = levels[static_cast<size_t>(k - 1)];
            const int32_t half = 1 << (k - 1);
            for (int32_t ri = 0; ri < rx; ++ri) {
                for (int32_t rj = 0; rj < ry; ++rj) {
                    // Past the far edge the second half is clamped to the last region, which the
                    // first half already covers or adjoins, so the maximum stays right.
                    const int32_t fi = alongX ? std::min(ri + half, rx - 1) : ri;
                    const int32_t fj = alongX ? rj : std::min(rj + half, ry - 1);
                    level.At(ri, rj) = std::max(below.At(ri, rj), below.At(fi, fj));
                }
            }
        }
    };
    build(alongX_, rx, true);
    build(alongY_, ry, false);
}
