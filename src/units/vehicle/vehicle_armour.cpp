/*
 * Works out how much armour a shot has to beat on a vehicle, and how the vehicle is struck and
 * sheltered. EffectiveArmourAtHit gathers bearing, elevation and type records into a PlateHit, and
 * ArmourBehindPlate turns that into an effective thickness by applying quality, obliquity and
 * spaced plates in that order. Facing, part struck and hull-down state are separate queries on
 * Vehicle. Random draws vary many of these results, and the deterministic flag replaces the draws
 * in the armour path with fixed values. The probe class uses that flag to ask the same armour code
 * about a throwaway vehicle, and its maker is registered during static initialisation.
 */
#include <cmath>
#include <memory>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/force_codes.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"
#include "units/vehicle/vehicle_armour.h"

namespace {

// Degrees per radian: dividing by it converts for std::cos, multiplying converts the result of
// std::acos back.
constexpr double kDegrees = 57.29577951308232;
// This type index takes the first hardness table only when the side is not German; otherwise it
// goes on to the date-dependent tables.
constexpr int32_t kReferenceTarget = 226;
// A rounded front meets the shot at one of these slopes at least.
constexpr int32_t kRoundedFrontEntries = 11;
// One entry is drawn at random, and it counts only when steeper than the plate's own slope, so the
// zeros leave the plate as it is.
constexpr float kRoundedFrontSlopes[kRoundedFrontEntries] = {30, 0, 0, 10, 5, 0, 5, 15, 30, 55, 75};
// A grazing hit on the line-of-sight law.
constexpr float kMaxLineOfSightFactor = 1000.0f;
constexpr float kMaxObliquity = 90.0f;

// Side cover of spaced plates by kind (index 0 unused): location 1, 2.
constexpr int32_t kSpacedKinds = 8;
constexpr float kSpacedSideCover[kSpacedKinds][2] = {
    {0.0f, 0.0f},    // 0 none
    {1.0f, 0.67f},   // 1
    {0.0f, 0.0f},    // 2
    {0.0f, 0.85f},   // 3
    {0.3f, 0.67f},   // 4
    {0.0f, 0.33f},   // 5
    {0.9f, 0.67f},   // 6
    {0.0f, 0.4f},    // 7
};

float SpacedSideCover(int32_t kind, int32_t location)
{
    // Anything outside the table counts as no cover, which also keeps the lookup below inside its
    // bounds.
    if (kind < 0 || kind >= kSpacedKinds || location < 1 || location > 2)
        return 0.0f;
    return kSpacedSideCover[kind][location - 1];
}

// Plate hardness by the raw thickness: the first row whose limit is not
// passed applies. `below` rows compare with <, the others with <=.
struct HardnessRow {
    int32_t limit;  // mm; the last row of a range has no limit
    int32_t base;
    int32_t spread;
};
// Larger than any real thickness, so the last row of each table catches whatever the earlier rows
// let through.
constexpr int32_t kNoLimit = 1 << 30;
constexpr HardnessRow kAmericanFrench[] = {
    {20, 320, 71}, {30, 310, 41}, {43, 280, 41}, {57, 260, 31}, {70, 240, 36}, {128, 240, 21}, {kNoLimit, 220, 0},
};
constexpr HardnessRow kBritish[] = {{30, 342, 47}, {80, 262, 60}, {120, 255, 48}, {kNoLimit, 241, 45}};
constexpr HardnessRow kGermanEarly[] = {
    {15, 441, 60}, {30, 309, 45}, {50, 279, 45}, {80, 250, 45}, {kNoLimit, 221, 45},
};
constexpr HardnessRow kGermanLate[] = {{45, 235, 45}, {120, 221, 45}, {kNoLimit, 191, 45}};
constexpr int32_t kLastGermanEarlyDate = 4501;

// Rows must be in ascending order of limit, since the first match wins. At exactly 30 mm, a table
// read with `below` skips its 30 row, while the others accept it.
template <size_t N>
HardnessRow PickRow(const HardnessRow (&rows)[N], int32_t thickness, bool below)
{
    for (const HardnessRow& row : rows)
        if (below ? thickness < row.limit : thickness <= row.limit)
            return row;
    return rows[N - 1];
}

// Estimates hardness when the record stores none. The table follows from the type index, and
// outside the first two index ranges from the game date. A 45 mm plate of type 70 picks the {80,
// 262, 60} row, which gives 262 + 30 = 292 when deterministic.
int32_t PlateHardness(const PlateHit& hit, int32_t rawThickness, bool deterministic)
{
    if (hit.casemate)
        return 220;
    const int32_t type = hit.ownTypeIndex;
    HardnessRow row;
    if ((type >= 0 && type <= 61) || (type == kReferenceTarget && hit.sideByteZero)) {
        row = PickRow(kAmericanFrench, rawThickness, true);
        // Only the base is reduced; the spread added below keeps its full width.
        if (hit.applicable->armourQuality != 0)
            row.base = TruncateToInt32(static_cast<float>(row.base) * 0.9f);
    } else if (type >= 62 && type <= 131) {
        row = PickRow(kBritish, rawThickness, false);
    } else if (GetUnitServices().Date() <= kLastGermanEarlyDate) {
        row = PickRow(kGermanEarly, rawThickness, false);
    } else {
        row = PickRow(kGermanLate, rawThickness, false);
    }
    // A row without spread returns early, so RandomInt is not called with zero.
    if (row.spread == 0)
        return row.base;
    return deterministic ? row.base + row.spread / 2 : row.base + RandomInt(row.spread);
}

float QualityFactor(int32_t quality)
{
    switch (quality) {
    case 1:
        return 0.95f;
    case 2:
        return 0.90f;
    case 3:
        return 0.85f;
    default:
        return 1.0f;
    }
}

// The shot has to cross a spaced plate before the main one.
float SpacedPlateEffect(float T, float q, float h, float m, int32_t ammoKind)
{
    // Against HEAT the main plate's thickness is divided by d, which shrinks as the gap term g
    // grows. The pieces meet at g = 1 (0.68), g = 2 (0.38) and g = 4 (0.08), so there is no jump
    // between them. With T = 50, h = 0 and m = 1.25, d is 0.605 and the result about 87.6. With m
    // = 0 only the flat 5 is added.
    if (ammoKind == kAmmoHeat) {
        const float g = (1.0f + h / 100.0f) * m;
        float d;
        if (g < 1.0f)
            d = 1.0f - 0.32f * g;
        else if (g < 2.0f)
            d = 0.98f - 0.3f * g;
        else if (g < 4.0f)
            d = 0.68f - 0.15f * g;
        else
            d = 0.08f;
        return T / d + 5.0f;
    }
    if (ammoKind == kAmmoHe)
        return 2.0f * T;
    // Other ammunition just gains a thin extra plate, 3 times the obliquity factor already applied
    // to the main one.
    return T + 3.0f * q;
}

float CosDegrees(float a) { return static_cast<float>(std::cos(static_cast<double>(a) / kDegrees)); }

// The thickest-plate search's target: a vehicle made for the question alone
// (never in a unit list), reading its own copy of the type record.
class VehicleArmourProbe : public ArmourProbe {
public:
    // The vehicle keeps a pointer to record_, so a probe must not be copied or moved: the copy's
    // vehicle would still point into the old object. The override is set before InitFromType so
    // that it is in place during initialisation.
    VehicleArmourProbe(const VehicleType& reference, int32_t typeIndex, int32_t force) : record_(reference)
    {
        vehicle_.typeOverride = &record_;
        vehicle_.InitFromType(typeIndex, force, 2, 0.0f, 0.0f, 0.0f);
    }
    // Hands out the probe's private copy for editing; the shared type record it was copied from
    // stays unchanged.
    VehicleType& Record() override { return record_; }
    // The upper front plate met straight on, nothing drawn.
    FrontArmour FrontArmourAt(float range, float calibre, int32_t ammoKind) override
    {
        // The range is passed as the x of the shooter with y at 0. Height plays no part because
        // useElevation is false, and the last argument switches off the random draws, so equal
        // questions get equal answers.
        FrontArmour a;
        float ratio = 0.0f;
        a.armour = vehicle_.EffectiveArmourAtHit(range, 0.0f, 0.0f, false, kHitUpperHull, kFacingFront, true, calibre,
                                                 kWeaponClassGun, ammoKind, 0,
                                                 PlateOutputs{&a.hardFaced, &a.hardness, &ratio, nullptr}, true);
        a.ratio = ratio;
        return a;
    }

private:
    VehicleType record_;
    Vehicle vehicle_;
};

std::unique_ptr<ArmourProbe> MakeVehicleArmourProbe(int32_t typeIndex, int32_t force)
{
    // An index without a record yields a null probe, which the caller has to check for.
    const VehicleType* reference = FindVehicleType(typeIndex);
    if (reference == nullptr)
        return nullptr;
    return std::make_unique<VehicleArmourProbe>(*reference, typeIndex, force);
}

}  // namespace

