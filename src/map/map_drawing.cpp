// The 3D models of the map's own objects: buildings and bridges, wall and
// hedge pieces, craters, foxholes and marks. The scene decides when they are
// drawn; what they need of the view comes through the map's view hooks.
#include <algorithm>
#include <cmath>

#include "foundation/pstring.h"
#include "map/barrier_piece.h"
#include "map/battle_map.h"
#include "map/ground_object.h"
#include "map/map_feature.h"
#include "map/map_graphics.h"
#include "map/terrain_type.h"
#include "render/cull_box.h"
#include "render/renderer.h"

namespace {

// Below this camera height step, objects whose projected scale is too small are skipped. From this
// step up the size test is not made.
constexpr int32_t kFirstOverheadStep = 4;
constexpr int32_t kOptionHideRoofs = 5;
constexpr int32_t kOptionStatusLabels = 13;
constexpr int32_t kOptionSeeThrough = 17;
constexpr float kFeatureCutOff = 0.015f;
constexpr float kSmallObjectCutOff = 0.02f;
constexpr float kTranslucentAlpha = 0.45f;
constexpr float kLowWall = 3.6f;
constexpr float kBigWall = 7.2f;
constexpr float kRidge = 12.0f;
constexpr float kLowRidge = 6.0f;
constexpr int32_t kStringDamaged = 1660;
constexpr int32_t kStringBadlyDamaged = 1661;

struct P2 {
    float x, y;
};

P2 Mid(const MapPoint& a, const MapPoint& b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

P2 At(const MapPoint& a)
{
    return {a.x, a.y};
}

void Bind(MapTexture texture)
{
    gRenderer->SetTexture(texture);
}

// An upright textured quad from a to b, bottom z0 and top z1, facing out of
// a footprint whose corners run clockwise seen from above (a on the right as
// seen from outside). A face shows from one side only: wound the other way,
// the walls near the eye vanish and the far walls show from inside.
void Wall(P2 a, P2 b, float z0, float z1, float u0, float u1, float v0, float v1)
{
    gRenderer->DrawTexturedQuad(b.x, b.y, z0, u1, v0, b.x, b.y, z1, u1, v1, a.x, a.y, z1, u0, v1, a.x, a.y, z0, u0, v0);
}

// The same wall's inner face, flat, for a building seen without its roof.
void FlatWall(P2 a, P2 b, float z0, float z1)
{
    // The corners start from a where Wall starts from b, which turns the winding round so that the
    // face shows from inside.
    gRenderer->DrawFlatQuad(a.x, a.y, z0, a.x, a.y, z1, b.x, b.y, z1, b.x, b.y, z0);
}

bool Picking()
{
    return gRenderer->PickMode() != 0;
}

}  // namespace

// --- Map features

void MapFeature::Draw(BattleMap& map)
{
    if (gRenderer == nullptr)
        return;
    const MapGrid<uint8_t>& blocks = map.BlockVisible();
    // Visibility is kept by blocks of four by four cells and read for the feature's own cell: col
    // 10, row 7 uses block 2, 1. A block outside the grid counts as hidden.
    const int32_t bx = col / 4, by = row / 4;
    if (!blocks.Contains(bx, by) || blocks.At(bx, by) == 0)
        return;
    MapServices& services = GetMapServices();
    MapViewHooks& view = GetMapViewHooks();
    const int32_t step = view.CameraHeightStep();
    if (step < kFirstOverheadStep && view.ProjectedScaleAt(corners[0].x, corners[0].y, baseHeight) < kFeatureCutOff)
        return;
    // A block marked 2 lets a building go without clipping, except in a pick pass. The flag is
    // kept so that clipping comes back on after the matrix is popped.
    const bool noClip = blocks.At(bx, by) == 2 && !IsBridge() && !Picking();
    if (noClip)
        gRenderer->SetClip(false);
    // viewState 1, which Init sets, is the closed look. In other states the option chooses between
    // translucent walls of full height and walls cut short, so the two flags below are never both
    // true.
    const bool seeThrough = services.SceneOption(kOptionSeeThrough) != 0 && viewState != 1;
    const bool translucent = seeThrough;
    const bool cutAway = viewState != 1 && !translucent;
    // An open building still gets its roof under a low camera: at step 3 a translucent one has it
    // and a cut-away one has not, at step 1 both have it. The hide-roofs option overrides this,
    // even in viewState 1.
    const bool roof =
        services.SceneOption(kOptionHideRoofs) == 0 && (viewState == 1 || step < (translucent ? 4 : 2));
    // From here z is measured from the feature's base, so walls start at 0. The branches must not
    // return early, or the matrix stays pushed.
    gRenderer->PushMatrix();
    gRenderer->TranslateZ(baseHeight);
    // Bridges are tested before destruction because DrawBridge handles both conditions itself: a
    // fallen bridge keeps its sides and gets no rubble.
    if (IsBridge()) {
        DrawBridge(map);
    } else if (destroyed != 0) {
        if (!Picking())
            DrawRubble(map);
    } else {
        if (translucent)
            gRenderer->SetAlpha(kTranslucentAlpha);
        if (kind == kFeatureBigBuilding)
            DrawBigBuilding(cutAway, roof);
        else if (tall != 0)
            DrawTallBuilding(cutAway, roof);
        else
            DrawLowBuilding(cutAway, roof);
        if (translucent)
            gRenderer->SetAlpha(1.0f);
    }
    gRenderer->PopMatrix();
    if (noClip)
        gRenderer->SetClip(true);
    if (destroyed == 0 && Picking() && gRenderer->ObjectHit())
        view.RecordPickedFeature(*this);
    if (destroyed == 0 && !Picking() && services.SceneOption(kOptionStatusLabels) != 0 && !services.ScenePlayback()) {
        // A fraction of 0.5 gets no label, 0.6 the first string and 0.8 the second. The matrix is
        // already popped here, so the label needs a full map height.
        const float fraction = DamageFraction();
        if (fraction > 0.5f) {
            PString255 text;
            text.LoadResourceString(fraction > 0.75f ? kStringBadlyDamaged : kStringDamaged);
            view.DrawAnchoredLabel(CentreX(), CentreY(), map.SurfaceHeightAt(CentreX(), CentreY()) + 6.0f, &text,
                                   fraction > 0.75f ? 0 : 1, nullptr, 0);
        }
    }
}

void MapFeature::DrawBridge(const BattleMap& map) const
{
    // The deck is 6 times the elevation scale above the base, or 12 times for a tall bridge.
    // ApplyTerrain uses the same height plus baseHeight, which Draw has already applied as a
    // translation. Change both together, or the drawn deck and the terrain part ways.
    const float h = 6.0f * map.ElevationScale() * (tall != 0 ? 2.0f : 1.0f);
    const P2 c[4] = {At(corners[0]), At(corners[1]), At(corners[2]), At(corners[3])};
    if (destroyed == 0) {
        Bind(textures[2]);
        gRenderer->DrawTexturedQuad(c[0].x, c[0].y, h, 0.23f, 0.23f, c[1].x, c[1].y, h, 0.77f, 0.23f, c[2].x, c[2].y, h, 0.77f,
                                    0.77f, c[3].x, c[3].y, h, 0.23f, 0.77f);
    }
    if (Picking())
        return;
    // For kinds 40 to 42 the two sides split one picture, u 0 to 0.5 and 0.5 to 1. Otherwise both
    // span its whole width, the second from 1 back to 0, so that u matches at corners 0 and 1.
    const bool approach = kind >= 40 && kind <= 42;
    const float a = approach ? 0.5f : 1.0f;
    const float b = approach ? 1.0f : 0.0f;
    // With the deck gone the backs of the sides come into view, so culling is turned off for them.
    // The earlier setting is read first and put back at the end.
    const bool culling = gRenderer->BackFaceCulling();
    gRenderer->SetBackFaceCulling(destroyed == 0);
    Bind(textures[destroyed != 0 ? 1 : 0]);
    Wall(c[3], c[0], 0.0f, h, 0.0f, a, 0.0f, 1.0f);
    Wall(c[1], c[2], 0.0f, h, a, b, 0.0f, 1.0f);
    gRenderer->SetBackFaceCulling(culling);
}

void MapFeature::DrawRubble(const BattleMap& map) const
{
    gRenderer->SetTexture(map.Textures().Get(MapTextureGroup::kSingles, MapTextureSlots::kRubbleSingle));
    float inner[4][2];
    // The top of the heap has its corners a fifth of the way along the diagonals: corners at 0 and
    // 20 give 4 and 16. The texture coordinates 0.2 and 0.8 below follow from the same fifth.
    for (int k = 0; k < 4; ++k) {
        const MapPoint& o = corners[(k + 2) % 4];
        inner[k][0] = corners[k].x + (o.x - corners[k].x) * 0.2f;
        inner[k][1] = corners[k].y + (o.y - corners[k].y) * 0.2f;
    }
    constexpr float kTop = 0.24f;
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        gRenderer->DrawTexturedQuad(corners[n].x, corners[n].y, 0.0f, 1.0f, 0.0f, inner[n][0], inner[n][1], kTop, 0.8f, 0.2f,
                                    inner[k][0], inner[k][1], kTop, 0.2f, 0.2f, corners[k].x, corners[k].y, 0.0f, 0.0f, 0.0f);
    }
    gRenderer->DrawTexturedQuad(inner[0][0], inner[0][1], kTop, 0.2f, 0.2f, inner[1][0], inner[1][1], kTop, 0.2f, 0.8f,
                                inner[2][0], inner[2][1], kTop, 0.8f, 0.8f, inner[3][0], inner[3][1], kTop, 0.8f, 0.2f);
}

