/*
 * Draws a crew's mortar or gun at the renderer's current matrix. DrawWeaponModel saves the matrix,
 * picks the path by weapon class and restores the matrix at the end. The gun path runs a textured
 * builder when the unit is identified and has a model index, and otherwise falls back to the flat
 * generic gun. Each path sets its scale, tests a cull box and draws nothing when the box is out of
 * view. The inner functions leave the matrix changed, so a direct caller must save it.
 */
#include "models/weapon_drawing.h"

#include "models/figure_unit.h"
#include "models/model_state.h"
#include "models/weapon_models.h"
#include "render/cull_box.h"
#include "render/renderer.h"

namespace {

constexpr float kMortarScales[3] = {0.564f, 0.9f, 1.1f};  // by size class

// --- The mortar: every face wound clockwise seen from outside.
// Bipod legs and brace: slim closed rods, an edge across each end.
constexpr float kMortarLeftLeg[] = {
    20.87f, 64.66f, 0.0f,
    19.13f, 67.34f, 0.0f,
    -1.144f, 52.26f, 38.17f,
    1.144f, 53.74f, 39.83f,
    20.87f, 64.66f, 0.0f,
    19.13f, 67.34f, 0.0f,
    -1.144f, 52.26f, 38.17f,
    1.144f, 53.74f, 39.83f,
};
// The left leg with x negated and the first two points of its four-point cycle swapped. The
// mirroring reverses the winding and the swap turns it back, so the faces still look outward.
constexpr float kMortarRightLeg[] = {
    -19.13f, 67.34f, 0.0f,
    -20.87f, 64.66f, 0.0f,
    1.144f, 52.26f, 38.17f,
    -1.144f, 53.74f, 39.83f,
    -19.13f, 67.34f, 0.0f,
    -20.87f, 64.66f, 0.0f,
    1.144f, 52.26f, 38.17f,
    -1.144f, 53.74f, 39.83f,
};
constexpr float kMortarBrace[] = {
    1.2f, 59.0f, 20.0f,
    -1.2f, 59.0f, 20.0f,
    0.0f, 43.85f, 64.64f,
    0.0f, 46.15f, 65.36f,
    1.2f, 59.0f, 20.0f,
    -1.2f, 59.0f, 20.0f,
    0.0f, 43.85f, 64.64f,
    0.0f, 46.15f, 65.36f,
};
// Tube: five faces of a pentagonal prism from the base plate to the mouth.
constexpr float kMortarTube[] = {
    3.276e-16f, 10.7f, 0.0f,
    3.276e-16f, 63.35f, 90.0f,
    -5.088f, 6.613f, 0.0f,
    -5.088f, 59.26f, 90.0f,
    -3.145f, 9.819e-16f, 0.0f,
    -3.145f, 52.65f, 90.0f,
    3.145f, 0.0f, 0.0f,
    3.145f, 52.65f, 90.0f,
    5.088f, 6.613f, 0.0f,
    5.088f, 59.26f, 90.0f,
    3.276e-16f, 10.7f, 0.0f,
    3.276e-16f, 63.35f, 90.0f,
};
// The mouth: the tube's five top corners.
constexpr float kMortarMouth[] = {
    3.276e-16f, 63.35f, 90.0f,
    5.088f, 59.26f, 90.0f,
    3.145f, 52.65f, 90.0f,
    -3.145f, 52.65f, 90.0f,
    -5.088f, 59.26f, 90.0f,
};

// --- The generic gun, in its own units before the 1.25 x size scale.
// Shield: front, top and back of its box; the ends are quads, the bottom faces the ground.
constexpr float kGunShield[] = {
    10.7f, 13.3f, 9.7f,
    -10.7f, 13.3f, 9.7f,
    10.7f, 13.3f, 25.0f,
    -10.7f, 13.3f, 25.0f,
    10.7f, 17.3f, 25.0f,
    -10.7f, 17.3f, 25.0f,
    10.7f, 17.3f, 9.7f,
    -10.7f, 17.3f, 9.7f,
};
// Cradle: a three-sided prism, closed by two triangles.
constexpr float kGunCradle[] = {
    0.0f, 35.8f, 16.7f,
    0.0f, 0.0f, 16.7f,
    1.7f, 35.8f, 20.1f,
    1.7f, 0.0f, 20.1f,
    -1.7f, 35.8f, 20.1f,
    -1.7f, 0.0f, 20.1f,
    0.0f, 35.8f, 16.7f,
    0.0f, 0.0f, 16.7f,
};
// Trail leg from the spade in the ground to the axle.
constexpr float kGunTrail[] = {
    -32.9f, -29.7f, -0.9f,
    -18.3f, -7.45f, 9.2f,
    -15.7f, -6.85f, 1.2f,
    -3.7f, 14.8f, 8.6f,
    -20.9f, -8.05f, 1.2f,
    -18.3f, -7.45f, 9.2f,
    -32.9f, -29.7f, -0.9f,
    -15.7f, -6.85f, 1.2f,
};
// Tyre: seven faces of an octagonal band; the eighth would lie on the ground.
constexpr float kGunTyre[] = {
    -12.2f, 11.08f, 0.0f,
    -17.2f, 11.08f, 0.0f,
    -12.2f, 5.6f, 5.477f,
    -17.2f, 5.6f, 5.477f,
    -12.2f, 5.6f, 13.22f,
    -17.2f, 5.6f, 13.22f,
    -12.2f, 11.08f, 18.7f,
    -17.2f, 11.08f, 18.7f,
    -12.2f, 18.82f, 18.7f,
    -17.2f, 18.82f, 18.7f,
    -12.2f, 24.3f, 13.22f,
    -17.2f, 24.3f, 13.22f,
    -12.2f, 24.3f, 5.477f,
    -17.2f, 24.3f, 5.477f,
    -12.2f, 18.82f, 3.553e-15f,
    -17.2f, 18.82f, 3.553e-15f,
};
// Wheel discs: outer and inner face.
constexpr float kGunWheelOuter[] = {
    -17.2f, 11.08f, 0.0f,
    -17.2f, 18.82f, 3.553e-15f,
    -17.2f, 24.3f, 5.477f,
    -17.2f, 24.3f, 13.22f,
    -17.2f, 18.82f, 18.7f,
    -17.2f, 11.08f, 18.7f,
    -17.2f, 5.6f, 13.22f,
    -17.2f, 5.6f, 5.477f,
};
// Runs round the rim the opposite way from the outer disc, because it faces the opposite way. Both
// lists start at the same corner and share one UV table.
constexpr float kGunWheelInner[] = {
    -12.2f, 11.08f, 0.0f,
    -12.2f, 5.6f, 5.477f,
    -12.2f, 5.6f, 13.22f,
    -12.2f, 11.08f, 18.7f,
    -12.2f, 18.82f, 18.7f,
    -12.2f, 24.3f, 13.22f,
    -12.2f, 24.3f, 5.477f,
    -12.2f, 18.82f, 3.553e-15f,
};
// Barrel: a closed hexagonal tube, wound for the mirrored frame it is drawn in.
constexpr float kGunBarrel[] = {
    1.5f, 0.0f, 21.55f,
    1.5f, 62.4f, 21.55f,
    0.75f, 0.0f, 22.9f,
    0.75f, 62.4f, 22.9f,
    -0.75f, 0.0f, 22.9f,
    -0.75f, 62.4f, 22.9f,
    -1.5f, 0.0f, 21.55f,
    -1.5f, 62.4f, 21.55f,
    -0.75f, 0.0f, 20.2f,
    -0.75f, 62.4f, 20.2f,
    0.75f, 0.0f, 20.2f,
    0.75f, 62.4f, 20.2f,
    1.5f, 0.0f, 21.55f,
    1.5f, 62.4f, 21.55f,
};
// Its ends: muzzle and breech.
constexpr float kGunMuzzle[] = {
    1.5f, 62.4f, 21.55f,
    0.75f, 62.4f, 20.2f,
    -0.75f, 62.4f, 20.2f,
    -1.5f, 62.4f, 21.55f,
    -0.75f, 62.4f, 22.9f,
    0.75f, 62.4f, 22.9f,
};
constexpr float kGunBreech[] = {
    1.5f, 0.0f, 21.55f,
    0.75f, 0.0f, 22.9f,
    -0.75f, 0.0f, 22.9f,
    -1.5f, 0.0f, 21.55f,
    -0.75f, 0.0f, 20.2f,
    0.75f, 0.0f, 20.2f,
};
constexpr float kGunWheelUvs[] = {0.3f, 0.0f, 0.7f, 0.0f, 1.0f, 0.3f, 1.0f, 0.7f,
                                  0.7f, 1.0f, 0.3f, 1.0f, 0.0f, 0.7f, 0.0f, 0.3f};

// The left trail and wheel (in the cradle's colour); drawn again through a
// mirror for the right.
void DrawTrailAndWheel(Renderer& r, bool clip, bool setColour)
{
    // The first call finds the cradle's colour still set. The second needs it set again, because
    // the tyre colour below has replaced it by then.
    if (setColour)
        r.SetColour(0.12f, 0.14f, 0.09f);
    r.DrawFlatTriangleStrip(clip, 6, kGunTrail);
    r.SetColour(0.11f, 0.11f, 0.11f);
    r.DrawFlatTriangleStrip(clip, 14, kGunTyre);
    // Without a scene no texture is bound here, but the discs are still drawn.
    if (gFigureScene)
        gFigureScene->BindFigureSpriteTexture();
    r.DrawTriangleFan(clip, 6, kGunWheelOuter, kGunWheelUvs);
    r.DrawTriangleFan(clip, 6, kGunWheelInner, kGunWheelUvs);
}

}  // namespace

