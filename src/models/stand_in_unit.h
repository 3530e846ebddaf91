#pragma once
// A unit whose answers are plain fields, standing in for an infantry unit
// where there is none: the model tests and the model viewer. It recoils as a
// unit does and reports each blast and recoil call to its log, if it has one.
// The game never includes this.
#include <cstdint>

#include "models/figure_state.h"
#include "models/figure_unit.h"
#include "models/model_state.h"
#include "render/renderer.h"

class StandInUnit : public FigureUnit {
public:
    class Log {
    public:
        virtual ~Log() = default;
        virtual void OnMuzzleBlast(float size, float x, float y, float z) = 0;
        virtual void OnGunRecoil(float length) = 0;
    };

    Log* log = nullptr;
    float firingTimer = 0.0f;
    float pose[kPoseValueCount] = {};
    TextureSet sets[3];
    bool inPlay = true, surrendered = false, captured = false, riderTemplate = false, uses95 = false;
    bool hasWeapon = true, rides = false, threeMen = true;
    uint8_t side = 1;
    int32_t nationality = 0, firstSmallArms = 0, weaponClass = 2, modelIndex = 0, spotLevel = 4, figures = 1;
    int32_t kinds[3] = {0, 0, 0};
    float shellWeight = 10.0f, modelScale = 0.00045f, heading = 0.0f, elevation = 0.0f;
    // What its own drawing saw: how often it ran, and the appearance flag then.
    int32_t drawCalls = 0;
    bool appearanceWhileDrawn = true;

    void SetKind(int32_t kind) { kinds[0] = kinds[1] = kinds[2] = kind; }

    void ApplyGunRecoil(float length) override
    {
        if (log)
            log->OnGunRecoil(length);
        const float f = GunRecoilFactor(firingTimer);
        if (f != 0.0f)
            gRenderer->TranslateY(f * length);
    }
    void DrawMuzzleBlast(float size, float x, float y, float z) override
    {
        if (log)
            log->OnMuzzleBlast(size, x, y, z);
    }
    float* PoseValues() override { return pose; }
    const TextureSet& TextureSetOf(int32_t set) const override { return sets[set >= 0 && set <= 2 ? set : 0]; }
    bool InPlay() const override { return inPlay; }
    uint8_t SideByte() const override { return side; }
    int32_t Nationality() const override { return nationality; }
    bool HasSurrendered() const override { return surrendered; }
    bool IsCaptured() const override { return captured; }
    int32_t FigureWeaponKind(int32_t man) const override { return kinds[man >= 0 && man <= 2 ? man : 0]; }
    bool IsRiderTemplate() const override { return riderTemplate; }
    int32_t FirstSmallArmsId() const override { return firstSmallArms; }
    bool UsesWeapon95() const override { return uses95; }
    bool HasMainWeapon() const override { return hasWeapon; }
    int32_t MainWeaponClass() const override { return weaponClass; }
    float FirstShellWeight() const override { return shellWeight; }
    int32_t WeaponModelIndex(float* scale) const override
    {
        if (scale)
            *scale = modelScale;
        return modelIndex;
    }
    int32_t SpotLevelForViewer() const override { return spotLevel; }
    int32_t VisibleFigureCount() const override { return figures; }
    bool RidesVehicle() const override { return rides; }
    float Heading() const override { return heading; }
    float GunElevation() const override { return elevation; }
    bool ThreeMenOption() const override { return threeMen; }
    void Draw(bool, float) override
    {
        ++drawCalls;
        appearanceWhileDrawn = gFigureUnitAppearance;
    }
};
