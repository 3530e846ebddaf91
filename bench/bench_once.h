#pragma once
#include <cstdint>
#include <cstdlib>

// A benchmark's fixed iteration count, or one where the test suite runs each
// benchmark once only to see that it runs (GAME_BENCH_ONCE set).
inline int64_t BenchIterations(int64_t n)
{
    return std::getenv("GAME_BENCH_ONCE") != nullptr ? 1 : n;
}
