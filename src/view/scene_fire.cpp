// Smoke columns over burning cells, wrecks and smoke shells, and the flames
// of burning cells.
#include <algorithm>
#include <cmath>

#include "battle/battle.h"
#include "foundation/handle_list.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "map/map_feature.h"
#include "map/smoke_source.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_map_view.h"
#include "view/battle_scene.h"

namespace {

// Animates and draws smoke and flames from the map's fire grid, the knocked-out vehicles and the
// smoke sources. DrawSmoke first ages a shared pool of puff groups, then has DrawSmokeColumn draw
// each column from one group of that pool, so the number of columns does not change the cost of
// the animation. DrawFires advances one flame frame for the whole map and draws a ground patch per
// burning cell from overhead, or standing flames otherwise. Shape comes from values fixed by
// position, while RandomFloat adds the flicker, so fires waver without jumping about.
constexpr int32_t kFlamePatterns = 29;
constexpr int32_t kFlamesPerPattern = 16;
constexpr int32_t kFlameFrames = 18;
constexpr int32_t kHighQuality = 2;

int32_t FrameMilliseconds()
{
    // Without an application a frame counts as 25 ms, or 40 frames a second.
    return gApplication != nullptr ? gApplication->LastFrameTime() : 25;
}

}  // namespace

void BattleScene::DrawSmoke()
{
    gRenderer->SetBackFaceCulling(false);
    const int32_t ms = FrameMilliseconds();
    // Capped at one second, so that a long stall does not fling the puffs far off.
    const float dt = std::min(static_cast<float>(ms) * 0.001f, 1.0f);
    for (PuffGroup& group : puffGroups_) {
        for (int32_t j = 0; j < kPuffs; ++j) {
            Puff& puff = group.puffs[j];
            puff.drift += (RandomFloat(4.0f) - 2.0f) * dt;
            puff.rise += (RandomFloat(4.0f) - 2.0f) * dt;
            // Young puffs turn fastest: the factor is 12 for slot 0 and about 1.9 for slot 11. The
            // random part may be negative, so the spin wanders both ways.
            puff.spin += (12.0f - static_cast<float>(j) * 11.0f / 12.0f) * dt * (RandomFloat(8.0f) - 4.0f);
        }
        group.timer += ms;
        if (group.timer > 1000) {
            // Runs from the top down, since the other direction would copy slot 0 over all the
            // rest. The oldest puff drops out and slot 0 is started afresh.
            for (int32_t j = kPuffs - 1; j > 0; --j)
                group.puffs[j] = group.puffs[j - 1];
            group.puffs[0].drift = RandomFloat(1.0f) - 0.5f;
            group.puffs[0].rise = -RandomFloat(1.0f);
            group.puffs[0].spin = RandomFloat(360.0f);
            // Keeping the remainder makes ages run on smoothly: 1016 becomes 16. A frame of
            // several seconds still shifts the puffs just once.
            group.timer %= 1000;
        }
    }
    BattleMap& map = Map();
    const MapGrid<uint8_t>& fire = map.FireGrid();
    for (int32_t x = map.Width() - 1; x >= 0; --x) {
        for (int32_t y = map.Height() - 1; y >= 0; --y) {
            if (!fire.Contains(x, y) || fire.At(x, y) == 0)
                continue;
            // Cells are 20 units wide and the column stands at the centre: cell 3 gives 70.
            const float cx = (static_cast<float>(x) + 0.5f) * 20.0f, cy = (static_cast<float>(y) + 0.5f) * 20.0f;
            if (IsPointInVisibleBlock(cx, cy))
                DrawSmokeColumn(-1, cx, cy, fire.At(x, y) == 1 ? 4.0f : 8.0f, false, true);
        }
    }
    HandleList& units = GetBattle().units;
    for (int32_t k = 0; k < units.Count(); ++k) {
        Unit* unit = units.GetAs<Unit>(k);
        // The list index picks the puff group, so two wrecks close together in the list do not
        // smoke in step.
        if (unit->IsVehicle() && unit->knockedOut)
            DrawSmokeColumn(k, unit->x, unit->y, static_cast<Vehicle*>(unit)->smokeRadius, false, true);
    }
    HandleList& sources = map.SmokeSources();
    for (int32_t k = 0; k < sources.Count(); ++k) {
        const SmokeSource* source = sources.GetAs<SmokeSource>(k);
        // Smoke sources differ from fires by texture, a lower start, half the rise and half as
        // many puffs.
        DrawSmokeColumn(-1, source->x, source->y, source->smokeSize, true, false);
    }
    // The columns leave the alpha of their last puff behind, which would make later drawing
    // translucent.
    if (Option(kOptionSmoke) == kHighQuality)
        gRenderer->SetAlpha(1.0f);
    gRenderer->SetBackFaceCulling(true);
}

