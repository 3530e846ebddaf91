/*
 * Works out the numbers behind firing: small-arms firepower, reload times, shell flight,
 * penetration, blast and an overall value for a weapon. WeaponEffectivenessAtRange sits on top: it
 * combines WeaponFirepower with MaxPenetratedArmour, which tries plate after plate through
 * ResolvePenetration, which in turn takes the impact velocity from ProjectileFlight. Flights,
 * armour searches and weapon values are remembered, keyed by their arguments and the database
 * generation. Making an armour probe may advance the random generator, so remembered searches
 * replay those steps to keep the random sequence the same. One of the two setters must have
 * installed an armour rule, or the searches answer 0.
 */
#include "units/firing_formulas.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/float_bits.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/database_layout.h"
#include "game/game_database.h"
#include "units/unit_services.h"

namespace {

// The ranges at which the ten firepower values of a small arm apply. They must rise strictly: the
// interpolation divides by the gap between neighbours.
constexpr float kBandRange[10] = {40, 100, 175, 250, 375, 500, 650, 850, 1200, 1800};

// The search steps of MaxPenetratedArmour: enough to climb to an unlimited
// penetration (9999 mm at 50 mm a step) and settle, and a stop for a service
// that never gives a usable answer.
constexpr int32_t kArmourSearchSteps = 256;

// Each setter fills one of these and empties the other, so at most one is set; both empty means
// that no armour rule is installed.
FrontArmourService gFrontArmourService = nullptr;
ArmourProbeMaker gArmourProbeMaker = nullptr;
// Raised with every change of the armour rule.
uint64_t gArmourRuleGeneration = 0;

// A bare armour rule asked on a copy of the record: no vehicle, no draws.
class RecordProbe : public ArmourProbe {
public:
    // The record is copied because the search overwrites its front plate with trial values;
    // working on the reference itself would alter the shared table.
    RecordProbe(const VehicleType& reference, int32_t force, FrontArmourService rule)
        : record_(reference), force_(force), rule_(rule)
    {
    }
    VehicleType& Record() override { return record_; }
    FrontArmour FrontArmourAt(float range, float calibre, int32_t ammoKind) override
    {
        // Asks the rule about the record as it stands now, so changes made through Record() count
        // from the next question on.
        return rule_(record_, force_, range, calibre, ammoKind);
    }

private:
    VehicleType record_;
    int32_t force_;
    FrontArmourService rule_;
};

// The reference vehicle must exist even when an installed maker builds the probe, since the maker
// is handed its number. Null means that there is no reference or no rule, and MaxPenetratedArmour
// turns that into 0.
std::unique_ptr<ArmourProbe> MakeArmourProbe(int32_t force)
{
    const VehicleType* reference = FindVehicleType(dblayout::kReferenceVehicle);
    if (reference == nullptr)
        return nullptr;
    if (gArmourProbeMaker != nullptr)
        return gArmourProbeMaker(dblayout::kReferenceVehicle, force);
    if (gFrontArmourService != nullptr)
        return std::make_unique<RecordProbe>(*reference, force, gFrontArmourService);
    return nullptr;
}

// A search's answer depends on its arguments, the tables, the date (plate
// hardness follows it) and the rule installed (a new one forgets them all);
// the point values of a battle ask a few dozen questions, many times each.
struct ArmourSearch {
    bool germanTarget;
    float range;
    float slope;
    float calibre;
    int32_t ammoKind;
    int32_t weapon;
    int32_t date;
    uint32_t generation;
    float best = 0.0f;
    // The generator steps that making the probe took.
    uint64_t probeSteps = 0;

    // Compares the question alone: best and probeSteps are the answer. The armour rule is not
    // compared because installing another one empties the list. An argument added to the search
    // must be added here too, or answers to different questions would be mixed up.
    bool SameQuestion(const ArmourSearch& o) const
    {
        return germanTarget == o.germanTarget && SameBits(range, o.range) && SameBits(slope, o.slope) &&
               SameBits(calibre, o.calibre) && ammoKind == o.ammoKind && weapon == o.weapon && date == o.date &&
               generation == o.generation;
    }
};
// Bounds both the memory and the linear scan through the list; a full list is emptied as a whole.
constexpr size_t kRememberedSearches = 512;

// Reached through a function: the vehicle code installs its probe while
// the program's globals are being made.
std::vector<ArmourSearch>& ArmourSearches()
{
    static std::vector<ArmourSearch> searches;
    return searches;
}

// Library functions are evaluated wide and the result stored as a float.
float PowF(float x, float y) { return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y))); }
float SqrtF(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
float Log10F(float x) { return static_cast<float>(std::log10(static_cast<double>(x))); }

// The square root of an amount that only a damaged record makes negative.
float SqrtOrZero(float x) { return x > 0 ? SqrtF(x) : 0.0f; }

// Holds the value at the ends of the 16-bit range instead of wrapping: 40000 becomes 32767, where
// a plain narrowing would give -25536, a negative plate.
int16_t TruncToInt16(float v)
{
    int32_t i = TruncateToInt32(v);
    if (i < INT16_MIN)
        return INT16_MIN;
    if (i > INT16_MAX)
        return INT16_MAX;
    return static_cast<int16_t>(i);
}

// Guards the per-round arrays of WeaponType, which have places 0 to 4. It turns away kAmmoNone,
// which is 6.
bool ValidKind(int32_t k) { return k >= 0 && k < kAmmoKinds; }

// The range falloff of the game's formulas: 1 - 2.649 q + 2.991 q^2 - 1.34 q^3,
// worked out wide in this grouping and rounded once.
void FalloffWithRange(float* value, float distance, float range)
{
    // Written as a negation so that a NaN on either side gives 0. It also catches a range of 0 for
    // distances of 0 and up, before the division.
    if (!(distance < range)) {
        *value = 0;
        return;
    }
    // At half the range the factor is 1 - 1.3245 + 0.74775 - 0.1675, about 0.256. At the full
    // range it would be 0.002, so the cut to 0 above makes hardly any jump. Regrouping the terms
    // could change the last bit of the result.
    double g = static_cast<double>(distance / range);
    float f = static_cast<float>(g * (g * 2.991) + (1.0 - g * (g * (g * 1.34))) - g * 2.649);
    *value = *value * f;
}

}  // namespace

