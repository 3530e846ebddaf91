#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/float_bits.h"
#include "foundation/handle_list.h"
#include "map/battle_map.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/speed_memos.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr float kMphToMetresPerTick = 0.4473f * 0.025f;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr int32_t kNoAdjustment = -99;
constexpr int32_t kTypeClassTracked = 4;
constexpr int32_t kTypeClassBoat = 5;
constexpr int32_t kTypeClassCasemate = 6;
constexpr uint16_t kFlagFastReverse = 0x100;
constexpr float kCasemateCreep = 0.0001f;
constexpr float kHeavyContactCrawl = 0.0013f;
// The single-precision exponent of the slope law.
constexpr float kSlopeExponent = 0.7f;

// Columns: wheeled 0, 1, 2, tracked 3, 4.
struct LandRow {
    float factor[5];
    int32_t adjustment;
};
constexpr LandRow kOpen = {{0.35f, 0.35f, 0.5f, 0.7f, 0.7f}, 0};
constexpr LandRow kFieldOrBrush = {{0.2f, 0.2f, 0.35f, 0.55f, 0.55f}, 0};
constexpr LandRow kTrees = {{0.075f, 0.075f, 0.135f, 0.2f, 0.3f}, 1};  // divided by the silhouette
constexpr LandRow kDirtRoad = {{0.65f, 0.65f, 0.75f, 0.9f, 0.9f}, -2};
constexpr LandRow kHardRoad = {{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, kNoAdjustment};
constexpr LandRow kRails = {{0.2f, 0.2f, 0.2f, 0.2f, 0.4f}, 0};  // adjustment from the ground
constexpr LandRow kWire = {{0.0f, 0.0f, 0.0f, 0.0f, 0.4f}, 0};
constexpr LandRow kWall = {{0.0f, 0.0f, 0.0f, 0.0f, 0.08f}, 0};
constexpr LandRow kHedge = {{0.0f, 0.05f, 0.05f, 0.1f, 0.2f}, 0};
constexpr LandRow kClosed = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, kNoAdjustment};
constexpr float kBocageFactor = 0.06f;
constexpr int32_t kBocageFromDate = 4407;

// The terrain factor of a land vehicle and the level adjustment it hands to
// the ground-condition factor.
// The date and the ground condition are asked only by the rows that read
// them.
float LandFactor(int32_t terrain, int32_t typeClass, float silhouette, SideByte side, UnitServices& services,
                 int32_t& adjustment)
{
    const int32_t column = typeClass >= 0 && typeClass <= 4 ? typeClass : 0;
    const LandRow* row = &kClosed;
    float scale = 1.0f;
    switch (terrain) {
    case 0:
        row = &kOpen;
        break;
    case 1:
    case 16:
    case 17:
        row = &kFieldOrBrush;
        break;
    case 2:
        row = &kTrees;
        scale = 0.5f;
        break;
    case 13:
        row = &kTrees;
        break;
    case 8:
        row = &kDirtRoad;
        break;
    case 9:
    case 11:
        row = &kHardRoad;
        break;
    case 10:
        row = &kRails;
        break;
    case 5:
    case 6:
        row = &kWire;
        break;
    case 28:
        adjustment = 0;
        return column == kTypeClassTracked && side == SideByte::kAllied && services.Date() >= kBocageFromDate
                   ? kBocageFactor
                   : 0.0f;
    case 29:
        row = &kWall;
        break;
    case 30:
        row = &kHedge;
        break;
    default:
        if ((terrain >= 36 && terrain <= 42) || terrain >= 45)
            row = &kHardRoad;
        break;
    }
    adjustment = row->adjustment;
    if (row == &kRails)
        adjustment = std::max(0, 3 - services.GroundCondition());
    float factor = row->factor[column] * scale;
    if (row == &kTrees && silhouette > 0.0f)
        factor /= silhouette;
    return factor;
}

