/*
 * Checks how a unit measures distance and bearing, decides what it can see, and chooses whether
 * and with what to fire. Each test lays painted ground first, level or with a blocking ridge, then
 * places pieces on it and sets their fields directly. Sight results pass through the map's cache,
 * which the shared services' tick and the units' last moving ticks keep valid or stale, so the
 * tests steer those numbers by hand. The engagement tests build on the same sight rules and change
 * one condition at a time. The last test compares the prepared scan arc with the plain arc rule
 * over many points.
 */
#include <cmath>
#include <limits>

#include "foundation/random.h"
#include "unit_test_support.h"
#include "units/unit_sight.h"

namespace {

// A unit with a weapon 0 whose armour the test sets.
class ArmedUnit : public TestUnit {
public:
    using TestUnit::TestUnit;
    // One flag answers for every mode, so a case turns the same kind of unit from soft to armoured
    // just by setting it.
    bool armoured = false;
    bool HasWeapon(int32_t mode) override { return mode == 0; }
    bool IsArmoured(int32_t mode) override
    {
        (void)mode;
        return armoured;
    }
};

}  // namespace

// Supplies the ground and the pieces for the sight tests; the tick and the map services come from
// the base fixture.
class SightTest : public UnitFixture {
protected:
    // 12 x 4 cells of level ground; with a ridge, column 6 rises high
    // between the left and the right of the map.
    BattleMap& Ground(bool ridge)
    {
        builder_ = std::make_unique<PaintBuilder>(12, 4);
        builder_->AllLevels(2);
        if (ridge)
            for (int y = 0; y < 4; ++y)
                builder_->Level(6, y, 30);
        // Hands back the map in use, so a test can read heights from it or write to its sight
        // cache.
        return UseMap(*builder_);
    }

    // The piece starts in play and identified, so neither condition stands in the way of sight or
    // fire until a test changes it. Only position is required; the defaults give an Allied
    // infantry unit.
    ArmedUnit* Piece(float px, float py, SideByte unitSide = SideByte::kAllied, int32_t unitKind = kUnitKindInfantry)
    {
        auto* unit = Add(new ArmedUnit(unitKind));
        unit->x = px;
        unit->y = py;
        unit->inPlay = true;
        unit->side = unitSide;
        unit->spotLevel = kSpotIdentified;
        return unit;
    }

    // Held by the fixture so that the builder outlives the call to Ground; another call replaces
    // it.
    std::unique_ptr<PaintBuilder> builder_;
};

TEST_F(SightTest, DistancesRunBetweenEyePoints)
{
    // The ridge makes the two points differ in height. On level ground the answer would be 50 from
    // the sides 40 and 30, and a distance that ignored height would pass too.
    BattleMap& map = Ground(true);
    ArmedUnit* a = Piece(110.0f, 30.0f);
    ArmedUnit* b = Piece(150.0f, 60.0f);
    const float dz = map.GroundHeightAt(150.0f, 60.0f) - map.GroundHeightAt(110.0f, 30.0f);
    ASSERT_NE(dz, 0.0f) << "the fixture needs a slope";
    EXPECT_NEAR(a->DistanceToUnit(b), std::sqrt(40.0f * 40.0f + 30.0f * 30.0f + dz * dz), 1e-3);
    EXPECT_NEAR(a->DistanceToPoint(150.0f, 60.0f), a->DistanceToUnit(b), 1e-3);
}

TEST_F(SightTest, BearingsAreRelativeToTheHeadingAndFold)
{
    // The bearing runs the full circle from the heading, while the folded angle is the smaller way
    // round and stays within 0 to 180.
    struct Case {
        float heading, direction;
        float bearing, folded;
    };
    // For heading 350 and direction 10 the difference is -340, which wraps to 20. For direction
    // 300 it is -50, which wraps to 310 and folds to 360 - 310 = 50.
    const Case cases[] = {
        {350.0f, 10.0f, 20.0f, 20.0f},
        {350.0f, 300.0f, 310.0f, 50.0f},
        {0.0f, 180.0f, 180.0f, 180.0f},
        {90.0f, 90.0f, 0.0f, 0.0f},
        {10.0f, 350.0f, 340.0f, 20.0f},
    };
    Ground(false);
    ArmedUnit* unit = Piece(100.0f, 40.0f);
    constexpr double kDegrees = 3.14159265358979323846 / 180.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "heading " << c.heading << " direction " << c.direction);
        unit->heading = c.heading;
        // Puts the point 30 away in the wanted direction: 0 degrees lies along x and 90 along y.
        const float px = 100.0f + 30.0f * static_cast<float>(std::cos(c.direction * kDegrees));
        const float py = 40.0f + 30.0f * static_cast<float>(std::sin(c.direction * kDegrees));
        EXPECT_NEAR(unit->BearingToPoint(px, py, true, false), c.bearing, 1e-3);
        EXPECT_NEAR(unit->BearingToPoint(px, py, false, true), c.folded, 1e-3);
        EXPECT_NEAR(unit->AngleOffHeading(c.heading, px, py, true), c.folded, 1e-3);
        // The first and last cases fold to exactly 20, the half width of the arc, so they pin the
        // edge as inside. The small allowance is the same as in the angle checks above.
        EXPECT_EQ(unit->IsPointInArc(c.heading, 20.0f, px, py), c.folded <= 20.0f + 1e-3f);
    }
}