// Returns the multiplier that a plate's thickness gets from the angle of impact, where 0 degrees
// is square on. One of three laws applies: plain line of sight, a fixed polynomial, or a curve
// that depends on ratio, the plate's thickness divided by the calibre.
float ArmourObliquityFactor(float calibre, float angle, float ratio, bool losOnly, int32_t ammoKind)
{
    float a = angle;
    // Written as a negated comparison so that NaN also becomes 0, not just negative angles.
    if (!(a >= 0.0f))
        a = 0.0f;
    if (a > kMaxObliquity)
        a = kMaxObliquity;
    float f;
    if (losOnly) {
        const float c = CosDegrees(a);
        // The cosine nears zero at 90 degrees, so the factor is held at 1000 instead of running
        // off to infinity.
        f = c > 1.0f / kMaxLineOfSightFactor ? 1.0f / c : kMaxLineOfSightFactor;
    } else if (calibre <= 0.0f || ratio > 2.5f || ammoKind == kAmmoTungsten) {
        // Coefficients run from the constant term up to the sixth power of the angle in degrees.
        // At 60 degrees the sum is about 4.48, against 2 for plain line of sight. Each term is
        // rounded to float before it is added, so regrouping the sum can change the last digits.
        constexpr double kTerms[7] = {1.00033024,      -0.00286826761, 0.00195039487, -0.00016748968,
                                      6.57019485e-6,   -1.07523485e-7, 6.70290105e-10};
        const double x = a;
        double power = 1.0;
        f = 0.0f;
        for (double coefficient : kTerms) {
            f = f + static_cast<float>(coefficient * power);
            power = power * x;
        }
    } else {
        // A is the factor at 45 degrees and B the factor at 60; the branches below interpolate
        // between them. For ratio 1 they are about 1.79 and 2.74.
        const float A = 1.3657f + 0.52762f * ratio - 0.099048f * ratio * ratio;
        const float B = 0.87f * (1.9521f + 1.4781f * ratio - 0.2781f * ratio * ratio);
        // The cubic ends near 1.25 at 30 degrees, which is where the next branch starts, so the
        // curve has almost no step there. At 52.5 degrees and ratio 1 the factor is halfway
        // between A and B, about 2.27.
        if (a <= 30.0f) {
            f = 0.99857f + 0.0048333f * a - 8.5714e-5f * a * a + 6.6667e-6f * a * a * a;
        } else if (a <= 45.0f) {
            const float t = (a - 30.0f) / 15.0f;
            f = 1.25f * (1.0f - t) + A * t;
        } else if (a <= 60.0f) {
            const float t = (a - 45.0f) / 15.0f;
            f = A * (1.0f - t) + B * t;
        } else if (a <= 65.0f) {
            f = B + 0.55f * (a - 60.0f) / 5.0f;
        } else {
            // Grows by 0.95 for every 5 degrees, reaching B + 5.3 at 90.
            f = B + 0.55f + 0.95f * (a - 65.0f) / 5.0f;
        }
    }
    // A slanted plate never counts for less than its own thickness; this also lifts the cubic's
    // 0.99857 at 0 degrees.
    return f < 1.0f ? 1.0f : f;
}

