/*
 * Takes a unit out of play and, where men survive, turns them into an infantry team of their own.
 * DismountCrew counts the survivors, builds the team from the crew rows, hands over name, stress
 * and losses, registers it as a pending unit and ends by calling Eliminate on the unit left
 * behind. While the battle is not over it also records two states for the team, one inside the
 * lost unit and one outside it, and moves the second to the tick at which the men get out.
 */
#include <algorithm>
#include <cmath>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/force_codes.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr int32_t kLargestGermanCrew = 8;
constexpr int32_t kLargestAlliedCrew = 7;

// The crew-team row of one man; the row of n men follows n - 1 rows later.
int32_t CrewTypeBase(int32_t nationality)
{
    switch (nationality) {
    case kNationalityGerman:
        return 204;
    case kNationalityBritish:
    case kNationalityCanadian:
    case kNationalityPolish:
        return 105;
    default:
        return 40;
    }
}

}  // namespace

void Unit::Eliminate()
{
    // A second call returns here, so the casualties and flags of a unit already out of play stay
    // as they are.
    if (!inPlay)
        return;
    inPlay = false;
    target = nullptr;
    areaFire = false;
    waypointCount = 0;
    stateChanged = true;
    shownElsewhere = false;
    hiddenFlag = false;
    elevationGoal = gunElevation;
    if (spotLevel == kSpotContact)
        spotLevel = kSpotNone;
    casualties = FullStrength();
}

Unit* Unit::DismountCrew(bool underFire)
{
    auto* vehicle = dynamic_cast<Vehicle*>(this);
    int32_t men = MenRemaining();
    int32_t crew = men + casualties;
    // The unit is lost in these cases too; null tells the caller that no team came of it.
    if (crew < 1 || men <= 0 || (vehicle != nullptr && vehicle->IsBoat())) {
        Eliminate();
        return nullptr;
    }
    crew = std::min(crew, IsGerman() ? kLargestGermanCrew : kLargestAlliedCrew);
    // Clamped to the capped crew, so that crew - men below can't go negative: 9 Germans with 1
    // lost become crew 8 and men 8, with no losses to hand over.
    men = std::min(men, crew);

    UnitServices& services = Context();
    auto* team = new Infantry;
    const int32_t facing = RandomInt(360);
    // The crew size picks the row: a German crew of 5 takes 204 + 5 - 1 = 208. The caps above
    // bound the index.
    team->InitFromType(CrewTypeBase(Nationality()) + crew - 1, forceCode, experience, x, y,
                       static_cast<float>(facing));
    const bool over = services.IsOver();
    if (!over)
        team->LoadTextures();

    team->designation = designation;
    team->nameIndex = nameIndex;
    if (nameIndex == -1 && customName != nullptr)
        team->customName = new PString15(*customName);
    team->spotLevel = IsSpotted() ? spotLevel : kSpotNone;
    team->inPlay = over;  // during the action phase the crew enters later
    team->housing = this;
    team->brokenOnce = true;
    team->countsForScore = false;
    // The team starts at full crew strength and then loses the men already lost: 3 left of 5 means
    // 2 casualties.
    team->TakeCasualties(crew - men, 1.0f, true);
    if (vehicle != nullptr) {
        team->SetStress(90.0f, false);
    } else {
        team->stress = stress;
        casualties += MenRemaining();
    }
    if (underFire) {
        team->ammunition[kAmmoHe] = 0;
        if (team->MoraleLevel() < kMoralePinned) {
            const float extra = RandomFloat(600.0f);
            team->SetStress(100.0f + extra, true);
        }
    }
    team->stateChanged = false;
    services.AddPendingUnit(team);

    if (!over) {
        // The first state applies before the turn starts, so that the crew
        // waits inside the lost unit until it climbs out.
        if (BattleEvent* inside = team->RecordState()) {
            // The counter must take the record's own tick before -2 overwrites it.
            team->tickCounter = inside->tick;
            inside->tick = -2;
        }
        if (vehicle != nullptr && vehicle->IsCasemate()) {
            // The crew of a casemate leaves to the rear: with heading 0 the goal is 10 to the
            // negative x side, and the men face that way.
            const double h = static_cast<double>(heading) * kRadiansPerDegree;
            const float bx = x - static_cast<float>(10.0 * std::cos(h));
            const float by = y - static_cast<float>(10.0 * std::sin(h));
            team->GiveOrder(bx, by, kOrderMoveFast, nullptr, true, false, false, false);
            team->heading = NormaliseHeading(heading + 180.0f);
        } else {
            team->MoveToRandomNearbySpot();
        }
        team->commandDelay = static_cast<float>(5 + RandomInt(4));
        team->decisionCountdown = 0;
        BattleEvent* out = team->RecordState();
        if (out != nullptr) {
            out->state.presence = 0;
            if (vehicle != nullptr) {
                // A crew climbs out some seconds after the hit, later while
                // the vehicle still rolls.
                const int32_t pause = TruncateToInt32((40 + RandomInt(50)) * 40 / 10);
                // The pause above comes to 160 to 356 ticks. A speed of 0.2 gives 534 here, so the
                // rolling time wins.
                const int32_t rolling = TruncateToInt32(static_cast<double>(speed) * 2666.67 + 1.0);
                const int32_t delay = std::max(pause, rolling);
                out->tick = static_cast<int16_t>(out->tick + delay);
                if (vehicle->IsArmoured(0) && vehicle->RoofOpenness(0) <= 1 && !vehicle->IsCasemate()) {
                    if (BattleEvent* hatch = RecordSoundEvent(7))
                        hatch->tick = static_cast<int16_t>(hatch->tick + delay);
                }
            }
            // Copied before the record moves one tick earlier, so the deadline falls one tick
            // after it.
            team->deadlineTick = out->tick;
            out->tick = static_cast<int16_t>(out->tick - 1);
        }
    }
    // Comes last, since it clears a contact's spot level and overwrites the casualties, both of
    // which the transfer above reads.
    Eliminate();
    return team;
}
