/*
 * Turns movement, firing, explosions and shouts into battle events that carry a sound number, a
 * kind, a loudness and, for each side, a place and whether that side hears it. Sounds made by a
 * unit start from one shared helper that places them where each side believes the unit to be; the
 * callers then fill in the number and the hearing. Explosions belong to a point on the map, so
 * they build their event themselves and give both sides the same place. When no event can be had,
 * nothing is recorded. Most numbers are a fixed base plus a random draw among variants.
 */
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/unit_sounds.h"
#include "units/vehicle/vehicle.h"

namespace {

// The sizes of the table below. Each situation has a block of ten numbers within its voice set, so
// an entry above 10 would run into the next situation's block.
constexpr int32_t kSituations = 15;
constexpr int32_t kVoiceSets = 5;

// Call-out variants per situation, by voice set: German, United States,
// British, Polish, French.
constexpr int8_t kVoiceVariants[kSituations][kVoiceSets] = {
    {8, 10, 9, 8, 10},  // 0 moving off or into cover
    {8, 10, 8, 5, 8},   // 1 falling back
    {6, 7, 4, 5, 3},    // 2 target down
    {8, 10, 5, 8, 5},   // 3 man hit
    {4, 4, 4, 5, 4},    // 4 surrendering
    {3, 6, 4, 4, 5},    // 5 taking a surrender
    {3, 6, 6, 4, 4},    // 6 ammunition low
    {2, 3, 3, 2, 3},    // 7 hand to hand
    {4, 6, 4, 3, 4},    // 8 vehicle knocked out
    {2, 2, 2, 2, 1},    // 9 mine
    {4, 4, 5, 4, 4},    // 10 mortar incoming
    {2, 2, 2, 2, 1},    // 11 aircraft attacking
    {4, 9, 9, 6, 7},    // 12 idle talk
    {2, 4, 3, 1, 1},    // 13 armour spotted
    {3, 8, 4, 3, 5},    // 14 rallying
};
// Indexed by voice set like the table's columns. The fifth variant of situation 3 in set 0 is 2000
// + 10 * 3 + 4 = 2034.
constexpr int32_t kVoiceBase[kVoiceSets] = {2000, 1000, 6000, 3000, 4000};

// Nationality (0 German, 1 United States, 2 British, 3 Canadian, 4 Polish,
// 5 French) to voice set; Canadians speak with the American voices.
int32_t VoiceSetOf(int32_t nationality)
{
    // A nationality outside 0 to 5 falls back to set 1.
    static constexpr int32_t kSets[] = {0, 1, 2, 1, 3, 4};
    return nationality >= 0 && nationality < 6 ? kSets[nationality] : 1;
}

// The firing sounds of small arms: the first number and how many follow it.
struct SmallArmsSound {
    // The count includes the first number and must be at least 1, because it is the range of a
    // random draw.
    int16_t first;
    int16_t count;
};

// Weapon 24 gives 470 and 4, so its sound is one of 470 to 473. Ids without a case share 401 to
// 405.
SmallArmsSound SmallArmsSoundOf(int32_t n)
{
    switch (n) {
    case 0:
        return {400, 1};
    case 5:
        return {450, 2};
    case 6:
    case 7:
    case 8:
        return {460, 3};
    case 9:
        return {435, 1};
    case 10:
    case 11:
    case 14:
    case 15:
    case 16:
    case 20:
    case 21:
    case 22:
    case 23:
        return {420, 2};
    case 12:
    case 13:
    case 18:
        return {445, 2};
    case 17:
    case 19:
        return {440, 3};
    case 24:
        return {470, 4};
    case 25:
    case 26:
    case 27:
    case 28:
        return {430, 2};
    default:
        return {401, 5};
    }
}

// Ids from this one up to 28 are recorded with sound kind 11 instead of 10.
constexpr int32_t kHeavyMachineGunSounds = 25;

// The per-man weapon whose sound a team's burst records, weighted by the men
// who carry it and whether it reaches and fires on the move.
int32_t PickTeamSmallArm(Infantry& team, float range)
{
    const InfantryType* type = team.Type();
    if (type == nullptr)
        return 1;
    const bool moving = team.speed != 0.0f;
    int32_t weights[kPerManEntries] = {};
    int32_t total = 0;
    // The type's own count is held to the size of weights, so no index below can run past that
    // array.
    const int32_t entries = type->smallArmsCount < kPerManEntries ? type->smallArmsCount : kPerManEntries;
    for (int32_t i = 0; i < entries; ++i) {
        const SmallArmsType* arm = FindSmallArmsType(type->smallArms[i]);
        if (arm == nullptr)
            continue;
        // Three men with a sound weight of 3 give 9. On the move that is halved, rounding up, to 5
        // unless the class is 3, and a weight of 1 stays 1 rather than vanishing. Class 0 drops
        // out altogether while moving.
        int32_t w = arm->soundWeight * team.menByWeapon[i];
        if (arm->maxRange < range || (moving && arm->moveFireClass == 0))
            w = 0;
        else if (moving && arm->moveFireClass != 3)
            w = (w + 1) / 2;
        weights[i] = w;
        total += w;
    }
    // With nothing able to fire there is no range to draw from, so the answer is weapon 1, which
    // sounds like any id without a case.
    if (total <= 0)
        return 1;
    // Each weapon owns a stretch of the total as long as its weight. With weights 4, 0 and 6, a
    // pick of 3 takes the first; a pick of 4 becomes 0 after the first, passes the empty second
    // and takes the third.
    int32_t pick = RandomInt(total);
    for (int32_t i = 0; i < entries; ++i) {
        if (pick < weights[i])
            return type->smallArms[i];
        pick -= weights[i];
    }
    return 1;
}

// This order is also the index into audible and sidePoints, so the loops over both sides must go
// through it.
constexpr SideIndex kListeners[2] = {SideIndex::kGerman, SideIndex::kAllied};

// A sound at the unit, placed for each side where that side believes the
// unit to be; who hears it is the caller's to say.
BattleEvent* NewUnitSoundEvent(Unit& unit, int32_t delay, int32_t soundKind)
{
    BattleEvent* event = unit.Context().NewBattleEvent(delay);
    if (event == nullptr)
        return nullptr;
    event->kind = kBattleEventSound;
    event->x = unit.x;
    event->y = unit.y;
    event->z = unit.Elevation();
    // The sound number and the audible flags are not set here; each caller has to write them.
    SoundRecord& sound = event->sound;
    sound.soundKind = static_cast<int16_t>(soundKind);
    sound.looping = false;
    sound.soundUnit = nullptr;
    sound.loudness = 0.0f;
    for (int32_t s = 0; s < 2; ++s)
        unit.ApparentPositionForSide(kListeners[s], &sound.sidePoints[s][0], &sound.sidePoints[s][1],
                                     &sound.sidePoints[s][2]);
    return event;
}

}  // namespace

