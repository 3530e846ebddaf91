/*
 * Checks that battle events survive the trip through a byte stream and that a list of them keeps
 * its times, order and bytes. The stream tests build an event, write it through a scratch stream,
 * compare the size and chosen bytes with the expected layout, then read it back and compare
 * fields. Units named by an event have to be joined to the battle first, because the reader
 * refuses a state whose unit is no longer in the battle's list. The list tests cover how ticks are
 * set, how events at one tick are ordered, and whether the playback sort agrees with a plain
 * stable sort. The last tests write whole lists, and read them back both whole and cut short.
 */
#include <cmath>
#include <cstring>

#include "replay_test_support.h"
#include "foundation/random.h"
#include "map/map_changes.h"
#include "units/infantry/infantry.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kForceUsArmy = 0;
constexpr int32_t kHeadquarters = 0;  // three weapon records, three per-man bytes
constexpr int32_t kRifleSquad = 3;    // squad: three weapon records
constexpr int32_t kMgTeam = 11;       // one weapon record, two per-man bytes
constexpr int32_t kSherman = 10;

// Gives the stream tests a write and a read of a single event, both through the same scratch
// stream. The bytes pass through the test in between, so a test can look at the layout before it
// hands them to the reader.
class BattleEventStreamTest : public BattleFixture {
protected:
    std::vector<uint8_t> WriteOne(const BattleEvent& event)
    {
        return scratch.Write([&](FileStream& s) { WriteBattleEvent(s, event); });
    }
    // The event read back, or false when the reader refused it.
    bool ReadOne(const std::vector<uint8_t>& bytes, BattleEvent& out)
    {
        // Starts as false so that an event counts as refused if the callback never gets to the
        // reader. The check below also demands that the stream's own verdict and the reader's
        // result agree: a refused event must leave the stream marked as failed, and an accepted
        // one must not.
        bool taken = false;
        const bool sound = scratch.Read(bytes, [&](FileStream& s) { taken = ReadBattleEvent(s, out); });
        EXPECT_EQ(sound, taken);
        return taken;
    }

    ScratchStream scratch;
};

// Joins two bytes, high byte first, and the cast gives the sign back: 0x00 0x25 is 37, and 0xFF
// 0xFE is -2. There is no bounds check, so a caller must know that the byte after the given place
// exists.
int16_t ShortAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<int16_t>((bytes[at] << 8) | bytes[at + 1]);
}

TEST_F(BattleEventStreamTest, HeadKeepsHeightInThirds)
{
    BattleEvent event;
    event.kind = kBattleEventFire;
    event.tick = 1234;
    event.x = 101.5f;
    event.y = 202.25f;
    event.z = 12.34f;
    const std::vector<uint8_t> bytes = WriteOne(event);
    // The head is one byte of kind, two of tick, four each for x and y, and two for the height: 1
    // + 2 + 4 + 4 + 2 = 13. This is an ASSERT because the lines below index into the bytes, up to
    // place 12.
    ASSERT_EQ(bytes.size(), 13u);
    EXPECT_EQ(bytes[0], kBattleEventFire);
    EXPECT_EQ(ShortAt(bytes, 1), 1234);
    EXPECT_EQ(ShortAt(bytes, 11), 37);  // 12.34 x 3 + 0.5 = 37.52
    BattleEvent back;
    ASSERT_TRUE(ReadOne(bytes, back));
    EXPECT_EQ(back.tick, 1234);
    EXPECT_EQ(back.x, 101.5f);
    EXPECT_EQ(back.y, 202.25f);
    // The height comes back as 37 / 3 = 12.333, not as the 12.34 that went in, while x and y
    // return exactly.
    EXPECT_NEAR(back.z, 12.333f, 0.001f);
}

TEST_F(BattleEventStreamTest, FixedPointOutOfRangeIsClampedNotWrapped)
{
    BattleEvent event;
    event.kind = kBattleEventShot;
    // Had the value wrapped to 16 bits, 60,000 would become -5,536 and the shot would end near
    // -1,845. Clamping keeps it on the right side at 32,767 / 3, about 10,922.3.
    event.shot.endX = 20000.0f;  // 60,000 in thirds
    event.shot.endY = -20000.0f;
    // NaN fails every ordered comparison, so limits tested by comparison alone would let it
    // through to the integer conversion. It has to come back as plain zero.
    event.shot.endZ = std::nanf("");
    // The flight time is a plain count and is not scaled by three. Cut down to 16 bits, 70,000
    // would turn into 4,464, a believable but wrong time; the limit of 32,767 is expected instead.
    event.shot.flightTicks = 70000;
    BattleEvent back;
    ASSERT_TRUE(ReadOne(WriteOne(event), back));
    EXPECT_NEAR(back.shot.endX, 32767.0f / 3.0f, 0.01f);
    EXPECT_NEAR(back.shot.endY, -32768.0f / 3.0f, 0.01f);
    EXPECT_EQ(back.shot.endZ, 0.0f);
    EXPECT_EQ(back.shot.flightTicks, 32767);
}

