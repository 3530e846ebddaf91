// Shots in flight: shells, bombs, grenades, tracers, rockets with their
// smoke, and the flame jet with the patch it leaves burning.
#include <algorithm>
#include <cmath>

#include "battle/battle.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "models/puff_model.h"
#include "render/renderer.h"
#include "units/unit.h"
#include "view/battle_map_view.h"
#include "view/battle_scene.h"
#include "view/game_battle_view.h"
#include "view/scene_effects.h"

namespace {

constexpr int32_t kFirstShotSlot = 61;

// Nose to (3, 0, 0) on the square (0, +-1, +-1), body back to x = -3.
void DrawShellModel()
{
    Renderer* r = gRenderer;
    // A fan of four triangles takes six points: the tip, the four corners, and the first corner
    // again to close it.
    const float nose[] = {3, 0, 0, 0, -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, -1, -1};
    r->DrawFlatTriangleFan(false, 4, nose);
    const float body[] = {0, -1, -1, -3, -1, -1, 0, 1, -1, -3, 1, -1, 0, 1, 1,
                          -3, 1, 1, 0, -1, 1, -3, -1, 1, 0, -1, -1, -3, -1, -1};
    r->DrawFlatTriangleStrip(false, 8, body);
    r->DrawFlatQuad(-3, -1, -1, -3, -1, 1, -3, 1, 1, -3, 1, -1);
}

// Nose to (2, 0, 0) on the square at x = 1, body to x = -1 and a tail to
// (-2, 0, 0), or flat ends; the grenade's handle behind it.
void DrawBombModel(bool flatEnds, bool handle)
{
    Renderer* r = gRenderer;
    // Ten points, five pairs, wrap the four long sides; the last pair repeats the first.
    const float body[] = {1, -1, -1, -1, -1, -1, 1, 1, -1, -1, 1, -1, 1, 1, 1,
                          -1, 1, 1, 1, -1, 1, -1, -1, 1, 1, -1, -1, -1, -1, -1};
    r->DrawFlatTriangleStrip(false, 8, body);
    if (flatEnds) {
        r->DrawFlatQuad(1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1);
        r->DrawFlatQuad(-1, -1, -1, -1, -1, 1, -1, 1, 1, -1, 1, -1);
    } else {
        const float nose[] = {2, 0, 0, 1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1, -1, -1};
        r->DrawFlatTriangleFan(false, 4, nose);
        const float tail[] = {-2, 0, 0, -1, -1, -1, -1, -1, 1, -1, 1, 1, -1, 1, -1, -1, -1, -1};
        r->DrawFlatTriangleFan(false, 4, tail);
    }
    if (handle) {
        const float w = 0.4f;
        const float rod[] = {-1, -w, -w, -5, -w, -w, -1, w, -w, -5, w, -w, -1, w, w,
                             -5, w, w, -1, -w, w, -5, -w, w, -1, -w, -w, -5, -w, -w};
        r->DrawFlatTriangleStrip(false, 8, rod);
    }
}

// The octahedron of the rockets' smoke.
void DrawSmokePuff()
{
    const float top[] = {0, 0, 1, 1, 1, 0, -1, 1, 0, -1, -1, 0, 1, -1, 0, 1, 1, 0};
    const float bottom[] = {0, 0, -1, 1, 1, 0, 1, -1, 0, -1, -1, 0, -1, 1, 0, 1, 1, 0};
    gRenderer->DrawFlatTriangleFan(false, 4, top);
    gRenderer->DrawFlatTriangleFan(false, 4, bottom);
}

// How one shot is drawn: the number of rounds, the delay between them as a fraction of the flight
// time, how many times faster than the whole flight each round travels, and the model's scale.
struct ShotShape {
    int32_t count = 1;
    float spacing = 1.0f;
    float speed = 1.0f;
    float scale = 0.2f;
};

// Bursts are tuned so that the last round lands as the flight ends. Type 5 starts its fourth round
// at 3 * 0.166666 = 0.5 of the flight and, at speed 2, needs the other half. Types not named here
// keep the defaults.
ShotShape ShapeOf(int32_t type)
{
    ShotShape s;
    if (type == 5) {
        s = {4, 0.166666f, 2.0f, 0.2f};
    } else if (type == 8 || type == 10) {
        s.scale = 0.075f;
    } else if (type == 9) {
        s.scale = 0.0625f;
    } else if (type == 14) {
        s.scale = 0.0875f;
    } else if (type >= 15 && type <= 19) {
        // Types 15 to 19 fire 2 to 6 rounds, so the division below never meets 0. The last round
        // starts at 0.545454 of the flight and takes 1 / 2.2 = 0.4545, again ending at 1.
        s.count = type - 13;
        s.spacing = 0.545454f / static_cast<float>(s.count - 1);
        s.speed = 2.2f;
        s.scale = 0.0875f;
    } else if (type == 1 || type == 2 || type == 6) {
        s.scale = 0.2f * 0.7f;
    } else if (type == 4 || type == 12) {
        s.scale = 0.2f * 0.5f;
    }
    return s;
}

}  // namespace