BattleEvent* Unit::RecordSoundEvent(int32_t type)
{
    BattleEvent* event = NewUnitSoundEvent(*this, 0, type);
    if (event == nullptr)
        return nullptr;
    SoundRecord& sound = event->sound;
    // A side that has not spotted the unit at all does not hear it, except for type 5, which both
    // sides hear.
    for (int32_t s = 0; s < 2; ++s)
        sound.audible[s] = !(SpotLevelForSide(kListeners[s], false) == kSpotNone && type != 5);
    // A type without a case below keeps number 0, and its event is still recorded and returned.
    int32_t number = 0;
    int32_t delay = 0;
    switch (type) {
    case 5:
        number = 300;
        sound.looping = true;
        sound.soundUnit = this;
        // Loops recorded while the counter is zero start at scattered moments within 40 ticks
        // instead of all together.
        if (tickCounter == 0)
            delay = RandomInt(40);
        break;
    case 7: {
        // Stays zero unless the call sets it, so 702 is the answer for a unit that reports nothing
        // closed.
        uint8_t closed = 0;
        HasHatches(&closed);
        number = closed != 0 ? 701 : 702;
        break;
    }
    case 8:
        number = 710 + RandomInt(2);
        break;
    case 14:
        number = 900 + RandomInt(5);
        break;
    case 17:
        number = 700;
        break;
    case 18:
        number = 310 + RandomOneToN(2);
        delay = 20;
        break;
    case 19:
        number = 320 + RandomInt(3);
        break;
    case 20:
        number = 323;
        // Type 20 shares the kind of type 19, so the kind written when the event was made is
        // replaced.
        sound.soundKind = 19;
        break;
    case 21:
        number = 330;
        break;
    default:
        break;
    }
    sound.soundNumber = static_cast<int16_t>(number);
    // The event was made with no delay because the delay is known only after the switch; it is
    // added to the tick here.
    event->tick = static_cast<int16_t>(event->tick + delay);
    return event;
}

