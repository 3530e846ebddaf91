/*
 * Draws what a soldier figure holds in its second hand, and the flamethrower tanks on its back.
 * DrawCarriedWeapon decides whether anything shows, moves from the forearm to the grip, applies
 * the man's weapon pose, and then calls a helper for kinds 0 to 5 or draws the tables itself. The
 * weapons combine flat-coloured shapes from the constant tables with pictures on thin slabs.
 * Helpers leave their matrix changes for DrawCarriedWeapon to pop, but must turn culling on again
 * themselves. DrawBackTanks is independent and works in the body frame.
 */
#include "models/carried_weapons.h"

#include "models/figure_state.h"
#include "models/figure_unit.h"
#include "models/model_state.h"
#include "render/renderer.h"

namespace {

enum Nation { kGerman = 0, kUs = 1, kBritish = 2, kCanadian = 3, kPolish = 4, kFrench = 5 };
bool Commonwealth(int32_t n) { return n == kBritish || n == kCanadian || n == kPolish; }

// Kind 3, German: the tripod, a leg straight back and two splayed, and two struts.
constexpr float kGermanTripodBack[] = {
    2.0f, -10.5f, -32.0f,
    -1.0f, -10.5f, -32.0f,
    0.5f, -50.1f, -63.8f,
    0.5f, -51.9f, -61.4f,
    2.0f, -10.5f, -32.0f,
    -1.0f, -10.5f, -32.0f,
    0.5f, -50.1f, -63.8f,
    0.5f, -51.9f, -61.4f,
};
// Four corners listed twice, as in the other legs, struts, bars and the wedge. A strip over a b c
// d a b c d gives abc, bcd, cda, dab and then abc, bcd again, so its six triangles close all four
// faces of a thin spike.
constexpr float kGermanTripodLeft[] = {
    0.0f, -12.0f, 2.5f,
    0.0f, -9.0f, 2.5f,
    -18.94f, -10.5f, -18.66f,
    -21.06f, -10.5f, -16.54f,
    0.0f, -12.0f, 2.5f,
    0.0f, -9.0f, 2.5f,
    -18.94f, -10.5f, -18.66f,
    -21.06f, -10.5f, -16.54f,
};
// The left leg with x negated and the first two corners swapped. Negating x alone would turn the
// triangles inside out; the swap turns them back. The other tripod and bipod pairs follow the same
// rule.
constexpr float kGermanTripodRight[] = {
    0.0f, -9.0f, 2.5f,
    0.0f, -12.0f, 2.5f,
    18.94f, -10.5f, -18.66f,
    21.06f, -10.5f, -16.54f,
    0.0f, -9.0f, 2.5f,
    0.0f, -12.0f, 2.5f,
    18.94f, -10.5f, -18.66f,
    21.06f, -10.5f, -16.54f,
};
constexpr float kGermanStrutLeft[] = {
    -4.95f, -9.846f, -11.5f,
    -7.65f, -11.15f, -11.5f,
    -0.5398f, -22.39f, -33.45f,
    0.5398f, -24.61f, -31.75f,
    -4.95f, -9.846f, -11.5f,
    -7.65f, -11.15f, -11.5f,
    -0.5398f, -22.39f, -33.45f,
    0.5398f, -24.61f, -31.75f,
};
constexpr float kGermanStrutRight[] = {
    8.033f, -11.19f, -11.5f,
    5.367f, -9.813f, -11.5f,
    0.5648f, -22.4f, -33.45f,
    -0.5648f, -24.6f, -31.75f,
    8.033f, -11.19f, -11.5f,
    5.367f, -9.813f, -11.5f,
    0.5648f, -22.4f, -33.45f,
    -0.5648f, -24.6f, -31.75f,
};
// Kind 3, others: the tripod under the heavy gun (first small arms 25).
constexpr float kHeavyTripodBack[] = {
    1.5f, -5.0f, -17.5f,
    -1.5f, -5.0f, -17.5f,
    0.0f, -57.52f, -64.74f,
    0.0f, -59.48f, -62.46f,
    1.5f, -5.0f, -17.5f,
    -1.5f, -5.0f, -17.5f,
    0.0f, -57.52f, -64.74f,
    0.0f, -59.48f, -62.46f,
};
constexpr float kHeavyTripodLeft[] = {
    0.8392f, -7.743f, -17.5f,
    -0.8392f, -5.257f, -17.5f,
    -18.9f, -19.26f, -64.3f,
    -21.1f, -20.74f, -62.9f,
    0.8392f, -7.743f, -17.5f,
    -0.8392f, -5.257f, -17.5f,
    -18.9f, -19.26f, -64.3f,
    -21.1f, -20.74f, -62.9f,
};
constexpr float kHeavyTripodRight[] = {
    0.8392f, -5.257f, -17.5f,
    -0.8392f, -7.743f, -17.5f,
    18.9f, -19.26f, -64.3f,
    21.1f, -20.74f, -62.9f,
    0.8392f, -5.257f, -17.5f,
    -0.8392f, -7.743f, -17.5f,
    18.9f, -19.26f, -64.3f,
    21.1f, -20.74f, -62.9f,
};
// Kind 3, others: the light tripod.
constexpr float kLightTripodBack[] = {
    1.5f, -30.0f, -17.5f,
    -1.5f, -30.0f, -17.5f,
    0.0f, -57.22f, -64.39f,
    0.0f, -59.78f, -62.81f,
    1.5f, -30.0f, -17.5f,
    -1.5f, -30.0f, -17.5f,
    0.0f, -57.22f, -64.39f,
    0.0f, -59.78f, -62.81f,
};
constexpr float kLightTripodLeft[] = {
    -0.1584f, -32.17f, -17.5f,
    -2.842f, -30.83f, -17.5f,
    -14.44f, -57.38f, -64.42f,
    -15.56f, -59.62f, -62.78f,
    -0.1584f, -32.17f, -17.5f,
    -2.842f, -30.83f, -17.5f,
    -14.44f, -57.38f, -64.42f,
    -15.56f, -59.62f, -62.78f,
};
constexpr float kLightTripodRight[] = {
    2.842f, -30.83f, -17.5f,
    0.1584f, -32.17f, -17.5f,
    14.44f, -57.38f, -64.42f,
    15.56f, -59.62f, -62.78f,
    2.842f, -30.83f, -17.5f,
    0.1584f, -32.17f, -17.5f,
    14.44f, -57.38f, -64.42f,
    15.56f, -59.62f, -62.78f,
};
// Kind 4: bipod and stock leg.
constexpr float kBipodBack[] = {
    1.5f, -10.5f, -17.5f,
    -1.5f, -10.5f, -17.5f,
    0.0f, -28.11f, -64.17f,
    0.0f, -30.89f, -63.03f,
    1.5f, -10.5f, -17.5f,
    -1.5f, -10.5f, -17.5f,
    0.0f, -28.11f, -64.17f,
    0.0f, -30.89f, -63.03f,
};
constexpr float kBipodLeft[] = {
    0.5571f, -13.39f, -17.5f,
    -0.5571f, -10.61f, -17.5f,
    -18.74f, -19.5f, -64.23f,
    -21.26f, -20.5f, -62.97f,
    0.5571f, -13.39f, -17.5f,
    -0.5571f, -10.61f, -17.5f,
    -18.74f, -19.5f, -64.23f,
    -21.26f, -20.5f, -62.97f,
};
constexpr float kBipodRight[] = {
    0.5571f, -10.61f, -17.5f,
    -0.5571f, -13.39f, -17.5f,
    18.74f, -19.5f, -64.23f,
    21.26f, -20.5f, -62.97f,
    0.5571f, -10.61f, -17.5f,
    -0.5571f, -13.39f, -17.5f,
    18.74f, -19.5f, -64.23f,
    21.26f, -20.5f, -62.97f,
};
// Kind 5: the launcher tube and its two ends.
constexpr float kLauncherTube[] = {
    0.0f, 2.3f, 43.0f,
    0.0f, 2.3f, -56.0f,
    2.2f, 0.4f, 43.0f,
    2.2f, 0.4f, -56.0f,
    0.8f, -1.9f, 43.0f,
    0.8f, -1.9f, -56.0f,
    -0.8f, -1.9f, 43.0f,
    -0.8f, -1.9f, -56.0f,
    -2.2f, 0.4f, 43.0f,
    -2.2f, 0.4f, -56.0f,
    0.0f, 2.3f, 43.0f,
    0.0f, 2.3f, -56.0f,
};
constexpr float kLauncherFront[] = {
    0.0f, 2.3f, 43.0f,
    2.2f, 0.4f, 43.0f,
    0.8f, -1.9f, 43.0f,
    -0.8f, -1.9f, 43.0f,
    -2.2f, 0.4f, 43.0f,
};
// Runs round the rim the opposite way to kLauncherFront, so that this cap faces backwards and not
// into the tube.
constexpr float kLauncherBack[] = {
    0.0f, 2.3f, -56.0f,
    -2.2f, 0.4f, -56.0f,
    -0.8f, -1.9f, -56.0f,
    0.8f, -1.9f, -56.0f,
    2.2f, 0.4f, -56.0f,
};
// Kind 6: two thin bars.
constexpr float kBarLow[] = {
    -1.9f, 2.0f, -13.0f,
    1.9f, 2.0f, -13.0f,
    0.0f, 0.1f, -36.0f,
    0.0f, 3.9f, -36.0f,
    -1.9f, 2.0f, -13.0f,
    1.9f, 2.0f, -13.0f,
    0.0f, 0.1f, -36.0f,
    0.0f, 3.9f, -36.0f,
};
constexpr float kBarHigh[] = {
    -1.9f, 1.0f, 8.0f,
    1.9f, 1.0f, 8.0f,
    0.0f, -0.9f, -14.0f,
    0.0f, 2.9f, -14.0f,
    -1.9f, 1.0f, 8.0f,
    1.9f, 1.0f, 8.0f,
    0.0f, -0.9f, -14.0f,
    0.0f, 2.9f, -14.0f,
};
// Kind 9: the box, as two fans about opposite corners.
constexpr float kBoxNear[] = {
    0.0f, 0.0f, 0.0f,
    8.0f, 0.0f, 0.0f,
    8.0f, 2.0f, 0.0f,
    0.0f, 2.0f, 0.0f,
    0.0f, 2.0f, 8.0f,
    0.0f, 0.0f, 8.0f,
    8.0f, 0.0f, 8.0f,
    8.0f, 0.0f, 0.0f,
};
// A fan about corner (8, 2, 8) covers the faces x 8, y 2 and z 8. kBoxNear, fanned about the
// origin, covers x 0, y 0 and z 0, so it takes both to close the box.
constexpr float kBoxFar[] = {
    8.0f, 2.0f, 8.0f,
    8.0f, 0.0f, 8.0f,
    0.0f, 0.0f, 8.0f,
    0.0f, 2.0f, 8.0f,
    0.0f, 2.0f, 0.0f,
    8.0f, 2.0f, 0.0f,
    8.0f, 0.0f, 0.0f,
    8.0f, 0.0f, 8.0f,
};
// Kinds 10 and 11: the wedge, its edge along y 0.
constexpr float kWedge[] = {
    2.0f, 0.0f, 0.0f,
    -2.0f, 0.0f, 0.0f,
    0.0f, 4.0f, 0.0f,
    0.0f, 4.0f, -16.0f,
    2.0f, 0.0f, 0.0f,
    -2.0f, 0.0f, 0.0f,
    0.0f, 4.0f, 0.0f,
    0.0f, 4.0f, -16.0f,
};
// Back tanks: three sides of each tank; the side against the back is hidden by the torso.
// The open side reaches into the torso, whose back is at y -9.4 and more,
// and stays below the shoulders: the tops slope down to it.
constexpr float kTankLeft[] = {
    -12.0f, -8.0f, 80.0f,
    -12.0f, -8.0f, 112.0f,
    -12.0f, -20.0f, 80.0f,
    -12.0f, -20.0f, 120.0f,
    -2.0f, -20.0f, 80.0f,
    -2.0f, -20.0f, 120.0f,
    -2.0f, -8.0f, 80.0f,
    -2.0f, -8.0f, 112.0f,
};
// The left tank moved by 14 along x, not mirrored: -12 becomes 2 and -2 becomes 12. The corners
// are walked in the same direction, so the faces still point outwards.
constexpr float kTankRight[] = {
    2.0f, -8.0f, 80.0f,
    2.0f, -8.0f, 112.0f,
    2.0f, -20.0f, 80.0f,
    2.0f, -20.0f, 120.0f,
    12.0f, -20.0f, 80.0f,
    12.0f, -20.0f, 120.0f,
    12.0f, -8.0f, 80.0f,
    12.0f, -8.0f, 112.0f,
};
// Their pyramid tops.
constexpr float kTankTopLeft[] = {
    -6.0f, -15.0f, 123.0f,
    -12.0f, -8.0f, 112.0f,
    -2.0f, -8.0f, 112.0f,
    -2.0f, -20.0f, 120.0f,
    -12.0f, -20.0f, 120.0f,
    -12.0f, -8.0f, 112.0f,
};
// The rim is the left rim moved by 14, but the apex is mirrored, from -6 to 6. The rim heights,
// 112 at y -8 and 120 at y -20, repeat the tops of kTankRight; changing one alone opens a gap.
constexpr float kTankTopRight[] = {
    6.0f, -15.0f, 123.0f,
    2.0f, -8.0f, 112.0f,
    12.0f, -8.0f, 112.0f,
    12.0f, -20.0f, 120.0f,
    2.0f, -20.0f, 120.0f,
    2.0f, -8.0f, 112.0f,
};

const Picture* WeaponPicture(int32_t n) { return gFigureScene ? gFigureScene->WeaponPicture(n) : nullptr; }

// A side silhouette: the weapon's picture on both faces of a thin slab.
struct Silhouette {
    float h, y0, y1, z0, z1;
};

// Both faces give the same corner the same picture coordinates, u rising as z falls and v rising
// with y, so the two outlines coincide. The second quad lists its corners in reverse order, which
// makes it face -x; with culling on, a viewer sees one face at a time.
void DrawSides(Renderer& r, const Silhouette& s, bool fullPicture)
{
    const float lo = fullPicture ? 0.0f : 0.012f;
    const float hiU = 0.998f, hiV = fullPicture ? 1.0f : 0.998f;
    // Corners (y0, z1), (y1, z1), (y1, z0), (y0, z0).
    r.DrawTexturedQuad(s.h, s.y0, s.z1, lo, lo, s.h, s.y1, s.z1, lo, hiV, s.h, s.y1, s.z0, hiU, hiV, s.h, s.y0, s.z0, hiU,
                       lo);
    r.DrawTexturedQuad(-s.h, s.y0, s.z0, hiU, lo, -s.h, s.y1, s.z0, hiU, hiV, -s.h, s.y1, s.z1, lo, hiV, -s.h, s.y0, s.z1,
                       lo, lo);
}

// The top strip of kinds 0 to 2: a slanted part from (ya, zt) to (yt, zm),
// then a straight part on to z0; no slanted part when ya is NaN-free false.
void DrawTopStrip(Renderer& r, float h, bool slanted, float ya, float zt, float yt, float zm, float z0)
{
    // Slightly narrower than the slab: for h 1 the strip spans x -0.97 to 0.97, between the two
    // side faces.
    const float x = 0.97f * h;
    r.DrawTexturedQuad(x, yt, zm, 0.012f, 0.3f, -x, yt, zm, 0.998f, 0.3f, -x, yt, z0, 0.998f, 0.998f, x, yt, z0, 0.012f,
                       0.998f);
    // Both parts meet at (yt, zm) with v 0.3, which keeps the picture continuous over the bend.
    // The flag alone decides: when it is false, ya and zt are not read and the caller may pass
    // zeros.
    if (slanted)
        r.DrawTexturedQuad(x, ya, zt, 0.012f, 0.012f, -x, ya, zt, 0.998f, 0.012f, -x, yt, zm, 0.998f, 0.3f, x, yt, zm,
                           0.012f, 0.3f);
}

// The top strip of kinds 3 and 4: the plane y -2 from z 15 to the kind's end.
void DrawGunTop(Renderer& r, float endZ)
{
    r.DrawTexturedQuad(1.8f, -2.0f, 15.0f, 0.0f, 0.0f, -1.8f, -2.0f, 15.0f, 1.0f, 0.0f, -1.8f, -2.0f, endZ, 1.0f, 1.0f, 1.8f,
                       -2.0f, endZ, 0.0f, 1.0f);
}

void DrawLegs(Renderer& r, bool clip, const float* a, const float* b, const float* c)
{
    r.DrawFlatTriangleStrip(clip, 6, a);
    r.DrawFlatTriangleStrip(clip, 6, b);
    r.DrawFlatTriangleStrip(clip, 6, c);
}

// The side faces rely on culling being on, while the top strip and the scope are single sheets
// that must show from both sides, so culling goes off between them. Nations other than German and
// Commonwealth share side picture 5.
void DrawRifle(Renderer& r, const FigureUnit& unit)
{
    const int32_t n = unit.Nationality();
    const int32_t side = n == kGerman ? 8 : Commonwealth(n) ? 7 : 5;
    r.SetTexture(WeaponPicture(side));
    DrawSides(r, {1.0f, -8.2f, 6.0f, -56.4f, 27.9f}, false);
    r.SetBackFaceCulling(false);
    r.SetTexture(WeaponPicture(6));
    DrawTopStrip(r, 1.0f, true, -4.65f, 26.9f, 3.16f, -1.605f, -56.4f);
    if (unit.UsesWeapon95()) {
        // The sniper's scope.
        r.SetTexture(WeaponPicture(10));
        r.DrawTexturedQuad(0.0f, 5.006f, 5.139f, 0.0f, 0.0f, 0.0f, 8.13f, 5.139f, 0.0f, 1.0f, 0.0f, 8.13f, -12.564f, 1.0f, 1.0f,
                           0.0f, 5.006f, -12.564f, 1.0f, 0.0f);
    }
    r.SetBackFaceCulling(true);
}

void DrawSubMachineGun(Renderer& r)
{
    r.SetTexture(WeaponPicture(3));
    DrawSides(r, {1.0f, -15.3f, 5.1f, -39.3f, 18.8f}, false);
    r.SetBackFaceCulling(false);
    r.SetTexture(WeaponPicture(1));
    DrawTopStrip(r, 1.0f, true, 0.0f, 18.8f, 1.02f, 7.18f, -39.3f);
    r.SetBackFaceCulling(true);
}

void DrawSquadWeapon(Renderer& r, const FigureUnit& unit)
{
    const int32_t n = unit.Nationality();
    if (n == kGerman) {
        r.SetTexture(WeaponPicture(4));
        DrawSides(r, {1.0f, -15.75f, 3.0f, -35.0f, 9.0f}, false);
        r.SetBackFaceCulling(false);
        r.SetTexture(WeaponPicture(1));
        DrawTopStrip(r, 1.0f, false, 0.0f, 0.0f, 1.125f, 4.6f, -35.0f);
    } else {
        r.SetTexture(WeaponPicture(Commonwealth(n) ? 11 : 9));
        DrawSides(r, {1.0f, -14.0f, 3.0f, -28.2f, 26.2f}, false);
        r.SetBackFaceCulling(false);
        // This samples part of picture 11, still bound from the sides, so it has to come before
        // picture 6 is set. As a single sheet in the plane y 0 it also needs culling off.
        if (Commonwealth(n)) {
            // The magazine standing out on the left.
            r.DrawTexturedQuad(0.0f, 0.0f, -9.968f, 0.375f, 0.8f, -12.0f, 0.0f, -9.968f, 0.57f, 0.8f, -12.0f, 0.0f, -13.468f,
                               0.57f, 0.87f, 0.0f, 0.0f, -13.468f, 0.375f, 0.87f);
        }
        r.SetTexture(WeaponPicture(6));
        DrawTopStrip(r, 1.0f, true, -7.2f, 26.2f, 0.45f, -1.0f, -28.2f);
    }
    r.SetBackFaceCulling(true);
}

// Draws the stand first in flat colour, then the gun as a silhouette with a top plate. The matrix
// changes are not undone here: they last until DrawCarriedWeapon pops, so anything drawn after
// this in the hand's frame would be displaced.
void DrawMachineGun(Renderer& r, const FigureUnit& unit, bool clip)
{
    if (unit.Nationality() == kGerman) {
        r.SetColour(0.17f, 0.18f, 0.2f);
        DrawLegs(r, clip, kGermanTripodBack, kGermanTripodLeft, kGermanTripodRight);
        r.DrawFlatTriangleStrip(clip, 6, kGermanStrutLeft);
        r.DrawFlatTriangleStrip(clip, 6, kGermanStrutRight);
        r.SetTexture(WeaponPicture(0));
        DrawSides(r, {1.8f, -10.5f, 9.5f, -72.0f, 15.0f}, true);
        r.SetBackFaceCulling(false);
        r.SetTexture(WeaponPicture(1));
        DrawGunTop(r, -66.0f);
    } else {
        r.SetColour(0.22f, 0.22f, 0.15f);
        const bool heavy = unit.FirstSmallArmsId() == 25;
        if (heavy) {
            // The shifts add up: the stand lies at z -10, the gun at -20. The scale comes after
            // the legs so that it touches the gun alone: silhouette z 15 becomes -20 + 21 = 1, z
            // -72 becomes -20 - 100.8 = -120.8, and y -30 to 8 shrinks to -9.6 to 2.56.
            r.TranslateZ(-10.0f);
            DrawLegs(r, clip, kHeavyTripodBack, kHeavyTripodLeft, kHeavyTripodRight);
            r.TranslateZ(-10.0f);
            r.Scale(1.4f, 0.32f, 1.4f);
        } else {
            // The shift of 5 in y carries stand and gun alike; the -8 in z after the legs moves
            // only the gun.
            r.TranslateY(5.0f);
            DrawLegs(r, clip, kLightTripodBack, kLightTripodLeft, kLightTripodRight);
            r.TranslateZ(-8.0f);
        }
        r.SetTexture(WeaponPicture(heavy ? 13 : 12));
        DrawSides(r, {1.8f, -30.0f, 8.0f, -72.0f, 15.0f}, true);
        r.SetBackFaceCulling(false);
        r.SetTexture(WeaponPicture(14));
        DrawGunTop(r, heavy ? -72.0f : -59.0f);
    }
    r.SetBackFaceCulling(true);
}

void DrawLightMachineGun(Renderer& r, const FigureUnit& unit, bool clip)
{
    r.SetColour(0.22f, 0.22f, 0.15f);
    DrawLegs(r, clip, kBipodBack, kBipodLeft, kBipodRight);
    r.TranslateZ(-8.0f);
    r.SetTexture(WeaponPicture(2));
    DrawSides(r, {1.8f, -10.5f, 8.0f, -72.0f, 15.0f}, true);
    r.SetBackFaceCulling(false);
    // The top follows the side the unit fights on, not the man's nationality.
    r.SetTexture(WeaponPicture(unit.SideByte() == 1 ? 1 : 14));
    DrawGunTop(r, -66.0f);
    r.SetBackFaceCulling(true);
}

// One tube table serves three launchers, sized by the matrix set before it. With the scale ahead
// of the shift, the German z becomes 1.19 * (z + 15), so the ends 43 and -56 land at 69.02 and
// -48.79. The Commonwealth factor 0.72 gives 41.76 and -29.52, and the rest get 58 and -41.
void DrawLauncher(Renderer& r, const FigureUnit& unit, bool clip)
{
    r.SetColour(0.15f, 0.2f, 0.15f);
    const int32_t n = unit.Nationality();
    bool testOff = false;
    if (n == kGerman) {
        r.SetColour(0.64f, 0.58f, 0.33f);
        r.Scale(1.467f, 1.467f, 1.19f);
        r.TranslateZ(15.0f);
    } else if (Commonwealth(n)) {
        r.Scale(1.1f, 1.1f, 0.72f);
        r.TranslateZ(15.0f);
        // The fittings are single sheets, so culling goes off, and here it stays off for the tube
        // and caps too. The first sheet lies at z 43.02, just beyond the front cap at 43, because
        // two surfaces in one plane would flicker.
        r.SetBackFaceCulling(false);
        testOff = true;
        r.DrawFlatQuad(-3.0f, -5.0f, 43.02f, 3.0f, -5.0f, 43.02f, 3.0f, 5.0f, 43.02f, -3.0f, 5.0f, 43.02f);
        r.DrawFlatQuad(0.0f, 0.0f, -31.0f, 0.0f, -9.0f, -31.0f, 0.0f, -9.0f, -33.0f, 0.0f, 0.0f, -33.0f);
        r.DrawFlatQuad(-4.0f, -9.0f, -29.0f, 4.0f, -9.0f, -29.0f, 4.0f, -9.0f, -33.0f, -4.0f, -9.0f, -33.0f);
    } else {
        r.TranslateZ(15.0f);
    }
    // Twelve points give ten triangles: five sides, closed because the first pair of points is
    // repeated at the end.
    r.DrawFlatTriangleStrip(clip, 10, kLauncherTube);
    r.SetColour(0.0f, 0.0f, 0.0f);
    r.DrawFlatTriangleFan(clip, 3, kLauncherFront);
    r.DrawFlatTriangleFan(clip, 3, kLauncherBack);
    if (n == kGerman) {
        // The shield with its sighting window.
        r.SetColour(0.67f, 0.61f, 0.36f);
        r.RotateZ(-30.0f);
        r.SetBackFaceCulling(false);
        testOff = true;
        // Four sheets frame the window and leave x -4.9 to -2.1, y 1 to 5.5 open. The side pieces
        // run from 0.9 to 5.6, overlapping the lower and upper sheets by 0.1, so no slit shows at
        // the joints.
        r.DrawFlatQuad(-10.0f, -9.0f, -29.0f, 3.0f, -9.0f, -29.0f, 3.0f, 1.0f, -29.0f, -10.0f, 1.0f, -29.0f);
        r.DrawFlatQuad(-10.0f, 5.5f, -29.0f, 3.0f, 5.5f, -29.0f, 3.0f, 9.0f, -29.0f, -10.0f, 9.0f, -29.0f);
        r.DrawFlatQuad(-10.0f, 0.9f, -29.0f, -4.9f, 0.9f, -29.0f, -4.9f, 5.6f, -29.0f, -10.0f, 5.6f, -29.0f);
        r.DrawFlatQuad(-2.1f, 0.9f, -29.0f, 3.0f, 0.9f, -29.0f, 3.0f, 5.6f, -29.0f, -2.1f, 5.6f, -29.0f);
    }
    if (testOff)
        r.SetBackFaceCulling(true);
}

}  // namespace