// The inner faces, the floor and (for upper floors) the ceiling of a
// building seen without its roof.
void MapFeature::DrawInterior(float wallTop, bool ceiling) const
{
    // The packed colour holds alpha in its top byte, then red, green and blue. It is saved because
    // Draw may have set a translucent alpha that must still apply afterwards; putting back a plain
    // 1 would lose it.
    const uint32_t colour = gRenderer->Colour();
    const P2 c[4] = {At(corners[0]), At(corners[1]), At(corners[2]), At(corners[3])};
    if (kind == 31)
        gRenderer->SetColour(0.4f, 0.2f, 0.1f);
    else
        gRenderer->SetColour(0.3f, 0.3f, 0.3f);
    for (int k = 0; k < 4; ++k)
        FlatWall(c[k], c[(k + 1) % 4], 0.0f, wallTop);
    gRenderer->SetColour(0.2f, 0.1f, 0.05f);
    gRenderer->DrawFlatQuad(c[0].x, c[0].y, 0.1f, c[1].x, c[1].y, 0.1f, c[2].x, c[2].y, 0.1f, c[3].x, c[3].y, 0.1f);
    if (ceiling) {
        gRenderer->SetColour(0.25f, 0.25f, 0.25f);
        gRenderer->SetAlpha(0.75f);
        gRenderer->DrawFlatQuad(c[0].x, c[0].y, 6.0f, c[1].x, c[1].y, 6.0f, c[2].x, c[2].y, 6.0f, c[3].x, c[3].y, 6.0f);
    }
    gRenderer->SetColour(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f);
    gRenderer->SetAlpha(((colour >> 24) & 0xFF) / 255.0f);
}

