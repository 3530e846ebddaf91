/*
 * Checks the byte stream that saves a unit, by writing units through UnitStreamFile, reading them
 * back and comparing fields, sizes and single bytes. Loading takes two steps: Read builds the unit
 * and rejects malformed bytes, then ResolveStreamLinks turns stored reference numbers into
 * pointers and rejects impossible ones. RoundTrip joins both steps and demands that the copy
 * writes the same bytes again. Tests of bad input start from a good stream and change it through
 * Patched, so the offsets below must move whenever the layout does.
 */
#include <cstring>

#include "text_golden.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"

namespace {


// Offsets in the stream of a unit seen (no jitter), not shown elsewhere,
// without area fire, custom name or gun.
constexpr size_t kOrderedAreaByte = 41;
// The target, picked target and ordered target references follow as two bytes each, high byte
// first, so their low bytes lie at +2, +4 and +6.
constexpr size_t kWaypointCountByte = 62;
constexpr size_t kTallyPresentByte = 76;
// Holds only under the conditions given above; a gun or a custom name would shift what comes
// after.
constexpr size_t kRootPartSize = 102;

// Takes the stream by value, so the caller's good copy stays whole for the next case. The offset
// is not checked and must lie inside the stream.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

}  // namespace

class UnitStreamTest : public UnitFixture {
protected:
    // Adds a team that the enemy has seen, which keeps jitter out of the stream and the fixed
    // offsets valid. The order of calls matters too, because references number the units by their
    // place in the list, from 1.
    Infantry* Team(int32_t type, int32_t force, float px, float py)
    {
        auto* unit = Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, 3)));
        unit->SetPosition(px, py);
        unit->spotLevel = kSpotSeen;
        return unit;
    }

    // Comparing the two streams covers fields that no test names. It suits only values that
    // survive storage unchanged, since a clamped or replaced one would make the second stream
    // differ. EXPECT is used because ASSERT cannot return from a function with a result, so
    // callers must check for null themselves.
    std::unique_ptr<Unit> RoundTrip(Unit& unit)
    {
        std::unique_ptr<Unit> copy = file.Read(file.Written(unit));
        EXPECT_NE(copy, nullptr);
        if (copy != nullptr) {
            EXPECT_TRUE(copy->ResolveStreamLinks(&operation));
            EXPECT_EQ(file.Written(*copy), file.Written(unit));
        }
        return copy;
    }

    UnitStreamFile file;
};