// One sequence with a fixed seed, created at the first call and shared by the effects here and in
// the clouds. Each draw moves it on, so adding or dropping one changes the values that later
// effects get.
RandomSequence& EffectsRandom()
{
    static RandomSequence sequence(0xEFFEC7u);
    return sequence;
}

// An integer draw scaled to a fraction in steps of a ten-millionth.
float EffectsFraction()
{
    return static_cast<float>(EffectsRandom().Int(10000000) * 0.0000001);
}

float EffectsFloat(float x)
{
    return EffectsFraction() * x;
}

BattleMapView* CurrentEffectsView()
{
    // The cast yields null when the current battle view is of another class; the Draw methods then
    // leave without drawing.
    auto* view = dynamic_cast<GameBattleView*>(&GetBattleView());
    return view != nullptr ? view->Current() : nullptr;
}

// Finds the shot's position from the clock for each round of the burst and draws the model that
// suits its type. Nothing is drawn while picking. The flame jet, type 11, goes its own way before
// the rounds are worked out.
void SceneShotEffect::Draw(int32_t clock)
{
    Renderer* r = gRenderer;
    BattleMapView* view = CurrentEffectsView();
    if (r == nullptr || view == nullptr || r->PickMode() != 0)
        return;
    const SideIndex viewer = SideIndexFromLocal(view->GetBattle().LocalSide());
    // Shots from units that are not the viewer's own stay hidden unless marked alwaysVisible; a
    // shot without a shooter passes.
    if (shooter != nullptr && !alwaysVisible && !shooter->IsOwnUnitOf(viewer))
        return;
    // Comes before flightTicks is tested and read, because the progress below is divided by that
    // value.
    LengthenFlameJet();
    if (flightTicks == 0)
        return;
    float from[3] = {origin[0], origin[1], origin[2]};
    // Without a fixed origin the path starts from where the shooter stands now, so it shifts if
    // the unit moves during the flight.
    if (!hasOrigin) {
        if (shooter == nullptr)
            return;
        from[0] = shooter->x;
        from[1] = shooter->y;
        from[2] = shooter->Elevation();
    }
    if (type == 11) {
        DrawFlameJet(*view, clock, from);
        return;
    }
    ShotShape shape = ShapeOf(type);
    // Models are drawn half as large again at the higher camera steps.
    if (view->Camera().heightStep > 2)
        shape.scale *= 1.5f;
    const float s = shape.scale;
    const float flight = static_cast<float>(flightTicks);
    for (int32_t j = shape.count - 1; j >= 0; --j) {
        // Round j lags by j spacings, rounded to a whole tick. For type 5 with 60 flight ticks, j
        // = 3 lags 30 ticks, so 45 ticks after the start it has f = 2 * 15 / 60 = 0.5.
        const float tick = std::round(static_cast<float>(clock) - static_cast<float>(j) * flight * shape.spacing);
        const float f = shape.speed * (tick - static_cast<float>(startTick)) / flight;
        // A round that has not left yet or has already landed is skipped, while others of the
        // burst may still fly.
        if (!(f > 0.0f && f <= 1.0f))
            continue;
        float px = from[0] + (target[0] - from[0]) * f;
        float py = from[1] + (target[1] - from[1]) * f;
        // Squared distance from the start: the limits 10 and 7 hide a round within about 3.2 and
        // 2.6 units of the shooter.
        const float d2 = (px - from[0]) * (px - from[0]) + (py - from[1]) * (py - from[1]);
        if (((type == 0 || type == 5) && d2 < 10.0f) || (type >= 14 && d2 < 7.0f))
            continue;
        const float zO = from[2] + muzzleHeight;
        const float zT = target[2] + (raised ? 1.5f : 0.0f);
        // Equal to f * (1 - f): 0 at both ends and 0.25 halfway, so the arc never moves the start
        // or the end point.
        const float a = 0.25f - (0.5f - f) * (0.5f - f);
        float arc = 0.0f;
        // The height grows with the square of the flight time: 40 ticks at 0.00305 peak at 0.25 *
        // 0.00305 * 1600 = 1.22. Type 6 rises five times as high and type 12 three times. Burst
        // rounds use their own shorter flight time. Types without a branch fly straight.
        if (type == 6)
            arc = a * 0.01525f * flight * flight;
        else if (type <= 2 || (type >= 8 && type <= 10))
            arc = a * 0.00305f * flight * flight;
        else if (type == 5 || type >= 14)
            arc = a * 0.00305f * (flight / shape.speed) * (flight / shape.speed);
        else if (type == 12)
            arc = a * 0.00915f * flight * flight;
        float pz = zO + f * (zT - zO) + arc;
        // Type 7 ignores the path and falls straight onto the target from 600 above it, at an even
        // rate: 300 at f = 0.5.
        if (type == 7) {
            px = target[0];
            py = target[1];
            pz = target[2] + (1.0f - f) * 600.0f;
        }
        r->PushMatrix();
        r->Translate(px, py, pz);
        // The heading is applied first, so the turns and scales that follow work along the shot's
        // own axes.
        r->RotateZ(heading);
        if (type == 8 || type == 9) {
            r->SetColour(0.1f, 0.1f, 0.1f);
            // One full turn over the flight, driven by f and therefore the same for a given clock.
            r->RotateY(f * 360.0f);
            r->Scale(s, s, s);
            DrawBombModel(false, type == 9);
        } else if (type == 10) {
            r->SetColour(0.6f, 0.5f, 0.3f);
            r->RotateX(f * 360.0f);
            r->RotateY(f * 120.0f);
            // Wide in two axes and thin in the third, which turns the flat-ended body into a slab.
            r->Scale(3.0f * s, s, 3.0f * s);
            DrawBombModel(true, false);
        } else if (type == 6 || type == 12) {
            r->SetColour(0.15f, 0.19f, 0.17f);
            r->Scale(s, s, s);
            r->RotateY(90.0f);
            DrawBombModel(false, false);
        } else if (type >= 14) {
            const float dz = from[2] - target[2];
            // Pitch is added only for a height difference above 5; smaller ones keep the tracer
            // level.
            if (std::fabs(dz) > 5.0f) {
                const float horizontal = std::sqrt((target[0] - from[0]) * (target[0] - from[0]) +
                                                   (target[1] - from[1]) * (target[1] - from[1]));
                r->RotateY(AngleOfVector(horizontal, dz));
            }
            // Stretched along the flight line after the rotations: the shell model is 6 long, so
            // at scale 0.0875 the tracer measures 6 * 18 * 0.0875 = 9.45 by 0.175.
            r->Scale(18.0f * s, s, s);
            // The redder colour needs a shooter of side 1 and a path without its own origin;
            // otherwise the tracer is yellow.
            if (!hasOrigin && shooter != nullptr && static_cast<int32_t>(shooter->side) == 1)
                r->SetColour(1.0f, 0.5f, 0.4f);
            else
                r->SetColour(1.0f, 0.85f, 0.3f);
            DrawShellModel();
        } else {
            if (type == 7)
                r->RotateY(90.0f);
            r->Scale(s, s, s);
            if (type == 7 || type == 1 || type == 2)
                r->SetColour(0.15f, 0.19f, 0.17f);
            else
                r->SetColour(0.91f, 0.78f, 0.33f);
            DrawShellModel();
        }
        // The matrix is popped before the smoke, whose puffs are placed in world coordinates.
        r->PopMatrix();
        if (type == 1)
            DrawRocketSmoke(f, from, zO, zT);
    }
    r->SetColour(1.0f, 1.0f, 1.0f);
}

