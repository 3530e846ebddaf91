// The two side numberings where they meet plain numbers: stored bytes,
// stored indexes and the per-side array slots.
#include "game/sides.h"

#include <gtest/gtest.h>

// A stored side byte is German for anything but 0 (a damaged byte does not
// make a third side); a stored side index, and the local side with its
// "none" of 2, is German for 0 alone.
TEST(Sides, StoredNumbersBecomeSidesAtTheBoundary)
{
    struct Case {
        int32_t value;
        SideByte byte;
        SideIndex index;
    };
    const Case cases[] = {
        {0, SideByte::kAllied, SideIndex::kGerman},   {1, SideByte::kGerman, SideIndex::kAllied},
        {2, SideByte::kGerman, SideIndex::kAllied},   {255, SideByte::kGerman, SideIndex::kAllied},
        {-1, SideByte::kGerman, SideIndex::kAllied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SideByteFromValue(c.value), c.byte);
        EXPECT_EQ(SideIndexFromValue(c.value), c.index);
        EXPECT_EQ(SideIndexFromLocal(c.value), c.index);
    }
}

// Each side keeps its identity through both numberings and back, and
// writes the byte and takes the slot its numbering gives it.
TEST(Sides, BothNumberingsNameTheSameSide)
{
    struct Case {
        SideByte byte;
        SideIndex index;
        uint8_t stored;
        int32_t slot;
    };
    const Case cases[] = {
        {SideByte::kGerman, SideIndex::kGerman, 1, 0},
        {SideByte::kAllied, SideIndex::kAllied, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(SideIndexOf(c.byte), c.index);
        EXPECT_EQ(SideByteOf(c.index), c.byte);
        EXPECT_EQ(SideByteValue(c.byte), c.stored);
        EXPECT_EQ(SideByteFromValue(c.stored), c.byte);
        EXPECT_EQ(SideSlot(c.index), c.slot);
        EXPECT_EQ(SideIndexFromValue(c.slot), c.index);
    }
}
