// Vehicle weapons: aim and reload times, weapon reach, the turret and its
// traverse, and the machine-gun fire step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>

#include <cmath>

#include "foundation/random.h"
#include "game/database_layout.h"
#include "map/battle_map.h"
#include "map/sight_trace_count.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/vehicle/vehicle.h"

namespace {

namespace vl = dblayout::vehicle;
using dblayout::kTableVehicles;

constexpr double kRadians = 3.14159265358979 / 180.0;

// The fire decision takes the first candidate it is offered.
class FirstCandidate : public FakeAiHooks {
public:
    void FireDecision(Unit& unit, Unit* candidate, bool flag) override
    {
        FakeAiHooks::FireDecision(unit, candidate, flag);
        if (bestUnit == nullptr) {
            bestUnit = candidate;
            bestScore = 1.0f;
        }
    }
};

class VehicleWeaponsTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        PaintBuilder b(40, 10);
        b.AllLevels(2);
        UseMap(b);
    }

    Vehicle* Make(int32_t type, float px = 100.0f, float py = 100.0f, float heading = 0.0f,
                  int32_t force = kForceGermanArmy)
    {
        auto* v = Add(new Vehicle);
        v->InitFromType(type, force, 2, px, py, heading);
        v->inPlay = true;
        return v;
    }

    // An enemy team in plain sight at the bearing and distance.
    TestUnit* Enemy(const Vehicle& v, float bearing, float distance)
    {
        auto* u = Add(new TestUnit);
        const double a = bearing * kRadians;
        u->x = v.x + static_cast<float>(distance * std::cos(a));
        u->y = v.y + static_cast<float>(distance * std::sin(a));
        u->inPlay = true;
        u->side = v.side == SideByte::kGerman ? SideByte::kAllied : SideByte::kGerman;
        u->spotLevel = kSpotIdentified;
        u->men = 5;
        return u;
    }
};

TEST_F(VehicleWeaponsTest, AimAndReloadTimes)
{
    Vehicle* v = Make(kPanzerIvH);
    v->rangingCount = 0;
    EXPECT_FLOAT_EQ(v->AimTime(false, false), 4.5f);
    EXPECT_FLOAT_EQ(v->AimTime(false, true), 2.5f);
    v->rangingCount = 2;
    EXPECT_FLOAT_EQ(v->AimTime(false, false), 2.5f);
    for (int32_t i = 0; i < 100; ++i) {
        const float t = v->AimTime(true, false);
        EXPECT_GE(t, 2.5f * 0.8f);
        EXPECT_LT(t, 2.5f * 1.2f);
    }

    const int32_t weapon = v->Type().mainWeapon;
    const WeaponType* w = FindWeaponType(weapon);
    ASSERT_NE(w, nullptr);
    const int32_t level = v->ExperienceLevel();
    auto expected = [&](int32_t l) { return ReloadTime(weapon, w->weaponClass, w->shellWeight[kAmmoHe], l); };
    EXPECT_FLOAT_EQ(v->ReloadTime(false, false), expected(level));
    struct Case {
        int32_t flags;
        int32_t levelDrop;
        bool openTop;
    } const cases[] = {{0x20, 3, false}, {0x800, 1, false}, {0x820, 4, false}, {0, 0, true}};
    for (const Case& c : cases) {
        SetInt(kTableVehicles, kPanzerIvH, vl::kVehicleFlags, 2, c.flags);
        SetInt(kTableVehicles, kPanzerIvH, vl::kRoofArmour, 2, c.openTop ? 0 : 18);
        ASSERT_TRUE(Reload());
        EXPECT_FLOAT_EQ(v->ReloadTime(false, false), expected(level - c.levelDrop) * (c.openTop ? 0.9f : 1.0f))
            << c.flags;
    }
    EXPECT_EQ(Make(kOpelBlitz)->ReloadTime(true, false), 0.0f);
}

