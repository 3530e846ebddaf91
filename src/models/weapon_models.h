#pragma once
// The crew-weapon model builders, made at build time from data/models.
#include <cstdint>

constexpr int32_t kWeaponBuilderCount = 23;
constexpr int32_t kWeaponModelNone = 24;

// Shared by every builder that shows a blast and recoils.
constexpr float kWeaponBlastSize = 1.0f;
constexpr float kWeaponRecoilLength = -0.012f;

// Each draws its model at the current matrix from the model drawing state;
// clip sends every strip and fan through the per-triangle path.
void BuildWeaponModel0(bool clip);
void BuildWeaponModel1(bool clip);
void BuildWeaponModel2(bool clip);
void BuildWeaponModel3(bool clip);
void BuildWeaponModel4(bool clip);
void BuildWeaponModel5(bool clip);
void BuildWeaponModel6(bool clip);
void BuildWeaponModel7(bool clip);
void BuildWeaponModel8(bool clip);
void BuildWeaponModel9(bool clip);
void BuildWeaponModel10(bool clip);
void BuildWeaponModel11(bool clip);
void BuildWeaponModel12(bool clip);
void BuildWeaponModel13(bool clip);
void BuildWeaponModel14(bool clip);
void BuildWeaponModel15(bool clip);
void BuildWeaponModel16(bool clip);
void BuildWeaponModel17(bool clip);
void BuildWeaponModel18(bool clip);
void BuildWeaponModel19(bool clip);
void BuildWeaponModel20(bool clip);
void BuildWeaponModel21(bool clip);
void BuildWeaponModel22(bool clip);

using WeaponModelBuilder = void (*)(bool clip);
// Builder of a model index 0..22; null outside.
WeaponModelBuilder WeaponBuilder(int32_t modelIndex);

// What each builder draws, as its contract states it.
struct WeaponModelFacts {
    int32_t triangles;
    int32_t vertices;  // of its arrays
    int32_t inlineTriangles;
    float minX, maxX, minY, maxY;  // extents, model units
    bool placeholder;              // still drawn by the generic recipe
};
extern const WeaponModelFacts kWeaponModelFacts[kWeaponBuilderCount];
