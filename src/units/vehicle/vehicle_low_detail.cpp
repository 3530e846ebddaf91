// The two bodies of vehicles small on screen: a tracked hull with turret and
// gun, and a wheeled or half-tracked transport. Texture coordinates run along
// each face's longer side and up it.
#include <cmath>

#include "models/model_state.h"
#include "render/renderer.h"
#include "units/database_records.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"
#include "units/vehicle/vehicle_drawing.h"

namespace {

// Model space: x runs across the hull, y along it with the front at positive y, and z up from the
// ground.
struct P {
    float x, y, z;
};

// A missing set or entry leaves the previous texture bound, so the next fan is still drawn, only
// with the wrong picture. The entry must be a valid index, as only null is checked.
void Bind(int32_t entry)
{
    if (gModelTextureSet != nullptr && gModelTextureSet->entries[entry] != nullptr)
        gRenderer->SetTexture(gModelTextureSet->entries[entry]);
}

// A fan through the points; u along y (or x for faces across the hull), v up.
template <int N>
void TexturedFan(bool clip, const P (&p)[N], bool acrossX)
{
    // N points give N - 2 triangles that all share p[0], so the points must go round the face in
    // order.
    float positions[N * 3], uvs[N * 2];
    // The bounds start inverted, so the first point sets both ends.
    float lo = 1e9f, hi = -1e9f, zlo = 1e9f, zhi = -1e9f;
    for (const P& q : p) {
        const float a = acrossX ? q.x : q.y;
        lo = std::fmin(lo, a), hi = std::fmax(hi, a);
        zlo = std::fmin(zlo, q.z), zhi = std::fmax(zhi, q.z);
    }
    for (int i = 0; i < N; ++i) {
        positions[3 * i] = p[i].x, positions[3 * i + 1] = p[i].y, positions[3 * i + 2] = p[i].z;
        const float a = acrossX ? p[i].x : p[i].y;
        // u is the share of the face's length. On the deck below, y runs from -0.1033 to 0.1184,
        // so the bend at 0.0964 gets 0.1997 / 0.2217, about 0.90. A face with no length gets 0
        // instead of a division by zero.
        uvs[2 * i] = hi > lo ? (a - lo) / (hi - lo) : 0.0f;
        // A level face has no height to measure v by, so v comes from the other horizontal axis
        // times 8: the transport's cab roof, from y 0.018 to 0.036, gets v 0.144 to 0.288.
        uvs[2 * i + 1] = zhi > zlo ? (p[i].z - zlo) / (zhi - zlo) : (acrossX ? p[i].y : p[i].x) * 8.0f;
    }
    gRenderer->DrawTriangleFan(clip, N - 2, positions, uvs);
}

// Ordered like TexturedFan but with no texture coordinates, so the look comes from the colour set
// before the call.
template <int N>
void FlatFan(bool clip, const P (&p)[N])
{
    float positions[N * 3];
    for (int i = 0; i < N; ++i)
        positions[3 * i] = p[i].x, positions[3 * i + 1] = p[i].y, positions[3 * i + 2] = p[i].z;
    gRenderer->DrawFlatTriangleFan(clip, N - 2, positions);
}

// The side profile of a track, from its rear foot round over the top to its
// front foot (y, z).
constexpr float kTrackProfile[6][2] = {{-0.084f, 0.0f},   {-0.116f, 0.024f}, {-0.1f, 0.043f},
                                       {0.104f, 0.043f},  {0.128f, 0.024f},  {0.112f, 0.0f}};

// Draws three successive profile points from first on, as two quads between the inner and outer
// edge. Pass 0 for the rear end and 3 for the front; anything above 3 would read past the six
// points. The level top between points 2 and 3 belongs to neither end.
void TrackEnd(bool clip, float inner, float outer, int first)
{
    float positions[6 * 3], uvs[6 * 2];
    for (int k = 0; k < 3; ++k) {
        const float* q = kTrackProfile[first + k];
        for (int side = 0; side < 2; ++side) {
            // Inner and outer vertices must alternate, since each new strip vertex forms a
            // triangle with the two before it.
            const int i = 2 * k + side;
            positions[3 * i] = side == 0 ? inner : outer;
            positions[3 * i + 1] = q[0];
            positions[3 * i + 2] = q[1];
            uvs[2 * i] = static_cast<float>(side);
            // v is 0, 0.5 and 1 over the three points, so it climbs from the foot at the rear end
            // but runs down to the foot at the front end.
            uvs[2 * i + 1] = 0.5f * static_cast<float>(k);
        }
    }
    gRenderer->DrawTriangleStrip(clip, 4, positions, uvs);
}

void TrackSide(bool clip, float x)
{
    P p[6];
    for (int k = 0; k < 6; ++k)
        p[k] = {x, kTrackProfile[k][0], kTrackProfile[k][1]};
    TexturedFan(clip, p, false);
}

}  // namespace

