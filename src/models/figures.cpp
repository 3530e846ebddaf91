/*
 * Draws one soldier figure at one of seven levels of detail, 0 being the fullest. DrawFigure picks
 * the function by level; each builds a Figure holding renderer, unit, man and pose, opens the
 * man's frame with Begin and starts with the torso. Levels 0 to 3 end in LimbsAndEnd, which adds
 * arms, weapon and legs; levels 4 to 6 have no arms or weapon. Force, texture set, face and the
 * leave-out flags are globals that must be set beforehand. Matrix pushes, winding sense and
 * culling have to balance, because the next figure inherits them.
 */
#include "models/figures.h"

#include "models/carried_weapons.h"
#include "models/figure_state.h"
#include "models/figure_tables.h"
#include "models/figure_unit.h"
#include "models/model_state.h"
#include "render/renderer.h"

namespace {

enum class HeadGear { kBeret, kCap, kHelmet1, kHelmet2, kHelmet3, kHelmet4 };

// Force codes outside 0..18 take the last row of every table.
HeadGear HeadGearOf(int32_t force)
{
    // Levels 0 and 1 choose their model through this switch; HeadGearLevel2 and HeadColour group
    // the forces in switches of their own.
    switch (force) {
    case 4:
    case 5:
    case 13:
    case 16:
        return HeadGear::kBeret;
    case 9:
    case 10:
    case 11:
        return HeadGear::kCap;
    case 6:
    case 8:
        return HeadGear::kHelmet1;
    case 7:
    case 15:
        return HeadGear::kHelmet2;
    case 3:
    case 12:
        return HeadGear::kHelmet3;
    default:
        return HeadGear::kHelmet4;
    }
}

enum class LowerLeg { kGaiter, kLong2, kLong3 };

// Force 1 has one long leg, forces 7 to 10 and codes outside 0 to 18 the other; the remaining
// forces wear gaiters.
LowerLeg LowerLegOf(int32_t force)
{
    if (force == 1)
        return LowerLeg::kLong2;
    if ((force >= 7 && force <= 10) || force > 18 || force < 0)
        return LowerLeg::kLong3;
    return LowerLeg::kGaiter;
}

struct Colour {
    float r, g, b;
};

// Serves the flat heads of levels 3 to 5, which use no picture. The groups differ from HeadGearOf:
// force 11 wears a cap there but takes the colour of helmet forces 6 to 8 here.
Colour HeadColour(int32_t force)
{
    switch (force) {
    case 4:
        return {0.44f, 0.0f, 0.08f};
    case 5:
    case 9:
    case 10:
    case 13:
    case 16:
        return {0.1f, 0.05f, 0.1f};
    case 6:
    case 7:
    case 8:
    case 11:
        return {0.16f, 0.19f, 0.19f};
    default:
        return {0.2f, 0.17f, 0.12f};
    }
}

constexpr Colour kSkin = {0.87f, 0.56f, 0.42f};

// What the parts of one figure need, passed by reference through the drawing functions. It holds
// references and the pointer from PoseValues, not copies, so it must not outlive the unit or the
// renderer.
struct Figure {
    Renderer& r;
    FigureUnit& unit;
    int32_t man;
    bool clip;
    const float* pose;

    float V(int32_t v) const { return pose[PoseIndex(v, man)]; }
    const Picture* Entry(int32_t k) const
    {
        // A texture set outside 0 to 2 falls back to 0, the unit's own look. The entries used are
        // 1 head-gear, 2 torso, 3 first arm, 4 legs, 5 torso sides and 6 second arm.
        const int32_t set = gFigureTextureSet >= 0 && gFigureTextureSet <= 2 ? gFigureTextureSet : 0;
        return unit.TextureSetOf(set).entries[k];
    }
    void Bind(int32_t k) { r.SetTexture(Entry(k)); }
    void BindFace()
    {
        // Without a scene, or with a face index outside 0 to 11, a null picture is set.
        const bool known = gFigureFaceIndex >= 0 && gFigureFaceIndex < kFigureFaces && gFigureScene;
        r.SetTexture(known ? gFigureScene->FacePicture(gFigureFaceIndex) : nullptr);
    }
    void Colour(const ::Colour& c) { r.SetColour(c.r, c.g, c.b); }
    void Strip(int n, const float* p, const float* uv) { r.DrawTriangleStrip(clip, n, p, uv); }
    void Fan(int n, const float* p, const float* uv) { r.DrawTriangleFan(clip, n, p, uv); }
    void FlatStrip(int n, const float* p) { r.DrawFlatTriangleStrip(clip, n, p); }
    void FlatFan(int n, const float* p) { r.DrawFlatTriangleFan(clip, n, p); }