// Two straight lines that meet at x = 0.85, where both give 0.125; the second climbs steeply to 1
// at x = 1. The result is then reduced by the share y: x = 1 with y = 0.25 gives 0.75. Nothing is
// clamped, so x above 1 gives more than 1 when y is 0.
float KillProbabilityCurve(float x, float y)
{
    float c = x < 0.85f ? 0.0735294f * x + 0.0625f : 5.833334f * x - 4.833334f;
    return c * (1.0f - y);
}

// Falls in a straight line from 1 at distance 0 through 0.5 at 100 to 0 at 200. The negated test
// sends a NaN distance to 0 as well.
float ProximityFactor(float distance)
{
    if (!(distance < 200.0f))
        return 0.0f;
    return 1.0f - 0.005f * distance;
}

// Interpolates the stored firepower between the two bands around the range, then reduces it for
// movement. An unknown weapon, one out of reach and one that cannot fire on the move all answer 0.
float SmallArmsFirepowerAtRange(int32_t n, float range, int32_t moveState)
{
    const SmallArmsType* s = FindSmallArmsType(n);
    if (s == nullptr)
        return 0.0f;
    if (moveState != 0 && s->moveFireClass == 0)
        return 0.0f;
    // Written so that a NaN range counts as out of reach.
    if (!(range < static_cast<float>(s->maxRange)) || !(range < 1800.0f))
        return 0.0f;
    float f;
    if (range <= 40.0f) {
        // Up to 40 the first value applies unchanged; there is no lower band to interpolate from.
        f = s->firepower[0];
    } else {
        int32_t i = 1;
        // Ends inside the table because the range is known to be below 1800, its last entry.
        // Loosening that check would let the index run off the end.
        while (kBandRange[i] < range)
            ++i;
        // The nearer band weighs more. At 137.5, halfway between 100 and 175, both neighbours
        // count 37.5 / 75, one half; at exactly 100 the value is firepower[1] alone.
        f = ((range - kBandRange[i - 1]) * s->firepower[i] + (kBandRange[i] - range) * s->firepower[i - 1]) /
            (kBandRange[i] - kBandRange[i - 1]);
    }
    // State 2 costs more than state 1: class 1 drops to 0 against 0.4, class 2 to 0.5 against 0.7.
    // Class 0 has already answered 0 above, and other classes keep their full value.
    if (moveState == 2) {
        if (s->moveFireClass == 1)
            f = f * 0.0f;
        else if (s->moveFireClass == 2)
            f = f * 0.5f;
    } else if (moveState == 1) {
        if (s->moveFireClass == 1)
            f = f * 0.4f;
        else if (s->moveFireClass == 2)
            f = f * 0.7f;
    }
    return f;
}

// Takes a base time from the shell weight, then scales it by weapon, experience and class. The
// class comes from the caller and not from the record, so an unknown weapon number still gets a
// time, with its flags taken as 0.
float ReloadTime(int32_t weapon, int32_t weaponClass, float shellWeight, int32_t experience)
{
    const WeaponType* w = FindWeaponType(weapon);
    uint16_t flags = w != nullptr ? w->weaponFlags : 0;
    float t;
    if (weaponClass == kWeaponClassFlamethrower) {
        t = 5.0f;
    } else if (!(shellWeight <= 150.0f)) {
        // Holds for shells over 150 and for a NaN weight, which the negated test brings here too.
        t = 115.0f;
    } else {
        // The curve flattens as shells get heavier: a weight of 20 gives 2.831 + 6.232 - 0.219,
        // about 8.84. A mortar takes its 0.7 and skips the flag test, so the two factors are not
        // combined.
        t = 2.831f + 0.3116f * shellWeight - 0.0005464f * (shellWeight * shellWeight);
        if (weaponClass == kWeaponClassMortar)
            t = t * 0.7f;
        else if ((flags & 1) != 0)
            t = t * 1.7f;
    }
    float e = static_cast<float>(experience);
    // The factors are 1.3, 1.15, 1, 0.775 and 0.7 for experience 0 to 4; level 2 is the baseline
    // and matches neither branch.
    if (experience <= 1)
        t = t * (1.3f - 0.15f * e);
    else if (experience >= 3)
        t = t * (1.0f - 0.075f * e);
    if (weaponClass == kWeaponClassRapidFireGun)
        t = t * 0.6f;
    else if (weaponClass == kWeaponClassRocketLauncher)
        t = t * 1.6f;
    return t;
}

// Caps the armour for fire kinds 2, 3 and 8: at 80 against high explosive and at 300 against
// hollow charge. Armour of 120 counts as 80 there, while 60 stays 60. Other fire kinds and rounds
// leave the value alone.
void ClampEffectiveArmour(int32_t fireKind, int32_t ammoKind, float* armour)
{
    if (fireKind != 2 && fireKind != 3 && fireKind != 8)
        return;
    if (ammoKind == kAmmoHe && *armour > 80.0f)
        *armour = 80.0f;
    else if (ammoKind == kAmmoHeat && *armour > 300.0f)
        *armour = 300.0f;
}