FigureScene* gFigureScene = nullptr;

WeaponModelBuilder WeaponBuilder(int32_t modelIndex)
{
    // The position in the table is the model index, so the order must not change. If the count
    // grows without a new entry here, the extra slots are null.
    static constexpr WeaponModelBuilder kBuilders[kWeaponBuilderCount] = {
        BuildWeaponModel0,  BuildWeaponModel1,  BuildWeaponModel2,  BuildWeaponModel3,  BuildWeaponModel4,
        BuildWeaponModel5,  BuildWeaponModel6,  BuildWeaponModel7,  BuildWeaponModel8,  BuildWeaponModel9,
        BuildWeaponModel10, BuildWeaponModel11, BuildWeaponModel12, BuildWeaponModel13, BuildWeaponModel14,
        BuildWeaponModel15, BuildWeaponModel16, BuildWeaponModel17, BuildWeaponModel18, BuildWeaponModel19,
        BuildWeaponModel20, BuildWeaponModel21, BuildWeaponModel22};
    return modelIndex >= 0 && modelIndex < kWeaponBuilderCount ? kBuilders[modelIndex] : nullptr;
}

void DrawWeaponModel(FigureUnit& unit)
{
    Renderer& r = *gRenderer;
    // The early returns lie inside the functions called below, so the clip setting and the matrix
    // are restored even when the weapon is culled.
    r.PushMatrix();
    const bool picking = r.PickMode() != 0;
    const bool nearPlane = r.Clip();
    // Clipping is forced on for the weapon and the caller's setting put back afterwards. In pick
    // mode the setting is left alone at both ends.
    if (!picking)
        r.SetClip(true);
    if (unit.MainWeaponClass() == kMortarClass)
        DrawScaledWeaponModel(unit, unit.FirstShellWeight());
    else
        DrawIndexedWeaponModel(unit);
    if (!picking)
        r.SetClip(nearPlane);
    r.PopMatrix();
}