    // Push, the team offset, height and pitch.
    void Begin()
    {
        // This push is matched by the PopMatrix at the end of LimbsAndEnd or LowDetail.
        r.PushMatrix();
        if (unit.VisibleFigureCount() > 1)
            OffsetFigureInTeam(man, unit.RidesVehicle(), unit.ThreeMenOption());
        r.TranslateZ(V(18));
        // Pitches the man about a line at height 75, near the hips at 70: a point at 75 stays put
        // while head and feet swing round it.
        if (V(19) != 0.0f) {
            r.TranslateZ(75.0f);
            r.RotateX(V(19));
            r.TranslateZ(-75.0f);
        }
    }
    // The second limb is the first seen through a mirror of X.
    void MirrorBegin()
    {
        // Mirroring reverses the winding of every triangle, so the sense is flipped with it;
        // otherwise culling would drop the faces that should show. The caller must flip the sense
        // back before it draws the limb's unmirrored part.
        r.Mirror(true, false, false);
        ToggleSense();
    }
    void ToggleSense() { r.SetWindingSense(!r.WindingSense()); }
};

void Beret(Figure& f)
{
    // Force 4 alone wears red; either way the three parts grow lighter from the band to the top.
    const bool red = gFigureForce == 4;
    f.Colour(red ? ::Colour{0.3f, 0.0f, 0.08f} : ::Colour{0.08f, 0.04f, 0.08f});
    f.FlatStrip(20, kFig0Beret1);
    f.Colour(red ? ::Colour{0.33f, 0.0f, 0.11f} : ::Colour{0.1f, 0.05f, 0.1f});
    f.ToggleSense();  // the slouched band is wound the other way
    f.FlatStrip(20, kFig0Beret2);
    f.ToggleSense();
    f.Colour(red ? ::Colour{0.36f, 0.0f, 0.11f} : ::Colour{0.12f, 0.06f, 0.12f});
    for (const float* top : {kFig0BeretTop1, kFig0BeretTop2, kFig0BeretTop3, kFig0BeretTop4, kFig0BeretTop5})
        f.FlatStrip(3, top);
    f.FlatFan(5, kFig0BeretCrown);
}

void Cap(Figure& f)
{
    Renderer& r = f.r;
    r.PushMatrix();
    // The cap's tables lie round an origin of their own, and this sets them on the head at height
    // 129. The push keeps that shift away from the face drawn next.
    r.TranslateYZ(-1.0f, 129.0f);
    f.Bind(1);
    f.Fan(2, kFig0Cap1, kFig0Cap1Uv);
    f.Fan(4, kFig0Cap2, kFig0Cap2Uv);
    f.Fan(6, kFig0Cap3, kFig0Cap3Uv);
    f.Fan(6, kFig0Cap4, kFig0Cap4Uv);
    f.Fan(4, kFig0Cap5, kFig0Cap5Uv);
    f.Fan(3, kFig0Cap6, kFig0Cap6Uv);
    f.Fan(2, kFig0Cap7, kFig0Cap7Uv);
    f.Fan(2, kFig0Cap8, kFig0Cap8Uv);
    f.Fan(5, kFig0Cap9, kFig0Cap9Uv);
    f.Fan(2, kFig0Cap10, kFig0Cap10Uv);
    r.DrawTexturedTriangleFromArrays(kFig0CapTri1, kFig0CapTri1Uv);
    r.DrawTexturedTriangleFromArrays(kFig0CapTri2, kFig0CapTri2Uv);
    f.Fan(6, kFig0Cap11, kFig0Cap11Uv);
    f.Fan(6, kFig0Cap12, kFig0Cap12Uv);
    f.Fan(2, kFig0Cap13, kFig0Cap13Uv);
    f.Fan(2, kFig0Cap14, kFig0Cap14Uv);
    f.Fan(2, kFig0Cap15, kFig0Cap15Uv);
    f.Fan(2, kFig0Cap16, kFig0Cap16Uv);
    r.DrawTexturedTriangleFromArrays(kFig0CapTri3, kFig0CapTri3Uv);
    r.DrawTexturedTriangleFromArrays(kFig0CapTri4, kFig0CapTri4Uv);
    r.PopMatrix();
}

// Crown fans of 6, 6, 4, 2 and 2 and the helmet's strip.
struct HelmetTables {
    const float *c1, *c1uv, *c2, *c2uv, *front, *frontUv, *lugL, *lugLUv, *lugR, *lugRUv;
};

// The caller must have bound entry 1 and chosen the culling. The lug slots also take the second
// helmet's straps, whose fans have the same triangle counts.
void HelmetFans(Figure& f, const HelmetTables& h)
{
    f.Fan(6, h.c1, h.c1uv);
    f.Fan(6, h.c2, h.c2uv);
    f.Fan(4, h.front, h.frontUv);
    f.Fan(2, h.lugL, h.lugLUv);
    f.Fan(2, h.lugR, h.lugRUv);
}

void HeadGearLevel0(Figure& f)
{
    Renderer& r = f.r;
    // Head-gear is drawn with culling off so that both sides of its open pieces show. It must be
    // on again before the face and the rest of the figure.
    r.SetBackFaceCulling(false);
    switch (HeadGearOf(gFigureForce)) {
    case HeadGear::kBeret:
        Beret(f);
        break;
    case HeadGear::kCap:
        Cap(f);
        break;
    case HeadGear::kHelmet1:
        f.Bind(1);
        r.PushMatrix();
        r.TranslateZ(-1.0f);
        HelmetFans(f, {kFig0Helmet1Crown1, kFig0Helmet1Crown1Uv, kFig0Helmet1Crown2, kFig0Helmet1Crown2Uv,
                       kFig0Helmet1Front, kFig0Helmet1FrontUv, kFig0Helmet1LugL, kFig0Helmet1LugLUv, kFig0Helmet1LugR,
                       kFig0Helmet1LugRUv});
        f.Strip(20, kFig0Helmet1Skirt, kFig0Helmet1SkirtUv);
        f.Strip(20, kFig0Helmet1Dome, kFig0Helmet1DomeUv);
        r.PopMatrix();
        break;
    case HeadGear::kHelmet2:
        f.Bind(1);
        HelmetFans(f, {kFig0Helmet2Crown1, kFig0Helmet2Crown1Uv, kFig0Helmet2Crown2, kFig0Helmet2Crown2Uv,
                       kFig0Helmet2Front, kFig0Helmet2FrontUv, kFig0Helmet2StrapL, kFig0Helmet2StrapLUv,
                       kFig0Helmet2StrapR, kFig0Helmet2StrapRUv});
        f.Strip(20, kFig0Helmet2Dome, kFig0Helmet2DomeUv);
        break;
    case HeadGear::kHelmet3:
    case HeadGear::kHelmet4:
        f.Bind(1);
        r.PushMatrix();
        // Two helmets share one set of tables and differ only by matrix. For forces 3 and 12
        // height becomes 16.2 + 0.88 * z, which leaves z 135 in place and squeezes the rest
        // towards it: 120 becomes 121.8. The others are only narrowed in x.
        if (gFigureForce == 3 || gFigureForce == 12) {
            r.TranslateZ(16.2f);
            r.Scale(1.04f, 1.04f, 0.88f);
        } else {
            r.ScaleX(0.92f);
        }
        HelmetFans(f, {kFig0Helmet3Crown1, kFig0Helmet3Crown1Uv, kFig0Helmet3Crown2, kFig0Helmet3Crown2Uv,
                       kFig0Helmet3Front, kFig0Helmet3FrontUv, kFig0Helmet3LugL, kFig0Helmet3LugLUv, kFig0Helmet3LugR,
                       kFig0Helmet3LugRUv});
        f.Strip(20, kFig0Helmet3Dome, kFig0Helmet3DomeUv);
        r.PopMatrix();
        break;
    }
    r.SetBackFaceCulling(true);
}

// Level 1: a helmet's first fan with the test on, the rest with it off; on
// again after the head-gear.
void HeadGearLevel1(Figure& f)
{
    Renderer& r = f.r;
    const HeadGear gear = HeadGearOf(gFigureForce);
    // Berets and caps have no simpler model at this level and reuse the one of level 0, with
    // culling off throughout.
    if (gear == HeadGear::kBeret || gear == HeadGear::kCap) {
        r.SetBackFaceCulling(false);
        if (gear == HeadGear::kBeret)
            Beret(f);
        else
            Cap(f);
        r.SetBackFaceCulling(true);
        return;
    }
    f.Bind(1);
    switch (gear) {
    case HeadGear::kHelmet1:
        f.Fan(6, kFig1Helmet1Crown, kFig1Helmet1CrownUv);
        r.SetBackFaceCulling(false);
        f.Fan(2, kFig1Helmet1Lug, kFig1Helmet1LugUv);
        f.Strip(7, kFig1Helmet1Skirt, kFig1Helmet1SkirtUv);
        f.Strip(3, kFig1Helmet1Dome1, kFig1Helmet1Dome1Uv);
        f.Strip(3, kFig1Helmet1Dome2, kFig1Helmet1Dome2Uv);
        break;
    case HeadGear::kHelmet2:
        f.Fan(6, kFig1Helmet2Crown, kFig1Helmet2CrownUv);
        r.SetBackFaceCulling(false);
        f.Strip(7, kFig1Helmet2Dome1, kFig1Helmet2Dome1Uv);
        f.Strip(7, kFig1Helmet2Dome2, kFig1Helmet2Dome2Uv);
        break;
    case HeadGear::kHelmet3:
        f.Fan(6, kFig1Helmet3Crown, kFig1Helmet3CrownUv);
        r.SetBackFaceCulling(false);
        f.Strip(7, kFig1Helmet3Brim, kFig1Helmet3BrimUv);
        f.Strip(7, kFig1Helmet3Brim2, kFig1Helmet3Brim2Uv);
        break;
    default:
        f.Fan(6, kFig1Helmet4Crown, kFig1Helmet4CrownUv);
        r.SetBackFaceCulling(false);
        f.Strip(7, kFig1Helmet4Dome, kFig1Helmet4DomeUv);
        f.Strip(7, kFig1Helmet4Dome2, kFig1Helmet4Dome2Uv);
        break;
    }
    r.SetBackFaceCulling(true);
}

void HeadGearLevel2(Figure& f)
{
    Renderer& r = f.r;
    // This tests the force itself and not HeadGearOf, so a change of head-gear has to be made in
    // both. The groups differ: force 11 wears a cap at levels 0 and 1 but shares the flat helmet
    // of 6 and 8 here. Culling stays on, so each piece must face outwards.
    switch (gFigureForce) {
    case 4:
    case 5:
    case 9:
    case 13:
    case 16:
        f.Colour(gFigureForce == 4 ? ::Colour{0.39f, 0.0f, 0.08f} : ::Colour{0.1f, 0.05f, 0.1f});
        f.FlatFan(5, kFig2BeretFan);
        f.FlatStrip(10, kFig2BeretBand);
        return;
    case 6:
    case 8:
    case 11:
        f.Colour({0.16f, 0.19f, 0.19f});
        f.FlatFan(5, kFig2Head1);
        f.FlatFan(3, kFig2Head2);
        f.FlatFan(2, kFig2Head3);
        return;
    case 7:
        f.Colour({0.16f, 0.19f, 0.19f});
        f.FlatFan(5, kFig2Helmet2Fan1);
        f.FlatFan(3, kFig2Helmet2Fan2);
        // These two close the sides. The second is the mirror image of the first and swaps its
        // first two corners, without which it would face inwards.
        r.DrawFlatTriangle(-9.5f, -1.0f, 123.5f, -9.5f, 5.0f, 130.0f, -9.5f, -6.0f, 138.3f);
        r.DrawFlatTriangle(9.5f, 5.0f, 130.0f, 9.5f, -1.0f, 123.5f, 9.5f, -6.0f, 138.3f);
        return;
    case 3:
    case 12:
    case 15:
        f.Bind(1);
        f.Fan(5, kFig2Helmet3Fan1, kFig2Helmet3Fan1Uv);
        f.Fan(3, kFig2Helmet3Fan2, kFig2Helmet3Fan2Uv);
        f.Fan(2, kFig2Helmet3Fan3, kFig2Helmet3Fan3Uv);
        return;
    default:
        f.Bind(1);
        f.Fan(5, kFig2Helmet4Fan1, kFig2Helmet4Fan1Uv);
        f.Fan(3, kFig2Helmet4Fan2, kFig2Helmet4Fan2Uv);
        r.DrawTexturedTriangle(-10.0f, -1.0f, 123.5f, 0.0f, 1.0f, -10.0f, 5.0f, 129.5f, 0.5f, 0.5f, -10.0f, -6.0f, 138.3f,
                               1.0f, 1.0f);
        r.DrawTexturedTriangle(10.0f, 5.0f, 129.5f, 0.5f, 0.5f, 10.0f, -1.0f, 123.5f, 0.0f, 1.0f, 10.0f, -6.0f, 138.3f,
                               1.0f, 1.0f);
        return;
    }
}

// A strip the second limb draws from tables of its own.
struct SidedStrip {
    int n;
    const float *p, *uv, *p2, *uv2;
};

// The second limb's lower part is drawn unmirrored, so it cannot borrow the first limb's points as
// the upper part does; p2 and uv2 are its own.
void Draw(Figure& f, const SidedStrip& s, bool second) { f.Strip(s.n, second ? s.p2 : s.p, second ? s.uv2 : s.uv); }

// Levels 0 and 1: the lower leg by force, then the boot.
void LowerLeg01(Figure& f, int32_t level, bool second)
{
    static constexpr SidedStrip kShin[2] = {{10, kFig0Shin, kFig0ShinUv, kFig0Shin2, kFig0Shin2Uv},
                                            {10, kFig1Shin, kFig1ShinUv, kFig1Shin2, kFig1Shin2Uv}};
    static constexpr SidedStrip kGaiter[2] = {{8, kFig0Gaiter, kFig0GaiterUv, kFig0Gaiter2, kFig0Gaiter2Uv},
                                              {8, kFig1Gaiter, kFig1GaiterUv, kFig1Gaiter2, kFig1Gaiter2Uv}};
    // Level 1 has one long leg for both forces that wear one.
    static constexpr SidedStrip kLong2[2] = {{10, kFig0LongLeg2, kFig0LongLeg2Uv, kFig0LongLeg2b, kFig0LongLeg2bUv},
                                             {10, kFig1LongLeg, kFig1LongLegUv, kFig1LongLeg2, kFig1LongLeg2Uv}};
    static constexpr SidedStrip kLong3[2] = {{10, kFig0LongLeg3, kFig0LongLeg3Uv, kFig0LongLeg3b, kFig0LongLeg3bUv},
                                             {10, kFig1LongLeg, kFig1LongLegUv, kFig1LongLeg2, kFig1LongLeg2Uv}};
    // The level indexes the two-row tables above and must be 0 or 1.
    switch (LowerLegOf(gFigureForce)) {
    case LowerLeg::kGaiter:
        Draw(f, kShin[level], second);
        Draw(f, kGaiter[level], second);
        break;
    case LowerLeg::kLong2:
        Draw(f, kLong2[level], second);
        break;
    case LowerLeg::kLong3:
        Draw(f, kLong3[level], second);
        break;
    }
    Renderer& r = f.r;
    if (level == 0) {
        f.Fan(4, kFig0BootTop, kFig0BootTopUv);
        r.DrawTexturedTriangleFromArrays(kFig0Toe, kFig0ToeUv);
        r.DrawTexturedTriangleFromArrays(kFig0Heel, kFig0HeelUv);
        f.Fan(2, kFig0Sole, kFig0SoleUv);
        // Only force 1 gets this extra piece on the boot, and only at level 0.
        if (gFigureForce == 1)
            f.Fan(3, kFig0BootCap, kFig0BootCapUv);
    } else {
        f.Fan(4, kFig1BootTop, kFig1BootTopUv);
        r.DrawTexturedTriangleFromArrays(kFig1Toe, kFig1ToeUv);
        r.DrawTexturedTriangleFromArrays(kFig1Heel, kFig1HeelUv);
        f.Fan(2, kFig1Sole, kFig1SoleUv);
    }
}

// Both legs share these tables, the second being drawn through the mirror. The default case serves
// level 5, since Legs is never called with 4 or 6.
void Thigh(Figure& f, int32_t level)
{
    switch (level) {
    case 0:
        f.Strip(14, kFig0Thigh, kFig0ThighUv);
        f.Fan(3, kFig0ThighBottom, kFig0ThighBottomUv);
        break;
    case 1:
        f.Strip(10, kFig1Thigh, kFig1ThighUv);
        break;
    case 2:
        f.Strip(6, kFig2Leg, kFig2LegUv);
        break;
    case 3:
        f.Fan(3, kFig3Thigh, kFig3ThighUv);
        break;
    default:
        f.Fan(3, kFig5Leg, kFig5LegUv);
        break;
    }
}

// Knee cap, shin and boot, in the knee's frame.
void BelowKnee(Figure& f, int32_t level, bool second)
{
    Renderer& r = f.r;
    switch (level) {
    case 0:
        r.SetBackFaceCulling(false);
        f.Fan(3, kFig0KneeCap, kFig0KneeCapUv);
        r.SetBackFaceCulling(true);
        LowerLeg01(f, level, second);
        break;
    case 1:
        f.Fan(3, kFig1KneeCap, kFig1KneeCapUv);
        LowerLeg01(f, level, second);
        break;
    case 2:
        f.Strip(6, kFig2Shin, kFig2ShinUv);
        f.Fan(3, kFig2Foot, kFig2FootUv);
        // For a straight leg this triangle lies at 70 - 29.5 - 40.5 = 0, the level of the ground
        // the man stands on. It is drawn only when clip is set.
        if (f.clip)
            r.DrawTexturedTriangle(-4.0f, -4.0f, -40.5f, 0.1f, 0.1f, 0.0f, 16.0f, -40.5f, 0.5f, 0.9f, 4.0f, -4.0f, -40.5f,
                                   0.9f, 0.1f);
        break;
    default:
        f.Fan(3, kFig3Shin, kFig3ShinUv);
        f.Fan(3, kFig3Boot, kFig3BootUv);
        break;
    }
}

// Both legs of levels 0 to 3 and 5; level 5 has a thigh only.
void Legs(Figure& f, int32_t level)
{
    Renderer& r = f.r;
    const float hipY = level == 0 ? -1.5f : level == 1 ? -0.75f : 0.0f;
    f.Bind(4);
    // The second leg is mirrored twice. MirrorBegin makes its thigh from the first leg's tables,
    // ToggleSense then returns to the normal winding, and the second Mirror at the knee cancels
    // the first, so the lower leg comes out unmirrored. The sense is restored by hand and not by
    // the pops, which is why it happens even at level 5, where nothing follows the thigh.
    for (int leg = 0; leg < 2; ++leg) {
        const bool second = leg == 1;
        r.PushMatrix();
        if (second)
            f.MirrorBegin();
        r.Translate(-7.5f, hipY, 70.0f);
        // Values 2 and 0 turn the first hip, 4 and 1 the second; 3 and 5 bend the knees. In a
        // seated rider pose with 90 at the hip and -60 at the knee, the thigh is level and the
        // shin hangs 90 - 60 = 30 degrees from the vertical.
        r.RotateXThenY(second ? f.V(4) : f.V(2), second ? f.V(1) : f.V(0));
        Thigh(f, level);
        if (second)
            f.ToggleSense();
        if (level <= 3) {
            r.PushMatrix();
            if (level >= 2)
                r.TranslateZ(-29.5f);
            else if (second)
                r.TranslateXZ(1.3f, -29.5f);
            else
                r.Translate(-1.3f, 0.0f, -29.5f);
            r.RotateX(second ? f.V(5) : f.V(3));
            if (second)
                r.Mirror(true, false, false);  // the lower limb is drawn unmirrored
            BelowKnee(f, level, second);
            r.PopMatrix();
        }
        r.PopMatrix();
    }
}

void UpperArm(Figure& f, int32_t level)
{
    switch (level) {
    case 0:
        f.Fan(4, kFig0UpperArmTop, kFig0UpperArmTopUv);
        f.Strip(12, kFig0UpperArm1, kFig0UpperArm1Uv);
        f.Strip(12, kFig0UpperArm2, kFig0UpperArm2Uv);
        f.Strip(12, kFig0UpperArm3, kFig0UpperArm3Uv);
        f.Fan(4, kFig0UpperArmBottom, kFig0UpperArmTopUv);
        break;
    case 1:
        f.r.DrawTexturedQuadFromArrays(kFig1UpperArmQuad, kFig1UpperArmQuadUv);
        f.Strip(8, kFig1UpperArm, kFig1UpperArmUv);
        break;
    case 2:
        f.Strip(6, kFig2UpperArm, kFig2UpperArmUv);
        break;
    default:
        f.Fan(3, kFig3UpperArm, kFig3UpperArmUv);
        break;
    }
}

void Forearm(Figure& f, int32_t level, bool second)
{
    Renderer& r = f.r;
    switch (level) {
    case 0:
        Draw(f, {12, kFig0Forearm, kFig0ForearmUv, kFig0Forearm2, kFig0Forearm2Uv}, second);
        f.Fan(4, kFig0ForearmTop, kFig0ForearmTopUv);
        f.Strip(10, kFig0Hand, kFig0HandUv);
        f.Fan(5, kFig0Fist, kFig0FistUv);
        break;
    case 1:
        Draw(f, {8, kFig1Forearm, kFig1ForearmUv, kFig1Forearm2, kFig1Forearm2Uv}, second);
        r.DrawTexturedQuadFromArrays(kFig1ForearmQuad1, kFig1ForearmQuad1Uv);
        r.DrawTexturedQuadFromArrays(kFig1ForearmQuad2, kFig1ForearmQuad2Uv);
        f.Strip(8, kFig1Hand, kFig1HandUv);
        r.DrawTexturedQuadFromArrays(kFig1Fist, kFig1FistUv);
        break;
    case 2:
        f.Strip(6, kFig2Forearm, kFig2ForearmUv);
        r.DrawTexturedTriangle(-2.5f, -2.0f, -22.0f, 0.1f, 0.1f, 2.5f, -2.0f, -22.0f, 0.9f, 0.1f, 0.0f, 1.5f, -26.8f, 0.5f,
                               0.9f);
        break;
    default:
        f.Fan(3, kFig3Forearm, kFig3ForearmUv);
        break;
    }
}

// Both arms of levels 0 to 3 and the weapon in the second hand, which pops
// the second arm's two matrices.
void ArmsAndWeapon(Figure& f, int32_t level)
{
    Renderer& r = f.r;
    // A man who has surrendered holds his arms closer in; at levels 2 and 3
    // the shoulders stay put, the second a little nearer the body.
    const bool near = level <= 1 && f.unit.HasSurrendered();
    const float firstX = near ? -13.5f : -18.5f;
    // This x is negative as well because it is applied after the mirror: -15.5 puts the second
    // shoulder at x 15.5. At levels 0 and 1 both shoulders are equally far out.
    const float secondX = level <= 1 ? firstX : -15.5f;
    const float shoulderZ = level <= 1 ? 113.4f : 116.4f;
    for (int arm = 0; arm < 2; ++arm) {
        const bool second = arm == 1;
        // LimbsAndEnd has already bound entry 3, so the picture changes only for a uniform whose
        // second arm differs.
        if (second && f.Entry(6) != f.Entry(3))
            f.Bind(6);
        r.PushMatrix();
        if (second)
            f.MirrorBegin();
        r.TranslateXZ(second ? secondX : firstX, shoulderZ);
        r.RotateZThenX(second ? f.V(12) : f.V(8), second ? f.V(11) : f.V(7));
        r.RotateY(second ? f.V(10) : f.V(6));
        UpperArm(f, level);
        if (second)
            f.ToggleSense();
        r.PushMatrix();
        r.TranslateXZ(4.45f, -20.0f);
        r.RotateX(second ? f.V(13) : f.V(9));
        // Cancels the mirror set at the shoulder, so that forearm, hand and weapon are not
        // reversed. Without it the weapon's one-sided parts, such as the magazine on the left,
        // would change sides.
        if (second)
            r.Mirror(true, false, false);
        Forearm(f, level, second);
        // Only the first arm is popped here. The second arm's shoulder and forearm matrices stay,
        // because DrawCarriedWeapon draws in that frame and pops both; without that call the stack
        // would end two matrices too deep.
        if (!second) {
            r.PopMatrix();
            r.PopMatrix();
        }
    }
    DrawCarriedWeapon(f.unit, f.man, f.clip);
}

// Levels 3 to 5: a flat head in the force's colour over a flat skin face.
void FlatHead(Figure& f, bool headGear, bool faceTestOff)
{
    if (headGear) {
        f.Colour(HeadColour(gFigureForce));
        f.FlatFan(4, kFig4Head);
    }
    f.Colour(kSkin);
    // Level 6 leaves out the head fan, so nothing covers the back of the face. With culling off
    // the face itself shows from behind.
    if (faceTestOff)
        f.r.SetBackFaceCulling(false);
    f.FlatFan(4, kFig4Face);
    if (faceTestOff)
        f.r.SetBackFaceCulling(true);
}

// At these levels the torso sides come from entry 2 as well, so entry 5 is not bound as it is at
// the finer levels.
void Torso456(Figure& f)
{
    f.Bind(2);
    f.Strip(6, kFig4Torso, kFig4TorsoUv);
    f.Fan(2, kFig4TorsoSideR, kFig4TorsoSideRUv);
    f.Fan(2, kFig4TorsoSideL, kFig4TorsoSideLUv);
}

// Arms and weapon, then legs, unless the figure's flags leave them out; ends
// the figure.
void LimbsAndEnd(Figure& f, int32_t level)
{
    f.Bind(3);
    // The no-arms flag leaves out the legs too, since they are nested under it: rider pose 2 sets
    // only that flag and shows just torso and head. The arms need entry 3 bound beforehand, while
    // Legs binds its own picture.
    if (!gFigureNoArms) {
        ArmsAndWeapon(f, level);
        if (!gFigureNoLegs)
            Legs(f, level);
    }
    f.r.PopMatrix();
}

Figure Make(FigureUnit& unit, int32_t man, bool clip)
{
    // A man outside 0 to 2 is treated as man 0, which keeps PoseIndex inside the 60 values: the
    // highest index read is 3 * 19 + 2 = 59.
    const int32_t m = man >= 0 && man <= 2 ? man : 0;
    return Figure{*gRenderer, unit, m, clip, unit.PoseValues()};
}

// The head block of the three top levels: the head turned by its pose
// value, its head-gear, then the face.
void Head(Figure& f, int32_t level)
{
    Renderer& r = f.r;
    // At level 0 the whole head sits 1.5 lower, in an extra push that the end of the function
    // takes off.
    if (level == 0) {
        r.PushMatrix();
        r.TranslateZ(-1.5f);
    }
    r.PushMatrix();
    r.RotateZ(f.V(17));
    switch (level) {
    case 0:
        HeadGearLevel0(f);
        // The face has to be bound after the head-gear, which may have bound entry 1 or drawn in
        // flat colour.
        f.BindFace();
        f.Strip(12, kFig0Neck, kFig0NeckUv);
        f.Strip(12, kFig0Face, kFig0FaceUv);
        f.Strip(12, kFig0HeadTop, kFig0HeadTopUv);
        f.Fan(3, kFig0Nose, kFig0NoseUv);
        break;
    case 1:
        HeadGearLevel1(f);
        f.BindFace();
        f.Strip(10, kFig1Face, kFig1FaceUv);
        f.Fan(5, kFig1Neck, kFig1NeckUv);
        break;
    default:
        HeadGearLevel2(f);
        f.BindFace();
        f.Strip(10, kFig2Face, kFig2FaceUv);
        break;
    }
    r.PopMatrix();
    if (level == 0)
        r.PopMatrix();
}

// Levels 1 to 3: torso (front and back in entry 2, sides in entry 5), back
// tanks, head, then the limbs.
void MidDetail(FigureUnit& unit, int32_t man, bool clip, int32_t level)
{
    struct Torso {
        int body;
        const float *p, *uv;
        int side;
        const float *right, *rightUv, *left, *leftUv;
    };
    static constexpr Torso kTorso[3] = {
        {10, kFig1Torso, kFig1TorsoUv, 4, kFig1TorsoSideR, kFig1TorsoSideRUv, kFig1TorsoSideL, kFig1TorsoSideLUv},
        {6, kFig2Torso, kFig2TorsoUv, 2, kFig2TorsoSideR, kFig2TorsoSideRUv, kFig2TorsoSideL, kFig2TorsoSideLUv},
        {6, kFig3Torso, kFig3TorsoUv, 2, kFig3TorsoSideR, kFig3TorsoSideRUv, kFig3TorsoSideL, kFig3TorsoSideLUv}};
    // Level 1 takes row 0 and level 3 row 2, so only levels 1 to 3 may be passed.
    const Torso& t = kTorso[level - 1];
    Figure f = Make(unit, man, clip);
    f.Begin();
    f.Bind(2);
    f.Strip(t.body, t.p, t.uv);
    f.Bind(5);
    f.Fan(t.side, t.right, t.rightUv);
    f.Fan(t.side, t.left, t.leftUv);
    // The tanks need the body frame, so they come before the head's and limbs' own pushes. They
    // change the colour, and the parts after them set their own picture or colour.
    DrawBackTanks(unit, clip);
    if (level <= 2)
        Head(f, level);
    else
        FlatHead(f, true, false);
    LimbsAndEnd(f, level);
}

// Levels 4 to 6: the torso and a flat head; level 5 adds the thighs.
void LowDetail(FigureUnit& unit, int32_t man, bool clip, int32_t level)
{
    Figure f = Make(unit, man, clip);
    f.Begin();
    Torso456(f);
    FlatHead(f, level != 6, level == 6);
    // Level 4 keeps level 3's legs; level 5 only the thighs.
    if (level != 6 && !gFigureNoLegs && !gFigureNoArms)
        Legs(f, level == 4 ? 3 : 5);
    f.r.PopMatrix();
}

}  // namespace