// The plan of the low and the big building: walls with gables on edges 0-1
// and 2-3 under a ridge from the middle of one to the other. False when the
// roof is not drawn (the inside shows instead).
bool MapFeature::DrawGabledPlan(float wall, float ridge, float cutFraction, bool cutAway, bool roof, bool ceiling) const
{
    const P2 c[4] = {At(corners[0]), At(corners[1]), At(corners[2]), At(corners[3])};
    // The cut leaves 0.9 standing in both plans: 3.6 x 0.25 or 7.2 x 0.125. The side pictures are
    // cropped by the same fraction, so they are not squeezed into the stump. An uncut gable wall
    // stops at v 0.65, where its triangle goes on.
    const float top = cutAway ? wall * cutFraction : wall;
    const float gableV = cutAway ? cutFraction : 0.65f;
    const float sideV = cutAway ? cutFraction : 1.0f;
    Bind(textures[0]);
    Wall(c[0], c[1], 0.0f, top, 1.0f, 0.0f, 0.0f, gableV);
    Bind(textures[1]);
    Wall(c[1], c[2], 0.0f, top, 1.0f, 0.0f, 0.0f, sideV);
    Wall(c[3], c[0], 0.0f, top, 0.0f, 1.0f, 0.0f, sideV);
    Bind(textures[2]);
    Wall(c[2], c[3], 0.0f, top, 1.0f, 0.0f, 0.0f, gableV);
    // The walls are drawn by now, so a roofless building can still be picked by them. The false
    // result makes DrawBigBuilding leave out its dormers.
    if (!roof) {
        if (!Picking())
            DrawInterior(top, ceiling);
        return false;
    }
    const P2 r0 = Mid(corners[0], corners[1]);
    const P2 r1 = Mid(corners[2], corners[3]);
    Bind(textures[2]);
    // The gables run from the second corner of their wall over the apex to the first. That is the
    // winding Wall uses, so they face outward too.
    gRenderer->DrawTexturedTriangle(c[3].x, c[3].y, wall, 0.0f, 0.65f, r1.x, r1.y, ridge, 0.5f, 1.0f, c[2].x, c[2].y, wall,
                                    1.0f, 0.65f);
    Bind(textures[0]);
    gRenderer->DrawTexturedTriangle(c[1].x, c[1].y, wall, 0.0f, 0.65f, r0.x, r0.y, ridge, 0.5f, 1.0f, c[0].x, c[0].y, wall,
                                    1.0f, 0.65f);
    Bind(textures[3]);
    // Eaves 3-0 and 1-2 up to the ridge; the roof picture repeats twice
    // each way.
    gRenderer->DrawTexturedQuad(c[0].x, c[0].y, wall, 2.0f, 0.0f, r0.x, r0.y, ridge, 2.0f, 2.0f, r1.x, r1.y, ridge, 0.0f, 2.0f,
                                c[3].x, c[3].y, wall, 0.0f, 0.0f);
    gRenderer->DrawTexturedQuad(c[2].x, c[2].y, wall, 2.0f, 0.0f, r1.x, r1.y, ridge, 2.0f, 2.0f, r0.x, r0.y, ridge, 0.0f, 2.0f,
                                c[1].x, c[1].y, wall, 0.0f, 0.0f);
    return true;
}