// Scales the muzzle's distance of 0.1479: 0 gives about 0.059, 2 gives 0.222 and other values
// 0.133. The barrel's root lies at y 0.0452, so a factor below about 0.31 would turn the barrel
// inside out.
float LowDetailBarrelFactor(int32_t gunOverhang)
{
    switch (gunOverhang) {
    case 0:
        return 0.4f;
    case 2:
        return 1.5f;
    default:
        return 0.9f;
    }
}

// Draws whatever gModelVehicle points to, and nothing if that is null or no Vehicle. The opening
// Scale acts on the caller's matrix and is still there on return, because only the turret part
// sits between PushMatrix and PopMatrix.
void DrawLowDetailVehicle(bool clip)
{
    Renderer* r = gRenderer;
    auto* vehicle = dynamic_cast<Vehicle*>(gModelVehicle);
    if (r == nullptr || vehicle == nullptr)
        return;
    const VehicleType& own = vehicle->Type();
    const float s = own.silhouette;
    // Height grows with the root of the silhouette, so big vehicles spread more than they rise: at
    // 1.44 a German one is scaled by 1.296 in length and width but 1.08 in height. The fmax keeps
    // a negative value out of the root.
    const float root = std::sqrt(std::fmax(s, 0.0f));
    if (vehicle->side == SideByte::kGerman)
        r->Scale(0.9f * s, 0.9f * s, 0.9f * root);
    else
        r->Scale(0.8f * s, 0.8f * s, 0.85f * root);
    // Left and right faces list their points in the same order, so one of each pair is wound
    // backwards and would vanish with culling on.
    r->SetBackFaceCulling(false);

    Bind(0);
    TrackEnd(clip, 0.034f, 0.061f, 3);
    TrackEnd(clip, 0.034f, 0.061f, 0);
    TrackEnd(clip, -0.038f, -0.064f, 3);
    TrackEnd(clip, -0.038f, -0.064f, 0);

    Bind(1);
    TrackSide(clip, 0.0607f);
    TrackSide(clip, -0.0639f);
    for (float x : {0.0595f, -0.0626f}) {
        const P side[4] = {{x, -0.1116f, 0.022f}, {x, -0.1116f, 0.0661f}, {x, 0.0964f, 0.0661f}, {x, 0.1184f, 0.022f}};
        TexturedFan(clip, side, false);
    }

    Bind(2);
    const P rear[4] = {{-0.0626f, -0.1116f, 0.022f}, {-0.0626f, -0.1116f, 0.0661f}, {0.0595f, -0.1116f, 0.0661f},
                       {0.0595f, -0.1116f, 0.022f}};
    TexturedFan(clip, rear, true);
    // The fan starts at a corner on the bend, which lies in both planes, so one fan covers the
    // level deck and the front slope. The level part all gets v 1 and the slope runs down to 0.
    const P deck[6] = {{-0.0626f, 0.0964f, 0.0661f}, {-0.0626f, -0.1033f, 0.0661f}, {0.0595f, -0.1033f, 0.0661f},
                       {0.0595f, 0.0964f, 0.0661f},  {0.0595f, 0.1184f, 0.0254f},  {-0.0626f, 0.1184f, 0.0254f}};
    TexturedFan(clip, deck, false);

    // Turret and gun turns stay inside this push, so they do not reach the hull or later drawing.
    r->PushMatrix();
    r->RotateZ(gModelTurretBearing);
    if (gModelTurretTilt != 0.0f)
        r->RotateY(gModelTurretTilt);
    // The turret's foot is set 0.0002 above the deck at 0.0661, so the two do not coincide.
    constexpr float zb = 0.0663f, zt = 0.0988f;
    const P b0{-0.0399f, -0.0553f, zb}, b1{0.0364f, -0.0553f, zb}, b2{0.0364f, 0.0489f, zb}, b3{-0.0399f, 0.0489f, zb};
    const P t0{-0.03f, -0.039f, zt}, t1{0.0287f, -0.039f, zt}, t2{0.0287f, 0.0438f, zt}, t3{-0.03f, 0.0438f, zt};
    Bind(4);
    TexturedFan(clip, {b3, t3, t2, b2}, true);  // front
    TexturedFan(clip, {b0, t0, t1, b1}, true);  // rear
    const P roof[4] = {t0, t1, t2, t3};
    // TexturedFan would give this level face a v of 8 times a coordinate, so the roof builds its
    // own: x over its width 0.0587 and y over its length 0.0828, both from 0 to 1.
    float roofPositions[12], roofUvs[8];
    for (int i = 0; i < 4; ++i) {
        roofPositions[3 * i] = roof[i].x, roofPositions[3 * i + 1] = roof[i].y, roofPositions[3 * i + 2] = roof[i].z;
        roofUvs[2 * i] = (roof[i].x + 0.03f) / 0.0587f, roofUvs[2 * i + 1] = (roof[i].y + 0.039f) / 0.0828f;
    }
    r->DrawTriangleFan(clip, 2, roofPositions, roofUvs);
    Bind(3);
    TexturedFan(clip, {b0, t0, t3, b3}, false);  // left
    TexturedFan(clip, {b1, t1, t2, b2}, false);  // right

    // Moves to the gun's pivot, turns, and moves back, so the gun elevates about that point and
    // not about the model's origin.
    r->Translate(-0.00054f, 0.045233f, 0.083564f);
    r->RotateX(gModelGunElevation);
    r->Translate(0.00054f, -0.045233f, -0.083564f);
    gModelVehicle->DrawMuzzleBlast(1.0f, -0.00054f, 0.1478763f, 0.083564f);
    gModelVehicle->ApplyGunRecoil(-0.012f);
    const float muzzle = LowDetailBarrelFactor(own.gunOverhang) * 0.147876304f;
    const float ring[3][2] = {{-0.0005f, 0.0867f}, {-0.0041f, 0.0805f}, {0.0031f, 0.0805f}};
    const P r0{ring[0][0], 0.0452f, ring[0][1]}, r1{ring[1][0], 0.0452f, ring[1][1]},
        r2{ring[2][0], 0.0452f, ring[2][1]};
    const P m0{ring[0][0], muzzle, ring[0][1]}, m1{ring[1][0], muzzle, ring[1][1]}, m2{ring[2][0], muzzle, ring[2][1]};
    Bind(5);
    // A three-sided barrel fanned from its top root point: two triangles down each flank, sharing
    // the top edge. The underside is left open.
    TexturedFan(clip, {r0, r2, m2, m0, m1, r1}, false);
    r->PopMatrix();
    r->SetBackFaceCulling(true);
}