// Grows with the casing, the part of the shell left after 1.6 times the explosive share is taken
// off. A shell of 10 with a share of 0.1 has a base of 8.4 and a value of about 66. A round the
// weapon does not have weighs 0 and so gives 0, which WeaponFirepower uses to move on to the next
// round.
float FragmentationValue(int32_t weapon, int32_t ammoKind)
{
    const WeaponType* w = FindWeaponType(weapon);
    if (w == nullptr || !ValidKind(ammoKind))
        return 0.0f;
    float base = (1.0f - 1.6f * w->explosiveShare) * w->shellWeight[ammoKind];
    // An explosive share at or above 0.625 leaves no casing to fragment: the
    // formula's own limit there is 0.
    if (!(base > 0.0f))
        return 0.0f;
    float f = PowF(base, 0.8f) * 12.0f;
    if (w->weaponClass == kWeaponClassRapidFireGun)
        f = f * 4.0f;
    if (w->barrels > 1)
        f = f * static_cast<float>(w->barrels);
    if (ammoKind == kAmmoAp)
        f = f * 0.3f;
    else if (ammoKind == kAmmoTungsten)
        f = f * 0.15f;
    else if (ammoKind == kAmmoHeat)
        f = f * 0.75f;
    return f;
}

// Grows with the weight of the explosive charge, share times shell weight: a charge of 1 gives 21
// for high explosive. WeaponFirepower uses the result as the distance at which the effect has
// faded to nothing.
float HeBlastValue(int32_t weapon, int32_t ammoKind)
{
    const WeaponType* w = FindWeaponType(weapon);
    if (w == nullptr || !ValidKind(ammoKind))
        return 0.0f;
    float b;
    if (ammoKind == kAmmoSmoke) {
        // Smoke goes by the whole shell weight and not by a charge. Multiplying and then dividing
        // by 1.8 cancels apart from rounding, so dropping the pair could change the last bit.
        b = PowF(w->shellWeight[kAmmoSmoke] > 0 ? w->shellWeight[kAmmoSmoke] : 0.0f, 0.45f) * 1.8f / 1.8f;
    } else {
        float charge = w->explosiveShare * w->shellWeight[ammoKind];
        // A negative charge is raised to 0 first, because a fractional power of a negative number
        // is NaN.
        b = PowF(charge > 0 ? charge : 0.0f, 0.3f) * 21.0f;
        if (ammoKind == kAmmoAp)
            b = b * 0.25f;
        else if (ammoKind == kAmmoTungsten)
            b = b * 0.1f;
        else if (ammoKind == kAmmoHeat)
            b = b * 0.75f;
    }
    if (w->weaponClass == kWeaponClassRapidFireGun)
        b = b * 1.5f;
    return b;
}

namespace {

// Walks the shell forward in steps of 0.01 s, slowing it by drag in each, until it has covered the
// range or 999 s have passed. Returns the flight time and, through outVelocity, the speed left at
// the end. An unknown weapon or round gives 0 for both.
float WorkOutProjectileFlight(int32_t weapon, int32_t ammoKind, float range, float* outVelocity)
{
    const WeaponType* w = FindWeaponType(weapon);
    if (w == nullptr || !ValidKind(ammoKind)) {
        if (outVelocity != nullptr)
            *outVelocity = 0.0f;
        return 0.0f;
    }
    float weight = w->shellWeight[ammoKind];
    if (weight == 0.0f)
        weight = 14.0f;
    float c = w->calibre;
    // A sub-calibre core flies with 0.571 of the bore, which leaves about a third of the frontal
    // area and so a third of the drag.
    if (ammoKind == kAmmoTungsten && w->subCalibreCore != 0)
        c = w->calibre * 0.571f;
    float drag = 4e-7f;
    if (ammoKind == kAmmoTungsten)
        drag = 4.6e-7f;
    else if (ammoKind == kAmmoAp && (w->apRoundKind == 0 || w->apRoundKind == 1))
        drag = 6.3e-7f;
    float k = drag * 0.01f * (c * c) / weight;
    float v = w->muzzleVelocity[ammoKind];
    // A shell without speed would never move; with 1 the loop still advances, and the time limit
    // ends it if the range is too far.
    if (!(v > 0.0f))
        v = 1.0f;
    float t = 0.0f;
    float s = 0.0f;
    // With the speed in metres per second, a step of 0.01 s covers v hundredths of a metre. The
    // distance is scaled by 100 so that v can be added as it is: without drag, 500 m at 500 m/s
    // takes 100 steps, or 1 s.
    float distance = 100.0f * range;
    while (t < 999.0f && s < distance) {
        t = t + 0.01f;
        s = s + v;
        v = v - k * (v * v);
    }
    if (outVelocity != nullptr)
        *outVelocity = v;
    return t;
}

// A flight by its question. The fire estimates ask the same weapon, round
// and range many times over (once per armour plate of a target), and the
// walk to the range takes a step per hundredth of a second. The answer
// follows from the question and the weapon's record alone.
struct FlightMemo {
    // Without the flag a blank entry would match a real question: weapon 0, round 0, range 0 at
    // generation 0.
    bool valid = false;
    int32_t weapon = 0;
    int32_t ammoKind = 0;
    uint32_t range = 0;  // the float's bits
    uint32_t generation = 0;
    float time = 0.0f;
    float velocity = 0.0f;
};
// Each question has exactly one place; a different one that falls on it overwrites what was there.
constexpr size_t kFlightMemos = 1024;
FlightMemo gFlightMemos[kFlightMemos];

}  // namespace