float BoatFactor(int32_t terrain)
{
    if (terrain == 25)
        return 1.0f;
    if (terrain == 0 || terrain == 8 || terrain == 9 || terrain == 11 || terrain == 26 ||
        (terrain >= 36 && terrain <= 42))
        return 0.5f;
    if (terrain == 18 || (terrain >= 20 && terrain <= 24) || (terrain >= 31 && terrain <= 35))
        return 0.0f;
    return 0.35f;
}

// The casemate's tiny speed marks the ground it may be placed on.
bool CasemateMayStand(int32_t terrain)
{
    switch (terrain) {
    case 0:
    case 8:
    case 9:
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
        return true;
    default:
        return terrain >= 36 && terrain <= 42;
    }
}

float MovementKindCap(int32_t moveKind, const VehicleType& type)
{
    if (moveKind == kMoveMove)
        return 3.5f;
    if (moveKind == kMoveReverse)
        return (type.vehicleFlags & kFlagFastReverse) != 0 ? 30.0f
                                                           : 0.27f * static_cast<float>(std::min<int16_t>(type.topSpeed, 40));
    return 6.0f;
}

bool IsBurning(BattleMap* map, float px, float py) { return map != nullptr && map->FireLevelAt(px, py, nullptr); }

// The same coordinates to the bit, so the same question to the map.
bool SamePlace(float ax, float ay, float bx, float by) { return SameBits(ax, bx) && SameBits(ay, by); }

}  // namespace

HeadingDirection DirectionOfHeading(float heading)
{
    // A vehicle driving straight keeps its heading to the bit from tick to
    // tick while the others ask for theirs in between: a slot per heading's
    // bits, not one for the last.
    struct Kept {
        uint32_t bits;
        bool filled;
        HeadingDirection direction;
    };
    static Kept kept[1024] = {};
    const auto bits = std::bit_cast<uint32_t>(heading);
    Kept& k = kept[(bits ^ (bits >> 10) ^ (bits >> 20)) & 1023u];
    if (!k.filled || k.bits != bits) {
        const double a = static_cast<double>(heading) * kRadiansPerDegree;
        k = Kept{bits, true, HeadingDirection{std::cos(a), std::sin(a)}};
    }
    return k.direction;
}

float CarriedLoad(Unit* carried)
{
    Infantry* infantry = carried != nullptr ? carried->AsInfantry() : nullptr;
    const InfantryType* type = infantry != nullptr ? infantry->Type() : nullptr;
    switch (type != nullptr ? type->transportClass : 0) {
    case 4:
        return 0.5f;
    case 5:
        return 1.0f;
    case 6:
        return 1.4f;
    case 7:
        return 1.5f;
    case 8:
        return 2.5f;
    case 9:
        return 5.0f;
    case 10:
        return 15.0f;
    default:
        return 0.0f;
    }
}

namespace {

float ComputeGroundSpeedFactor(int32_t groundCondition, float value, int32_t adjustment)
{
    int32_t base = groundCondition;
    if (groundCondition <= 1)
        base = 1;
    else if (groundCondition == 6)
        base = 2;
    else if (groundCondition == 7)
        base = 3;
    else if (groundCondition == 8) {
        base = 4;
        adjustment = std::max(adjustment, 0);
    }
    int32_t level = base + adjustment;
    if (level < 0 || (level == 0 && adjustment < 0))
        return 1.0f;
    level = std::min(level, 5);
    static constexpr float kOffset[6] = {0.0f, 1.9f, 0.0f, -2.0f, 1.0f, 15.0f};
    static constexpr float kScale[6] = {25.0f, 20.0f, 15.0f, 10.0f, 11.0f, 19.0f};
    const float r = (value + kOffset[level]) / kScale[level];
    const auto g = static_cast<float>(std::exp(-static_cast<double>(r) * r));
    return std::clamp(g, 0.01f, 1.0f);
}

}  // namespace