TEST_F(UnitStreamTest, GoldensOfASquadAHeadquartersAndAnObserver)
{
    Infantry* squad = Team(kRifleSquad, kUsForce, 123.5f, 456.25f);
    Infantry* hq = Team(kCompanyHeadquarters, kUsForce, 140.0f, 470.0f);
    Infantry* observer = Team(kObserver105, kUsForce, 90.0f, 30.0f);
    // Gives the squad's target reference something in the list to resolve to.
    Infantry* enemy = Team(kRifleSquad + 180, kGermanForce, 300.0f, 300.0f);
    squad->heading = 97.5f;
    squad->stress = 42.3f;
    squad->casualties = 2;
    squad->casualtiesCounted = 1;
    squad->target = enemy;
    squad->commander = hq;
    squad->waypointCount = 2;
    squad->waypoints[0] = {130.0f, 460.0f, 0.0f, kMoveMove, -1, false, false};
    // Unlike the first waypoint, this one has its last three fields set away from their plain
    // values, so a lost flag would show.
    squad->waypoints[1] = {150.0f, 480.0f, 0.0f, kMoveFace, 2, true, true};
    squad->CopyOrderedPath();
    squad->tally.menOutOfAction = 5;
    squad->tally.AddItem(12);
    squad->tally.AddItem(-1);
    squad->tally.AddItem(12);
    hq->nameIndex = -1;
    hq->customName = new PString15("Cpt. Varnes");
    hq->SetLeaderBonus(0, 2);
    hq->SetLeaderBonus(1, 1);
    hq->SetLeaderBonus(3, 1);
    observer->areaFire = true;
    observer->areaX = 250.0f;
    observer->areaY = 260.0f;
    observer->firePointX = 250.0f;
    observer->firePointY = 260.0f;
    // A contact, unlike the two seen units, so this stream carries the jitter.
    observer->spotLevel = kSpotContact;
    observer->contactJitterX = -12;
    observer->contactJitterY = 31;
    const struct {
        const char* name;
        Infantry* unit;
    } cases[] = {{"rifle_squad.txt", squad}, {"headquarters.txt", hq}, {"observer.txt", observer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectMatchesTextGolden("units", c.name, HexLines(file.Written(*c.unit)));
        RoundTrip(*c.unit);
    }
}

TEST_F(UnitStreamTest, EdgeCasesOfTheStream)
{
    Infantry* squad = Team(kRifleSquad, kUsForce, 100.0f, 100.0f);

    // Waypoints are written last first and come back in their order.
    squad->waypointCount = 7;
    // Runs through move kinds 0 to 4 and sets the last flag on the final waypoint only, so a
    // reversed list would be noticed.
    for (int32_t i = 0; i < 7; ++i)
        squad->waypoints[i] = {10.0f * i, 5.0f * i, 0.0f, i % 5, -1, false, i == 6};
    // A heading below 0 is stored, and kept, in [0, 360).
    squad->heading = -90.0f;
    std::vector<uint8_t> bytes = file.Written(*squad);
    // Writing brings the unit's own heading into range as well: -90 + 360 = 270.
    EXPECT_EQ(squad->heading, 270.0f);
    // Stored in ninetieths of a degree, high byte first: 270 * 90 = 24300.
    EXPECT_EQ(bytes[16] << 8 | bytes[17], 24300);
    std::unique_ptr<Unit> copy = RoundTrip(*squad);
    ASSERT_NE(copy, nullptr);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(copy->waypoints[i].x, 10.0f * i);
        EXPECT_EQ(copy->waypoints[i].moveKind, i % 5);
    }
    EXPECT_TRUE(copy->waypoints[6].hideAtEnd);

    // The command depth rides in the first reserved byte, negative too.
    for (int8_t depth : {int8_t{3}, int8_t{-2}}) {
        squad->commandDepth = depth;
        copy = RoundTrip(*squad);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->commandDepth, depth);
    }
    squad->commandDepth = 0;

    // A stored count of 0xFFFF (a negative count) reads as 1.
    squad->waypointCount = 0;
    squad->ammunition[kAmmoHe] = -1;
    // RoundTrip would fail here, since the copy holds 1 where the original holds -1 and the
    // streams differ.
    copy = file.Read(file.Written(*squad));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ammunition[kAmmoHe], 1);

    // Files of version 2 hold single-byte counts.
    squad->ammunition[kAmmoHe] = 30;
    bytes = file.Written(*squad);
    // Turns the current layout into the old one: the five two-byte counts at 22 to 31 give way to
    // five single bytes, the first being the 30 rounds of HE.
    bytes.erase(bytes.begin() + 22, bytes.begin() + 32);
    bytes.insert(bytes.begin() + 22, {30, 0, 0, 0, 0});
    services.fileVersion = 2;
    copy = file.Read(bytes);
    // Has to be put back before the next read, or current streams would be parsed with the old
    // layout.
    services.fileVersion = kGameFileVersion;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ammunition[kAmmoHe], 30);

    // A gun whose weapon fires no smoke reads a stored smoke count as 0.
    Infantry* gun = Team(kPak36Team, kGermanForce, 50.0f, 50.0f);
    gun->ammunition[kAmmoSmoke] = 9;
    copy = file.Read(file.Written(*gun));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ammunition[kAmmoSmoke], 0);

    // Values past what 16 bits hold are clamped, never wrapped.
    squad->stress = 4000.0f;
    squad->commandDelay = -2000.0f;
    copy = file.Read(file.Written(*squad));
    ASSERT_NE(copy, nullptr);
    // Stress is kept in tenths, so 4000 would need 40000 and stops at 32767, which is 3276.7. The
    // delay is kept in twentieths and stops at -32768, which is -1638.4.
    EXPECT_FLOAT_EQ(copy->stress, 3276.7f);
    EXPECT_FLOAT_EQ(copy->commandDelay, -1638.4f);
}

// The reader makes the unit its kind byte names; anything else reads no
// further, and a unit cut short is dropped whole.
TEST_F(UnitStreamTest, TheKindByteChoosesTheUnitAndBadBytesGiveNone)
{
    Infantry* squad = Team(kRifleSquad, kUsForce, 100.0f, 100.0f);
    std::vector<uint8_t> bytes = file.Written(*squad);
    ASSERT_EQ(bytes[0], kUnitKindInfantry);
    std::unique_ptr<Unit> copy = file.Read(bytes);
    ASSERT_NE(dynamic_cast<Infantry*>(copy.get()), nullptr);

    for (uint8_t kind : {uint8_t{4}, uint8_t{127}, uint8_t{128}, uint8_t{200}, uint8_t{255}})
        EXPECT_EQ(file.Read(Patched(bytes, 0, kind)), nullptr) << int(kind);
    // 40 bytes end inside the 102-byte root part.
    EXPECT_EQ(file.Read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40)), nullptr);
    EXPECT_EQ(file.Read({}), nullptr);
}