// Every kind but the unit state, with the size its record takes and the
// fields that must come back.
TEST_F(BattleEventStreamTest, EveryKindRoundTrips)
{
    // Both units are joined before any case runs, since the shot, sound and hit records name them
    // and the checks expect the very same pointers back.
    auto* tank = Join(new Vehicle);
    tank->InitFromType(kSherman, kForceUsArmy, 2, 100.0f, 100.0f, 0.0f);
    auto* squad = Join(new Infantry);
    squad->InitFromType(kRifleSquad, kForceUsArmy, 2, 120.0f, 100.0f, 0.0f);

    // One row for each kind: the bytes its body adds after the 13-byte head, a step that fills the
    // event before writing, and a step that checks the copy read back. A kind with a body of 0
    // bytes has empty steps, so just its size, kind and tick are tested.
    struct Case {
        BattleEventKind kind;
        size_t bodyBytes;
        std::function<void(BattleEvent&)> fill;
        std::function<void(const BattleEvent&)> check;
    };
    const std::vector<Case> cases = {
        {kBattleEventShot, 26,
         [&](BattleEvent& e) {
             e.shot.shooter = squad;
             e.shot.target = tank;
             e.shot.endX = 150.5f;
             e.shot.endY = 160.25f;
             e.shot.endZ = 3.0f;
             e.shot.burstSize = 1.5f;
             e.shot.muzzleHeight = 2.25f;
             e.shot.flightTicks = 12;
             e.shot.effectType = 13;
             e.shot.raisedImpact = true;
             e.shot.treeBurstCloud = true;
         },
         [&](const BattleEvent& e) {
             EXPECT_EQ(e.shot.shooter, squad);
             EXPECT_EQ(e.shot.target, tank);
             // End points are stored in thirds, so 150.5 is 451.5 steps and no whole number holds
             // it. The tolerance is just over one third, which allows for rounding either way.
             EXPECT_NEAR(e.shot.endX, 150.5f, 0.34f);
             EXPECT_NEAR(e.shot.endY, 160.25f, 0.34f);
             EXPECT_EQ(e.shot.endZ, 3.0f);
             EXPECT_EQ(e.shot.burstSize, 1.5f);
             EXPECT_EQ(e.shot.muzzleHeight, 2.25f);
             EXPECT_EQ(e.shot.flightTicks, 12);
             EXPECT_EQ(e.shot.effectType, 13);
             EXPECT_TRUE(e.shot.raisedImpact);
             // Two of the four flags are set and two are left alone, in alternation, so a flag
             // read from its neighbour's place would show up here.
             EXPECT_FALSE(e.shot.noImpactCloud);
             EXPECT_TRUE(e.shot.treeBurstCloud);
             EXPECT_FALSE(e.shot.alwaysVisible);
         }},
        {kBattleEventSound, 28,
         [&](BattleEvent& e) {
             e.sound.soundUnit = tank;
             e.sound.soundNumber = 300;
             e.sound.soundKind = 12;
             e.sound.looping = true;
             e.sound.loudness = 0.8f;
             e.sound.sidePoints[0][0] = 10.0f;
             e.sound.sidePoints[1][2] = 4.0f;
             e.sound.audible[1] = true;
         },
         [&](const BattleEvent& e) {
             EXPECT_EQ(e.sound.soundUnit, tank);
             EXPECT_EQ(e.sound.soundNumber, 300);
             EXPECT_EQ(e.sound.soundKind, 12);
             EXPECT_TRUE(e.sound.looping);
             // 0.8 has no exact binary form, so this equality holds only if the same float bits
             // come back; a scaled integer would not do.
             EXPECT_EQ(e.sound.loudness, 0.8f);
             EXPECT_EQ(e.sound.sidePoints[0][0], 10.0f);
             EXPECT_EQ(e.sound.sidePoints[1][2], 4.0f);
             // The two sides get different values, so that a swap of the sides cannot pass
             // unnoticed.
             EXPECT_FALSE(e.sound.audible[0]);
             EXPECT_TRUE(e.sound.audible[1]);
         }},
        {kBattleEventFire, 0, [](BattleEvent&) {}, [](const BattleEvent&) {}},
        {kBattleEventFeatureDestroyed, 0, [](BattleEvent&) {}, [](const BattleEvent&) {}},
        {kBattleEventSmokeStart, 14,
         [](BattleEvent& e) { e.smoke = {2450, 6550, 20.0f}; },
         [](const BattleEvent& e) {
             EXPECT_EQ(e.smoke.startTick, 2450);
             EXPECT_EQ(e.smoke.remainingTicks, 6550);
             EXPECT_EQ(e.smoke.smokeSize, 20.0f);
         }},
        {kBattleEventSmokeEnd, 0, [](BattleEvent&) {}, [](const BattleEvent&) {}},
        {kBattleEventGroundObjectAdd, 15,
         [](BattleEvent& e) { e.groundObject = {4.5f, 45.0f, 0.25f, true}; },
         [](const BattleEvent& e) {
             EXPECT_EQ(e.groundObject.objectSize, 4.5f);
             EXPECT_EQ(e.groundObject.objectAngle, 45.0f);
             EXPECT_EQ(e.groundObject.objectOffset, 0.25f);
             EXPECT_TRUE(e.groundObject.changesTerrain);
         }},
        {kBattleEventGroundObjectRemove, 0, [](BattleEvent&) {}, [](const BattleEvent&) {}},
        {kBattleEventGroundObjectReveal, 0, [](BattleEvent&) {}, [](const BattleEvent&) {}},
        {kBattleEventFeatureDamage, 12,
         [](BattleEvent& e) { e.featureDamage = {123.75f, 7}; },
         [](const BattleEvent& e) {
             EXPECT_EQ(e.featureDamage.damage, 123.75f);
             EXPECT_EQ(e.featureDamage.featureState, 1);  // a flag
         }},
        {kBattleEventVehicleHit, 19,
         [&](BattleEvent& e) {
             e.vehicleHit.hitUnit = tank;
             e.vehicleHit.hitKind = 4;
             // Negative on purpose: the facing has to keep its sign through the stream.
             e.vehicleHit.hitFacing = -2;
             e.vehicleHit.hitCrew = 3;
             // Places 1 to 7 are used and place 0 is left out. The odd ones get 5 and the even
             // ones 0, and the check expects 1 and 0, because an outcome is stored as a flag and
             // not as a number. The alternation would reveal a record shifted by one place.
             for (int i = 1; i <= 7; ++i)
                 e.vehicleHit.outcome[i] = static_cast<uint8_t>(i % 2 == 1 ? 5 : 0);
         },
         [&](const BattleEvent& e) {
             EXPECT_EQ(e.vehicleHit.hitUnit, tank);
             EXPECT_EQ(e.vehicleHit.hitKind, 4);
             EXPECT_EQ(e.vehicleHit.hitFacing, -2);
             EXPECT_EQ(e.vehicleHit.hitCrew, 3);
             for (int i = 1; i <= 7; ++i)
                 EXPECT_EQ(e.vehicleHit.outcome[i], i % 2 == 1 ? 1 : 0) << "outcome byte " << i;
         }},
        {kBattleEventSmokeChange, 10,
         [](BattleEvent& e) { e.smoke.remainingTicks = 321; },
         [](const BattleEvent& e) { EXPECT_EQ(e.smoke.remainingTicks, 321); }},
    };
    for (const Case& c : cases) {
        // The checks are shared by all rows, so a failure's line number alone would not tell which
        // kind broke; the trace adds its number.
        SCOPED_TRACE(static_cast<int>(c.kind));
        BattleEvent event;
        event.kind = c.kind;
        event.tick = 77;
        event.x = 150.0f;
        event.y = 60.0f;
        c.fill(event);
        const std::vector<uint8_t> bytes = WriteOne(event);
        // Comparing fields alone would miss a change made to the writer and the reader alike. The
        // size pins the layout as well: a shot, for example, must take 13 + 26 = 39 bytes.
        EXPECT_EQ(bytes.size(), 13 + c.bodyBytes);
        BattleEvent back;
        ASSERT_TRUE(ReadOne(bytes, back));
        EXPECT_EQ(back.kind, c.kind);
        EXPECT_EQ(back.tick, 77);
        c.check(back);
    }
}