TEST_F(VehicleWeaponsTest, TraverseRatesAndSteps)
{
    SetInt(kTableVehicles, kPanzerIvH, vl::kTraverseKind, 4, 2);
    SetInt(kTableVehicles, kPanzerIvH, vl::kGunOverhang, 4, 1);
    ASSERT_TRUE(Reload());
    Vehicle* v = Make(kPanzerIvH);
    EXPECT_FLOAT_EQ(v->TurretTraverseRate(), 0.35f);
    // The barrel swung into woods 6 m out turns at half the rate.
    services.terrainAt = [&](float px, float py) {
        return std::fabs(px - (v->x + 6.0f)) < 0.01f && std::fabs(py - v->y) < 0.01f ? 14 : 0;
    };
    EXPECT_FLOAT_EQ(v->TurretTraverseRate(), 0.175f);
    services.terrainAt = nullptr;

    // A point dead astern: the turret turns toward decreasing bearing when
    // its own bearing is the larger, else toward increasing bearing.
    auto at = [&](float bearing, float distance, float& px, float& py) {
        px = v->x + static_cast<float>(distance * std::cos(bearing * kRadians));
        py = v->y + static_cast<float>(distance * std::sin(bearing * kRadians));
    };
    float px, py;
    v->turretBearing = -160.0f;  // 200 absolute
    at(20.0f, 100.0f, px, py);
    v->TraverseTowardBearing(px, py);
    EXPECT_FLOAT_EQ(v->turretTurnStep, -0.35f);
    v->turretBearing = 10.0f;
    at(190.0f, 100.0f, px, py);
    v->TraverseTowardBearing(px, py);
    EXPECT_FLOAT_EQ(v->turretTurnStep, 0.35f);
    // Within one tick's turn the turret is laid straight on.
    v->turretBearing = 0.0f;
    at(0.2f, 100.0f, px, py);
    v->TraverseTowardBearing(px, py);
    EXPECT_EQ(v->turretTurnStep, 0.0f);
    EXPECT_NEAR(v->TurretBearing(), 0.2f, 1e-3);

    // A destroyed gun never turns.
    v->gunDestroyed = true;
    EXPECT_EQ(v->TurretTraverseRate(), 0.0f);
    v->TraverseTowardBearing(v->x, v->y + 100.0f);
    EXPECT_EQ(v->turretTurnStep, 0.0f);
}

TEST_F(VehicleWeaponsTest, MountLimitsAndBearing)
{
    SetInt(kTableVehicles, kPanzerIvH, vl::kTraverseKind, 4, 5);
    SetInt(kTableVehicles, kPanzerIvH, vl::kMountDirection, 2, 10);
    SetInt(kTableVehicles, kPanzerIvH, vl::kMountArcMinus, 2, 10);
    ASSERT_TRUE(Reload());
    Vehicle* v = Make(kPanzerIvH);
    // A step that would leave the mount's arc is refused.
    v->turretBearing = 9.9f;
    v->TraverseTowardBearing(v->x, v->y + 100.0f);
    EXPECT_EQ(v->turretTurnStep, 0.0f);
    v->turretBearing = 0.0f;
    v->TraverseTowardBearing(v->x, v->y + 100.0f);
    EXPECT_GT(v->turretTurnStep, 0.0f);

    EXPECT_TRUE(v->MountArcCovers(v->x + 100.0f, v->y + 15.0f, false));   // 8.5 degrees
    EXPECT_FALSE(v->MountArcCovers(v->x + 100.0f, v->y + 15.0f, true));   // half arc: 5
    EXPECT_FALSE(v->MountArcCovers(v->x + 100.0f, v->y - 25.0f, false));  // 14 the other way

    v->useMainGun = true;
    v->reloadCountdown = 0.2f;
    EXPECT_TRUE(v->GunBearsOnPoint(v->x + 100.0f, v->y + 15.0f));
    v->reloadCountdown = 0.5f;
    EXPECT_FALSE(v->GunBearsOnPoint(v->x + 100.0f, v->y + 15.0f));
    v->reloadCountdown = 0.2f;
    v->turnRate = 1.0f;
    EXPECT_FALSE(v->GunBearsOnPoint(v->x + 100.0f, v->y + 15.0f));

    // The tilt met by the gun at its bearing, on ground rising to the east
    // and north.
    PaintBuilder slope(40, 10);
    for (int32_t cx = 0; cx < 40; ++cx)
        for (int32_t cy = 0; cy < 10; ++cy)
            slope.Level(cx, cy, std::min(7, cx / 3 + cy / 2));
    UseMap(slope);
    v->ApplyGroundTilt(false);
    const float p = v->pitch;
    const float r = v->roll;
    ASSERT_NE(p, 0.0f);
    ASSERT_NE(r, 0.0f);
    struct Case {
        float bearing, expected;
    } const cases[] = {{0, -p}, {90, -r}, {180, p}, {-90, r}, {-45, 0.5f * r - 0.5f * p}, {45, -0.5f * p - 0.5f * r}};
    for (const Case& c : cases) {
        v->turretBearing = c.bearing;
        EXPECT_FLOAT_EQ(v->TiltAtTurret(), c.expected) << c.bearing;
    }
}