// Draws one column as a stack of textured quads, each growing and rising with its age. A group of
// zero or more selects the puffs directly, while a negative one derives them from the position.
void BattleScene::DrawSmokeColumn(int32_t group, float x, float y, float size, bool smokeSource, bool fire)
{
    BattleMap& map = Map();
    // Positions off the map leave here, before the ground height is asked for and before any
    // matrix is pushed.
    if (!IsPointInVisibleBlock(x, y) || x < 0.0f || y < 0.0f || x >= map.SizeX() || y >= map.SizeY())
        return;
    // The same place gives the same group in each frame, so a column keeps its shape: x 70 and y
    // 30 give 2100 + 100 = 2200, then reduced to the pool's size.
    int32_t g = group >= 0 ? group : TruncateToInt32(x * y + x + y);
    g %= kPuffGroups;
    // A remainder takes the sign of its dividend in C++, and a negative one would index before the
    // array.
    if (g < 0)
        g += kPuffGroups;
    const PuffGroup& puffs = puffGroups_[g];
    gRenderer->SetTexture(Texture(fire ? 88 : 87));
    const bool overhead = Overhead();
    const float heading = overhead ? 0.0f : AngleOfVector(eyeX_ - x, eyeY_ - y);
    const bool high = Option(kOptionSmoke) == kHighQuality;
    gRenderer->PushMatrix();
    gRenderer->Translate(x, y, map.GroundHeightAt(x, y));
    // The clamp keeps a negative size from giving a NaN. For a fire of size 4 the root is 2, and
    // the column rises 33.2 over a puff's full age.
    const float root = std::sqrt(std::max(size, 0.0f));
    const float w = root * 16.6f * (fire ? 1.0f : 0.5f);
    const float k = fire ? 1.0f : 2.0f;
    int32_t count = fire ? 12 : 6;
    if (!high)
        count /= 2;
    for (int32_t j = count - 1; j >= 0; --j) {
        // The timer fills the gap between slots: slot 3 at 1000 ms has age 4/12, as has slot 4 at
        // 0 after the shift. Below high quality nothing fades, so the top puff stays at a fixed
        // age and the one beneath rises into its place instead of vanishing in mid-air.
        const float age = (!high && j == count - 1) ? static_cast<float>(j) / 12.0f
                                                    : (static_cast<float>(puffs.timer) * 0.001f + static_cast<float>(j)) / 12.0f;
        // Half the side of the quad. A fire of size 4 starts at 1.2 and reaches 8 at age 1; smoke
        // sources grow twice as fast.
        const float s = (age * k * 0.85f + 0.15f) * 2.0f * size;
        const float h = age * w + (smokeSource ? -1.0f : 2.0f);
        // Fire smoke fades out at age 1 and other smoke at 0.5, which is where their 12 and 6
        // puffs end. The clamp stops alpha going below zero.
        if (high)
            gRenderer->SetAlpha(std::max(0.0f, fire ? 0.9f - 0.9f * age : 0.6f - 1.2f * age));
        const Puff& puff = puffs.puffs[j];
        gRenderer->PushMatrix();
        // From overhead the quads are raised and tipped back, otherwise they are turned about z
        // toward the eye.
        if (overhead) {
            gRenderer->TranslateZ(8.0f);
            gRenderer->RotateX(-55.0f);
        } else {
            gRenderer->RotateZ(heading + 90.0f);
        }
        gRenderer->Translate(puff.drift * 0.3f * size, 0.0f, h + puff.rise * 0.25f * size);
        gRenderer->ScaleZ(1.4f);
        gRenderer->RotateY(puff.spin);
        // Older puffs are set off along the quad's normal, up to 5 units, so overlapping quads do
        // not lie in one plane.
        const float py = overhead ? -5.0f * age : 5.0f * age;
        gRenderer->DrawTexturedQuad(-s, py, -s, 0.0f, 0.0f, -s, py, s, 0.0f, 1.0f, s, py, s, 1.0f, 1.0f, s, py, -s, 1.0f, 0.0f);
        gRenderer->PopMatrix();
    }
    gRenderer->PopMatrix();
}