// Rebuilds the whole trail from f at each draw, so no puffs are stored between draws. The
// positions repeat from draw to draw, while jitter, angles and alpha are rolled anew and make the
// smoke shimmer.
void SceneShotEffect::DrawRocketSmoke(float f, const float (&from)[3], float zO, float zT)
{
    Renderer* r = gRenderer;
    BattleMapView* view = CurrentEffectsView();
    const float D = static_cast<float>(flightTicks);
    r->SetColour(0.75f, 0.75f, 0.75f);
    auto puff = [&](float x, float y, float z, float jitter, float scale) {
        r->PushMatrix();
        // Each offset has its own statement because C++ leaves the evaluation order of function
        // arguments open, and the draws must leave the sequence in a fixed order.
        const float jx = (EffectsFraction() * 2.0f - 1.0f) * jitter;
        const float jy = (EffectsFraction() * 2.0f - 1.0f) * jitter;
        const float jz = (EffectsFraction() * 2.0f - 1.0f) * jitter;
        r->Translate(x + jx, y + jy, z + jz);
        const float turn = static_cast<float>(EffectsRandom().Int(360));
        const float roll = static_cast<float>(EffectsRandom().Int(360));
        r->RotateZ(turn);
        r->RotateX(roll);
        r->Scale(scale, scale, scale);
        DrawSmokePuff();
        r->PopMatrix();
    };
    const float ground = view != nullptr ? view->Map().GroundHeightAt(from[0], from[1]) : 0.0f;
    const float dx = target[0] - from[0], dy = target[1] - from[1];
    // A start more than 50 above the ground leaves smoke along the path already flown; a lower one
    // blows it out behind the launcher.
    if (from[2] - ground > 50.0f) {
        // Puffs stand 0.016 of the path apart, from 0.2 up to the rocket: f = 0.5 gives 19. Their
        // height repeats the arc used for type 1 in Draw, and the two must stay alike or the trail
        // leaves the rocket's path.
        for (float s = 0.2f; s < f; s += 0.016f) {
            const float z = zO + s * (zT - zO) + (0.25f - (0.5f - s) * (0.5f - s)) * 0.00305f * D * D;
            // a is 1 at the rocket and less further back, so older puffs are fainter, larger and
            // more scattered: the scale is 0.25 at a = 1 and 0.65 at a = 0.2.
            const float a = s + 1.0f - f;
            const float alpha = (0.3f + 0.4f * EffectsFraction()) * a;
            r->SetAlpha(alpha);
            puff(from[0] + dx * s, from[1] + dy * s, z, (1.0f - alpha) * 0.03f, (1.5f - a) * 0.5f);
        }
    } else {
        // The plume reaches back by at most 0.05 of the distance to the target. It begins once f
        // passes 0.0078125 / 0.05, about 0.16.
        for (float s = 0.0078125f; s < f * 0.05f; s += 0.002f) {
            // The arc's slope at the start is 0.00305 * D * D, so this line carries the launch
            // direction on backwards and down.
            const float z = zO - s * (zT - zO) - s * 0.00305f * D * D;
            const float a = s + 1.0f - f / 2.0f;
            r->SetAlpha(0.05f + 0.2f * EffectsFraction());
            const float jitter = (1.0f - (0.3f + 0.4f * EffectsFraction()) * a) * 0.03f;
            puff(from[0] - dx * s, from[1] - dy * s, z, jitter, (1.5f - a) * (40.0f * s + 1.0f));
        }
    }
    r->SetAlpha(1.0f);
}