// The class kWeaponClassNone stands for small arms, whose sound comes from the vehicle's active
// machine gun or a draw among the team's weapons; weaponId is not read then. For other classes the
// weapon's record supplies the number, and range plays no part.
void Unit::RecordFiringSound(int32_t fireKind, int32_t weaponId, float range)
{
    int32_t number = 0;
    int32_t soundKind = 16;
    int32_t delay = 0;
    float loudness = 0.0f;
    if (fireKind == kWeaponClassNone) {
        soundKind = 10;
        delay = 24;
        // A unit that is neither vehicle nor infantry keeps weapon 1 and so gets one of the
        // default sounds.
        int32_t arm = 1;
        if (auto* vehicle = dynamic_cast<Vehicle*>(this); vehicle != nullptr)
            arm = vehicle->activeMgId;
        else if (auto* team = dynamic_cast<Infantry*>(this); team != nullptr)
            arm = PickTeamSmallArm(*team, range);
        const SmallArmsSound choice = SmallArmsSoundOf(arm);
        number = choice.first + RandomInt(choice.count);
        if (arm >= kHeavyMachineGunSounds && arm <= 28)
            soundKind = 11;
    } else {
        const WeaponType* weapon = FindWeaponType(weaponId);
        number = weapon != nullptr ? weapon->soundValue : 0;
        if (fireKind == kWeaponClassMortar)
            soundKind = 4;
        if (fireKind == kWeaponClassFlamethrower)
            delay = 30;
        else if (fireKind == kWeaponClassSniperRifle)
            delay = 24;
        // Only guns with the lowest flag bit clear get a loudness. A calibre of 75 gives 75 *
        // 0.0022 = 0.165.
        if ((fireKind == kWeaponClassGun || fireKind == kWeaponClassRapidFireGun) && weapon != nullptr &&
            (weapon->weaponFlags & 0x1) == 0)
            loudness = weapon->calibre * 0.0022f;
    }
    // Tested before the event is made, so a weapon without a record or a sound leaves no empty
    // event behind.
    if (number == 0)
        return;
    BattleEvent* event = NewUnitSoundEvent(*this, delay, soundKind);
    if (event == nullptr)
        return;
    SoundRecord& sound = event->sound;
    sound.soundNumber = static_cast<int16_t>(number);
    sound.loudness = loudness;
    for (int32_t s = 0; s < 2; ++s) {
        float* point = sound.sidePoints[s];
        const int32_t level = SpotLevelForSide(kListeners[s], false);
        // A mortar is heard only by a side that knows at least the unit's class; other fire is
        // heard by both sides.
        sound.audible[s] = !(fireKind == kWeaponClassMortar && level < kSpotClassKnown);
        // The shift is applied to this side's own point, so the other side's is unaffected. An
        // apparent x of 500 ends up between 400 and 600.
        if (level == kSpotNone) {
            // Heard, not seen: from somewhere near, and low.
            point[0] = point[0] + static_cast<float>(RandomInt(201) - 100);
            point[1] = point[1] + static_cast<float>(RandomInt(201) - 100);
            point[2] = point[2] - 200.0f;
        }
    }
}