float GroundSpeedFactor(int32_t groundCondition, float value, int32_t adjustment)
{
    // A battle asks again and again for its few vehicle types on its few
    // kinds of ground: the answers are kept by their exact question.
    struct Memo {
        int32_t groundCondition;
        uint32_t valueBits;
        int32_t adjustment;
        float factor;
        bool filled;
    };
    static Memo memo[16] = {};
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Memo& m = memo[(bits ^ (bits >> 13) ^ static_cast<uint32_t>(groundCondition * 7 + adjustment * 131)) % 16];
    if (!m.filled || m.groundCondition != groundCondition || m.valueBits != bits || m.adjustment != adjustment)
        m = Memo{groundCondition, bits, adjustment, ComputeGroundSpeedFactor(groundCondition, value, adjustment), true};
    return m.factor;
}

namespace {

float ClassSpeedBaseOf(const VehicleType& t)
{
    float base;
    switch (t.typeClass) {
    case 0:
        base = 16.0f;
        break;
    case 1:
        base = 13.0f;
        break;
    case 2:
        base = 12.0f;
        break;
    case 3:
        base = 12.5f;
        break;
    case kTypeClassBoat:
        base = 0.0f;
        break;
    default:
        base = t.groundPressure;
        break;
    }
    return base + static_cast<float>(t.weight) * 0.025f;
}

// A vehicle asks for its own factor again and again, one question after
// another: the last answer is looked at before the kept ones.
[[gnu::always_inline]] inline float LastGroundSpeedFactor(int32_t groundCondition, float value, int32_t adjustment)
{
    struct Last {
        int32_t groundCondition;
        uint32_t valueBits;
        int32_t adjustment;
        float factor;
        bool filled;
    };
    static Last last = {};
    const auto bits = std::bit_cast<uint32_t>(value);
    if (!last.filled || last.groundCondition != groundCondition || last.valueBits != bits ||
        last.adjustment != adjustment)
        last = Last{groundCondition, bits, adjustment, GroundSpeedFactor(groundCondition, value, adjustment), true};
    return last.factor;
}

}  // namespace

float Vehicle::ClassSpeedBase() const { return ClassSpeedBaseOf(Type()); }

namespace {

// What the speed rule makes of the vehicle's place and ground, before it
// looks at other vehicles, fire and the path.
struct GroundReading {
    float s;           // the answer when final, else the speed so far
    float g;           // the ground-condition factor applied, else 1
    bool groundApplied;
    bool final;
    float loadFactor;
    float p;  // the pitch along the travel
    float px;
    float py;
    int32_t terrain;
};

// Inlined into its two askers: the call would cost about what the reading
// itself does.
[[gnu::always_inline]] inline GroundReading ReadGround(Vehicle& v, UnitServices& services, const VehicleType& t)
{
    GroundReading r{};
    r.g = 1.0f;
    const auto w = static_cast<float>(t.weight);
    const bool reversing = v.IsReversing();

    const float load = (v.passenger != nullptr ? CarriedLoad(v.passenger) : 0.0f) +
                       (v.towedUnit != nullptr ? CarriedLoad(v.towedUnit) : 0.0f);
    r.loadFactor = load == 0.0f ? 1.0f : w / (w + load);
    float s = static_cast<float>(t.topSpeed) * kMphToMetresPerTick;
    if (load != 0.0f)
        s *= r.loadFactor;

    r.px = v.x;
    r.py = v.y;
    if (v.positionValid) {
        const float d = reversing ? -2.0f * s : 2.0f * s;
        const HeadingDirection a = DirectionOfHeading(v.heading);
        r.px = static_cast<float>(v.x + d * a.cos);
        r.py = static_cast<float>(v.y + d * a.sin);
    }

    r.p = reversing ? -v.pitch : v.pitch;
    if (r.p > 0.1f)
        s *= (35.0f - 2.905f * std::pow(r.p, kSlopeExponent)) / 35.0f;

    r.terrain = services.TerrainTypeAt(r.px, r.py);
    const int32_t effective = v.positionValid ? v.EffectiveTerrainType(r.terrain) : r.terrain;

    int32_t adjustment = kNoAdjustment;
    r.final = true;
    if (t.typeClass == kTypeClassCasemate) {
        if (services.BattleExists() && !services.InSetupPhase())
            r.s = 0.0f;
        else
            r.s = CasemateMayStand(effective) ? kCasemateCreep : 0.0f;
        return r;
    }
    if (t.typeClass == kTypeClassBoat) {
        s *= BoatFactor(effective);
        // An empty boat has nobody to row it.
        if (v.passenger == nullptr && v.towedUnit == nullptr)
            s *= 0.0001f;
    } else {
        s *= LandFactor(effective, t.typeClass, t.silhouette, v.side, services, adjustment);
    }
    r.s = s;
    if (s == 0.0f)
        return r;
    r.final = false;

    if (v.waypointCount > 0 && effective != 25 && effective != 26 && services.BattleExists()) {
        r.g = LastGroundSpeedFactor(services.GroundCondition(), ClassSpeedBaseOf(t), adjustment);
        r.groundApplied = true;
        r.s = s * r.g;
    }
    return r;
}

// The last reading, kept while a movement step allows it. Within the step
// nothing but the vehicle's own fields may change what the reading reads
// (the map, the battle's conditions, its passengers' types stay), so the
// key holds every field it reads.
struct GroundReadingMemo {
    int32_t depth = 0;
    bool filled = false;
    const Vehicle* vehicle = nullptr;
    const VehicleType* type = nullptr;
    const Unit* passenger = nullptr;
    const Unit* towed = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float heading = 0.0f;
    float pitch = 0.0f;
    float height = 0.0f;
    bool positionValid = false;
    bool underWay = false;
    bool reversing = false;
    GroundReading reading{};

