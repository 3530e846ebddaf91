#pragma once
#include <cstdint>

#include "foundation/base_object.h"
#include "map/map_geometry.h"
#include "map/map_services.h"
#include "map/map_view_hooks.h"

class BattleMap;

// A destructible building or bridge of the battle map, made from a building
// or bridge cell code when the map derives its terrain.
class MapFeature : public BaseObject {
public:
    static constexpr int kTextureSlots = 5;

    MapFeature() = default;
    ~MapFeature() override;
    MapFeature& operator=(const MapFeature&) = delete;

    void Init(int32_t kind, float height, uint8_t creationByte, const MapPoint corners[4]);
    // chooseVariant picks the wall variant and the roof (ChooseLook).
    void LoadTextures(bool chooseVariant);
    // The wall variant and the roof, from the feature's own footprint: one
    // battle looks the same after every load and on both machines. The
    // shared generator takes the steps of the draws all the same, as they
    // are part of loading a map.
    void ChooseLook(bool snow);
    uint32_t LookKey() const;
    void ReleaseTextures();
    // The clone takes over the textures; this feature loads its own again.
    BaseObject* Clone() override;
    // The state record of the map stream; the map reads it back itself.
    void Write(FileStream& stream) override;

    bool Contains(const BattleMap& map, float x, float y, bool generous) const;
    void PullTowardCentre(float& x, float& y) const;
    // The collapse as far as the map is concerned: the kind of a bridge
    // becomes a destroyed bridge, the joins go and the terrain is painted
    // anew. The effects on units and the dust cloud belong to the battle.
    void Destroy(BattleMap& map);
    void RestoreState(BattleMap& map, bool applyTerrain, bool destroyed, float damage, bool joinY, bool joinX);
    void ApplyTerrain(BattleMap& map) const;
    void StampJoins(BattleMap& map) const;
    // An explosion near the feature.
    void TakeBlast(BattleMap& map, float power, float x, float y);
    // The model of one 3D frame, when its view block is visible.
    void Draw(BattleMap& map);

    float DamageCapacity() const;
    float DamageFraction() const { return damage / DamageCapacity(); }
    bool IsBridge() const { return kind >= 36 && kind <= 44; }
    float CentreX() const { return (static_cast<float>(col) + 0.5f) * 20.0f; }
    float CentreY() const { return (static_cast<float>(row) + 0.5f) * 20.0f; }

    int32_t col = 0;
    int32_t row = 0;
    float damage = 0.0f;
    uint8_t creationByte = 0;
    MapPoint corners[4];
    uint8_t destroyed = 0;
    int32_t kind = 0;
    uint8_t tall = 0;
    uint8_t viewState = 1;
    uint8_t joinY = 1;
    uint8_t joinX = 1;
    int32_t wallVariant = 0;
    int16_t roofTexture = 0;
    float baseHeight = 0.0f;
    MapTexture textures[kTextureSlots] = {};

private:
    MapFeature(const MapFeature& other);
    void DrawBridge(const BattleMap& map) const;
    void DrawRubble(const BattleMap& map) const;
    bool DrawGabledPlan(float wall, float ridge, float cutFraction, bool cutAway, bool roof, bool ceiling) const;
    void DrawLowBuilding(bool cutAway, bool roof) const;
    void DrawTallBuilding(bool cutAway, bool roof) const;
    void DrawBigBuilding(bool cutAway, bool roof) const;
    void DrawInterior(float wallTop, bool ceiling) const;
};

// The state of one feature as the map stream stores it.
struct FeatureState {
    int16_t col = 0;
    int16_t row = 0;
    float damage = 0.0f;
    uint8_t flags = 0;  // bit 0 joinX, bit 1 joinY, bit 2 destroyed
};
