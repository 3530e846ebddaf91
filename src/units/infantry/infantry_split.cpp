/*
 * Divides a squad into two teams and later folds the second back into the first. Splitting clones
 * the whole unit, links the halves through splitPartner, finds the clone a place to stand, then
 * shares out men, weapons and items. Rejoining redirects other units' references first, then
 * blends the two states, weighting several values by the men left in each half. Splitting does not
 * test its own conditions, so CanSplit has to be asked beforehand.
 */
#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// Caps the anti-tank items and the charges separately on rejoining: 2 and 2 give 3, not 4.
constexpr uint8_t kMostMergedItems = 3;

bool HasUpperFloor(int32_t terrain)
{
    return terrain == 33 || terrain == 34;
}

}  // namespace

// Copies only the fields Infantry adds; the Unit part needs CopyFrom. Pointers are copied as they
// are, so both teams then refer to the same carrier, housing and commander, and splitPartner has
// to be set anew by a caller that wants a separate team. A new Infantry field that should survive
// a split belongs here too.
void CopyInfantryFields(Infantry& to, const Infantry& from)
{
    to.carrier = from.carrier;
    to.boardingTarget = from.boardingTarget;
    to.housing = from.housing;
    to.commander = from.commander;
    to.parentHeadquarters = from.parentHeadquarters;
    to.splitPartner = from.splitPartner;
    to.secondLeaderName = from.secondLeaderName;
    to.isFirstHalf = from.isFirstHalf;
    to.partnerLost = from.partnerLost;
    to.brokenOnce = from.brokenOnce;
    to.antiTankItems = from.antiTankItems;
    to.charges = from.charges;
    for (int32_t i = 0; i < kPerManEntries; ++i)
        to.menByWeapon[i] = from.menByWeapon[i];
    to.firePointX = from.firePointX;
    to.firePointY = from.firePointY;
    to.assaultCooldown = from.assaultCooldown;
    to.leaderBonuses = from.leaderBonuses;
    to.surrendered = from.surrendered;
    to.released = from.released;
    to.antiTankItemKind = from.antiTankItemKind;
    to.moveMode = from.moveMode;
    for (int32_t j = 0; j < 20; ++j)
        for (int32_t i = 0; i < kInfantryFigures; ++i)
            to.manPoses[j][i] = from.manPoses[j][i];
    for (int32_t i = 0; i < kInfantryFigures; ++i)
        to.animationPace[i] = from.animationPace[i];
    to.lostMenThisTick = from.lostMenThisTick;
}

namespace {

// The far edges are exclusive, and without a map no point qualifies.
bool IsOnMap(UnitServices& context, float px, float py)
{
    BattleMap* map = context.CurrentMap();
    return map != nullptr && px >= 0.0f && px < map->SizeX() && py >= 0.0f && py < map->SizeY();
}

// Shifts the value by up to 10 either way and clamps it, because a plain cast could wrap: 120 with
// a shift of 9 gives 129 and is stored as 127.
int8_t JitterNear(int8_t value)
{
    const int32_t v = TruncateToInt32(RandomFloat(20.0f)) + value - 10;
    return static_cast<int8_t>(v < -128 ? -128 : (v > 127 ? 127 : v));
}

}  // namespace

// At least two thirds of the full strength must remain, tested in whole numbers: of 10 men, 7 pass
// (21 >= 20) and 6 do not (18 < 20). A team that already has a partner cannot split again.
bool Infantry::CanSplit()
{
    const InfantryType* record = Type();
    return record != nullptr && record->squadFlag != 0 && splitPartner == nullptr &&
           3 * MenRemaining() >= 2 * record->men && !IsRiding(false) && inPlay &&
           MoraleLevel() < kMoralePanicked && !surrendered;
}