// Roof hits skip quality, slope and spaced plates and use the raw thickness, but still pass
// through the hardness and casemate steps at the end. Every pointer in `out` may be null. The
// order matters: the ratio is taken after quality but before slope, and the spaced plate works on
// the already sloped thickness.
float ArmourBehindPlate(const PlateHit& hit, int32_t location, int32_t facing, bool applySlope, float calibre,
                        int32_t fireKind, int32_t ammoKind, const PlateOutputs& out, bool deterministic)
{
    const VehicleType& t = *hit.applicable;
    if (out.hardFaced != nullptr)
        *out.hardFaced = 0;
    float q = 1.0f;
    float T;
    int32_t rawThickness;
    int32_t H = 0;
    if (location == kHitRoofFirst || location == kHitRoofSecond) {
        rawThickness = t.roofArmour[location == kHitRoofFirst ? 0 : 1];
        T = static_cast<float>(rawThickness);
        if (out.ratio != nullptr)
            *out.ratio = 0.0f;
    } else {
        // Out-of-range values fall back to index 0, so the plate arrays are not read past their
        // ends.
        const int32_t f = facing >= 0 && facing < 3 ? facing : 0;
        const int32_t l = location >= 0 && location < 3 ? location : 0;
        rawThickness = t.plateThickness[f][l];
        T = static_cast<float>(rawThickness);
        // The turret's front plate is cast or rolled to standard whatever
        // the rest of the vehicle is made of.
        if (!(f == kFacingFront && l == kHitTurret))
            T = T * QualityFactor(t.armourQuality);
        // A calibre of zero or less gives ratio 0 and avoids the division; ArmourObliquityFactor
        // then chooses its polynomial unless line of sight applies.
        const float ratio = calibre > 0.0f ? T / calibre : 0.0f;
        if (out.ratio != nullptr)
            *out.ratio = ratio;
        if (t.hasPlateHardness != 0) {
            // The sign carries a flag: -400 means hardness 400 and hard-faced. A stored 0 leaves H
            // at 0, which makes the end of the function fall back to the tables.
            const int32_t stored = t.plateHardness[f][l];
            H = stored < 0 ? -stored : stored;
            if (out.hardFaced != nullptr)
                *out.hardFaced = stored < 0 ? 1 : 0;
        }
        float h = 0.0f;
        if (applySlope) {
            float s = static_cast<float>(t.plateSlope[f][l]);
            // Turns the bearing into the angle off the struck face's own normal. A shot from
            // bearing 60 is 60 degrees off the front but 30 off the side.
            h = hit.bearing;
            if (f == kFacingSide)
                h = std::fabs(90.0f - hit.bearing);
            else if (f == kFacingRear)
                h = 180.0f - hit.bearing;
            if (hit.useElevation) {
                // The lower hull takes the elevation with opposite sign. With a slope of 30 and an
                // elevation of 10, the upper hull is met at 20 degrees and the lower at 40.
                const float e = l == kHitLowerHull ? -hit.elevation : hit.elevation;
                s = std::fabs(s - e);
            }
            // Only the turret front of turreted vehicles, or the upper hull front of the others,
            // can take a rounded slope, with chances of 80 and 25 in 100. Deterministic calls skip
            // this and keep the recorded slope.
            if (!deterministic && t.roundedFront != 0 && f == kFacingFront) {
                bool rounded = false;
                if (hit.hasTurret)
                    rounded = l == kHitTurret && RandomInt(100) < 80;
                else
                    rounded = l == kHitUpperHull && RandomInt(100) < 25;
                if (rounded) {
                    const float r = kRoundedFrontSlopes[RandomInt(kRoundedFrontEntries)];
                    if (r > s)
                        s = r;
                }
            }
            // Past 90 degrees the shot would meet the plate from behind its
            // face: it meets it grazing instead.
            const double product = static_cast<double>(CosDegrees(h)) * static_cast<double>(CosDegrees(s));
            // Combines horizontal and vertical angles into one: 30 and 40 degrees give a cosine of
            // about 0.663, hence about 48.4 degrees. The product is clamped because rounding just
            // past 1 would make acos return NaN.
            float c = static_cast<float>(std::acos(product < -1.0 ? -1.0 : (product > 1.0 ? 1.0 : product)) * kDegrees);
            if (c < 0.0f)
                c = 0.0f;
            if (c > kMaxObliquity)
                c = kMaxObliquity;
            // HEAT, and any shot at a casemate, is judged by line of sight alone, whatever the
            // calibre.
            q = ArmourObliquityFactor(calibre, c, ratio, ammoKind == kAmmoHeat || hit.casemate, ammoKind);
            T = T * q;
        }
        // Spaced plates come from the vehicle's own type, while thickness, slope and quality come
        // from the applicable record, and the two can differ.
        const int32_t k = hit.own->spacedArmourKind;
        if (k != 0) {
            float p = 0.0f;
            float m = 0.0f;
            bool covered = true;
            if (l == kHitTurret) {
                p = k == 1 || k == 2 ? 0.9f : 0.0f;
                // The turret's gap is drawn as either 0 or 2.5, and the deterministic value is
                // their mean. The draw happens even if p turns out to be 0, so moving it would
                // shift later random results.
                m = deterministic ? 1.25f : (RandomInt(2) != 0 ? 2.5f : 0.0f);
            } else if (f == kFacingSide) {
                m = deterministic ? 2.0f : 1.5f + RandomFloat(1.0f);
                p = SpacedSideCover(k, l);
            } else {
                // Front and rear hull plates get no spaced cover, whatever the kind.
                covered = false;
            }
            p = p * 0.75f;
            if (covered && p > 0.0f) {
                // Without draws, cover counts when its scaled chance reaches 0.45. A table value
                // of 0.67 becomes about 0.50 and counts, while 0.4 becomes 0.3 and does not.
                const bool met = deterministic ? p >= 0.45f : RandomFraction() < p;
                if (met)
                    T = SpacedPlateEffect(T, q, h, m, ammoKind);
            }
        }
    }
    // Estimated from the raw thickness, before quality and slope. The estimate may use up a random
    // number, and does so only when the caller asks for hardness.
    if (out.hardness != nullptr)
        *out.hardness = H != 0 ? H : PlateHardness(hit, rawThickness, deterministic);
    if (hit.casemate && calibre >= 100.0f)
        ClampEffectiveArmour(fireKind, ammoKind, &T);
    if (out.factor != nullptr)
        *out.factor = q;
    return T;
}

