// The object layers and effects of the scene, through the renderer's call
// trace: building models and their cut-away, see-through, rubble and damage
// labels; barrier passes; ground objects; flags; reference points; smoke
// and flames.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "game/string_table.h"
#include "foundation/pstring.h"
#include "map/ground_object.h"
#include "map/map_feature.h"
#include "map/map_label.h"
#include "map/map_tree.h"
#include "map/smoke_source.h"
#include "render/renderer_trace.h"
#include "scene_test_support.h"

namespace scenetest {
namespace {

class Trace : public RendererTrace {
public:
    struct Call {
        TraceOp op;
        std::vector<float> values;
        const Picture* picture;
    };
    void Record(const TraceCall& call) override
    {
        Call c{call.op, std::vector<float>(call.values, call.values + 20), call.picture};
        if ((call.op == TraceOp::kFan || call.op == TraceOp::kStrip) && call.positions != nullptr)
            c.values.assign(call.positions, call.positions + 3 * (call.n + 2));
        calls.push_back(std::move(c));
    }
    int32_t Count(TraceOp op) const
    {
        return static_cast<int32_t>(std::count_if(calls.begin(), calls.end(), [op](const Call& c) { return c.op == op; }));
    }
    bool Bound(const Picture* picture) const
    {
        return std::any_of(calls.begin(), calls.end(),
                           [picture](const Call& c) { return c.op == TraceOp::kTexture && c.picture == picture; });
    }
    // The highest z of the textured quads.
    float TopOfQuads() const
    {
        float top = -1e9f;
        for (const Call& c : calls)
            if (c.op == TraceOp::kQuad)
                for (int k = 0; k < 4; ++k)
                    top = std::max(top, c.values[static_cast<size_t>(k * 5 + 2)]);
        return top;
    }
    std::vector<Call> calls;
};

// The scene's view that also notes the labels drawn over the map.
class LabelView : public SceneView {
public:
    void DrawAnchoredLabel(float, float, float, const PString* first, int32_t firstKind, const PString*,
                           int32_t) override
    {
        labels.emplace_back(std::string(first->View()) + "/" + std::to_string(firstKind));
    }
    std::vector<std::string> labels;
};

class SceneSceneryTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        SetBattleView(&labelView);
        active = &labelView;
    }
    void TearDown() override
    {
        if (f)
            f->renderer->SetTrace(nullptr);
        SceneFixture::TearDown();
    }
    // A map with one feature of each kind in a row along y = 2, the camera
    // south of them at step 1, every block visible.
    Battle& Street()
    {
        PaintBuilder b(24, 8);
        b.AllLevels(2);
        b.Code(2, 2, 60).Code(5, 2, 84).Code(8, 2, 68).Code(11, 2, 88).Code(14, 2, 25).Code(14, 3, 93).Code(14, 4, 25);
        b.Code(18, 2, 100);
        Battle& battle = PaintedBattle(b);
        current = &battle;
        f = std::make_unique<RenderFixture>(160, 120);
        gRenderer = f->renderer.get();
        Scene().SetFrameArea(Rect{0, 0, 160, 120});
        mapView->LoadTextures(false);
        Look(100.0f, 10.0f, 90.0f, 2);
        mapView->SetUpFrameView();
        MapGrid<uint8_t>& blocks = battle.map->BlockVisible();
        for (int32_t i = 0; i < blocks.SizeX(); ++i)
            for (int32_t j = 0; j < blocks.SizeY(); ++j)
                blocks.At(i, j) = 1;
        return battle;
    }
    MapFeature* FeatureAt(int32_t col, int32_t row) { return current->map->FindFeatureAtCell(col, row); }
    Trace& Traced()
    {
        trace.calls.clear();
        f->renderer->SetTrace(&trace);
        return trace;
    }

    LabelView labelView;
    Battle* current = nullptr;
    std::unique_ptr<RenderFixture> f;
    Trace trace;
};

