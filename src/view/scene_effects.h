#pragma once
// The look of the playback's shots in flight and of the clouds their
// impacts raise. Everything here draws from the effects' own random
// sequence, never from the game's generator, so that a turn plays back the
// same with or without a window.
#include <cstdint>

#include "battle/battle_playback.h"
#include "render/cull_box.h"

class BattleMapView;
class RandomSequence;

class SceneShotEffect : public ShotEffect {
public:
    void Draw(int32_t clock) override;

private:
    void DrawFlameJet(BattleMapView& view, int32_t clock, const float (&from)[3]);
    void DrawRocketSmoke(float f, const float (&from)[3], float zO, float zT);
};

class SceneParticleCloud : public ParticleCloud {
public:
    static constexpr int32_t kMaxPuffGroups = 10;

    void Init() override;
    void Draw(int32_t clock) override;

    struct Particle {
        float velocity[3] = {};
        float spin[2] = {};
        float tilt[2] = {};
        float size = 0.0f;
        uint8_t texture = 0;
    };
    struct PuffGroup {
        float start = 0.0f;
        float offset[3] = {};
        float size = 0.0f;
        float durationFactor = 1.0f;
    };
    int32_t particleCount = 0;
    Particle particles[kMaxParticles];
    int32_t groupCount = 0;
    PuffGroup groups[kMaxPuffGroups];

private:
    CullBox box_;
};

// The records the view gives the playback.
class SceneEffectMaker : public DrawnEffectMaker {
public:
    ShotEffect* NewShot() override { return new SceneShotEffect; }
    ParticleCloud* NewCloud() override { return new SceneParticleCloud; }
};

// The sequence the effects draw from; tests seed it.
RandomSequence& EffectsRandom();
// From it, as the game's RandomFraction and RandomFloat draw.
float EffectsFraction();
float EffectsFloat(float x);
// The particle count of a cloud of that duration.
int32_t CloudParticleCount(int32_t duration, bool buildingDust);
// The view of the current battle; null without one.
BattleMapView* CurrentEffectsView();
