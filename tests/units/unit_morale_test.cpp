// Stress: the fanaticism decided at the first crossing of 200, and the
// recovery every unit makes while the battle runs.
#include <cstdint>
#include <tuple>

#include "foundation/random.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {


// A seed whose next RandomFraction lies in [lo, hi).
uint32_t SeedWithDraw(float lo, float hi)
{
    // Seeds are tried on the real generator, so the answer follows whatever formula it uses. The
    // search leaves the generator one draw past the seed it returns, so a caller that wants that
    // draw must set the seed again.
    for (uint32_t seed = 1; seed < 100000; ++seed) {
        SetRandomSeed(seed);
        const float f = RandomFraction();
        if (f >= lo && f < hi)
            return seed;
    }
    // A failed search marks the test as failed without stopping it; the seed 1 below just lets the
    // caller go on.
    ADD_FAILURE() << "no seed draws in [" << lo << ", " << hi << ")";
    return 1;
}

// The seed after the given number of RandomFraction draws from a seed.
uint32_t SeedAfterDraws(uint32_t seed, int32_t draws)
{
    // The replay runs on the one shared generator, which is left at the seed returned.
    SetRandomSeed(seed);
    for (int32_t i = 0; i < draws; ++i)
        RandomFraction();
    return GetRandomSeed();
}

}  // namespace

class MoraleTest : public UnitFixture {
protected:
    TestUnit* Piece(int32_t experience = 2)
    {
        // The side matters to the tests below: a German unit reads entry 0 of the fanaticism
        // settings. Experience 2, the default, is what the case names call a regular.
        auto* unit = Add(new TestUnit(kUnitKindFortification));
        unit->side = SideByte::kGerman;
        unit->inPlay = true;
        unit->experience = experience;
        return unit;
    }
};

TEST_F(MoraleTest, NoDrawWithoutACrossingOf200)
{
    TestUnit* unit = Piece();
    SetRandomSeed(5);
    unit->SetStress(200.0f, false);  // from 0: a crossing
    const uint32_t decided = GetRandomSeed();
    // A changed seed is the sign of a draw. The reset to 0 that follows makes the unit undecided
    // again, so a second decision would show in the state as well as in the seed.
    EXPECT_NE(decided, 5u);
    unit->fanaticismState = 0;
    unit->SetStress(250.0f, false);  // from 200: none
    unit->SetStress(120.0f, false);
    unit->SetStress(199.9f, false);
    EXPECT_EQ(GetRandomSeed(), decided);
    EXPECT_EQ(unit->fanaticismState, 0);
    EXPECT_FLOAT_EQ(unit->stress, 199.9f);
}

TEST_F(MoraleTest, AFanaticStopsShortOfPanicUnlessKept)
{
    TestUnit* fanatic = Piece();
    // State 2 is a fanatic and 1 a unit decided to be none. With the decision already made, no
    // crossing in this test may draw, which the unchanged seed 9 proves.
    fanatic->fanaticismState = 2;
    fanatic->stress = 150.0f;
    SetRandomSeed(9);
    fanatic->SetStress(260.0f, false);
    // The cap of 199 lies just under the crossing, so the next rise counts as a crossing again and
    // is cut back the same way.
    EXPECT_FLOAT_EQ(fanatic->stress, 199.0f);
    // 199 crosses again, still without a draw.
    fanatic->SetStress(300.0f, false);
    EXPECT_FLOAT_EQ(fanatic->stress, 199.0f);
    // With true as the second argument the value stands as given, even for a fanatic.
    fanatic->SetStress(260.0f, true);
    EXPECT_FLOAT_EQ(fanatic->stress, 260.0f);
    EXPECT_EQ(GetRandomSeed(), 9u);

    TestUnit* normal = Piece();
    normal->fanaticismState = 1;
    normal->SetStress(260.0f, false);
    EXPECT_FLOAT_EQ(normal->stress, 260.0f);
}

