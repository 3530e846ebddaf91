/*
 * Pins down the lookups on force codes: code to nationality, nationality back to its first code,
 * and code to insignia texture and text number. The insignia tests first build a
 * ConditionServices, whose date reaches ForceTextureId without being passed as an argument. Codes
 * outside 0 to 18 must give a fixed fallback, not an error.
 */
#include "units/force_codes.h"

#include <gtest/gtest.h>

#include "condition_services.h"

namespace {

TEST(ForceCodes, NationalityOfEveryForce)
{
    const int32_t expected[kForceCodes] = {1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 3, 3, 4, 4, 4, 5, 5};
    for (int32_t code = 0; code < kForceCodes; ++code)
        EXPECT_EQ(NationalityOfForce(code), expected[code]) << code;
    for (int32_t code : {-1, 19, 1000})
        EXPECT_EQ(NationalityOfForce(code), kNationalityUs) << code;
}

TEST(ForceCodes, FirstForceOfEachNationality)
{
    const int32_t expected[] = {6, 0, 3, 12, 14, 17};
    for (int32_t n = 0; n < 6; ++n) {
        EXPECT_EQ(FirstForceOfNationality(n), expected[n]) << n;
        // Round trip: nationality 0 leads to code 6, which leads back to 0.
        EXPECT_EQ(NationalityOfForce(FirstForceOfNationality(n)), n) << n;
    }
    EXPECT_EQ(FirstForceOfNationality(6), 3);
    EXPECT_EQ(FirstForceOfNationality(-1), 3);
}

TEST(ForceCodes, InsigniaTextures)
{
    // Headquarters outranks observer when both are set: code 0 gives 9 with or without the
    // observer flag. Codes 6 and 11 without flags are absent because their texture depends on the
    // date.
    struct Case {
        int32_t code;
        bool headquarters, observer;
        int32_t expected;
    } const cases[] = {
        {0, false, false, 8},  {0, true, false, 9},   {0, false, true, 11},  {0, true, true, 9},
        {1, false, true, 23},  {2, true, true, 10},   {3, false, false, 13}, {3, false, true, 24},
        {4, true, false, 14},  {15, false, false, 14}, {5, false, true, 15}, {16, true, false, 15},
        {6, true, false, 3},   {6, false, true, 5},   {7, true, false, 20},  {7, false, false, 4},
        {8, true, false, 0},   {8, false, false, 6},  {9, true, true, 2},    {10, false, false, 7},
        {11, true, false, 19}, {11, false, true, 5},  {12, false, false, 21}, {13, true, false, 25},
        {14, false, false, 26}, {14, false, true, 24}, {17, false, false, 18}, {17, false, true, 11},
        {18, true, false, 22}, {19, false, false, 0}, {-3, true, false, 0},
    };
    ConditionServices conditions;
    for (const Case& c : cases)
        EXPECT_EQ(ForceTextureId(c.code, c.headquarters, c.observer), c.expected) << c.code;
}

TEST(ForceCodes, GermanArmyInsigniaChangesWithTheYear)
{
    ConditionServices conditions;
    for (int32_t code : {6, 11}) {
        conditions.date = 4412;
        EXPECT_EQ(ForceTextureId(code, false, false), 1) << code;
        conditions.date = 4501;
        EXPECT_EQ(ForceTextureId(code, false, false), 16) << code;
    }
}

TEST(ForceCodes, AbbreviationTexts)
{
    EXPECT_EQ(ForceAbbreviationTextId(0), 5100);
    EXPECT_EQ(ForceAbbreviationTextId(18), 5118);
}

}  // namespace
