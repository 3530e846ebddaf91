// How each kind of fortification shows on the battlefield. The view has
// moved the drawing frame to the unit's x and y, not turned; heights are the
// map's own.
#include <cmath>

#include "game/game_helpers.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "units/fortification.h"
#include "units/unit_services.h"

namespace {

// A ridge across the heading: its crest runs between the middles of the
// sides along the heading, and the two points on the axis stand out from
// the slopes, so that a barricade bulges like a heap. The picture, read from
// its top, runs from its crest row down to its ground row on both slopes and
// on the ends (texture coordinates count v up from the foot of a picture).
struct RidgeLook {
    float crest;  // height of the crest above the ground
    float shoulder;  // height of the axis points, as a share of the crest
    float vCrest;
    float vGround;
    float uPerUnit;  // the picture repeats along the ridge
};

// Logs and rubble, 2 high, the picture every 8 units.
constexpr RidgeLook kBarricade = {2.0f, 0.5f, 0.125f, 0.875f, 1.0f / 8.0f};
// A double-apron fence 1.4 high, pickets every 5 units (two to a picture);
// the aprons slope straight to the ground.
constexpr RidgeLook kWireFence = {1.4f, 0.2f, 0.0f, 1.0f, 1.0f / 10.0f};

constexpr float kUnnamedAlpha = 0.3f;
constexpr float kMineSignSize = 4.0f;
constexpr float kMarkerSignSize = 3.0f;
// A post stands a little into the ground, so that no gap shows on a slope.
constexpr float kPostFoot = 0.15f;
constexpr int32_t kFirstOverheadStep = 4;

const Picture* RoadblockPicture(const BattleMap& map)
{
    return map.Textures().Get(MapTextureGroup::kSingles, MapTextureSlots::kRoadblockSingle);
}

// The ground under a point given from the fortification.
float GroundUnder(const Fortification& f, float dx, float dy)
{
    BattleMap* map = f.Context().CurrentMap();
    return map != nullptr ? map->GroundHeightAt(f.x + dx, f.y + dy) : 0.0f;
}

void DrawOnGround(const Fortification& f, const Picture* picture)
{
    if (picture == nullptr)
        return;
    float xs[kFootprintPoints], ys[kFootprintPoints];
    f.FootprintPoints(xs, ys, false);
    const float lift = GetUnitViewHooks().DetailFactorAt(f.x, f.y);
    // The corners in their own order face up.
    const float uvs[8] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    float positions[12];
    for (int32_t i = 0; i < 4; ++i) {
        positions[3 * i] = xs[i];
        positions[3 * i + 1] = ys[i];
        positions[3 * i + 2] = GroundUnder(f, xs[i], ys[i]) + lift;
    }
    gRenderer->SetTexture(picture);
    gRenderer->DrawTexturedQuadFromArrays(positions, uvs);
}

void DrawSign(const Fortification& f, const Picture* picture, float side, bool upright)
{
    if (picture == nullptr)
        return;
    const float ground = GroundUnder(f, 0.0f, 0.0f);
    const float half = side * 0.5f;
    gRenderer->SetTexture(picture);
    gRenderer->PushMatrix();
    if (upright) {
        // The board faces the eye, turned about the post.
        float eyeX = 0.0f, eyeY = 0.0f, eyeZ = 0.0f;
        if (GetUnitViewHooks().EyeOfLastFrame(eyeX, eyeY, eyeZ) && (eyeX != f.x || eyeY != f.y))
            gRenderer->RotateZ(AngleOfVector(eyeX - f.x, eyeY - f.y) + 90.0f);
        const float bottom = ground - kPostFoot, top = bottom + side;
        gRenderer->DrawTexturedQuad(-half, 0.0f, top, 0.0f, 1.0f, half, 0.0f, top, 1.0f, 1.0f, half, 0.0f, bottom, 1.0f,
                                    0.0f, -half, 0.0f, bottom, 0.0f, 0.0f);
    } else {
        // Seen from overhead it lies on the ground, its top to the north.
        const float z = ground + GetUnitViewHooks().DetailFactorAt(f.x, f.y);
        gRenderer->DrawTexturedQuad(-half, half, z, 0.0f, 1.0f, half, half, z, 1.0f, 1.0f, half, -half, z, 1.0f, 0.0f,
                                    -half, -half, z, 0.0f, 0.0f);
    }
    gRenderer->PopMatrix();
}

void DrawRidge(const Fortification& f, const Picture* picture, const RidgeLook& look)
{
    if (picture == nullptr)
        return;
    float xs[kFootprintPoints], ys[kFootprintPoints];
    f.FootprintPoints(xs, ys, false);
    const float lift = GetUnitViewHooks().DetailFactorAt(f.x, f.y);
    // Each point's place along the heading (-1 .. 1 of the half length) and
    // across it (the half width on the side of corner 0 first).
    const float along[kFootprintPoints] = {-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -0.8f, 0.8f};
    const float across[kFootprintPoints] = {1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f};
    const float raise[kFootprintPoints] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, look.shoulder, look.shoulder};
    float z[kFootprintPoints];
    for (int32_t i = 0; i < kFootprintPoints; ++i)
        z[i] = GroundUnder(f, xs[i], ys[i]) + lift + raise[i] * look.crest;
    auto v = [&](int32_t i) { return 1.0f - look.vCrest - (look.vGround - look.vCrest) * std::fabs(along[i]); };
    // The slopes take u along the ridge, the ends along the heading.
    auto slopeU = [&](int32_t i) { return (1.0f - across[i]) * f.halfWidth * look.uPerUnit; };
    auto endU = [&](int32_t i) { return (1.0f + along[i]) * f.halfLength * look.uPerUnit; };
    struct Face {
        int32_t a, b, c;
        bool end;
    };
    // Fans round the two axis points, then the two ends; each runs round
    // the outside the same way.
    static constexpr Face kFaces[10] = {
        {6, 4, 0, false}, {6, 5, 4, false}, {6, 1, 5, false}, {6, 0, 1, false}, {7, 3, 4, false},
        {7, 2, 3, false}, {7, 5, 2, false}, {7, 4, 5, false}, {0, 4, 3, true},  {1, 2, 5, true},
    };
    gRenderer->SetTexture(picture);
    for (const Face& face : kFaces) {
        const int32_t p[3] = {face.a, face.b, face.c};
        float positions[9], uvs[6];
        for (int32_t k = 0; k < 3; ++k) {
            positions[3 * k] = xs[p[k]];
            positions[3 * k + 1] = ys[p[k]];
            positions[3 * k + 2] = z[p[k]];
            uvs[2 * k] = face.end ? endU(p[k]) : slopeU(p[k]);
            uvs[2 * k + 1] = v(p[k]);
        }
        gRenderer->DrawTexturedTriangleFromArrays(positions, uvs);
    }
}

}  // namespace