void DrawScaledWeaponModel(FigureUnit& unit, float shellWeight)
{
    Renderer& r = *gRenderer;
    int32_t sizeClass;
    // Until the unit is identified the shell weight has no effect: side 1 gets the middle size and
    // any other side the small one.
    if (unit.SpotLevelForViewer() < kModelSpotIdentified)
        sizeClass = unit.SideByte() == 1 ? 1 : 0;
    else
        sizeClass = shellWeight < 4.0f ? 0 : shellWeight < 18.0f ? 1 : 2;
    const float scale = kMortarScales[sizeClass];
    r.Scale(scale, scale, scale);
    // Made after the scale, so the shift shrinks or grows with the mortar: at 0.9 it comes to 13.5
    // of the caller's units.
    r.TranslateY(15.0f);
    CullBox box;
    box.Set(0.0f, 0.0f, 0.0f, 50.0f, 90.0f, 100.0f);
    bool clip = false;
    // The test also fills clip, which the strips and the fan below take. The blast comes after it,
    // so a culled mortar asks for none.
    if (!box.IsVisible(&clip))
        return;
    unit.DrawMuzzleBlast(340.0f, 0.0f, 40.0f, 112.0f);
    r.SetColour(0.15f, 0.15f, 0.15f);
    r.DrawFlatQuad(-15.3f, -9.6f, 0.2f, -15.3f, 22.2f, 0.2f, 16.5f, 22.2f, 0.2f, 16.5f, -9.6f, 0.2f);
    r.DrawFlatTriangleStrip(clip, 6, kMortarLeftLeg);
    r.DrawFlatTriangleStrip(clip, 6, kMortarRightLeg);
    r.DrawFlatTriangleStrip(clip, 6, kMortarBrace);
    r.DrawFlatTriangleStrip(clip, 10, kMortarTube);
    r.SetColour(0.0f, 0.0f, 0.0f);
    r.DrawFlatTriangleFan(clip, 3, kMortarMouth);
}

