#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/random.h"
#include "game/game_database.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr double kRadians = 3.14159265358979323846 / 180.0;
constexpr int32_t kNoMg = kSmallArmsNone;
constexpr int32_t kFirstFlameId = 29;
constexpr int32_t kFlameClass = 2;
constexpr int32_t kNoTurret = 5;
// Beyond this armour score the factor stops growing.
constexpr float kMaxArmourScore = 225.0f;

bool IsFlameId(int32_t id) { return id >= kFirstFlameId && id != kNoMg; }
bool IsMgId(int32_t id) { return id < kFirstFlameId; }

float Fp(int32_t id, float range) { return SmallArmsFirepowerAtRange(id, range, 0); }

// The turret and hull attitude put back however the survey ends.
class AttitudeGuard {
public:
    explicit AttitudeGuard(Vehicle& v) : v_(v), turret_(v.turretBearing), pitch_(v.pitch), roll_(v.roll)
    {
        v.turretBearing = v.pitch = v.roll = 0.0f;
    }
    ~AttitudeGuard()
    {
        v_.turretBearing = turret_;
        v_.pitch = pitch_;
        v_.roll = roll_;
    }
    AttitudeGuard(const AttitudeGuard&) = delete;
    AttitudeGuard& operator=(const AttitudeGuard&) = delete;

private:
    Vehicle& v_;
    float turret_, pitch_, roll_;
};

struct SurveyTerm {
    int32_t point;  // 0 ahead, 1 side, 2 behind
    int32_t location;
    int32_t facing;
    float weight;
    bool turret;
};
constexpr SurveyTerm kSurvey[] = {
    {0, kHitLowerHull, kFacingFront, 3.6f, false},  {0, kHitUpperHull, kFacingFront, 8.1f, false},
    {0, kHitTurret, kFacingFront, 6.3f, true},      {1, kHitLowerHull, kFacingSide, 2.4f, false},
    {1, kHitUpperHull, kFacingSide, 5.4f, false},   {1, kHitTurret, kFacingSide, 4.2f, true},
    {2, kHitLowerHull, kFacingRear, 0.6f, false},   {2, kHitUpperHull, kFacingRear, 1.35f, false},
    {2, kHitTurret, kFacingRear, 1.05f, true},      {2, kHitRoofFirst, kFacingFront, 0.4f, false},
    {2, kHitRoofSecond, kFacingFront, 0.6f, false},
};

