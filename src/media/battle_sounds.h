#pragma once
#include <cstdint>

#include "foundation/handle_list.h"

class SoundUnit;

// A recorded sound of the battle, as the replay hands it over.
struct BattleSoundRequest {
    int16_t number = 0;
    int16_t kind = 0;
    bool looping = false;
    SoundUnit* unit = nullptr;
    // Where each side (0 German, 1 Allied) hears the sound.
    float point[2][3] = {};
    float loudness = 0.0f;
};

// What the battle view tells the sound player, and the shake it gets back.
struct BattleSoundView {
    int32_t viewingSide = 0;  // 2 counts as 0
    // The viewing side's camera.
    float cameraX = 0.0f;
    float cameraY = 0.0f;
    float cameraZ = 0.0f;
    bool cameraShake = true;  // the game option
    float shakeLevel = 0.0f;
};

// How much a sound of that loudness at that distance from the camera shakes it.
float CameraShakeFor(float distance, float loudness);

// The battle's positional sounds: the one-shots and the loops, each list
// owning its sounds.
class BattleSounds {
public:
    BattleSounds();

    void PlayBattleSound(const BattleSoundRequest& request, BattleSoundView& view);
    // A vehicle's engine loops (kinds 3 and 12) go; its other loops stay.
    void StopUnitLoopSounds(SoundUnit* unit);
    // Once a second: every sound follows its point or unit.
    void UpdatePositions();
    void RemoveFinishedOneShots();
    void Clear();

    HandleList& OneShots() { return oneShots_; }
    HandleList& Loops() { return loops_; }

private:
    HandleList oneShots_;
    HandleList loops_;
};
