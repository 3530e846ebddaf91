// The clouds of explosions and falling buildings: a fireball, flying
// debris and, at the high smoke quality, drifting puffs.
#include <algorithm>
#include <cmath>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "models/puff_model.h"
#include "render/renderer.h"
#include "view/battle_map_view.h"
#include "view/battle_scene.h"
#include "view/scene_effects.h"

namespace {

constexpr int32_t kFirstOverheadStep = 4;
constexpr int32_t kFirstParticleSlot = 82;
constexpr int32_t kFirstCloudSlot = 18;
// One row for each cloudKind, drawn from with nine equal chances: in row 0 a piece gets texture 0
// four times in nine, texture 1 three times, and 2 or 3 once each.
constexpr int32_t kParticleKinds[3][9] = {
    {0, 0, 0, 0, 1, 1, 1, 2, 3},
    {2, 2, 2, 2, 2, 2, 3, 3, 3},
    {2, 2, 2, 2, 2, 2, 2, 2, 2},
};

int32_t Nearest(float v)
{
    return static_cast<int32_t>(std::lround(v));
}

}  // namespace

// The count grows with the square of the duration, rounding at each step: 53 ticks give 10, then
// 0.12 * 10 * 10 = 12 pieces, or 7 as building dust. The clamp keeps it within the particles
// array.
int32_t CloudParticleCount(int32_t duration, bool buildingDust)
{
    int32_t n = Nearest(static_cast<float>(duration) * 0.188679f);
    n = Nearest(static_cast<float>(n) * 0.12f * static_cast<float>(n));
    if (buildingDust)
        n = Nearest(static_cast<float>(n) * 0.6f);
    return std::clamp(n, 0, ParticleCloud::kMaxParticles);
}

// Rolls the random choices that stay fixed for the cloud's life; Draw then works out positions
// from these and the clock alone. The duration, radius, cloudKind and buildingDust must be set
// before the call.
void SceneParticleCloud::Init()
{
    box_.Set(0.0f, 0.0f, -5.5f, 11.0f, 11.0f, 11.0f);
    const float d = static_cast<float>(duration);
    const int32_t kind = std::clamp(cloudKind, 0, 2);
    particleCount = CloudParticleCount(duration, buildingDust);
    for (int32_t i = particleCount - 1; i >= 0; --i) {
        Particle& p = particles[i];
        p.texture = static_cast<uint8_t>(kParticleKinds[kind][EffectsRandom().Int(9)]);
        float r = 0.0f;
        if (buildingDust) {
            r = EffectsFloat(0.35f) + 0.65f;
        } else {
            r = EffectsFraction();
            if (p.texture == 2)
                r *= kind == 2 ? 0.75f : 0.4f;
        }
        // r ties size to speed, so big pieces fly slower: r = 1 keeps 0.4 of the speed, r = 0 the
        // whole. With a duration of 100 the size runs from 0.025 to 0.325.
        p.size = (d * 0.012f * r + 0.1f) * 0.25f;
        const float azimuth = EffectsFloat(6.28318548f);
        // Between 20 and 90 degrees above the horizon, in radians.
        const float elevation = (EffectsFloat(70.0f) + 20.0f) * 0.017453292f;
        const float speed = (1.0f - 0.6f * r) * (EffectsFloat(0.65f) + 0.35f) * d * 0.1225f;
        p.velocity[0] = speed * std::cos(elevation) * std::cos(azimuth);
        p.velocity[1] = speed * std::cos(elevation) * std::sin(azimuth);
        p.velocity[2] = speed * std::sin(elevation);
        // Kinds 1 and 2 throw about half their pieces downwards; kind 2 then pulls its pieces down
        // by 10 more.
        if (kind >= 1 && EffectsRandom().Int(2) == 0)
            p.velocity[2] = -p.velocity[2];
        if (kind == 2)
            p.velocity[2] -= 10.0f;
        p.spin[0] = EffectsFloat(360.0f);
        p.spin[1] = EffectsFloat(360.0f);
        p.tilt[0] = 70.0f - EffectsFloat(140.0f);
        p.tilt[1] = 70.0f - EffectsFloat(140.0f);
    }
    // One group per 25 particles, but at least one: 24 particles divide to 0 and still give 1, 60
    // give 2.
    groupCount = std::clamp(particleCount / 25, 1, kMaxPuffGroups);
    for (int32_t g = 0; g < groupCount; ++g) {
        PuffGroup& group = groups[g];
        group.durationFactor = EffectsFloat(1.0f) + 1.0f;
        float sizeFactor = 1.5f;
        group.start = 0.05f;
        std::fill(std::begin(group.offset), std::end(group.offset), 0.0f);
        // Group 0 stays at the centre with a fixed size and the earliest start. The others scatter
        // within 0.08 of the radius, flattened to 0.6 vertically, and may start later.
        if (g > 0) {
            const float distance = EffectsFloat(radius * 0.08f);
            sizeFactor = EffectsFloat(1.0f) + 0.5f;
            group.start = EffectsFloat(0.11f) + 0.05f;
            const float a = EffectsFloat(360.0f) * 0.017453292f;
            const float b = EffectsFloat(360.0f) * 0.017453292f;
            group.offset[0] = std::cos(b) * std::cos(a) * distance;
            group.offset[1] = std::cos(b) * std::sin(a) * distance;
            group.offset[2] = 0.6f * std::sin(b) * distance;
        }
        group.size = sizeFactor * radius * 0.075f;
    }
}