TEST_F(MoraleTest, FanaticismChanceBySideSettingAndExperience)
{
    // The draw ranges lie close beside the expected chance. A draw of 0.2 to 0.249 under setting 1
    // is within a regular's 0.25 but above a green unit's 0.03, so one range tells the two apart.
    const struct {
        const char* name;
        int32_t ownSetting;
        int32_t otherSetting;
        int32_t experience;
        float drawFrom, drawTo;
        bool fanatic;
    } cases[] = {
        {"normal, veteran: 0.05", 0, 0, 3, 0.03f, 0.049f, true},
        {"normal, veteran, draw above 0.05", 0, 0, 3, 0.051f, 0.2f, false},
        {"regulars 25 %, regular", 1, 0, 2, 0.2f, 0.249f, true},
        {"regulars 25 %, green: 0.03", 1, 0, 1, 0.2f, 0.249f, false},
        {"regulars 50 %, regular", 2, 0, 2, 0.4f, 0.499f, true},
        {"regulars 50 %, green", 2, 0, 1, 0.4f, 0.499f, false},
        {"all 25 %, conscript", 3, 0, 0, 0.2f, 0.249f, true},
        {"all 25 %, draw above", 3, 0, 0, 0.251f, 0.3f, false},
        {"all 50 %, conscript", 4, 0, 0, 0.4f, 0.499f, true},
        {"all 50 %, draw above", 4, 0, 0, 0.501f, 0.6f, false},
        // The German unit reads the German entry, index 0.
        {"the other side's setting", 0, 4, 0, 0.4f, 0.499f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.fanaticism[0] = c.ownSetting;
        services.fanaticism[1] = c.otherSetting;
        // A fresh unit for each case, because a decision once made is kept and would prevent the
        // next draw. The stress is written directly, so 150 is reached without passing through
        // SetStress.
        TestUnit* unit = Piece(c.experience);
        unit->stress = 150.0f;
        const uint32_t seed = SeedWithDraw(c.drawFrom, c.drawTo);
        SetRandomSeed(seed);
        unit->SetStress(260.0f, false);
        EXPECT_EQ(unit->fanaticismState, c.fanatic ? 2 : 1);
        EXPECT_FLOAT_EQ(unit->stress, c.fanatic ? 199.0f : 260.0f);
        EXPECT_EQ(GetRandomSeed(), SeedAfterDraws(seed, 1));
    }
}

TEST_F(MoraleTest, NothingToRecoverAtZero)
{
    TestUnit* unit = Piece();
    SetRandomSeed(3);
    // The flag is a global that earlier steps may have set, so it is cleared before the call under
    // test.
    gUnitStateChanged = false;
    unit->UpdateMorale();
    EXPECT_EQ(unit->stress, 0.0f);
    EXPECT_EQ(GetRandomSeed(), 3u);
    EXPECT_FALSE(gUnitStateChanged);
}

TEST_F(MoraleTest, RecoveryBySkillMenAndStrength)
{
    auto vehicle = [this](int32_t casualties, int32_t counted) {
        auto* v = Add(new Vehicle);
        v->InitFromType(kPanzerIvH, kGermanForce, 2, 100.0f, 100.0f, 0.0f);
        v->casualties = casualties;
        v->casualtiesCounted = static_cast<int16_t>(counted);
        return static_cast<Unit*>(v);
    };
    auto squad = [this](int32_t casualties, int32_t counted, bool split) {
        auto* s = Add(new Infantry);
        s->InitFromType(kRifleSquad, kUsForce, 2, 100.0f, 100.0f, 0.0f);
        s->casualties = casualties;
        s->casualtiesCounted = static_cast<int16_t>(counted);
        // A partner is all that makes this a half squad here; the squad stands in as its own,
        // which saves making a second unit.
        if (split)
            s->splitPartner = s;
        return static_cast<Unit*>(s);
    };
    auto piece = [this](int32_t experience, int32_t fanaticism, bool surrendered) {
        TestUnit* t = Piece(experience);
        t->fanaticismState = fanaticism;
        t->surrendered = surrendered;
        return static_cast<Unit*>(t);
    };
    // For a regular x is 0.8 + 0.2 = 1, which gives 1.3 / 15 * 100 = 8.67 and leaves 91.33. At
    // half strength exp(-0.5) = 0.607 cuts that to 5.26. The tank's lost men bring x down to 0.52
    // with three left and to 0.2 with none, and a half squad's to 0.4.
    const struct {
        const char* name;
        std::function<Unit*()> make;
        float strength;
        float stress;
        float expected;
    } cases[] = {
        // Recovery = x * 1.3 / 15 * 100 * exp(-2 (1 - E)^2), x = 0.8 + 0.1 s
        // less the men lost.
        {"regular, all men", [&] { return piece(2, 0, false); }, 1.0f, 100.0f, 91.333333f},
        {"conscript", [&] { return piece(0, 0, false); }, 1.0f, 100.0f, 93.066667f},
        {"elite", [&] { return piece(6, 0, false); }, 1.0f, 100.0f, 87.866667f},
        {"side at half strength", [&] { return piece(2, 0, false); }, 0.5f, 100.0f, 94.743399f},
        {"side at a fifth", [&] { return piece(2, 0, false); }, 0.2f, 100.0f, 97.590343f},
        {"fanatic counts half at least", [&] { return piece(2, 2, false); }, 0.2f, 100.0f, 94.743399f},
        {"recovers to 0, not below", [&] { return piece(2, 0, false); }, 1.0f, 5.0f, 0.0f},
        {"surrendered stays at 200 at most", [&] { return piece(2, 0, true); }, 1.0f, 400.0f, 200.0f},
        {"tank with 3 of 5 left", [&] { return vehicle(2, 0); }, 1.0f, 100.0f, 95.493333f},
        {"tank whose whole crew is lost", [&] { return vehicle(5, 0); }, 1.0f, 100.0f, 98.266667f},
        // Every man already counted lost: no men to share out, f = 0.
        {"tank whose crew is all counted lost", [&] { return vehicle(5, 5); }, 1.0f, 100.0f, 98.266667f},
        {"squad, 6 of 12 lost and counted", [&] { return squad(6, 6, false); }, 1.0f, 100.0f, 91.333333f},
        // A half squad counts half the type's men as lost already.
        {"half squad, 6 lost and counted", [&] { return squad(6, 6, true); }, 1.0f, 100.0f, 96.533333f},
        {"half squad, none counted", [&] { return squad(6, 0, true); }, 1.0f, 100.0f, 96.533333f},
    };
    // A draw that never rallies.
    const uint32_t seed = SeedWithDraw(0.5f, 1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides get the same strength, since the squads are American and the other units
        // German.
        services.strength[0] = c.strength;
        services.strength[1] = c.strength;
        Unit* unit = c.make();
        unit->stress = c.stress;
        // Set after the unit is made, so that nothing drawn in making it can shift the draw
        // UpdateMorale sees.
        SetRandomSeed(seed);
        unit->UpdateMorale();
        EXPECT_NEAR(unit->stress, c.expected, 2e-4f);
        EXPECT_EQ(GetRandomSeed(), SeedAfterDraws(seed, 1));
    }
}

TEST_F(MoraleTest, RallyScalesTheStressDown)
{
    // Rally chance of a regular: (1 + 0.67 x 2) x 0.13 / 15 = 0.02028.
    const uint32_t seed = SeedWithDraw(0.0f, 0.02f);
    // This repeats the draws of a rally in their order: the first decides it, the second gives the
    // factor. The recovery of 8.67 comes off before the factor is applied, so 250 becomes 241.33
    // times the factor.
    SetRandomSeed(seed);
    RandomFraction();
    const float factor = RandomFloat(0.5f);
    const uint32_t after = GetRandomSeed();

    TestUnit* unit = Piece();
    unit->stress = 250.0f;
    gUnitStateChanged = false;
    SetRandomSeed(seed);
    unit->UpdateMorale();
    EXPECT_NEAR(unit->stress, (250.0f - 8.666667f) * factor, 2e-4f);
    EXPECT_EQ(GetRandomSeed(), after);
    EXPECT_TRUE(gUnitStateChanged);

    // Just above: no rally for a regular, but a fanatic's chance is double
    // and a surrendered unit's 0.07.
    const uint32_t miss = SeedWithDraw(0.021f, 0.04f);
    // Doubled, the regular's 0.02028 is 0.04056, just above the highest draw of this range; hence
    // the upper bound of 0.04.
    for (const auto& [fanaticism, surrendered, rallies] :
         {std::tuple{0, false, false}, std::tuple{2, false, true}, std::tuple{0, true, true}}) {
        TestUnit* other = Piece();
        other->fanaticismState = fanaticism;
        other->surrendered = surrendered;
        other->stress = 150.0f;
        SetRandomSeed(miss);
        other->UpdateMorale();
        EXPECT_EQ(GetRandomSeed(), SeedAfterDraws(miss, rallies ? 2 : 1));
        // Without a rally 150 loses the plain 8.67. With one, a factor of up to a half leaves at
        // most 70.67, so 75 is a sufficient bound.
        if (!rallies)
            EXPECT_NEAR(other->stress, 141.333333f, 2e-4f);
        else
            EXPECT_LT(other->stress, 75.0f);
    }
}

TEST_F(MoraleTest, StateChangesOnlyWithTheLevel)
{
    const uint32_t seed = SeedWithDraw(0.5f, 1.0f);
    // Each stress loses up to 8.67. From 105 to 96.33 and from 12 to 3.33 a level border is
    // passed; from 50 to 41.33, from 7 to 0 and from 300 to 291.33 none is, so even reaching zero
    // need not raise the flag.
    const struct {
        float stress;
        bool changed;
    } cases[] = {{105.0f, true}, {50.0f, false}, {12.0f, true}, {7.0f, false}, {300.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stress);
        TestUnit* unit = Piece();
        unit->stress = c.stress;
        gUnitStateChanged = false;
        SetRandomSeed(seed);
        unit->UpdateMorale();
        EXPECT_EQ(gUnitStateChanged, c.changed);
    }
}
