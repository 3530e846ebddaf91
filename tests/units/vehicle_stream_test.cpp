// The vehicle's stream: goldens of a tank and a casemate, round trips, the
// block's edge cases and the reader's bounds and links.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "foundation/handle_list.h"
#include "text_golden.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"
#include "vehicle_test_support.h"

namespace {

// A read turns this type into 203, which the edge cases below check. The number is put into a
// vehicle before it is written, so the stream itself carries the retired type.
constexpr int32_t kSchwimmwagen = 202;
// The block is the tail of the stream. Its last item, the towed unit's reference, starts at 37 and
// takes two bytes, which ends the block at 39. A change of the layout has to move this size and
// the offsets below together.
constexpr size_t kBlockSize = 39;  // the vehicle block after the root part
// Offsets inside the block.
constexpr size_t kApparentKindAt = 9;
// A two-byte item, like the generic type that follows at 12. The apparent kind before it is a
// single byte, in which 0xFF marks a vehicle written without a mistake.
constexpr size_t kPartlyIdentifiedAt = 10;
constexpr size_t kGenericAt = 12;
// A signed short in steps of 1/90 degree. Bearings are kept within half a turn either way, so the
// largest value is 180 x 90 = 16200, which fits.
constexpr size_t kTurretBearingAt = 22;
// Links are stored as references into the unit list, counted from 1, with 0 for no unit.
constexpr size_t kPassengerAt = 35;
constexpr size_t kTowedAt = 37;

// The stream is big-endian. The cast to int16_t brings back the sign: bytes FC 7C make 0xFC7C,
// which reads as -900 and not as 64636.
int16_t ShortAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<int16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// Only the low 16 bits are stored, so -1 becomes FF FF. Taking an int32_t lets tests pass
// references and out-of-range numbers without a cast.
void SetShortAt(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    bytes[at] = static_cast<uint8_t>((value >> 8) & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

class VehicleStreamTest : public UnitFixture {
protected:
    // Goes through Add, so that the vehicle is in the operation's list and RefOf finds its
    // position there. Creation draws random numbers, so a test that needs fixed values has to set
    // the seed first.
    Vehicle* Make(int32_t type, int32_t force = 6)
    {
        auto* v = Add(new Vehicle);
        v->InitFromType(type, force, 3, 412.5f, 87.25f, 250.0f);
        v->spotLevel = kSpotSeen;
        return v;
    }

    Infantry* MakeSquad()
    {
        auto* squad = Add(new Infantry);
        squad->InitFromType(kGermanRifleSquad, 6, 2, 400.0f, 90.0f, 0.0f);
        return squad;
    }

    // Holds only for a stream of at least kBlockSize bytes. With a shorter one the unsigned
    // subtraction would wrap, so the tests take the offset from an undamaged stream.
    size_t BlockAt(const std::vector<uint8_t>& bytes) { return bytes.size() - kBlockSize; }

    std::vector<uint8_t> WrittenBytes(Unit& unit) { return file.Written(unit); }

    // Null when the read fails.
    std::unique_ptr<Vehicle> ReadVehicle(const std::vector<uint8_t>& bytes)
    {
        std::unique_ptr<Unit> unit = file.Read(bytes);
        // The kind is checked before the static_cast, which would not notice a unit of another
        // class. A unit of the wrong kind is freed on return.
        if (unit == nullptr || unit->kind != kUnitKindVehicle)
            return nullptr;
        return std::unique_ptr<Vehicle>(static_cast<Vehicle*>(unit.release()));
    }

    UnitStreamFile file;

    // The stream's unit reference of a unit of the current list.
    int32_t RefOf(Unit* unit) { return operation.units.IndexOf(unit) + 1; }
};

TEST_F(VehicleStreamTest, GoldensOfATankAndACasemate)
{
    struct Case {
        int32_t type;
        const char* golden;
    } const cases[] = {{kPanzerIvH, "vehicle_tank.txt"}, {kCasemate88, "vehicle_casemate.txt"}};
    for (const Case& c : cases) {
        // The seed is set again for each case, so that neither golden depends on the draws of the
        // case before it.
        SetRandomSeed(kSeed);
        Vehicle* v = Make(c.type);
        v->designation = 0x5603;
        v->turretBearing = 35.5f;
        v->turretTurnStep = -0.35f;
        v->gunCrewShock = 1.5f;
        // The write comes before the fields are printed, because writing can change the vehicle:
        // it wraps the turret bearing in place. The golden therefore shows the fields as they
        // stand after the write.
        std::vector<uint8_t> bytes = WrittenBytes(*v);
        ExpectMatchesTextGolden("units", c.golden, VehicleFieldsText(*v) + "stream\n" + HexLines(bytes));
    }
}

TEST_F(VehicleStreamTest, ReadingWhatWasWrittenGivesTheSameVehicle)
{
    Infantry* squad = MakeSquad();
    for (int32_t type : {kPanzerIvH, kCasemate88}) {
        Vehicle* v = Make(type);
        v->passenger = squad;
        // These flags are switched on by hand, while the three other flags compared below keep
        // what creation gave them. A flag stored in another's place would show as a difference.
        v->wrecked = v->dugIn = v->turretToRest = v->lostInEarlierBattle = true;
        v->turretHoldTicks = 77;
        v->mgAmmo[0] = 11;
        v->mgAmmo[2] = 3;
        v->mgBurstInterval = 0.4f;
        v->turretBearing = 95.0f;
        const std::vector<uint8_t> bytes = WrittenBytes(*v);
        std::unique_ptr<Vehicle> back = ReadVehicle(bytes);
        ASSERT_NE(back, nullptr) << type;
        // The read leaves the links as references. They have to become pointers before the vehicle
        // is compared with the squad or written again.
        ASSERT_TRUE(back->ResolveStreamLinks(&operation));
        EXPECT_EQ(back->passenger, squad);
        EXPECT_EQ(back->towedUnit, nullptr);
        // Equal bytes alone would not reveal an item that both the writer and the reader leave
        // out. The comparisons of single fields below cover that.
        EXPECT_EQ(WrittenBytes(*back), bytes) << type;
        for (auto field : {&Vehicle::wrecked, &Vehicle::dugIn, &Vehicle::turretToRest, &Vehicle::lostInEarlierBattle,
                           &Vehicle::buttonedUp, &Vehicle::bogged, &Vehicle::useMainGun})
            EXPECT_EQ((*back).*field, (*v).*field);
        EXPECT_EQ(back->turretHoldTicks, 77);
        EXPECT_EQ(back->apparentKind, v->apparentKind);
        EXPECT_EQ(back->partlyIdentifiedType, v->partlyIdentifiedType);
        EXPECT_EQ(back->genericType, v->genericType);
        EXPECT_EQ(back->mgAmmo[0], 11);
        EXPECT_EQ(back->mgAmmo[2], 3);
        EXPECT_FLOAT_EQ(back->mgBurstInterval, 0.4f);
        EXPECT_FLOAT_EQ(back->turretBearing, 95.0f);
    }
}

// A turn starts alike whether the vehicle stayed in memory or was read back
// from its file: what the stream keeps to a fixed step is rounded so at turn
// start, and rounding again changes nothing.
TEST_F(VehicleStreamTest, ATurnStartsAlikeFromMemoryAndFromAFile)
{
    Vehicle* v = Make(kPanzerIvH);
    // The values carry more decimals than the stream keeps, with some negative ones among them, so
    // that a missing or different rounding on one side shows up.
    v->heading = 250.0137f;
    v->speed = 0.123456f;
    v->turnRate = -0.33337f;
    v->commandDelay = 1.23456f;
    v->gunCrewShock = 2.34567f;
    v->driverShock = 0.01234f;
    v->smokeRadius = 3.14159f;
    v->mgBurstInterval = 1.11111f;
    v->turretBearing = -123.4567f;
    v->turretTurnStep = -0.333333f;
    v->mgTimer[0] = 0.7777f;
    v->mgTimer[1] = -0.0049f;
    v->mgTimer[2] = 1.23456f;
    std::unique_ptr<Vehicle> back = ReadVehicle(WrittenBytes(*v));
    ASSERT_NE(back, nullptr);
    // The read draws random numbers itself, so the seed is set after it, and set again before the
    // second vehicle's turn. Both turns then see the same draws.
    SetRandomSeed(5);
    v->BeginTurn();
    SetRandomSeed(5);
    back->BeginTurn();
    // Without the looks a read draws afresh: the wreck's pose, the crew's.
    const auto state = [](const Vehicle& vehicle) {
        std::string text;
        std::istringstream lines(VehicleFieldsText(vehicle));
        // Searching backwards from position 0 can match only at the start of the line, so this
        // drops the lines that begin with either prefix and keeps the others in their order.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("wreck ", 0) != 0 && line.rfind("crew figures", 0) != 0)
                text += line + "\n";
        return text;
    };
    EXPECT_EQ(state(*back), state(*v));
    // Compared exactly, not with a float tolerance: a last-bit difference between the two would
    // let the turns drift apart.
    for (auto field : {&Unit::speed, &Unit::turnRate, &Unit::commandDelay})
        EXPECT_EQ((*back).*field, (*v).*field);
    // Shows that the turn start really rounded the kept vehicle: three decimals turn -0.333333
    // into -0.333.
    EXPECT_NE(v->turretTurnStep, -0.333333f);
    const std::string once = VehicleFieldsText(*v);
    v->KeepStoredVehiclePrecision();
    EXPECT_EQ(VehicleFieldsText(*v), once);
    EXPECT_EQ(WrittenBytes(*v), WrittenBytes(*back));
}

// The block's fixed-point items and the choices a read makes.
TEST_F(VehicleStreamTest, EdgeCasesOfTheBlock)
{
    // set changes a fresh tank before it is written. check gets the bytes, the offset of the
    // block, the vehicle after the write and the vehicle read back, so it can look at each stage.
    struct Case {
        const char* what;
        std::function<void(Vehicle&)> set;
        std::function<void(const std::vector<uint8_t>&, size_t, const Vehicle&, const Vehicle&)> check;
    } const cases[] = {
        // -10 x 90 is stored as -900 steps: a negative value rounds to its
        // nearest step like a positive one, so it reads back unchanged.
        {"turret bearing 350",
         [](Vehicle& v) { v.turretBearing = 350.0f; },
         [](const std::vector<uint8_t>& b, size_t at, const Vehicle& v, const Vehicle& back) {
             EXPECT_EQ(ShortAt(b, at + kTurretBearingAt), -900);
             // The written vehicle has changed too: the write wraps 350 to -10 in the vehicle
             // itself, so memory and file agree.
             EXPECT_FLOAT_EQ(v.turretBearing, -10.0f);
             EXPECT_FLOAT_EQ(back.turretBearing, -10.0f);
         }},
        {"turret bearing -190",
         [](Vehicle& v) { v.turretBearing = -190.0f; },
         [](const std::vector<uint8_t>& b, size_t at, const Vehicle& v, const Vehicle&) {
             // -190 is wrapped to 170 first, and 170 x 90 = 15300. Unwrapped it would be -17100
             // steps.
             EXPECT_EQ(ShortAt(b, at + kTurretBearingAt), 15300);
             EXPECT_FLOAT_EQ(v.turretBearing, 170.0f);
         }},
        {"turn step to three decimals",
         [](Vehicle& v) { v.turretTurnStep = 0.1234f; },
         [](const std::vector<uint8_t>&, size_t, const Vehicle&, const Vehicle& back) {
             EXPECT_FLOAT_EQ(back.turretTurnStep, 0.123f);
         }},
        {"stun timers to 0.02 s",
         [](Vehicle& v) {
             // Both values lie on a half step: 1.23 s is 61.5 steps and comes back as 62, 0.03 s
             // is 1.5 steps and comes back as 1. The nearest float to 1.23 is slightly above it,
             // the one to 0.03 slightly below.
             v.gunCrewShock = 1.23f;
             v.driverShock = 0.03f;
         },
         [](const std::vector<uint8_t>&, size_t, const Vehicle&, const Vehicle& back) {
             EXPECT_FLOAT_EQ(back.gunCrewShock, 1.24f);
             EXPECT_FLOAT_EQ(back.driverShock, 0.02f);
         }},
        {"a long stun keeps its sign",
         [](Vehicle& v) { v.gunCrewShock = 1000.0f; },
         [](const std::vector<uint8_t>&, size_t, const Vehicle&, const Vehicle& back) {
             // 1000 s would be 50000 steps, more than a signed short holds. The value stops at
             // 32767 steps, or 655.34 s, where a plain cast would turn it negative.
             EXPECT_FLOAT_EQ(back.gunCrewShock, 32767.0f / 50.0f);
         }},
        {"a saved game keeps the enemy's mistake",
         [](Vehicle& v) {
             v.apparentKind = 2;
             v.partlyIdentifiedType = 165;
             v.genericType = kCategoryTank;
         },
         [](const std::vector<uint8_t>& b, size_t at, const Vehicle&, const Vehicle& back) {
             EXPECT_EQ(b[at + kApparentKindAt], 2);
             EXPECT_EQ(back.apparentKind, 2);
             EXPECT_EQ(back.partlyIdentifiedType, 165);
             EXPECT_EQ(back.genericType, kCategoryTank);
         }},
        {"a retired type reads as its replacement",
         [](Vehicle& v) { v.typeIndex = kSchwimmwagen; },
         [](const std::vector<uint8_t>&, size_t, const Vehicle&, const Vehicle& back) {
             EXPECT_EQ(back.typeIndex, 203);
         }},
    };
    for (const Case& c : cases) {
        Vehicle* v = Make(kPanzerIvH);
        c.set(*v);
        const std::vector<uint8_t> bytes = WrittenBytes(*v);
        std::unique_ptr<Vehicle> back = ReadVehicle(bytes);
        ASSERT_NE(back, nullptr) << c.what;
        SCOPED_TRACE(c.what);
        c.check(bytes, BlockAt(bytes), *v, *back);
    }
}

// In the editor a vehicle is written without the enemy's mistake, and every
// load draws a new one.
TEST_F(VehicleStreamTest, AFileWrittenInTheEditorDrawsANewMistakeOnEachLoad)
{
    Vehicle* v = Make(kPanzerIvH);
    // The editor is on for the write only. The loads below run as in the game.
    services.editor = true;
    const std::vector<uint8_t> bytes = WrittenBytes(*v);
    services.editor = false;
    const size_t at = BlockAt(bytes);
    // 0xFF stands for no kind and asks the reader to draw one. The partly identified type is
    // written all the same.
    EXPECT_EQ(bytes[at + kApparentKindAt], 0xFF);
    EXPECT_EQ(ShortAt(bytes, at + kPartlyIdentifiedAt), v->partlyIdentifiedType);

    // The read draws once more than a saved game's: the misidentification.
    std::vector<uint8_t> saved = bytes;
    // This copy differs from the editor's stream in one byte, so the two reads differ only by the
    // draw that the marker causes.
    saved[at + kApparentKindAt] = static_cast<uint8_t>(v->apparentKind);
    SetRandomSeed(7);
    ASSERT_NE(ReadVehicle(saved), nullptr);
    const uint32_t afterSaved = GetRandomSeed();
    SetRandomSeed(7);
    std::unique_ptr<Vehicle> back = ReadVehicle(bytes);
    ASSERT_NE(back, nullptr);
    const uint32_t afterEditor = GetRandomSeed();
    // The seed left by the saved game's read is the state just before the extra draw. Repeating
    // the draw from here gives the number the editor's read got. This works only while the
    // misidentification is the last draw of a read.
    SetRandomSeed(afterSaved);
    const int32_t draw = RandomInt(MisidentificationDrawRange(0));
    EXPECT_EQ(GetRandomSeed(), afterEditor);
    EXPECT_EQ(back->apparentKind, ApparentKindFor(0, draw, services.date));
    EXPECT_EQ(back->partlyIdentifiedType, TypicalTypeOfKind(back->apparentKind, services.date));
    EXPECT_EQ(back->genericType, CategoryOfKind(back->apparentKind));
}

TEST_F(VehicleStreamTest, ForgettingUnitsClearsOnlyTheLinksOutsideTheList)
{
    Infantry* kept = MakeSquad();
    Infantry* gone = MakeSquad();
    Vehicle* v = Make(kPanzerIvH);
    v->passenger = gone;
    v->towedUnit = kept;
    HandleList list;
    list.Init();
    // The fixture owns these units, so the list must only borrow them.
    list.SetNotOwning();
    list.Append(kept);
    // The list holds the kept squad and the vehicle itself. The other squad stays out, so the
    // passenger link to it has to go.
    list.Append(v);
    v->ForgetUnitsNotIn(list);
    EXPECT_EQ(v->passenger, nullptr);
    EXPECT_EQ(v->towedUnit, kept);
}

TEST_F(VehicleStreamTest, CopiesAndRelinkingFollowTheLinks)
{
    Infantry* squad = MakeSquad();
    // Kept by the fixture but not added to the operation's list: the copy is tied to the squad
    // only through linkCopy, set below.
    Infantry* copy = Keep(new Infantry);
    Vehicle* v = Make(kPanzerIvH);
    v->passenger = squad;
    squad->linkCopy = copy;
    v->RemapToCopies();
    EXPECT_EQ(v->passenger, copy);
    // Back from the copy to the unit of the current list that it stands for.
    v->passenger = copy;
    v->RelinkReferences();
    EXPECT_EQ(v->passenger, squad);
}

// Each bound of the reader fails the stream; each bad link fails the
// resolution, and so the load.
TEST_F(VehicleStreamTest, HostileInputIsRefused)
{
    Infantry* squad = MakeSquad();
    Vehicle* other = Make(kCasemate88);
    Vehicle* v = Make(kPanzerIvH);
    const std::vector<uint8_t> good = WrittenBytes(*v);
    const size_t at = BlockAt(good);
    // The undamaged stream has to read first, or a null result further down would prove nothing
    // about the damage.
    ASSERT_NE(ReadVehicle(good), nullptr);

    struct Bound {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } const bounds[] = {
        {"partly identified type past the table", [&](auto& b) { SetShortAt(b, at + kPartlyIdentifiedAt, 227); }},
        {"negative partly identified type", [&](auto& b) { SetShortAt(b, at + kPartlyIdentifiedAt, -1); }},
        {"generic type past the table", [&](auto& b) { SetShortAt(b, at + kGenericAt, 999); }},
        {"cut short in the block", [&](auto& b) { b.pop_back(); }},
        {"cut short before the block", [&](auto& b) { b.erase(b.begin() + static_cast<long>(at) - 3, b.end()); }},
    };
    for (const Bound& b : bounds) {
        std::vector<uint8_t> bytes = good;
        b.damage(bytes);
        EXPECT_EQ(ReadVehicle(bytes), nullptr) << b.what;
    }
    // The type index of the root part, checked against the vehicle table.
    {
        // The index is set on the vehicle and written, which spares the test an offset into the
        // root part. It is put back at once, because the vehicle is used again below.
        v->typeIndex = 300;
        std::vector<uint8_t> bytes = WrittenBytes(*v);
        v->typeIndex = kPanzerIvH;
        EXPECT_EQ(ReadVehicle(bytes), nullptr) << "type index past the table";
    }

    // The references are put straight into the stream, since the test wants links that no proper
    // vehicle would hold. The same squad may be both passenger and tow.
    struct Link {
        const char* what;
        int32_t passenger, towed;
        bool resolves;
    } const links[] = {
        {"infantry aboard and in tow", RefOf(squad), RefOf(squad), true},
        {"no links", 0, 0, true},
        {"itself as passenger", RefOf(v), 0, false},
        {"itself in tow", 0, RefOf(v), false},
        {"a vehicle as passenger", RefOf(other), 0, false},
        {"a vehicle in tow", 0, RefOf(other), false},
    };
    for (const Link& l : links) {
        std::vector<uint8_t> bytes = good;
        SetShortAt(bytes, at + kPassengerAt, l.passenger);
        SetShortAt(bytes, at + kTowedAt, l.towed);
        std::unique_ptr<Vehicle> back = ReadVehicle(bytes);
        // A bad link does not stop the read itself. The refusal comes from ResolveStreamLinks,
        // when the list is at hand to look the reference up.
        ASSERT_NE(back, nullptr) << l.what;
        // The read vehicle stands in for the written one in the list.
        const int32_t index = operation.units.IndexOf(v);
        // Without the swap, a reference to itself would lead to the written vehicle and test only
        // the refusal of another vehicle.
        operation.units.SetAt(index, back.get(), false);
        EXPECT_EQ(back->ResolveStreamLinks(&operation), l.resolves) << l.what;
        // Has to run before back is freed at the end of the pass, or the list would keep a
        // dangling pointer. That is why the check above is an EXPECT, which goes on after a
        // failure.
        operation.units.SetAt(index, v, false);
    }
}

}  // namespace
