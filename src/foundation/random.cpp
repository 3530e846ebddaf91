/*
 * Advances a linear congruential generator, either on the program's shared seed or on a sequence's
 * own. Shared draws pass through RawRandom, which counts them so that they can be replayed; a
 * sequence leaves that count alone.
 */
#include "foundation/random.h"

#include "foundation/clock.h"

namespace {
uint32_t gRandomSeed = 1;
uint64_t gRandomSteps = 0;

int32_t Step(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 16) & 0x7FFF);
}

// Two 15-bit draws make one value of [0, n).
template <class Raw>
int32_t DrawBelow(int32_t n, Raw raw)
{
    if (n <= 0)
        return 0;
    // Separate statements fix which draw becomes the high part. Draws 1 and 5 make 65541, which
    // gives 1 for n = 10.
    const auto a = static_cast<uint32_t>(raw());
    const auto b = static_cast<uint32_t>(raw());
    return static_cast<int32_t>(((a << 16) | b) % static_cast<uint32_t>(n));
}
}

void SetRandomSeed(uint32_t n)
{
    // The step count runs on, as it measures draws and not the position within a seed.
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

void ReplayRandomSteps(uint64_t steps)
{
    for (uint64_t i = 0; i < steps; ++i)
        (void)RawRandom();
}

int32_t RawRandom()
{
    ++gRandomSteps;
    return Step(gRandomSeed);
}

int32_t RandomInt(int32_t n)
{
    return DrawBelow(n, [] { return RawRandom(); });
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

int32_t RandomSequence::Raw()
{
    return Step(seed_);
}

int32_t RandomSequence::Int(int32_t n)
{
    return DrawBelow(n, [this] { return Raw(); });
}