// Called from the static initialiser at the end, so it has to work before main starts.
void InstallReferenceArmourRule() { SetArmourProbeMaker(MakeVehicleArmourProbe); }

// --- Facing, part struck and elevation

::HitFacing Vehicle::HitFacing(float px, float py, bool fromTurret, bool detailed, float* outSideChance)
{
    float b = BearingToPoint(px, py, fromTurret && HasTurret(), true);
    // The coarse answer knows only front and rear, split at 90 degrees, and reports no side
    // chance.
    if (!detailed) {
        if (outSideChance != nullptr)
            *outSideChance = 0.0f;
        return b <= 90.0f ? kFacingFront : kFacingRear;
    }
    ::HitFacing settled = kFacingSide;
    // Up to 20 degrees is front, 70 to 110 is side, and 160 or more is rear. The bands in between
    // are left to chance below.
    bool clear = true;
    if (b <= 20.0f)
        settled = kFacingFront;
    else if (b >= 160.0f)
        settled = kFacingRear;
    else if (b < 70.0f || b > 110.0f)
        clear = false;
    if (clear) {
        if (outSideChance != nullptr)
            *outSideChance = settled == kFacingSide ? 1.0f : 0.0f;
        return settled;
    }
    // Rear bearings are mirrored onto the front quarter, so 150 is treated as 30 with the rear as
    // its base facing.
    const ::HitFacing base = b <= 90.0f ? kFacingFront : kFacingRear;
    if (b > 90.0f)
        b = 180.0f - b;
    // Both pieces give 0.5 at 35 degrees. A bearing of 30 has a side chance of about 0.33, and 60
    // about 0.86.
    const float p = b <= 35.0f ? (b - 20.0f) / 30.0f : b / 70.0f;
    // A caller that asks for the chance gets it undecided, together with the base facing, and no
    // random number is used.
    if (outSideChance != nullptr) {
        *outSideChance = p;
        return base;
    }
    return RandomFraction() < p ? kFacingSide : base;
}