// The armour survey's plate bearings from its three points, hull and turret.
struct SurveyBearings {
    float hull[3] = {};
    float turret[3] = {};
    bool Same(const SurveyBearings& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

struct SurveyMemo {
    bool valid = false;
    int32_t type = 0;
    uint32_t generation = 0;
    SurveyBearings bearings;
    float sum = 0.0f;
};
constexpr size_t kSurveyMemos = 64;
SurveyMemo gSurveyMemos[kSurveyMemos];

// The survey's sum by where a vehicle of a type stands and faces: its
// bearings follow from the position and the heading alone (the survey sets
// the turret and the tilt aside), and the sum from them and the record. The
// halted targets of a battle are valued again and again where they stand.
struct PlacedSurveyMemo {
    bool valid = false;
    int32_t type = 0;
    uint32_t generation = 0;
    uint32_t x = 0, y = 0, heading = 0;  // the floats' bits
    float sum = 0.0f;
};
constexpr size_t kPlacedSurveyMemos = 512;
PlacedSurveyMemo gPlacedSurveyMemos[kPlacedSurveyMemos];

PlacedSurveyMemo& PlacedSurveySlot(int32_t type, uint32_t x, uint32_t y, uint32_t heading)
{
    uint64_t h = (static_cast<uint64_t>(x) << 32 | y) * 0x9e3779b97f4a7c15ull;
    h ^= (static_cast<uint64_t>(heading) << 16 ^ static_cast<uint32_t>(type)) * 0xc2b2ae3d27d4eb4full;
    return gPlacedSurveyMemos[(h >> 40) % kPlacedSurveyMemos];
}

// The fire rate of a vehicle fresh from its type, and the generator steps
// that making it took. Making one reads the type's records, its force and
// experience, the date (misidentification and ammunition draws) and the
// experience rules (the computer's bonus, the player mode and the local
// side); the key holds them all.
struct FreshTimeKey {
    int32_t type = 0;
    int32_t force = 0;
    int32_t experience = 0;
    uint32_t generation = 0;
    int32_t date = 0;
    int32_t bonus = 0;
    int32_t playerMode = 0;
    int32_t localSide = 0;
    bool operator==(const FreshTimeKey&) const = default;
};
RandomStepsMemo<FreshTimeKey, float> gFreshTimeMemos[kSurveyMemos];

float FreshVehicleTime(int32_t typeIndex, int32_t forceCode, int32_t experience)
{
    UnitServices& services = GetUnitServices();
    const FreshTimeKey key{typeIndex, forceCode, experience, gGameDatabaseGeneration, services.Date(),
                           services.ComputerExperienceBonus(), services.PlayerMode(), services.LocalSide()};
    return gFreshTimeMemos[static_cast<uint32_t>(typeIndex) % kSurveyMemos].Get(key, [&] {
        // On the stack: the estimate runs every few ticks for every vehicle.
        Vehicle fresh;
        fresh.InitFromType(typeIndex, forceCode, experience, 0.0f, 0.0f, 0.0f);
        return fresh.AimTime(false, true) + fresh.ReloadTime(false, false);
    });
}

}  // namespace

float MgLoadSaturation(int32_t k)
{
    const float r = 1.0f - 0.005f * static_cast<float>(k);
    return 1.0f - r * r * r;
}

float ArmourScoreFactor(float score)
{
    const float s = std::min(score, kMaxArmourScore);
    if (s <= 55.0f)
        return 0.00262f * s + 1.15f;
    return 2.2501e-07f * s * s * s - 0.00012915f * s * s + 0.029059f * s + 0.041014f;
}

float Vehicle::EstimateValue(bool useTemporary, Unit* unused)
{
    (void)unused;
    if (IsBoat())
        return 10.0f;
    const VehicleType& t = Type();
    float V = 5.0f + static_cast<float>(t.carryCapacity) +
              static_cast<float>(t.passengerPlaces) * (t.hidesPassengers != 0 ? 5.0f : 2.0f);

    const bool armed = HasWeapon(0);
    if (armed) {
        float time;
        if (useTemporary) {
            // Its own losses and timers must not price the type.
            time = FreshVehicleTime(typeIndex, forceCode, experience);
        } else {
            time = AimTime(false, true) + ReloadTime(false, false);
        }
        V = V + WeaponEffectivenessAtRange(t.mainWeapon, 60.0f / time, t.ammunitionLoad, AmmunitionMixIndex(),
                                           side == SideByte::kGerman, Nationality());
    }

    int32_t counts[2] = {};
    const int32_t ids[3] = {t.hullMgId, t.coaxMgId, t.externalMgId};
    const int32_t guns[3] = {1, t.coaxMgCount, t.externalMgCount};
    for (int32_t g = 0; g < 3; ++g) {
        const int32_t c = MachineGunClass(ids[g]);
        if (IsMgId(ids[g]) && (c == 0 || c == 1))
            counts[c] += guns[g];
    }
    auto saturation = [&](int32_t id) {
        const int32_t c = MachineGunClass(id);
        const int32_t n = c == 0 || c == 1 ? counts[c] : 0;
        return MgLoadSaturation(n > 0 ? t.mgAmmunitionLoad[c] / n : 0);
    };
    const VehicleModelInfo* model = FindVehicleModelInfo(t.modelId);
    const bool cannotCloseUp = model == nullptr || model->hasHatches == 0;
    float M = 0.0f;
    float F = 0.0f;
    const float coax = static_cast<float>(t.coaxMgCount);
    const float external = static_cast<float>(t.externalMgCount);
    if (IsFlameId(t.hullMgId))
        F = F + Fp(t.hullMgId, 1.0f) * 0.112f;
    else if (t.hullMgId != kNoMg)
        M = M + Fp(t.hullMgId, 150.0f) * 0.16f * saturation(t.hullMgId);
    if (IsFlameId(t.coaxMgId))
        F = F + Fp(t.coaxMgId, 1.0f) * coax * 0.14f;
    else if (t.coaxMgId != kNoMg)
        M = M + Fp(t.coaxMgId, 150.0f) * coax * 0.2f * saturation(t.coaxMgId);
    if (IsFlameId(t.externalMgId)) {
        const float e = t.remoteExternalMg != 0 ? 1.0f : 0.25f;
        F = F + Fp(t.externalMgId, 1.0f) * external * e * 0.14f;
    } else if (t.externalMgId != kNoMg) {
        const float e = cannotCloseUp || t.remoteExternalMg != 0 ? 1.0f : 0.3f;
        M = M + Fp(t.externalMgId, 150.0f) * external * e * 0.2f * saturation(t.externalMgId);
    }
    V = V + M;
    if (F != 0.0f) {
        const uint8_t load = t.mgAmmunitionLoad[kFlameClass];
        if (load < 80)
            F = F * static_cast<float>(load) * 0.0125f;
        V = V + F;
    }

    const uint16_t flags = t.vehicleFlags;
    if ((flags & 0x4) != 0)
        V = V * 1.02f;
    else if ((flags & 0x8) != 0)
        V = V * 1.035f;
    if ((flags & 0x20) != 0)
        V = V * 0.9f;
    if ((flags & 0x800) != 0)
        V = V * 0.9f;
    if ((flags & 0x100) != 0)
        V = V * 1.03f;

    if (armed) {
        if (t.traverseKind != kNoTurret) {
            V = V * (0.96f + 0.02f * static_cast<float>(t.traverseKind));
        } else {
            const float arc = std::min(45.0f, static_cast<float>(std::abs(t.mountDirection) + std::abs(t.mountArcMinus)));
            V = V * (0.9f + 0.000667f * arc);
        }
    }

    if (IsCasemate()) {
        V = V * (armed ? 1.9f : 1.4f);
    } else {
        float sum = 0.0f;
        const uint32_t xBits = std::bit_cast<uint32_t>(x);
        const uint32_t yBits = std::bit_cast<uint32_t>(y);
        const uint32_t headingBits = std::bit_cast<uint32_t>(heading);
        PlacedSurveyMemo& placed = PlacedSurveySlot(typeIndex, xBits, yBits, headingBits);
        if (typeOverride == nullptr && placed.valid && placed.type == typeIndex &&
            placed.generation == gGameDatabaseGeneration && placed.x == xBits && placed.y == yBits &&
            placed.heading == headingBits) {
            sum = placed.sum;
        } else {
            AttitudeGuard guard(*this);
            float px[3], py[3];
            SurveyBearings bearings;
            for (int32_t p = 0; p < 3; ++p) {
                const double a = (heading + 90.0f * static_cast<float>(p)) * kRadians;
                px[p] = x + static_cast<float>(std::cos(a));
                py[p] = y + static_cast<float>(std::sin(a));
                bearings.hull[p] = BearingToPoint(px[p], py[p], false, true);
                bearings.turret[p] = BearingToPoint(px[p], py[p], true, true);
            }
            // The rule's answers follow from the record and the bearings
            // alone, which most positions and headings give alike.
            SurveyMemo& memo = gSurveyMemos[static_cast<size_t>(typeIndex) % kSurveyMemos];
            const bool known = typeOverride == nullptr && memo.valid && memo.type == typeIndex &&
                               memo.generation == gGameDatabaseGeneration && memo.bearings.Same(bearings);
            if (known) {
                sum = memo.sum;
            } else {
                const bool turretArea = t.hasTurretArea != 0;
                for (const SurveyTerm& term : kSurvey) {
                    if (term.turret && !turretArea)
                        continue;
                    float weight = term.weight;
                    if (term.turret && term.facing == kFacingFront && (flags & 0x4000) != 0)
                        weight = 7.371f;
                    const float armour = EffectiveArmourAtHit(px[term.point], py[term.point], 0.0f, false,
                                                              term.location, term.facing, true, 75.0f,
                                                              kWeaponClassGun, kAmmoAp, 0, PlateOutputs{}, true);
                    sum = sum + armour * weight;
                }
                if (typeOverride == nullptr)
                    memo = SurveyMemo{true, typeIndex, gGameDatabaseGeneration, bearings, sum};
            }
            if (typeOverride == nullptr)
                placed = PlacedSurveyMemo{true, typeIndex, gGameDatabaseGeneration, xBits, yBits, headingBits, sum};
        }
        const int32_t roof = RoofOpenness(0);
        if (roof == 1)
            sum = sum * 0.95f;
        else if (roof == 2)
            sum = sum * 0.9f;
        if ((flags & 0x2) != 0)
            sum = sum * 0.97f;
        if ((flags & 0x1) != 0)
            sum = sum * 0.97f;
        if (t.hasTurretArea == 0)
            sum = sum / 0.65f;
        const float S = sum / 34.0f;
        if (S == 0.0f)
            V = V * ((flags & 0x400) != 0 ? 0.85f : 0.7f);
        else
            V = V * ArmourScoreFactor(S) /
                static_cast<float>(std::pow(static_cast<double>(t.silhouette), 0.2));

        if (t.closeDefenceKind == 3)
            V = V * 1.04f;
        else if (t.closeDefenceKind == 1 || t.closeDefenceKind == 2)
            V = V * 1.03f;
        V = V * (0.96f + 0.0025f * static_cast<float>(t.topSpeed));
        V = V * (1.0f + 0.008f * (static_cast<float>(t.enginePower) / static_cast<float>(t.weight) - 11.0f));
        if (t.typeClass == 0)
            V = V * 0.88f;
        else if (t.typeClass == 1)
            V = V * 0.94f;
        else if (t.typeClass == 4 && t.groundPressure != 0.0f)
            V = V * (1.0f + 0.01f * (12.0f - t.groundPressure));
    }
    V = V * 0.82f + 15.0f;
    return ScaleValueByQuality(V);
}
