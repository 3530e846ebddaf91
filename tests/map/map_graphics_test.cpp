#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_maps.h"
#include "map_test_support.h"
#include "map/map_graphics.h"
#include "shell/pane.h"
#include "render/renderer.h"

// The units live above the map, which only holds their template infantry
// and hands it back: here a template is a plain record.
class Unit {
public:
    int32_t force = -1;
    int32_t loads = 0;
    int32_t releases = 0;
    int32_t deletes = 0;
};

namespace {

// Every load gives a new texture, so that a texture released twice or never
// shows; template infantry and the key-help overlay are counted.
class GraphicsServices : public FakeMapServices {
public:
    MapTexture LoadTexture(int32_t picture) override { return NewTexture(picture, false); }
    MapTexture LoadDetailedTexture(int32_t picture) override { return NewTexture(picture, true); }
    void ReleaseTexture(MapTexture texture) override
    {
        ++releases[reinterpret_cast<intptr_t>(texture)];
        --live;
    }

    Unit* CreateTemplateInfantry(int32_t force) override
    {
        if (!makeTemplates)
            return nullptr;
        units.push_back(std::make_unique<Unit>());
        units.back()->force = force;
        return units.back().get();
    }
    void LoadTemplateInfantryTextures(Unit& unit) override
    {
        Unit* u = &unit;
        ++u->loads;
        loadOrder.push_back(u->force);
    }
    void ReleaseTemplateInfantryTextures(Unit& unit) override { ++unit.releases; }
    void DeleteTemplateInfantry(Unit* unit) override { ++unit->deletes; }
    Pane* OpenKeyHelpOverlay() override
    {
        ++overlaysOpened;
        return view ? &overlay : nullptr;
    }

    // Textures by id: the picture, detailed or not.
    struct Loaded {
        int32_t picture;
        bool detailed;
    };
    std::map<intptr_t, Loaded> loaded;
    std::map<intptr_t, int32_t> releases;
    std::vector<std::unique_ptr<Unit>> units;
    std::vector<int32_t> loadOrder;
    bool makeTemplates = true;
    bool view = true;
    Pane overlay;
    int32_t overlaysOpened = 0;

