#include "models/figures.h"

#include "models/carried_weapons.h"
#include "models/figure_state.h"
#include "models/figure_tables.h"
#include "models/figure_unit.h"
#include "render/renderer.h"

namespace {

enum class HeadGear { kBeret, kCap, kHelmet1, kHelmet2, kHelmet3, kHelmet4 };

// Force codes outside 0..18 take the last row of every table.
HeadGear HeadGearOf(int32_t force)
{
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

struct Figure {
    Renderer& r;
    FigureUnit& unit;
    int32_t man;
    bool clip;
    const float* pose;

    float V(int32_t v) const { return pose[PoseIndex(v, man)]; }
    const Picture* Entry(int32_t k) const
    {
        const int32_t set = gFigureTextureSet >= 0 && gFigureTextureSet <= 2 ? gFigureTextureSet : 0;
        return unit.TextureSetOf(set).entries[k];
    }
    void Bind(int32_t k) { r.SetTexture(Entry(k)); }
    void BindFace()
    {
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
        r.PushMatrix();
        if (unit.VisibleFigureCount() > 1)
            OffsetFigureInTeam(man, unit.RidesVehicle(), unit.ThreeMenOption());
        r.TranslateZ(V(18));
        if (V(19) != 0.0f) {
            r.TranslateZ(75.0f);
            r.RotateX(V(19));
            r.TranslateZ(-75.0f);
        }
    }
    // The second limb is the first seen through a mirror of X.
    void MirrorBegin()
    {
        r.Mirror(true, false, false);
        ToggleSense();
    }
    void ToggleSense() { r.SetWindingSense(!r.WindingSense()); }
};

void Beret(Figure& f)
{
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

void Boot(Figure& f, const float* top, const float* topUv, const float* toe, const float* toeUv, const float* heel,
          const float* heelUv, const float* sole, const float* soleUv)
{
    f.Fan(4, top, topUv);
    f.r.DrawTexturedTriangleFromArrays(toe, toeUv);
    f.r.DrawTexturedTriangleFromArrays(heel, heelUv);
    f.Fan(2, sole, soleUv);
}

// Levels 0 and 1: the lower leg by force, first or second leg.
void LowerLegParts(Figure& f, int32_t level, bool second)
{
    switch (LowerLegOf(gFigureForce)) {
    case LowerLeg::kGaiter:
        if (level == 0) {
            f.Strip(10, second ? kFig0Shin2 : kFig0Shin, second ? kFig0Shin2Uv : kFig0ShinUv);
            f.Strip(8, second ? kFig0Gaiter2 : kFig0Gaiter, second ? kFig0Gaiter2Uv : kFig0GaiterUv);
        } else {
            f.Strip(10, second ? kFig1Shin2 : kFig1Shin, second ? kFig1Shin2Uv : kFig1ShinUv);
            f.Strip(8, second ? kFig1Gaiter2 : kFig1Gaiter, second ? kFig1Gaiter2Uv : kFig1GaiterUv);
        }
        break;
    case LowerLeg::kLong2:
        if (level == 0)
            f.Strip(10, second ? kFig0LongLeg2b : kFig0LongLeg2, second ? kFig0LongLeg2bUv : kFig0LongLeg2Uv);
        else
            f.Strip(10, second ? kFig1LongLeg2 : kFig1LongLeg, second ? kFig1LongLeg2Uv : kFig1LongLegUv);
        break;
    case LowerLeg::kLong3:
        if (level == 0)
            f.Strip(10, second ? kFig0LongLeg3b : kFig0LongLeg3, second ? kFig0LongLeg3bUv : kFig0LongLeg3Uv);
        else
            f.Strip(10, second ? kFig1LongLeg2 : kFig1LongLeg, second ? kFig1LongLeg2Uv : kFig1LongLegUv);
        break;
    }
    if (level == 0) {
        Boot(f, kFig0BootTop, kFig0BootTopUv, kFig0Toe, kFig0ToeUv, kFig0Heel, kFig0HeelUv, kFig0Sole, kFig0SoleUv);
        if (gFigureForce == 1)
            f.Fan(3, kFig0BootCap, kFig0BootCapUv);
    } else {
        Boot(f, kFig1BootTop, kFig1BootTopUv, kFig1Toe, kFig1ToeUv, kFig1Heel, kFig1HeelUv, kFig1Sole, kFig1SoleUv);
    }
}

void Legs01(Figure& f, int32_t level)
{
    Renderer& r = f.r;
    const float hipY = level == 0 ? -1.5f : -0.75f;
    f.Bind(4);
    for (int leg = 0; leg < 2; ++leg) {
        const bool second = leg == 1;
        r.PushMatrix();
        if (second)
            f.MirrorBegin();
        r.Translate(-7.5f, hipY, 70.0f);
        r.RotateXThenY(second ? f.V(4) : f.V(2), second ? f.V(1) : f.V(0));
        if (level == 0) {
            f.Strip(14, kFig0Thigh, kFig0ThighUv);
            f.Fan(3, kFig0ThighBottom, kFig0ThighBottomUv);
        } else {
            f.Strip(10, kFig1Thigh, kFig1ThighUv);
        }
        if (second)
            f.ToggleSense();
        r.PushMatrix();
        if (second)
            r.TranslateXZ(1.3f, -29.5f);
        else
            r.Translate(-1.3f, 0.0f, -29.5f);
        r.RotateX(second ? f.V(5) : f.V(3));
        if (second)
            r.Mirror(true, false, false);
        if (level == 0) {
            r.SetBackFaceCulling(false);
            f.Fan(3, kFig0KneeCap, kFig0KneeCapUv);
            r.SetBackFaceCulling(true);
        } else {
            f.Fan(3, kFig1KneeCap, kFig1KneeCapUv);
        }
        LowerLegParts(f, level, second);
        r.PopMatrix();
        r.PopMatrix();
    }
}

void Arms01(Figure& f, int32_t level)
{
    Renderer& r = f.r;
    // A man who has surrendered holds his arms closer in.
    const float shoulderX = f.unit.HasSurrendered() ? -13.5f : -18.5f;
    for (int arm = 0; arm < 2; ++arm) {
        const bool second = arm == 1;
        if (second && f.Entry(6) != f.Entry(3))
            f.Bind(6);
        r.PushMatrix();
        if (second)
            f.MirrorBegin();
        r.TranslateXZ(shoulderX, 113.4f);
        r.RotateZThenX(second ? f.V(12) : f.V(8), second ? f.V(11) : f.V(7));
        r.RotateY(second ? f.V(10) : f.V(6));
        if (level == 0) {
            f.Fan(4, kFig0UpperArmTop, kFig0UpperArmTopUv);
            f.Strip(12, kFig0UpperArm1, kFig0UpperArm1Uv);
            f.Strip(12, kFig0UpperArm2, kFig0UpperArm2Uv);
            f.Strip(12, kFig0UpperArm3, kFig0UpperArm3Uv);
            f.Fan(4, kFig0UpperArmBottom, kFig0UpperArmTopUv);
        } else {
            r.DrawTexturedQuadFromArrays(kFig1UpperArmQuad, kFig1UpperArmQuadUv);
            f.Strip(8, kFig1UpperArm, kFig1UpperArmUv);
        }
        if (second)
            f.ToggleSense();
        r.PushMatrix();
        r.TranslateXZ(4.45f, -20.0f);
        r.RotateX(second ? f.V(13) : f.V(9));
        if (second)
            r.Mirror(true, false, false);
        if (level == 0) {
            f.Strip(12, second ? kFig0Forearm2 : kFig0Forearm, second ? kFig0Forearm2Uv : kFig0ForearmUv);
            f.Fan(4, kFig0ForearmTop, kFig0ForearmTopUv);
            f.Strip(10, kFig0Hand, kFig0HandUv);
            f.Fan(5, kFig0Fist, kFig0FistUv);
        } else {
            f.Strip(8, second ? kFig1Forearm2 : kFig1Forearm, second ? kFig1Forearm2Uv : kFig1ForearmUv);
            r.DrawTexturedQuadFromArrays(kFig1ForearmQuad1, kFig1ForearmQuad1Uv);
            r.DrawTexturedQuadFromArrays(kFig1ForearmQuad2, kFig1ForearmQuad2Uv);
            f.Strip(8, kFig1Hand, kFig1HandUv);
            r.DrawTexturedQuadFromArrays(kFig1Fist, kFig1FistUv);
        }
        if (!second) {
            r.PopMatrix();
            r.PopMatrix();
        }
    }
    DrawCarriedWeapon(f.unit, f.man, f.clip);  // pops the second arm's two matrices
}

// Levels 2 and 3 share their arm and leg pivots.
void Arms23(Figure& f, int32_t level)
{
    Renderer& r = f.r;
    for (int arm = 0; arm < 2; ++arm) {
        const bool second = arm == 1;
        if (second && f.Entry(6) != f.Entry(3))
            f.Bind(6);
        r.PushMatrix();
        if (second)
            f.MirrorBegin();
        r.TranslateXZ(second ? -15.5f : -18.5f, 116.4f);
        r.RotateZThenX(second ? f.V(12) : f.V(8), second ? f.V(11) : f.V(7));
        r.RotateY(second ? f.V(10) : f.V(6));
        if (level == 2)
            f.Strip(6, kFig2UpperArm, kFig2UpperArmUv);
        else
            f.Fan(3, kFig3UpperArm, kFig3UpperArmUv);
        if (second)
            f.ToggleSense();
        r.PushMatrix();
        r.TranslateXZ(4.45f, -20.0f);
        r.RotateX(second ? f.V(13) : f.V(9));
        if (second)
            r.Mirror(true, false, false);
        if (level == 2) {
            f.Strip(6, kFig2Forearm, kFig2ForearmUv);
            r.DrawTexturedTriangle(-2.5f, -2.0f, -22.0f, 0.1f, 0.1f, 2.5f, -2.0f, -22.0f, 0.9f, 0.1f, 0.0f, 1.5f, -26.8f,
                                   0.5f, 0.9f);
        } else {
            f.Fan(3, kFig3Forearm, kFig3ForearmUv);
        }
        if (!second) {
            r.PopMatrix();
            r.PopMatrix();
        }
    }
    DrawCarriedWeapon(f.unit, f.man, f.clip);
}

void Legs23(Figure& f, int32_t level)
{
    Renderer& r = f.r;
    f.Bind(4);
    for (int leg = 0; leg < 2; ++leg) {
        const bool second = leg == 1;
        r.PushMatrix();
        if (second)
            f.MirrorBegin();
        r.Translate(-7.5f, 0.0f, 70.0f);
        r.RotateXThenY(second ? f.V(4) : f.V(2), second ? f.V(1) : f.V(0));
        if (level == 2)
            f.Strip(6, kFig2Leg, kFig2LegUv);
        else
            f.Fan(3, kFig3Thigh, kFig3ThighUv);
        if (second)
            f.ToggleSense();
        r.PushMatrix();
        r.TranslateZ(-29.5f);
        r.RotateX(second ? f.V(5) : f.V(3));
        if (second)
            r.Mirror(true, false, false);
        if (level == 2) {
            f.Strip(6, kFig2Shin, kFig2ShinUv);
            f.Fan(3, kFig2Foot, kFig2FootUv);
            if (f.clip)
                r.DrawTexturedTriangle(-4.0f, -4.0f, -40.5f, 0.1f, 0.1f, 0.0f, 16.0f, -40.5f, 0.5f, 0.9f, 4.0f, -4.0f,
                                       -40.5f, 0.9f, 0.1f);
        } else {
            f.Fan(3, kFig3Shin, kFig3ShinUv);
            f.Fan(3, kFig3Boot, kFig3BootUv);
        }
        r.PopMatrix();
        r.PopMatrix();
    }
}

// Levels 3 to 5: a flat head in the force's colour over a flat skin face.
void FlatHead(Figure& f, bool headGear, bool faceTestOff)
{
    if (headGear) {
        f.Colour(HeadColour(gFigureForce));
        f.FlatFan(4, kFig4Head);
    }
    f.Colour(kSkin);
    if (faceTestOff)
        f.r.SetBackFaceCulling(false);
    f.FlatFan(4, kFig4Face);
    if (faceTestOff)
        f.r.SetBackFaceCulling(true);
}

void Torso456(Figure& f)
{
    f.Bind(2);
    f.Strip(6, kFig4Torso, kFig4TorsoUv);
    f.Fan(2, kFig4TorsoSideR, kFig4TorsoSideRUv);
    f.Fan(2, kFig4TorsoSideL, kFig4TorsoSideLUv);
}

// The torso's front and back in entry 2, its sides in entry 5, then the back tanks.
void TorsoAndTanks(Figure& f, int body, const float* bodyP, const float* bodyUv, int side, const float* rightP,
                   const float* rightUv, const float* leftP, const float* leftUv)
{
    f.Bind(2);
    f.Strip(body, bodyP, bodyUv);
    f.Bind(5);
    f.Fan(side, rightP, rightUv);
    f.Fan(side, leftP, leftUv);
    DrawBackTanks(f.unit, f.clip);
}

// Arms and weapon, then legs, unless the figure's flags leave them out; ends
// the figure.
void LimbsAndEnd(Figure& f, int32_t level)
{
    f.Bind(3);
    if (!gFigureNoArms) {
        if (level <= 1)
            Arms01(f, level);
        else
            Arms23(f, level);
        if (!gFigureNoLegs) {
            if (level <= 1)
                Legs01(f, level);
            else
                Legs23(f, level);
        }
    }
    f.r.PopMatrix();
}

Figure Make(FigureUnit& unit, int32_t man, bool clip)
{
    const int32_t m = man >= 0 && man <= 2 ? man : 0;
    return Figure{*gRenderer, unit, m, clip, unit.PoseValues()};
}

}  // namespace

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
    r.PushMatrix();
    r.TranslateZ(-1.5f);
    r.PushMatrix();
    r.RotateZ(f.V(17));
    HeadGearLevel0(f);
    f.BindFace();
    f.Strip(12, kFig0Neck, kFig0NeckUv);
    f.Strip(12, kFig0Face, kFig0FaceUv);
    f.Strip(12, kFig0HeadTop, kFig0HeadTopUv);
    f.Fan(3, kFig0Nose, kFig0NoseUv);
    r.PopMatrix();
    r.PopMatrix();
    LimbsAndEnd(f, 0);
}

void DrawFigureLod1(FigureUnit& unit, int32_t man, bool clip)
{
    Figure f = Make(unit, man, clip);
    Renderer& r = f.r;
    f.Begin();
    TorsoAndTanks(f, 10, kFig1Torso, kFig1TorsoUv, 4, kFig1TorsoSideR, kFig1TorsoSideRUv, kFig1TorsoSideL,
                  kFig1TorsoSideLUv);
    r.PushMatrix();
    r.RotateZ(f.V(17));
    HeadGearLevel1(f);
    f.BindFace();
    f.Strip(10, kFig1Face, kFig1FaceUv);
    f.Fan(5, kFig1Neck, kFig1NeckUv);
    r.PopMatrix();
    LimbsAndEnd(f, 1);
}

void DrawFigureLod2(FigureUnit& unit, int32_t man, bool clip)
{
    Figure f = Make(unit, man, clip);
    Renderer& r = f.r;
    f.Begin();
    TorsoAndTanks(f, 6, kFig2Torso, kFig2TorsoUv, 2, kFig2TorsoSideR, kFig2TorsoSideRUv, kFig2TorsoSideL,
                  kFig2TorsoSideLUv);
    r.PushMatrix();
    r.RotateZ(f.V(17));
    HeadGearLevel2(f);
    f.BindFace();
    f.Strip(10, kFig2Face, kFig2FaceUv);
    r.PopMatrix();
    LimbsAndEnd(f, 2);
}

void DrawFigureLod3(FigureUnit& unit, int32_t man, bool clip)
{
    Figure f = Make(unit, man, clip);
    f.Begin();
    TorsoAndTanks(f, 6, kFig3Torso, kFig3TorsoUv, 2, kFig3TorsoSideR, kFig3TorsoSideRUv, kFig3TorsoSideL,
                  kFig3TorsoSideLUv);
    FlatHead(f, true, false);
    LimbsAndEnd(f, 3);
}

void DrawFigureLod4(FigureUnit& unit, int32_t man, bool clip)
{
    Figure f = Make(unit, man, clip);
    f.Begin();
    Torso456(f);
    FlatHead(f, true, false);
    f.r.PopMatrix();
}

void DrawFigureLod5(FigureUnit& unit, int32_t man, bool clip)
{
    Figure f = Make(unit, man, clip);
    Renderer& r = f.r;
    f.Begin();
    Torso456(f);
    FlatHead(f, true, false);
    if (!gFigureNoLegs && !gFigureNoArms) {
        f.Bind(4);
        for (int leg = 0; leg < 2; ++leg) {
            r.PushMatrix();
            if (leg == 1)
                f.MirrorBegin();
            r.Translate(-7.5f, 0.0f, 70.0f);
            r.RotateXThenY(leg == 1 ? f.V(4) : f.V(2), leg == 1 ? f.V(1) : f.V(0));
            f.Fan(3, kFig5Leg, kFig5LegUv);
            if (leg == 1)
                f.ToggleSense();
            r.PopMatrix();
        }
    }
    r.PopMatrix();
}

void DrawFigureLod6(FigureUnit& unit, int32_t man, bool clip)
{
    Figure f = Make(unit, man, clip);
    f.Begin();
    Torso456(f);
    FlatHead(f, false, true);
    f.r.PopMatrix();
}

void DrawFigure(int32_t level, FigureUnit& unit, int32_t man, bool clip)
{
    static constexpr void (*kLevels[kFigureLevels])(FigureUnit&, int32_t, bool) = {
        DrawFigureLod0, DrawFigureLod1, DrawFigureLod2, DrawFigureLod3, DrawFigureLod4, DrawFigureLod5, DrawFigureLod6};
    if (level >= 0 && level < kFigureLevels)
        kLevels[level](unit, man, clip);
}
