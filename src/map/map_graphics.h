#pragma once
#include <cstdint>

#include "map/map_services.h"
#include "map/map_view_hooks.h"
#include "render/renderer.h"

// The groups of the battle map's texture slots, in table order.
enum class MapTextureGroup : int32_t {
    kTerrainTiles,
    kNationality,  // picture 400 + nationality, on demand
    kNationalityDetailed,  // detailed picture 440 + nationality, on demand; 6 and 7 by the scene
    kFigures,  // picture 1900 + n, on demand
    kDetailedSet,
    kGroundShades,  // one per shade of the height-band table
    kSeasonalScenery,
    kSingles,  // rubble of destroyed features among them
    kSet4,
    kSet10,
    kSet3,
    kFlameFrames,
    kSet2,
    kCount
};

// Every texture the battle scene draws from, null until loaded. The scene's
// texture loading fills most slots; the units ask for theirs on demand.
class MapTextureSlots {
public:
    static constexpr int32_t kGroupSizes[] = {121, 6, 8, 15, 12, 20, 26, 12, 4, 10, 3, 18, 2};
    static constexpr int32_t kCount = [] {
        int32_t n = 0;
        for (int32_t size : kGroupSizes)
            n += size;
        return n;
    }();
    static constexpr int32_t kRubbleSingle = 0;
    // The roadblocks' barricade, picture 1216.
    static constexpr int32_t kRoadblockSingle = 1;
    // The command lines' 32 ribbon styles, picture 2020 (the scene's slot
    // 119).
    static constexpr int32_t kCommandLineSingle = 11;

    MapTextureSlots() = default;
    ~MapTextureSlots() { ReleaseAll(); }
    MapTextureSlots(const MapTextureSlots&) = delete;
    MapTextureSlots& operator=(const MapTextureSlots&) = delete;

    static int32_t GroupSize(MapTextureGroup group) { return kGroupSizes[static_cast<int32_t>(group)]; }
    // Null for a slot outside its group.
    MapTexture Get(MapTextureGroup group, int32_t index) const;
    // The slot takes the texture; a texture it held is released first.
    // False (and the texture released) for a slot outside its group.
    bool Set(MapTextureGroup group, int32_t index, MapTexture texture);
    // Loads the picture into an empty slot. The new texture, or null when the
    // slot was filled already, lies outside its group or the load failed.
    MapTexture LoadIfEmpty(MapTextureGroup group, int32_t index, int32_t picture, bool detailed);
    void ReleaseAll();
    int32_t LoadedCount() const;

private:
    // Position in the flat table; -1 outside the group.
    static int32_t Slot(MapTextureGroup group, int32_t index);

    MapTexture slots_[kCount] = {};
};

// The units that vehicles draw their riders and crews with, one per force
// code. They are made through the map services (the units live above the
// map) and outlive graphics reloads; the map deletes them.
class MapTemplateInfantry {
public:
    static constexpr int32_t kCount = 19;

    MapTemplateInfantry() = default;
    ~MapTemplateInfantry();
    MapTemplateInfantry(const MapTemplateInfantry&) = delete;
    MapTemplateInfantry& operator=(const MapTemplateInfantry&) = delete;

    void Ensure(int32_t force);
    Unit* Get(int32_t force) const { return force >= 0 && force < kCount ? units_[force] : nullptr; }
    void LoadTextures();
    void ReleaseTextures();

private:
    Unit* units_[kCount] = {};
};

// Kind 8 and 9 are the road tiles: on wet ground they load darker. Swaps
// the scaled light colour into the renderer and gives back the previous one
// (the caller restores it after the load); false and nothing changed
// otherwise.
bool ApplyWeatherLightScale(LightColour& previous, int32_t kind);