void SceneShotEffect::DrawFlameJet(BattleMapView& view, int32_t clock, const float (&from)[3])
{
    Renderer* r = gRenderer;
    BattleScene& scene = view.Scene();
    // At least 1, since the growth and the fading of the jet are divided by it.
    const float d0 = static_cast<float>(std::max(1, firstFlightTicks));
    const float total = static_cast<float>(flightTicks);
    const float age = static_cast<float>(clock - startTick);
    if (age < 0.0f || age > total)
        return;
    // The visible part of the jet, as fractions of its length. With d0 = 10 and total = 40, age 5
    // shows 0 to 0.5 as the head advances, and age 35 shows 0.5 to 1 as the tail leaves the
    // muzzle.
    float u0 = 0.0f, u1 = 1.0f;
    if (age < d0)
        u1 = age / d0;
    else if (age >= total - d0)
        u0 = 1.0f - (total - age) / d0;
    // The end point jumps by up to 0.4 each way on each draw.
    const float ex = target[0] + (EffectsFloat(0.8f) - 0.4f);
    const float ey = target[1] + (EffectsFloat(0.8f) - 0.4f);
    const float zStart = from[2] + 1.1f;
    // Lowered by the jet's vertical half-thickness at its end, about 2.0, so that its upper edge
    // there meets the target's height, apart from the wobble.
    const float zEnd = target[2] - 1.1f * 0.1f * std::exp(2.9f);
    const float dx = ex - from[0], dy = ey - from[1];
    const float distance = std::sqrt(dx * dx + dy * dy);
    // The colour first: setting it leaves the texture unbound.
    r->SetColour(1.0f, 1.0f, 1.0f);
    r->SetTexture(scene.Texture(kFirstShotSlot + EffectsRandom().Int(3)));
    r->SetBackFaceCulling(false);
    r->PushMatrix();
    // The height stays 0 here because the vertices below carry world heights in z.
    r->Translate(from[0], from[1], 0.0f);
    r->RotateZ(heading);
    // Along the jet's line in its own frame: x forward, z up.
    for (int32_t piece = 0; piece < 20; ++piece) {
        // Each of the 20 pieces covers 0.05 of the length and is cut to the visible part: with u1
        // = 0.52, piece 10 runs from 0.5 to 0.52 and piece 11 drops out.
        const float a = std::max(u0, static_cast<float>(piece) * 0.05f);
        const float b = std::min(u1, static_cast<float>(piece) * 0.05f + 0.05f);
        // Drawn before the skip, so each jet takes the same 20 values here however much of it is
        // visible.
        const float wobble = EffectsFloat(0.1f) - 0.05f;
        if (a >= b || a > 0.975f)
            continue;
        float positions[18 * 3], uvs[18 * 2];
        // Nine pairs for eight sides: the ninth repeats the first angle but has texture coordinate
        // 1 instead of 0, which closes the tube without a backward jump in the texture.
        for (int32_t k = 0; k < 9; ++k) {
            const float angle = static_cast<float>(k) * 6.2831853f / 8.0f;
            for (int32_t end = 0; end < 2; ++end) {
                const float u = end == 0 ? a : b;
                // The tube widens from 0.1 at the muzzle to about 1.8 at the target.
                const float half = 0.1f * std::exp(2.9f * u);
                // A straight line between the ends plus a bulge of 0.065 of the distance at the
                // middle.
                const float centreZ =
                    zStart * (1.0f - u) + zEnd * u + 0.26f * distance * u * (1.0f - u) + wobble;
                const int32_t v = 2 * k + end;
                positions[3 * v] = distance * u;
                positions[3 * v + 1] = half * std::cos(angle);
                positions[3 * v + 2] = centreZ + 1.1f * half * std::sin(angle);
                uvs[2 * v] = u;
                uvs[2 * v + 1] = static_cast<float>(k) * 0.125f;
            }
        }
        r->DrawTriangleStrip(false, 16, positions, uvs);
    }
    r->PopMatrix();
    // The burning patch waits until four ticks after the jet has reached its full length, then
    // stays until the effect ends.
    if (age > d0 + 4.0f) {
        r->PushMatrix();
        r->Translate(ex, ey, view.Map().GroundHeightAt(ex, ey) + 2.0f * view.DetailFactorAt(ex, ey));
        r->RotateZ(heading);
        r->SetTexture(scene.Texture(86));
        // Four overlapping 8 by 8 squares, one to each side of the centre. Their inner edges are
        // raised by 0.5 and slope to 0 outside, which gives the flat texture some height.
        const float q[4][4][3] = {
            {{-4, 0, 0.5f}, {4, 0, 0.5f}, {4, 8, 0}, {-4, 8, 0}},
            {{0, 4, 0.5f}, {0, -4, 0.5f}, {8, -4, 0}, {8, 4, 0}},
            {{4, 0, 0.5f}, {-4, 0, 0.5f}, {-4, -8, 0}, {4, -8, 0}},
            {{0, -4, 0.5f}, {0, 4, 0.5f}, {-8, 4, 0}, {-8, -4, 0}},
        };
        for (const auto& p : q)
            r->DrawTexturedQuad(p[0][0], p[0][1], p[0][2], 0, 0, p[1][0], p[1][1], p[1][2], 1, 0, p[2][0], p[2][1],
                                p[2][2], 1, 1, p[3][0], p[3][1], p[3][2], 0, 1);
        r->PopMatrix();
    }
    r->SetBackFaceCulling(true);
}