void Fortification::Draw(bool clip, float size)
{
    (void)clip, (void)size;
    if (gRenderer == nullptr)
        return;
    UnitServices& services = Context();
    UnitViewHooks& view = GetUnitViewHooks();
    BattleMap* map = services.CurrentMap();
    switch (Subtype()) {
    case kFortTargetReference:
    case kFortAmbushMarker:
        DrawOnGround(*this, textures[0][2]);
        break;
    case kFortFlagA:
    case kFortFlagB:
        if (services.Option(kOptionVictoryFlags) != 0)
            view.DrawObjectiveFlag(x, y, Subtype() == kFortFlagA ? 1 : 0);
        break;
    case kFortReinforcementMarker:
        DrawSign(*this, textures[0][3], kMarkerSignSize, view.CameraHeightStep() < kFirstOverheadStep);
        break;
    case kFortApMines:
    case kFortAtMines:
    case kFortDaisyChain:
        if (SpotLevelForViewer(false) > 0 && map != nullptr && map->IsBoxInView(x, y, 0.0f))
            DrawSign(*this, textures[0][1], kMineSignSize, true);
        break;
    case kFortRoadblock:
        if (map != nullptr)
            DrawRidge(*this, RoadblockPicture(*map), kBarricade);
        break;
    case kFortWire: {
        // The far apron shows through the wire of the near one.
        const bool culling = gRenderer->BackFaceCulling();
        gRenderer->SetBackFaceCulling(false);
        DrawRidge(*this, textures[0][0], kWireFence);
        gRenderer->SetBackFaceCulling(culling);
        break;
    }
    case kFortUnnamed:
        if (services.InSetupPhase() && map != nullptr) {
            gRenderer->SetAlpha(kUnnamedAlpha);
            DrawRidge(*this, RoadblockPicture(*map), kBarricade);
            gRenderer->SetAlpha(1.0f);
        }
        break;
    default:
        break;
    }
}
