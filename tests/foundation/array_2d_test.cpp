/*
 * Checks small foundation helpers against exact values: the layout of a two-dimensional array of
 * raw elements, rectangle arithmetic, conversion of doubles to 32-bit integers and the arrow key
 * test. The tests share no state.
 */
#include "foundation/array_2d.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "foundation/rect.h"
#include "foundation/truncate.h"
#include "foundation/utility.h"

TEST(Array2D, DimensionsAndElements)
{
    Array2D a;
    int32_t rows = -1, columns = -1;
    a.GetDimensions(rows, columns);  // empty: no division by zero
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 0);

    a.Allocate(6, 3, 5);
    a.GetDimensions(rows, columns);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 5);
    EXPECT_EQ(a.Count(), 15);
    EXPECT_EQ(a.ByteSize(), 90u);

    a.Clear();
    const uint8_t element[6] = {1, 2, 3, 4, 5, 6};
    a.SetElement(2, 1, element);  // row 2, column 1: element 11
    EXPECT_EQ(std::memcmp(a.Data() + 11 * 6, element, 6), 0);
    EXPECT_EQ(a.Element(2, 1), a.Data() + 66);
    // Element 11 covers bytes 66 to 71, so the bytes on either side must still be zero from
    // Clear().
    EXPECT_EQ(a.Data()[65], 0);
    EXPECT_EQ(a.Data()[72], 0);

    uint8_t all[90];
    for (int i = 0; i < 90; ++i)
        all[i] = static_cast<uint8_t>(i);
    a.CopyIn(all);
    // Rows lie one after another: row 1 starts at byte 1 * 5 * 6 = 30.
    EXPECT_EQ(a.Element(1, 0)[0], 30);

    a.Allocate(4, -2, 5);  // nonsense sizes give an empty array
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Data(), nullptr);
    // Both calls have to accept an array without storage.
    a.Clear();
    a.CopyIn(all);
}

TEST(Rect, OffsetInflateCopy)
{
    Rect r{0, 0, 10, 10};
    r.Inflate(-1, -1);
    EXPECT_EQ(r, (Rect{1, 1, 9, 9}));
    r.Inflate(2, 3);
    EXPECT_EQ(r, (Rect{-1, -2, 11, 12}));
    r.Offset(5, -5);
    EXPECT_EQ(r, (Rect{4, -7, 16, 7}));
    Rect copy;
    Rect::Copy(r, copy);
    EXPECT_EQ(copy, r);
    EXPECT_EQ(copy.Width(), 12);
    EXPECT_EQ(copy.Height(), 14);
}

// INT32_MIN is both a valid result and the failure value. The fraction is dropped before the range
// matters, so 2147483647.9 still gives 2147483647, while 2147483648.0 fails.
TEST(Truncate, TowardZeroWithDefinedFailures)
{
    struct Case {
        double value;
        int32_t result;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.0, 0},
        {-0.5, 0},
        {2147483647.9, INT32_MAX},
        {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_MIN},
        {-3e9, INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TruncateToInt32(c.value), c.result) << c.value;
}

TEST(Utility, ArrowKeyCodes)
{
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(IsArrowKeyCode(static_cast<uint8_t>(code)), code < 5) << code;
}
