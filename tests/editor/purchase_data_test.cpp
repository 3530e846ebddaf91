// The real catalogue, force by force and month by month: what the automatic
// purchase can draw from, and what every entry costs.
#include "editor/purchase_catalogue.h"
#include "editor_fixture.h"

namespace editortest {
namespace {

using RealCatalogueTest = EditorTest;

// Written out because the codes are not consecutive: 4412 is followed by 4501.
constexpr int32_t kMonths[] = {4406, 4407, 4408, 4409, 4410, 4411, 4412, 4501, 4502, 4503, 4504, 4505};

// Forces that fought with their own vehicles and armour in these months.
bool HasArmour(int32_t force)
{
    // These forces must offer vehicles and armour in addition to infantry. For the remaining rows
    // the test asks for infantry alone.
    return force == 6 || force == 8 || force == 0 || force == 3 || force == 12 || force == 14 || force == 17;
}

TEST_F(RealCatalogueTest, EveryForceCanBuyEveryMonthAndNothingIsFree)
{
    Battle* battle = CurrentBattle();
    // Time 0 and weather 0 are the conditions under which the aircraft is offered, so its entry is
    // priced along with the rest.
    battle->timeOfDay = 0;
    battle->weather = 0;
    for (int32_t date : kMonths) {
        battle->date = date;
        for (bool weights : {false, true}) {
            for (int32_t buyingSide : {0, 1}) {
                // The buying side matters only for choosing a weight column. Without weights a
                // second pass would repeat the first, which leaves three builds a month.
                if (!weights && buyingSide == 1)
                    continue;
                // Side 0 buys as the defender, side 1 as the attacker.
                const bool attacker = weights && buyingSide == 1;
                battle->attacker = 1;
                editor->autoPurchaseSide = buyingSide;
                PurchaseCatalogue catalogue;
                catalogue.Build(*editor, weights, attacker);
                for (int32_t row = 0; row < kPurchaseRows; ++row) {
                    const int32_t force = ForceOfTableRow(row);
                    SCOPED_TRACE(testing::Message() << "date " << date << " force " << force << " weights "
                                                    << weights << " side " << buyingSide);
                    EXPECT_GT(catalogue.List(row, kPurchaseInfantry).Count(), 0);
                    if (HasArmour(force)) {
                        EXPECT_GT(catalogue.List(row, kPurchaseVehicles).Count(), 0);
                        EXPECT_GT(catalogue.List(row, kPurchaseArmour).Count(), 0);
                    }
                    if (!weights)
                        continue;
                    // No popups are set up in this test, so force and experience are supplied
                    // through the automatic purchase fields. They must be set before EntryCost is
                    // called.
                    editor->autoPurchase = true;
                    editor->autoPurchaseForce = force;
                    for (int32_t k = 0; k < kPurchaseCategories; ++k) {
                        OrderedHandleList& list = catalogue.List(row, k);
                        for (int32_t i = 0; i < list.Count(); ++i) {
                            const PurchaseEntry* entry = list.GetAs<PurchaseEntry>(i);
                            // An entry whose weight is zero for the buying side should already
                            // have been left out by Build.
                            EXPECT_GT(entry->weight, 0);
                            // The two ends of the experience range. The price rises with
                            // experience, so level 0 is where one could fall below 1.
                            for (int32_t experience : {0, 5}) {
                                editor->autoPurchaseExperience = experience;
                                EXPECT_GE(editor->EntryCost(*entry, nullptr, attacker), 1)
                                    << entry->name.View() << " experience " << experience;
                            }
                        }
                    }
                    // Switched off again so that the next catalogue is built in the same state as
                    // the first.
                    editor->autoPurchase = false;
                }
            }
        }
    }
}

TEST_F(RealCatalogueTest, EveryVehicleRoleReadsAsAKnownRole)
{
    for (int32_t t = 0; t < VehicleTypeCount(); ++t) {
        const VehicleType* v = FindVehicleType(t);
        // An assertion and not an expectation, because the next lines read through the pointer.
        ASSERT_NE(v, nullptr);
        EXPECT_GE(v->role, 0) << t;
        EXPECT_LE(v->role, 23) << t;
    }
}

}  // namespace
}  // namespace editortest
