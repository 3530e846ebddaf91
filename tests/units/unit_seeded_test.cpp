#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"

namespace {


// The generator's state after n raw draws from the seed.
uint32_t StateAfter(uint32_t seed, int32_t n)
{
    const uint32_t saved = GetRandomSeed();
    SetRandomSeed(seed);
    for (int32_t i = 0; i < n; ++i)
        RawRandom();
    const uint32_t state = GetRandomSeed();
    SetRandomSeed(saved);
    return state;
}

}  // namespace

using SeededUnitTest = UnitFixture;

TEST_F(SeededUnitTest, ASquadMadeTwiceFromOneSeedIsTheSame)
{
    UnitStreamFile file;
    std::vector<uint8_t> first;
    for (int32_t round = 0; round < 2; ++round) {
        SetRandomSeed(4242);
        auto* squad = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, kRifleSquad, 0, 3)));
        // Three animation paces, the aim time, the reaction delay, the first
        // figure's animation frame and duration at placement and the
        // anti-tank items: eight draws of two raw numbers each.
        EXPECT_EQ(GetRandomSeed(), StateAfter(4242, 16));
        std::vector<uint8_t> bytes = file.Written(*squad);
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(squad->animationPace),
                     reinterpret_cast<const uint8_t*>(squad->animationPace + 3));
        if (round == 0)
            first = bytes;
        else
            EXPECT_EQ(bytes, first);
    }
}

TEST_F(SeededUnitTest, AppearanceIsReseededFromNameAndDesignation)
{
    auto* unit = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, kGermanSquad, kVolkssturm, 3)));
    unit->nameIndex = 17;
    unit->SetDesignation('C', 3);
    int32_t low = 0;
    for (uint32_t seed = 0; seed < 40; ++seed) {
        unit->nameIndex = static_cast<int16_t>(seed);
        unit->LoadTextures();
        const int16_t first[3] = {unit->appearance[0], unit->appearance[1], unit->appearance[2]};
        SetRandomSeed(seed * 7 + 1);  // whatever came before does not matter
        unit->LoadTextures();
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(unit->appearance[i], first[i]);
            EXPECT_GE(first[i], 0);
            EXPECT_LE(first[i], 11);
            low += first[i] < 2 ? 1 : 0;
        }
    }
    // A Volkssturm unit draws 0..1 about one time in three.
    EXPECT_GT(low, 10);
    EXPECT_LT(low, 80);

    // A regular unit never draws below 2.
    auto* regular = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, kGermanSquad, 6, 3)));
    for (int16_t seed = 0; seed < 20; ++seed) {
        regular->nameIndex = seed;
        regular->LoadTextures();
        for (int16_t value : regular->appearance) {
            EXPECT_GE(value, 2);
            EXPECT_LE(value, 11);
        }
    }

    // The second half of a split squad looks like its partner.
    auto* half = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, kGermanSquad, kVolkssturm, 3)));
    unit->splitPartner = half;
    unit->isFirstHalf = true;
    half->splitPartner = unit;
    half->isFirstHalf = false;
    half->nameIndex = 400;
    half->SetDesignation('Q', 9);
    unit->LoadTextures();
    half->LoadTextures();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(half->appearance[i], unit->appearance[i]);
}
