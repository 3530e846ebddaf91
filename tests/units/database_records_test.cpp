/*
 * Checks that rows of the built-in database are found by number and decoded into the right fields.
 * The fixture loads a private copy of the block before each test and frees the database
 * afterwards, so a test can patch bytes, reload and see the change without touching the others.
 * Known rows are compared with literal values, and since records are read by byte offset, a
 * shifted field shows up as a wrong number. The last test decodes a hand-made record and needs no
 * loaded database.
 */
#include "units/database_records.h"

#include <gtest/gtest.h>

#include "database_fixture.h"

namespace {

using Records = DatabaseFixture;

// Rows count from 0, so the row count itself is the first number that must find nothing: 227
// vehicles are rows 0 to 226. Negative numbers must be turned away as well.
TEST_F(Records, NumbersOutsideATableFindNothing)
{
    EXPECT_EQ(VehicleTypeCount(), 227);
    EXPECT_EQ(InfantryTypeCount(), 243);
    EXPECT_EQ(WeaponTypeCount(), 108);
    EXPECT_EQ(SmallArmsTypeCount(), 34);
    EXPECT_EQ(VehicleModelCount(), 99);
    EXPECT_EQ(WeaponModelCount(), 25);
    EXPECT_EQ(FormationTypeCount(), 129);
    for (int32_t n : {-1, 227, 100000})
        EXPECT_EQ(FindVehicleType(n), nullptr) << n;
    EXPECT_NE(FindVehicleType(226), nullptr);
    EXPECT_EQ(FindInfantryType(243), nullptr);
    EXPECT_EQ(FindWeaponType(108), nullptr);
    EXPECT_EQ(FindSmallArmsType(34), nullptr);
    EXPECT_EQ(FindVehicleModelInfo(99), nullptr);
    EXPECT_EQ(FindWeaponModelInfo(25), nullptr);
    EXPECT_EQ(FindFormationType(-5), nullptr);
}

TEST_F(Records, AFreedDatabaseFindsNothingAndAReloadIsDecodedAfresh)
{
    // Looks the weapon up before the database is freed, so that a decoded record exists which
    // could wrongly outlive it.
    ASSERT_NE(FindWeaponType(8), nullptr);
    FreeGameDatabase();
    EXPECT_EQ(FindWeaponType(8), nullptr);
    EXPECT_EQ(WeaponTypeCount(), 0);
    // The patch goes into the fixture's block, which freeing the database leaves alone. It takes
    // effect only with the reload; a record kept from the first load would still show the old
    // calibre.
    SetFloat(dblayout::kTableWeapons, 8, dblayout::weapon::kCalibre, 76.0f);
    ASSERT_TRUE(Reload());
    ASSERT_NE(FindWeaponType(8), nullptr);
    EXPECT_FLOAT_EQ(FindWeaponType(8)->calibre, 76.0f);
}

TEST_F(Records, VehicleRecordDecodesEveryField)
{
    // Panzer IV Ausf. H, as the tables give it.
    const VehicleType* v = FindVehicleType(145);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->longName.View(), "Pz.Kpfw. IV Ausf. H");
    EXPECT_EQ(v->shortName.View(), "Pz IV H");
    EXPECT_EQ(v->weight, 28);
    EXPECT_EQ(v->crewSize, 5);
    EXPECT_EQ(v->lookAlikeKind, 0);
    EXPECT_EQ(v->mainWeapon, 8);
    EXPECT_EQ(v->ammunitionLoad, 87);
    EXPECT_EQ(v->traverseKind, 2);
    EXPECT_EQ(v->hullMgId, 20);
    EXPECT_EQ(v->coaxMgId, 20);
    EXPECT_EQ(v->coaxMgCount, 1);
    EXPECT_EQ(v->externalMgId, 21);
    EXPECT_EQ(v->topSpeed, 24);
    EXPECT_EQ(v->typeClass, 4);
    EXPECT_EQ(v->enginePower, 300);
    EXPECT_FLOAT_EQ(v->groundPressure, 12.7f);
    // The first index is the face (0 front, 1 side, 2 rear), the second the part (0 turret, 1
    // upper hull, 2 lower hull). Slope and hardness use the same order.
    EXPECT_EQ(v->plateThickness[0][0], 50);  // turret front
    EXPECT_EQ(v->plateThickness[0][1], 80);  // upper hull front
    EXPECT_EQ(v->plateSlope[0][1], 10);
    EXPECT_EQ(v->plateThickness[1][0], 30);  // turret side
    EXPECT_EQ(v->plateSlope[1][0], 25);
    EXPECT_EQ(v->plateThickness[2][2], 20);  // lower hull rear
    EXPECT_EQ(v->roofArmour[0], 18);
    EXPECT_EQ(v->roofArmour[1], 11);
    EXPECT_EQ(v->hasPlateHardness, 0);
    EXPECT_EQ(v->spacedArmourKind, 1);
    EXPECT_EQ(v->availability.forceCount, 4);
    EXPECT_EQ(v->availability.forces[0], 6);
    // With a count of 4 this is the last force in use, so the check covers both ends of the list.
    EXPECT_EQ(v->availability.forces[3], 11);
    EXPECT_EQ(v->availability.firstMonth, 4406);
    EXPECT_EQ(v->availability.lastMonth, 4505);
    EXPECT_EQ(v->armouredMarker, 1);
    EXPECT_EQ(v->modelId, 63);
    EXPECT_GT(v->silhouette, 0.5f);

