// Lines that follow the ground (command lines, fire lines, paths) and text
// labels anchored at points of the battlefield.
#include <algorithm>
#include <cmath>

#include "battle/battle.h"
#include "foundation/pstring.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "game/game_options.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "map/map_graphics.h"
#include "render/renderer.h"
#include "view/battle_map_view.h"
#include "view/battle_view_pane.h"

namespace {

// Plans and draws ribbons that stay above the terrain, and places labels over world points.
// PlanGroundLine works out the pieces from a height function alone, and DrawGroundLine turns each
// piece into two sloping quads. A textured ribbon uses the texture and v range left by the last
// SelectLineStyle, so that call comes first, after LoadViewTextures has filled the slot. Labels go
// another way: the point is projected and its pixel handed to the view pane.
constexpr int32_t kCommandLinePicture = 2020;
constexpr int32_t kRoadblockPicture = 1216;
constexpr int32_t kLineStyles = 32;
constexpr float kStyleBand = 1.0f / static_cast<float>(kLineStyles);
// Keeps the texture's neighbouring bands out of the ribbon.
constexpr float kStyleInset = 0.001f;
constexpr float kLineStep = 5.0f;
constexpr int32_t kMaxLineSamples = 3000;
constexpr float kCoordinateLimit = 25000.0f;
// u across the ribbon: its ridge and its two edges.
constexpr float kRidgeU = 0.96f;
constexpr float kEdgeU = 0.04f;

struct Point3 {
    float x, y, z;
};

// Measured in space, so a climb counts toward the length and the sample spacing.
float Distance(const Point3& a, const Point3& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

}  // namespace

std::vector<GroundLinePiece> PlanGroundLine(float x1, float y1, float z1, float x2, float y2, float z2, float raise,
                                            float clearance, const std::function<float(float, float)>& groundHeight)
{
    Point3 p{x1, y1, z1 + raise};
    Point3 e{x2, y2, z2 + raise};
    // Progress is measured on the axis with the larger extent, where each sample advances the
    // most. The swap below may reverse the line, so the pieces can run from the caller's second
    // point to the first.
    const bool alongX = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    auto along = [alongX](const Point3& q) { return alongX ? q.x : q.y; };
    // The line runs toward increasing values of its major axis.
    if (along(e) < along(p))
        std::swap(p, e);
    std::vector<GroundLinePiece> pieces;
    auto piece = [&](const Point3& a, const Point3& b) { pieces.push_back({a.x, a.y, a.z, b.x, b.y, b.z}); };
    // Counted over the whole line and not reset at a bend, which bounds the work however often the
    // line bends.
    int32_t samples = 0;
    float d = Distance(p, e);
    // The second test keeps out near-vertical lines, whose samples would hardly advance along the
    // axis and run on to the cap. They become the single piece after the loop.
    while (d >= kLineStep && along(e) - along(p) > 0.1f) {
        const float fx = (e.x - p.x) / d, fy = (e.y - p.y) / d, fz = (e.z - p.z) / d;
        bool bent = false;
        // Take a line from x = 0 to 20 with raise 0.4 and clearance 0.2, over flat ground with a
        // bump of height 1 at x = 10. The sample at 5 is clear; at 10 the line is 0.6 below the
        // bump, so it bends up to 1.4 there. The next search starts from that point and finds the
        // rest clear, which gives two pieces.
        for (int32_t k = 1;; ++k) {
            const float t = kLineStep * static_cast<float>(k);
            Point3 q{p.x + fx * t, p.y + fy * t, p.z + fz * t};
            // Past the end, or out of samples: the rest becomes one straight piece.
            if (along(q) > along(e) || ++samples > kMaxLineSamples) {
                piece(p, e);
                return pieces;
            }
            const float ground = groundHeight(q.x, q.y);
            if (q.z - ground < clearance) {
                // Up over the ground here, and on from this point.
                q.z = ground + raise;
                piece(p, q);
                p = q;
                bent = true;
                break;
            }
        }
        if (!bent)
            break;
        d = Distance(p, e);
    }
    // The remainder shorter than one step. Two equal points leave d at 0 and give no piece at all.
    if (d > 0.0f)
        piece(p, e);
    return pieces;
}

void BattleMapView::LoadViewTextures()
{
    MapTextureSlots& textures = map_.Textures();
    textures.LoadIfEmpty(MapTextureGroup::kSingles, MapTextureSlots::kCommandLineSingle, kCommandLinePicture, false);
    textures.LoadIfEmpty(MapTextureGroup::kSingles, MapTextureSlots::kRoadblockSingle, kRoadblockPicture, false);
}

void BattleMapView::SelectLineStyle(int32_t style)
{
    if (gRenderer != nullptr)
        gRenderer->SetTexture(map_.Textures().Get(MapTextureGroup::kSingles, MapTextureSlots::kCommandLineSingle));
    // Style 3 starts at 3/32 = 0.09375, so its range is 0.09475 to 0.124 after the inset at both
    // ends.
    const float top = static_cast<float>(style) * kStyleBand;
    lineStyleTop_ = top + kStyleInset;
    lineStyleBottom_ = top + kStyleBand - kStyleInset;
}

void BattleMapView::DrawGroundLine(bool textured, bool wide, float x1, float y1, float z1, float x2, float y2,
                                   float z2)
{
    if (gRenderer == nullptr)
        return;
    Renderer& r = *gRenderer;
    auto clamp = [](float v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); };
    x1 = clamp(x1), y1 = clamp(y1), z1 = clamp(z1), x2 = clamp(x2), y2 = clamp(y2), z2 = clamp(z2);
    // From overhead the line stands higher off the ground.
    const bool overhead = Camera().heightStep >= kFirstOverheadStep && Camera().heightStep < 8;
    const float raise = overhead ? 0.7f : 0.4f;
    const float clearance = overhead ? 0.4f : 0.2f;
    const std::vector<GroundLinePiece> pieces =
        PlanGroundLine(x1, y1, z1, x2, y2, z2, raise, clearance,
                       [this](float x, float y) { return map_.GroundHeightAt(x, y); });
    if (pieces.empty())
        return;
    const GroundLinePiece& first = pieces.front();
    const GroundLinePiece& last = pieces.back();
    // The sideways direction comes from the line's two ends, not from each piece, so neighbouring
    // pieces share their edge points and the ribbon has no gaps at the bends.
    float angle = AngleOfVector(last.x2 - first.x1, last.y2 - first.y1) + 90.0f;
    if (angle >= 360.0f)
        angle -= 360.0f;
    // Half the ribbon's width: a wide line is 2 units across with a crest 0.5 above its edges, a
    // narrow one 1 unit with a crest of 0.25.
    const float w = wide ? 1.0f : 0.5f;
    const double radians = static_cast<double>(angle) * 0.017453292519943295;
    const float sx = static_cast<float>(std::cos(radians)) * w;
    const float sy = static_cast<float>(std::sin(radians)) * w;
    const float v = w * 0.5f;
    const float top = lineStyleTop_, bottom = lineStyleBottom_;
    // Turned off only after the early returns above, so no way out leaves culling off for later
    // drawing.
    r.SetBackFaceCulling(false);
    for (const GroundLinePiece& p : pieces) {
        // A low ridge: two quads from the crest down to either side.
        if (textured) {
            // The style's band runs once along each piece, whatever the piece's length, so short
            // pieces show it compressed and long ones stretched.
            r.DrawTexturedQuad(p.x1, p.y1, p.z1 + v, kRidgeU, top, p.x1 - sx, p.y1 - sy, p.z1, kEdgeU, top, p.x2 - sx,
                               p.y2 - sy, p.z2, kEdgeU, bottom, p.x2, p.y2, p.z2 + v, kRidgeU, bottom);
            r.DrawTexturedQuad(p.x1 + sx, p.y1 + sy, p.z1, kEdgeU, top, p.x1, p.y1, p.z1 + v, kRidgeU, top, p.x2,
                               p.y2, p.z2 + v, kRidgeU, bottom, p.x2 + sx, p.y2 + sy, p.z2, kEdgeU, bottom);
        } else {
            r.DrawFlatQuad(p.x1, p.y1, p.z1 + v, p.x1 - sx, p.y1 - sy, p.z1, p.x2 - sx, p.y2 - sy, p.z2, p.x2, p.y2,
                           p.z2 + v);
            r.DrawFlatQuad(p.x1 + sx, p.y1 + sy, p.z1, p.x1, p.y1, p.z1 + v, p.x2, p.y2, p.z2 + v, p.x2 + sx,
                           p.y2 + sy, p.z2);
        }
    }
    r.SetBackFaceCulling(true);
}

void BattleMapView::DrawAnchoredLabel(float x, float y, float z, const PString* first, int32_t firstKind,
                                      const PString* second, int32_t secondKind)
{
    // SetViewPane can put in a plain pane, which cannot draw label pairs; the cast then gives null
    // and nothing is drawn.
    auto* pane = dynamic_cast<BattleViewPane*>(viewPane_);
    if (pane == nullptr || gRenderer == nullptr)
        return;
    // Enlarged units carry their labels higher.
    GameSession* session = Session();
    const int32_t scale = session != nullptr ? session->options[kOptionUnitScale] : 0;
    // World coordinates on the way in, screen pixels after the projection. The label floats 2
    // units over the point plus half a unit per scale step, so scale 4 lifts it by 4.
    float sx = x, sy = y;
    gRenderer->ProjectToScreen(sx, sy, z + 2.0f + 0.5f * static_cast<float>(scale), true);
    int32_t px = TruncateToInt32(sx), py = TruncateToInt32(sy);
    pane->ScreenToLocal(px, py);
    pane->DrawLabelPair(px, py, first, firstKind, second, secondKind);
}
