/*
 * Brings back lost men, restocks anti-tank items and charges, and settles an infantry unit's links
 * to units that have gone. RecoverCasualties first fixes how many men return and then spreads them
 * over the weapon groups. ReplenishAmmunition rolls against a chance taken from the side's
 * resupply setting. ClearTargets also changes the other unit: it cuts the partner's link back and
 * decides the state of the vehicle or fortification that houses this one.
 */
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// The chance of fresh anti-tank items and charges by the side's resupply
// setting 0..5.
constexpr int32_t kResupplySettings = 6;
constexpr float kResupplyChance[kResupplySettings] = {0.95f, 0.75f, 0.5f, 0.3f, 0.1f, 0.02f};
// Limits what resupply may add; a count already at or above it is left as it is.
constexpr uint8_t kMostItems = 2;

// A setting outside the table gets the chance of setting 0, which is 0.95.
float ResupplyChance(int32_t setting)
{
    return setting >= 0 && setting < kResupplySettings ? kResupplyChance[setting] : kResupplyChance[0];
}

}  // namespace

// The random share is worked out first, then raised to keep a portable crewed weapon manned, and
// last cut to the men who may return. With randomRecovery zero, only the crew rule can bring men
// back.
void Infantry::RecoverCasualties(int32_t randomRecovery)
{
    if (!inPlay || housing != nullptr)
        return;
    const InfantryType* record = Type();
    if (record == nullptr)
        return;
    const int32_t n = MenRemaining();
    const int32_t lost = CountedCasualties();
    int32_t back = 0;
    // Adding 0.49 before truncating rounds to nearest but sends an exact half down: 10 lost with a
    // roll of 0.25 gives 2.99, so 2 men.
    if (randomRecovery != 0 && lost > 0)
        back = TruncateToInt32(static_cast<float>(lost) * RandomFloat(0.4f) + 0.49f);
    bool portable = false;
    bool launcher = false;
    if (CrewedWeaponTraits(&portable, &launcher) && portable && splitPartner == nullptr) {
        // Leaves an unsplit team at most two casualties: with 5, at least 3 return. Without a
        // launcher it is also brought up to two men where casualties allow.
        if (back < casualties - 2)
            back = casualties - 2;
        if (!launcher && back < 2 - n)
            back = 2 - n;
    }
    // Only men actually lost come back; a split team keeps the men its
    // partner holds as casualties.
    int32_t floor = splitPartner != nullptr ? record->men / 2 : 0;
    // Keeps the limit below from going negative. With 8 men on the record and 5 casualties, a
    // split team has a floor of 4 and gets back 1 man at most.
    if (floor > casualties)
        floor = casualties;
    if (back > casualties - floor)
        back = casualties - floor;
    if (back <= 0)
        return;
    casualties -= back;
    if (record->tracksMenByWeapon == 0)
        return;
    // Uses the strength from before the return, so it counts every vacancy the men can fill.
    int32_t free = FullStrength() - n;
    for (int32_t k = 0; k < back && free > 0; ++k) {
        int32_t r = RandomInt(free);
        // Picks a weapon group in proportion to its vacancies. With 1 vacancy in group 0 and 3 in
        // group 1, rolls 0 to 2 fall in group 1 and roll 3 in group 0.
        for (int32_t i = kPerManEntries - 1; i >= 0; --i) {
            const int32_t full = i < record->smallArmsCount ? record->smallArmsMen[i] : 0;
            const int32_t shortfall = full - menByWeapon[i];
            if (shortfall <= 0)
                continue;
            r -= shortfall;
            if (r < 0) {
                ++menByWeapon[i];
                break;
            }
        }
        --free;
    }
}

void Infantry::ReplenishAmmunition()
{
    Unit::ReplenishAmmunition();
    const float p = ResupplyChance(Context().ResupplySetting(SideIndexOf(side)));
    const uint8_t old = antiTankItems;
    // Called only to learn whether a fresh issue would exceed the present count. The count is then
    // put back, and at most one item is added.
    IssueAntiTankWeapons();
    const bool more = antiTankItems > old;
    antiTankItems = old;
    if (more && RandomFraction() < p && old < kMostItems)
        antiTankItems = static_cast<uint8_t>(old + 1);
    // The roll comes before the limit is tested, so a unit already holding two charges still uses
    // up a random number.
    if (CanCarryCharges() && RandomFraction() < p && charges < kMostItems)
        ++charges;
}

namespace {

bool IsGone(Unit& unit)
{
    return !unit.inPlay || unit.offMapState != 0 || unit.HasSurrendered();
}

}  // namespace

bool Infantry::ClearTargets()
{
    Unit::ClearTargets();
    commander = nullptr;
    // The partner link runs both ways, so both ends are cut together; otherwise the partner would
    // keep pointing here.
    if (splitPartner != nullptr && IsGone(*splitPartner)) {
        splitPartner->splitPartner = nullptr;
        splitPartner->partnerLost = true;
        splitPartner = nullptr;
        partnerLost = true;
    }
    if (parentHeadquarters != nullptr && IsGone(*parentHeadquarters))
        parentHeadquarters = nullptr;
    if (housing == nullptr)
        return false;
    if (housing->kind == kUnitKindVehicle) {
        if (!HasSurrendered())
            return true;
        // A surrendered crew that is out of play leaves its vehicle wrecked; one still in play
        // only lets go of a vehicle that is off the map.
        if (!inPlay) {
            if (auto* vehicle = dynamic_cast<Vehicle*>(housing))
                vehicle->wrecked = true;
            return true;
        }
        if (housing->offMapState != 0)
            housing = nullptr;
        return false;
    }
    // A fortification: it comes back for its crew when it stands in ground
    // its crew's side still holds.
    UnitServices& services = Context();
    const int32_t zone = housing->side != SideByte::kAllied ? 1 : 4;
    HandleList* supplied = services.OperationSuppliedUnits();
    BattleMap* map = services.OperationMap();
    const bool held = supplied != nullptr && supplied->Contains(housing);
    const bool listed = supplied != nullptr && supplied->Contains(this);
    // The fortification returns only if it is intact, its setup zone differs from the number
    // above, and both it and a crew still in play are on the supplied list. Without a map or a
    // list it cannot return.
    if (!housing->knockedOut && map != nullptr && map->SetupZoneAt(housing->x, housing->y) != zone && held &&
        inPlay && listed) {
        housing->inPlay = true;
        housing->casualties -= MenRemaining();
        housing->casualtiesCounted = 0;
        return true;
    }
    // From here on the fortification is lost, whatever becomes of its crew.
    housing->knockedOut = true;
    if (!inPlay)
        return true;
    if (HasSurrendered()) {
        if (housing->offMapState != 0)
            housing = nullptr;
        return false;
    }
    if (listed || offMapState != 0)
        return true;
    if (housing->offMapState != 0)
        housing = nullptr;
    return false;
}
