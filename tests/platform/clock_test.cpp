/*
 * Pins the 32-bit wrap of the tick count under the virtual clock, and the shortest wait under the
 * real one.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, VirtualClockStandsStillAndWraps)
{
    platform::UseVirtualClock(true, 0xFFFFFFF0u);
    EXPECT_EQ(platform::TickCount(), 0xFFFFFFF0u);
    EXPECT_EQ(platform::TickCount(), 0xFFFFFFF0u);
    platform::Delay(0x20);  // waiting moves the virtual clock, past the wrap
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10.
    EXPECT_EQ(platform::TickCount(), 0x10u);
    platform::AdvanceVirtualClock(5);
    EXPECT_EQ(platform::TickCount(), 0x15u);
    platform::UseVirtualClock(false);
    EXPECT_FALSE(platform::UsingVirtualClock());
}

TEST(Clock, RealDelayWaitsAtLeastTheTime)
{
    platform::UseVirtualClock(false);
    uint32_t start = platform::TickCount();
    platform::Delay(20);
    // The unsigned difference stays right even if the count wraps during the wait.
    EXPECT_GE(static_cast<uint32_t>(platform::TickCount() - start), 19u);
}
