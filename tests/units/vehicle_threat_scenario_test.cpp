// The threat scans of the vehicles' decisions over a whole turn.
#include <gtest/gtest.h>

#include <cmath>

#include "scenario/scenario_harness.h"
#include "unit_test_ids.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

// Worth more from the flank: the scan as if facing the threat then rates
// its candidates otherwise than the first scan did.
float EstimateByFacing(const Unit& shooter, const Unit* target)
{
    if (shooter.side != SideByte::kGerman || target == nullptr)
        return 0.15f;
    const double off = (target->heading - shooter.heading) * 3.14159265358979323846 / 180.0;
    return 0.5f + 0.45f * static_cast<float>(std::fabs(std::sin(off)));
}

}  // namespace

class VehicleThreatScenarioTest : public UnitFixture {};

// Outgunned tanks and half-tracks, driving and halted, scan as if facing
// their threat; the ratings that scan takes from the first scan's facts are
// the plain ones, against tanks, a shaken anti-tank team and a pinned
// squad.
TEST_F(VehicleThreatScenarioTest, TheFacingScansKeptFactsAreThePlainRatings)
{
    Scenario scenario(311);
    PaintBuilder map(30, 20);
    map.AllLevels(2);
    scenario.UseMap(map);
    scenario.ai.estimateBySide = EstimateByFacing;
    for (int32_t k = 0; k < 6; ++k) {
        const float y = 60.0f + 40.0f * static_cast<float>(k);
        Vehicle* us = scenario.AddVehicle(k % 3 == 2 ? kHalfTrack : kShermanV, kUsForce,
                                          100.0f + 10.0f * static_cast<float>(k % 2), y, 20.0f * static_cast<float>(k));
        if (k % 2 == 0)
            Scenario::SetPath(*us, {{400.0f, y + 20.0f}}, kMoveMove);
        scenario.AddVehicle(kPanzerIvH, kGermanForce, 480.0f, y - 10.0f, 180.0f + 15.0f * static_cast<float>(k));
    }
    Infantry* shaken = scenario.AddInfantry(kPanzerschreck, kGermanForce, 300.0f, 150.0f, 180.0f);
    shaken->stress = 70.0f;
    Infantry* pinned = scenario.AddInfantry(kGermanSquad, kGermanForce, 320.0f, 230.0f, 180.0f);
    pinned->stress = 150.0f;
    for (int32_t i = 0; i < scenario.services.units.Count(); ++i)
        scenario.services.units.GetAs<Unit>(i)->spotLevel = kSpotIdentified;
    const ThreatFactsCheck saved = gThreatFactsCheck;
    gThreatFactsCheck = ThreatFactsCheck{true, 0, 0};
    scenario.sampleEvery = 0;
    scenario.RunTurn();
    const ThreatFactsCheck checked = gThreatFactsCheck;
    gThreatFactsCheck = saved;
    EXPECT_GT(checked.reused, 100u);
    EXPECT_EQ(checked.mismatches, 0u);
}
