#pragma once
// What the map and the units ask of the battlefield view, which is built
// above them: textures, the screen, the camera and the pick pass. The view
// installs itself; NullMapViewHooks answers "no view".
#include <cstdint>

class MapFeature;
class Pane;
class PString;
class Picture;

// A texture of the renderer's cache; null when none is loaded.
using MapTexture = Picture*;

class MapViewHooks {
public:
    virtual ~MapViewHooks() = default;

    // --- Textures
    virtual MapTexture LoadTexture(int32_t picture) = 0;
    // The detailed variant of a picture.
    virtual MapTexture LoadDetailedTexture(int32_t picture) = 0;
    // The same at its full detail, whatever the texture reduction: what is
    // seen from afar (the horizon marker, the smaller sky).
    virtual MapTexture LoadFullDetailTexture(int32_t picture) = 0;
    virtual void ReleaseTexture(MapTexture texture) = 0;

    // --- The screen and the camera
    // The width the map's camera set is chosen for.
    virtual int32_t ScreenWidth() = 0;
    // The camera goes back to its first height step (a new map).
    virtual void ResetCameraStep() = 0;
    // The viewing side's camera height step: 0..3 look across the ground,
    // 4..7 down on it from overhead.
    virtual int32_t CameraHeightStep() = 0;
    // Screen pixels per world unit at the point, roughly; levels of detail
    // are chosen by it.
    virtual float ProjectedScaleAt(float x, float y, float z) = 0;
    // How far ground decals are lifted at the point against the terrain
    // drawn under them; 1.0 at full detail.
    virtual float DetailFactorAt(float x, float y) = 0;

    // --- What the scene draws and picks
    // The pick pass found the cursor over this intact building or bridge.
    virtual void RecordPickedFeature(MapFeature& feature) = 0;
    // One or two label lines over a world point, the second under the
    // first; each kind a colour: 0 red, 1 orange, 2 yellow, 3 white. An
    // empty first line gives its place (and keeps its kind) to the second.
    virtual void DrawAnchoredLabel(float x, float y, float z, const PString* first, int32_t firstKind,
                                   const PString* second, int32_t secondKind) = 0;
    // The key-help overlay over the view; null when there is no view. The
    // overlay calls BattleMap::KeyHelpClosed when it goes.
    virtual Pane* OpenKeyHelpOverlay() = 0;
};

// "No view" for the map's questions, over any hooks built on MapViewHooks:
// no textures, a 640-pixel screen, the camera low and everything near,
// nothing drawn, picked or opened.
template <class Hooks>
class NoMapViewAnswers : public Hooks {
public:
    MapTexture LoadTexture(int32_t picture) override
    {
        (void)picture;
        return nullptr;
    }
    MapTexture LoadDetailedTexture(int32_t picture) override
    {
        (void)picture;
        return nullptr;
    }
    // Without a renderer nothing is reduced: the ordinary picture, as the
    // hooks built on these answers give it.
    MapTexture LoadFullDetailTexture(int32_t picture) override { return this->LoadTexture(picture); }
    void ReleaseTexture(MapTexture texture) override { (void)texture; }
    int32_t ScreenWidth() override { return 640; }
    void ResetCameraStep() override {}
    int32_t CameraHeightStep() override { return 0; }
    float ProjectedScaleAt(float x, float y, float z) override
    {
        (void)x, (void)y, (void)z;
        return 1.0f;
    }
    float DetailFactorAt(float x, float y) override
    {
        (void)x, (void)y;
        return 1.0f;
    }
    void RecordPickedFeature(MapFeature& feature) override { (void)feature; }
    void DrawAnchoredLabel(float x, float y, float z, const PString* first, int32_t firstKind,
                           const PString* second, int32_t secondKind) override
    {
        (void)x, (void)y, (void)z, (void)first, (void)firstKind, (void)second, (void)secondKind;
    }
    Pane* OpenKeyHelpOverlay() override { return nullptr; }
};
using NullMapViewHooks = NoMapViewAnswers<MapViewHooks>;

MapViewHooks& GetMapViewHooks();
// Null puts "no view" back.
void SetMapViewHooks(MapViewHooks* hooks);