TEST_F(VehicleWeaponsTest, WeaponReach)
{
    Vehicle* truck = Make(kOpelBlitz);
    for (float range : {0.0f, 5.0f, 100.0f, 2000.0f})
        EXPECT_FALSE(truck->IsInWeaponRange(range, false, 1.0f)) << range;
    Vehicle* tank = Make(kPanzerIvH);
    float lo = 0.0f, hi = 0.0f;
    tank->MainGunRange(&lo, &hi);
    EXPECT_GE(lo, 8.0f);
    EXPECT_TRUE(tank->IsInWeaponRange(hi, false, 1.0f));
    EXPECT_FALSE(tank->IsInWeaponRange(hi * 1.01f, false, 1.0f));
    // Machine guns bring the reach down to the muzzle.
    EXPECT_TRUE(tank->IsInWeaponRange(1.0f, false, 1.0f));
}

// The reach asked for a table of ranges and factors, with the machine guns
// manned and silent, answers as the rule written out in full: the main gun's
// span, opened to the muzzle and out to the longest gun by any usable machine
// gun, the far end times the factor.
TEST_F(VehicleWeaponsTest, WeaponReachAnswersAsTheFullRule)
{
    auto plain = [](Vehicle& v, float range, float factor) {
        float lo = 999999.0f;
        float hi = 0.0f;
        if (!v.secondaryWeapon && v.Type().mainWeapon != kWeaponNone)
            v.MainGunRange(&lo, &hi);
        const VehicleType& t = v.Type();
        const int32_t groups[3][2] = {{t.externalMgId, v.UsableExternalMachineGuns(false)},
                                      {t.coaxMgId, v.UsableCoaxialMachineGuns(false)},
                                      {t.hullMgId, v.CanFireHullMachineGun()}};
        for (const auto& group : groups) {
            if (group[1] <= 0)
                continue;
            lo = 0.0f;
            const SmallArmsType* type = FindSmallArmsType(group[0]);
            hi = std::max(hi, type != nullptr ? static_cast<float>(type->maxRange) : 0.0f);
        }
        hi = hi * factor;
        return lo <= range && range <= hi;
    };
    Vehicle* tank = Make(kPanzerIvH);
    Vehicle* truck = Make(kOpelBlitz);
    float lo = 0.0f, hi = 0.0f;
    tank->MainGunRange(&lo, &hi);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float ranges[] = {-1.0f, -0.0f, 0.0f, 1.0f, lo - 0.1f, lo, hi / 2.0f, hi, hi * 1.01f, hi * 1.3f,
                            hi * 2.0f, 600.0f, 1200.0f, nan};
    const float factors[] = {1.0f, 1.3f, 0.5f, 0.0f, -0.0f, -1.0f, nan};
    for (const bool silent : {false, true}) {
        for (Vehicle* v : {tank, truck}) {
            if (silent)
                std::fill(std::begin(v->mgAmmo), std::end(v->mgAmmo), uint8_t{0});
            for (const bool secondary : {false, true}) {
                v->secondaryWeapon = secondary;
                for (const float range : ranges)
                    for (const float factor : factors)
                        EXPECT_EQ(v->IsInWeaponRange(range, false, factor), plain(*v, range, factor))
                            << v->Type().mainWeapon << " silent " << silent << " secondary " << secondary
                            << " range " << range << " factor " << factor;
            }
            v->secondaryWeapon = false;
        }
    }
}

TEST_F(VehicleWeaponsTest, MachineGunsPickTargetsInTheirArcs)
{
    FirstCandidate ai;
    Vehicle* v = Make(kPanzerIvH, 100.0f, 100.0f, 0.0f);
    v->buttonedUp = true;
    for (float& timer : v->mgTimer)
        timer = 0.0f;
    // Behind the hull: only the external gun could reach it, and a buttoned-
    // up crew without a remote mount does not man it.
    TestUnit* behind = Enemy(*v, 180.0f, 50.0f);
    v->FireMachineGuns();
    EXPECT_EQ(v->mgTimer[0], 1.0f);  // nothing found: again after a second
    EXPECT_EQ(v->activeMgId, kSmallArmsNone);
    // Ahead within the hull gun's arc, 50 m off: a burst with the close
    // factor 0.5183.
    TestUnit* ahead = Enemy(*v, 10.0f, 50.0f);
    (void)behind;
    const uint8_t before = v->mgAmmo[MachineGunClass(v->Type().hullMgId)];
    v->mgTimer[0] = 0.0f;
    const uint32_t seed = GetRandomSeed();
    v->FireMachineGuns();
    EXPECT_EQ(v->mgAmmo[MachineGunClass(v->Type().hullMgId)], before - 1);
    EXPECT_GT(v->mgTimer[0], 11.0f * 0.8f * 0.51f);
    EXPECT_LT(v->mgTimer[0], 11.0f * 1.2f * 0.52f);
    EXPECT_NE(GetRandomSeed(), seed);
    EXPECT_EQ(v->target, nullptr);  // the tank keeps its own target choice
    (void)ahead;

    // No burst while the target is a fortification, and the timers stand.
    auto* bunker = Add(new TestUnit(kUnitKindFortification));
    v->target = bunker;
    v->mgTimer[0] = 0.5f;
    v->FireMachineGuns();
    EXPECT_EQ(v->mgTimer[0], 0.5f);
    v->target = nullptr;
}

