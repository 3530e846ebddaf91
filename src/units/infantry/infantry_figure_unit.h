#pragma once
// What the soldier figures and crew weapons of src/models read of an infantry
// unit. Every answer is one line over the unit; a separate object because
// the figures' names clash with the unit's own (its side byte type, its
// non-const queries).
#include "models/figure_unit.h"

class Infantry;

class InfantryFigureUnit final : public FigureUnit {
public:
    explicit InfantryFigureUnit(Infantry& unit) : unit_(unit) {}

    void ApplyGunRecoil(float length) override;
    void DrawMuzzleBlast(float size, float x, float y, float z) override;
    float* PoseValues() override;
    const TextureSet& TextureSetOf(int32_t set) const override;
    bool InPlay() const override;
    uint8_t SideByte() const override;
    int32_t Nationality() const override;
    bool HasSurrendered() const override;
    bool IsCaptured() const override;
    int32_t FigureWeaponKind(int32_t man) const override;
    bool IsRiderTemplate() const override;
    int32_t FirstSmallArmsId() const override;
    bool UsesWeapon95() const override;
    bool HasMainWeapon() const override;
    int32_t MainWeaponClass() const override;
    float FirstShellWeight() const override;
    int32_t WeaponModelIndex(float* scale) const override;
    int32_t SpotLevelForViewer() const override;
    int32_t VisibleFigureCount() const override;
    bool RidesVehicle() const override;
    float Heading() const override;
    float GunElevation() const override;
    bool ThreeMenOption() const override;
    void Draw(bool clip, float size) override;

private:
    Infantry& unit_;
    // The unit's pictures in the figures' form, refreshed on each request.
    mutable TextureSet sets_[3];
};

// The battle map's figure pictures for the figures: its carried-weapon
// table, the faces (pictures 5100 + k, loaded on first use) and its rider
// templates. The battle view installs one as gFigureScene.
class BattleMap;
class MapFigureScene final : public FigureScene {
public:
    explicit MapFigureScene(BattleMap* map) : map_(map) {}
    ~MapFigureScene() override;
    MapFigureScene(const MapFigureScene&) = delete;
    MapFigureScene& operator=(const MapFigureScene&) = delete;

    const Picture* WeaponPicture(int32_t n) const override;
    const Picture* FacePicture(int32_t k) const override;
    void BindFigureSpriteTexture() override;
    FigureUnit* TemplateInfantry(int32_t force) override;

private:
    BattleMap* map_;
    mutable Picture* faces_[12] = {};
};