float ProjectileFlight(int32_t weapon, int32_t ammoKind, float range, float* outVelocity)
{
    // The range is compared by its bits, so even a NaN range finds its own entry again, which a
    // float comparison would deny.
    const uint32_t bits = std::bit_cast<uint32_t>(range);
    // Range, weapon and round are packed side by side and mixed by a multiplication. The index is
    // taken from the high bits of the product, where the lower input bits have had their effect.
    // Bits lost in packing do no harm, as the full values are compared below.
    const uint64_t h = (static_cast<uint64_t>(bits) << 32 | static_cast<uint32_t>(weapon) << 4 |
                        (static_cast<uint32_t>(ammoKind) & 0xf)) *
                       0x9e3779b97f4a7c15ull;
    FlightMemo& m = gFlightMemos[(h >> 40) % kFlightMemos];
    if (!m.valid || m.weapon != weapon || m.ammoKind != ammoKind || m.range != bits ||
        m.generation != gGameDatabaseGeneration) {
        // The velocity is worked out even when the caller passed no place for it, because the
        // entry may serve a later caller that wants it.
        float velocity = 0.0f;
        const float time = WorkOutProjectileFlight(weapon, ammoKind, range, &velocity);
        m = FlightMemo{true, weapon, ammoKind, bits, gGameDatabaseGeneration, time, velocity};
    }
    if (outVelocity != nullptr)
        *outVelocity = m.velocity;
    return m.time;
}

// Finds how much armour a round gets through, by weapon class and round. Guns and most rocket
// launchers use the velocity at the range; artillery, mortars and the aircraft rocket go by the
// explosive charge alone. Classes outside these branches, such as flamethrowers, get 0. With
// random false nothing is drawn and the same question gives the same answer, which the armour
// search relies on.
float ResolvePenetration(bool random, float range, int32_t weapon, int32_t ammoKind, uint8_t hardFaced,
                         int32_t hardness, float ratio, uint8_t* outShattered)
{
    bool shattered = false;
    float p = 0.0f;
    const WeaponType* w = FindWeaponType(weapon);
    if (ammoKind == kAmmoSmoke || ammoKind == kAmmoNone || !ValidKind(ammoKind) || w == nullptr) {
        p = 0.0f;
    } else if (weapon == dblayout::kWeaponGrenadeBundle || weapon == dblayout::kWeaponShapedCharge) {
        // Stands for unlimited penetration: these two charges get through at any range and with
        // any round that passed the check above.
        p = 9999.0f;
    } else if (w->weaponClass == kWeaponClassGun || w->weaponClass == kWeaponClassRapidFireGun ||
               (w->weaponClass == kWeaponClassRocketLauncher && weapon != dblayout::kWeaponAircraftRocket)) {
        // A hollow charge depends on neither range nor velocity. The spread runs from 0.85 up to
        // 1.15 of the stored value.
        if (ammoKind == kAmmoHeat) {
            // No hollow-charge round, no hollow-charge penetration.
            p = w->shellWeight[kAmmoHeat] > 0 ? w->heatPenetration : 0.0f;
            if (random)
                p = p * (0.85f + RandomFloat(0.3f));
        } else {
            float v;
            ProjectileFlight(weapon, ammoKind, range, &v);
            // The formula below works in feet per second and inches: 800 m/s becomes 2624, and
            // 76.2 mm becomes 3.
            v = v * 3.28f;
            float weight = w->shellWeight[ammoKind];
            float diameter = w->calibre;
            if (ammoKind == kAmmoTungsten)
                diameter = w->calibre * 0.571f;
            float g;
            if (ammoKind == kAmmoTungsten)
                g = w->subCalibreCore != 0 ? 22.4f : 21.4f;
            else
                g = (hardFaced == 0 && w->apRoundKind == 0) ? 21.6f : 19.6f;
            float d = diameter / 25.4f;
            // Without a diameter the formula has no finite value; a round
            // without one penetrates nothing.
            if (d > 0.0f) {
                // Hardness is held between 1 and 450, because it is a divisor and stands under a
                // square root below.
                float b = static_cast<float>(hardness < 450 ? hardness : 450);
                if (b < 1.0f)
                    b = 1.0f;
                float e = 531.1f - 160.0f * Log10F(d) - b;
                // Keeps e from reaching 0 or below, as 1240 is divided by it, and takes the
                // shortfall off the hardness instead. With a diameter of 5 inches and hardness
                // 450, e comes to about -30.7; it is raised to 10 and b drops by 40.7 to about
                // 409.3.
                if (e < 10.0f) {
                    b = b - (10.0f - e);
                    e = 10.0f;
                    if (b < 1.0f)
                        b = 1.0f;
                }
                float root = SqrtOrZero(weight * (v * v) / (b * 1632.0f * (d * d * d)));
                p = g * d * (root - (17.2f - 1240.0f / e) / SqrtF(b));
                if (!(p > 0.0f))
                    p = 0.0f;
            }
            if (ammoKind == kAmmoAp) {
                int32_t r = w->apRoundKind;
                // Round kinds 1, 3 and 4 shatter only at a ratio of at least 1.08 and 2000 feet
                // per second. Kind 3 then does so for certain, while 1 and 4 need a draw of 0.9 or
                // more and so do not shatter when random is false. The test on random comes first,
                // so no generator step is taken in that case.
                if (r == 1 || r == 3 || r == 4) {
                    if (ratio >= 1.08f && v >= 2000.0f) {
                        shattered = true;
                        if (r == 1 || r == 4)
                            shattered = random && RandomFraction() >= 0.9f;
                    }
                } else if (r == 0 || r == 2) {
                    // Kinds 0 and 2 shatter by fixed limits, lower ones against hard-faced plate:
                    // ratio 0.5 and 1475 feet per second, against 0.8 and 1620.
                    if (hardFaced != 0)
                        shattered = ratio >= 0.5f && v >= 1475.0f;
                    else
                        shattered = ratio >= 0.8f && v >= 1620.0f;
                }
                // Shattering reduces the penetration but does not cancel it: 100 mm becomes about
                // 74 for kinds 0 and 2 on hard-faced plate, 82 on other plate, and 88 for the
                // remaining kinds.
                if (shattered) {
                    if (r == 0 || r == 2)
                        p = p / (hardFaced != 0 ? 1.35f : 1.22f);
                    else
                        p = p / 1.14f;
                }
                if (random)
                    p = p * (0.95f + RandomFloat(0.1f));
            } else if (ammoKind == kAmmoHe) {
                // The exponent slides from 1.2 to 1.11 between 71.5 and 150 mm, and the sloping
                // part meets both ends almost exactly. The impact then adds to the effect of the
                // charge: a charge of 1 gives 13.8 before any impact is counted.
                float e = p < 71.5f ? 1.2f : (p > 150.0f ? 1.11f : 1.282f - 0.001147f * p);
                p = 13.8f * SqrtOrZero(w->explosiveShare * w->shellWeight[kAmmoHe]) + 0.205f * PowF(p, e);
                if (random)
                    p = p * (0.85f + RandomFloat(0.3f));
            } else if (ammoKind == kAmmoTungsten) {
                p = p * 1.04f;
                if (random)
                    p = p * (0.95f + RandomFloat(0.1f));
            }
        }
    } else if (w->weaponClass == kWeaponClassArtillery || w->weaponClass == 8 ||
               weapon == dblayout::kWeaponAircraftRocket) {
        // Takes the high-explosive charge whatever round was asked about, and the range plays no
        // part. A charge of 4 gives 19.5.
        p = 9.75f * SqrtOrZero(w->explosiveShare * w->shellWeight[kAmmoHe]);
        if (random)
            p = p * (0.85f + RandomFloat(0.3f));
    } else if (w->weaponClass == kWeaponClassMortar) {
        if (ammoKind == kAmmoHe) {
            p = 11.3f * SqrtOrZero(w->explosiveShare * w->shellWeight[kAmmoHe]);
            if (random)
                p = p * (0.85f + RandomFloat(0.3f));
        } else {
            p = 0.01f;
        }
    }
    // Written on all paths, so a caller that passes a place for it gets 0 whenever the round held
    // together or the question did not apply.
    if (outShattered != nullptr)
        *outShattered = shattered ? 1 : 0;
    return p;
}