// The fullest figure. Entry 2 serves the torso strip, the shoulder tops and the tunic corners, so
// all of them come before entry 5 is bound for the sides. LimbsAndEnd must come last, because it
// pops the frame that Begin opened.
void DrawFigureLod0(FigureUnit& unit, int32_t man, bool clip)
{
    Figure f = Make(unit, man, clip);
    Renderer& r = f.r;
    f.Begin();
    f.Bind(2);
    f.Strip(18, kFig0Torso, kFig0TorsoUv);
    // Shoulder tops and the lower corners of the tunic.
    r.DrawTexturedQuad(6.2f, 3.0f, 115.5f, 0.1f, 0.1f, 13.0f, 3.0f, 113.5f, 0.9f, 0.1f, 13.0f, -7.0f, 113.5f, 0.9f, 0.9f,
                       6.2f, -7.0f, 115.5f, 0.1f, 0.9f);
    // The second shoulder repeats the first with x negated and the corners in reverse order, so it
    // still faces up. Both slope from 115.5 at x 6.2 out to 113.5 at x 13.
    r.DrawTexturedQuad(-6.2f, -7.0f, 115.5f, 0.1f, 0.9f, -13.0f, -7.0f, 113.5f, 0.9f, 0.9f, -13.0f, 3.0f, 113.5f, 0.9f,
                       0.1f, -6.2f, 3.0f, 115.5f, 0.1f, 0.1f);
    r.DrawTexturedTriangle(14.6f, 10.5f, 63.0f, 0.9f, 0.9f, 15.0f, 11.0f, 78.4f, 0.9f, 0.1f, 12.0f, 11.0f, 63.0f, 0.5f,
                           0.9f);
    r.DrawTexturedTriangle(-12.0f, 11.0f, 63.0f, 0.5f, 0.9f, -15.0f, 11.0f, 78.4f, 0.1f, 0.1f, -14.6f, 10.5f, 63.0f, 0.1f,
                           0.9f);
    r.DrawTexturedTriangle(12.0f, -12.4f, 63.0f, 0.5f, 0.9f, 15.0f, -13.0f, 78.4f, 0.9f, 0.1f, 14.6f, -12.0f, 63.0f, 0.9f,
                           0.9f);
    r.DrawTexturedTriangle(-14.6f, -12.0f, 63.0f, 0.1f, 0.9f, -15.0f, -13.0f, 78.4f, 0.1f, 0.1f, -12.0f, -12.4f, 63.0f,
                           0.5f, 0.9f);
    f.Bind(5);
    f.Strip(6, kFig0TorsoSideR, kFig0TorsoSideRUv);
    f.Strip(6, kFig0TorsoSideL, kFig0TorsoSideLUv);
    DrawBackTanks(unit, clip);
    Head(f, 0);
    LimbsAndEnd(f, 0);
}