void MapFeature::DrawLowBuilding(bool cutAway, bool roof) const
{
    DrawGabledPlan(kLowWall, kLowRidge, 0.25f, cutAway, roof, false);
}

void MapFeature::DrawTallBuilding(bool cutAway, bool roof) const
{
    const P2 c[4] = {At(corners[0]), At(corners[1]), At(corners[2]), At(corners[3])};
    const float wall = kind == 33 ? 8.64f : 9.6f;
    // Uncut walls show the whole picture. viewState 2 leaves 0.625, which brings a 9.6 wall to
    // 6.0, the height of DrawInterior's ceiling; other cut states leave 0.125, or 1.2.
    const float fraction = !cutAway ? 1.0f : (viewState == 2 ? 0.625f : 0.125f);
    const float top = wall * fraction;
    Bind(textures[0]);
    Wall(c[0], c[1], 0.0f, top, 1.0f, 0.0f, 0.0f, fraction);
    Bind(textures[2]);
    Wall(c[2], c[3], 0.0f, top, 1.0f, 0.0f, 0.0f, fraction);
    Bind(textures[1]);
    Wall(c[1], c[2], 0.0f, top, 1.0f, 0.0f, 0.0f, fraction);
    Wall(c[3], c[0], 0.0f, top, 1.0f, 0.0f, 0.0f, fraction);
    if (!roof) {
        if (!Picking())
            DrawInterior(top, true);
        return;
    }
    // Kind 33 has its gables on edges 3-0 and 1-2, a quarter turn from DrawGabledPlan, so the
    // ridge joins the middles of those edges. The triangles start at v 8.64 / 12 = 0.72.
    if (kind == 33) {
        const P2 r0 = Mid(corners[3], corners[0]);
        const P2 r1 = Mid(corners[1], corners[2]);
        const float v = wall / kRidge;
        if (!cutAway) {
            Bind(textures[1]);
            gRenderer->DrawTexturedTriangle(c[2].x, c[2].y, wall, 0.0f, v, r1.x, r1.y, kRidge, 0.5f, 1.0f, c[1].x, c[1].y,
                                            wall, 1.0f, v);
            gRenderer->DrawTexturedTriangle(c[0].x, c[0].y, wall, 0.0f, v, r0.x, r0.y, kRidge, 0.5f, 1.0f, c[3].x, c[3].y,
                                            wall, 1.0f, v);
        }
        Bind(textures[3]);
        gRenderer->DrawTexturedQuad(c[1].x, c[1].y, wall, 5.0f, 0.0f, r1.x, r1.y, kRidge, 5.0f, 3.0f, r0.x, r0.y, kRidge, 0.0f,
                                    3.0f, c[0].x, c[0].y, wall, 0.0f, 0.0f);
        gRenderer->DrawTexturedQuad(c[3].x, c[3].y, wall, 5.0f, 0.0f, r0.x, r0.y, kRidge, 5.0f, 3.0f, r1.x, r1.y, kRidge, 0.0f,
                                    3.0f, c[2].x, c[2].y, wall, 0.0f, 0.0f);
        return;
    }
    // A hipped roof with a flat top a quarter of the way in.
    P2 t[4];
    // Weights of 3 and 1 move the top corners a quarter along their diagonals: corners at 0 and 20
    // give 5 and 15. The u range of 0 to 2.5 at the eaves narrows to match, to 0.625 and 1.875.
    for (int k = 0; k < 4; ++k) {
        const MapPoint& o = corners[(k + 2) % 4];
        t[k] = {(3.0f * corners[k].x + o.x) * 0.25f, (3.0f * corners[k].y + o.y) * 0.25f};
    }
    Bind(textures[3]);
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        gRenderer->DrawTexturedQuad(c[n].x, c[n].y, wall, 0.0f, 0.0f, t[n].x, t[n].y, kRidge, 0.625f, 2.0f, t[k].x, t[k].y,
                                    kRidge, 1.875f, 2.0f, c[k].x, c[k].y, wall, 2.5f, 0.0f);
    }
    gRenderer->DrawTexturedQuad(t[0].x, t[0].y, kRidge, 0.0f, 0.0f, t[1].x, t[1].y, kRidge, 0.0f, 2.0f, t[2].x, t[2].y, kRidge,
                                2.0f, 2.0f, t[3].x, t[3].y, kRidge, 2.0f, 0.0f);
}

