#pragma once
#include <cstdint>

class Picture;

// The pictures of one unit's model: a builder binds entry k before each group
// of faces; a null entry leaves the previous picture bound.
constexpr int kTextureSetEntries = 17;
struct TextureSet {
    const Picture* entries[kTextureSetEntries] = {};
};

// What a model builder asks of the unit whose gun it draws. Unit implements it;
// tools and tests use fakes.
class ModelUnit {
public:
    virtual ~ModelUnit() = default;
    // Moves the current matrix along its Y axis by the length times the
    // factor of the unit's firing timer (GunRecoilFactor).
    virtual void ApplyGunRecoil(float length) = 0;
    // Flash and smoke at the muzzle point of the current frame.
    virtual void DrawMuzzleBlast(float size, float x, float y, float z) = 0;
};

// 0 until 1.25 s after a shot's 2.5 s timer started, full length a quarter
// second later, then back linearly within a second; always within 0..1.
float GunRecoilFactor(float firingTimer);