// Each path must take off the shoulder and forearm matrices that ArmsAndWeapon left on the stack:
// two pops when nothing is drawn, three once this function has pushed its own. A return without
// them would displace whatever is drawn next.
void DrawCarriedWeapon(FigureUnit& unit, int32_t man, bool clip)
{
    Renderer& r = *gRenderer;
    // A rider template shows nothing in its hand unless gFigureRiderItem is set. A man out of
    // play, surrendered or captured shows nothing in any case, the rider's item included.
    const bool carries = unit.InPlay() && !(unit.IsRiderTemplate() && !gFigureRiderItem) && !unit.HasSurrendered() &&
                         !unit.IsCaptured();
    const int32_t kind = gFigureRiderItem ? 9 : unit.FigureWeaponKind(man);
    // Kinds 7 and 8 and numbers outside 0 to 11 draw nothing. As they leave here, the default case
    // of the switch can only mean 10 or 11.
    if (!carries || kind < 0 || kind > 11 || kind == 7 || kind == 8) {
        r.PopMatrix();
        r.PopMatrix();
        return;
    }
    r.PushMatrix();
    if (kind == 9)
        r.Translate(-4.2f, 4.5f, -24.0f);
    else
        r.Translate(-0.5f, 4.9f, -24.0f);
    // The pose turns the weapon about the grip, values 16 and 15 first and 14 last; for man 1,
    // value 15 sits at index 3 * 15 + 1 = 46. Kinds 10 and 11 skip this and keep the forearm's
    // direction.
    if (kind != 10 && kind != 11) {
        const float* pose = unit.PoseValues();
        r.RotateZThenX(pose[PoseIndex(16, man)], pose[PoseIndex(15, man)]);
        r.RotateZ(pose[PoseIndex(14, man)]);
    }
    switch (kind) {
    case 0:
        DrawRifle(r, unit);
        break;
    case 1:
        DrawSubMachineGun(r);
        break;
    case 2:
        DrawSquadWeapon(r, unit);
        break;
    case 3:
        DrawMachineGun(r, unit, clip);
        break;
    case 4:
        DrawLightMachineGun(r, unit, clip);
        break;
    case 5:
        DrawLauncher(r, unit, clip);
        break;
    case 6:
        r.SetColour(0.0f, 0.08f, 0.08f);
        r.DrawFlatTriangleStrip(clip, 6, kBarLow);
        r.DrawFlatTriangleStrip(clip, 6, kBarHigh);
        break;
    case 9:
        r.SetColour(0.0f, 0.05f, 0.05f);
        // Each point is shifted first and scaled second, which centres the 8 by 2 box: x runs -4
        // to 4 and then -5.6 to 5.6, y -1.2 to 1.2, z 0 to 12.8.
        r.Scale(1.4f, 1.2f, 1.6f);
        r.TranslateXY(-4.0f, -1.0f);
        r.DrawFlatTriangleFan(clip, 6, kBoxNear);
        r.DrawFlatTriangleFan(clip, 6, kBoxFar);
        break;
    default:  // 10, 11
        r.SetColour(0.0f, 0.08f, 0.08f);
        r.DrawFlatTriangleStrip(clip, 6, kWedge);
        break;
    }
    r.PopMatrix();
    r.PopMatrix();
    r.PopMatrix();
}

