#pragma once
#include <cstdint>
#include <cstdlib>

// Whether the test suite runs each benchmark once, only to see that it runs
// (GAME_BENCH_ONCE set): the benchmarks then take their shortest way.
inline bool BenchOnce()
{
    return std::getenv("GAME_BENCH_ONCE") != nullptr;
}

// A benchmark's fixed iteration count, or one in the test suite's run.
inline int64_t BenchIterations(int64_t n)
{
    return BenchOnce() ? 1 : n;
}