HitLocation Vehicle::RollHitPart(bool runningGearFirst, bool hullDown, float sideChance, bool gunAllowed,
                                 float aimQuality)
{
    // One time in ten this shortcut settles the hit; otherwise the normal tables below still
    // apply. When the vehicle is covered the running gear is out of reach, so the gun takes the
    // hit.
    if (runningGearFirst && RandomInt(10) == 0 && !IsCasemate()) {
        if (dugIn || hullDown)
            return kHitGun;
        return RandomInt(5) != 0 ? kHitRunningGear : kHitGun;
    }
    const bool covered = dugIn || hullDown;
    const bool turretArea = Type().hasTurretArea != 0;
    // The upper hull is always in reach, so the redraws end; the bound only
    // guards against a damaged record.
    for (int32_t attempt = 0; attempt < 1000; ++attempt) {
        HitLocation r;
        if (IsCasemate()) {
            // For casemates, aim quality and side chance decide between the upper and lower hull;
            // one in seven upper results goes to the gun if that is allowed.
            const float p = KillProbabilityCurve(aimQuality, sideChance);
            if (RandomFraction() < p)
                r = RandomInt(7) == 0 && gunAllowed ? kHitGun : kHitUpperHull;
            else
                r = kHitLowerHull;
        } else {
            // Cover removes the lower hull and running gear from the split. In the open with a
            // turret area the shares are 30 turret, 48 upper hull, 12 lower hull, 8 running gear
            // and 2 gun.
            const int32_t n = RandomInt(100);
            if (covered && turretArea)
                r = n < 70 ? kHitTurret : n < 95 ? kHitUpperHull : kHitGun;
            else if (covered)
                r = n < 94 ? kHitUpperHull : kHitGun;
            else if (turretArea)
                r = n < 30   ? kHitTurret
                    : n < 78 ? kHitUpperHull
                    : n < 90 ? kHitLowerHull
                    : n < 98 ? kHitRunningGear
                             : kHitGun;
            else
                r = n < 75 ? kHitUpperHull : n < 90 ? kHitLowerHull : n < 98 ? kHitRunningGear : kHitGun;
        }
        // Running gear is kept half the time from straight ahead (side chance 0) and more often
        // towards the side. A rejected result starts a full redraw, so its share spreads over the
        // other parts.
        if (r == kHitRunningGear && !(RandomFraction() < (sideChance + 1.0f) / 2.0f))
            continue;
        if (r == kHitGun && !gunAllowed)
            continue;
        return r;
    }
    return kHitUpperHull;
}