// Maps item 1 or 2 to its weapon record and asks for its anti-armour round with random spread, so
// a call can take generator steps. The answer is held to at least 0.1, the same value that an
// unknown item gets without any draw.
float AntiTankItemPenetration(int32_t item, float range, uint8_t hardFaced, int32_t hardness, float ratio)
{
    int32_t weapon;
    if (item == 1)
        weapon = dblayout::kWeaponAntiTankItem1;
    else if (item == 2)
        weapon = dblayout::kWeaponAntiTankItem2;
    else
        return 0.1f;
    float p = ResolvePenetration(true, range, weapon, kAmmoAp, hardFaced, hardness, ratio, nullptr);
    return p < 0.1f ? 0.1f : p;
}

// Replaces whichever rule was installed. Both steps are needed to forget old answers: clearing
// drops the armour searches, which do not record their rule, while the raised generation outdates
// the weapon values, which carry it in their key.
void SetArmourProbeMaker(ArmourProbeMaker maker)
{
    ++gArmourRuleGeneration;
    gArmourProbeMaker = maker;
    gFrontArmourService = nullptr;
    ArmourSearches().clear();
}

// The counterpart for a bare rule: probes are then built here as a RecordProbe on a copy of the
// reference vehicle.
void SetFrontArmourService(FrontArmourService service)
{
    ++gArmourRuleGeneration;
    gFrontArmourService = service;
    gArmourProbeMaker = nullptr;
    ArmourSearches().clear();
}

// Drops the armour searches alone. The rule generation stays as it is, so remembered weapon values
// remain valid.
void ForgetPenetratedArmourSearches() { ArmourSearches().clear(); }