TEST_F(SightTest, PairIsAnsweredFromTheCacheUntilEitherUnitMoves)
{
    BattleMap& map = Ground(false);
    ArmedUnit* a = Piece(20.0f, 20.0f);
    ArmedUnit* b = Piece(200.0f, 60.0f, SideByte::kGerman);
    services.tick = 10;
    float visibility = -1.0f;
    // This first trace runs over level ground and finds a clear line, so the blocked entry stored
    // next contradicts the real ground.
    ASSERT_TRUE(a->TraceSightToUnit(b, &visibility));
    EXPECT_GT(visibility, 0.0f);
    EXPECT_TRUE(a->CanSeeUnit(b));

    // Whatever the cache holds is the answer while nobody moves.
    map.StoreLos(a, b, false, 0.25f, false, false, false);
    // Blocked with exactly 0.25 can only have come from the stored entry, since a new trace would
    // find the line clear.
    EXPECT_FALSE(a->TraceSightToUnit(b, &visibility));
    EXPECT_EQ(visibility, 0.25f);
    EXPECT_FALSE(a->CanSeeUnit(b));

    // The move at tick 11 comes after the entry of tick 10, so at tick 12 the entry no longer
    // counts and the line is traced again. Moving b alone is enough.
    b->lastMovingTick = 11;
    services.tick = 12;
    EXPECT_TRUE(a->TraceSightToUnit(b, nullptr));
    bool clear = false;
    // The return value says that an entry was found; whether the line is clear comes back through
    // the last argument.
    ASSERT_TRUE(map.LookupLos(a, b, clear));
    EXPECT_TRUE(clear) << "the fresh trace is stored";
}

// An entry lasts while neither unit has moved since the tick's stamp, as the
// installed map services tell the moves: the units' own services by the
// units' fields, others by their own answers.
TEST_F(SightTest, EntriesLastWhileBothUnitsStandStill)
{
    Ground(false);
    ArmedUnit* a = Piece(20.0f, 20.0f);
    ArmedUnit* b = Piece(200.0f, 60.0f, SideByte::kGerman);
    services.tick = 10;
    struct Case {
        int32_t movedA, movedB;
        bool lasts;
    };
    // With the tick at 10, a last move at 9 keeps the entry, but one at 10 already ends it: the
    // move must lie strictly before the tick. One unit failing this is enough.
    const Case cases[] = {{9, 9, true}, {-1, 0, true}, {10, 9, false}, {9, 10, false}, {11, 12, false}};
    for (const Case& c : cases) {
        a->lastMovingTick = c.movedA;
        b->lastMovingTick = c.movedB;
        // The prepared form, built once for a unit and then asked about others, must agree with
        // the direct question on every row.
        EXPECT_EQ(LastingSightEntries(*a).With(*b), c.lasts) << c.movedA << " " << c.movedB;
        EXPECT_EQ(a->SightEntryLasts(*b), c.lasts) << c.movedA << " " << c.movedB;
    }

    // Services that ignore the units' fields: every unit last moved at tick 3, except the chosen
    // one, which moved on the current tick 10.
    class OwnMoves : public NullMapServices {
    public:
        int32_t CurrentTick() override { return 10; }
        int32_t UnitLastMovingTick(const Unit* unit) override { return unit == moved ? 10 : 3; }
        const Unit* moved = nullptr;
    };
    OwnMoves own;
    SetMapServices(&own);
    // The fields say both moved; these services say neither did, then one.
    a->lastMovingTick = 12;
    b->lastMovingTick = 12;
    EXPECT_TRUE(LastingSightEntries(*a).With(*b));
    // Now b's last move equals the tick, 10 against 10, so the entry ends although neither unit's
    // field has changed.
    own.moved = b;
    EXPECT_FALSE(LastingSightEntries(*a).With(*b));
    // The replacement services live on this function's stack, so the fixture's own must be back in
    // place before they go.
    SetMapServices(&services);
}