TEST_F(UnitStreamTest, ReferencesNameTheListOrAReinforcementGroup)
{
    Infantry* squad = Team(kRifleSquad, kUsForce, 100.0f, 100.0f);
    // Left empty, so that the target's group is the second one and its number has to be part of
    // the reference.
    operation.AddGroup(1);
    HandleList& second = operation.AddGroup(1);
    // Owns the units, while the operation's list is given plain pointers. It must therefore
    // outlive the call that resolves the links.
    std::vector<std::unique_ptr<Infantry>> group;
    for (int32_t i = 0; i < 4; ++i) {
        group.emplace_back(dynamic_cast<Infantry*>(CreateUnitOfKind(0, kRifleSquad + 180, kGermanForce, 3)));
        second.Append(group.back().get());
    }
    squad->target = group[3].get();
    const std::vector<uint8_t> bytes = file.Written(*squad);
    // The target reference follows the waypoint count.
    EXPECT_EQ(bytes[kWaypointCountByte + 1] << 8 | bytes[kWaypointCountByte + 2], 20503);
    std::unique_ptr<Unit> copy = file.Read(bytes);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->ResolveStreamLinks(&operation));
    EXPECT_EQ(copy->target, group[3].get());
}

TEST_F(UnitStreamTest, InfantryPartEdgeCases)
{
    // The leadership byte holds field 0 in its top bits.
    Infantry* hq = Team(kCompanyHeadquarters, kUsForce, 100.0f, 100.0f);
    // Starts from 0 so that the four fields set below make up the whole byte.
    hq->leaderBonuses = 0;
    hq->SetLeaderBonus(0, 2);
    hq->SetLeaderBonus(1, 1);
    hq->SetLeaderBonus(2, 0);
    hq->SetLeaderBonus(3, 1);
    std::vector<uint8_t> bytes = file.Written(*hq);
    // Headquarters type 1 has three per-man entries: 8 + 2 + 3 bytes before it.
    EXPECT_EQ(bytes[kRootPartSize + 13], 0b10010001);
    std::unique_ptr<Unit> copy = RoundTrip(*hq);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dynamic_cast<Infantry*>(copy.get())->leaderBonuses, hq->leaderBonuses);

    // A squad with three per-man entries writes three; the fourth reads 0.
    Infantry* squad = Team(kRifleSquad, kUsForce, 100.0f, 100.0f);
    // A value in the entry that is not written, to show that it is dropped and does not lengthen
    // the stream.
    squad->menByWeapon[3] = 9;
    bytes = file.Written(*squad);
    EXPECT_EQ(bytes.size(), kRootPartSize + 8 + 2 + 2 + 3 + 12);
    copy = file.Read(bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dynamic_cast<Infantry*>(copy.get())->menByWeapon[3], 0);

    // A half whose partner is gone keeps knowing it, in bit 3 of the flags.
    squad->partnerLost = true;
    bytes = file.Written(*squad);
    EXPECT_EQ(bytes[kRootPartSize + 8], 0x08);
    copy = file.Read(bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(dynamic_cast<Infantry*>(copy.get())->partnerLost);

    // A plain team writes 8 + 1 + 1 + n + 12 bytes after the root part.
    Infantry* team = Team(kMachineGunTeam, kUsForce, 100.0f, 100.0f);
    EXPECT_EQ(file.Written(*team).size(), kRootPartSize + 8 + 2 + 2 + 12);

    // Anti-tank item kinds: 52 is code 3; an unknown kind reads back as 55.
    const struct {
        int32_t kind;
        // The code has two bits, and 55, 56, 57 and 52 use up all four values. Another kind such
        // as 60 is therefore written as 0 and cannot be told from 55 on reading.
        int32_t code;
        int32_t readBack;
    } kinds[] = {{52, 3, 52}, {55, 0, 55}, {56, 1, 56}, {57, 2, 57}, {60, 0, 55}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        team->antiTankItemKind = k.kind;
        bytes = file.Written(*team);
        // Only the low two bits hold the code, so the rest of the byte is masked off.
        EXPECT_EQ(bytes[kRootPartSize + 9] & 3, k.code);
        copy = file.Read(bytes);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(dynamic_cast<Infantry*>(copy.get())->antiTankItemKind, k.readBack);
    }
}