void MapFeature::DrawBigBuilding(bool cutAway, bool roof) const
{
    if (!DrawGabledPlan(kBigWall, kRidge, 0.125f, cutAway, roof, true))
        return;
    const P2 c[4] = {At(corners[0]), At(corners[1]), At(corners[2]), At(corners[3])};
    const P2 r0 = Mid(corners[0], corners[1]);
    const P2 r1 = Mid(corners[2], corners[3]);
    if (Picking())
        return;
    // Two small gabled boxes (dormers) on the two roof planes, a third and
    // two thirds along the ridge, set 1.8 in from the eaves.
    Bind(textures[4]);
    for (int k = 0; k < 2; ++k) {
        const float f = k == 0 ? 0.33f : 0.67f;
        const P2 along = {r0.x + (r1.x - r0.x) * f, r0.y + (r1.y - r0.y) * f};
        const P2 eave = k == 0 ? P2{c[0].x + (c[3].x - c[0].x) * f, c[0].y + (c[3].y - c[0].y) * f}
                               : P2{c[1].x + (c[2].x - c[1].x) * f, c[1].y + (c[2].y - c[1].y) * f};
        float dx = along.x - eave.x, dy = along.y - eave.y;
        const float run = std::sqrt(dx * dx + dy * dy);
        // A roof plane this shallow gets no dormer, which also keeps the division below away from
        // zero.
        if (run < 4.0f)
            continue;
        dx /= run, dy /= run;
        // The side vector is the inward direction turned a quarter, 1.6 long, so the box is 3.2
        // wide. fl lies on the right as seen from outside, where Wall wants its first point.
        const float sx = -dy * 1.6f, sy = dx * 1.6f;
        const P2 front = {eave.x + dx * 1.8f, eave.y + dy * 1.8f};
        const P2 back = {eave.x + dx * 4.2f, eave.y + dy * 4.2f};
        // The foot of the front lies on the roof plane, 1.8 in from the eave. With a run of 9 that
        // is 7.2 + 4.8 x 0.2 = 8.16, so the sides end at 9.76 and the small ridge at 10.76.
        const float zf = kBigWall + (kRidge - kBigWall) * (1.8f / run);
        const float zTop = zf + 1.6f;
        const P2 fl = {front.x - sx, front.y - sy}, fr = {front.x + sx, front.y + sy};
        const P2 bl = {back.x - sx, back.y - sy}, br = {back.x + sx, back.y + sy};
        Wall(fl, fr, zf, zTop, 0.0f, 1.0f, 0.0f, 0.5f);
        Wall(fr, br, zf, zTop, 0.0f, 1.0f, 0.0f, 0.5f);
        Wall(bl, fl, zf, zTop, 0.0f, 1.0f, 0.0f, 0.5f);
        gRenderer->DrawTexturedTriangle(fr.x, fr.y, zTop, 0.0f, 0.5f, front.x, front.y, zTop + 1.0f, 0.5f, 1.0f, fl.x, fl.y, zTop,
                                        1.0f, 0.5f);
        // The dormer's roof uses the main roof texture, so the dormer picture must be bound again
        // before the loop comes round.
        Bind(textures[3]);
        gRenderer->DrawTexturedQuad(fl.x, fl.y, zTop, 0.0f, 0.0f, front.x, front.y, zTop + 1.0f, 0.0f, 0.5f, back.x, back.y,
                                    zTop + 1.0f, 0.5f, 0.5f, bl.x, bl.y, zTop, 0.5f, 0.0f);
        gRenderer->DrawTexturedQuad(front.x, front.y, zTop + 1.0f, 0.0f, 0.5f, fr.x, fr.y, zTop, 0.0f, 0.0f, br.x, br.y, zTop,
                                    0.5f, 0.0f, back.x, back.y, zTop + 1.0f, 0.5f, 0.5f);
        Bind(textures[4]);
    }
}

