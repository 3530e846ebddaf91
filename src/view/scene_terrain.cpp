// The textures of a battle and the ground of the scene: base ground by height
// band in flat pieces and fans, then the cell textures and road corners.
#include <algorithm>
#include <cmath>

#include "battle/battle.h"
#include "foundation/handle_list.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "game/game_options.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "map/map_cell.h"
#include "map/map_feature.h"
#include "map/map_graphics.h"
#include "map/terrain_type.h"
#include "net/net_session.h"
#include "render/renderer.h"
#include "view/battle_map_view.h"
#include "view/battle_scene.h"

namespace {

constexpr float kCell = 20.0f;
constexpr int32_t kTerrainEntries = 121;
// Added to 600 + entry to give the picture number, so snow road entry 25 becomes picture 842.
constexpr int32_t kSnowRoadVariant = 217;

// Where each slot of the scene's slot table lives among the map's groups.
struct SlotRange {
    int32_t first, last;
    MapTextureGroup group;
    int32_t index;
};
// Both first and last belong to the range, and index is where first lands in its group: slot 112
// becomes kNationalityDetailed 3 and slot 29 becomes kSingles 3. The ranges don't overlap, so
// their order doesn't matter. Slot 86 is absent because Texture answers it from groundPatch_.
constexpr SlotRange kSlotTable[] = {
    {0, 5, MapTextureGroup::kNationality, 0},          // nationality pictures 400 + n
    {6, 17, MapTextureGroup::kDetailedSet, 0},         // faces 5100-5111
    {18, 27, MapTextureGroup::kSet10, 0},              // particle clouds 1720-1729
    {28, 34, MapTextureGroup::kSingles, 2},            // sprite, sky, walls, hedges, outer ground, horizon
    {35, 60, MapTextureGroup::kSeasonalScenery, 0},    // trees, near and far form by kind
    {61, 63, MapTextureGroup::kSet3, 0},               // shot effects 1204-1206
    {64, 81, MapTextureGroup::kFlameFrames, 0},        // flames 1700-1717
    {82, 85, MapTextureGroup::kSet4, 0},               // particles 1212-1215
    {87, 88, MapTextureGroup::kSet2, 0},               // smoke puffs 1800, 1801
    {89, 108, MapTextureGroup::kGroundShades, 0},      // base ground by shade
    {109, 114, MapTextureGroup::kNationalityDetailed, 0},  // flags 440-445
    {115, 116, MapTextureGroup::kNationalityDetailed, 6},  // contested and unrevealed flags
    {117, 119, MapTextureGroup::kSingles, 9},          // exit zones, command lines
};

bool FindSlot(int32_t slot, MapTextureGroup& group, int32_t& index)
{
    for (const SlotRange& r : kSlotTable)
        if (slot >= r.first && slot <= r.last) {
            group = r.group;
            index = r.index + slot - r.first;
            return true;
        }
    return false;
}

// Tree pictures (near, far) by kind: snow, autumn, winter, spring and summer.
constexpr int16_t kTreePictures[13][4][2] = {
    {{532, 531}, {500, 501}, {500, 501}, {500, 501}},
    {{528, 529}, {502, 503}, {502, 503}, {502, 503}},
    {{530, 531}, {504, 501}, {504, 501}, {504, 501}},
    {{532, 531}, {508, 509}, {542, 513}, {534, 525}},
    {{526, 527}, {522, 523}, {544, 515}, {506, 507}},
    {{526, 527}, {534, 525}, {516, 517}, {510, 511}},
    {{544, 517}, {518, 525}, {504, 501}, {518, 525}},
    {{532, 531}, {534, 535}, {512, 513}, {534, 535}},
    {{526, 527}, {536, 507}, {514, 515}, {536, 507}},
    {{526, 527}, {538, 539}, {516, 517}, {538, 539}},
    {{516, 517}, {540, 511}, {504, 511}, {540, 511}},
    {{0, 0}, {512, 513}, {512, 513}, {512, 513}},
    {{0, 0}, {514, 515}, {514, 515}, {514, 515}},
};

// Base ground u and v at the cell lines of an 80-unit repeat, inset so the
// filter never reads across the picture's edge.
constexpr float kGroundUv[5] = {0.012f, 0.25f, 0.5f, 0.75f, 0.988f};

// The four corners (x, y), (x, y + 1), (x + 1, y + 1), (x + 1, y) of a cell
// picture by orientation (rotation, plus 4 when mirrored), as 0 or 1.
constexpr uint8_t kCellCorners[8][4][2] = {
    {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}},
    {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
    {{0, 1}, {0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
};

// Road corner triangles by road kind (paved, dirt, rails).
constexpr int32_t kCornerEntries[3] = {25, 12, 71};

// Indexed by height step and holding just steps 0 to 3, so the step has to be checked first, as
// DrawCellTerrain does through woodsThinned.
constexpr float kWoodCutOff[4] = {0.045f, 0.037f, 0.03f, 0.02f};

bool IsRoadLike(int32_t type)
{
    return type == kTerrainDirtRoad || type == kTerrainPavedRoad || type == kTerrainRails;
}

}  // namespace

MapTexture BattleScene::Texture(int32_t slot) const
{
    if (slot == 86)
        return groundPatch_;
    MapTextureGroup group;
    int32_t index = 0;
    return FindSlot(slot, group, index) ? Map().Textures().Get(group, index) : nullptr;
}

MapTexture BattleScene::TerrainTexture(int32_t entry) const
{
    return Map().Textures().Get(MapTextureGroup::kTerrainTiles, entry);
}

// Turns a cell's type and shape into an entry, base + shape, where layer 0 reads the area and the
// other layer the road; -1 means no picture. The entry says where a texture is kept, the variant
// which picture goes there: 600 + entry + variant. Drawing finds what loading stored because both
// work from the same snow and season.
int32_t BattleScene::TerrainTextureEntry(const MapCell& cell, int32_t layer, bool snow, int32_t season, int32_t* variant)
{
    const int32_t type = layer == 0 ? cell.areaType : cell.roadType;
    const int32_t piece = layer == 0 ? cell.areaShape : cell.roadShape;
    int32_t base = -1, extra = 0;
    const bool bare = season == 2 || season == 3;
    // The three road types share these pictures in snow. Shapes 0 to 4 go through the table, 5 to
    // 14 become entries 105 to 114, and later ones get -1. Shape 7 gives entry 107 and picture 600
    // + 107 + 217 = 924. base stays at -1, so the sum after the switch leaves this entry alone.
    auto snowRoad = [&]() {
        extra = kSnowRoadVariant;
        constexpr int32_t kFirstPieces[5] = {13, 31, 19, 23, 18};
        if (piece >= 0 && piece < 5)
            return kFirstPieces[piece];
        // The later shapes have their own snow pictures past the others.
        return piece <= 14 ? 100 + piece : -1;
    };
    int32_t entry = -1;
    switch (type) {
    case kTerrainDirtRoad:
    case kTerrainPavedRoad:
    case kTerrainPaved:
        if (snow)
            entry = snowRoad();
        else
            base = type == kTerrainDirtRoad ? 0 : (type == kTerrainPavedRoad ? 13 : 74);
        break;
    case kTerrainRails:
        base = 59, extra = snow ? 300 : 0;
        break;
    case kTerrainMarsh:
        base = 28;
        break;
    case kTerrainTrees:
        base = snow ? 53 : (bare ? 91 : 85), extra = snow ? 197 : 0;
        break;
    case kTerrainWoods:
    case kTerrainForest:
        // The condition groups as (snow || bare) ? 53 : 47. Snow and the bare seasons share
        // entries and differ in the variant: shape 0 is picture 850 in snow and 653 when bare.
        base = snow || bare ? 53 : 47, extra = snow ? 197 : 0;
        break;
    case kTerrainField:
        base = !snow && season == 1 ? 34 : 97;
        break;
    case kTerrainBrush:
        base = 79, extra = snow ? 300 : 0;
        break;
    case kTerrainRough:
        base = 40, extra = snow ? 209 : 0;
        break;
    case kTerrainRubble:
        base = 72;
        break;
    case kTerrainWater:
        base = 41, extra = snow ? 179 : 0;
        break;
    case kTerrainFord:
        base = 73;
        break;
    case kTerrainIce:
        // In snow, ice uses the same entries and pictures as water; without snow base stays at -1
        // and the cell gets no picture.
        if (snow)
            base = 41, extra = 179;
        break;
    default:
        break;
    }
    if (base >= 0)
        entry = base + piece;
    // The shape comes from the map cell, so the sum is checked before a caller can use it as an
    // index. On -1 the caller's variant keeps its old value.
    if (entry < 0 || entry >= kTerrainEntries)
        return -1;
    if (variant != nullptr)
        *variant = extra;
    return entry;
}

// Adds base, then weather and time of day, then size. Season 2 without snow, weather 0 and
// timeOfDay 1 gives 1405 + 2 = 1407, or 1437 for the reduced sky.
int32_t BattleScene::SkyPicture() const
{
    const Battle& battle = GetBattle();
    int32_t base = Snow() ? 1410 : (battle.season == 2 ? 1405 : 1400);
    if (battle.weather == 0)
        base += battle.timeOfDay == 2 ? 3 : (battle.timeOfDay == 1 ? 2 : 0);
    else
        base += battle.timeOfDay == 2 ? 4 : 1;
    return base + (SkyReduced() ? 30 : 0);
}

bool BattleScene::SkyReduced() const
{
    return gRenderer != nullptr && (gRenderer->TextureReduction() >= 2 || gRenderer->MaxTextureSize() < 1024);
}

// The first call to fill an entry decides its picture and light; later calls for it return at
// once. That also spares the light changes for the many cells that share a picture.
void BattleScene::LoadTerrainEntry(int32_t entry, int32_t picture, int32_t lightKind)
{
    MapTextureSlots& slots = Map().Textures();
    if (slots.Get(MapTextureGroup::kTerrainTiles, entry) != nullptr)
        return;
    LightColour previous;
    const bool scaled = lightKind != 0 && ApplyWeatherLightScale(previous, lightKind);
    slots.LoadIfEmpty(MapTextureGroup::kTerrainTiles, entry, picture, false);
    if (scaled)
        gRenderer->SwapLightColour(&previous, nullptr);
}

// Some steps depend on earlier ones: the corner entries go in before the cell pictures, the height
// bands are computed before the base ground is chosen, and the flames are loaded before
// groundPatch_ is taken from them.
void BattleScene::LoadTextures(bool chooseVariants)
{
    BattleMap& map = Map();
    MapTextureSlots& slots = map.Textures();
    const Battle& battle = GetBattle();
    const bool snow = Snow();
    const int32_t season = battle.season;
    auto load = [&](int32_t slot, int32_t picture, bool detailed) {
        MapTextureGroup group;
        int32_t index = 0;
        if (FindSlot(slot, group, index))
            slots.LoadIfEmpty(group, index, picture, detailed);
    };
    // 1. Flags, the template infantry, the faces.
    load(115, 446, true);
    load(116, 447, true);
    map.ReloadTemplateInfantryTextures();
    for (int32_t k = 0; k < 12; ++k)
        load(6 + k, 5100 + k, true);
    // 2. Outer ground, rubble, sprite, walls and hedges, ground objects,
    // particles.
    load(33, snow ? 810 : 1503, false);
    slots.LoadIfEmpty(MapTextureGroup::kSingles, MapTextureSlots::kRubbleSingle, 672, false);
    load(28, 1300, false);
    load(30, snow ? 1218 : 1208, false);
    load(31, snow ? 1219 : 1217, false);
    load(32, snow ? 1219 : 1217, false);
    // Picture 1210 doesn't follow 600 + entry + variant, as step 6 would have it. Loading it first
    // reserves the entry, because LoadTerrainEntry keeps what is already there.
    LoadTerrainEntry(103, 1210, 0);
    LoadTerrainEntry(104, 1209, 0);
    for (int32_t k = 0; k < 4; ++k)
        load(82 + k, 1212 + k, false);
    // A slow load must not starve a network game's link.
    NetIdle();
    // 3. Trees by snow and season.
    const int32_t column = snow ? 0 : (season == 2 ? 1 : (season == 3 ? 2 : 3));
    // A kind takes one row of the table and column picks the season within it. Kind 4 in season 3
    // without snow puts picture 544 in slot 43 and 515 in slot 44.
    for (int32_t kind = 0; kind < 13; ++kind) {
        for (int32_t form = 0; form < 2; ++form) {
            const int32_t picture = kTreePictures[kind][column][form];
            if (picture != 0)
                load(35 + 2 * kind + form, picture, false);
        }
    }
    // 4. Base ground for the bands in use, smoke puffs.
    NetIdle();
    map.ComputeHeightBands();
    const GameSession* session = battle.Session();
    const bool large = session != nullptr && session->largeVideoMemory;
    const int32_t groundBase = snow ? (large ? 1470 : 800) : (large ? 1550 : 1500);
    const auto& bands = map.HeightBands();
    // Loads just the shades that some band refers to. HeightShade takes its result from the same
    // bands, so the shades asked for while drawing are the ones loaded here.
    for (int32_t shade = 0; shade < BattleMap::kHeightBands; ++shade)
        if (std::find(std::begin(bands), std::end(bands), shade) != std::end(bands))
            load(89 + shade, groundBase + shade, false);
    load(87, 1800, false);
    load(88, 1801, false);
    // 5. Road corner triangles, the paved and dirt ones darker on wet ground.
    LoadTerrainEntry(71, snow ? 971 : 671, 0);
    // This entry, 25 and 71 are the ones in kCornerEntries. They are loaded whether or not a cell
    // has them as its own picture, because road corners can lie in cells of other types. Coming
    // before step 6 lets light kind 8 win for entries 12 and 25.
    LoadTerrainEntry(12, snow ? 842 : 612, 8);
    LoadTerrainEntry(25, snow ? 842 : 625, 8);
    // 6. The cell pictures the map uses.
    for (int32_t x = map.Width() - 1; x >= 0; --x) {
        for (int32_t y = map.Height() - 1; y >= 0; --y) {
            const MapCell& cell = map.Cell(x, y);
            for (int32_t layer = 0; layer < 2; ++layer) {
                int32_t variant = 0;
                const int32_t entry = TerrainTextureEntry(cell, layer, snow, season, &variant);
                // Rails of shape 2 in snow load picture 600 + 61 + 300 = 961 into entry 61. Road
                // pictures pass their type as the light kind, area pictures pass 0. When cells
                // share an entry, the first one met settles both picture and light.
                if (entry >= 0)
                    LoadTerrainEntry(entry, 600 + entry + variant, layer == 1 ? cell.roadType : 0);
            }
        }
    }
    // 7. The buildings and bridges.
    NetIdle();
    for (HandleList* list : {&map.Features()}) {
        for (int32_t k = 0; k < list->Count(); ++k) {
            MapFeature* feature = list->GetAs<MapFeature>(k);
            feature->ReleaseTextures();
            feature->LoadTextures(chooseVariants);
        }
    }
    // 8. Untinted: effects, flames, lines, exit zones, horizon and sky.
    LightColour saved;
    const LightColour white;
    // Sets white and keeps the old colour in saved, which the matching call at the end puts back.
    // An early return added between the two would leave the light white for later loads.
    if (gRenderer != nullptr)
        gRenderer->SwapLightColour(&white, &saved);
    for (int32_t k = 0; k < 10; ++k)
        load(18 + k, 1720 + k, false);
    for (int32_t k = 0; k < 3; ++k)
        load(61 + k, 1204 + k, false);
    for (int32_t k = 0; k < 18; ++k)
        load(64 + k, 1700 + k, false);
    // Slot 64 is the first flame, loaded just above. Texture hands out this copy for slot 86, so
    // it has to be taken after the flames are in.
    groundPatch_ = Texture(64);
    load(119, 2020, true);
    if (battle.exitAllowed[0] || battle.exitAllowed[1]) {
        load(117, 1222, false);
        load(118, 1223, false);
    }
    // What is seen from afar keeps its full detail: the horizon marker, and
    // the smaller sky that stands in for the large one.
    auto loadFull = [&](int32_t slot, int32_t picture) {
        MapTextureGroup group;
        int32_t index = 0;
        if (FindSlot(slot, group, index) && slots.Get(group, index) == nullptr)
            slots.Set(group, index, GetMapViewHooks().LoadFullDetailTexture(picture));
    };
    loadFull(34, 10049);
    if (SkyReduced())
        loadFull(29, SkyPicture());
    else
        load(29, SkyPicture(), false);
    if (gRenderer != nullptr)
        gRenderer->SwapLightColour(&saved, nullptr);
}

// A band spans 3 units of unscaled height. With a scale of 1, height 0 gives 3.01 / 3 = 1.003,
// band 1, and height 3 gives band 2. The extra 0.01 keeps exact multiples of 3 from dropping a
// band through rounding. A zero scale counts as 1, and heights beyond the table take its end
// bands.
int32_t BattleScene::HeightShade(float height) const
{
    const BattleMap& map = Map();
    const float scale = map.ElevationScale();
    const double level = (static_cast<double>(height) / (scale != 0.0f ? scale : 1.0f) + 3.01) / 3.0;
    const int32_t band = std::clamp(TruncateToInt32(level), 0, BattleMap::kHeightBands - 1);
    return std::clamp(map.HeightBands()[band], 0, BattleMap::kHeightBands - 1);
}

void BattleScene::BindHeightBandTexture(float height)
{
    gRenderer->SetTexture(Texture(89 + HeightShade(height)));
}

// --- Base ground

void BattleScene::DrawGroundBlocks()
{
    // Draws a visible 80-unit block as one flat node where its whole surface has one height,
    // otherwise as a node to be broken up. It also renews farDrawn_, which DrawCellTerrain reads,
    // so the ground has to be drawn before the cell pictures.
    BattleMap& map = Map();
    const MapGrid<uint8_t>& blocks = map.BlockVisible();
    if (farDrawn_.SizeX() != blocks.SizeX() || farDrawn_.SizeY() != blocks.SizeY())
        farDrawn_.Allocate(blocks.SizeX(), blocks.SizeY());
    const MapGrid<int16_t>& nodes = map.Pyramid(2);
    gRenderer->SetColour(1.0f, 1.0f, 1.0f);
    for (int32_t i = blocks.SizeX() - 1; i >= 0; --i) {
        for (int32_t j = blocks.SizeY() - 1; j >= 0; --j) {
            // Cleared ahead of the visibility test, so a hidden block doesn't keep the mark from
            // an earlier draw.
            farDrawn_.At(i, j) = 0;
            if (blocks.At(i, j) == 0)
                continue;
            const bool partly = blocks.At(i, j) == 1;
            if (nodes.Contains(i, j) && nodes.At(i, j) != BattleMap::kNoFlatHeight)
                DrawFlatGroundNode(2, i, j, partly);
            else
                DrawGroundNode(2, i, j, partly);
        }
    }
}

// Breaks a node into its four children one level down: node (3, 1) holds children (6, 2) to (7,
// 3). Flat children are drawn whole and uneven ones broken up again until level 0, where
// DrawGroundCell takes over. level has to be at least 1, since the pyramid is read at level - 1.
void BattleScene::DrawGroundNode(int32_t level, int32_t x, int32_t y, bool partly)
{
    BattleMap& map = Map();
    const MapCamera& camera = view_.Camera();
    if (level == 2 && !Overhead() && Option(kOptionHorizon) != 0) {
        const float cx = static_cast<float>(x) * 80.0f + 40.0f, cy = static_cast<float>(y) * 80.0f + 40.0f;
        // A block whose centre is more than 400 units past the camera in both x and y, and small
        // enough on screen, becomes a single fan of four triangles. Just its outer corners and its
        // middle one give heights.
        if (cx - camera.x > 400.0f && cy - camera.y > 400.0f && view_.ProjectedScaleAt(cx, cy, 0.0f) < 0.034f) {
            // The mark makes DrawCellTerrain lay its pictures on the low-detail heights, to match
            // this coarser surface.
            farDrawn_.At(x, y) = 1;
            // The middle corner sits two cells in: block 2 covers cells 8 to 11 and has its middle
            // at corner 10. At the map's edge the minimum pulls it back onto the grid.
            const int32_t mx = std::min(x * 4 + 2, map.Width()), my = std::min(y * 4 + 2, map.Height());
            const int32_t x0 = x * 4, y0 = y * 4;
            const int32_t x1 = std::min(x0 + 4, map.Width()), y1 = std::min(y0 + 4, map.Height());
            const float middle = map.CornerHeight(mx, my);
            BindHeightBandTexture(middle);
            const float positions[6 * 3] = {
                static_cast<float>(mx) * kCell, static_cast<float>(my) * kCell, middle,
                static_cast<float>(x0) * kCell, static_cast<float>(y0) * kCell, map.CornerHeight(x0, y0),
                static_cast<float>(x0) * kCell, static_cast<float>(y1) * kCell, map.CornerHeight(x0, y1),
                static_cast<float>(x1) * kCell, static_cast<float>(y1) * kCell, map.CornerHeight(x1, y1),
                static_cast<float>(x1) * kCell, static_cast<float>(y0) * kCell, map.CornerHeight(x1, y0),
                static_cast<float>(x0) * kCell, static_cast<float>(y0) * kCell, map.CornerHeight(x0, y0),
            };
            const float uvs[6 * 2] = {0.5f, 0.5f, 0.012f, 0.012f, 0.012f, 0.988f, 0.988f, 0.988f, 0.988f, 0.012f, 0.012f, 0.012f};
            gRenderer->DrawTriangleFan(partly, 4, positions, uvs);
            return;
        }
    }
    const MapGrid<int16_t>& below = map.Pyramid(level - 1);
    for (int32_t dx = 1; dx >= 0; --dx) {
        for (int32_t dy = 1; dy >= 0; --dy) {
            const int32_t cx = x * 2 + dx, cy = y * 2 + dy;
            if (!below.Contains(cx, cy))
                continue;
            if (below.At(cx, cy) == BattleMap::kNoFlatHeight) {
                if (level - 1 == 0)
                    DrawGroundCell(cx, cy, partly);
                else
                    DrawGroundNode(level - 1, cx, cy, partly);
            } else {
                DrawFlatGroundNode(level - 1, cx, cy, partly);
            }
        }
    }
}

// Draws a square of 1 << level cells at the height of its first cell, which holds for the rest
// because the node is flat. Cells beyond the map are cut off: on a map 50 cells wide, level 2 node
// 12 starts at cell 48 and keeps 2.
void BattleScene::DrawFlatGroundNode(int32_t level, int32_t x, int32_t y, bool partly)
{
    BattleMap& map = Map();
    const int32_t n = 1 << level;
    const int32_t cx = x * n, cy = y * n;
    if (cx >= map.Width() || cy >= map.Height())
        return;
    const int32_t cellsX = std::min(n, map.Width() - cx), cellsY = std::min(n, map.Height() - cy);
    const float z = map.CellElevation(cx, cy);
    BindHeightBandTexture(z);
    const float x0 = static_cast<float>(cx) * kCell, y0 = static_cast<float>(cy) * kCell;
    const float x1 = x0 + static_cast<float>(cellsX) * kCell, y1 = y0 + static_cast<float>(cellsY) * kCell;
    const int32_t iu = cx % 4, iv = cy % 4;
    const float u0 = kGroundUv[iu], u1 = kGroundUv[std::min(iu + cellsX, 4)];
    const float v0 = kGroundUv[iv], v1 = kGroundUv[std::min(iv + cellsY, 4)];
    // A neighbour drawn in pieces of another size has corners along this
    // node's side, or this node's corners lie along its side. Against one
    // long edge such corners leave a crack of unpainted pixels, which shows
    // whatever an earlier frame left there (the sky, after a low view). Both
    // sides of such a seam take a corner at every cell, and the node becomes
    // a fan.
    const MapGrid<int16_t>& nodes = map.Pyramid(level);
    // True when the neighbour's edge has the same length, or when there is no neighbour. One that
    // isn't flat is drawn in smaller pieces; a flat one whose parent is flat too is drawn as part
    // of that larger node. Level 2 is the largest drawn, so it has no parent to ask.
    auto drawnAlike = [&](int32_t nx, int32_t ny) {
        if (!nodes.Contains(nx, ny))
            return true;
        if (nodes.At(nx, ny) == BattleMap::kNoFlatHeight)
            return false;
        if (level >= 2)
            return true;
        const MapGrid<int16_t>& above = map.Pyramid(level + 1);
        return !above.Contains(nx / 2, ny / 2) || above.At(nx / 2, ny / 2) == BattleMap::kNoFlatHeight;
    };
    const bool split[4] = {!drawnAlike(x - 1, y), !drawnAlike(x, y + 1), !drawnAlike(x + 1, y), !drawnAlike(x, y - 1)};
    // A level 0 side is one cell long and has nothing to cut.
    if (level > 0 && (split[0] || split[1] || split[2] || split[3])) {
        DrawSplitGroundNode(cx, cy, cellsX, cellsY, z, split, partly);
        return;
    }
    // A piece wholly in view goes without clipping, except when picking. The quad call takes no
    // clip argument, unlike the fans, so the renderer's own switch is turned off and has to be
    // turned on again.
    const bool noClip = !partly && !Picking();
    if (noClip)
        gRenderer->SetClip(false);
    gRenderer->DrawTexturedQuad(x0, y0, z, u0, v0, x0, y1, z, u0, v1, x1, y1, z, u1, v1, x1, y0, z, u1, v0);
    if (noClip)
        gRenderer->SetClip(true);
}

void BattleScene::DrawSplitGroundNode(int32_t cx, int32_t cy, int32_t cellsX, int32_t cellsY, float z, const bool (&split)[4],
                                      bool partly)
{
    const int32_t iu = cx % 4, iv = cy % 4;
    const float x0 = static_cast<float>(cx) * kCell, y0 = static_cast<float>(cy) * kCell;
    const float x1 = x0 + static_cast<float>(cellsX) * kCell, y1 = y0 + static_cast<float>(cellsY) * kCell;
    const float u0 = kGroundUv[iu], u1 = kGroundUv[std::min(iu + cellsX, 4)];
    const float v0 = kGroundUv[iv], v1 = kGroundUv[std::min(iv + cellsY, 4)];
    // The texture runs across the node as on its quad.
    constexpr int32_t kMost = 2 + 4 * 4;
    // Room for the centre, the closing point and four sides of at most four cells, 18 points in
    // all. A level above 2 would overflow it.
    float positions[kMost * 3], uvs[kMost * 2];
    int32_t n = 0;
    auto put = [&](float x, float y) {
        positions[n * 3] = x, positions[n * 3 + 1] = y, positions[n * 3 + 2] = z;
        uvs[n * 2] = u0 + (u1 - u0) * (x - x0) / (x1 - x0);
        uvs[n * 2 + 1] = v0 + (v1 - v0) * (y - y0) / (y1 - y0);
        ++n;
    };
    put((x0 + x1) * 0.5f, (y0 + y1) * 0.5f);
    // The quad's corners in its order, each side cut at the cell corners
    // when split: west, north, east, south.
    const float px[4] = {x0, x0, x1, x1}, py[4] = {y0, y1, y1, y0};
    const int32_t cells[4] = {cellsY, cellsX, cellsY, cellsX};
    for (int32_t side = 0; side < 4; ++side) {
        // A side puts its starting corner and its cuts and leaves its end to the next side. A 2 by
        // 2 node with one split side gets the centre, 2 + 1 + 1 + 1 points round it and the
        // closing one: 7 points, 5 triangles.
        const int32_t cuts = split[side] ? cells[side] : 1;
        const float ex = px[(side + 1) % 4], ey = py[(side + 1) % 4];
        for (int32_t k = 0; k < cuts; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(cuts);
            put(px[side] + (ex - px[side]) * f, py[side] + (ey - py[side]) * f);
        }
    }
    put(x0, y0);
    gRenderer->DrawTriangleFan(partly, n - 2, positions, uvs);
}

// Four triangles meet at the cell's centre, so the centre can stand higher or lower than the
// corners. The shade comes from the centre alone, and the whole cell keeps one texture.
void BattleScene::DrawGroundCell(int32_t x, int32_t y, bool partly)
{
    BattleMap& map = Map();
    const float centre = map.CellElevation(x, y);
    BindHeightBandTexture(centre);
    const float x0 = static_cast<float>(x) * kCell, y0 = static_cast<float>(y) * kCell;
    const float x1 = x0 + kCell, y1 = y0 + kCell;
    const float positions[6 * 3] = {x0 + 10.0f, y0 + 10.0f, centre,
                                    x0,         y0,         map.CornerHeight(x, y),
                                    x0,         y1,         map.CornerHeight(x, y + 1),
                                    x1,         y1,         map.CornerHeight(x + 1, y + 1),
                                    x1,         y0,         map.CornerHeight(x + 1, y),
                                    x0,         y0,         map.CornerHeight(x, y)};
    const int32_t iu = x % 4, iv = y % 4;
    const float u0 = kGroundUv[iu], u1 = kGroundUv[iu + 1], v0 = kGroundUv[iv], v1 = kGroundUv[iv + 1];
    const float uvs[6 * 2] = {(u0 + u1) * 0.5f, (v0 + v1) * 0.5f, u0, v0, u0, v1, u1, v1, u1, v0, u0, v0};
    gRenderer->DrawTriangleFan(partly, 4, positions, uvs);
}

// --- Cell textures

void BattleScene::DrawCellLayer(int32_t x, int32_t y, bool simplified, bool partly, int32_t orientation, bool seamless)
{
    // Expects the texture to be bound and the lift applied already. simplified has to agree with
    // how DrawGroundNode drew the block, or the picture would part from the ground under it.
    const BattleMap& map = Map();
    const MapGrid<float>& corners = simplified ? map.LowDetailCorners() : map.Corners();
    const float centre = simplified ? map.LowDetailCentres().At(x, y) : map.CellElevation(x, y);
    const float x0 = static_cast<float>(x) * kCell, y0 = static_cast<float>(y) * kCell;
    const float px[4] = {x0, x0, x0 + kCell, x0 + kCell};
    const float py[4] = {y0, y0 + kCell, y0 + kCell, y0};
    const float pz[4] = {corners.At(x, y), corners.At(x, y + 1), corners.At(x + 1, y + 1), corners.At(x + 1, y)};
    const float lo = seamless ? 0.0f : 0.012f, hi = seamless ? 1.0f : 0.988f;
    float u[4], v[4];
    for (int k = 0; k < 4; ++k) {
        u[k] = kCellCorners[orientation & 7][k][0] != 0 ? hi : lo;
        v[k] = kCellCorners[orientation & 7][k][1] != 0 ? hi : lo;
    }
    bool flat;
    if (simplified) {
        // The far fan creases along the block's two diagonals. A cell on one of them, such as (1,
        // 1) or (0, 3), has lx and ly both outer or both inner and needs a fan of its own; the
        // others, such as (0, 1), lie within one triangle and can be a quad.
        const int32_t lx = x % 4, ly = y % 4;
        flat = (lx == 0 || lx == 3) != (ly == 0 || ly == 3);
    } else {
        flat = map.Pyramid(0).At(x, y) != BattleMap::kNoFlatHeight;
    }
    if (flat) {
        const bool noClip = !partly && !Picking();
        if (noClip)
            gRenderer->SetClip(false);
        gRenderer->DrawTexturedQuad(px[0], py[0], pz[0], u[0], v[0], px[1], py[1], pz[1], u[1], v[1], px[2], py[2], pz[2], u[2],
                                    v[2], px[3], py[3], pz[3], u[3], v[3]);
        if (noClip)
            gRenderer->SetClip(true);
        return;
    }
    const float positions[6 * 3] = {x0 + 10.0f, y0 + 10.0f, centre, px[0], py[0], pz[0], px[1], py[1], pz[1],
                                    px[2],      py[2],      pz[2],  px[3], py[3], pz[3], px[0], py[0], pz[0]};
    const float uvs[6 * 2] = {0.5f, 0.5f, u[0], v[0], u[1], v[1], u[2], v[2], u[3], v[3], u[0], v[0]};
    gRenderer->DrawTriangleFan(partly, 4, positions, uvs);
}

void BattleScene::DrawCellTerrain()
{
    if (Picking())
        return;
    BattleMap& map = Map();
    const MapGrid<uint8_t>& blocks = map.BlockVisible();
    const bool snow = Snow();
    const int32_t season = GetBattle().season;
    const int32_t step = Step();
    const bool woodsThinned = step < 4 && Option(kOptionTrees) > 0;
    gRenderer->SetColour(1.0f, 1.0f, 1.0f);
    gRenderer->PushMatrix();
    for (int32_t i = blocks.SizeX() - 1; i >= 0; --i) {
        for (int32_t j = blocks.SizeY() - 1; j >= 0; --j) {
            if (blocks.At(i, j) == 0)
                continue;
            const bool partly = blocks.At(i, j) == 1;
            const bool simplified = farDrawn_.Contains(i, j) && farDrawn_.At(i, j) != 0;
            // The cell pictures use the same heights as the ground, so this lift is what sets them
            // apart in depth. It is taken once per block and undone after it.
            const float lift = view_.DetailFactorAt(static_cast<float>(i) * 80.0f, static_cast<float>(j) * 80.0f);
            // Roads rise a further 0.3 of the lift, or 0.6 from step 2 on, to lie over the area
            // picture of the same cell.
            const float roadLift = lift * 0.3f * (step >= 2 ? 2.0f : 1.0f);
            gRenderer->TranslateZ(lift);
            for (int32_t x = i * 4; x < std::min(i * 4 + 4, map.Width()); ++x) {
                for (int32_t y = j * 4; y < std::min(j * 4 + 4, map.Height()); ++y) {
                    const MapCell& cell = map.Cell(x, y);
                    for (int32_t layer = 0; layer < 2; ++layer) {
                        const int32_t type = layer == 0 ? cell.areaType : cell.roadType;
                        if (layer == 1 && type == 0)
                            break;
                        // A distant wood goes with its corner triangles; its
                        // trees stand for it.
                        if (layer == 0 && woodsThinned && type >= kTerrainTrees && type <= kTerrainForest &&
                            view_.ProjectedScaleAt((static_cast<float>(x) + 0.5f) * kCell, (static_cast<float>(y) + 0.5f) * kCell,
                                                   0.0f) < kWoodCutOff[step])
                            continue;
                        // Records whether roadLift is in force, so that a road picture and the
                        // corners drawn with it raise it once and it is taken back once.
                        bool lifted = false;
                        const int32_t entry = type != 0 ? TerrainTextureEntry(cell, layer, snow, season, nullptr) : -1;
                        MapTexture texture = entry >= 0 ? TerrainTexture(entry) : nullptr;
                        if (texture != nullptr) {
                            gRenderer->SetTexture(texture);
                            const bool road = IsRoadLike(type);
                            if (road) {
                                gRenderer->TranslateZ(roadLift);
                                lifted = true;
                            }
                            const int32_t rotation = layer == 0 ? cell.areaRotation : cell.roadRotation;
                            const bool mirror = (layer == 0 ? cell.areaMirror : cell.roadMirror) != 0;
                            DrawCellLayer(x, y, simplified, partly, (rotation & 3) + (mirror ? 4 : 0), road);
                        }
                        // The corner triangles of roads passing diagonally
                        // by, turned to the corner the fine grid stamped,
                        // go with the ground layer whether it has a picture
                        // or not.
                        for (int32_t k = 0; layer == 0 && k < 4; ++k) {
                            // k serves twice: as the corner's place in roadCorners and as the
                            // rotation of its picture, which has no mirrored form here.
                            for (int32_t kind = 0; kind < 3; ++kind) {
                                if (cell.roadCorners[k][kind] == 0)
                                    continue;
                                MapTexture corner = TerrainTexture(kCornerEntries[kind]);
                                if (corner == nullptr)
                                    continue;
                                if (!lifted) {
                                    gRenderer->TranslateZ(roadLift);
                                    lifted = true;
                                }
                                gRenderer->SetTexture(corner);
                                DrawCellLayer(x, y, simplified, partly, k, true);
                            }
                        }
                        if (lifted)
                            gRenderer->TranslateZ(-roadLift);
                    }
                }
            }
            gRenderer->TranslateZ(-lift);
        }
    }
    gRenderer->PopMatrix();
}