    // A face-hardened plate keeps its sign.
    const VehicleType* p3 = FindVehicleType(136);
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->hasPlateHardness, 1);
    EXPECT_EQ(p3->plateHardness[0][0], -450);
    // Hardness is held plate by plate, so the flag being set does not mean that each plate has a
    // value.
    EXPECT_EQ(p3->plateHardness[1][0], 0);
}

TEST_F(Records, InfantryWeaponAndSmallArmsRecordsDecode)
{
    const InfantryType* squad = FindInfantryType(3);
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(squad->squadFlag, 1);
    EXPECT_EQ(squad->men, 12);
    EXPECT_EQ(squad->weapon, kWeaponNone);
    ASSERT_EQ(squad->smallArmsCount, 3);
    EXPECT_EQ(squad->smallArms[0], 1);
    EXPECT_EQ(squad->smallArmsMen[0], 10);
    EXPECT_EQ(squad->smallArms[1], 9);
    // Only the first smallArmsCount entries are in use; the slots after them read 0.
    EXPECT_EQ(squad->smallArms[3], 0);

    const WeaponType* w = FindWeaponType(61);  // 17-pdr
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->weaponClass, kWeaponClassGun);
    EXPECT_FLOAT_EQ(w->calibre, 76.2f);
    EXPECT_FLOAT_EQ(w->muzzleVelocity[kAmmoAp], 884.0f);
    EXPECT_EQ(w->apRoundKind, 4);
    EXPECT_EQ(w->subCalibreCore, 1);
    EXPECT_EQ(w->mixes[0].apPercent, 60);
    EXPECT_EQ(w->mixes[0].tungstenCode, 2);
    EXPECT_EQ(w->weaponFlags, 0x2);
    EXPECT_TRUE(w->LoudReport());

    const SmallArmsType* mg = FindSmallArmsType(14);
    ASSERT_NE(mg, nullptr);
    EXPECT_EQ(mg->name.View(), "MG 42 Laf.");
    EXPECT_FLOAT_EQ(mg->firepower[0], 125.0f);
    EXPECT_EQ(mg->maxRange, 1800);
    EXPECT_EQ(mg->moveFireClass, 0);
}

