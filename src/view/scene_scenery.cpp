// The object layers of the scene: buildings and bridges, walls and hedges,
// craters and marks, trees, victory flags and the reference points.
#include <algorithm>
#include <cmath>

#include "battle/battle.h"
#include "foundation/handle_list.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "game/game_options.h"
#include "map/barrier_piece.h"
#include "map/battle_map.h"
#include "map/ground_object.h"
#include "map/map_feature.h"
#include "map/map_label.h"
#include "map/map_tree.h"
#include "map/terrain_type.h"
#include "render/renderer.h"
#include "shell/pane.h"
#include "units/infantry/infantry.h"
#include "units/unit_services.h"
#include "view/battle_map_view.h"
#include "view/battle_scene.h"

namespace {

// Two pictures for each kind fill scene slots 35 to 60, so this count has to match the rows of the
// picture table that LoadTextures reads.
constexpr int32_t kTreeKinds = 13;
// The place labels' font reaches this far above and below its line.
constexpr int32_t kLabelAscent = 10;
constexpr int32_t kLabelDescent = 4;
constexpr float kFlagSize[8] = {1.0f, 1.0f, 1.25f, 1.6f, 1.3f, 1.85f, 2.8f, 3.7f};
// A squared distance, compared with dx * dx + dy * dy: about 707 map units.
constexpr float kThinningDistance = 500000.0f;

}  // namespace

bool BattleScene::IsPointInVisibleBlock(float x, float y) const
{
    const MapGrid<uint8_t>& blocks = Map().BlockVisible();
    const int32_t i = TruncateToInt32(x / 80.0f), j = TruncateToInt32(y / 80.0f);
    return blocks.Contains(i, j) && blocks.At(i, j) != 0;
}

// The order of the passes matters. Resetting viewState has to finish before the infantry get their
// turn to mark buildings; run later, it would overwrite anything they had set there. Drawing comes
// last, when the states are settled.
void BattleScene::DrawFeatureLayer()
{
    BattleMap& map = Map();
    HandleList& features = map.Features();
    for (int32_t k = 0; k < features.Count(); ++k) {
        MapFeature* feature = features.GetAs<MapFeature>(k);
        feature->viewState = feature->destroyed != 0 ? 0 : 1;
    }
    HandleList& units = GetBattle().units;
    for (int32_t k = 0; k < units.Count(); ++k) {
        Unit* unit = units.GetAs<Unit>(k);
        if (unit->IsInfantry())
            static_cast<Infantry*>(unit)->MarkBuildingsForView();
    }
    gRenderer->SetColour(1.0f, 1.0f, 1.0f);
    for (int32_t k = 0; k < features.Count(); ++k)
        features.GetAs<MapFeature>(k)->Draw(map);
}

// Walks the pieces once per barrier type, so that a texture is bound once for the whole pass. Each
// piece is handed the type that goes with the bound texture.
void BattleScene::DrawBarrierLayer()
{
    BattleMap& map = Map();
    HandleList& pieces = map.Barriers();
    const bool snow = Snow();
    struct Pass {
        int32_t type;
        int32_t slot;
    };
    constexpr Pass kPasses[3] = {{kTerrainWall, 30}, {kTerrainHedge, 31}, {kTerrainBocage, 32}};
    gRenderer->SetColour(1.0f, 1.0f, 1.0f);
    for (const Pass& pass : kPasses) {
        gRenderer->SetTexture(Texture(pass.slot));
        for (int32_t k = 0; k < pieces.Count(); ++k)
            pieces.GetAs<BarrierPiece>(k)->Draw(pass.type, snow);
    }
}

void BattleScene::DrawGroundObjectLayer()
{
    BattleMap& map = Map();
    for (HandleList* list : {static_cast<HandleList*>(&map.TerrainObjects()), static_cast<HandleList*>(&map.Marks())})
        for (int32_t k = 0; k < list->Count(); ++k)
            list->GetAs<GroundObject>(k)->Draw(map);
}