void DrawIndexedWeaponModel(FigureUnit& unit)
{
    if (unit.SpotLevelForViewer() < kModelSpotIdentified) {
        DrawGenericGunModel(kGenericGunSize, unit);
        return;
    }
    float modelScale = 1.0f;
    const int32_t index = unit.WeaponModelIndex(&modelScale);
    // Has to be caught before WeaponBuilderIndex, which would turn 24 into model 2.
    if (index == kWeaponModelNone) {
        DrawGenericGunModel(kGenericGunSize, unit);
        return;
    }
    Renderer& r = *gRenderer;
    // The product is formed in double and rounded to float once. A model scale of 0.00045 comes
    // out at about 1.
    const float s = static_cast<float>(static_cast<double>(modelScale) * 2222.2222);
    r.Scale(s, s, s);
    CullBox box;
    box.Set(0.0f, 0.0f, 0.0f, 0.2f, 0.2f, 0.15f);
    bool clip = false;
    if (!box.IsVisible(&clip))
        return;
    // The builder takes no unit, only the clip flag, so these globals must be set before it runs.
    // Two of them are plain pointers: the unit and its texture set must stay alive through the
    // call.
    gModelTurretBearing = unit.Heading();
    // A unit out of play shows its gun at a fixed -10, whatever elevation it reports.
    gModelGunElevation = unit.InPlay() ? unit.GunElevation() : -10.0f;
    gModelUnit = &unit;
    gModelTextureSet = &unit.TextureSetOf(2);
    r.SetBackFaceCulling(false);
    // WeaponBuilderIndex sends every index outside 0..22 to 2, negative ones included, so the
    // lookup cannot give null here.
    WeaponBuilder(WeaponBuilderIndex(index))(clip);
    // Switched on outright, not put back to an earlier value, so callers must expect culling to be
    // on after this.
    r.SetBackFaceCulling(true);
}

void DrawGenericGunModel(float size, FigureUnit& unit)
{
    Renderer& r = *gRenderer;
    r.TranslateY(115.0f);
    // With the size of 2.6 the scale is 3.25. The shift of 115 is in the caller's units and the
    // one of -25 in scaled ones, so the gun's origin ends at 115 - 25 x 3.25 = 33.75 along Y.
    const float scale = 1.25f * size;
    r.Scale(scale, scale, scale);
    r.TranslateY(-25.0f);
    CullBox box;
    box.Set(0.0f, 0.0f, 0.0f, 70.0f, 130.0f, 30.0f);
    bool clip = false;
    if (!box.IsVisible(&clip))
        return;
    // The point lies just beyond the muzzle, whose face is at Y 62.4. It is given before the
    // mirror, recoil and tilt below change the matrix.
    unit.DrawMuzzleBlast(300.0f, 0.0f, 65.0f, 21.5f);
    r.SetColour(0.2f, 0.2f, 0.2f);
    r.DrawFlatTriangleStrip(clip, 6, kGunShield);
    r.DrawFlatQuad(10.7f, 13.3f, 9.7f, 10.7f, 13.3f, 25.0f, 10.7f, 17.3f, 25.0f, 10.7f, 17.3f, 9.7f);
    r.DrawFlatQuad(-10.7f, 17.3f, 9.7f, -10.7f, 17.3f, 25.0f, -10.7f, 13.3f, 25.0f, -10.7f, 13.3f, 9.7f);
    r.SetColour(0.12f, 0.14f, 0.09f);
    r.DrawFlatTriangleStrip(clip, 6, kGunCradle);
    r.DrawFlatTriangle(0.0f, 35.8f, 16.7f, 1.7f, 35.8f, 20.1f, -1.7f, 35.8f, 20.1f);
    r.DrawFlatTriangle(0.0f, 0.0f, 16.7f, -1.7f, 0.0f, 20.1f, 1.7f, 0.0f, 20.1f);
    DrawTrailAndWheel(r, clip, false);
    r.Mirror(true, false, false);
    const bool sense = r.WindingSense();
    // Mirroring X reverses how every face appears to wind, so the sense is flipped to match while
    // the right side is drawn.
    r.SetWindingSense(!sense);
    DrawTrailAndWheel(r, clip, true);
    // Only the sense goes back; the mirror stays in the matrix. The barrel's table relies on
    // exactly this pairing, so undoing the mirror here would turn its faces inside out.
    r.SetWindingSense(sense);
    // Applied after the shield, trails and wheels are drawn, so that only the barrel and its two
    // ends move with the recoil and the tilt below.
    unit.ApplyGunRecoil(-9.0f);
    if (!unit.InPlay())
        r.RotateX(-13.0f);
    r.SetColour(0.14f, 0.17f, 0.12f);
    // A closed hexagon: the barrel is drawn with the back-face test on.
    r.DrawFlatTriangleStrip(clip, 12, kGunBarrel);
    r.SetColour(0.0f, 0.0f, 0.0f);
    r.DrawFlatTriangleFan(clip, 4, kGunMuzzle);
    r.DrawFlatTriangleFan(clip, 4, kGunBreech);
}