// --- Wall, hedge and bocage pieces

void BarrierPiece::Draw(int32_t passType, bool snow) const
{
    // Pieces are drawn in passes by type. This method binds no texture, so the caller must have
    // set the one for the pass.
    if (type != passType || gRenderer == nullptr)
        return;
    CullBox cull;
    cull.centreX = box.centre[0], cull.centreY = box.centre[1], cull.centreZ = box.centre[2];
    cull.halfX = box.half[0], cull.halfY = box.half[1], cull.halfZ = box.half[2];
    if (!cull.IsVisible())
        return;
    MapViewHooks& view = GetMapViewHooks();
    if (view.CameraHeightStep() < kFirstOverheadStep &&
        view.ProjectedScaleAt(corners[0].x, corners[0].y, groundHeights[0]) < kSmallObjectCutOff)
        return;
    // Walls, and any piece in snow, have their top at full height. Otherwise it sits at 0.97: with
    // a height of 2 the sides stand 0.06 above it as a rim.
    const bool plainTop = type == kTerrainWall || snow;
    const float topV0 = plainTop ? 0.3f : 0.75f;
    const float topV1 = plainTop ? 1.0f : 0.95f;
    const float top = plainTop ? height : height * 0.97f;
    const float u = longTexture != 0 ? 4.0f : 2.0f;
    float z[4];
    for (int k = 0; k < 4; ++k)
        z[k] = groundHeights[k] + top;
    const MapPoint* c = corners;
    gRenderer->DrawTexturedQuad(c[0].x, c[0].y, z[0], 0.0f, topV0, c[1].x, c[1].y, z[1], 0.0f, topV1, c[2].x, c[2].y, z[2], u,
                                topV1, c[3].x, c[3].y, z[3], u, topV0);
    // The long sides are 0-3 and 1-2; the ends 0-1 and 2-3.
    auto side = [&](int a, int b, float span) {
        // The picture repeats 4 or 2 times along a long side and 1.32 or 0.66 times on an end. v
        // stops at 0.999 so that a repeating texture does not wrap round at the upper edge.
        gRenderer->DrawTexturedQuad(c[a].x, c[a].y, groundHeights[a], 0.0f, 0.0f, c[a].x, c[a].y, groundHeights[a] + height,
                                    0.0f, 0.999f, c[b].x, c[b].y, groundHeights[b] + height, span, 0.999f, c[b].x, c[b].y,
                                    groundHeights[b], span, 0.0f);
    };
    side(3, 0, u);
    side(1, 2, u);
    side(0, 1, u * 0.33f);
    side(2, 3, u * 0.33f);
}