void BattleScene::DrawFires()
{
    // The floor of 1 avoids dividing by zero and limits a step to 9.3 frames. At 30 frames a
    // second the step is 0.6, or 18 flame frames a second.
    const float fps = std::max(view_.FramesPerSecond(), 1.0f);
    fireFrame_ += 9.0f / fps + 0.3f;
    while (fireFrame_ >= static_cast<float>(kFlameFrames))
        fireFrame_ -= static_cast<float>(kFlameFrames);
    // Rounded up to 18 the frame wraps to the first.
    const int32_t frame = static_cast<int32_t>(std::lround(fireFrame_)) % kFlameFrames;
    groundPatch_ = Texture(64 + frame);
    // A colour unbinds the texture: it goes first.
    gRenderer->SetColour(1.0f, 1.0f, 1.0f);
    gRenderer->SetTexture(groundPatch_);
    BattleMap& map = Map();
    const MapGrid<uint8_t>& fire = map.FireGrid();
    const MapGrid<uint8_t>& blocks = map.BlockVisible();
    const bool overhead = Overhead();
    for (int32_t x = map.Width() - 1; x >= 0; --x) {
        for (int32_t y = map.Height() - 1; y >= 0; --y) {
            // Visibility is kept per block of 4 by 4 cells: cell 13 looks up block 3. Cells in
            // blocks marked 0 are skipped.
            if (!fire.Contains(x, y) || fire.At(x, y) == 0 || !blocks.Contains(x / 4, y / 4) || blocks.At(x / 4, y / 4) == 0)
                continue;
            const int32_t level = fire.At(x, y);
            // Clipping is dropped just for blocks marked 2, and never while picking. It must be
            // switched on again before the next cell, whose block may need it.
            const bool noClip = blocks.At(x / 4, y / 4) == 2 && !Picking();
            if (noClip)
                gRenderer->SetClip(false);
            const float cx = (static_cast<float>(x) + 0.5f) * 20.0f, cy = (static_cast<float>(y) + 0.5f) * 20.0f;
            if (overhead) {
                if (level == 1)
                    DrawGroundPatch(cx, cy, 6.5f, 5.0f, 0.5f, false);
                else if (level == 2)
                    DrawGroundPatch(cx, cy, 13.0f, 12.0f, 0.9f, false);
                else
                    DrawGroundPatch(cx, cy, 10.0f, 5.0f, 0.1f, false);
            } else {
                gRenderer->SetBackFaceCulling(false);
                gRenderer->PushMatrix();
                gRenderer->Translate(cx, cy, 0.0f);
                // Derived from the cell, so a fire keeps its arrangement between frames: cell 3, 5
                // gives 23, whose records start at 23 * 16 = 368.
                const int32_t pattern = (x + y + x * y) % kFlamePatterns;
                const MapFeature* feature = map.FindFeatureAtCell(x, y);
                auto flame = [](float px, float py, float z0, float z1, float mx, float my, float m0, float m1) {
                    gRenderer->DrawTexturedQuad(px, py, z0, 0.988f, 0.25f, px, py, z1, 0.988f, 0.988f, mx, my, m1, 0.0f, 0.988f,
                                                mx, my, m0, 0.0f, 0.0f);
                };
                // Flames stand free on the ground at level 3, or where no intact feature offers
                // walls to burn along.
                if (level == 3 || feature == nullptr || feature->destroyed != 0) {
                    for (int32_t f = kFlamesPerPattern - 1; f >= 0; --f) {
                        const float(&r)[6] = map.FlameRecord(pattern * kFlamesPerPattern + f);
                        const float mx = (r[0] + r[2]) * 0.5f, my = (r[1] + r[3]) * 0.5f;
                        const float g1 = map.GroundHeightAt(cx + r[0], cy + r[1]);
                        const float g2 = map.GroundHeightAt(cx + r[2], cy + r[3]);
                        // Drawn anew for each flame in each frame, giving 0.8 to 1.2 times the
                        // recorded height.
                        const float h = r[4] * (RandomFloat(0.4f) + 0.8f);
                        // A flame is two quads meeting at its middle, each running the texture
                        // from its outer end inward, so the halves mirror each other. Each half
                        // stands on the ground height of its own end.
                        flame(r[0], r[1], g1, g1 + h, mx, my, g1, g1 + h);
                        flame(r[2], r[3], g2, g2 + h, mx, my, g2, g2 + h);
                    }
                } else {
                    // Level 2 doubles both the height of the flame's foot above the ground and its
                    // length.
                    const float f = level == 2 ? 2.0f : 1.0f;
                    const float ground = map.GroundHeightAt(cx, cy);
                    for (int32_t n = kFlamesPerPattern - 1; n >= 0; --n) {
                        const int32_t index = pattern * kFlamesPerPattern + n;
                        const float(&r)[6] = map.FlameRecord(index);
                        // The mask keeps the wall in 0 to 3, and the next corner after 3 wraps to
                        // 0.
                        const int32_t c = map.FlameWall(index) & 3;
                        const MapPoint& a = feature->corners[c];
                        const MapPoint& b = feature->corners[(c + 1) & 3];
                        // Corners are map positions, but the matrix is already moved to the cell's
                        // centre, so the centre is taken off.
                        const float ax = a.x - cx, ay = a.y - cy, bx = b.x - cx, by = b.y - cy;
                        // Turns an offset from the cell's middle into a fraction along the wall:
                        // -10 gives 0, 0 gives 0.5 and 10 gives 1.
                        const float fa = r[0] * 0.05f + 0.5f, fb = r[1] * 0.05f + 0.5f;
                        const float p1x = ax + (bx - ax) * fa, p1y = ay + (by - ay) * fa;
                        const float p2x = ax + (bx - ax) * fb, p2y = ay + (by - ay) * fb;
                        // Points away from the cell's centre on each axis by sign alone, and a
                        // coordinate of exactly zero does not lean.
                        auto out = [](float v) { return v > 0.0f ? 0.5f : (v < 0.0f ? -0.5f : 0.0f); };
                        const float zb = ground + f * r[5];
                        // With a recorded height of 2 at level 2 the flame is 2 * 2.5 = 5 long,
                        // flickering between 4 and 6.
                        const float zt = zb + f * (r[4] + 0.5f) * (RandomFloat(0.4f) + 0.8f);
                        const float mx = (p1x + p2x) * 0.5f, my = (p1y + p2y) * 0.5f;
                        // The tops lean out from the wall by half a unit.
                        const float mox = (out(p1x) + out(p2x)) * 0.5f, moy = (out(p1y) + out(p2y)) * 0.5f;
                        for (int32_t side = 0; side < 2; ++side) {
                            const float px = side == 0 ? p1x : p2x, py = side == 0 ? p1y : p2y;
                            gRenderer->DrawTexturedQuad(px, py, zb, 0.988f, 0.25f, px + out(px), py + out(py), zt, 0.988f,
                                                        0.988f, mx + mox, my + moy, zt, 0.0f, 0.988f, mx, my, zb, 0.0f, 0.0f);
                        }
                    }
                }
                gRenderer->PopMatrix();
                gRenderer->SetBackFaceCulling(true);
            }
            if (noClip)
                gRenderer->SetClip(true);
        }
    }
}

