// A forced target scan of every unit of a 20 against 20 battle of mixed
// units, written as text: who aims at whom, or where, with which rounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/fire_decision.h"
#include "ai/target_rating.h"
#include "ai_test_support.h"
#include "foundation/random.h"
#include "text_golden.h"

using namespace aitest;

namespace {

struct Member {
    bool vehicle;
    int32_t type;
};

// Tanks, rifle squads, machine guns, bazooka, mortars, anti-tank guns.
constexpr Member kAllied[] = {{true, 10},  {true, 13},  {true, 10},  {false, 3},  {false, 3},
                              {false, 3},  {false, 3},  {false, 11}, {false, 11}, {false, 13},
                              {false, 13}, {false, 16}, {false, 18}, {false, 0},  {false, 29},
                              {true, 10},  {false, 3},  {false, 12}, {false, 15}, {false, 19}};
constexpr Member kGerman[] = {{true, 145},  {true, 167},  {true, 145},  {false, 135}, {false, 135},
                              {false, 135}, {false, 138}, {false, 179}, {false, 179}, {false, 177},
                              {false, 177}, {false, 156}, {false, 167}, {false, 174}, {false, 175},
                              {true, 208},  {false, 135}, {false, 161}, {false, 166}, {false, 136}};

}  // namespace

class TargetScanGoldenTest : public AiFixture {
protected:
    void Deploy()
    {
        SetRandomSeed(kSeed);
        for (int32_t i = 0; i < 20; ++i) {
            for (bool german : {false, true}) {
                const Member& m = german ? kGerman[i] : kAllied[i];
                const float x = german ? 700.0f + static_cast<float>((i % 5) * 80 + (i / 5) * 17)
                                       : 120.0f + static_cast<float>((i % 5) * 70 + (i / 5) * 23);
                const float y = 40.0f + static_cast<float>((i / 5) * 90 + (i % 3) * 11);
                const float heading = german ? 180.0f : 0.0f;
                Unit* u;
                if (m.vehicle)
                    u = Tank(m.type, german ? kForceGermanArmy : kForceUsArmy, x, y, heading);
                else
                    u = Team(m.type, german ? kForceGermanArmy : kForceUsArmy, x, y, heading);
                units_[german ? 20 + i : i] = u;
            }
        }
    }

    int32_t IndexOf(const Unit* u) const
    {
        for (int32_t i = 0; i < 40; ++i)
            if (units_[i] == u)
                return i;
        return -1;
    }

    std::string ScanAll()
    {
        std::string text;
        for (int32_t i = 0; i < 40; ++i) {
            Unit& u = *units_[i];
            AcquireTarget(u, true);
            char line[160];
            if (u.areaFire)
                std::snprintf(line, sizeof line, "%2d type %3d: area %.2f %.2f%s kind %d\n", i, u.typeIndex,
                              static_cast<double>(u.areaX), static_cast<double>(u.areaY),
                              u.areaFireVariant ? " smoke" : "", u.ammunitionKind);
            else if (u.target != nullptr)
                std::snprintf(line, sizeof line, "%2d type %3d: target %2d kind %d\n", i, u.typeIndex,
                              IndexOf(u.target), u.ammunitionKind);
            else
                std::snprintf(line, sizeof line, "%2d type %3d: none\n", i, u.typeIndex);
            text += line;
        }
        return text;
    }

    Unit* units_[40] = {};
};

TEST_F(TargetScanGoldenTest, ForcedScanOfEveryUnit)
{
    Deploy();
    const std::string first = ScanAll();
    ExpectMatchesTextGolden("ai", "target_scan.txt", first);

    // The same battle deployed afresh scans the same way.
    for (Unit* u : units_)
        operation.units.Remove(u, false);
    Deploy();
    EXPECT_EQ(ScanAll(), first);
}

// The answers a decision keeps between its ratings of one candidate agree
// with the plain ones, on a first scan and on a second where every unit
// already has a target (which changes what the candidates threaten).
TEST_F(TargetScanGoldenTest, SharedRatingsAgreeWithPlainOnes)
{
    Deploy();
    const SharedRatingCheck saved = gSharedRatingCheck;
    gSharedRatingCheck = SharedRatingCheck{true, 0, 0};
    const std::string first = ScanAll();
    const std::string second = ScanAll();
    const SharedRatingCheck checked = gSharedRatingCheck;
    gSharedRatingCheck = saved;
    EXPECT_GT(checked.reused, 20u);
    EXPECT_EQ(checked.mismatches, 0u);
    ExpectMatchesTextGolden("ai", "target_scan.txt", first);
    (void)second;
}