// --- Craters, foxholes and marks

void GroundObject::Draw(const BattleMap& map) const
{
    if (gRenderer == nullptr)
        return;
    // An unrevealed foxhole is drawn when its sideByte is 1 for local side 0, or 0 for another
    // local side. The two values count in opposite ways, so comparing them directly would reverse
    // who sees it.
    if (foxhole != 0 && revealed == 0 && sideByte != (GetMapServices().LocalSide() == 0 ? 1 : 0))
        return;
    MapViewHooks& view = GetMapViewHooks();
    if (view.CameraHeightStep() < kFirstOverheadStep && view.ProjectedScaleAt(x, y, centreHeight) < kSmallObjectCutOff)
        return;
    gRenderer->SetTexture(map.GroundObjectTexture(changesTerrain != 0));
    const float detail = view.DetailFactorAt(x, y);
    float c[4][2];
    Corners(c);
    if (flat != 0) {
        // The lift keeps the mark out of the terrain's own plane. It grows with the view's detail
        // factor: 0.2 gives 0.1, or 0.18 on cover.
        const float lift = detail * 0.5f * (onCover != 0 ? 1.8f : 1.0f);
        gRenderer->DrawTexturedQuad(c[0][0], c[0][1], cornerHeights[0] + lift, 0.0f, 0.0f, c[1][0], c[1][1],
                                    cornerHeights[1] + lift, 0.0f, 1.0f, c[2][0], c[2][1], cornerHeights[2] + lift, 1.0f, 1.0f,
                                    c[3][0], c[3][1], cornerHeights[3] + lift, 1.0f, 0.0f);
        return;
    }
    const float lift = onCover != 0 ? detail * 1.5f : 0.2f;
    // Six points make four triangles: the centre, the four corners and the first corner again to
    // close the ring. The centre has its own height, so the middle can dip or rise, which the flat
    // quad above does not allow for.
    const float positions[6 * 3] = {x,       y,       centreHeight + lift,     c[0][0], c[0][1], cornerHeights[0] + lift,
                                     c[1][0], c[1][1], cornerHeights[1] + lift, c[2][0], c[2][1], cornerHeights[2] + lift,
                                     c[3][0], c[3][1], cornerHeights[3] + lift, c[0][0], c[0][1], cornerHeights[0] + lift};
    const float uvs[6 * 2] = {0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    gRenderer->DrawTriangleFan(true, 4, positions, uvs);
}
