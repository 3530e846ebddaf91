#include "map/fires.h"

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/map_changes.h"
#include "map/map_services.h"

uint8_t FireLevelForTerrain(int32_t type)
{
    if (type == 31 || type == 32 || type == 33)
        return 1;
    if (type == 34 || type == 35)
        return 2;
    return 3;
}

bool BattleMap::FireLevelAt(float x, float y, uint8_t* level) const
{
    // Most of a battle burns nowhere; a level asked for is still written
    // only for a point on the grid.
    if (level == nullptr) {
        if (fireCountsStale_)
            CountFireCells();
        if (fireCells_ == 0)
            return false;
    }
    // Truncation toward zero: points just below the low edges read the edge
    // cell.
    const int32_t col = TruncateToInt32(static_cast<double>(x) * 0.05);
    const int32_t row = TruncateToInt32(static_cast<double>(y) * 0.05);
    if (!fire_.Contains(col, row))
        return false;
    const uint8_t value = fire_.At(col, row);
    if (level != nullptr)
        *level = value;
    return value != 0;
}

void BattleMap::CountFireCells() const
{
    fireColumnCells_.assign(static_cast<size_t>(fire_.SizeX()), 0);
    fireCells_ = 0;
    const uint8_t* cell = fire_.Data();
    for (int32_t col = 0; col < fire_.SizeX(); ++col) {
        int32_t burning = 0;
        for (int32_t row = 0; row < fire_.SizeY(); ++row, ++cell)
            burning += *cell != 0 ? 1 : 0;
        fireColumnCells_[static_cast<size_t>(col)] = burning;
        fireCells_ += burning;
    }
    fireCountsStale_ = false;
}

MapEvent BattleMap::RecordFireSound(int32_t col, int32_t row)
{
    // Heard a little before the current tick, so a playback starting now
    // already has it.
    const int32_t earlier = RandomInt(40) + 1;
    const float x = (static_cast<float>(col) + 0.5f) * 20.0f;
    const float y = (static_cast<float>(row) + 0.5f) * 20.0f;
    MapEvent event = PointSoundEvent(x, y, GroundHeightAt(x, y), kFireSoundNumber, kFireSoundKind);
    event.tickShift = -earlier;
    event.sound.looping = 1;
    GetMapServices().RecordEvent(event);
    return event;
}

void BattleMap::RespawnFireEffects()
{
    for (int32_t col = fire_.SizeX() - 1; col >= 0; --col)
        for (int32_t row = fire_.SizeY() - 1; row >= 0; --row)
            if (fire_.At(col, row) != 0)
                RecordFireSound(col, row);
}