// An open hatch and no front shield: the external gun's arc is all round,
// right behind the hull included; the hull gun's is not.
TEST_F(VehicleWeaponsTest, ExternalGunSweepsAllRound)
{
    FirstCandidate ai;
    Vehicle* v = Make(kPanzerIvH, 100.0f, 100.0f, 90.0f);
    v->buttonedUp = false;
    for (float& timer : v->mgTimer)
        timer = 0.0f;
    Enemy(*v, 270.0f, 60.0f);
    const uint8_t before = v->mgAmmo[MachineGunClass(v->Type().externalMgId)];
    v->FireMachineGuns();
    EXPECT_EQ(v->mgTimer[0], 1.0f);
    EXPECT_NE(v->mgTimer[2], 1.0f);
    EXPECT_EQ(v->mgAmmo[MachineGunClass(v->Type().externalMgId)], before - 1);
}

TEST_F(VehicleWeaponsTest, OneBurstLeftForTwoGuns)
{
    FirstCandidate ai;
    SetInt(kTableVehicles, kOpelBlitz, vl::kExternalMgId, 4, 20);
    SetInt(kTableVehicles, kOpelBlitz, vl::kExternalMgCount, 1, 2);
    ASSERT_TRUE(Reload());
    Vehicle* v = Make(kOpelBlitz);
    Enemy(*v, 90.0f, 300.0f);
    for (float& timer : v->mgTimer)
        timer = 0.0f;
    const int32_t cls = MachineGunClass(20);
    v->mgAmmo[cls] = 1;
    const size_t effects = services.effects.size();
    v->FireMachineGuns();
    EXPECT_EQ(v->mgAmmo[cls], 0);
    EXPECT_EQ(services.effects.size(), effects + 1);
    // A vehicle without a main gun takes the unit it fired at as its target;
    // with no burst left it has no machine gun to prefer.
    EXPECT_NE(v->target, nullptr);
    EXPECT_TRUE(v->useMainGun);
}

// A fire decision that takes nothing and says so beforehand, or not.
class TakesNothing : public FakeAiHooks {
public:
    bool MayTakeCandidate(Unit& unit, Unit& candidate, bool flag) override
    {
        (void)unit, (void)candidate, (void)flag;
        return !saysSo;
    }
    bool saysSo = true;
};

// A scan leaves out the sight questions about a candidate the decision
// cannot take only where the cache would forget their answers anyway.
TEST_F(VehicleWeaponsTest, ScanAsksSightWhereTheAnswerIsKept)
{
    struct Case {
        const char* what;
        bool saysSo;
        bool freshCache;
        int32_t enemyLastMoved;
        int32_t scannerLastMoved;
        bool asked;
    } const cases[] = {
        {"moving: forgotten", true, false, 10, 0, false},
        {"moving, decision unsure", false, false, 10, 0, true},
        {"still since the old answer: kept", true, false, 7, 0, true},
        {"the scanner moved: forgotten", true, false, 7, 10, false},
        {"the first answer makes the cache", true, true, 10, 0, true},
    };
    TakesNothing ai;
    Vehicle* v = Make(kPanzerIvH, 100.0f, 100.0f, 0.0f);
    TestUnit* enemy = Enemy(*v, 5.0f, 50.0f);
    BattleMap& map = *services.map;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ai.saysSo = c.saysSo;
        ai.asked.clear();
        map.FreeLosCache();
        v->lastMovingTick = 0;
        enemy->lastMovingTick = 0;
        services.tick = 5;
        if (!c.freshCache) {
            ASSERT_TRUE(v->CanSeeUnit(enemy));  // an answer of tick 5
        }
        services.tick = 10;
        enemy->lastMovingTick = c.enemyLastMoved;
        v->lastMovingTick = c.scannerLastMoved;
        for (float& timer : v->mgTimer)
            timer = 0.0f;
        const uint64_t traces = gSightTraceCount;
        v->FireMachineGuns();
        EXPECT_EQ(gSightTraceCount > traces, c.asked);
        EXPECT_EQ(!ai.asked.empty(), c.asked);
        EXPECT_EQ(v->mgTimer[0], 1.0f);  // nothing taken either way
        bool clear = false;
        if (c.asked && c.enemyLastMoved < 10) {
            EXPECT_TRUE(map.LookupLos(v, enemy, clear)) << "the answer of tick 10 is there for later";
        }
        if (c.freshCache) {
            EXPECT_NE(map.GetLosCache(), nullptr);
        }
    }
}