void DrawBackTanks(FigureUnit& unit, bool clip)
{
    // The class is asked for only once a main weapon is known to exist. Below spot level 3 nothing
    // is drawn, so the figure does not show the viewer what it carries.
    if (!unit.HasMainWeapon() || unit.MainWeaponClass() != kFlamethrowerClass || unit.SpotLevelForViewer() < 3)
        return;
    Renderer& r = *gRenderer;
    r.SetColour(0.1f, 0.21f, 0.16f);
    r.DrawFlatTriangleStrip(clip, 6, kTankLeft);
    r.DrawFlatTriangleStrip(clip, 6, kTankRight);
    r.SetColour(0.08f, 0.16f, 0.13f);
    // This sheet between the tanks spans x -3 to 3 and so reaches 1 into each tank, whose inner
    // sides are at -2 and 2. The next two quads are the undersides at z 80, which the side strips
    // leave open.
    r.DrawFlatQuad(-3.0f, -12.0f, 85.0f, -3.0f, -12.0f, 115.0f, 3.0f, -12.0f, 115.0f, 3.0f, -12.0f, 85.0f);
    r.DrawFlatQuad(-12.0f, -20.0f, 80.0f, -2.0f, -20.0f, 80.0f, -2.0f, -8.0f, 80.0f, -12.0f, -8.0f, 80.0f);
    r.DrawFlatQuad(2.0f, -20.0f, 80.0f, 12.0f, -20.0f, 80.0f, 12.0f, -8.0f, 80.0f, 2.0f, -8.0f, 80.0f);
    r.SetColour(0.16f, 0.24f, 0.19f);
    r.DrawFlatTriangleFan(clip, 4, kTankTopLeft);
    r.DrawFlatTriangleFan(clip, 4, kTankTopRight);
}
