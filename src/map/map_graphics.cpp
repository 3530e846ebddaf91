/*
 * Keeps the battle map's textures in one flat table addressed by group and index, and its template
 * units in an array addressed by force code. LoadIfEmpty and Ensure fill an entry only while it is
 * null, so repeated requests load nothing twice. Textures come and go through the view hooks,
 * units through the map services. ReleaseGraphics empties the table but keeps the units, whose
 * textures ReloadTemplateInfantryTextures brings back.
 */
#include "map/map_graphics.h"

#include "foundation/handle_list.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/map_feature.h"

// The sizes of the groups before this one give the start: kNationalityDetailed with index 2 lies
// at 121 + 6 + 2 = 129. The index is checked against its own group, as one past the end would land
// in the next group's slots.
int32_t MapTextureSlots::Slot(MapTextureGroup group, int32_t index)
{
    const int32_t g = static_cast<int32_t>(group);
    if (g < 0 || g >= static_cast<int32_t>(MapTextureGroup::kCount) || index < 0 || index >= kGroupSizes[g])
        return -1;
    int32_t start = 0;
    for (int32_t k = 0; k < g; ++k)
        start += kGroupSizes[k];
    return start + index;
}

MapTexture MapTextureSlots::Get(MapTextureGroup group, int32_t index) const
{
    const int32_t slot = Slot(group, index);
    return slot < 0 ? nullptr : slots_[slot];
}

bool MapTextureSlots::Set(MapTextureGroup group, int32_t index, MapTexture texture)
{
    const int32_t slot = Slot(group, index);
    MapViewHooks& view = GetMapViewHooks();
    if (slot < 0) {
        if (texture != nullptr)
            view.ReleaseTexture(texture);
        return false;
    }
    // Setting the texture the slot already holds must not release it, or the slot would keep a
    // dead handle.
    if (slots_[slot] != nullptr && slots_[slot] != texture)
        view.ReleaseTexture(slots_[slot]);
    slots_[slot] = texture;
    return true;
}

MapTexture MapTextureSlots::LoadIfEmpty(MapTextureGroup group, int32_t index, int32_t picture, bool detailed)
{
    const int32_t slot = Slot(group, index);
    if (slot < 0 || slots_[slot] != nullptr)
        return nullptr;
    MapViewHooks& view = GetMapViewHooks();
    // A failed load leaves the slot null, so the next request tries again.
    slots_[slot] = detailed ? view.LoadDetailedTexture(picture) : view.LoadTexture(picture);
    return slots_[slot];
}

void MapTextureSlots::ReleaseAll()
{
    for (MapTexture& texture : slots_) {
        if (texture != nullptr)
            GetMapViewHooks().ReleaseTexture(texture);
        // Cleared so that a later ReleaseAll, at the latest the destructor's, does not release the
        // texture twice.
        texture = nullptr;
    }
}

int32_t MapTextureSlots::LoadedCount() const
{
    int32_t n = 0;
    for (MapTexture texture : slots_)
        n += texture != nullptr ? 1 : 0;
    return n;
}

MapTemplateInfantry::~MapTemplateInfantry()
{
    for (Unit*& unit : units_) {
        if (unit != nullptr)
            GetMapServices().DeleteTemplateInfantry(unit);
        unit = nullptr;
    }
}

void MapTemplateInfantry::Ensure(int32_t force)
{
    if (force < 0 || force >= kCount || units_[force] != nullptr)
        return;
    // When the services return null the entry stays empty and the next call asks again.
    units_[force] = GetMapServices().CreateTemplateInfantry(force);
}

void MapTemplateInfantry::LoadTextures()
{
    for (int32_t force = kCount - 1; force >= 0; --force)
        if (units_[force] != nullptr)
            GetMapServices().LoadTemplateInfantryTextures(*units_[force]);
}

void MapTemplateInfantry::ReleaseTextures()
{
    for (Unit* unit : units_)
        if (unit != nullptr)
            GetMapServices().ReleaseTemplateInfantryTextures(*unit);
}