// A kind without a body of its own is not an error. It is written as a bare head, and the reader
// accepts it and keeps the number 40, whereas a record that names a wrong unit is refused.
TEST_F(BattleEventStreamTest, UnknownKindIsHeadOnly)
{
    BattleEvent event;
    event.kind = static_cast<BattleEventKind>(40);
    const std::vector<uint8_t> bytes = WriteOne(event);
    ASSERT_EQ(bytes.size(), 13u);
    BattleEvent back;
    ASSERT_TRUE(ReadOne(bytes, back));
    EXPECT_EQ(back.kind, 40);
}

class UnitStateStreamTest : public BattleEventStreamTest {
protected:
    // Fills a record with distinct values, including some that the given unit's class does not
    // store, such as an aircraft state for infantry. The layout tests can then see from the size
    // and the defaults which parts were left out. The contact level, the false position and the
    // area fire are set so that their optional parts are written; a test that turns them off must
    // subtract those bytes.
    BattleEvent StateOf(Unit* unit)
    {
        BattleEvent e;
        e.kind = kBattleEventUnitState;
        e.tick = 500;
        e.x = unit->x;
        e.y = unit->y;
        UnitStateRecord& s = e.state;
        s.unit = unit;
        s.presence = 1;
        s.heading = 123.5f;
        s.speed = 0.25f;
        s.turnRate = 1.5f;
        s.gunElevation = -40;
        s.elevationGoal = 90;
        s.casualties = 3;
        s.spotLevel = kSpotContact;
        s.jitterX = -5;
        s.jitterY = 7;
        s.shownElsewhere = true;
        s.falseX = 333.0f;
        s.falseY = 444.0f;
        s.keepTarget = true;
        s.immobilised = true;
        s.heightAboveGround = 0.5f;
        s.aimTime = 25;
        s.ammunition[0] = 40;
        s.ammunition[4] = 3;
        s.hiding = true;
        s.areaFire = true;
        s.areaX = 600.5f;
        s.areaY = 700.25f;
        s.offMapState = 2;
        s.reloading = true;
        s.aircraftState = 9;
        return e;
    }

    // Sizes of the parts every record has: items 1 to 7, the two flag
    // bytes, false position, jitter, the last two flag bytes, the area
    // point and the reserve.
    static constexpr size_t kCommon = 13 + 14 + 2 + 4 + 2 + 2 + 8 + 16;
};