// The option sets how many tree lists are drawn, 1 to 3, with larger values held at 3. Kinds form
// the outer loop so that a texture is bound once per kind; the price is that the lists are walked
// again for every kind, and the two draw methods pass over trees of another model.
void BattleScene::DrawTrees()
{
    const int32_t option = Option(kOptionTrees);
    if (option == 0 || Picking())
        return;
    BattleMap& map = Map();
    const int32_t step = Step();
    // Standing trees serve steps up to 2. On a change from step 2 to step 3 they stay until the
    // height transition is back at zero, so the form doesn't switch in mid-move.
    const bool near = step <= 2 || (step == 3 && view_.HeightTransition() != 0.0f && view_.PreviousHeightStep() == 2);
    const int32_t lists = std::clamp(option, 1, 3);
    gRenderer->SetBackFaceCulling(false);
    gRenderer->SetColour(1.0f, 1.0f, 1.0f);
    for (int32_t kind = kTreeKinds - 1; kind >= 0; --kind) {
        MapTexture texture = Texture(35 + 2 * kind + (near ? 0 : 1));
        if (texture == nullptr)
            continue;
        gRenderer->SetTexture(texture);
        for (int32_t list = 0; list < lists; ++list) {
            const OrderedHandleList& trees = map.Trees(list);
            for (int32_t i = 0; i < trees.Count(); ++i) {
                const MapTree& tree = *trees.GetAs<MapTree>(i);
                if (near)
                    DrawNearTree(i, tree, kind);
                else
                    DrawFarTree(tree, kind);
            }
        }
    }
    gRenderer->SetBackFaceCulling(true);
}

void BattleScene::DrawNearTree(int32_t index, const MapTree& tree, int32_t kind)
{
    if (tree.model != kind || !IsPointInVisibleBlock(tree.x, tree.y))
        return;
    const float dx = eyeX_ - tree.x, dy = eyeY_ - tree.y;
    float height = tree.size;
    // With the option below 3, distant trees are thinned: 600 by 400 units away gives 520000, past
    // the limit. Odd places in the list are dropped and even ones drawn at twice the height. The
    // place decides, so reordering a list changes which trees remain.
    if (Option(kOptionTrees) < 3 && dx * dx + dy * dy > kThinningDistance) {
        if ((index & 1) != 0)
            return;
        height *= 2.0f;
    }
    // Taken from tree.size and not from height, so the doubling above makes a tree taller but not
    // wider.
    const float width = tree.size * (tree.dense != 0 ? 2.0f : 1.0f);
    gRenderer->PushMatrix();
    gRenderer->Translate(tree.x, tree.y, tree.z);
    gRenderer->RotateZ(AngleOfVector(dx, dy) - 90.0f);
    gRenderer->Scale(width, 1.0f, height);
    // A variant tree runs u from 0 to -1, which mirrors the picture where textures repeat.
    const float right = tree.variant != 0 ? -1.0f : 1.0f;
    gRenderer->DrawTexturedQuad(-0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 1.0f, 0.0f, 0.995f, 0.5f, 0.0f, 1.0f, right, 0.995f,
                                0.5f, 0.0f, 0.0f, right, 0.0f);
    gRenderer->PopMatrix();
}

// Lays the tree flat, to be seen from above, turned by its own heading instead of towards the eye.
// Thinning, dense and variant play no part in this form.
void BattleScene::DrawFarTree(const MapTree& tree, int32_t kind)
{
    if (tree.model != kind || !IsPointInVisibleBlock(tree.x, tree.y))
        return;
    gRenderer->PushMatrix();
    gRenderer->Translate(tree.x, tree.y, tree.z + 1.5f);
    gRenderer->RotateZ(tree.heading);
    gRenderer->Scale(tree.size, tree.size, tree.size);
    gRenderer->DrawTexturedQuad(-0.5f, -0.5f, 0.0f, 0.0f, 0.0f, -0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.0f, 1.0f, 1.0f, 0.5f,
                                -0.5f, 0.0f, 1.0f, 0.0f);
    gRenderer->PopMatrix();
}