TEST_F(SightTest, MortarSeesAroundItsReferencePointsUntilItMoves)
{
    Ground(true);
    ArmedUnit* mortar = Piece(30.0f, 40.0f);
    mortar->weaponClass = kWeaponClassMortar;
    ArmedUnit* reference = Piece(200.0f, 40.0f, SideByte::kAllied, kUnitKindFortification);
    // Together with the fortification kind, this type makes the piece a reference point for the
    // mortar. The point (210, 45) is about 11.2 from it, and (230, 45) about 30.4.
    reference->typeIndex = 2;
    // With the direct line blocked, a yes from CanSeePoint below can only come from the reference
    // point.
    ASSERT_FALSE(mortar->TraceSightToPoint(210.0f, 45.0f)) << "the ridge hides the point";
    EXPECT_TRUE(mortar->CanSeePoint(210.0f, 45.0f));
    EXPECT_FALSE(mortar->CanSeePoint(230.0f, 45.0f)) << "more than 20 from the reference point";

    // From here one condition is broken at a time and put back before the next, so each refusal
    // has a single cause: the side, the weapon class, then having moved.
    reference->side = SideByte::kGerman;
    EXPECT_FALSE(mortar->CanSeePoint(210.0f, 45.0f)) << "the other side's reference point";
    reference->side = SideByte::kAllied;
    mortar->weaponClass = kWeaponClassGun;
    EXPECT_FALSE(mortar->CanSeePoint(210.0f, 45.0f));
    mortar->weaponClass = kWeaponClassMortar;
    mortar->hasMoved = true;
    EXPECT_FALSE(mortar->CanSeePoint(210.0f, 45.0f));

    // The same holds for its fire at the point.
    mortar->hasMoved = false;
    mortar->inRange = true;
    mortar->areaFire = true;
    mortar->areaX = 210.0f;
    mortar->areaY = 45.0f;
    mortar->ammunition[kAmmoHe] = 5;
    int32_t ammo = -1;
    EXPECT_TRUE(mortar->CanEngageCurrentTarget(&ammo));
    EXPECT_EQ(ammo, kAmmoHe);
    mortar->hasMoved = true;
    EXPECT_FALSE(mortar->CanEngageCurrentTarget(&ammo));
}

TEST_F(SightTest, DangerCloseRefusesHighExplosiveNearSoftFriends)
{
    struct Case {
        const char* name;
        float dx, dy;
        SideByte side;
        int32_t kind;
        bool armoured;
        bool inPlay;
        bool engages;
    };
    // The limit is a true distance, not a box: 14 by 14 is 19.8 and refuses, while 15 by 14 is
    // 20.5 and fires. Exactly 20 fires as well, so only less than 20 refuses, and only for a soft
    // friend in play that is no fortification.
    const Case cases[] = {
        {"soft vehicle 14 by 14 away", 14.0f, 14.0f, SideByte::kAllied, kUnitKindVehicle, false, true, false},
        {"tank 14 by 14 away", 14.0f, 14.0f, SideByte::kAllied, kUnitKindVehicle, true, true, true},
        {"team 15 by 14 away (20.5)", 15.0f, 14.0f, SideByte::kAllied, kUnitKindInfantry, false, true, true},
        {"team 19.9 along x", 19.9f, 0.0f, SideByte::kAllied, kUnitKindInfantry, false, true, false},
        {"team 20 along x", 20.0f, 0.0f, SideByte::kAllied, kUnitKindInfantry, false, true, true},
        {"enemy team beside the point", 5.0f, 0.0f, SideByte::kGerman, kUnitKindInfantry, false, true, true},
        {"team out of play", 5.0f, 0.0f, SideByte::kAllied, kUnitKindInfantry, false, false, true},
        {"fortification", 5.0f, 0.0f, SideByte::kAllied, kUnitKindFortification, false, true, true},
    };
    Ground(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArmedUnit* gun = Piece(20.0f, 40.0f);
        gun->inRange = true;
        gun->areaFire = true;
        gun->areaX = 150.0f;
        gun->areaY = 40.0f;
        gun->ammunition[kAmmoHe] = 3;
        ArmedUnit* friendUnit = Piece(150.0f + c.dx, 40.0f + c.dy, c.side, c.kind);
        friendUnit->armoured = c.armoured;
        friendUnit->inPlay = c.inPlay;
        EXPECT_EQ(gun->CanEngageCurrentTarget(nullptr), c.engages);
        // The secondary weapon and observers are never held back.
        gun->secondaryWeapon = true;
        EXPECT_TRUE(gun->CanEngageCurrentTarget(nullptr));
        // Cleared again so that the next check rests on the observer flag alone.
        gun->secondaryWeapon = false;
        gun->observer = true;
        EXPECT_TRUE(gun->CanEngageCurrentTarget(nullptr));
        // Both pieces leave play before the next round; otherwise a soft friend still standing
        // near the point would refuse that round's shot too.
        friendUnit->inPlay = false;
        gun->inPlay = false;
    }
}