bool ApplyWeatherLightScale(LightColour& previous, int32_t kind)
{
    const int32_t weather = GetMapServices().WeatherCode();
    // On this path previous is left unset, so the caller may restore it only after true.
    if (weather < 2 || weather > 5 || (kind != 8 && kind != 9) || gRenderer == nullptr)
        return false;
    LightColour light;
    gRenderer->GetLightColour(light);
    // Weather 2 gives 0.9 and each further code 0.1 less, down to 0.6 for weather 5.
    const double scale = 0.9 - (weather - 2) * 0.1;
    light.red = static_cast<float>(light.red * scale);
    light.green = static_cast<float>(light.green * scale);
    light.blue = static_cast<float>(light.blue * scale);
    gRenderer->SwapLightColour(&light, &previous);
    return true;
}

void BattleMap::ReleaseGraphics()
{
    templateInfantry_.ReleaseTextures();
    textures_.ReleaseAll();
    for (HandleList* list : {features_, featuresSnapshot_}) {
        if (list == nullptr)
            continue;
        for (int32_t k = 0; k < list->Count(); ++k)
            list->GetAs<MapFeature>(k)->ReleaseTextures();
    }
}

void BattleMap::LoadNationalityTextures(int32_t nationality)
{
    // Slots 6 and 7 of the detailed group are the scene's, not a nationality's.
    if (nationality < 0 || nationality >= MapTextureSlots::GroupSize(MapTextureGroup::kNationality))
        return;
    // Nationality 3 loads picture 403 plain and 443 detailed. Each slot is tested on its own, so
    // one that failed is retried without reloading the other.
    textures_.LoadIfEmpty(MapTextureGroup::kNationality, nationality, 400 + nationality, false);
    textures_.LoadIfEmpty(MapTextureGroup::kNationalityDetailed, nationality, 440 + nationality, true);
}

// Null also comes back when the figure was loaded before, so it does not by itself mean failure.
MapTexture BattleMap::LoadFigureTexture(int32_t n)
{
    return textures_.LoadIfEmpty(MapTextureGroup::kFigures, n, 1900 + n, false);
}

MapTexture BattleMap::GroundObjectTexture(bool terrain) const
{
    return textures_.Get(MapTextureGroup::kTerrainTiles, terrain ? 104 : 103);
}

void BattleMap::EnsureTemplateInfantry(int32_t force)
{
    templateInfantry_.Ensure(force);
}

void BattleMap::ReloadTemplateInfantryTextures()
{
    templateInfantry_.LoadTextures();
}

// Tests the blocks under nine points of the square: corners, edge middles and centre. Blocks are
// 80 units wide (0.0125 = 1 / 80), so with r up to 80 no block between the points is missed.
bool BattleMap::IsBoxInView(float x, float y, float r) const
{
    const double cx[3] = {static_cast<double>(x) - r, static_cast<double>(x), static_cast<double>(x) + r};
    const double cy[3] = {static_cast<double>(y) - r, static_cast<double>(y), static_cast<double>(y) + r};
    int32_t cols[3];
    int32_t rows[3];
    for (int k = 0; k < 3; ++k) {
        cols[k] = TruncateToInt32(cx[k] * 0.0125);
        rows[k] = TruncateToInt32(cy[k] * 0.0125);
    }
    // The samples run in order, so comparing with the one before finds repeats: x = 100 and r = 30
    // give columns 0, 1, 1, and the third is skipped.
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && cols[i] == cols[i - 1])
            continue;
        for (int j = 0; j < 3; ++j) {
            if (j > 0 && rows[j] == rows[j - 1])
                continue;
            if (blockVisible_.Contains(cols[i], rows[j]) && blockVisible_.At(cols[i], rows[j]) != 0)
                return true;
        }
    }
    // Also the answer while blockVisible_ is empty, as after Resize has freed it.
    return false;
}

void BattleMap::ShowKeyHelp()
{
    // The overlay is remembered, so asking again while it is set opens no second one.
    if (keyHelpOverlay_ == nullptr)
        keyHelpOverlay_ = GetMapViewHooks().OpenKeyHelpOverlay();
}