// Follows a team with one weapon record and a carrier through the stream. The size is the common
// 61 bytes, plus 21 for the infantry items, plus the ammunition: 92 bytes in all with a weapon, 84
// without.
TEST_F(UnitStateStreamTest, InfantryWithOneWeaponRecord)
{
    auto* team = Join(new Infantry);
    team->InitFromType(kMgTeam, kForceUsArmy, 2, 100.0f, 100.0f, 0.0f);
    auto* carrier = Join(new Vehicle);
    carrier->InitFromType(kSherman, kForceUsArmy, 2, 90.0f, 100.0f, 0.0f);
    BattleEvent e = StateOf(team);
    e.state.carrierLinks[1] = carrier;
    e.state.stress = 12.3f;
    e.state.perMan[0] = 4;
    e.state.perMan[1] = 1;
    e.state.perMan[2] = 9;  // past the type's slots: not stored
    e.state.infantryFlags[0] = 0xA5;
    e.state.infantryFlags[1] = 0x3C;
    e.state.weapons[0] = {3, 2, 700};
    e.state.weapons[1] = {4, 4, 4};  // a one-weapon team keeps only its first
    e.state.classFlags = 0x02;       // broken once: the other machine must see it
    const std::vector<uint8_t> bytes = WriteOne(e);
    // A unit with a weapon stores five ammunition counts of two bytes each; a unit without one
    // stores a single count.
    const size_t ammo = team->HasWeapon(0) ? 10 : 2;
    // links, height, aim time, stress, third link, 2 per-man, 2 flags, 1 weapon
    EXPECT_EQ(bytes.size(), kCommon + 1 + 4 + 2 + 2 + 2 + 2 + 2 + 2 + 4 + ammo);
    BattleEvent back;
    ASSERT_TRUE(ReadOne(bytes, back));
    const UnitStateRecord& s = back.state;
    EXPECT_EQ(s.unit, team);
    EXPECT_EQ(s.presence, 1);
    EXPECT_NEAR(s.heading, 123.5f, 0.006f);
    EXPECT_EQ(s.speed, 0.25f);
    EXPECT_EQ(s.turnRate, 1.5f);
    EXPECT_EQ(s.gunElevation, -40);
    EXPECT_EQ(s.elevationGoal, 90);
    // The first link was left empty and the second was set. They must stay in their places, with
    // the empty one read back as null.
    EXPECT_EQ(s.carrierLinks[0], nullptr);
    EXPECT_EQ(s.carrierLinks[1], carrier);
    EXPECT_EQ(s.casualties, 3);
    EXPECT_EQ(s.spotLevel, kSpotContact);
    EXPECT_EQ(s.jitterX, -5);
    EXPECT_EQ(s.jitterY, 7);
    EXPECT_TRUE(s.shownElsewhere);
    EXPECT_EQ(s.falseX, 333.0f);
    EXPECT_EQ(s.falseY, 444.0f);
    EXPECT_TRUE(s.keepTarget);
    EXPECT_TRUE(s.immobilised);
    EXPECT_EQ(s.heightAboveGround, 0.5f);
    EXPECT_EQ(s.aimTime, 25);
    // Stress takes two bytes in the stream, so 12.3 cannot be expected back as the same float and
    // is compared within a tolerance.
    EXPECT_NEAR(s.stress, 12.3f, 0.05f);
    EXPECT_EQ(s.perMan[0], 4);
    EXPECT_EQ(s.perMan[1], 1);
    EXPECT_EQ(s.perMan[2], 0);
    EXPECT_EQ(s.infantryFlags[0], 0xA5);
    EXPECT_EQ(s.infantryFlags[1], 0x3C);
    EXPECT_EQ(s.weapons[0].state, 3);
    EXPECT_EQ(s.weapons[0].code, 2);
    EXPECT_EQ(s.weapons[0].duration, 700);
    // Records not in the stream keep the reader's defaults.
    EXPECT_EQ(s.weapons[1].state, 0);
    // The default duration is 1 and not 0, so this tells a record left at its defaults from one
    // that was zeroed, and also from the 4, 4, 4 that was set before writing.
    EXPECT_EQ(s.weapons[1].duration, 1);
    EXPECT_EQ(s.ammunition[0], 40);
    EXPECT_TRUE(s.hiding);
    EXPECT_TRUE(s.areaFire);
    EXPECT_EQ(s.areaX, 600.5f);
    EXPECT_EQ(s.areaY, 700.25f);
    EXPECT_EQ(s.offMapState, 2);
    EXPECT_TRUE(s.reloading);
    EXPECT_EQ(s.classFlags, 0x02);
}

