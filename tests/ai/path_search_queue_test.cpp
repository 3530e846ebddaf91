#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "ai/path_search_queue.h"

namespace {

uint64_t Order(uint32_t key, uint32_t low)
{
    return uint64_t{key} << 32 | low;
}

// How a run of pushes and pops draws its orders: keys rise from the last
// one popped, as a search's do, with some pushes sent below it or far above.
struct Case {
    const char* name;
    uint32_t rise;        // keys rise by 0 .. rise - 1 from the last popped
    uint32_t lows;        // low parts drawn from 0 .. lows - 1: ties in key
    uint32_t belowEvery;  // one push in this many goes below the last popped key (0: none)
    uint32_t below;       // by up to this much
    uint32_t farEvery;    // one push in this many goes far above (0: none)
    uint32_t popPercent;  // the chance that a step pops rather than pushes
};

// Pushes and pops as the case draws them, each pop compared with a plain
// heap's; twice, with a Clear between, so that nothing is left over.
void CompareWithHeap(const Case& c, uint64_t seed)
{
    SCOPED_TRACE(c.name);
    PathSearchQueue queue;
    std::mt19937_64 draw(seed);
    for (int32_t round = 0; round < 2; ++round) {
        queue.Clear();
        ASSERT_TRUE(queue.Empty());
        std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> heap;
        uint32_t last = 1'000'000 + static_cast<uint32_t>(round) * 3'000'000;
        for (int32_t step = 0; step < 60'000; ++step) {
            const uint64_t roll = draw();
            if (!heap.empty() && roll % 100 < c.popPercent) {
                const uint64_t got = queue.Pop();
                ASSERT_EQ(got, heap.top()) << "step " << step;
                heap.pop();
                last = static_cast<uint32_t>(got >> 32);
                continue;
            }
            const auto kind = static_cast<uint32_t>(roll >> 8);
            uint32_t key = last + static_cast<uint32_t>((roll >> 32) % c.rise);
            if (c.belowEvery != 0 && kind % c.belowEvery == 0)
                key = last - std::min(last, 1 + static_cast<uint32_t>((roll >> 40) % c.below));
            else if (c.farEvery != 0 && kind % c.farEvery == 1)
                key = last + 20'000 + static_cast<uint32_t>((roll >> 40) % 200'000);
            const uint64_t order = Order(key, static_cast<uint32_t>(roll >> 16) % c.lows);
            ASSERT_TRUE(queue.Push(order));
            heap.push(order);
        }
        while (!heap.empty()) {
            ASSERT_FALSE(queue.Empty());
            ASSERT_EQ(queue.Pop(), heap.top());
            heap.pop();
        }
        EXPECT_TRUE(queue.Empty());
    }
}

TEST(PathSearchQueue, PopsInTheOrderOfOneHeap)
{
    const Case cases[] = {
        {"keys rising as a search's", 2'500, 1u << 31, 0, 0, 0, 50},
        {"many ties: low part decides", 40, 5'000, 0, 0, 0, 50},
        {"crowded bands spill over", 8, 1u << 31, 0, 0, 0, 30},
        {"ties of the key just popped", 1, 1'000, 0, 0, 0, 55},
        {"some below the smallest, near", 2'500, 1u << 31, 7, 3'000, 0, 50},
        {"some below the smallest, far", 2'500, 1u << 31, 11, 400'000, 0, 50},
        {"some far above", 2'500, 1u << 31, 0, 0, 9, 50},
        {"far above and below, growing", 500, 1'000, 13, 50'000, 17, 35},
        {"mostly far above, drained", 100, 1u << 31, 0, 0, 2, 70},
    };
    uint64_t seed = 11;
    for (const Case& c : cases)
        CompareWithHeap(c, seed++);
}

TEST(PathSearchQueue, EntriesLeftByAnEarlierRunAreGoneAfterClear)
{
    PathSearchQueue queue;
    for (uint32_t i = 0; i < 500; ++i)
        queue.Push(Order(7'000 + i % 50 * 3, i));
    queue.Push(Order(900'000, 1));  // far above: the overflow
    queue.Pop();
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    // Far below the earlier keys, then near them: only these come out.
    queue.Push(Order(10, 5));
    queue.Push(Order(7'000, 2));
    queue.Push(Order(10, 4));
    EXPECT_EQ(queue.Pop(), Order(10, 4));
    EXPECT_EQ(queue.Pop(), Order(10, 5));
    EXPECT_EQ(queue.Pop(), Order(7'000, 2));
    EXPECT_TRUE(queue.Empty());
}

TEST(PathSearchQueue, ACopyGoesOnAsTheOriginalDoes)
{
    PathSearchQueue original;
    std::mt19937_64 draw(5);
    for (int32_t i = 0; i < 3'000; ++i)
        original.Push(Order(2'000 + static_cast<uint32_t>(draw() % 400), static_cast<uint32_t>(draw() % 90)));
    for (int32_t i = 0; i < 200; ++i)
        original.Pop();
    PathSearchQueue copy(original);
    PathSearchQueue assigned;
    assigned = original;
    while (!original.Empty()) {
        const uint64_t order = original.Pop();
        ASSERT_EQ(copy.Pop(), order);
        ASSERT_EQ(assigned.Pop(), order);
    }
    EXPECT_TRUE(copy.Empty());
    EXPECT_TRUE(assigned.Empty());
}

}  // namespace