    bool Holds(const Vehicle& v, const VehicleType& t) const
    {
        return filled && vehicle == &v && type == &t && passenger == v.passenger && towed == v.towedUnit &&
               SameBits(x, v.x) && SameBits(y, v.y) && SameBits(heading, v.heading) && SameBits(pitch, v.pitch) &&
               SameBits(height, v.heightAboveGround) && positionValid == v.positionValid &&
               underWay == (v.waypointCount > 0) && reversing == v.IsReversing();
    }

    void Keep(const Vehicle& v, const VehicleType& t, const GroundReading& r)
    {
        filled = true;
        vehicle = &v;
        type = &t;
        passenger = v.passenger;
        towed = v.towedUnit;
        x = v.x;
        y = v.y;
        heading = v.heading;
        pitch = v.pitch;
        height = v.heightAboveGround;
        positionValid = v.positionValid;
        underWay = v.waypointCount > 0;
        reversing = v.IsReversing();
        reading = r;
    }
};
GroundReadingMemo gGroundMemo;

[[gnu::always_inline]] inline GroundReading KeptGroundReading(Vehicle& v, UnitServices& services, const VehicleType& t)
{
    if (gGroundMemo.depth > 0 && gGroundMemo.Holds(v, t))
        return gGroundMemo.reading;
    const GroundReading r = ReadGround(v, services, t);
    if (gGroundMemo.depth > 0)
        gGroundMemo.Keep(v, t, r);
    return r;
}

}  // namespace

GroundReadingScope::GroundReadingScope()
{
    ++gGroundMemo.depth;
    gGroundMemo.filled = false;
}

GroundReadingScope::~GroundReadingScope()
{
    --gGroundMemo.depth;
    gGroundMemo.filled = false;
}

float Vehicle::EstimatedSpeed()
{
    SpeedReadingsScope keep;
    return SpeedOf(nullptr, true);
}