TEST_F(SceneSceneryTest, BuildingModelsByKindAndView)
{
    Street();
    BattleMap& map = *current->map;
    struct Case {
        int32_t col, row;
        uint8_t viewState;
        bool hideRoofs, seeThrough, destroyed;
        int32_t quads, triangles, flatQuads;
        float top;  // above the base
    } const cases[] = {
        {2, 2, 1, false, false, false, 6, 2, 0, 6.0f},    // a low house: walls, roof, gables
        {2, 2, 1, true, false, false, 4, 0, 5, 3.6f},     // roofs hidden: inner faces and floor
        {2, 2, 0, false, false, false, 4, 0, 5, 0.9f},    // cut away to a quarter, open at step 1
        {5, 2, 1, false, false, false, 9, 0, 0, 12.0f},   // a hipped roof on two storeys
        {5, 2, 2, false, false, false, 4, 0, 6, 6.0f},    // cut to five eighths, with a ceiling
        {5, 2, 0, false, false, false, 4, 0, 6, 1.2f},    // to one eighth
        {8, 2, 1, false, false, false, 6, 2, 0, 12.0f},   // a gabled house of two storeys
        {11, 2, 1, false, false, false, 16, 4, 0, 12.0f}, // the big building and its dormers
        {2, 2, 1, false, false, true, 5, 0, 0, 0.24f},    // rubble
    };
    for (const Case& c : cases) {
        MapFeature* feature = FeatureAt(c.col, c.row);
        ASSERT_NE(feature, nullptr) << c.col;
        controller->options[kOptionHideRoofs] = c.hideRoofs ? 1 : 0;
        controller->options[kOptionSeeThroughBuildings] = c.seeThrough ? 1 : 0;
        feature->destroyed = c.destroyed ? 1 : 0;
        feature->viewState = c.viewState;
        Trace& t = Traced();
        feature->Draw(map);
        EXPECT_EQ(t.Count(TraceOp::kQuad), c.quads) << c.col << " view " << int(c.viewState);
        EXPECT_EQ(t.Count(TraceOp::kTriangle), c.triangles) << c.col;
        EXPECT_EQ(t.Count(TraceOp::kFlatQuad), c.flatQuads) << c.col;
        EXPECT_NEAR(t.TopOfQuads(), c.top, 0.01f) << c.col;
        if (c.destroyed) {
            EXPECT_TRUE(t.Bound(map.Textures().Get(MapTextureGroup::kSingles, MapTextureSlots::kRubbleSingle)));
        }
        feature->destroyed = 0;
    }
    // See-through: whole walls, queued translucent.
    MapFeature* house = FeatureAt(2, 2);
    controller->options[kOptionSeeThroughBuildings] = 1;
    house->viewState = 2;
    Look(50.0f, 0.0f, 90.0f, 2);
    mapView->SetUpFrameView();
    f->renderer->BeginRenderFrame();
    Trace& t = Traced();
    house->Draw(map);
    EXPECT_GT(f->renderer->DeferredBytes(), 0u);
    EXPECT_NEAR(t.TopOfQuads(), 6.0f, 0.01f);
    f->renderer->EndRenderFrame();
}

TEST_F(SceneSceneryTest, DamageLabelsAboveHalfAndThreeQuarters)
{
    Street();
    BattleMap& map = *current->map;
    controller->options[kOptionStatusLabels] = 1;
    controller->screenMode = 0;
    MapFeature* house = FeatureAt(2, 2);
    struct Case {
        float fraction;
        int32_t text, style;  // text 0: no label
    } const cases[] = {{0.5f, 0, 0}, {0.6f, 1660, 1}, {0.75f, 1660, 1}, {0.8f, 1661, 0}};
    for (const Case& c : cases) {
        labelView.labels.clear();
        house->damage = c.fraction * house->DamageCapacity();
        house->Draw(map);
        if (c.text == 0) {
            EXPECT_TRUE(labelView.labels.empty()) << c.fraction;
            continue;
        }
        PString255 expected;
        expected.LoadResourceString(c.text);
        ASSERT_EQ(labelView.labels.size(), 1u) << c.fraction;
        EXPECT_EQ(labelView.labels[0], std::string(expected.View()) + "/" + std::to_string(c.style)) << c.fraction;
    }
    // Not in the playback, nor for rubble.
    controller->screenMode = 5;
    labelView.labels.clear();
    house->Draw(map);
    EXPECT_TRUE(labelView.labels.empty());
}