// Works out a size from 0 to 4, which then decides the number, the kind and the loudness together.
// A shell weight of 30 gives size 2: a number from 219 to 221, kind 13 and loudness 0.84.
BattleEvent* RecordExplosionSound(int32_t delay, int32_t weaponId, int32_t ammoKind, float px, float py)
{
    int32_t size = 0;
    bool loud = true;
    // Ids 100 and 102 and kWeaponNone get a fixed size without a weapon lookup; the first two also
    // have no loudness.
    if (weaponId == 100) {
        loud = false;
    } else if (weaponId == 102) {
        size = 2;
        loud = false;
    } else if (weaponId == kWeaponNone) {
        size = 2;
    } else if (ammoKind == kAmmoAp || ammoKind == kAmmoTungsten || ammoKind == kAmmoSmoke) {
        // These kinds stay at the smallest size however heavy the shell is, but keep the loudness
        // of that size.
        size = 0;
    } else {
        const WeaponType* weapon = FindWeaponType(weaponId);
        // The kind is checked before it is used as an index. An unknown weapon or kind weighs 0
        // and ends as the smallest size with no loudness.
        float m = weapon != nullptr && ammoKind >= 0 && ammoKind < kAmmoKinds ? weapon->shellWeight[ammoKind] : 0.0f;
        // Only three quarters of a HEAT shell's weight counts: 6.0 becomes 4.5, which falls in the
        // band where one draw in three gives size 1.
        if (ammoKind == kAmmoHeat)
            m = m * 0.75f;
        if (m < 1.8f) {
            loud = false;
        } else if (m < 4.0f) {
            size = 0;
        } else if (m < 5.5f) {
            size = RandomInt(3) == 0 ? 1 : 0;
        } else if (m < 10.0f) {
            size = RandomInt(2) == 0 ? 1 : 0;
        } else if (m < 18.0f) {
            size = 1;
        } else if (m < 26.0f) {
            // Bands like this one lie between two fixed sizes and draw between the neighbours, so
            // a weight of 20 sounds like size 1 or size 2 with equal chance.
            size = RandomInt(2) == 0 ? 2 : 1;
        } else if (m < 45.0f) {
            size = 2;
        } else if (m < 75.0f) {
            size = RandomInt(2) == 0 ? 3 : 2;
        } else if (m < 125.0f) {
            size = 3;
        } else {
            size = 4;
        }
    }
    static constexpr float kLoudness[5] = {0.1f, 0.38f, 0.84f, 1.21f, 1.58f};
    int32_t number;
    switch (size) {
    case 0:
        number = 200 + RandomInt(3);
        break;
    case 1:
        number = 209 + RandomInt(5);
        break;
    case 2:
        number = 219 + RandomInt(3);
        break;
    case 3:
        number = 228 + RandomInt(3);
        break;
    default:
        number = 231;
        break;
    }
    UnitServices& services = GetUnitServices();
    BattleEvent* event = services.NewBattleEvent(delay);
    if (event == nullptr)
        return nullptr;
    BattleMap* map = services.CurrentMap();
    // Without a map the explosion is placed at height zero.
    const float pz = map != nullptr ? map->GroundHeightAt(px, py) : 0.0f;
    event->kind = kBattleEventSound;
    event->x = px;
    event->y = py;
    event->z = pz;
    SoundRecord& sound = event->sound;
    sound.soundNumber = static_cast<int16_t>(number);
    sound.soundKind = static_cast<int16_t>(size == 0 ? 9 : (size == 4 ? 15 : 13));
    sound.looping = false;
    sound.soundUnit = nullptr;
    sound.loudness = loud ? kLoudness[size] : 0.0f;
    for (int32_t s = 0; s < 2; ++s) {
        sound.sidePoints[s][0] = px;
        sound.sidePoints[s][1] = py;
        sound.sidePoints[s][2] = pz;
        // Spotting plays no part for an explosion: both sides hear it, and at its true place.
        sound.audible[s] = true;
    }
    return event;
}

// Lists the numbers MaybeShout can choose, in ascending order: first the shared cries 500 to 510,
// then each voice set's variants. A change to the number formula or the shared range there has to
// be made here too.
std::vector<int32_t> ShoutSoundNumbers()
{
    std::vector<int32_t> numbers;
    for (int32_t n = 500; n <= 510; ++n)
        numbers.push_back(n);
    for (int32_t set : {1, 0, 3, 4, 2})  // by ascending base
        for (int32_t situation = 0; situation < kSituations; ++situation)
            for (int32_t v = 0; v < kVoiceVariants[situation][set]; ++v)
                numbers.push_back(kVoiceBase[set] + 10 * situation + v);
    return numbers;
}

void Unit::MaybeShout(int32_t situation, int32_t chance, float earliest, float latest)
{
    if (kind == kUnitKindFortification || kind == kUnitKindAircraft)
        return;
    // The chance is a percentage: 0 never passes and 100 always does.
    if (RandomInt(100) >= chance)
        return;
    if (situation < 0 || situation >= kSituations)
        return;
    const int32_t set = VoiceSetOf(Nationality());
    int32_t number;
    // Four in ten of the cries for a man hit come from a range shared by all nationalities instead
    // of the unit's own voice set.
    if (situation == 3 && RandomInt(100) < 40) {
        number = 500 + RandomInt(11);
    } else {
        const int32_t variants = kVoiceVariants[situation][set];
        if (variants <= 0)
            return;
        number = kVoiceBase[set] + 10 * situation + RandomInt(variants);
    }
    // The two times are scaled by 40 into event delays and both ends can be drawn: 0.5 and 1.5
    // give a delay from 20 to 60. The latest time must not be below the earliest, or the draw has
    // no valid range.
    const int32_t first = TruncateToInt32(40.0f * earliest);
    const int32_t last = TruncateToInt32(40.0f * latest);
    const int32_t delay = first + RandomInt(last - first + 1);
    BattleEvent* event = NewUnitSoundEvent(*this, delay, 6);
    if (event == nullptr)
        return;
    event->sound.soundNumber = static_cast<int16_t>(number);
    // A man hit is heard only by a side that has identified the unit; other shouts need no more
    // than a contact. The event is recorded even if neither side qualifies.
    const int32_t needed = situation == 3 ? kSpotIdentified : kSpotContact;
    for (int32_t s = 0; s < 2; ++s)
        event->sound.audible[s] = SpotLevelForSide(kListeners[s], false) >= needed;
}