void BattleScene::DrawObjectiveFlag(float x, float y, int32_t kind, bool contested, int32_t holder, bool randomObjective,
                                    bool active)
{
    if ((kind != 0 && kind != 1) || !IsPointInVisibleBlock(x, y) || gRenderer == nullptr)
        return;
    BattleMap& map = Map();
    Battle& battle = GetBattle();
    const int32_t step = Step();
    gRenderer->PushMatrix();
    gRenderer->Translate(x, y, map.GroundHeightAt(x, y));
    const int32_t terrain = map.TerrainTypeAt(x, y);
    // Applied before the scales, so the lift stays 3 or 9 map units however large the flag is
    // drawn.
    if (terrain >= 31 && terrain <= 35)
        gRenderer->TranslateZ(terrain >= 33 ? 9.0f : 3.0f);
    if (kind == 1)
        gRenderer->Scale(1.75f, 1.75f, 1.75f);
    if (kFlagSize[step] > 1.0f)
        gRenderer->Scale(kFlagSize[step], kFlagSize[step], kFlagSize[step]);
    gRenderer->SetBackFaceCulling(false);
    if (!Overhead()) {
        gRenderer->RotateZ(AngleOfVector(eyeX_ - x, eyeY_ - y) + 90.0f);
        if (randomObjective)
            gRenderer->SetColour(0.8f, 0.5f, 0.0f);
        else
            gRenderer->SetColour(0.7f, 0.7f, 0.7f);
        constexpr float r = 0.12f, top = 7.5f;
        // Five pairs of points, the last repeating the first, close the four sides with 8
        // triangles; the quad after the strip caps the top.
        const float pole[10 * 3] = {-r, -r, 0, -r, -r, top, r, -r, 0, r, -r, top, r, r, 0, r, r, top,
                                    -r, r,  0, -r, r,  top, -r, -r, 0, -r, -r, top};
        // Clipped: near the eye the pole reaches below the view, over the strip.
        gRenderer->DrawFlatTriangleStrip(true, 8, pole);
        gRenderer->DrawFlatQuad(-r, -r, top, -r, r, top, r, r, top, r, -r, top);
        gRenderer->SetColour(1.0f, 1.0f, 1.0f);
    } else {
        gRenderer->TranslateZ(3.6f);
        gRenderer->RotateX(-90.0f);
        // The cloth spans 3.55 to 7.35 in z, so -5.45 puts its middle on the objective; 3.61 is
        // half its width of 7.22.
        gRenderer->Translate(-3.61f, 0.0f, -5.45f);
    }
    const int32_t viewer = battle.LocalSide() == 1 ? 1 : 0;
    const bool showsAll = GetUnitServices().EditorOpen() || battle.IsOver();
    int32_t cloth;
    // Viewers on the attacking side, either side when attacker is 2, and anyone when showsAll is
    // set can see whether a random objective is active: cloth 7 if not, the holder's if so. Other
    // viewers get the same cloth in both cases, so the flag gives nothing away. An active,
    // contested objective shows cloth 6 to all.
    if ((battle.attacker == viewer || battle.attacker == 2 || showsAll) && randomObjective && !(active && contested))
        cloth = active ? holder : 7;
    else
        cloth = contested ? 6 : holder;
    cloth = std::clamp(cloth, 0, 7);
    gRenderer->SetTexture(Texture(cloth < 6 ? 109 + cloth : 115 + cloth - 6));
    gRenderer->DrawTexturedQuad(0.12f, 0.0f, 7.35f, 0.012f, 0.988f, 0.12f, 0.0f, 3.55f, 0.012f, 0.012f, 7.34f, 0.0f, 3.55f, 0.988f,
                                0.012f, 7.34f, 0.0f, 7.35f, 0.988f, 0.988f);
    gRenderer->SetBackFaceCulling(true);
    gRenderer->PopMatrix();
}

