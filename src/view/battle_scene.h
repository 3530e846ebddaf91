#pragma once
// The 3D battle scene of one frame: the view set-up from the viewing side's
// camera, the visible blocks, and the layers from the sky down to the smoke.
// Everything drawn only for the eye draws from the scene's own random
// sequence, never from the game's generator.
#include <cstdint>

#include "foundation/random.h"
#include "foundation/rect.h"
#include "map/map_grid.h"
#include "map/map_view_hooks.h"

class Battle;
class BattleMap;
class BattleMapView;
struct GameOptions;
class MapLabel;
class MapTree;
class ObjectivePoint;
class Unit;
struct MapCell;

class BattleScene {
public:
    explicit BattleScene(BattleMapView& view);

    // --- Frame (battle_scene.cpp)
    void Draw();
    void SetUpFrameView();
    // At a side's first look at its deployment, a camera that shows none of
    // its units at a readable size over the map is turned to them.
    void AimOpeningCamera();
    void UpdateViewBlocks();
    float EyeX() const { return eyeX_; }
    float EyeY() const { return eyeY_; }
    float ShakeAmplitude() const { return shakeAmplitude_; }
    void SetShakeAmplitude(float a) { shakeAmplitude_ = a; }
    float FallSpan() const { return fallSpan_; }
    float NearPlane() const { return near_; }
    float FarPlane() const { return far_; }
    float Pitch() const { return pitch_; }
    // The three unit drawing parameters of the last frame: scale, lift and
    // the vehicles' growth exponent.
    const float (&UnitParameters() const)[3] { return unitParameters_; }
    // Whether the scene was drawn this frame (cleared when nothing shows).
    bool Drawn() const { return drawn_; }
    // Blocks that drew their precipitation last frame.
    int32_t PrecipitationBlocks() const { return precipitationBlocks_; }
    RandomSequence& Random() { return random_; }
    // Smoke, flames, rain and shake start again from their first state, as
    // for a new view.
    void RestartAnimation();
    int32_t SkirtQuads() const { return skirtQuads_; }
    // The visible blocks are worked out afresh every frame, whatever the
    // view's marks say.
    void SetAlwaysUpdateBlocks(bool on) { alwaysUpdate_ = on; }
    // The options read when the battle has no game (tools).
    void UseOptions(const GameOptions* options) { options_ = options; }
    // The screen area drawn into without a view pane (tools, tests).
    void SetFrameArea(const Rect& area) { frameArea_ = area; }
    // A game option as the scene reads it: the game's, else the
    // options given for tools.
    int32_t OptionValue(int32_t which) const { return Option(which); }

    // --- Terrain (scene_terrain.cpp)
    // Loads every texture the scene draws; chooseVariants goes to the map
    // features' own loads.
    void LoadTextures(bool chooseVariants);
    // Entry of the 121-entry terrain table for a layer of a cell (0 the
    // area, 1 the road), -1 for none; variant is added to the picture only.
    static int32_t TerrainTextureEntry(const MapCell& cell, int32_t layer, bool snow, int32_t season, int32_t* variant);
    // A texture by its slot number of the scene's slot table (0..119, 86
    // the current flame frame); null for an unknown or empty slot.
    MapTexture Texture(int32_t slot) const;
    MapTexture TerrainTexture(int32_t entry) const;
    // The shade index of a height's band, 0..19.
    int32_t HeightShade(float height) const;
    void BindHeightBandTexture(float height);
    void DrawGroundBlocks();
    void DrawCellTerrain();
    // The picture number the sky loads for the battle (before the full
    // detail variant is chosen).
    int32_t SkyPicture() const;
    // The renderer takes the smaller sky picture.
    bool SkyReduced() const;

    // --- Scenery (scene_scenery.cpp)
    void DrawFeatureLayer();
    void DrawBarrierLayer();
    void DrawGroundObjectLayer();
    void DrawTrees();
    void DrawReferencePoints();
    void DrawObjectiveFlag(float x, float y, int32_t kind, bool contested, int32_t holder, bool randomObjective,
                           bool active);
    bool IsPointInVisibleBlock(float x, float y) const;
    // The screen point of a reference point's text, clamped into the pane;
    // false when it is not drawn.
    bool ReferencePointAnchor(const MapLabel& label, int32_t& sx, int32_t& sy, int32_t textWidth) const;

