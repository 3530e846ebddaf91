/*
 * Boils a cost map down to a 64-bit key, and creates, looks up and retires one map per movement
 * class. Create hands out a map marked not computed, the caller fills its bytes and then calls
 * SetComputed. Release moves live maps aside, so a later Create can take the storage back. Each of
 * these changes zeroes the class's key, so a key cannot outlast the state it was worked out for.
 */
#include "map/cost_maps.h"

#include <cstring>
#include <utility>

uint64_t CostMapKey(const MapGrid<uint8_t>& map)
{
    // Eight bytes a step through two multiply-rotate lanes, then the tail
    // and the size; the lanes are mixed so that no byte's place is lost.
    constexpr uint64_t kMulA = 0x9E3779B97F4A7C15ull;
    constexpr uint64_t kMulB = 0xC2B2AE3D27D4EB4Full;
    const uint8_t* p = map.Data();
    const size_t n = map.Count();
    uint64_t a = 0x243F6A8885A308D3ull;
    uint64_t b = 0x13198A2E03707344ull;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        uint64_t w0;
        uint64_t w1;
        std::memcpy(&w0, p + i, 8);
        std::memcpy(&w1, p + i + 8, 8);
        a = ((a ^ w0) * kMulA);
        a = a << 31 | a >> 33;
        b = ((b ^ w1) * kMulB);
        b = b << 29 | b >> 35;
    }
    for (; i < n; ++i)
        a = (a ^ p[i]) * kMulA;
    // The size joins the hash because equal bytes can form different maps: sixteen zeros may be 2
    // by 8 or 4 by 4.
    uint64_t h = a ^ (b * kMulA) ^ (static_cast<uint64_t>(static_cast<uint32_t>(map.SizeX())) << 32 |
                                     static_cast<uint32_t>(map.SizeY()));
    h ^= h >> 33;
    h *= kMulB;
    h ^= h >> 29;
    h *= kMulA;
    h ^= h >> 32;
    // 0 stands for a key not yet worked out, so a hash of 0 becomes 1.
    return h != 0 ? h : 1;
}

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
    if (IsClass(movementClass)) {
        computed_[movementClass] = computed;
        keys_[movementClass] = 0;
    }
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
    keys_[movementClass] = 0;
    return map.get();
}

void CostMaps::Release()
{
    for (int32_t c = 0; c < kClasses; ++c) {
        // A class with no live map keeps whatever storage an earlier Release set aside.
        if (maps_[c] != nullptr)
            released_[c] = std::move(maps_[c]);
        computed_[c] = false;
        keys_[c] = 0;
    }
}