float Vehicle::SpeedOf(float* heightOut, bool estimate)
{
    if (heightOut != nullptr)
        *heightOut = heightAboveGround;
    UnitServices& services = Context();
    ++services.VehicleCounts().speedCalls;
    const VehicleType& t = Type();
    const GroundReading r = KeptGroundReading(*this, services, t);
    gSpeedProbeX = r.px;
    gSpeedProbeY = r.py;
    gLastGroundFactor = r.groundApplied ? r.g : 1.0f;
    if (r.final)
        return r.s;
    const auto w = static_cast<float>(t.weight);
    const float g = r.g;
    const float loadFactor = r.loadFactor;
    const float p = r.p;
    const float px = r.px;
    const float py = r.py;
    const int32_t terrain = r.terrain;
    float s = r.s;

    if (!estimate) {
        gContactUnit = nullptr;
        int32_t rating = 0;
        Vehicle* other = FindVehicleContact(services.CurrentUnitList(), rating, *this);
        gContactUnit = other;
        if (other != nullptr) {
            if (rating == 3)
                return 0.0f;
            const auto wo = static_cast<float>(other->Type().weight);
            if (rating == 1)
                s = s * w / (6.0f * wo + w);
            else if (rating == 2)
                s = std::min(s, kHeavyContactCrawl);
        }

        // Driving into fire is refused; a probe at the vehicle's own place
        // (a point tried out) cannot burn while the place does not. The
        // probe is asked first: it rarely burns, and neither question
        // changes anything.
        if (!SamePlace(px, py, x, y)) {
            BattleMap* map = services.CurrentMap();
            if (IsBurning(map, px, py) && !IsBurning(map, x, y))
                return 0.0f;
        }

        if (waypointCount > 0 && waypoints[0].moveKind != kMoveFast) {
            float cap = MovementKindCap(waypoints[0].moveKind, t) * kMphToMetresPerTick;
            cap = std::min(cap, 0.8f * s);
            s = std::min(s, cap);
        }

        if (waypointCount > 0 && inPlay && CanMove()) {
            const float v = std::fabs(speed);
            float limit;
            if (turnRate == 0.0f) {
                float step = static_cast<float>(t.enginePower) / w * 3.75e-5f * g * loadFactor;
                if (p > 0.1f)
                    step *= (35.0f - p) / 35.0f;
                else if (p < -0.1f)
                    step += std::fabs(p) / 35.0f * 0.025f * 0.025f;
                limit = v + step;
            } else {
                // A turning vehicle gains no speed.
                limit = v == 0.0f ? 1e-5f : v;
            }
            s = std::min(s, limit);
        }
    }

    if (s != 0.0f && positionValid) {
        constexpr int32_t kUnchanged = 1000;
        int32_t level = kUnchanged;
        s = BridgeSpeedFactor(s, terrain, level);
        if (level != kUnchanged && heightOut != nullptr)
            *heightOut = static_cast<float>(level);
    }

    if (gVehicleMineLookAhead && s != 0.0f && services.BattleExists()) {
        // The ground of the next second and a half, ahead of the hull also
        // when reversing.
        const HeadingDirection a = DirectionOfHeading(heading);
        const auto ax = static_cast<float>(x + 60.0f * s * a.cos);
        const auto ay = static_cast<float>(y + 60.0f * s * a.sin);
        if (services.IsMinefieldAt(ax, ay, true)) {
            s = 0.0f;
            while (waypointCount > 0 && services.IsMinefieldAt(waypoints[0].x, waypoints[0].y, true)) {
                for (int32_t i = 1; i < waypointCount; ++i)
                    waypoints[i - 1] = waypoints[i];
                --waypointCount;
            }
        }
    }
    return s;
}

// --- Hull turning rate and ground tilt

namespace {

// The rate's share of speed is never below this.
constexpr float kLeastSpeedShare = 0.33f;

float HullTurningFactor(const VehicleType& t) { return t.typeClass == 3 || t.typeClass == kTypeClassTracked ? 1.83f : 2.92f; }

}  // namespace

float Vehicle::TurnRate()
{
    if (!CanMove())
        return 0.0f;
    const VehicleType& t = Type();
    const float s = EstimatedSpeed() * 40.0f;
    const float top = static_cast<float>(t.topSpeed) * 0.4473f;
    const float f = std::fabs(top != 0.0f ? s / top * 0.67f : 0.0f) + kLeastSpeedShare;
    const float k = HullTurningFactor(t);
    float rate = t.weight > 0 ? k * f * static_cast<float>(t.enginePower) / static_cast<float>(t.weight) : 0.0f;
    if (speed == 0.0f)
        rate *= 0.4f;

    float reach = t.silhouette * 3.6f;
    if (t.gunOverhang == 1)
        reach += 1.3f;
    else if (t.gunOverhang == 2)
        reach += 2.5f;
    const HeadingDirection a = DirectionOfHeading(heading);
    const auto dx = static_cast<float>(reach * a.cos);
    const auto dy = static_cast<float>(reach * a.sin);
    UnitServices& services = Context();
    const float ahead = TerrainTraverseFactor(services.TerrainTypeAt(x + dx, y + dy));
    const float behind = TerrainTraverseFactor(services.TerrainTypeAt(x - dx, y - dy));
    rate *= std::min(ahead, behind);
    return rate * 0.025f;
}