    // --- Smoke and flames (scene_fire.cpp)
    void DrawSmoke();
    void DrawSmokeColumn(int32_t group, float x, float y, float size, bool smokeSource, bool fire);
    void DrawFires();
    void DrawGroundPatch(float x, float y, float r, float h, float q, bool local);
    float FireFrame() const { return fireFrame_; }
    static constexpr int32_t kPuffGroups = 13;
    static constexpr int32_t kPuffs = 12;
    struct Puff {
        float drift = 0.0f;
        float rise = 0.0f;
        float spin = 0.0f;
    };
    struct PuffGroup {
        int32_t timer = 0;
        Puff puffs[kPuffs];
    };
    const PuffGroup& Group(int32_t g) const { return puffGroups_[g]; }

private:
    // Roughly what a low or overhead camera shows, without drawing.
    struct OpeningView {
        float eyeX = 0.0f, eyeY = 0.0f, eyeZ = 0.0f, heading = 0.0f, pitch = 0.0f;
        float halfWidth = 0.0f, halfHeight = 0.0f, readableDistance = 0.0f;
        // The eye over the map and looking at a point well inside it.
        bool overMap = false;
        bool Shows(float x, float y, float z) const;
    };
    OpeningView OpeningViewOf(float x, float y, float heading, int32_t step) const;

    Battle& GetBattle() const;
    BattleMap& Map() const;
    int32_t Option(int32_t which) const;
    int32_t Step() const;
    bool Overhead() const;
    bool Snow() const;
    bool Picking() const;
    bool EditorOpen() const;
    float Blend(const float (&table)[8]) const;
    float RandomFloat(float x);
    int32_t RandomInt(int32_t n) { return random_.Int(n); }

    void DrawBackdrop();
    void DrawExitZone(int32_t edge, bool own);
    void DrawUnitLayer();
    void DrawSetupZones();
    void DrawZoneFence(float x1, float y1, float x2, float y2, bool lip);
    void DrawVictoryFlags();
    void DrawEffectsLayer();
    void DrawPrecipitation();

    void DrawGroundNode(int32_t level, int32_t x, int32_t y, bool partly);
    void DrawFlatGroundNode(int32_t level, int32_t x, int32_t y, bool partly);
    void DrawSplitGroundNode(int32_t cx, int32_t cy, int32_t cellsX, int32_t cellsY, float z, const bool (&split)[4], bool partly);
    void DrawGroundCell(int32_t x, int32_t y, bool partly);
    void DrawCellLayer(int32_t x, int32_t y, bool simplified, bool partly, int32_t orientation, bool seamless);
    void DrawNearTree(int32_t index, const MapTree& tree, int32_t kind);
    void DrawFarTree(const MapTree& tree, int32_t kind);
    void LoadTerrainEntry(int32_t entry, int32_t picture, int32_t lightKind);

    BattleMapView& view_;
    RandomSequence random_;
    bool drawn_ = false;
    float shakeAmplitude_ = 0.0f;
    float eyeX_ = 0.0f, eyeY_ = 0.0f;
    float near_ = 3.5f, far_ = 1000.0f, pitch_ = 1.0f;
    float fallSpan_ = 30.0f;
    bool vehicleView_ = false;
    int32_t lastDirtyMarks_ = -1;
    int32_t lastBlocksX_ = -1;
    // Tests draw every frame afresh.
    bool alwaysUpdate_ = false;
    int32_t skirtQuads_ = 0;
    Rect frameArea_{0, 0, 640, 480};
    const GameOptions* options_ = nullptr;
    float unitParameters_[3] = {1.0f, 0.0f, 0.0f};
    // Blocks drawn as one fan far away this frame.
    MapGrid<uint8_t> farDrawn_;
    // Precipitation.
    static constexpr int32_t kParticles = 500;
    struct Particle {
        float x = 0.0f, y = 0.0f;
        int32_t phase = 0;
        float c = 1.0f, s = 0.0f;
    };
    bool particlesMade_ = false;
    uint32_t precipitationStart_ = 0;
    Particle particles_[kParticles];
    int32_t precipitationBlocks_ = 0;
    // Smoke and flames.
    PuffGroup puffGroups_[kPuffGroups];
    float fireFrame_ = 0.0f;
    // The flame frame the ground patches use; borrowed from the flame slots.
    MapTexture groundPatch_ = nullptr;
};
