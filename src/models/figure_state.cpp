/*
 * Holds the settings shared by all figure drawing, and the small rules for detail level, team
 * places, uniforms and rider poses. DrawRiderFigure ties them together for riders: it places the
 * matrix, has SetRiderPose write a pose into the force's template unit and raise the leave-out
 * flags, and then calls the template's own Draw. The globals carry state between these steps, so
 * posing must come before drawing.
 */
#include "models/figure_state.h"

#include "models/figure_unit.h"
#include "models/model_state.h"
#include "render/renderer.h"

int32_t gFigureForce = 0;
int32_t gFigureTextureSet = 0;
int32_t gFigureFaceIndex = 0;
uint8_t gFigureNoLegs = 0;
uint8_t gFigureNoArms = 0;
uint8_t gFigureRiderItem = 0;
bool gFigureUnitAppearance = true;

namespace {

constexpr int32_t kUniformRows = 21;
// The six uniform pictures (minus 5000) of each force: head-gear, torso,
// first arm, legs, torso sides, second arm.
constexpr int8_t kUniforms[kUniformRows][6] = {
    {0, 1, 2, 3, 4, 2},       // 0
    {0, 6, 7, 8, 9, 62},      // 1
    {55, 56, 2, 3, 4, 2},     // 2
    {10, 11, 12, 13, 14, 12}, // 3
    {-1, 51, 52, 53, 54, 52}, // 4
    {-1, 36, 12, 13, 39, 12}, // 5
    {15, 16, 17, 18, 19, 17}, // 6
    {15, 21, 22, 23, 24, 22}, // 7
    {15, 26, 27, 28, 29, 27}, // 8
    {30, 31, 32, 33, 33, 32}, // 9
    {30, 46, 47, 48, 49, 60}, // 10
    {15, 16, 17, 18, 19, 61}, // 11
    {10, 11, 12, 13, 14, 12}, // 12
    {-1, 36, 12, 13, 39, 12}, // 13
    {10, 11, 12, 13, 14, 12}, // 14
    {10, 51, 52, 53, 54, 52}, // 15
    {-1, 36, 12, 13, 39, 12}, // 16
    {0, 1, 2, 3, 4, 2},       // 17
    {55, 56, 2, 3, 4, 2},     // 18
    {0, 41, 42, 43, 44, 42},  // 19: force 0 from December 1944
    {0, 66, 67, 68, 69, 63},  // 20: force 1 from December 1944
};

struct RiderPose {
    uint8_t noLegs, noArms, item;
    float legs[4];        // values 2..5
    float firstArm[4];    // values 6..9
    float secondArm[4];   // values 10..13
    bool weapon;          // values 14..16 set
};
constexpr RiderPose kRiderPoses[10] = {
    {1, 0, 1, {0, 0, 0, 0}, {15, 9, -35, 110}, {15, 9, -35, 110}, true},        // 0 standing in a hatch, no legs
    {0, 0, 0, {0, 0, 0, 0}, {20, 30, -30, 70}, {20, 30, -30, 70}, false},       // 1
    {0, 1, 0, {90, -60, 90, -60}, {20, 30, -30, 60}, {20, 30, -30, 60}, false}, // 2 torso and head only
    {0, 0, 0, {0, 0, 0, 0}, {10, 20, -20, 20}, {20, 20, -20, 10}, false},       // 3
    {0, 0, 1, {0, 0, 0, 0}, {15, 9, -35, 110}, {15, 9, -35, 110}, true},        // 4
    {0, 0, 0, {0, 0, 0, 0}, {20, 30, -30, 70}, {20, 30, -30, 70}, false},       // 5
    {0, 0, 0, {90, -60, 90, -60}, {20, 30, -30, 60}, {20, 30, -30, 60}, false}, // 6 seated
    {0, 0, 0, {90, -90, 90, -90}, {20, 30, -30, 60}, {20, 30, -30, 60}, false}, // 7
    {0, 0, 0, {90, -60, 90, -60}, {20, 30, -30, 60}, {20, 30, -30, 60}, false}, // 8
    {0, 0, 0, {0, 0, 0, 0}, {10, 20, -20, 20}, {20, 20, -20, 10}, false},       // 9
};

}  // namespace