TEST_F(SceneSceneryTest, BarriersInThreePassesAndGroundObjects)
{
    Battle& battle = Street();
    BattleMap& map = *battle.map;
    Look(370.0f, 0.0f, 90.0f, 2);
    mapView->SetUpFrameView();
    Trace& t = Traced();
    Scene().DrawBarrierLayer();
    // Walls first with their own texture; five faces a piece.
    const auto first = std::find_if(t.calls.begin(), t.calls.end(), [](const Trace::Call& c) { return c.op == TraceOp::kTexture; });
    ASSERT_NE(first, t.calls.end());
    EXPECT_EQ(first->picture, Scene().Texture(30));
    EXPECT_EQ(t.Count(TraceOp::kQuad) % 5, 0);
    EXPECT_GT(t.Count(TraceOp::kQuad), 0);

    map.MakeCrater(100.0f, 100.0f, 40.0f, true, false);
    ASSERT_GT(map.TerrainObjects().Count(), 0);
    GroundObject* crater = map.TerrainObjects().GetAs<GroundObject>(0);
    struct Case {
        bool flat, foxhole, revealed;
        uint8_t side;
        int32_t quads, fans;
    } const cases[] = {
        {true, false, false, 0, 1, 0},
        {false, false, false, 0, 0, 1},
        {true, true, false, 0, 0, 0},  // an enemy's foxhole not yet seen
        {true, true, true, 0, 1, 0},
        {true, true, false, 1, 1, 0},  // one of the viewer's own
    };
    for (const Case& c : cases) {
        crater->flat = c.flat ? 1 : 0;
        crater->foxhole = c.foxhole ? 1 : 0;
        crater->revealed = c.revealed ? 1 : 0;
        crater->sideByte = c.side;
        Trace& g = Traced();
        crater->Draw(map);
        EXPECT_EQ(g.Count(TraceOp::kQuad), c.quads) << c.flat << c.foxhole << c.revealed;
        EXPECT_EQ(g.Count(TraceOp::kFan), c.fans);
        if (c.quads + c.fans > 0) {
            EXPECT_TRUE(g.Bound(map.GroundObjectTexture(true)));
        }
    }
}

TEST_F(SceneSceneryTest, FlagClothByAttackerRandomnessAndContest)
{
    Battle& battle = Street();
    struct Case {
        int32_t attacker, kind;
        bool contested;
        int32_t holder;
        bool random, active;
        int32_t slot;  // -1: not drawn
    } const cases[] = {
        {0, 0, false, 3, false, false, 109 + 3},
        {0, 0, true, 3, false, false, 115},
        {0, 1, false, 2, true, false, 116},     // an unrevealed random point to the attacker
        {0, 0, false, 2, true, true, 109 + 2},
        {0, 0, true, 2, true, true, 115},       // active and contested
        {1, 0, false, 2, true, false, 109 + 2}, // the defender sees the holder
        {2, 0, false, 4, true, false, 116},     // no attacker
        {0, 2, false, 1, false, false, -1},     // kind 2 is never drawn
    };
    for (const Case& c : cases) {
        battle.attacker = c.attacker;
        Trace& t = Traced();
        Scene().DrawObjectiveFlag(100.0f, 40.0f, c.kind, c.contested, c.holder, c.random, c.active);
        if (c.slot < 0) {
            EXPECT_EQ(t.Count(TraceOp::kQuad), 0);
            continue;
        }
        EXPECT_TRUE(t.Bound(Scene().Texture(c.slot))) << c.attacker << " " << c.holder << " slot " << c.slot;
        EXPECT_EQ(t.Count(TraceOp::kQuad), 1);
    }
}