// Gives the shot's vertical angle relative to the tilted vehicle: the angle to the firing point
// plus a correction for pitch and roll.
float Vehicle::ImpactElevationAngle(float px, float py, float pz)
{
    const float dz = pz - Elevation();
    const float dx = px - x;
    const float dy = py - y;
    const float d = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    float e = AngleOfVector(d, dz);
    // Folds a downward direction into a negative angle, so 350 becomes -10.
    if (e > 180.0f)
        e = e - 360.0f;
    // Needs the full-circle bearing, unlike the facing code, because roll has opposite signs on
    // the two sides. The correction passes through -pitch at 0, roll at 90, pitch at 180 and -roll
    // at 270, blending linearly between. At 45 degrees with pitch 10 and roll 4 it is 2 - 5 = -3.
    const float b = BearingToPoint(px, py, false, false);
    float k;
    if (b <= 90.0f) {
        const float t = b / 90.0f;
        k = t * roll - (1.0f - t) * pitch;
    } else if (b <= 180.0f) {
        const float t = (180.0f - b) / 90.0f;
        k = t * roll + (1.0f - t) * pitch;
    } else if (b < 270.0f) {
        const float t = (b - 180.0f) / 90.0f;
        k = (1.0f - t) * pitch - t * roll;
    } else {
        const float t = (360.0f - b) / 90.0f;
        k = -t * roll - (1.0f - t) * pitch;
    }
    return e + k;
}