// Returns the new second half, already entered in the current unit list if there is one. This
// object stays the first half.
Infantry* Infantry::SplitSquad()
{
    auto* n = new Infantry;
    n->CopyFrom(*this);
    CopyInfantryFields(*n, *this);
    // The clone starts an empty tally of its own. Earlier results stay with the first half, so
    // merging the tallies on rejoining does not count them twice.
    n->tally.items = nullptr;
    n->tally.ownsItems = true;
    n->tally.menOutOfAction = 0;
    n->tally.menCaptured = 0;
    n->tally.guns = 0;
    n->tally.mortars = 0;
    n->tally.aircraft = 0;
    // The copy's borrowed pictures are dropped: what it loads is its own,
    // and released with it.
    n->ReleaseTextureSet(false);
    n->LoadTextures();
    // The clone goes directly behind this unit, or at the end if this unit is not in the list.
    if (HandleList* units = Context().CurrentUnitList()) {
        const int32_t at = units->IndexOf(this);
        if (at >= 0)
            units->InsertAt(n, at + 1);
        else
            units->Append(n);
    }
    n->nameIndex = secondLeaderName;
    n->customName = nullptr;
    splitPartner = n;
    n->splitPartner = this;
    isFirstHalf = true;
    n->isFirstHalf = false;

    n->x += RandomInt(2) == 0 ? 3.0f : -3.0f;
    n->y += RandomInt(2) == 0 ? 3.0f : -3.0f;
    UnitServices& services = Context();
    // A random walk looks for passable ground on the map, with an upper floor if the team is
    // upstairs. Each step moves up to 1 on either axis, and every 20 failed tries the walk
    // restarts from the first half's position so that it cannot drift far away.
    for (int32_t attempt = 1; attempt < 300; ++attempt) {
        const bool upstairsOk = !(n->heightAboveGround > 0.0f) || HasUpperFloor(services.TerrainTypeAt(n->x, n->y));
        if (n->IsPassableAt(n->x, n->y, true) && IsOnMap(services, n->x, n->y) && upstairsOk)
            break;
        if (attempt % 20 == 0) {
            n->x = x;
            n->y = y;
        }
        n->x += RandomFloat(2.0f) - 1.0f;
        n->y += RandomFloat(2.0f) - 1.0f;
    }
    // The walk can run out of tries, and its last step is untested. Impassable ground then puts
    // the clone on the first half's spot, and a height without an upper floor beneath it is set to
    // 0.
    if (!n->IsPassableAt(n->x, n->y, true)) {
        n->x = x;
        n->y = y;
    }
    if (n->heightAboveGround > 0.0f && !HasUpperFloor(services.TerrainTypeAt(n->x, n->y)))
        n->heightAboveGround = 0.0f;
    n->shownElsewhere = false;
    n->hiddenFlag = false;
    n->contactJitterX = JitterNear(contactJitterX);
    n->contactJitterY = JitterNear(contactJitterY);
    n->waypointCount = 0;

    // The odd man of a weapon slot goes to each half in turn, so neither collects all the extras.
    // Counts of 5, 3 and 2 become 3, 1, 1 here and 2, 2, 1 there, five men each.
    bool largerHere = true;
    for (int32_t i = 0; i < kPerManEntries; ++i) {
        const int32_t c = menByWeapon[i];
        const int32_t small = c / 2;
        if (c % 2 == 0) {
            menByWeapon[i] = static_cast<uint8_t>(small);
            n->menByWeapon[i] = static_cast<uint8_t>(small);
            continue;
        }
        menByWeapon[i] = static_cast<uint8_t>(largerHere ? c - small : small);
        n->menByWeapon[i] = static_cast<uint8_t>(largerHere ? small : c - small);
        largerHere = !largerHere;
    }
    // Each half books the other's men as casualties. With 9 men left, this half adds 4 and keeps
    // 5, while the clone adds 5 and keeps 4. The count is taken once, before either figure
    // changes.
    const int32_t m = MenRemaining();
    casualties += m / 2;
    n->casualties += m / 2 + m % 2;
    // An odd item stays with the first half: 3 become 2 here and 1 there.
    if (antiTankItems > 0 || charges > 0) {
        n->antiTankItems = static_cast<uint8_t>(antiTankItems / 2);
        antiTankItems = static_cast<uint8_t>(antiTankItems - n->antiTankItems);
        n->charges = static_cast<uint8_t>(charges / 2);
        charges = static_cast<uint8_t>(charges - n->charges);
    }
    return n;
}

