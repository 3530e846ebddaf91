/*
 * Raises and lowers a unit's stress. Setting a value that climbs to the panic mark also settles
 * whether the unit is fanatic; the morale update drains stress by an amount that depends on skill,
 * men left and side strength, with a chance of a sudden rally. The two share fanaticismState,
 * which the update reads to favour fanatic units.
 */
#include <cmath>

#include "foundation/random.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// Stress at which a unit panics; a fanatic unit stops just short of it.
constexpr float kPanicStress = 200.0f;
constexpr float kFanaticStress = 199.0f;

constexpr int32_t kFanaticismUndecided = 0;
constexpr int32_t kFanaticismNormal = 1;
constexpr int32_t kFanaticismFanatic = 2;

// The voice of a unit that pulls itself together.
constexpr int32_t kShoutRallied = 14;

// The share of the unit's men still with it; 0 when every man has already
// been counted lost.
double FractionOfMenLeft(Unit& unit)
{
    int32_t full = 0;
    if (auto* vehicle = dynamic_cast<Vehicle*>(&unit)) {
        // Only losses not yet counted lower the share: a crew of 5 with 1 counted gives 4, so 3
        // men remaining make 0.75.
        full = vehicle->Type().crewSize - unit.casualtiesCounted;
    } else if (auto* infantry = dynamic_cast<Infantry*>(&unit)) {
        const InfantryType* type = infantry->Type();
        const int32_t men = type != nullptr ? type->men : 0;
        int32_t counted = unit.casualtiesCounted;
        // Each half of a split squad counts half the men.
        if (infantry->splitPartner != nullptr)
            counted -= men / 2;
        if (counted < 0)
            counted = 0;
        full = men - counted;
    } else {
        return 1.0;
    }
    if (full <= 0)
        return 0.0;
    return static_cast<double>(unit.MenRemaining()) / static_cast<double>(full);
}

}  // namespace

void Unit::SetStress(float value, bool keep)
{
    // Compared before stress is overwritten; a unit already at 200 or more skips everything below.
    const bool crossing = stress < kPanicStress && value >= kPanicStress;
    stress = value;
    if (!crossing)
        return;
    // Rolled once, and later crossings reuse the result. Level 3 gives 0.02 + 0.03 = 0.05 unless
    // the side's setting replaces it.
    if (fanaticismState == kFanaticismUndecided) {
        const int32_t level = ExperienceLevel();
        float chance = 0.02f + 0.01f * static_cast<float>(level);
        switch (Context().SideFanaticism(SideIndexOf(side))) {
        case 1:
            if (level >= 2)
                chance = 0.25f;
            break;
        case 2:
            if (level >= 2)
                chance = 0.5f;
            break;
        case 3:
            chance = 0.25f;
            break;
        case 4:
            chance = 0.5f;
            break;
        default:
            break;
        }
        fanaticismState = RandomFraction() < chance ? kFanaticismFanatic : kFanaticismNormal;
    }
    // From 199 the next rise to 200 is a crossing again, so it is capped again.
    if (fanaticismState == kFanaticismFanatic && !keep)
        stress = kFanaticStress;
}

void Unit::UpdateMorale()
{
    if (stress == 0.0f)
        return;
    const MoraleState before = MoraleLevel();
    const bool fanatic = fanaticismState == kFanaticismFanatic;
    const bool surrendered = HasSurrendered();
    const double s = SkillLevel(0);
    const double base = 0.8 + 0.1 * s;
    const double f = FractionOfMenLeft(*this);
    // With s = 2 and half the men left, x is 1.0 - 0.5 * 1.2 = 0.4; the floor of 0.2 keeps some
    // recovery however heavy the losses.
    double x = base - (1.0 - f) * (1.5 - 0.15 * s);
    if (x < 0.2)
        x = 0.2;
    double recovery = x * 1.3 / 15.0 * 100.0;
    double strength = Context().SideStrength(SideIndexOf(side));
    if (fanatic && strength < 0.5)
        strength = 0.5;
    // q is 1 at strength 1 and about 0.61 at 0.5, the lowest strength a fanatic unit is given.
    const double q = std::exp(-2.0 * (1.0 - strength) * (1.0 - strength));
    recovery *= q;

    stress = static_cast<float>(stress - recovery);
    if (stress < 0.0f)
        stress = 0.0f;
    else if (surrendered && stress > kPanicStress)
        stress = kPanicStress;

    // With s = 2 and q = 1 this is about 0.02 per call.
    double rally = surrendered ? 0.07 : q * (1.0 + 0.67 * s) * 0.13 / 15.0;
    if (fanatic)
        rally *= 2.0;
    if (RandomFraction() < rally) {
        const float factor = RandomFloat(0.5f);
        stress *= factor;
        if (before > kMoraleShaken && !HasSurrendered())
            MaybeShout(kShoutRallied, 100, 0.0f, 0.0f);
    }
    if (MoraleLevel() != before)
        gUnitStateChanged = true;
}