TEST_F(Records, ModelAndFormationRecordsDecode)
{
    const VehicleModelInfo* m = FindVehicleModelInfo(3);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->hasHatches, 1);
    EXPECT_LE(m->crewFigureCount, 2);
    EXPECT_EQ(m->crewFigurePose[0], 0);
    EXPECT_EQ(m->bodyTextures[0], 6061);
    EXPECT_EQ(m->extraTextureCount, 11);

    // Having no weapon is a row of its own with no textures, so looking it up gives a record and
    // not null.
    const WeaponModelInfo* none = FindWeaponModelInfo(kWeaponModelNone);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->textureCount, 0);

    const FormationType* f = FindFormationType(4);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->memberCount, 3);
    EXPECT_EQ(f->members[1].kind, 4);
    EXPECT_EQ(f->members[1].count, 3);
    EXPECT_EQ(f->members[1].type, 0);
    // The last of the 129 rows exists but has no name. Finding a record is therefore not enough to
    // tell that a formation is in use.
    const FormationType* empty = FindFormationType(128);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->name.length, 0);
}

TEST_F(Records, WeaponModelLookupMapsNoWeaponToModel24)
{
    // Start values that no right answer has, so the checks pass only if the call writes both
    // results.
    int32_t model = -1;
    float scale = 0;
    ASSERT_TRUE(WeaponModelOf(kWeaponNone, &model, &scale));
    EXPECT_EQ(model, kWeaponModelNone);
    EXPECT_FLOAT_EQ(scale, 1.0f);
    ASSERT_TRUE(WeaponModelOf(9, &model, &scale));  // PaK 40
    EXPECT_EQ(model, 15);
    EXPECT_NE(scale, 1.0f);  // its own, not the no-weapon default
    // A number beyond the 108 weapons is reported as a failure and does not fall back to the
    // no-weapon model.
    EXPECT_FALSE(WeaponModelOf(500, &model, &scale));
}

TEST_F(Records, RowsWithAFixedMeaningHoldIt)
{
    // Each block of eight rows holds crews of one to eight men in order, so a crew's row follows
    // from its size: five men from base 105 are row 105 + 5 - 1 = 109. Moving or reordering these
    // rows would break that sum.
    for (int32_t base : {40, 105, 204})
        for (int32_t size = 1; size <= 8; ++size) {
            const InfantryType* crew = FindInfantryType(base + size - 1);
            ASSERT_NE(crew, nullptr);
            EXPECT_EQ(crew->men, size);
            EXPECT_EQ(crew->squadFlag, 0);
        }
    const InfantryType* figure = FindInfantryType(242);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->men, 1);
    // An empty force list means that no force has this single figure among its available types.
    EXPECT_EQ(figure->availability.forceCount, 0);

    const SmallArmsType* none = FindSmallArmsType(kSmallArmsNone);
    ASSERT_NE(none, nullptr);
    // The small arms entry for "none" is a real row too, and its firepower must be 0 at each range
    // so that it adds nothing.
    for (float f : none->firepower)
        EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(FindWeaponType(kWeaponNone)->weaponClass, kWeaponClassNone);
    EXPECT_EQ(FindWeaponType(95)->weaponClass, kWeaponClassSniperRifle);
    for (int32_t n : {97, 98})
        EXPECT_EQ(FindWeaponType(n)->apRoundKind, 5) << n;
    EXPECT_EQ(FindVehicleType(222)->lookAlikeKind, 39);
    EXPECT_EQ(FindVehicleType(226)->typeClass, 4);
}

TEST(RecordDecoding, ADamagedNameLengthStaysInsideItsField)
{
    uint8_t record[dblayout::kRecordSize[dblayout::kTableVehicles]] = {};
    // The first byte of a name field is its length, and 200 claims more characters than the field
    // holds. The decoder must cut it to the field size less that one byte, or the name would run
    // on into the fields behind it.
    record[dblayout::vehicle::kShortName] = 200;
    for (int32_t i = 1; i < dblayout::vehicle::kShortNameSize; ++i)
        record[dblayout::vehicle::kShortName + i] = 'x';
    VehicleType v = DecodeVehicleType(record);
    EXPECT_EQ(v.shortName.length, dblayout::vehicle::kShortNameSize - 1);
    // The rest of the record is zero, so a length of 0 must give an empty name, untouched by the
    // damaged field.
    EXPECT_EQ(v.longName.length, 0);
}

}  // namespace