// Makes one unit forget the second half. Its three target links move to the first half, and
// stateChanged is set only if something was altered.
void ReplaceSplitPartnerReferences(Unit* unit, Infantry* firstHalf)
{
    Unit* partner = firstHalf->splitPartner;
    if (unit == nullptr || partner == nullptr)
        return;
    Unit** refs[3] = {&unit->target, &unit->orderedTarget, &unit->pickedTarget};
    for (Unit** ref : refs) {
        if (*ref == partner) {
            *ref = firstHalf;
            unit->stateChanged = true;
        }
    }
    // A vehicle's place is emptied rather than handed over, since the first half is not aboard
    // merely because its partner was.
    if (auto* vehicle = dynamic_cast<Vehicle*>(unit)) {
        if (vehicle->passenger == partner) {
            vehicle->passenger = nullptr;
            vehicle->stateChanged = true;
        }
        if (vehicle->towedUnit == partner) {
            vehicle->towedUnit = nullptr;
            vehicle->stateChanged = true;
        }
    }
}

// Folds the partner into this team and does nothing without one. The partner object is neither
// freed nor taken off the unit list here.
void Infantry::RejoinSplitTeam()
{
    Infantry* p = splitPartner;
    if (p == nullptr)
        return;
    // Has to come before splitPartner is cleared at the end, because the helper finds the partner
    // through that link.
    if (HandleList* units = Context().CurrentUnitList())
        for (int32_t i = 0; i < units->Count(); ++i)
            ReplaceSplitPartnerReferences(ListUnitAt(*units, i), this);
    const InfantryType* record = Type();
    const float own = static_cast<float>(MenRemaining());
    const float theirs = static_cast<float>(p->MenRemaining());
    // This team's share of the men, taken before casualties change: 6 here and 2 there give 0.75.
    // With nobody left on either side it is 1, which avoids dividing by zero and keeps this team's
    // values.
    const float w = own + theirs > 0.0f ? own / (own + theirs) : 1.0f;
    // Undoes the split's bookkeeping. For a squad of 10 with 1 loss, the halves hold 5 and 6
    // casualties, and 5 + 6 - 10 gives 1 again.
    casualties = casualties + p->casualties - (record != nullptr ? record->men : 0);
    // The ammunition is averaged, not added: with a share of 0.75, 10 here and 5 there make 8.75,
    // cut to 8.
    ammunition[kAmmoHe] = static_cast<int16_t>(
        TruncateToInt32(static_cast<float>(p->ammunition[kAmmoHe]) * (1.0f - w) +
                        static_cast<float>(ammunition[kAmmoHe]) * w));
    if (fanaticismState == 1 || p->fanaticismState == 1)
        fanaticismState = 1;
    else if (fanaticismState == 0 || p->fanaticismState == 0)
        fanaticismState = 0;
    SetStress(p->stress * (1.0f - w) + stress * w, false);
    if (p->spotLevel > spotLevel)
        spotLevel = p->spotLevel;
    // The partner's false position is taken over only if this team shows none of its own.
    if (!shownElsewhere && p->shownElsewhere) {
        falseX = p->falseX;
        falseY = p->falseY;
        contactJitterX = p->contactJitterX;
        contactJitterY = p->contactJitterY;
    }
    // Both flags are read before either is written. A shown marker outranks the hidden flag, so
    // the two are not both set afterwards.
    const bool marker = shownElsewhere || p->shownElsewhere;
    const bool lost = hiddenFlag || p->hiddenFlag;
    shownElsewhere = marker;
    hiddenFlag = lost && !marker;
    if (p->lastMovingTick < lastMovingTick)
        lastMovingTick = p->lastMovingTick;
    fatigue = p->fatigue * (1.0f - w) + fatigue * w;
    UpdateFatigue();
    const int32_t items = antiTankItems + p->antiTankItems;
    antiTankItems = static_cast<uint8_t>(items > kMostMergedItems ? kMostMergedItems : items);
    const int32_t merged = charges + p->charges;
    charges = static_cast<uint8_t>(merged > kMostMergedItems ? kMostMergedItems : merged);
    tally.Merge(p->tally);
    int32_t total = 0;
    for (int32_t i = 0; i < kPerManEntries; ++i) {
        const int32_t sum = menByWeapon[i] + p->menByWeapon[i];
        menByWeapon[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
        total += menByWeapon[i];
    }
    const int32_t men = MenRemaining();
    // Losses since the split can leave more weapon entries than men. The surplus is taken from the
    // lowest slots first: 9 entries for 8 men cost the first non-empty slot one.
    for (int32_t i = 0; i < kPerManEntries && total > men; ++i) {
        while (menByWeapon[i] > 0 && total > men) {
            --menByWeapon[i];
            --total;
        }
    }
    splitPartner = nullptr;
}