// The first threshold passed wins: 0.006 fails 0.01 and 0.007 but passes 0.0048, giving level 2.
// Zero, negative sizes and NaN pass none and give 6.
int32_t FigureLevelForSize(float s)
{
    if (s > 0.01f)
        return 0;
    if (s > 0.007f)
        return 1;
    if (s > 0.0048f)
        return 2;
    if (s > 0.0034f)
        return 3;
    if (s > 0.0025f)
        return 4;
    if (s > 0.002f)
        return 5;
    return 6;
}

void OffsetFigureInTeam(int32_t man, bool riding, bool threeMen)
{
    Renderer& r = *gRenderer;
    // Riders sit closer together: the sideways distance drops from 57 or 42 to 30 while y stays.
    // In a team of three, any man other than 0 and 1 takes the third place.
    if (threeMen) {
        if (man == 0)
            r.TranslateXY(0.0f, 27.5f);
        else if (man == 1)
            r.TranslateXY(riding ? -30.0f : -57.0f, -27.5f);
        else
            r.TranslateXY(riding ? 30.0f : 57.0f, -8.5f);
    } else if (man == 0) {
        r.TranslateXY(riding ? -30.0f : -42.0f, -7.0f);
    } else {
        r.TranslateXY(riding ? 30.0f : 42.0f, 7.0f);
    }
}

int32_t UniformIndex(int32_t force, int32_t battleDate, int32_t k)
{
    if (k < 0 || k >= 6)
        return -1;
    // The date is year and month, so 4412 is December 1944. Adding 19 sends force 0 to row 19 and
    // force 1 to row 20, and has to happen before the row is chosen.
    if (battleDate >= 4412 && (force == 0 || force == 1))
        force += 19;
    const int32_t row = force >= 0 && force < kUniformRows ? force : kUniformRows - 1;
    return kUniforms[row][k];
}

void SetRiderPose(FigureUnit& rider, int32_t code, float headTurn)
{
    float* pose = rider.PoseValues();
    pose[PoseIndex(17, 0)] = headTurn;
    const RiderPose& p = kRiderPoses[code >= 0 && code <= 9 ? code : 0];
    // The three flags are raised here and never lowered, so they last beyond this call until other
    // code clears them.
    if (p.noLegs)
        gFigureNoLegs = 1;
    if (p.noArms)
        gFigureNoArms = 1;
    if (p.item)
        gFigureRiderItem = 1;
    for (int v = 0; v < 4; ++v) {
        pose[PoseIndex(2 + v, 0)] = p.legs[v];
        pose[PoseIndex(6 + v, 0)] = p.firstArm[v];
        pose[PoseIndex(10 + v, 0)] = p.secondArm[v];
    }
    // A pose without a weapon leaves values 14 to 16 as they were.
    if (p.weapon) {
        pose[PoseIndex(14, 0)] = 30.0f;
        pose[PoseIndex(15, 0)] = 90.0f;
        pose[PoseIndex(16, 0)] = 0.0f;
    }
    pose[PoseIndex(18, 0)] = 0.0f;
}

void DrawRiderFigure(int32_t code, int32_t templateIndex, float x, float y, float z, float heading, float headTurn,
                     bool clip, float size)
{
    Renderer& r = *gRenderer;
    r.PushMatrix();
    // The shift comes before the scale and is not shrunk by it: x 25 moves the figure by 1, while
    // 100 figure units measure 0.045.
    r.Translate(0.04f * x, 0.04f * y, 0.04f * z);
    r.Scale(0.00045f, 0.00045f, 0.00045f);
    r.RotateZ(heading);
    // The template is shared and its pose rewritten for each rider, so it is posed right before
    // its draw. A bad index, no scene or a template never made gives null, and then only the push
    // and pop remain.
    FigureUnit* rider = templateIndex >= 0 && templateIndex < kFigureForces && gFigureScene
                            ? gFigureScene->TemplateInfantry(templateIndex)
                            : nullptr;
    if (rider) {
        SetRiderPose(*rider, code, headTurn);
        gFigureUnitAppearance = false;
        rider->Draw(clip, size);
        gFigureUnitAppearance = true;
    }
    r.PopMatrix();
}