TEST_F(SightTest, EngagingATargetUnitNeedsItSpottedSeenInRangeAndStanding)
{
    Ground(false);
    ArmedUnit* gun = Piece(20.0f, 40.0f);
    ArmedUnit* enemy = Piece(150.0f, 40.0f, SideByte::kGerman, kUnitKindVehicle);
    enemy->armoured = true;
    gun->target = enemy;
    gun->inRange = true;
    gun->ammunition[kAmmoAp] = 4;
    int32_t ammo = -1;
    EXPECT_TRUE(gun->CanEngageCurrentTarget(&ammo));
    EXPECT_EQ(ammo, kAmmoAp);

    // Each condition is spoiled alone and restored, except the last: the enemy stays out of play,
    // so that keepTarget is what brings the engagement back.
    enemy->spotLevel = kSpotContact;
    EXPECT_FALSE(gun->CanEngageCurrentTarget(nullptr));
    enemy->spotLevel = kSpotIdentified;
    gun->inRange = false;
    EXPECT_FALSE(gun->CanEngageCurrentTarget(nullptr));
    gun->inRange = true;
    enemy->surrendered = true;
    EXPECT_FALSE(gun->CanEngageCurrentTarget(nullptr));
    enemy->surrendered = false;
    enemy->inPlay = false;
    EXPECT_FALSE(gun->CanEngageCurrentTarget(nullptr));
    gun->keepTarget = true;
    EXPECT_TRUE(gun->CanEngageCurrentTarget(nullptr)) << "a kept wreck is still engaged";

    // No rounds for it: an ordered area fire variant is given up.
    gun->target = nullptr;
    gun->areaFire = true;
    gun->areaFireVariant = true;
    gun->areaX = 100.0f;
    gun->areaY = 40.0f;
    gun->ammunition[kAmmoAp] = 0;
    // Cleared first, so that finding it set afterwards proves that the call itself reported the
    // change.
    gUnitStateChanged = false;
    // This question has side effects: with nothing to fire it drops the area fire order and its
    // variant and marks the unit state as changed.
    EXPECT_FALSE(gun->CanEngageCurrentTarget(&ammo));
    EXPECT_EQ(ammo, kAmmoNone);
    EXPECT_FALSE(gun->areaFire);
    EXPECT_FALSE(gun->areaFireVariant);
    EXPECT_TRUE(gUnitStateChanged);
}

TEST_F(SightTest, AmmunitionChoiceFollowsTheTargetsArmour)
{
    struct Case {
        const char* name;
        bool armouredTarget;
        bool area;
        int16_t counts[kAmmoKinds];  // HE, AP, tungsten, HEAT, smoke
        int32_t expected;
    };
    // Each tank row empties the kind chosen before it and leaves the later ones loaded. With {5,
    // 5, 0, 5, 0} tungsten is gone, so AP must win over HEAT and HE. The 9 smoke rounds are never
    // picked as a substitute.
    const Case cases[] = {
        {"tank: tungsten first", true, false, {5, 5, 5, 5, 0}, kAmmoTungsten},
        {"tank: then AP", true, false, {5, 5, 0, 5, 0}, kAmmoAp},
        {"tank: then HEAT", true, false, {5, 0, 0, 5, 0}, kAmmoHeat},
        {"tank: then HE", true, false, {5, 0, 0, 0, 0}, kAmmoHe},
        {"soft: HE", false, false, {5, 5, 5, 5, 0}, kAmmoHe},
        {"soft: then HEAT", false, false, {0, 5, 5, 5, 0}, kAmmoHeat},
        {"soft with only AP left fires it", false, false, {0, 5, 0, 0, 9}, kAmmoAp},
        {"area with only AP left has nothing", false, true, {0, 5, 0, 0, 9}, kAmmoNone},
        {"tungsten is no use at a soft target", false, false, {0, 0, 5, 0, 0}, kAmmoNone},
    };
    Ground(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArmedUnit* gun = Piece(20.0f, 40.0f);
        ArmedUnit* target = Piece(100.0f, 40.0f, SideByte::kGerman, kUnitKindVehicle);
        target->armoured = c.armouredTarget;
        for (int32_t k = 0; k < kAmmoKinds; ++k)
            gun->ammunition[k] = c.counts[k];
        gun->areaFire = c.area;
        // Area fire has no unit to judge by, so those rows pass a null target.
        EXPECT_EQ(gun->ChooseAmmunition(c.area ? nullptr : target, true), c.expected);
    }
}