// Finds the thickest front plate at the given slope that the round still gets through, by trial on
// a probe vehicle of the target's side. Spread is switched off, so the answer depends on the
// question and the rule. Without a probe the answer is 0.
float MaxPenetratedArmour(bool germanTarget, float range, float slope, float calibre, int32_t ammoKind,
                          int32_t weapon)
{
    const int32_t force = germanTarget ? kForceGermanVehicle : kForceUsVehicle;
    const ArmourSearch question{germanTarget,
                                range,
                                slope,
                                calibre,
                                ammoKind,
                                weapon,
                                GetUnitServices().Date(),
                                gGameDatabaseGeneration};
    // A known answer skips making the probe yet takes the steps its making
    // took: they follow from the force, the tables and the date, all in the
    // question, and from the rule, whose change forgets every answer. Only
    // a probe that was made leaves an answer.
    std::vector<ArmourSearch>& searches = ArmourSearches();
    for (const ArmourSearch& known : searches) {
        if (known.SameQuestion(question)) {
            ReplayRandomSteps(known.probeSteps);
            return known.best;
        }
    }
    // The count is read directly before and after the probe is made. Moving other drawing work
    // between the two readings would have it replayed with each remembered answer.
    const uint64_t stepsBefore = RandomStepCount();
    std::unique_ptr<ArmourProbe> probe = MakeArmourProbe(force);
    // Nothing is remembered here, so a call after a rule has been installed starts a proper
    // search.
    if (probe == nullptr)
        return 0.0f;
    const uint64_t probeSteps = RandomStepCount() - stepsBefore;

    // The probe's front plate of the upper hull set to the slope.
    VehicleType& target = probe->Record();
    target.plateSlope[0][1] = TruncToInt16(slope);
    float step = 50.0f;
    float thickness = 0.0f;
    float best = 0.0f;
    // Bare air counts as pierced, so a first plate of 50 that holds already turns the search back.
    bool last = true;
    // The step turns round and shrinks to 0.4 at each change between pierced and held: 50, -20, 8,
    // -3.2, 1.28, -0.512, 0.2048, -0.08. If 165 mm is the limit, the search tries 50, 100, 150,
    // 200, 180, 160, 168 and so on. It stops on a backward step of half a millimetre or less; a
    // forward step, however small, goes on until a plate holds.
    for (int32_t i = 0; i < kArmourSearchSteps && (step > 0.0f || step < -0.5f); ++i) {
        thickness = thickness + step;
        target.plateThickness[0][1] = TruncToInt16(thickness);
        FrontArmour a = probe->FrontArmourAt(range, calibre, ammoKind);
        float p = ResolvePenetration(false, range, weapon, ammoKind, a.hardFaced, a.hardness, a.ratio, nullptr);
        bool penetrated = p >= a.armour;
        // The search swings to and fro across the limit, so its last plate need not be the
        // thickest one pierced.
        if (penetrated && thickness > best)
            best = thickness;
        if (penetrated != last) {
            step = step * -0.4f;
            last = penetrated;
        }
    }
    // Emptied before the new answer is added, so the list does not grow beyond its limit.
    if (searches.size() >= kRememberedSearches)
        searches.clear();
    ArmourSearch answer = question;
    answer.best = best;
    answer.probeSteps = probeSteps;
    searches.push_back(answer);
    return best;
}

// Adjusts a stored code to the current date, a YYMM number. Nationality 1 gets nothing up to 4408,
// whatever the code. From 4501 on, German codes drop by one and others rise by one up to 4: code 2
// becomes 1 or 3. Code 0 stays 0, so a weapon without such rounds does not gain any.
int32_t TungstenAvailability(int32_t code, bool german, int32_t nationality)
{
    int32_t date = GetUnitServices().Date();
    if (nationality == 1 && date <= 4408)
        return 0;
    // The code comes from the database: a damaged one (negative, or far out
    // of range) must not overflow the step.
    if (code != 0 && date >= 4501) {
        if (german)
            return code > 0 ? code - 1 : code;
        return code < 3 ? code + 1 : 4;
    }
    return code;
}

// Rates the effect against soft targets from the fragmentation of the best suited round, weakened
// over a distance that depends on calibre. Unknown weapons and sniper rifles give 0.
int32_t WeaponFirepower(int32_t weapon, bool artillery)
{
    const WeaponType* w = FindWeaponType(weapon);
    if (w == nullptr || w->weaponClass == kWeaponClassSniperRifle)
        return 0;
    float v;
    if (w->weaponClass == kWeaponClassFlamethrower) {
        v = w->calibre * 200.0f;
    } else {
        int32_t kind = kAmmoHe;
        v = 0.0f;
        // What the first mix leaves after armour-piercing and smoke is high explosive. At 100
        // percent or more nothing is left, so that round is not considered.
        if (w->mixes[0].apPercent + w->mixes[0].smokePercent < 100)
            v = FragmentationValue(weapon, kAmmoHe);
        // A value of 0 means that the weapon has no such round, so hollow charge and then
        // armour-piercing are tried. The kind is kept in step because the blast below must come
        // from the same round.
        if (v == 0.0f) {
            kind = kAmmoHeat;
            v = FragmentationValue(weapon, kAmmoHeat);
            if (v == 0.0f) {
                kind = kAmmoAp;
                v = FragmentationValue(weapon, kAmmoAp);
            }
        }
        if (v == 0.0f)
            return 0;
        float b = HeBlastValue(weapon, kind);
        float g;
        // The distance grows with calibre up to a cap: 75 mm gives about 4.7, while 105 mm gives
        // 6.2 and is held at 5.5. Artillery asked about without the artillery flag starts at 3
        // with a cap of 8, so its value fades more.
        if (w->weaponClass == kWeaponClassArtillery && !artillery) {
            g = 3.0f + 0.04947f * w->calibre;
            if (g > 8.0f)
                g = 8.0f;
        } else {
            g = 1.0f + 0.04947f * w->calibre;
            if (g > 5.5f)
                g = 5.5f;
        }
        // The blast value serves as the reach here: if it is no larger than the distance, the
        // firepower drops to 0.
        FalloffWithRange(&v, g, b);
        v = v * 0.75f;
    }
    // Adding a half and rounding down gives the nearest whole number, with halves going up: 12.5
    // becomes 13.
    return TruncateToInt32(std::floor(static_cast<double>(v) + 0.5));
}

namespace {

// A weapon's value follows from its arguments, the tables, the date and the
// armour rule; the penetration searches it asks take the generator steps of
// their probes, which follow from the same.
struct EffectivenessKey {
    int32_t weapon = 0;
    uint32_t roundsPerMinute = 0;  // the float's bits
    int32_t load = 0;
    int32_t mix = 0;
    bool german = false;
    int32_t nationality = 0;
    int32_t date = 0;
    uint32_t generation = 0;
    // Part of the key because installing a rule does not empty these memos; the changed number
    // alone makes old entries miss.
    uint64_t rule = 0;
    bool operator==(const EffectivenessKey&) const = default;
};
constexpr size_t kEffectivenessMemos = 64;
RandomStepsMemo<EffectivenessKey, float> gEffectivenessMemos[kEffectivenessMemos];

float WorkOutWeaponEffectiveness(int32_t weapon, float roundsPerMinute, int32_t load, int32_t mix, bool german,
                                 int32_t nationality);

}  // namespace

