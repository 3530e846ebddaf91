#include "map/map_size.h"

#include "foundation/truncate.h"
#include "game/terrain_tiles.h"
#include "map/battle_map.h"

namespace {

constexpr uint8_t kSideZone[2] = {1, 4};

}  // namespace

bool BattleMap::Resize(float w, float h, const MapBuildBuffer* buffer)
{
    const int32_t cols = TruncateToInt32((static_cast<double>(w) + 1.0) * 0.05);
    const int32_t rows = TruncateToInt32((static_cast<double>(h) + 1.0) * 0.05);
    // The buffer holds no more, and no map stream may hold more.
    if (cols < 1 || rows < 1 || cols > MapBuildBuffer::kCells || rows > MapBuildBuffer::kCells)
        return false;
    if (cols != width_ || rows != height_) {
        // What loading derived from the old cells would be read out of its
        // bounds at the new size; it is derived again on the next load.
        for (MapGrid<float>* grid : {&corners_, &lowCentres_, &lowCorners_, &blockMin_, &blockMax_})
            grid->Free();
        for (MapGrid<int16_t>& grid : pyramid_)
            grid.Free();
        blockView_.Free();
        blockVisible_.Free();
        fine_.Free();
    }
    sizeX_ = w;
    sizeY_ = h;
    width_ = cols;
    height_ = rows;
    cells_.Allocate(cols, rows);
    elevation_.Allocate(cols, rows);
    fire_.Allocate(cols, rows);
    FireChanged();

    const double step = static_cast<double>(elevationScale_) * 3.0;
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < cols; ++x) {
            MapCell& cell = cells_.At(x, y);
            if (buffer != nullptr) {
                const int32_t k = MapBuildBuffer::Index(x, y);
                cell.setupZone = buffer->zones[k];
                // The buffer's tile index is a signed 16-bit value.
                TerrainTileFromIndex(static_cast<int16_t>(buffer->tiles[k]), cell.cellCode, cell.overlayCode,
                                     fire_.At(x, y));
                elevation_.At(x, y) = static_cast<float>(buffer->levels[k] * step);
            } else {
                cell.setupZone = x <= cols / 4 ? 1 : (x <= 3 * cols / 4 ? 0 : 4);
                cell.cellCode = 0;
                cell.overlayCode = 0;
                fire_.At(x, y) = 0;
                elevation_.At(x, y) = static_cast<float>(step * 2.0);
            }
        }
    }
    // A stored start of the turn must have the size of the map it is stored with.
    if (fireSnapshot_.SizeX() != cols || fireSnapshot_.SizeY() != rows)
        fireSnapshot_ = fire_;
    return true;
}

void BattleMap::AddSetupZoneCell(int32_t x, int32_t y, int32_t side, bool contested)
{
    if (!cells_.Contains(x, y) || side < 0 || side > 1)
        return;
    uint8_t& zone = cells_.At(x, y).setupZone;
    const uint8_t before = zone;
    if (zone == 0)
        zone = kSideZone[side];
    if (contested && before == kSideZone[1 - side])
        zone = kSetupZoneContested;
}

void BattleMap::PromoteSetupZoneRect(int32_t side, int32_t x0, int32_t x1, int32_t y1, int32_t y0)
{
    if (side < 0 || side > 1)
        return;
    for (int32_t x = x0 < 0 ? 0 : x0; x < x1 && x < width_; ++x) {
        for (int32_t y = y0 < 0 ? 0 : y0; y < y1 && y < height_; ++y) {
            uint8_t& zone = cells_.At(x, y).setupZone;
            if (zone == kSideZone[side])
                ++zone;
        }
    }
}

void BattleMap::ScaleElevations(float factor)
{
    float* elevation = elevation_.Data();
    for (size_t k = 0; k < elevation_.Count(); ++k)
        elevation[k] *= factor;
}

void BattleMap::ComputeHeightBands()
{
    float lo = 9.0e20f;
    float hi = -9.0e20f;
    const float* elevation = elevation_.Data();
    for (size_t k = 0; k < elevation_.Count(); ++k) {
        if (elevation[k] < lo)
            lo = elevation[k];
        if (elevation[k] > hi)
            hi = elevation[k];
    }
    // A map without cells spans no levels.
    if (elevation_.Empty())
        lo = hi = 0.0f;
    const int32_t o = TruncateToInt32((static_cast<double>(lo) / elevationScale_ + 3.01) * (1.0 / 3.0));
    const int32_t r = TruncateToInt32((static_cast<double>(hi) / elevationScale_ + 3.01) * (1.0 / 3.0));
    // Elevations far outside the levels a map can hold would overflow the
    // span; no map stores them, so they only need to stay harmless.
    const int64_t span = static_cast<int64_t>(r) - o;
    int32_t u = span >= 10 ? 19 : static_cast<int32_t>(2 * span);
    if (u < 0)
        u = 0;
    int32_t v = static_cast<int32_t>((static_cast<int64_t>(o) + r) / 2) - u / 2;
    if (v < 0)
        v = 0;
    if (v + u >= kHeightBands)
        v = kHeightBands - 1 - u;
    float a = static_cast<float>(v + 0.01);
    const float step = span >= 1 ? static_cast<float>(u) / static_cast<float>(span) : 0.0f;
    for (int32_t b = 0; b < kHeightBands; ++b) {
        if (b <= o) {
            heightBands_[b] = v;
        } else {
            if (b <= r)
                a += step;
            heightBands_[b] = TruncateToInt32(a);
        }
    }
}