// Takes nothing from the vehicle itself: no scale, no turret, just fixed faces in the matrix it is
// given.
void DrawLowDetailTransport(bool clip)
{
    Renderer* r = gRenderer;
    if (r == nullptr)
        return;
    r->SetBackFaceCulling(false);
    // The load bed behind, the cab, the bonnet and the nose.
    constexpr float xl = -0.0438f, xr = 0.0431f, yRear = -0.0976f, yNose = 0.1137f;
    // Neighbouring faces share these values and must keep doing so, or gaps open between them.
    constexpr float zFloor = 0.03f, zTop = 0.0756f, yCab = 0.018f, yScreen = 0.036f, zBonnet = 0.058f;
    constexpr float bl = -0.03f, br = 0.03f;
    Bind(2);
    // As with the tank's deck, the fan starts on an edge of both planes: two triangles for the
    // top, two for the tail.
    const P bed[6] = {{xl, yRear, zTop}, {xl, yCab, zTop}, {xr, yCab, zTop},
                      {xr, yRear, zTop}, {xr, yRear, zFloor}, {xl, yRear, zFloor}};
    TexturedFan(clip, bed, true);
    const P cabRoof[4] = {{xl, yCab, zTop}, {xl, yScreen, zTop}, {xr, yScreen, zTop}, {xr, yCab, zTop}};
    TexturedFan(clip, cabRoof, true);
    const P bonnet[5] = {{bl, yScreen + 0.01f, zBonnet}, {br, yScreen + 0.01f, zBonnet}, {br, yNose - 0.006f, zBonnet - 0.006f},
                         {0.0f, yNose, zBonnet - 0.002f}, {bl, yNose - 0.006f, zBonnet - 0.006f}};
    TexturedFan(clip, bonnet, true);
    const P nose[4] = {{bl, yNose, zFloor}, {bl, yNose - 0.006f, zBonnet - 0.006f}, {br, yNose - 0.006f, zBonnet - 0.006f},
                       {br, yNose, zFloor}};
    TexturedFan(clip, nose, true);

    Bind(1);
    const P screen[5] = {{xl, yScreen, zBonnet}, {xl, yScreen, zTop}, {xr, yScreen, zTop}, {xr, yScreen, zBonnet},
                         {0.0f, yScreen, zBonnet - 0.004f}};
    TexturedFan(clip, screen, true);
    for (float x : {xl, xr}) {
        const P bedSide[4] = {{x, yRear, zFloor}, {x, yRear, zTop}, {x, yCab, zTop}, {x, yCab, zFloor}};
        TexturedFan(clip, bedSide, false);
        // The foot reaches 0.01 past the screen, to the y where the bonnet's side begins.
        const P cabSide[4] = {{x, yCab, zFloor}, {x, yCab, zTop}, {x, yScreen, zTop}, {x, yScreen + 0.01f, zFloor}};
        TexturedFan(clip, cabSide, false);
    }
    const P screenFoot[4] = {{xl, yScreen, zFloor}, {xl, yScreen, zBonnet}, {xr, yScreen, zBonnet}, {xr, yScreen, zFloor}};
    TexturedFan(clip, screenFoot, true);
    for (float x : {bl, br}) {
        const P bonnetSide[4] = {{x, yScreen + 0.01f, zFloor}, {x, yScreen + 0.01f, zBonnet},
                                 {x, yNose - 0.006f, zBonnet - 0.006f}, {x, yNose, zFloor}};
        TexturedFan(clip, bonnetSide, false);
    }
    // Outer faces of the wheels and the running gear.
    for (float sign : {-1.0f, 1.0f}) {
        const P wheel[4] = {{0.035f * sign, 0.077f, 0.0f}, {0.035f * sign, 0.077f, 0.031f},
                            {0.035f * sign, 0.108f, 0.031f}, {0.035f * sign, 0.108f, 0.0f}};
        TexturedFan(clip, wheel, false);
        const P gear[4] = {{0.041f * sign, -0.083f, 0.0f}, {0.041f * sign, -0.083f, 0.036f},
                           {0.041f * sign, 0.017f, 0.036f}, {0.041f * sign, 0.017f, 0.0f}};
        TexturedFan(clip, gear, false);
    }

    // The dark rest of the wheels and the running-gear blocks.
    r->SetColour(0.15f, 0.1f, 0.1f);
    struct Block {
        float x0, x1, y0, y1, z1;
    };
    const Block blocks[4] = {{0.027f, 0.035f, 0.077f, 0.108f, 0.031f}, {-0.035f, -0.027f, 0.077f, 0.108f, 0.031f},
                             {0.031f, 0.041f, -0.083f, 0.017f, 0.036f}, {-0.041f, -0.031f, -0.083f, 0.017f, 0.036f}};
    for (const Block& b : blocks) {
        // The side nearest the centre line, given x0 below x1: 0.027 for the right wheel, -0.027
        // for the left. The outer side is not drawn here, since the textured faces above already
        // fill it.
        const float inner = b.x0 + b.x1 > 0.0f ? b.x0 : b.x1;
        const P front[4] = {{b.x0, b.y1, 0.0f}, {b.x0, b.y1, b.z1}, {b.x1, b.y1, b.z1}, {b.x1, b.y1, 0.0f}};
        const P top[4] = {{b.x0, b.y0, b.z1}, {b.x0, b.y1, b.z1}, {b.x1, b.y1, b.z1}, {b.x1, b.y0, b.z1}};
        const P back[4] = {{b.x0, b.y0, 0.0f}, {b.x0, b.y0, b.z1}, {b.x1, b.y0, b.z1}, {b.x1, b.y0, 0.0f}};
        const P side[4] = {{inner, b.y0, 0.0f}, {inner, b.y0, b.z1}, {inner, b.y1, b.z1}, {inner, b.y1, 0.0f}};
        FlatFan(clip, front);
        FlatFan(clip, top);
        FlatFan(clip, back);
        FlatFan(clip, side);
    }
    // The towing eye under the tail.
    r->DrawFlatTriangle(-0.004f, yRear, 0.012f, 0.004f, yRear, 0.012f, 0.0f, yRear - 0.006f, 0.016f);
    // Back to white, so the dark colour does not carry over into later drawing.
    r->SetColour(1.0f, 1.0f, 1.0f);
    r->SetBackFaceCulling(true);
}