TEST_F(UnitStreamTest, HostileBytesFailTheStream)
{
    Infantry* squad = Team(kRifleSquad, kUsForce, 100.0f, 100.0f);
    const std::vector<uint8_t> good = file.Written(*squad);
    // Proves the unpatched stream loads; otherwise the nulls below would say nothing about the
    // patched byte.
    ASSERT_NE(file.Read(good), nullptr);
    const struct {
        const char* what;
        size_t at;
        // Several fields share a byte. At byte 3, 0x90 puts 9 in the upper half and 0x35 puts 5 in
        // the lower; at byte 5, 0xC0 sets the top two bits to 3, and 5 << 3 sets the three bits
        // above the lowest three.
        uint8_t value;
    } cases[] = {
        {"experience 9", 3, 0x90},
        {"ammunition kind 5", 3, 0x35},
        {"spot level 5", 4, static_cast<uint8_t>((good[4] & 0xF8) | 5)},
        {"off-map state 3", 5, 0xC0},
        {"fatigue level 5", 5, 5 << 3},
        {"ranging count 5", 5, 5},
        {"fanaticism 3", 7, 0x30},
        {"force code 19", 36, 19},
        {"type outside the table", 39, 0x7F},
        {"ordered area fire 3", kOrderedAreaByte, 3},
        {"51 waypoints", kWaypointCountByte, 51},
        {"tally presence 2", kTallyPresentByte, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(file.Read(Patched(good, c.at, c.value)), nullptr);
    }
    // A tally list longer than the vehicle table, or naming no vehicle.
    squad->tally.AddItem(5);
    std::vector<uint8_t> tallied = file.Written(*squad);
    const size_t count = kTallyPresentByte + 2;
    EXPECT_EQ(file.Read(Patched(Patched(tallied, count, 0x7F), count + 3, 0xFF)), nullptr);
    // Leaves the list's length alone and spoils the entry itself.
    EXPECT_EQ(file.Read(Patched(tallied, count + 4, 0x7F)), nullptr);
    // Every cut of the stream fails it.
    for (size_t cut = 1; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(file.Read(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))), nullptr);
    }
}

TEST_F(UnitStreamTest, BadLinksFailTheLoad)
{
    Infantry* squad = Team(kRifleSquad, kUsForce, 100.0f, 100.0f);  // reference 1
    Team(kRifleSquad, kUsForce, 120.0f, 100.0f);                      // reference 2
    Add(new TestUnit(kUnitKindVehicle));                              // reference 3
    const std::vector<uint8_t> good = file.Written(*squad);
    // The last 12 bytes are six references of two bytes each. The odd offsets used in the table
    // are their low bytes.
    const size_t links = good.size() - 12;
    const struct {
        const char* what;
        size_t at;
        uint8_t ref;
        // The rows that load show that the same positions accept a fitting unit, so the refusals
        // come from the unit's kind or from a link to itself.
        bool loads;
    } cases[] = {
        {"target is itself", kWaypointCountByte + 2, 1, false},
        {"picked target is itself", kWaypointCountByte + 4, 1, false},
        {"ordered target is itself", kWaypointCountByte + 6, 1, false},
        {"carrier is infantry", links + 1, 2, false},
        {"boarding target is infantry", links + 3, 2, false},
        {"housing is itself", links + 5, 1, false},
        {"commander is a vehicle", links + 7, 3, false},
        {"headquarters is a vehicle", links + 9, 3, false},
        {"partner is itself", links + 11, 1, false},
        {"carrier is a vehicle", links + 1, 3, true},
        {"boarding target is a vehicle", links + 3, 3, true},
        {"housing is a vehicle", links + 5, 3, true},
        {"commander is infantry", links + 7, 2, true},
        {"partner is infantry", links + 11, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Unit> copy = file.Read(Patched(good, c.at, c.ref));
        // Read accepts even the bad rows, because a reference can only be judged once the list is
        // at hand.
        ASSERT_NE(copy, nullptr);
        // The copy stands where the squad stands in the list.
        operation.units.SetAt(0, copy.get(), false);
        EXPECT_EQ(copy->ResolveStreamLinks(&operation), c.loads);
        // Must happen before the copy is destroyed at the end of the round, or the list would keep
        // a dangling pointer.
        operation.units.SetAt(0, squad, false);
    }
}