// Draws a flame box around a point, or a flat patch when seen from overhead, with the texture
// already bound by the caller. With local set the caller's matrix must already stand at the place,
// and x and y serve just to look up the ground.
void BattleScene::DrawGroundPatch(float x, float y, float r, float h, float q, bool local)
{
    BattleMap& map = Map();
    const bool overhead = Overhead();
    float top = 0.95f * r;
    // Makes the top edge waver between about 0.88 and 1.02 of r. The overhead patch stays steady.
    if (!overhead)
        top *= RandomFloat(0.15f) + 0.925f;
    const float m = (r + top) * 0.48f;
    float zl = 1.0e30f, zh = -1.0e30f;
    for (int32_t k = 0; k < 4; ++k) {
        // The two low bits of k choose the signs, which visits the four corners: k = 1 is +r, -r.
        const float z = map.GroundHeightAt(x + ((k & 1) != 0 ? r : -r), y + ((k & 2) != 0 ? r : -r));
        zl = std::min(zl, z);
        zh = std::max(zh, z);
    }
    if (!local) {
        gRenderer->PushMatrix();
        gRenderer->Translate(x, y, 0.0f);
    } else {
        // Heights become relative to the lowest corner: corners between 3 and 5 give 0 and 2.
        zh -= zl;
        zl = 0.0f;
    }
    // Callers arrive with culling either on or off, so the state is remembered and put back at the
    // end.
    const bool culling = gRenderer->BackFaceCulling();
    gRenderer->SetBackFaceCulling(false);
    if (!overhead) {
        const float flame = h * (RandomFloat(0.2f) + 0.9f);
        if (local)
            zl += 0.2f * flame;
        // Measured from the highest corner, with the foot at the lowest, so on a slope the flame
        // neither floats nor sinks into the ground.
        const float zt = zh + flame;
        // Each side shows the flame picture twice, mirrored about its middle,
        // leaning in toward the smaller top square.
        struct Half {
            float mx, my, cx, cy;  // the side's middle and its corner, as unit steps
        };
        constexpr Half kFirst[4] = {{0, -1, 1, -1}, {1, 0, 1, 1}, {0, 1, -1, 1}, {-1, 0, -1, -1}};
        constexpr Half kSecond[4] = {{0, -1, -1, -1}, {1, 0, 1, -1}, {0, 1, 1, 1}, {-1, 0, -1, 1}};
        for (const Half& s : kFirst)
            gRenderer->DrawTexturedQuad(s.mx * r, s.my * r, zl, 0.0f, 0.0f, s.mx * top, s.my * top, zt, 0.2f, 0.988f, s.cx * top,
                                        s.cy * top, zt, 0.8f, 0.988f, s.cx * r, s.cy * r, zl, 1.0f, 0.0f);
        for (const Half& s : kSecond)
            gRenderer->DrawTexturedQuad(s.cx * r, s.cy * r, zl, 0.0f, 0.0f, s.cx * top, s.cy * top, zt, -0.2f, 0.988f, s.mx * top,
                                        s.my * top, zt, -0.8f, 0.988f, s.mx * r, s.my * r, zl, -1.0f, 0.0f);
    } else {
        // The patch floats above the highest corner by a share of h: a level 2 fire gives 0.9 * 12
        // = 10.8.
        const float zt = zh + q * h;
        // Two halves make up the patch, each reaching 0.01 past the middle so that no seam opens
        // between them.
        gRenderer->DrawTexturedQuad(-m, -0.01f, zt, 0.0f, 0.0f, -m, m, zt, 0.0f, 0.988f, m, m, zt, 1.0f, 0.988f, m, -0.01f, zt,
                                    1.0f, 0.0f);
        gRenderer->DrawTexturedQuad(-m, 0.01f, zt, 0.0f, 0.0f, -m, -m, zt, 0.0f, 0.988f, m, -m, zt, -1.0f, 0.988f, m, 0.01f, zt,
                                    -1.0f, 0.0f);
    }
    gRenderer->SetBackFaceCulling(culling);
    // Matches the push above, which was made just for the case that is not local.
    if (!local)
        gRenderer->PopMatrix();
}