TEST_F(SceneSceneryTest, ReferencePointTextStaysInsideTheView)
{
    Street();
    f->renderer->SetPerspective(0, 0, 160, 120, 40.0f, 1.0f, 1000.0f);
    f->renderer->LoadIdentity();
    f->renderer->LookAt(100.0f, -60.0f, 40.0f, 100.0f, 60.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    MapLabel label;
    label.col = 5;
    label.row = 2;
    int32_t sx = 0, sy = 0;
    ASSERT_TRUE(Scene().ReferencePointAnchor(label, sx, sy, 40));
    label.col = 8;  // near the right edge: the text is pulled in
    int32_t rx = 0, ry = 0;
    if (Scene().ReferencePointAnchor(label, rx, ry, 100)) {
        EXPECT_LE(rx + 60, 160);
    }
    EXPECT_GE(sx - 30, 0);
    EXPECT_LE(sx + 30, 160);
    EXPECT_GE(sy, 10);
    EXPECT_LE(sy, 110);
}

TEST_F(SceneSceneryTest, APlaceLabelGoesBelowTheViewsLinesItWouldCross)
{
    InstallStringTable();
    Battle& battle = Street();
    f->renderer->SetPerspective(0, 0, 160, 120, 40.0f, 1.0f, 1000.0f);
    f->renderer->LoadIdentity();
    f->renderer->LookAt(100.0f, -60.0f, 40.0f, 100.0f, 60.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // The labels along the street, far ones high in the view, before the
    // deployment lines and with them.
    battle.setupPhase = false;
    mapView->MeasureTexts(160, 0, true);
    ASSERT_TRUE(mapView->TextAreas().empty());
    std::vector<std::pair<int32_t, int32_t>> before;
    MapLabel label;
    label.col = 5;
    for (label.row = 0; label.row < 8; ++label.row) {
        int32_t sx = -1, sy = -1;
        before.emplace_back(Scene().ReferencePointAnchor(label, sx, sy, 40) ? sy : -1, sx);
    }
    battle.setupPhase = true;
    mapView->MeasureTexts(160, 0, true);
    const std::vector<Rect>& areas = mapView->TextAreas();
    ASSERT_EQ(areas.size(), 3u);  // the banner and the two hints, stacked
    EXPECT_LE(areas[0].bottom, areas[1].bottom);
    EXPECT_LE(areas[1].bottom, areas[2].bottom);
    int32_t moved = 0;
    for (label.row = 0; label.row < 8; ++label.row) {
        const auto [oldY, oldX] = before[static_cast<size_t>(label.row)];
        int32_t sx = -1, sy = -1;
        const bool shown = Scene().ReferencePointAnchor(label, sx, sy, 40);
        if (oldY < 0) {
            EXPECT_FALSE(shown) << label.row;
            continue;
        }
        if (oldY - 11 >= areas[2].bottom) {
            EXPECT_TRUE(shown);
            EXPECT_EQ(sy, oldY) << label.row;
            continue;
        }
        ++moved;
        if (!shown)
            continue;
        EXPECT_EQ(sx, oldX);
        EXPECT_EQ(sy, areas[2].bottom + 11) << label.row;
    }
    EXPECT_GT(moved, 0);
}

TEST_F(SceneSceneryTest, SmokeOnTheMapAndFlamesWithoutSmoke)
{
    Battle& battle = Street();
    BattleMap& map = *battle.map;
    // A column at x = 0 is drawn, one at the map's width is not.
    for (float x : {0.0f, map.SizeX()}) {
        Trace& t = Traced();
        Scene().DrawSmokeColumn(-1, x, 40.0f, 3.0f, true, false);
        EXPECT_EQ(t.Count(TraceOp::kQuad) > 0, x == 0.0f) << x;
    }
    // Smoke off: flames still burn.
    map.FireGrid().At(5, 3) = 3;
    controller->options[kOptionSmoke] = 0;
    Scene().SetAlwaysUpdateBlocks(true);
    Trace& t = Traced();
    mapView->DrawBattleScene();
    EXPECT_FALSE(t.Bound(Scene().Texture(88)));
    EXPECT_TRUE(t.Bound(Scene().Texture(64 + 1)));  // the first frame after one step
}

TEST_F(SceneSceneryTest, ABuildingFireOfLevelThreeBurnsFreeStanding)
{
    Battle& battle = Street();
    BattleMap& map = *battle.map;
    const int32_t col = 5, row = 2;
    const int32_t pattern = (col + row + col * row) % 29;
    const float(&last)[6] = map.FlameRecord(pattern * 16 + 15);
    for (uint8_t level : {3, 2}) {
        map.FireGrid().At(col, row) = level;
        Trace& t = Traced();
        Scene().DrawFires();
        map.FireGrid().At(col, row) = 0;
        const auto first = std::find_if(t.calls.begin(), t.calls.end(), [](const Trace::Call& c) { return c.op == TraceOp::kQuad; });
        ASSERT_NE(first, t.calls.end());
        EXPECT_EQ(t.Count(TraceOp::kQuad), 32);
        // Free-standing flames start at the layout's own ends; building ones
        // on the walls.
        EXPECT_EQ(first->values[0] == last[0] && first->values[1] == last[1], level == 3) << int(level);
    }
}

// Near the ground every tree of the shown lists is a billboard facing the
// eye; below the full tree option the far woods (beyond about 707 units)
// keep only their even trees, drawn twice as tall. From above every tree of
// the shown lists is a crown of its own size.
TEST_F(SceneSceneryTest, FarWoodsThinOutBelowTheFullTreeOption)
{
    PaintBuilder b(48, 6);
    b.AllLevels(2);
    for (int32_t x = 0; x < 48; ++x)
        for (int32_t y = 0; y < 6; ++y)
            b.Code(x, y, 14);
    Battle& battle = PaintedBattle(b);
    BattleMap& map = *battle.map;
    f = std::make_unique<RenderFixture>(160, 120);
    gRenderer = f->renderer.get();
    Scene().SetFrameArea(Rect{0, 0, 160, 120});
    mapView->LoadTextures(false);
    // Every tree by where it stands: its list, its index there, its size.
    struct Placed {
        int32_t list, index;
        float size;
    };
    std::map<std::pair<float, float>, Placed> trees;
    for (int32_t list = 0; list < 3; ++list) {
        ASSERT_GT(map.Trees(list).Count(), 0) << list;
        for (int32_t i = 0; i < map.Trees(list).Count(); ++i) {
            const MapTree& tree = *map.Trees(list).GetAs<MapTree>(i);
            trees[{tree.x, tree.y}] = {list, i, tree.size};
        }
    }
    for (int32_t step : {1, 4}) {
        Look(10.0f, 60.0f, 0.0f, step);
        mapView->SetUpFrameView();
        MapGrid<uint8_t>& blocks = map.BlockVisible();
        for (int32_t i = 0; i < blocks.SizeX(); ++i)
            for (int32_t j = 0; j < blocks.SizeY(); ++j)
                blocks.At(i, j) = 1;
        const float ex = Scene().EyeX(), ey = Scene().EyeY();
        for (int8_t option : {1, 2, 3}) {
            controller->options[kOptionTrees] = option;
            Trace& t = Traced();
            Scene().DrawTrees();
            // What each tree of the shown lists should be: skipped (0) or
            // drawn at a height.
            std::map<std::pair<float, float>, float> expected;
            for (const auto& [at, tree] : trees) {
                if (tree.list >= option)
                    continue;
                const float dx = ex - at.first, dy = ey - at.second;
                const bool thinned = step < 4 && option < 3 && dx * dx + dy * dy > 500000.0f;
                if (thinned && (tree.index & 1) != 0)
                    continue;
                expected[at] = thinned ? 2.0f * tree.size : tree.size;
            }
            std::map<std::pair<float, float>, float> drawn;
            int32_t doubled = 0;
            for (size_t k = 0; k + 2 < t.calls.size(); ++k) {
                if (t.calls[k].op != TraceOp::kTranslate || t.calls[k + 2].op != TraceOp::kScale)
                    continue;
                const std::pair<float, float> at{t.calls[k].values[0], t.calls[k].values[1]};
                const float height = t.calls[k + 2].values[2];
                drawn[at] = height;
                doubled += trees.count(at) != 0 && height > trees[at].size * 1.5f ? 1 : 0;
            }
            EXPECT_EQ(drawn, expected) << "step " << step << " option " << int(option);
            EXPECT_EQ(doubled > 0, step < 4 && option < 3) << "step " << step << " option " << int(option);
        }
    }
}


// A distant wood cell is left to its trees, and the corner triangles stamped
// on it go with it; a near one keeps both.
TEST_F(SceneSceneryTest, ADistantWoodCellDropsItsCornerTrianglesWithIt)
{
    PaintBuilder b(48, 6);
    b.AllLevels(2);
    for (int32_t x = 0; x < 48; ++x)
        for (int32_t y = 0; y < 6; ++y)
            b.Code(x, y, 14);
    Battle& battle = PaintedBattle(b);
    BattleMap& map = *battle.map;
    for (int32_t x = 0; x < 48; ++x)
        for (int32_t y = 0; y < 6; ++y)
            map.Cell(x, y).roadCorners[1][0] = 1;
    f = std::make_unique<RenderFixture>(160, 120);
    gRenderer = f->renderer.get();
    Scene().SetFrameArea(Rect{0, 0, 160, 120});
    mapView->LoadTextures(false);
    const Picture* corner = Scene().TerrainTexture(25);
    ASSERT_NE(corner, nullptr);
    Look(10.0f, 60.0f, 0.0f, 1);
    mapView->SetUpFrameView();
    MapGrid<uint8_t>& blocks = map.BlockVisible();
    for (int32_t i = 0; i < blocks.SizeX(); ++i)
        for (int32_t j = 0; j < blocks.SizeY(); ++j)
            blocks.At(i, j) = 1;
    Trace& t = Traced();
    Scene().DrawCellTerrain();
    // What each cell's pieces were drawn with.
    std::map<std::pair<int32_t, int32_t>, int32_t> woods, corners;
    const Picture* bound = nullptr;
    for (const Trace::Call& c : t.calls) {
        if (c.op == TraceOp::kTexture)
            bound = c.picture;
        if (c.op != TraceOp::kQuad && c.op != TraceOp::kFan)
            continue;
        const std::pair<int32_t, int32_t> cell{static_cast<int32_t>(c.values[0] / 20.0f),
                                               static_cast<int32_t>(c.values[1] / 20.0f)};
        ++(bound == corner ? corners : woods)[cell];
    }
    int32_t left = 0, kept = 0;
    for (int32_t x = 0; x < 48; ++x) {
        for (int32_t y = 0; y < 6; ++y) {
            const std::pair<int32_t, int32_t> cell{x, y};
            const int32_t wood = woods[cell];
            EXPECT_LE(wood, 1) << x << "," << y;
            EXPECT_EQ(corners[cell], wood) << x << "," << y;
            ++(wood == 0 ? left : kept);
        }
    }
    EXPECT_GT(left, 0) << "far woods are left to their trees";
    EXPECT_GT(kept, 0);
}

}  // namespace
}  // namespace scenetest