// Finds where the label's text goes; false means that it isn't drawn, though sx and sy may have
// changed by then. The cell's centre has to project inside the pane before any clamping, so labels
// of points out of view don't pile up at the edges.
bool BattleScene::ReferencePointAnchor(const MapLabel& label, int32_t& sx, int32_t& sy, int32_t textWidth) const
{
    if (gRenderer == nullptr)
        return false;
    const BattleMap& map = Map();
    const float cx = (static_cast<float>(label.col) + 0.5f) * 20.0f, cy = (static_cast<float>(label.row) + 0.5f) * 20.0f;
    if (!IsPointInVisibleBlock(cx, cy))
        return false;
    float px = cx, py = cy;
    if (!gRenderer->ProjectToScreen(px, py, map.SurfaceHeightAt(cx, cy), false))
        return false;
    const Pane* pane = view_.ViewPane();
    const Rect bounds = pane != nullptr ? pane->GetScreenBounds() : frameArea_;
    if (px < static_cast<float>(bounds.left) || px >= static_cast<float>(bounds.right) || py < static_cast<float>(bounds.top) ||
        py >= static_cast<float>(bounds.bottom))
        return false;
    const int32_t half = textWidth / 2 + 10;
    // std::clamp needs an upper limit no smaller than the lower one, which std::max ensures in a
    // pane narrower than the text. A 60-pixel text in a pane from 0 to 800 is held between 40 and
    // 760.
    sx = std::clamp(TruncateToInt32(px), bounds.left + half, std::max(bounds.left + half, bounds.right - half));
    sy = std::clamp(TruncateToInt32(py), bounds.top + 10, std::max(bounds.top + 10, bounds.bottom - 10));
    // Below the view's own lines (the banner, the hints) that it would
    // cross; they come top to bottom.
    for (const Rect& area : view_.TextAreas()) {
        // This box hides the parameter named label. One pass is enough because of the order of the
        // areas: a label moved below one can still meet the next. Moving sy to area.bottom + 11
        // puts the box's top exactly at area.bottom, which no longer counts as crossing.
        const Rect label{sx - textWidth / 2 - 1, sy - kLabelAscent - 1, sx + textWidth / 2 + 1, sy + kLabelDescent + 1};
        if (label.left < area.right && area.left < label.right && label.top < area.bottom && area.top < label.bottom)
            sy = area.bottom + kLabelAscent + 1;
    }
    return sy < bounds.bottom - 10;
}

void BattleScene::DrawReferencePoints()
{
    if (Option(kOptionLandmarks) == 0)
        return;
    const OrderedHandleList& labels = Map().Labels();
    const bool snow = Snow();
    const uint8_t red = snow ? 255 : 100, green = snow ? 255 : 225, blue = snow ? 0 : 255;
    for (int32_t k = 0; k < labels.Count(); ++k) {
        const MapLabel& label = *labels.GetAs<MapLabel>(k);
        const std::string_view text(label.text.CStr(), label.text.Length());
        int32_t sx = 0, sy = 0;
        if (!ReferencePointAnchor(label, sx, sy, gRenderer->TextWidth(text, 2)))
            continue;
        // Four black copies, one pixel off along the diagonals, make an outline: bit 0 of d picks
        // the side in x, bit 1 in y. The coloured text has to come after them or they would cover
        // it.
        for (int32_t d = 0; d < 4; ++d)
            gRenderer->DrawText(text, sx + ((d & 1) != 0 ? 1 : -1), sy + ((d & 2) != 0 ? 1 : -1), 0, 2, 0, 0, 0);
        gRenderer->DrawText(text, sx, sy, 0, 2, red, green, blue);
    }
}