    // Every texture loaded so far was released exactly once.
    void ExpectAllReleasedOnce() const
    {
        for (const auto& [id, texture] : loaded) {
            auto it = releases.find(id);
            EXPECT_TRUE(it != releases.end() && it->second == 1)
                << "picture " << texture.picture << " released " << (it == releases.end() ? 0 : it->second) << " times";
        }
        EXPECT_EQ(releases.size(), loaded.size()) << "a texture that was never loaded was released";
    }
    int32_t Loads(int32_t picture, bool detailed) const
    {
        int32_t n = 0;
        for (const auto& [id, texture] : loaded)
            n += texture.picture == picture && texture.detailed == detailed ? 1 : 0;
        return n;
    }

private:
    MapTexture NewTexture(int32_t picture, bool detailed)
    {
        ++live;
        const intptr_t id = static_cast<intptr_t>(loaded.size()) + 1;
        loaded[id] = {picture, detailed};
        return reinterpret_cast<MapTexture>(id);
    }
};

TEST(MapTextureSlots, GroupsLieInTableOrderWithTheirSizes)
{
    GraphicsServices services;
    const struct {
        MapTextureGroup group;
        int32_t size;
    } kGroups[] = {
        {MapTextureGroup::kTerrainTiles, 121}, {MapTextureGroup::kNationality, 6}, {MapTextureGroup::kNationalityDetailed, 8},
        {MapTextureGroup::kFigures, 15}, {MapTextureGroup::kDetailedSet, 12}, {MapTextureGroup::kGroundShades, 20},
        {MapTextureGroup::kSeasonalScenery, 26}, {MapTextureGroup::kSingles, 12}, {MapTextureGroup::kSet4, 4},
        {MapTextureGroup::kSet10, 10}, {MapTextureGroup::kSet3, 3}, {MapTextureGroup::kFlameFrames, 18},
        {MapTextureGroup::kSet2, 2},
    };
    MapTextureSlots slots;
    int32_t total = 0;
    for (const auto& g : kGroups) {
        EXPECT_EQ(MapTextureSlots::GroupSize(g.group), g.size);
        // Each slot of each group is its own: filling them all fills the table.
        for (int32_t i = 0; i < g.size; ++i)
            EXPECT_TRUE(slots.Set(g.group, i, services.LoadTexture(1000 + total + i)));
        total += g.size;
        EXPECT_EQ(slots.LoadedCount(), total);
        // Outside the group: refused, and the texture handed in is not lost.
        for (int32_t i : {-1, g.size}) {
            MapTexture stray = services.LoadTexture(9999);
            EXPECT_FALSE(slots.Set(g.group, i, stray));
            EXPECT_EQ(slots.Get(g.group, i), nullptr);
        }
    }
    EXPECT_EQ(total, MapTextureSlots::kCount);
    EXPECT_EQ(slots.LoadedCount(), MapTextureSlots::kCount);
    EXPECT_EQ(slots.Get(MapTextureGroup::kCount, 0), nullptr);

    // Replacing a texture releases the old one; setting the same one again
    // does not.
    MapTexture first = slots.Get(MapTextureGroup::kFlameFrames, 17);
    slots.Set(MapTextureGroup::kFlameFrames, 17, first);
    EXPECT_EQ(services.releases.count(reinterpret_cast<intptr_t>(first)), 0u);
    slots.Set(MapTextureGroup::kFlameFrames, 17, services.LoadTexture(1717));
    EXPECT_EQ(services.releases[reinterpret_cast<intptr_t>(first)], 1);
    slots.Set(MapTextureGroup::kSet2, 1, nullptr);

    slots.ReleaseAll();
    EXPECT_EQ(slots.LoadedCount(), 0);
    services.ExpectAllReleasedOnce();
    EXPECT_EQ(services.live, 0);
}

TEST(MapGraphics, OnDemandLoadsHappenOnce)
{
    GraphicsServices services;
    BattleMap map;

    MapTexture figure = map.LoadFigureTexture(3);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(services.loaded[reinterpret_cast<intptr_t>(figure)].picture, 1903);
    EXPECT_EQ(map.Textures().Get(MapTextureGroup::kFigures, 3), figure);
    EXPECT_EQ(map.LoadFigureTexture(3), nullptr);  // loaded already
    EXPECT_EQ(services.Loads(1903, false), 1);
    EXPECT_NE(map.LoadFigureTexture(14), nullptr);
    EXPECT_EQ(map.LoadFigureTexture(-1), nullptr);
    EXPECT_EQ(map.LoadFigureTexture(15), nullptr);
    EXPECT_EQ(services.loaded.size(), 2u);

    for (int pass = 0; pass < 2; ++pass) {
        map.LoadNationalityTextures(0);
        map.LoadNationalityTextures(5);
    }
    EXPECT_EQ(services.Loads(400, false), 1);
    EXPECT_EQ(services.Loads(405, false), 1);
    EXPECT_EQ(services.Loads(440, true), 1);
    EXPECT_EQ(services.Loads(445, true), 1);
    EXPECT_NE(map.Textures().Get(MapTextureGroup::kNationality, 5), nullptr);
    EXPECT_NE(map.Textures().Get(MapTextureGroup::kNationalityDetailed, 5), nullptr);

    // The two last detailed slots belong to the scene, and no nationality
    // lies outside 0..5.
    for (int32_t n : {-1, 6, 7, 100})
        map.LoadNationalityTextures(n);
    EXPECT_EQ(services.loaded.size(), 6u);

    // A load that fails leaves the slot empty, so it is tried again.
    BattleMap other;
    SetMapViewHooks(nullptr);  // no view: no textures
    EXPECT_EQ(other.LoadFigureTexture(1), nullptr);
    EXPECT_EQ(other.Textures().LoadedCount(), 0);
    SetMapViewHooks(&services);
    EXPECT_NE(other.LoadFigureTexture(1), nullptr);
    other.ReleaseGraphics();
    map.ReleaseGraphics();
    services.ExpectAllReleasedOnce();
}

TEST(MapGraphics, EveryTextureIsReleasedOnceAndTemplatesStay)
{
    GraphicsServices services;
    auto map = LoadMap(VillagePaint());
    ASSERT_GT(map->Features().Count(), 1);
    const size_t featureTextures = services.loaded.size();  // loaded with the features
    ASSERT_GT(featureTextures, 0u);
    map->TakeSnapshot();  // the live features load theirs again
    ASSERT_GT(services.loaded.size(), featureTextures);
    map->Textures().Set(MapTextureGroup::kTerrainTiles, 0, services.LoadTexture(600));
    map->Textures().Set(MapTextureGroup::kSingles, MapTextureSlots::kRubbleSingle, services.LoadTexture(672));
    map->LoadNationalityTextures(2);
    map->LoadFigureTexture(0);
    map->EnsureTemplateInfantry(4);
    map->EnsureTemplateInfantry(18);
    ASSERT_EQ(services.units.size(), 2u);

    map->ReleaseGraphics();
    services.ExpectAllReleasedOnce();
    EXPECT_EQ(services.live, 0);
    EXPECT_EQ(map->Textures().LoadedCount(), 0);
    for (const auto& unit : services.units) {
        EXPECT_EQ(unit->releases, 1);
        EXPECT_EQ(unit->deletes, 0);
    }
    EXPECT_EQ(map->TemplateInfantry(4), services.units[0].get());
    EXPECT_EQ(map->TemplateInfantry(18), services.units[1].get());

    // Releasing again finds nothing left.
    map->ReleaseGraphics();
    services.ExpectAllReleasedOnce();

    // The next texture loading: the same templates load again, highest
    // force first, and the on-demand textures come back.
    map->ReloadTemplateInfantryTextures();
    EXPECT_EQ(services.loadOrder, (std::vector<int32_t>{18, 4}));
    EXPECT_NE(map->LoadFigureTexture(0), nullptr);
    EXPECT_EQ(services.Loads(1900, false), 2);

    map.reset();
    services.ExpectAllReleasedOnce();
    EXPECT_EQ(services.live, 0);
    for (const auto& unit : services.units)
        EXPECT_EQ(unit->deletes, 1);
}

TEST(MapGraphics, TemplateInfantryAreMadeOncePerForce)
{
    GraphicsServices services;
    {
        BattleMap map;
        EXPECT_EQ(map.TemplateInfantry(0), nullptr);
        map.EnsureTemplateInfantry(0);
        map.EnsureTemplateInfantry(0);
        map.EnsureTemplateInfantry(7);
        for (int32_t force : {-1, 19, 1000})
            map.EnsureTemplateInfantry(force);
        ASSERT_EQ(services.units.size(), 2u);
        EXPECT_EQ(services.units[0]->force, 0);
        EXPECT_EQ(services.units[1]->force, 7);
        EXPECT_EQ(map.TemplateInfantry(19), nullptr);

        // Without units to make them from, the slot stays empty and is
        // asked for again next time.
        services.makeTemplates = false;
        map.EnsureTemplateInfantry(3);
        EXPECT_EQ(map.TemplateInfantry(3), nullptr);
        services.makeTemplates = true;
        map.EnsureTemplateInfantry(3);
        EXPECT_NE(map.TemplateInfantry(3), nullptr);
    }
    // A map that never loaded a texture still deletes its templates.
    ASSERT_EQ(services.units.size(), 3u);
    for (const auto& unit : services.units) {
        EXPECT_EQ(unit->deletes, 1);
        EXPECT_EQ(unit->loads, 0);
    }
}

TEST(MapGraphics, BoxInViewTestsEveryBlockTheBoxTouches)
{
    FakeMapServices services;
    auto map = LoadMap(PaintBuilder(16, 16).Take());  // 320 units: 4 x 4 blocks of 80
    MapGrid<uint8_t>& visible = map->BlockVisible();
    ASSERT_EQ(visible.SizeX(), 4);
    ASSERT_EQ(visible.SizeY(), 4);

    const struct {
        int32_t col, row;  // the one visible block
        uint8_t flag;
        float x, y, r;
        bool inView;
    } kCases[] = {
        {0, 0, 1, 40.0f, 40.0f, 0.0f, true},
        {0, 0, 2, 40.0f, 40.0f, 0.0f, true},  // wholly inside counts as well
        // Near the border between columns 0 and 1.
        {0, 0, 1, 85.0f, 40.0f, 10.0f, true},
        {0, 0, 1, 85.0f, 40.0f, 4.0f, false},
        {1, 0, 1, 75.0f, 40.0f, 6.0f, true},
        {1, 0, 1, 75.0f, 40.0f, 4.0f, false},
        // Only the diagonal neighbour is visible.
        {1, 1, 1, 75.0f, 75.0f, 6.0f, true},
        {0, 0, 1, 85.0f, 85.0f, 6.0f, true},
        // Every block the box touches, not only its corners: r spans 3 blocks.
        {1, 2, 1, 85.0f, 165.0f, 79.0f, true},
        {3, 2, 1, 85.0f, 165.0f, 79.0f, false},
        {1, 0, 1, 85.0f, 165.0f, 79.0f, false},
        // Truncation toward zero puts a little before the map into block 0.
        {0, 0, 1, 5.0f, 5.0f, 10.0f, true},
        {0, 0, 1, -50.0f, 40.0f, 10.0f, true},
        {0, 0, 1, -90.0f, 40.0f, 5.0f, false},
        // Beyond the map's far edge nothing is read.
        {3, 3, 1, 330.0f, 330.0f, 5.0f, false},
        {3, 3, 1, 330.0f, 330.0f, 20.0f, true},
        {3, 3, 1, 1.0e9f, 1.0e9f, 1.0e9f, false},
    };
    for (const auto& c : kCases) {
        for (int32_t i = 0; i < 4; ++i)
            for (int32_t j = 0; j < 4; ++j)
                visible.At(i, j) = 0;
        visible.At(c.col, c.row) = c.flag;
        EXPECT_EQ(map->IsBoxInView(c.x, c.y, c.r), c.inView)
            << "block " << c.col << ", " << c.row << " box " << c.x << ", " << c.y << " r " << c.r;
    }

    BattleMap unloaded;
    EXPECT_FALSE(unloaded.IsBoxInView(40.0f, 40.0f, 100.0f));
}

TEST(MapGraphics, RoadTilesLoadDarkerOnWetGround)
{
    FakeMapServices services;
    Renderer renderer;
    gRenderer = &renderer;
    const LightColour kLight{1.0f, 0.5f, 0.25f};
    const struct {
        int32_t weather, kind;
        bool scaled;
        float scale;
    } kCases[] = {
        {5, 8, true, 0.6f}, {5, 9, true, 0.6f}, {2, 9, true, 0.9f}, {3, 8, true, 0.8f},
        {1, 8, false, 1.0f}, {6, 8, false, 1.0f}, {0, 9, false, 1.0f},
        {4, 10, false, 1.0f}, {4, 7, false, 1.0f},
    };
    for (const auto& c : kCases) {
        services.weather = c.weather;
        LightColour light = kLight;
        renderer.SwapLightColour(&light, nullptr);
        LightColour previous{9.0f, 9.0f, 9.0f};
        EXPECT_EQ(ApplyWeatherLightScale(previous, c.kind), c.scaled) << c.weather << " kind " << c.kind;
        LightColour now;
        renderer.GetLightColour(now);
        EXPECT_FLOAT_EQ(now.red, kLight.red * c.scale) << c.weather << " kind " << c.kind;
        EXPECT_FLOAT_EQ(now.green, kLight.green * c.scale);
        EXPECT_FLOAT_EQ(now.blue, kLight.blue * c.scale);
        if (c.scaled) {
            EXPECT_EQ(previous.red, kLight.red);
            EXPECT_EQ(previous.blue, kLight.blue);
        } else {
            EXPECT_EQ(previous.red, 9.0f);  // untouched
        }
    }
    gRenderer = nullptr;
    services.weather = 5;
    LightColour previous;
    EXPECT_FALSE(ApplyWeatherLightScale(previous, 8));
}

TEST(MapGraphics, KeyHelpOverlayOpensOnceUntilClosed)
{
    GraphicsServices services;
    BattleMap map;
    map.ShowKeyHelp();
    map.ShowKeyHelp();
    EXPECT_EQ(services.overlaysOpened, 1);
    EXPECT_EQ(map.KeyHelp(), &services.overlay);
    map.KeyHelpClosed();
    EXPECT_EQ(map.KeyHelp(), nullptr);
    map.ShowKeyHelp();
    EXPECT_EQ(services.overlaysOpened, 2);

    // Without a view nothing opens, and the next call asks again.
    map.KeyHelpClosed();
    services.view = false;
    map.ShowKeyHelp();
    EXPECT_EQ(map.KeyHelp(), nullptr);
    services.view = true;
    map.ShowKeyHelp();
    EXPECT_EQ(services.overlaysOpened, 4);
    EXPECT_NE(map.KeyHelp(), nullptr);
}

}  // namespace