float WeaponEffectivenessAtRange(int32_t weapon, float roundsPerMinute, int32_t load, int32_t mix, bool german,
                                 int32_t nationality)
{
    const EffectivenessKey key{weapon, std::bit_cast<uint32_t>(roundsPerMinute), load, mix, german, nationality,
                               GetUnitServices().Date(), gGameDatabaseGeneration, gArmourRuleGeneration};
    // Weapon numbers 64 apart share a place, such as 5 and 69. The cast to unsigned keeps the
    // index in range for a negative number.
    return gEffectivenessMemos[static_cast<uint32_t>(weapon) % kEffectivenessMemos].Get(key, [&] {
        return WorkOutWeaponEffectiveness(weapon, roundsPerMinute, load, mix, german, nationality);
    });
}

namespace {

// Builds one value from two parts, soft for firepower and armour for penetration, and scales it by
// 110. Flamethrowers and sniper rifles have fixed values, and artillery is rated by load and
// firepower alone, so these three return before any armour search.
float WorkOutWeaponEffectiveness(int32_t weapon, float roundsPerMinute, int32_t load, int32_t mix, bool german,
                                 int32_t nationality)
{
    const WeaponType* w = FindWeaponType(weapon);
    if (w == nullptr)
        return 0.0f;
    const int32_t cls = w->weaponClass;
    if (cls == kWeaponClassFlamethrower)
        return 0.3f * 110.0f;
    if (cls == kWeaponClassSniperRifle)
        return 0.15f * 110.0f;
    if (cls == kWeaponClassArtillery) {
        float v = static_cast<float>(load) * static_cast<float>(WeaponFirepower(weapon, false)) / 3225.0f;
        // Aiming class 2 is the baseline, 0 costs a quarter and the rest an eighth. Fire class 3
        // then costs 40 percent and class 1 gains 30.
        if (w->aimingClass == 0)
            v = v * 0.75f;
        else if (w->aimingClass != 2)
            v = v * 0.875f;
        if (w->fireClass == 3)
            v = v * 0.6f;
        else if (w->fireClass == 1)
            v = v * 1.3f;
        return v * 110.0f;
    }
    // No rate of fire: both parts fall to their limit of 0.
    if (!(roundsPerMinute > 0.0f))
        return 0.0f;
    const float rate = PowF(roundsPerMinute, 0.75f);
    const bool rocketLike = cls == kWeaponClassRocketLauncher || (w->weaponFlags & 0x40) != 0;
    // Weighs the ammunition load against the rate of fire. At 16 rounds a minute the rate is 8, so
    // a load of 60 gives q of about 25 and an endurance near 0.5. The curve reaches almost exactly
    // 1 at q = 100, where it is cut off, so more ammunition brings no further gain.
    float q = 3.34f * static_cast<float>(load > 0 ? load : 0) / rate;
    float endurance = 1.0f;
    if (q < 100.0f)
        endurance = -6.9951e-5f * (q * q) + 0.01545f * q + 0.15419f;

    float soft = 0.0f;
    // A weapon with flag 2 has no soft part before date 4409; its value then rests on armour
    // alone.
    if ((w->weaponFlags & 2) == 0 || GetUnitServices().Date() >= 4409) {
        float f = static_cast<float>(WeaponFirepower(weapon, false));
        // Lifts weak weapons a little, 0 to 4 and 25 to 27, and joins the unchanged values at 50
        // without a step.
        if (f < 50.0f)
            f = 0.92f * f + 4.0f;
        soft = f * rate / 257.0f * endurance;
        if (cls == kWeaponClassMortar)
            soft = soft * 0.85f;
        if (cls != kWeaponClassMortar && !rocketLike) {
            // The first round with a muzzle velocity decides, in the order high explosive, hollow
            // charge, armour-piercing. At 800 m/s the factor is about 1.
            for (int32_t k : {kAmmoHe, kAmmoHeat, kAmmoAp}) {
                if (w->muzzleVelocity[k] != 0.0f) {
                    soft = soft * (0.265f * PowF(w->muzzleVelocity[k], 0.2f));
                    break;
                }
            }
        }
    }

    float armour;
    if (cls == kWeaponClassMortar) {
        armour = 0.15f;
    } else {
        // A mix number outside 0 to 2 gives an empty mix, whose armour-piercing share of 0 leads
        // to the high-explosive search below.
        AmmunitionMix m = mix >= 0 && mix < 3 ? w->mixes[mix] : AmmunitionMix{};
        // The target belongs to the other side, so a German weapon is measured against a US
        // vehicle.
        const bool target = !german;
        float p;
        if (m.apPercent > 0 && w->apRoundKind != 5) {
            p = MaxPenetratedArmour(target, 1000.0f, 35.0f, w->calibre, kAmmoAp, weapon);
            int32_t t = TungstenAvailability(m.tungstenCode, german, nationality);
            if (t > 0) {
                static constexpr float kShare[4] = {0.03f, 0.07f, 0.19f, 0.3f};
                // Codes 1 to 4 pick a share of 3, 7, 19 or 30 percent, and higher codes stay at
                // 30. With code 2, 100 mm for the normal round and 150 mm for tungsten blend to
                // 103.5.
                float share = kShare[t < 4 ? t - 1 : 3];
                float p2 = MaxPenetratedArmour(target, 1000.0f, 35.0f, w->calibre, kAmmoTungsten, weapon);
                p = share * p2 + (1.0f - share) * p;
            }
        } else if (m.apPercent > 0) {
            float heat = MaxPenetratedArmour(target, 1000.0f, 35.0f, w->calibre, kAmmoHeat, weapon);
            if (w->shellWeight[kAmmoHe] > 0.0f && !rocketLike) {
                // The weight of the hollow charge rises three times as fast as its share of the
                // load: 20 percent counts as 0.6, and from 34 percent on it counts in full.
                float u = 0.03f * static_cast<float>(m.apPercent);
                if (u > 1.0f)
                    u = 1.0f;
                float he = MaxPenetratedArmour(target, 1000.0f, 35.0f, w->calibre, kAmmoHe, weapon);
                p = (1.0f - u) * he + u * heat;
            } else {
                p = heat;
            }
        } else {
            p = MaxPenetratedArmour(target, 1000.0f, 35.0f, w->calibre, kAmmoHe, weapon);
        }
        armour = PowF(p, 1.1f) / 165.0f * PowF(roundsPerMinute, 0.25f) * 0.647f;
        if (!rocketLike) {
            float v = 0.0f;
            // Armour-piercing comes first here, unlike in the soft part. The factor passes 1 at
            // about 772 m/s; a weapon without any velocity ends with an armour part of 0.
            for (int32_t k : {kAmmoAp, kAmmoHeat, kAmmoHe, kAmmoTungsten}) {
                if (w->muzzleVelocity[k] != 0.0f) {
                    v = w->muzzleVelocity[k];
                    break;
                }
            }
            armour = armour * (0.036f * SqrtOrZero(v));
        }
    }
    // The square root softens the penalty for a small load: an endurance of 0.25 halves the armour
    // part but quarters the soft one.
    armour = armour * SqrtF(endurance);

    float high = soft > armour ? soft : armour;
    float low = soft > armour ? armour : soft;
    // The stronger part dominates, so a specialised weapon is not dragged down by its weak side:
    // parts of 2 and 1 give 1.7. Rocket-like weapons average the two and get 1.5.
    float value = rocketLike ? 0.5f * high + 0.5f * low : 0.7f * high + 0.3f * low;
    // Short reach costs value: a maximum range of 400 leaves about 0.61. The factor comes to 1 at
    // 1500, so the limit brings no jump.
    if (w->maxRange < 1500.0f)
        value = value * (0.2f + 0.02066f * SqrtOrZero(w->maxRange));
    return value * 110.0f;
}

}  // namespace