// Runs the same checks for both types that keep three weapon records. The values differ from
// record to record, so that records read back in the wrong order would be noticed.
TEST_F(UnitStateStreamTest, SquadAndHeadquartersKeepThreeWeaponRecordsLastFirst)
{
    for (int32_t type : {kRifleSquad, kHeadquarters}) {
        SCOPED_TRACE(type);
        auto* unit = Join(new Infantry);
        unit->InitFromType(type, kForceUsArmy, 2, 100.0f, 100.0f, 0.0f);
        BattleEvent e = StateOf(unit);
        e.state.spotLevel = kSpotSeen;  // no jitter
        e.state.shownElsewhere = false;
        e.state.areaFire = false;
        for (int i = 0; i < 3; ++i)
            e.state.weapons[i] = {i + 1, 10 * i, 100 * i + 50};
        const std::vector<uint8_t> bytes = WriteOne(e);
        const size_t ammo = unit->HasWeapon(0) ? 10 : 2;
        // The number of per-man bytes comes from the unit's type and not from the event, so the
        // place of the weapon records moves with the type.
        const size_t perMan = static_cast<size_t>(unit->Type()->smallArmsCount);
        // Added up from the start instead of from kCommon, because this state has no false
        // position, jitter or area point, which are worth 4 + 2 + 8 bytes. It has no carrier
        // either, so the 4 bytes of links seen for the one-weapon team are absent too.
        const size_t weaponsAt = 13 + 14 + 1 + 2 + 2 + 2 + 2 + 2 + perMan + 2;
        EXPECT_EQ(bytes.size(), weaponsAt + 12 + ammo + 2 + 16);
        // The last weapon goes first.
        EXPECT_EQ(ShortAt(bytes, weaponsAt), 250);
        // A weapon record is four bytes: the duration in two, then the state, then the code. For
        // the last weapon, i = 2, that is 100 x 2 + 50 = 250, followed by state 2 + 1 = 3. Three
        // such records make the 12 bytes counted above.
        EXPECT_EQ(bytes[weaponsAt + 2], 3);
        BattleEvent back;
        ASSERT_TRUE(ReadOne(bytes, back));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(back.state.weapons[i].state, i + 1);
            EXPECT_EQ(back.state.weapons[i].code, 10 * i);
            EXPECT_EQ(back.state.weapons[i].duration, 100 * i + 50);
        }
    }
}

TEST_F(UnitStateStreamTest, VehicleFortificationAndAircraftLayouts)
{
    auto* tank = Join(new Vehicle);
    tank->InitFromType(kSherman, kForceUsArmy, 2, 100.0f, 100.0f, 0.0f);
    auto* bunker = Join(new TestUnit(kUnitKindFortification));
    // Arming the bunker is what makes it store five ammunition counts, 10 bytes; the plane below
    // is left unarmed and stores one.
    bunker->armed = true;
    auto* plane = Join(new TestUnit(kUnitKindAircraft));

    BattleEvent e = StateOf(tank);
    e.state.turretBearing = 270.0f;
    e.state.turretValue = 0.125f;
    e.state.weapons[0].state = 6;
    e.state.vehicleBytes[0] = 1;
    e.state.vehicleBytes[2] = 3;
    e.state.vehicleKnockedOut = true;
    e.state.gunDestroyed = true;
    e.state.knockedOut = true;
    e.state.classFlags = 0x1A;  // bogged, buttoned up, the vehicle flag
    std::vector<uint8_t> bytes = WriteOne(e);
    EXPECT_EQ(bytes.size(), kCommon + 1 + 2 + 2 + 8 + 10);
    // The same object receives all three reads. The later checks therefore also show that a read
    // clears what the previous one left behind.
    BattleEvent back;
    ASSERT_TRUE(ReadOne(bytes, back));
    EXPECT_EQ(back.state.turretBearing, 270.0f);
    EXPECT_EQ(back.state.turretValue, 0.125f);
    EXPECT_EQ(back.state.weapons[0].state, 6);
    EXPECT_EQ(back.state.vehicleBytes[0], 1);
    EXPECT_EQ(back.state.vehicleBytes[2], 3);
    EXPECT_TRUE(back.state.vehicleKnockedOut);
    EXPECT_TRUE(back.state.gunDestroyed);
    EXPECT_TRUE(back.state.knockedOut);
    EXPECT_EQ(back.state.classFlags, 0x1A);
    // The fifth count is checked because it is the last one; it comes back right only if the
    // reader took all ten bytes.
    EXPECT_EQ(back.state.ammunition[4], 3);

    // A fortification stops after the height: no aim time, no class items.
    e = StateOf(bunker);
    bytes = WriteOne(e);
    EXPECT_EQ(bytes.size(), kCommon + 2 + 10);
    ASSERT_TRUE(ReadOne(bytes, back));
    EXPECT_EQ(back.state.heightAboveGround, 0.5f);
    EXPECT_EQ(back.state.ammunition[4], 3);

    // An aircraft keeps its state byte instead; without a weapon one count.
    e = StateOf(plane);
    e.state.classFlags = 0x02;  // not a vehicle: not read back
    bytes = WriteOne(e);
    EXPECT_EQ(bytes.size(), kCommon + 1 + 2);
    ASSERT_TRUE(ReadOne(bytes, back));
    EXPECT_EQ(back.state.aircraftState, 9);
    // The bunker's read left 0.5 here and 3 in the fifth ammunition count. An aircraft record
    // carries neither, so both must return to zero.
    EXPECT_EQ(back.state.heightAboveGround, 0.0f);
    EXPECT_EQ(back.state.ammunition[0], 40);
    EXPECT_EQ(back.state.ammunition[4], 0);
    EXPECT_EQ(back.state.classFlags, 0);
}

