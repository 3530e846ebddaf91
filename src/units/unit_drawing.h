#pragma once
// What the battlefield view draws of every unit besides its model: the
// coloured base, the gun's recoil and muzzle blast, and the small rules they
// follow.
#include <cstdint>

class RandomSequence;

struct BaseColour {
    float red, green, blue;
    bool operator==(const BaseColour&) const = default;
};

// The base in the deployment phase by set-up zone code; codes outside 1..7
// grey.
BaseColour SetupZoneBaseColour(int32_t zone);
// The base outside the deployment phase by nationality; unknown ones grey-blue.
BaseColour NationalityBaseColour(int32_t nationality);
// Half the side of a base at camera height step 0..7 (clamped).
float BaseHalfSize(int32_t step);

// The muzzle blast's size factor for a gun firing a shell of this weight:
// it grows with the weight up to 1.456 at 60 pounds and stays there.
float MuzzleBlastShellFactor(float shellWeight);

// The generator of what is drawn only for the eye (the flash's roll, the
// shot picture), so that drawing frames never moves the battle's draws.
RandomSequence& UnitDrawingRandom();
float UnitDrawingRandomFloat(float range);
