#include "map/cost_maps.h"

#include <utility>

MapGrid<uint8_t>* CostMaps::Map(int32_t movementClass)
{
    return IsClass(movementClass) ? maps_[movementClass].get() : nullptr;
}

const MapGrid<uint8_t>* CostMaps::Map(int32_t movementClass) const
{
    return IsClass(movementClass) ? maps_[movementClass].get() : nullptr;
}

bool CostMaps::IsComputed(int32_t movementClass) const
{
    return IsClass(movementClass) && maps_[movementClass] != nullptr && computed_[movementClass];
}

void CostMaps::SetComputed(int32_t movementClass, bool computed)
{
    if (IsClass(movementClass))
        computed_[movementClass] = computed;
}

MapGrid<uint8_t>* CostMaps::Create(int32_t movementClass, int32_t sizeX, int32_t sizeY)
{
    if (!IsClass(movementClass))
        return nullptr;
    std::unique_ptr<MapGrid<uint8_t>>& map = maps_[movementClass];
    if (map == nullptr)
        map = released_[movementClass] != nullptr ? std::move(released_[movementClass]) : std::make_unique<MapGrid<uint8_t>>();
    if (map->SizeX() != sizeX || map->SizeY() != sizeY || map->Empty())
        map->Allocate(sizeX, sizeY);
    computed_[movementClass] = false;
    return map.get();
}

void CostMaps::Release()
{
    for (int32_t c = 0; c < kClasses; ++c) {
        if (maps_[c] != nullptr)
            released_[c] = std::move(maps_[c]);
        computed_[c] = false;
    }
}