// These six only fix the level for the two shared bodies; the common signature lets DrawFigure
// keep them in one table.
void DrawFigureLod1(FigureUnit& unit, int32_t man, bool clip) { MidDetail(unit, man, clip, 1); }
void DrawFigureLod2(FigureUnit& unit, int32_t man, bool clip) { MidDetail(unit, man, clip, 2); }
void DrawFigureLod3(FigureUnit& unit, int32_t man, bool clip) { MidDetail(unit, man, clip, 3); }
void DrawFigureLod4(FigureUnit& unit, int32_t man, bool clip) { LowDetail(unit, man, clip, 4); }
void DrawFigureLod5(FigureUnit& unit, int32_t man, bool clip) { LowDetail(unit, man, clip, 5); }
void DrawFigureLod6(FigureUnit& unit, int32_t man, bool clip) { LowDetail(unit, man, clip, 6); }

// Levels are numbered as FigureLevelForSize returns them, 0 to 6, so the table must stay in that
// order. A level outside the range draws nothing and leaves the matrix stack untouched.
void DrawFigure(int32_t level, FigureUnit& unit, int32_t man, bool clip)
{
    static constexpr void (*kLevels[kFigureLevels])(FigureUnit&, int32_t, bool) = {
        DrawFigureLod0, DrawFigureLod1, DrawFigureLod2, DrawFigureLod3, DrawFigureLod4, DrawFigureLod5, DrawFigureLod6};
    if (level >= 0 && level < kFigureLevels)
        kLevels[level](unit, man, clip);
}
