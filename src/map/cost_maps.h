#pragma once
#include <cstdint>
#include <memory>

#include "map/map_grid.h"

// A key of a cost map's size and bytes, never 0: maps with equal keys are
// taken to be the same (a 64-bit hash; two different maps of one battle
// sharing one is not to be expected).
uint64_t CostMapKey(const MapGrid<uint8_t>& map);

// The path search's per-movement-class cost maps: one byte per fine cell,
// x-major like the fine grid. The map only holds them, so that they live no
// longer than it does; the ai library builds and reads them.
class CostMaps {
public:
    static constexpr int32_t kClasses = 5;

    // Null when the class has no map (or the class is out of range).
    MapGrid<uint8_t>* Map(int32_t movementClass);
    const MapGrid<uint8_t>* Map(int32_t movementClass) const;
    bool IsComputed(int32_t movementClass) const;
    void SetComputed(int32_t movementClass, bool computed);
    // A map of the given size for the class, not computed; its bytes are
    // left to the caller. Storage of the same size is reused. Null for a
    // class out of range.
    MapGrid<uint8_t>* Create(int32_t movementClass, int32_t sizeX, int32_t sizeY);
    // Where the route search keeps the key of a class's bytes (CostMapKey),
    // 0 until it works it out; set back to 0 whenever the map is created,
    // marked computed or not, or released. Null for a class out of range.
    uint64_t* KeySlot(int32_t movementClass) { return IsClass(movementClass) ? &keys_[movementClass] : nullptr; }
    // Every map goes; the next build creates and computes its class again.
    // Their storage is kept for that build: units re-planning in an action
    // phase build and release a map each time.
    void Release();

    // What the builder keeps of a class's last computation, for itself
    // alone: bytes and a key of the inputs they came from. Release leaves
    // them; they go with the map. Null for a class out of range.
    struct Kept {
        MapGrid<uint8_t> bytes;
        uint64_t key[2] = {};
    };
    Kept* KeptFor(int32_t movementClass) { return IsClass(movementClass) ? &kept_[movementClass] : nullptr; }

private:
    static bool IsClass(int32_t movementClass) { return movementClass >= 0 && movementClass < kClasses; }

    std::unique_ptr<MapGrid<uint8_t>> maps_[kClasses];
    std::unique_ptr<MapGrid<uint8_t>> released_[kClasses];  // storage for the next Create
    bool computed_[kClasses] = {};
    uint64_t keys_[kClasses] = {};
    Kept kept_[kClasses];
};