// Answers 2 when a + c is a multiple of b, 1 on the count after that if b is at least 3, and 0
// otherwise. With b = 5, sums of 10, 11 and 12 give 2, 1 and 0. The test for b also keeps the
// remainder from dividing by zero.
int32_t CyclePhase(int32_t a, int32_t b, int32_t c)
{
    if (b <= 0 || GetUnitServices().EditorOpen())
        return 0;
    int32_t r = (a + c) % b;
    if (r == 0)
        return 2;
    if (r == 1 && b >= 3)
        return 1;
    return 0;
}

// Leadership sets the base and experience scales it: 0 and 0 give 40, while 2 and 2 give 100 at a
// factor of 1.
float CommandRadius(int32_t leadership, int32_t experience)
{
    return (50.0f + 25.0f * static_cast<float>(leadership)) * (0.8f + 0.1f * static_cast<float>(experience));
}

// Ids below 25 are class 0, 25 to 28 class 1 and the rest class 2, so the result fits the three
// places of VehicleType::mgAmmunitionLoad.
int32_t MachineGunClass(int32_t id)
{
    if (id < 25)
        return 0;
    if (id <= 28)
        return 1;
    return 2;
}

// Rises from 1 at 45 degrees through 2 at 90 to 3 at 135 and stays level beyond both ends. The
// angle is expected without a sign: a negative one counts as head-on.
float FlankExposureFactor(float angle)
{
    float f;
    if (!(angle > 45.0f))
        f = 1.0f;  // also a NaN angle: seen head-on
    else if (angle >= 135.0f)
        f = 3.0f;
    else
        f = angle / 45.0f;
    // Light condition 2 doubles the part above 1: a factor of 2 becomes 3 and 3 becomes 5, while
    // head-on stays at 1.
    if (GetUnitServices().LightCondition() == 2)
        f = 2.0f * f - 1.0f;
    return f;
}

// Season 3 raises the factor for the first two groups of terrain, from 0.25 to 0.7 and from 0.1 to
// 0.4; the other groups are the same all year. Terrain not listed gives 1.
float AirConcealmentOfTerrain(int32_t terrainType, int32_t season)
{
    switch (terrainType) {
    case 2:
    case 6:
    case 13:
    case 21:
        return season == 3 ? 0.7f : 0.25f;
    case 3:
    case 7:
    case 14:
    case 22:
        return season == 3 ? 0.4f : 0.1f;
    case 15:
    case 23:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
        return 0.1f;
    case 12:
    case 16:
    case 18:
    case 19:
    case 28:
    case 30:
        return 0.8f;
    case 17:
        return 0.7f;
    default:
        return 1.0f;
    }
}

// Looks up the terrain under the point and the current season, so the answer for one point can
// change during a year.
float AirConcealmentFactor(float x, float y)
{
    UnitServices& services = GetUnitServices();
    return AirConcealmentOfTerrain(services.TerrainTypeAt(x, y), services.Season());
}
