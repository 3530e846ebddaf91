#pragma once
// What soldier figures, carried weapons, riders and crew weapons read of an
// infantry unit, and what they need of the battle map. Infantry and the
// battle map implement these; the figures know nothing else of them.
#include <cstdint>

#include "models/model_unit.h"

class Picture;

constexpr int32_t kPoseValuesPerMan = 20;
constexpr int32_t kPoseValueCount = 3 * kPoseValuesPerMan;
constexpr int32_t kRiderTemplateType = 242;
constexpr int32_t kFlamethrowerClass = 6;
constexpr int32_t kMortarClass = 4;

// Pose value v of man m.
constexpr int32_t PoseIndex(int32_t v, int32_t man) { return 3 * v + man; }

class FigureUnit : public ModelUnit {
public:
    // 60 pose values, value v of man m at 3v + m; riders write them.
    virtual float* PoseValues() = 0;
    virtual const TextureSet& TextureSetOf(int32_t set) const = 0;  // 0..2

    virtual bool InPlay() const = 0;
    virtual uint8_t SideByte() const = 0;  // 1 German
    virtual int32_t Nationality() const = 0;  // 0 German .. 5 French
    virtual bool HasSurrendered() const = 0;
    virtual bool IsCaptured() const = 0;

    virtual int32_t FigureWeaponKind(int32_t man) const = 0;  // as the viewer sees him
    virtual bool IsRiderTemplate() const = 0;                   // infantry type 242
    virtual int32_t FirstSmallArmsId() const = 0;
    virtual bool UsesWeapon95() const = 0;

    // The main weapon: none when HasMainWeapon is false (weapon 107).
    virtual bool HasMainWeapon() const = 0;
    virtual int32_t MainWeaponClass() const = 0;
    virtual float FirstShellWeight() const = 0;
    // Model index (kWeaponModelNone for none) and its scale.
    virtual int32_t WeaponModelIndex(float* scale) const = 0;

    virtual int32_t SpotLevelForViewer() const = 0;
    virtual int32_t VisibleFigureCount() const = 0;
    virtual bool RidesVehicle() const = 0;
    virtual float Heading() const = 0;
    virtual float GunElevation() const = 0;
    virtual bool ThreeMenOption() const = 0;  // game options byte 3

    // The unit's own drawing, through which a rider template draws itself.
    virtual void Draw(bool clip, float size) = 0;
};

// The battle map's figure pictures and rider templates.
class FigureScene {
public:
    virtual ~FigureScene() = default;
    virtual const Picture* WeaponPicture(int32_t n) const = 0;  // picture 1900 + n, n 0..21
    virtual const Picture* FacePicture(int32_t k) const = 0;    // picture 5100 + k, k 0..11
    virtual void BindFigureSpriteTexture() = 0;
    virtual FigureUnit* TemplateInfantry(int32_t force) = 0;  // null when never made
};

// Set by the battle view for the current battle; null draws no pictures.
extern FigureScene* gFigureScene;