// Each attempt changes one thing, so that the refusal can be put down to it. What the refused
// event holds afterwards is not checked, and callers should not rely on it.
TEST_F(UnitStateStreamTest, RecordsNamingNoUnitOrTheWrongKindAreRefused)
{
    auto* other = Join(new Infantry);
    other->InitFromType(kMgTeam, kForceUsArmy, 2, 110.0f, 100.0f, 0.0f);
    auto* squad = Join(new Infantry);
    squad->InitFromType(kRifleSquad, kForceUsArmy, 2, 100.0f, 100.0f, 0.0f);
    BattleEvent back;

    // The unit of a state is gone from the list that reads it back.
    BattleEvent e = StateOf(squad);
    std::vector<uint8_t> bytes = WriteOne(e);
    // The unit is taken out of the list but used again below, so it has to stay alive; hence the
    // false.
    gameBattle.units.Remove(squad, false);
    EXPECT_FALSE(ReadOne(bytes, back));
    // The squad goes back before the next attempt. Otherwise the read would fail for the missing
    // unit again and the bad link would never be tested.
    gameBattle.units.Append(squad);

    // An infantry team riding a unit that is not a vehicle.
    e.state.carrierLinks[0] = other;
    EXPECT_FALSE(ReadOne(WriteOne(e), back));

    // A hit report for infantry, or for no unit.
    BattleEvent hit;
    hit.kind = kBattleEventVehicleHit;
    hit.vehicleHit.hitUnit = squad;
    EXPECT_FALSE(ReadOne(WriteOne(hit), back));
    hit.vehicleHit.hitUnit = nullptr;
    EXPECT_FALSE(ReadOne(WriteOne(hit), back));
}

// The second argument is added to the current tick, and the sum is held at zero from below: 20 -
// 50 gives 0, not -30. There is no cap at 2400, as 2300 + 400 stays 2700.
TEST(BattleEventListTest, NewEventTicksFromTheCurrentTick)
{
    BattleEventList list;
    EXPECT_EQ(list.NewEvent(20, -50)->tick, 0);
    EXPECT_EQ(list.NewEvent(2300, 400)->tick, 2700);
    EXPECT_EQ(list.NewEvent(2300, 0)->tick, 2300);
    EXPECT_EQ(list.Count(), 3);
}

// Unlike NewEvent, recording a map event does not raise an early tick to zero: 0 - 12 stays -12. A
// delay is added in the same way, 100 + 5 = 105. The crater is also turned back into a map event,
// to show that its body survives both conversions.
TEST(BattleEventListTest, MapEventsKeepTheirBodyAndEarlyTicks)
{
    BattleEventList list;
    MapEvent sound = PointSoundEvent(30.0f, 50.0f, 2.0f, 300, 5);
    sound.sound.looping = 1;
    sound.tickShift = -12;
    BattleEvent* e = list.RecordMapEvent(0, sound);
    EXPECT_EQ(e->kind, kBattleEventSound);
    EXPECT_EQ(e->tick, -12);  // a fire heard from before the turn
    EXPECT_EQ(e->sound.soundNumber, 300);
    EXPECT_TRUE(e->sound.looping);
    EXPECT_TRUE(e->sound.audible[0] && e->sound.audible[1]);
    EXPECT_EQ(e->sound.sidePoints[1][2], 2.0f);

    MapEvent crater;
    crater.kind = kMapEventGroundObject;
    crater.delay = 5;
    crater.x = 7.0f;
    crater.size = 3.0f;
    crater.angle = 30.0f;
    crater.changesTerrain = 1;
    e = list.RecordMapEvent(100, crater);
    EXPECT_EQ(e->tick, 105);
    const MapEvent back = MapEventOf(*e);
    EXPECT_EQ(back.kind, kMapEventGroundObject);
    EXPECT_EQ(back.x, 7.0f);
    EXPECT_EQ(back.size, 3.0f);
    EXPECT_EQ(back.angle, 30.0f);
    EXPECT_EQ(back.changesTerrain, 1);
    list.Clear(true);
}

// Two events to compare and the result expected at an equal tick. The presence counts for unit
// states only; for the other kinds the 0 is a filler that the comparison must ignore. That is why
// a shot with 0 ties with a unit state of 1.
struct OrderCase {
    BattleEventKind kindA;
    int32_t presenceA;
    BattleEventKind kindB;
    int32_t presenceB;
    int expected;  // sign of the comparison at one tick
};

TEST(BattleEventListTest, OrderAtOneTick)
{
    const OrderCase cases[] = {
        {kBattleEventUnitState, 1, kBattleEventSound, 0, -1},
        {kBattleEventShot, 0, kBattleEventGroundObjectReveal, 0, -1},
        // A reveal comes before a sound: the strict form of "both last".
        {kBattleEventGroundObjectReveal, 0, kBattleEventSound, 0, -1},
        {kBattleEventSound, 0, kBattleEventSound, 0, 0},
        {kBattleEventUnitState, 2, kBattleEventUnitState, 1, 1},
        {kBattleEventUnitState, 1, kBattleEventUnitState, 1, 0},
        {kBattleEventShot, 0, kBattleEventFire, 0, 0},
        // Other kinds rank as units in play, so that the order is a strict
        // weak one and every stable sort gives the same list.
        {kBattleEventUnitState, 2, kBattleEventShot, 0, 1},
        {kBattleEventUnitState, 1, kBattleEventShot, 0, 0},
        {kBattleEventUnitState, 0, kBattleEventFire, 0, -1},
    };
    for (const OrderCase& c : cases) {
        BattleEvent a, b;
        a.kind = c.kindA;
        a.state.presence = c.presenceA;
        b.kind = c.kindB;
        b.state.presence = c.presenceB;
        a.tick = b.tick = 100;
        SCOPED_TRACE(std::to_string(c.kindA) + " vs " + std::to_string(c.kindB));
        const int sign = CompareBattleEvents(a, b);
        // Only the sign of the comparison is promised, so it is reduced to -1, 0 or 1 before the
        // check.
        EXPECT_EQ((sign > 0) - (sign < 0), c.expected);
        const int back = CompareBattleEvents(b, a);
        // Swapping the two events must flip the sign, or leave a tie a tie. Without that the order
        // would depend on which event a sort happens to pass first.
        EXPECT_EQ((back > 0) - (back < 0), -c.expected);
        // An earlier tick wins over any kind.
        b.tick = 101;
        EXPECT_LT(CompareBattleEvents(a, b), 0);
    }
}