float Vehicle::EffectiveArmourAtHit(float px, float py, float pz, bool useElevation, int32_t location,
                                    int32_t facing, bool applySlope, float calibre, int32_t fireKind,
                                    int32_t ammoKind, int32_t idMode, const PlateOutputs& out, bool deterministic)
{
    PlateHit hit;
    hit.applicable = &EffectiveVehicleType(idMode);
    hit.own = &Type();
    hit.ownTypeIndex = typeIndex;
    hit.sideByteZero = side != SideByte::kGerman;
    hit.casemate = IsCasemate();
    hit.hasTurret = HasTurret();
    // Roof hits leave the bearing and elevation alone, since ArmourBehindPlate does not read them
    // there.
    const bool plate = location >= kHitTurret && location <= kHitLowerHull;
    if (plate && applySlope) {
        // The turret's plates face the turret, or a turretless gun's mount.
        hit.bearing = BearingToPoint(px, py, location == kHitTurret, true);
        hit.useElevation = useElevation;
        if (useElevation)
            hit.elevation = ImpactElevationAngle(px, py, pz);
    }
    return ArmourBehindPlate(hit, location, facing, applySlope, calibre, fireKind, ammoKind, out, deterministic);
}

// --- Hull-down

bool Vehicle::IsHullDownToPoint(float px, float py)
{
    // A dug-in vehicle is hull-down to every point, even without a map.
    if (dugIn)
        return true;
    BattleMap* map = Context().CurrentMap();
    if (map == nullptr)
        return false;
    // Both ends of the line are at ground level, not at the units' elevation as in
    // IsHullDownFrom's own trace.
    const float from = map->GroundHeightAt(px, py);
    const float to = map->GroundHeightAt(x, y);
    float visibility = 0.0f;
    float distance = 0.0f;
    if (!map->TraceLineOfSight(true, true, false, px, py, from, x, y, to, &visibility, &distance))
        return false;
    // A completed trace with zero visibility counts as hull-down. Otherwise only a wall as the
    // first obstacle does; a hedge is not enough.
    if (visibility == 0.0f)
        return true;
    return map->FirstHedgeOrWallOnLine(px, py, from, x, y, to) == kTerrainWall;
}

// Answers from the stored line-of-sight entry where possible, and otherwise computes the result
// and stores it. A null observer or a missing map gives false.
bool Vehicle::IsHullDownFrom(Unit* observer)
{
    if (observer == nullptr)
        return false;
    BattleMap* map = Context().CurrentMap();
    if (map == nullptr)
        return false;
    bool open = false;
    float visibility = 0.0f;
    bool flagsValid = false;
    bool flag = false;
    LosPlace place;
    if (map->LookupLos(observer, this, open, &visibility, &flagsValid, &flag, &place)) {
        // A stored blocked line settles the answer, because hull-down requires an open line. An
        // open entry whose flags are not valid skips the trace, and only the flags are worked out
        // below.
        if (!open)
            return false;
        if (flagsValid)
            return flag;
        visibility = -1.0f;
    } else {
        float v = 0.0f;
        float distance = 0.0f;
        const bool traced = map->TraceLineOfSight(false, true, false, observer->x, observer->y, observer->Elevation(),
                                                  x, y, Elevation(), &v, &distance);
        open = traced && v > 0.0f;
        visibility = v;
    }
    bool mine = false;
    bool theirs = false;
    if (open) {
        mine = IsHullDownToPoint(observer->x, observer->y);
        // Their half only serves later reads of the entry.
        if (auto* other = observer->AsVehicle(); other != nullptr && SightEntryLasts(*other))
            theirs = other->IsHullDownToPoint(x, y);
    }
    // The lookup was made as observer to this, but the store runs the other way round, so the
    // place is swapped to match. `open` is passed a second time as the validity of the flags,
    // since they are computed only for an open line.
    map->StoreLos(place.Swapped(), this, observer, open, visibility, open, mine, theirs);
    return open && mine;
}

namespace {

// The game asks the search as soon as it prices its first unit.
[[maybe_unused]] const bool kReferenceRuleInstalled = (InstallReferenceArmourRule(), true);

}  // namespace
