#include <cmath>

#include "units/unit.h"
#include "units/unit_services.h"

void Unit::BeginTurn()
{
    // The turn steps are not taken yet.
}

void Unit::Tick() {}

void Unit::AfterTurnTick(int32_t tick)
{
    (void)tick;
}

float Unit::ScaleValueByQuality(float value)
{
    if (GetUnitServices().EditorOpen())
        value *= 1.0f - 0.05f * static_cast<float>(valueClass);
    float q = ExperienceFactor(1.0f, false);
    if (kind == kUnitKindInfantry || q > 1.0f)
        q *= q;
    else if (q < 1.0f)
        q = std::sqrt(q);
    return value * q;
}