// The phase's lists (ticks from -1, presence codes 0 to 2) and lists the
// quick sort does not take (a presence code past 3, a negative one) sort
// alike.
struct SortCase {
    int32_t firstTick;
    int32_t ticks;
    int32_t firstPresence;
    int32_t presences;
};

class BattleEventSortTest : public ::testing::TestWithParam<SortCase> {};

// The ticks run from the first value over the given number of ticks, and the presence codes
// likewise. With 40 ticks, 600 events fall about 15 to a tick, which makes plenty of ties. The
// third list reaches presence 4 and the fourth starts at -1, the cases the quick sort does not
// take. The last two also lie near the ends of the 16-bit tick range: 30000 + 2766 = 32766 still
// fits.
INSTANTIATE_TEST_SUITE_P(Lists, BattleEventSortTest,
                         ::testing::Values(SortCase{0, 40, 1, 2}, SortCase{-1, 2500, 0, 3}, SortCase{0, 40, 0, 5},
                                           SortCase{30000, 2767, -1, 3}, SortCase{-32768, 3, 0, 4}));

TEST_P(BattleEventSortTest, SortIsStableAndLeavesASortedListAlone)
{
    const SortCase c = GetParam();
    // A fixed seed gives the same lists on each run, so a failure can be repeated.
    SetRandomSeed(7);
    BattleEventList list;
    const BattleEventKind kinds[] = {kBattleEventUnitState, kBattleEventShot, kBattleEventSound,
                                     kBattleEventGroundObjectReveal, kBattleEventFire};
    for (int i = 0; i < 600; ++i) {
        BattleEvent* e = list.NewEvent(0, 0);
        // Set after the event is made, because NewEvent would raise a negative tick to zero and
        // the lists that start below zero would lose their point.
        e->tick = static_cast<int16_t>(c.firstTick + RandomInt(c.ticks));
        e->kind = kinds[RandomInt(5)];
        e->state.presence = c.firstPresence + RandomInt(c.presences);
        e->x = static_cast<float>(i);  // the original place
    }
    OrderedHandleList reference;
    reference.Init();
    // The reference holds the same events as the list under test. It must not own them, or they
    // would be deleted twice.
    reference.SetNotOwning();
    for (int32_t i = 0; i < list.Count(); ++i)
        reference.Append(list.Get(i));
    // The reference is filled and sorted before the playback sort runs, while the list is still in
    // its original order. Sorted later, it would start from the result it is meant to check.
    reference.InsertionSort([](BaseObject* a, BaseObject* b) {
        return CompareBattleEvents(*static_cast<BattleEvent*>(a), *static_cast<BattleEvent*>(b));
    });

    list.SortForPlayback();
    for (int32_t i = 0; i < list.Count(); ++i)
        ASSERT_EQ(list.Get(i), reference.Get(i)) << "place " << i;
    // Checks the order without help from the reference. Where two neighbours tie, the original
    // place kept in x must rise, which is what a stable sort promises.
    for (int32_t i = 1; i < list.Count(); ++i) {
        const BattleEvent& a = *list.At(i - 1);
        const BattleEvent& b = *list.At(i);
        ASSERT_LE(CompareBattleEvents(a, b), 0);
        if (CompareBattleEvents(a, b) == 0) {
            ASSERT_LT(a.x, b.x) << "equal events keep their order";
        }
    }
    // Keeps the pointers as sorted, so that the second sort can be shown to move nothing, not even
    // among equal events.
    std::vector<BaseObject*> sorted;
    for (int32_t i = 0; i < list.Count(); ++i)
        sorted.push_back(list.Get(i));
    list.SortForPlayback();
    for (int32_t i = 0; i < list.Count(); ++i)
        ASSERT_EQ(list.Get(i), sorted[static_cast<size_t>(i)]);
}

// An empty list gives 2400 either way. Once there are events, true gives the last event's own
// tick, while false does not go below 2400: an event at 1000 gives 1000 and 2400, and a later one
// at 2600 lifts the second answer to 2600.
TEST(BattleEventListTest, LastEventTick)
{
    BattleEventList list;
    EXPECT_EQ(list.LastEventTick(true), 2400);
    EXPECT_EQ(list.LastEventTick(false), 2400);
    list.NewEvent(1000, 0);
    EXPECT_EQ(list.LastEventTick(true), 1000);
    EXPECT_EQ(list.LastEventTick(false), 2400);
    list.NewEvent(2600, 0);
    EXPECT_EQ(list.LastEventTick(false), 2600);
}