TEST_F(SightTest, TargetPositionIsTheUnitOrTheAreaPoint)
{
    BattleMap& map = Ground(true);
    ArmedUnit* gun = Piece(20.0f, 40.0f);
    float px = 0.0f;
    float py = 0.0f;
    float pz = 0.0f;
    // With neither a target unit nor area fire there is no position to give.
    EXPECT_FALSE(gun->TargetPosition(&px, &py, &pz));
    gun->areaFire = true;
    gun->areaX = 125.0f;
    gun->areaY = 30.0f;
    ASSERT_TRUE(gun->TargetPosition(&px, &py, &pz));
    EXPECT_EQ(px, 125.0f);
    EXPECT_EQ(pz, map.SurfaceHeightAt(125.0f, 30.0f));
    ArmedUnit* enemy = Piece(60.0f, 50.0f, SideByte::kGerman);
    gun->target = enemy;
    // Area fire is still on, so this also shows that a target unit goes before the area point. An
    // output that is not wanted may be null.
    ASSERT_TRUE(gun->TargetPosition(&px, nullptr, &pz));
    EXPECT_EQ(px, 60.0f);
    EXPECT_EQ(pz, enemy->Elevation());
}

// A scan's arc answers as the rule does for every point: well inside, well
// outside, a hair either side of the edges, on the unit itself, for centres
// far outside 0..360 and arcs of every width.
TEST_F(SightTest, ScanArcAnswersAsTheRule)
{
    Ground(false);
    ArmedUnit* unit = Piece(100.0f, 40.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Centres beyond one turn must wrap as the rule wraps them, and for a NaN centre both sides
    // must still give the same answer.
    const float centres[] = {0.0f, 37.5f, 359.99f, -90.0f, 725.0f, -3599.0f, 3600.0f, 5000.0f, nan};
    const float widths[] = {0.0f, 0.5f, 5.0f, 22.5f, 40.0f, 90.0f, 179.5f, 180.0f, 181.0f};
    SetRandomSeed(7);
    for (const float centre : centres) {
        for (const float width : widths) {
            const ScanArc arc(centre, width);
            // A failed ASSERT leaves only this lambda, not the test, which is why the loop checks
            // for a fatal failure after each arc.
            auto expectSame = [&](float px, float py) {
                const float dx = px - unit->x, dy = py - unit->y;
                const float flat = std::sqrt(dx * dx + dy * dy);
                ASSERT_EQ(arc.Covers(*unit, px, py, dx, dy, flat), unit->IsPointInArc(centre, width, px, py))
                    << "centre " << centre << " half width " << width << " point (" << px << ", " << py << ")";
            };
            for (int k = 0; k < 400; ++k)
                expectSame(RandomFloat(240.0f), RandomFloat(80.0f));
            // Along both edges, a few thousandths of a degree either side.
            for (const float side : {-1.0f, 1.0f}) {
                for (const double off : {-0.06, -0.01, -0.0005, 0.0, 0.0005, 0.01, 0.06}) {
                    // For centre 37.5, half width 5 and offset -0.01, the two sides give 42.49 and
                    // 32.51 degrees, both just inside the arc.
                    const double a = (static_cast<double>(centre) + side * (width + off)) * 3.14159265358979 / 180.0;
                    // At 0.02 from the unit, one float step near x = 100, about 0.0000076, already
                    // turns the direction by some 0.02 degrees. Rounding alone can then carry a
                    // point over the edge, and both answers must still agree.
                    for (const double r : {0.02, 1.0, 30.0, 90.0})
                        expectSame(unit->x + static_cast<float>(r * std::cos(a)),
                                   unit->y + static_cast<float>(r * std::sin(a)));
                }
            }
            // Here both offsets and the distance are zero, so the point has no direction of its
            // own.
            expectSame(unit->x, unit->y);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}
