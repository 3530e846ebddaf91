#include "units/unit.h"

float Unit::ExperienceFactor(float value, bool levelSource)
{
    const int32_t level = levelSource ? SkillLevel(1) : ExperienceLevel();
    static constexpr float kFactors[] = {0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
    float factor;
    if (level >= 0 && level <= 4)
        factor = kFactors[level];
    else
        factor = 1.3f + 0.075f * static_cast<float>(level - 5);
    return value * factor;
}