float Vehicle::TurnRateFloor()
{
    // The speed rule's answer for the rate is its ground reading's speed or
    // 0, so the rate is a number when that speed is one; the speed's share
    // is then at least its least, the ground's factor at least its least,
    // and each float step of the same products is no larger than the rate's
    // (rounding keeps order between non-negative values). The mine
    // look-ahead would let the speed rule drop waypoints: no floor then, so
    // the rate is asked as always.
    constexpr float kNoFloor = -1.0f;
    if (gVehicleMineLookAhead || !CanMove())
        return kNoFloor;
    const VehicleType& t = Type();
    if (t.weight <= 0 || t.enginePower <= 0)
        return kNoFloor;
    if (std::isnan(KeptGroundReading(*this, Context(), t).s))
        return kNoFloor;
    float rate = HullTurningFactor(t) * kLeastSpeedShare * static_cast<float>(t.enginePower) /
                 static_cast<float>(t.weight);
    if (speed == 0.0f)
        rate *= 0.4f;
    rate *= kLeastTraverseFactor;
    return rate * 0.025f;
}

namespace {

// Degrees of a rise over a run of 2 d, held within 35 either way.
float TiltAngle(float rise, float d)
{
    if (rise == 0.0f)
        return 0.0f;
    const auto degrees = static_cast<float>(std::atan(static_cast<double>(rise) / (2.0 * d)) / kRadiansPerDegree);
    return std::clamp(degrees, -35.0f, 35.0f);
}

}  // namespace

void Vehicle::ApplyGroundTilt(bool flag)
{
    float p = 0.0f;
    float r = 0.0f;
    MeasureGroundTilt(p, r);
    // The drawing keeps its own copy: a frame drawn while a turn is computed
    // must not move the attitude the armour and the speed read.
    if (flag) {
        drawnPitch = p;
        drawnRoll = r;
        TiltDrawing(p, r);
    } else {
        pitch = p;
        roll = r;
    }
}

void Vehicle::MeasureGroundTilt(float& outPitch, float& outRoll)
{
    float px = x;
    float py = y;
    ApparentPosition(&px, &py, nullptr);
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    auto height = [map](float hx, float hy) { return map != nullptr ? map->GroundHeightAt(hx, hy) : 0.0f; };
    auto high = [&services](float hx, float hy) { return services.TerrainTypeAt(hx, hy) >= 31; };
    if (high(px, py)) {
        outPitch = outRoll = 0.0f;
        return;
    }
    // Each probe pair shortens to a tenth when either end stands on a
    // building or bridge, and measures nothing when one still does.
    float d = 6.0f;
    auto measure = [&](double along) {
        float vx = static_cast<float>(d * std::cos(along));
        float vy = static_cast<float>(d * std::sin(along));
        if (high(px + vx, py + vy) || high(px - vx, py - vy)) {
            d *= 0.1f;
            vx *= 0.1f;
            vy *= 0.1f;
        }
        if (high(px + vx, py + vy) || high(px - vx, py - vy))
            return 0.0f;
        return height(px + vx, py + vy) - height(px - vx, py - vy);
    };
    const double a = static_cast<double>(heading) * kRadiansPerDegree;
    const float rise = measure(a);
    outPitch = TiltAngle(rise, d);
    const float fall = -measure(a - 90.0 * kRadiansPerDegree);
    outRoll = TiltAngle(fall, d);
}