// Every candidate the scan cannot take is turned away before the decision
// hears of it, whatever the decision would say; the aircraft only where the
// scan allows them.
TEST_F(VehicleWeaponsTest, ScanTurnsAwayWhatItCannotTake)
{
    FakeAiHooks ai;
    Vehicle* v = Make(kPanzerIvH, 100.0f, 100.0f, 0.0f);
    TestUnit* taken = Enemy(*v, 10.0f, 50.0f);
    Enemy(*v, 12.0f, 60.0f)->inPlay = false;
    Enemy(*v, 14.0f, 60.0f)->spotLevel = 0;
    Enemy(*v, 16.0f, 60.0f)->shownElsewhere = true;
    Enemy(*v, 18.0f, 60.0f)->surrendered = true;
    Enemy(*v, 20.0f, 1200.0f);  // beyond reach
    Enemy(*v, 90.0f, 50.0f);    // outside the arc
    TestUnit* bunker = Enemy(*v, -10.0f, 50.0f);
    bunker->kind = kUnitKindFortification;
    TestUnit* plane = Enemy(*v, -12.0f, 50.0f);
    plane->kind = kUnitKindAircraft;
    Unit* found = nullptr;

    v->CheckAreaFireTarget(0.0f, 45.0f, 1000.0f, false, &found, false, false);
    EXPECT_EQ(ai.asked, (std::vector<Unit*>{taken}));
    ai.asked.clear();
    v->CheckAreaFireTarget(0.0f, 45.0f, 1000.0f, false, &found, false, true);
    EXPECT_EQ(ai.asked, (std::vector<Unit*>{taken, plane}));
}

// A fire decision that changes the unit list when it hears of its first
// candidate.
class ChangesTheList : public FakeAiHooks {
public:
    void FireDecision(Unit& unit, Unit* candidate, bool flag) override
    {
        FakeAiHooks::FireDecision(unit, candidate, flag);
        if (asked.size() == 1 && change)
            change();
    }
    std::function<void()> change;
};

// A scan offers the enemies in list order, itself and friends left out, the
// target alone when held to it, and goes on along the list as it stands when
// a decision changes it.
TEST_F(VehicleWeaponsTest, ScanOffersTheEnemiesOfTheListAsItStands)
{
    ChangesTheList ai;
    Vehicle* v = Make(kPanzerIvH, 100.0f, 100.0f, 0.0f);
    TestUnit* a = Enemy(*v, 10.0f, 50.0f);
    TestUnit* friendly = Enemy(*v, 20.0f, 50.0f);
    friendly->side = v->side;
    TestUnit* b = Enemy(*v, 30.0f, 50.0f);
    TestUnit* c = Enemy(*v, 40.0f, 50.0f);
    TestUnit* late = Enemy(*v, 50.0f, 50.0f);
    HandleList& list = operation.units;
    list.Remove(late, false);
    Unit* found = nullptr;

    v->CheckAreaFireTarget(0.0f, 181.0f, 1000.0f, false, &found, false, false);
    EXPECT_EQ(ai.asked, (std::vector<Unit*>{a, b, c}));

    ai.asked.clear();
    v->target = c;
    v->CheckAreaFireTarget(0.0f, 181.0f, 1000.0f, true, &found, false, false);
    EXPECT_EQ(ai.asked, (std::vector<Unit*>{c}));
    v->target = nullptr;

    ai.asked.clear();
    ai.change = [&] {
        list.Remove(b, false);
        list.Append(late);
    };
    v->CheckAreaFireTarget(0.0f, 181.0f, 1000.0f, false, &found, false, false);
    EXPECT_EQ(ai.asked, (std::vector<Unit*>{a, c, late}));
}

}  // namespace
