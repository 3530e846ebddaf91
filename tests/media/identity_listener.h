#pragma once
// Listener space is world space: a sound at (0, 0, d) lies d ahead.
#include "media/sound_instance.h"

class IdentityListener : public SoundListener {
public:
    void TransformToCamera(float x, float y, float z, float& right, float& up, float& depth) override
    {
        right = x;
        up = y;
        depth = z;
    }
};
