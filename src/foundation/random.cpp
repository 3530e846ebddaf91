#include "foundation/random.h"

#include "foundation/clock.h"

namespace {
uint32_t gRandomSeed = 1;
uint64_t gRandomSteps = 0;
}

void SetRandomSeed(uint32_t n)
{
    gRandomSeed = n;
}

void SeedRandom()
{
    SetRandomSeed(TickCount());
}

uint32_t GetRandomSeed()
{
    return gRandomSeed;
}

uint64_t RandomStepCount()
{
    return gRandomSteps;
}

int32_t RawRandom()
{
    ++gRandomSteps;
    gRandomSeed = gRandomSeed * 1103515245u + 12345u;
    return static_cast<int32_t>((gRandomSeed >> 16) & 0x7FFF);
}

int32_t RandomInt(int32_t n)
{
    if (n <= 0)
        return 0;
    uint32_t a = static_cast<uint32_t>(RawRandom());
    uint32_t b = static_cast<uint32_t>(RawRandom());
    return static_cast<int32_t>(((a << 16) | b) % static_cast<uint32_t>(n));
}

int32_t RandomOneToN(int32_t n)
{
    return RandomInt(n) + 1;
}

float RandomFraction()
{
    return static_cast<float>(RandomInt(10000000) * 0.0000001);
}

float RandomFloat(float x)
{
    return static_cast<float>(RandomInt(10000000) * 0.0000001 * x);
}