class BattleEventListStreamTest : public BattleEventStreamTest {};

TEST_F(BattleEventListStreamTest, ListRoundTripsAndACutListLeavesNothing)
{
    auto* squad = Join(new Infantry);
    squad->InitFromType(kRifleSquad, kForceUsArmy, 2, 100.0f, 100.0f, 0.0f);
    BattleEventList list;
    BattleEvent* state = list.NewEvent(10, 0);
    state->kind = kBattleEventUnitState;
    state->state.unit = squad;
    state->state.presence = 1;
    BattleEvent* shot = list.NewEvent(20, 0);
    shot->kind = kBattleEventShot;
    shot->shot.shooter = squad;
    BattleEvent* fire = list.NewEvent(30, 0);
    fire->kind = kBattleEventFire;
    const std::vector<uint8_t> bytes = scratch.Write([&](FileStream& s) { list.Write(s); });
    // The list's head is five bytes: a leading 1, then the count in four bytes, high byte first.
    // With three events the last of them is 3.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 3);

    BattleEventList back;
    ASSERT_TRUE(scratch.Read(bytes, [&](FileStream& s) { back.Read(s); }));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.At(0)->state.unit, squad);
    EXPECT_EQ(back.At(1)->shot.shooter, squad);
    EXPECT_EQ(back.At(2)->kind, kBattleEventFire);
    // The written list reads back byte for byte.
    EXPECT_EQ(scratch.Write([&](FileStream& s) { back.Write(s); }), bytes);

    // Tries each shorter length, from no bytes at all to one byte missing. This includes cuts that
    // fall exactly between two records, where only the count in the head tells that something is
    // lacking.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        BattleEventList damaged;
        damaged.NewEvent(0, 0);  // what was there goes first
        EXPECT_FALSE(scratch.Read(part, [&](FileStream& s) { damaged.Read(s); })) << "cut at " << cut;
        EXPECT_EQ(damaged.Count(), 0) << "cut at " << cut;
    }

    // A count the file cannot hold.
    std::vector<uint8_t> bad = bytes;
    // Changes the top byte of the count, which turns 3 into 0x40000003, over a billion records.
    // The read must fail and leave the list empty, just as for a cut file.
    bad[1] = 0x40;
    BattleEventList damaged;
    EXPECT_FALSE(scratch.Read(bad, [&](FileStream& s) { damaged.Read(s); }));
    EXPECT_EQ(damaged.Count(), 0);
    list.Clear(true);
}

// A long list goes out in blocks: its bytes are still its head and each
// record as written alone, whatever falls on the blocks' edges.
TEST_F(BattleEventListStreamTest, ALongListIsItsRecordsOneAfterAnother)
{
    auto* tank = Join(new Vehicle);
    tank->InitFromType(kSherman, kForceUsArmy, 2, 100.0f, 100.0f, 0.0f);
    auto* squad = Join(new Infantry);
    squad->InitFromType(kRifleSquad, kForceUsArmy, 2, 110.0f, 100.0f, 0.0f);
    BattleEventList list;
    // The leading 1 and an empty count; the count is filled in after the loop.
    std::vector<uint8_t> expected = {1, 0, 0, 0, 0};
    for (int32_t i = 0; i < 300; ++i) {
        BattleEvent* e = list.NewEvent(i, 0);
        e->x = static_cast<float>(i) * 0.37f;
        e->y = -static_cast<float>(i);
        // Mixes records of different lengths, such as 39 bytes for a shot and 25 for feature
        // damage, so that block edges fall at varying places within them.
        switch (i % 4) {
        case 0:
        case 1:
            e->kind = kBattleEventUnitState;
            // The two pointers have different class types, so one is cast to the base for the
            // conditional to have a common type.
            e->state.unit = i % 4 == 0 ? static_cast<Unit*>(tank) : squad;
            e->state.presence = 1;
            e->state.speed = static_cast<float>(i) * 0.001f;
            // Turning area fire on and off adds or drops the eight bytes of the area point, so
            // even states of the same unit differ in length.
            e->state.areaFire = i % 3 == 0;
            e->state.areaX = static_cast<float>(i);
            break;
        case 2:
            e->kind = kBattleEventShot;
            e->shot.shooter = tank;
            e->shot.target = squad;
            break;
        default:
            e->kind = kBattleEventFeatureDamage;
            e->featureDamage.damage = static_cast<float>(i);
            break;
        }
        const std::vector<uint8_t> one = WriteOne(*e);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    // 300 is 0x012C, so these two bytes become 1 and 44; the two higher ones stay 0.
    expected[3] = 300 >> 8;
    expected[4] = 300 & 0xff;
    const std::vector<uint8_t> bytes = scratch.Write([&](FileStream& s) { list.Write(s); });
    // Makes sure the list is long enough to go past two blocks of 4096 bytes. With a shorter list
    // the comparison below could pass without ever crossing an edge.
    ASSERT_GT(bytes.size(), 2u * 4096u);
    EXPECT_EQ(bytes, expected);
    BattleEventList back;
    ASSERT_TRUE(scratch.Read(bytes, [&](FileStream& s) { back.Read(s); }));
    EXPECT_EQ(back.Count(), 300);
    list.Clear(true);
    back.Clear(true);
}

}  // namespace