// Draws the fireball, then the debris, then the puffs, around one translated origin. No state is
// advanced here except the shared random sequence, so the cloud's age depends purely on the clock.
void SceneParticleCloud::Draw(int32_t clock)
{
    Renderer* r = gRenderer;
    BattleMapView* view = CurrentEffectsView();
    // A duration of 0 must leave here, since the age below is divided by it.
    if (r == nullptr || view == nullptr || r->PickMode() != 0 || duration <= 0)
        return;
    BattleScene& scene = view->Scene();
    const float age = static_cast<float>(clock - startTick) / static_cast<float>(duration);
    if (age < 0.0f)
        return;
    const int32_t smoke = scene.OptionValue(kOptionSmoke);
    const float cx = point[0], cy = point[1], cz = point[2] + (raised ? 1.5f : 0.0f);
    r->PushMatrix();
    r->Translate(cx, cy, cz);

    // The fireball's progress from 0 to 1. An explosion burns out at age 1 / 5.3, about 0.19, or
    // 0.15 at smoke quality 2; building dust spreads over the full duration, starting from 0.07.
    float b = buildingDust ? (age > 0.0f ? age * 0.93f + 0.07f : 0.0f) : age * 5.3f;
    if (smoke == 2 && !buildingDust)
        b *= 1.25f;
    if (b <= 1.0f) {
        const float size = radius * b * 57.6f * (buildingDust ? 1.0f : 0.6f);
        r->PushMatrix();
        r->Scale(size, size, buildingDust ? size * 0.5f : size);
        // New angles for each draw make the fireball flicker. Two separate statements fix the
        // order in which they leave the sequence.
        const float turn = static_cast<float>(EffectsRandom().Int(360));
        const float roll = static_cast<float>(EffectsRandom().Int(360));
        r->RotateZ(turn);
        r->RotateX(roll);
        bool clip = true;
        if (box_.IsVisible(&clip)) {
            const float q = std::pow(1.0f - b, 1.5f);
            // Falls from 1 at b = 0 to 0 at b = 1, quickly at first: b = 0.5 gives about 0.21.
            float alpha = q / (2.0f - q);
            if (!buildingDust) {
                // Green and blue each pick one of two ramps per draw. Both ramps end near 1 at b =
                // 1, so the flickering orange turns to white as it fades.
                const float c1 = EffectsRandom().Int(2) == 0 ? b : (b + 1.0f) * 0.5f;
                const float c2 = EffectsRandom().Int(2) == 0 ? b * 0.5f : (b + 1.0f) * 0.25f;
                r->SetColour(1.0f, 0.499f + c2, c1);
                if (smoke == 2)
                    alpha *= 0.3f;
            } else {
                alpha *= 0.5f;
                const float g = 0.8f + EffectsFloat(0.2f);
                const float bl = 0.8f + EffectsFloat(0.2f);
                r->SetColour(1.0f, g, bl);
            }
            r->SetAlpha(alpha);
            BuildPuffModel(clip);
            r->SetAlpha(1.0f);
        }
        r->PopMatrix();
    }

    // The tumbling pieces are flat and must show from both sides.
    r->SetBackFaceCulling(false);
    r->SetColour(1.0f, 1.0f, 1.0f);
    if (age <= 1.0f) {
        // 40 ticks make one unit of t. A piece with upward velocity 10 stands at (10 - 4.9) * 1 =
        // 5.1 when t = 1.
        const float t = static_cast<float>(clock - startTick) * 0.025f;
        for (int32_t i = 0; i < particleCount; ++i) {
            const Particle& p = particles[i];
            const float height = (p.velocity[2] - 4.9f * t) * t;
            // A piece this far below the centre is no longer drawn.
            if (height <= -15.0f)
                continue;
            r->PushMatrix();
            r->Translate(p.velocity[0] * t, p.velocity[1] * t, height);
            r->RotateZ(p.tilt[0] + p.spin[0] * t);
            r->RotateX(p.tilt[1] + p.spin[1] * t);
            r->SetTexture(scene.Texture(kFirstParticleSlot + std::min<int32_t>(p.texture, 3)));
            const float s = p.size;
            if (p.texture == 2)
                r->DrawTexturedTriangle(-s, 0, -0.864f * s, 0, 1, s, 0, -0.864f * s, 1, 1, 0, 0, 0.864f * s, 0.5f, 0);
            else
                r->DrawTexturedQuad(-s, 0, -s, 0, 1, s, 0, -s, 1, 1, s, 0, s, 1, 0, -s, 0, s, 0, 0);
            r->PopMatrix();
        }
    }

    // Puffs run one and a half times as fast as the debris and are gone after two thirds of the
    // duration.
    const float puffAge = age * 1.5f;
    if (smoke == 2 && puffAge <= 1.0f) {
        const bool overhead = view->Camera().heightStep >= kFirstOverheadStep;
        for (int32_t g = 0; g < groupCount; ++g) {
            const PuffGroup& group = groups[g];
            if (group.start > puffAge)
                continue;
            // Life runs from 0 at the group's start to 1. With start 0.05, a puffAge of 0.525
            // gives 0.5 at factor 1, but already 1 at factor 2.
            const float life = (puffAge - group.start) / (1.0f - group.start) * group.durationFactor;
            if (life > 1.0f)
                continue;
            // The offset doubles over a puff's life, which makes the groups drift apart.
            const float distance = life + 1.0f;
            const float lift = distance * 2.3f * group.offset[2] + (overhead ? 1.5f : 0.0f);
            const float px = distance * group.offset[0], py = distance * group.offset[1];
            r->PushMatrix();
            r->Translate(px, py, lift);
            // The quad is turned about z and then tilted to face the eye, so the vector is taken
            // from the puff's own world position, not the cloud's centre.
            const float ex = scene.EyeX() - (cx + px), ey = scene.EyeY() - (cy + py);
            r->RotateZ(AngleOfVector(-ex, -ey) - 90.0f);
            const float pitch = AngleOfVector(std::sqrt(ex * ex + ey * ey), view->EyeZ() - (cz + lift));
            r->RotateX(pitch);
            // The groups borrow angles from the particles. There is at least one group even with
            // no particles, and max keeps the remainder from dividing by 0.
            r->RotateY(particles[g % std::max(1, particleCount)].tilt[0] * 0.5f * puffAge +
                       particles[g % std::max(1, particleCount)].spin[0]);
            // The frames change fastest at the start: life 0.5 already shows frame 6. Life 1 would
            // give 10, so it is capped at 9, the last of the ten slots.
            const int32_t frame = std::min(9, Nearest(10.0f * std::pow(life, 0.7f)));
            r->SetTexture(scene.Texture(kFirstCloudSlot + frame));
            r->SetAlpha(1.0f - 0.98f * life);
            const float s = group.size;
            r->DrawTexturedQuad(-s, 0, -s, 0, 1, s, 0, -s, 1, 1, s, 0, s, 1, 0, -s, 0, s, 0, 0);
            r->PopMatrix();
        }
        // Alpha and culling are renderer state that outlives the matrix stack, so they are put
        // back by hand.
        r->SetAlpha(1.0f);
    }
    r->SetBackFaceCulling(true);
    r->PopMatrix();
}
