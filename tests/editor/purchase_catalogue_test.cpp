// The purchasable catalogue, and buying and pricing its entries, on a
// database whose offers each test chooses.
#include "purchase_fixture.h"
#include "units/aircraft.h"
#include "units/fortification.h"

namespace editortest {
namespace {

// Rows are not force codes. Row 0 belongs to force 6 and row 5 to force 0, as the pairs in the
// ForceRows test show. Passing row 5 where a force code is wanted would find no row at all.
constexpr int32_t kRowGermanArmy = 0;
constexpr int32_t kRowUs = 5;
constexpr int32_t kAircraft = 3;
constexpr int32_t kStormBoat = 46;
using Pair = std::pair<int32_t, int32_t>;

// Compares kind and type together, because types are numbered separately within a kind: type 0 is
// a platoon headquarters among infantry, a half-track among vehicles and a platoon among
// formations.
bool Lists(PurchaseCatalogue& catalogue, int32_t row, int32_t category, int32_t kind, int32_t type)
{
    OrderedHandleList& list = catalogue.List(row, category);
    for (int32_t i = 0; i < list.Count(); ++i) {
        const PurchaseEntry* e = list.GetAs<PurchaseEntry>(i);
        if (e->kind == kind && e->type == type)
            return true;
    }
    return false;
}

// Walks the whole grid of rows and categories, so a false result means the entry is really absent
// and not merely filed under another force or category.
bool ListedAnywhere(PurchaseCatalogue& catalogue, int32_t kind, int32_t type)
{
    for (int32_t row = 0; row < kPurchaseRows; ++row) {
        for (int32_t k = 0; k < kPurchaseCategories; ++k) {
            if (Lists(catalogue, row, k, kind, type))
                return true;
        }
    }
    return false;
}

TEST(ForceRows, EveryForceCodeHasItsRowOrNone)
{
    // Pairs of force code and expected row, with -1 for a code that has no row.
    const Pair cases[] = {{6, 0},  {11, 1}, {7, 2},   {8, 3},   {10, 4},  {0, 5},  {1, 6},   {3, 7},  {4, 8},
                          {12, 9}, {14, 10}, {15, 11}, {17, 12}, {2, -1},  {5, -1}, {9, -1},  {13, -1}, {16, -1},
                          {18, -1}, {19, -1}, {-1, -1}};
    for (auto [force, row] : cases) {
        EXPECT_EQ(ForceTableIndex(force), row) << force;
        // The way back is checked only for codes with a row. Many codes share -1, so no single
        // force could be recovered from it.
        if (row >= 0) {
            EXPECT_EQ(ForceOfTableRow(row), force);
        }
    }
}

TEST_F(PurchaseTest, FixedWorksAreRefusedForAReinforcementSlotUnlessAnySlotIsAsked)
{
    struct Case {
        int32_t kind, type, slot;
        bool anySlot, made;
    };
    // Slot 0 takes fixed works and a higher slot refuses them unless anySlot is set. The casemate
    // shows that the rule cannot go by kind alone: it is a vehicle record, yet it is refused in
    // slot 1 while the Sherman is accepted in slot 3.
    const Case cases[] = {
        {kUnitKindVehicle, kCasemate, 0, false, true},
        {kUnitKindVehicle, kCasemate, 1, false, false},
        {kUnitKindVehicle, kCasemate, 5, true, true},
        {kUnitKindFortification, 0, 0, false, true},
        {kUnitKindFortification, 4, 2, false, false},
        {kUnitKindVehicle, kShermanM4, 3, false, true},
        {kUnitKindInfantry, kRifleTeamMg, 1, false, true},
        {kUnitKindAircraft, 0, 4, false, true},
    };
    for (const Case& c : cases) {
        // The slot comes from the popup and not from an argument, so the choices must be made
        // before the unit is created.
        Choose(1, 0, 2, c.slot);
        Unit* unit = CreatePurchasedUnit(editor, c.kind, c.type, c.anySlot);
        EXPECT_EQ(unit != nullptr, c.made) << c.kind << " " << c.type << " slot " << c.slot;
        // Force item 0 on the Allied side is expected to give the US Army.
        if (unit != nullptr && c.kind == kUnitKindInfantry) {
            EXPECT_EQ(unit->forceCode, kForceUsArmy);
        }
        // The created unit is in no list here, so the test deletes it. For a refused purchase the
        // pointer is null and the delete does nothing.
        delete unit;
    }
}

TEST_F(PurchaseTest, TheDateWindowHoldsBackTypesButNeverFortificationsOrTheAircraft)
{
    // The fixture sets the battle to 4411. The Sherman's window closes a month before, the
    // platoon's opens a month after, and the machine-gun team's is that single month, which shows
    // that both ends of a window are inclusive.
    Offer(layout::kTableVehicles, kShermanM4, {0}, 4406, 4410);
    Offer(layout::kTableInfantry, kRifleTeamMg, {0}, 4411, 4411);
    Offer(layout::kTableFormations, kPlatoon, {0}, 4412, 4505);
    ASSERT_TRUE(Reload());
    PurchaseCatalogue catalogue;
    catalogue.Build(*editor, false, false);
    EXPECT_FALSE(ListedAnywhere(catalogue, kUnitKindVehicle, kShermanM4));
    EXPECT_TRUE(Lists(catalogue, kRowUs, kPurchaseSupport, kUnitKindInfantry, kRifleTeamMg));
    EXPECT_FALSE(ListedAnywhere(catalogue, kEntryKindFormation, kPlatoon));
    for (int32_t row = 0; row < kPurchaseRows; ++row) {
        // Setup made the vehicle records unavailable, so no casemate adds to this count. The six
        // are fortification types 0, 1, 2, 4, 5 and 6.
        EXPECT_EQ(catalogue.List(row, kPurchaseFortifications).Count(), 6) << row;
        EXPECT_TRUE(Lists(catalogue, row, kPurchaseArtillery, kAircraft, 0)) << row;
    }
}

TEST_F(PurchaseTest, OnlyTheFirstForceCodesOfTheCountAreExamined)
{
    // Codes without a row list nothing.
    Offer(layout::kTableInfantry, kAntiTankGun57, {2, 5, 9, 13, 16});
    // The fifth code counts for formations and infantry, the fourth for vehicles.
    Offer(layout::kTableInfantry, kRifleTeamMg, {1, 3, 4, 12, 0});
    Offer(layout::kTableFormations, kPlatoon, {1, 3, 4, 12, 0});
    // Force 0 stands fourth here, against fifth in the two records above, because a vehicle record
    // is expected to count one code fewer. Moving it one place further would no longer test that
    // last position.
    Offer(layout::kTableVehicles, kShermanM4, {1, 3, 4, 0});
    // A count shorter than the codes given hides the later ones.
    Offer(layout::kTableVehicles, kHalfTrack, {1, 3, 4, 0}, 4406, 4505, 100, 100, 3);
    ASSERT_TRUE(Reload());
    PurchaseCatalogue catalogue;
    catalogue.Build(*editor, false, false);
    EXPECT_FALSE(ListedAnywhere(catalogue, kUnitKindInfantry, kAntiTankGun57));
    EXPECT_TRUE(Lists(catalogue, kRowUs, kPurchaseSupport, kUnitKindInfantry, kRifleTeamMg));
    EXPECT_TRUE(Lists(catalogue, kRowUs, kPurchaseInfantry, kEntryKindFormation, kPlatoon));
    EXPECT_TRUE(Lists(catalogue, kRowUs, kPurchaseArmour, kUnitKindVehicle, kShermanM4));
    // The count of 3 covers codes 1, 3 and 4. Force 0 is stored fourth, so the US row must not
    // list the half-track, while force 3, second in the list, still puts it in row 7.
    EXPECT_FALSE(Lists(catalogue, kRowUs, kPurchaseVehicles, kUnitKindVehicle, kHalfTrack));
    EXPECT_TRUE(Lists(catalogue, 7, kPurchaseVehicles, kUnitKindVehicle, kHalfTrack));  // British
}

TEST_F(PurchaseTest, WeightsChooseTheColumnOfTheBuyingSideAndLeaveOutTheUnweighted)
{
    // Worth buying only as the attacker.
    Offer(layout::kTableInfantry, kRifleTeamMg, {0}, 4406, 4505, 70, 0);
    ASSERT_TRUE(Reload());
    // Side 1 attacks, so the cases below get the first weight, 70, when side 1 buys and the
    // second, 0, when side 0 buys.
    CurrentBattle()->attacker = 1;
    struct Case {
        bool weights;
        int32_t buyingSide;
        bool listed;
        int32_t weight;
    };
    // Without weights the entry is listed with weight 0. With weights, a zero in the chosen column
    // removes the entry instead of listing it at 0.
    for (const Case& c : {Case{false, 0, true, 0}, Case{true, 0, false, 0}, Case{true, 1, true, 70}}) {
        editor->autoPurchaseSide = c.buyingSide;
        PurchaseCatalogue catalogue;
        catalogue.Build(*editor, c.weights, false);
        OrderedHandleList& support = catalogue.List(kRowUs, kPurchaseSupport);
        // The machine-gun team is the one record on offer, so the support list holds either it or
        // nothing. The assertion stops the test before entry 0 of an empty list could be read.
        ASSERT_EQ(support.Count(), c.listed ? 1 : 0) << c.weights << c.buyingSide;
        if (c.listed) {
            EXPECT_EQ(support.GetAs<PurchaseEntry>(0)->weight, c.weight);
        }
    }
}

TEST_F(PurchaseTest, WithWeightsTheGermansHaveNoAircraftAndNobodyTheReferencePoint)
{
    for (bool weights : {false, true}) {
        PurchaseCatalogue catalogue;
        catalogue.Build(*editor, weights, false);
        EXPECT_EQ(Lists(catalogue, kRowGermanArmy, kPurchaseArtillery, kAircraft, 0), !weights);
        EXPECT_TRUE(Lists(catalogue, kRowUs, kPurchaseArtillery, kAircraft, 0));
        for (int32_t row : {kRowGermanArmy, kRowUs}) {
            // Fortification type 2 is the reference point, dropped from both rows once weights are
            // used. Type 3 is missing with or without them.
            EXPECT_EQ(Lists(catalogue, row, kPurchaseFortifications, kFortificationEntryKind, 2), !weights);
            EXPECT_FALSE(Lists(catalogue, row, kPurchaseFortifications, kFortificationEntryKind, 3));
        }
        if (weights) {
            // Index 0 is the first fortification only because no casemate is on offer; casemates
            // are listed ahead of the fortification types. In the same way, with no observer on
            // offer, the aircraft comes first in artillery.
            const PurchaseEntry* mines = catalogue.Entry(kRowUs, kPurchaseFortifications, 0);
            EXPECT_EQ(mines->weight, 1000);
            EXPECT_EQ(catalogue.Entry(kRowUs, kPurchaseArtillery, 0)->weight, 250);
        }
    }
}

TEST_F(PurchaseTest, TheAircraftFliesOnlyByDayInClearWeather)
{
    struct Case {
        int32_t time, weather;
        bool offered;
    };
    // Only time 0 together with weather 0 offers the aircraft. The other cases change one of the
    // two values, so either condition alone is enough to keep it out.
    for (const Case& c : {Case{0, 0, true}, Case{1, 0, false}, Case{2, 0, false}, Case{0, 1, false},
                          Case{0, 3, false}, Case{0, 5, false}}) {
        CurrentBattle()->timeOfDay = c.time;
        CurrentBattle()->weather = c.weather;
        PurchaseCatalogue catalogue;
        catalogue.Build(*editor, false, false);
        EXPECT_EQ(Lists(catalogue, kRowUs, kPurchaseArtillery, kAircraft, 0), c.offered) << c.time << c.weather;
    }
}

TEST_F(PurchaseTest, SlowTeamsAreLeftOutForTheAttackerAndSquadsAndHeadquartersAlways)
{
    Offer(layout::kTableInfantry, kAntiTankGun3In, {0});
    // Offered to forces 0 and 6, so the headquarters and the squad have a US and a German row they
    // could appear in. Their absence therefore comes from what they are and not from the forces or
    // the date.
    Offer(layout::kTableInfantry, kCompanyHeadquarters, {0, 6});
    Offer(layout::kTableInfantry, kRifleSquad, {0, 6});
    ASSERT_TRUE(Reload());
    for (bool attackerOnly : {false, true}) {
        PurchaseCatalogue catalogue;
        catalogue.Build(*editor, false, attackerOnly);
        // This gun has speed 1. It is listed as long as the last argument of Build is false and
        // disappears when the catalogue is built for an attacker.
        EXPECT_EQ(Lists(catalogue, kRowUs, kPurchaseSupport, kUnitKindInfantry, kAntiTankGun3In), !attackerOnly);
        EXPECT_FALSE(ListedAnywhere(catalogue, kUnitKindInfantry, kCompanyHeadquarters));
        EXPECT_FALSE(ListedAnywhere(catalogue, kUnitKindInfantry, kRifleSquad));
    }
}

TEST_F(PurchaseTest, TheComputerBuysBoatsOnlyWhereThereIsWater)
{
    Offer(layout::kTableVehicles, kStormBoat, {0});
    ASSERT_TRUE(Reload());
    struct Case {
        int32_t cellCode;
        bool weights, listed;
    };
    // Ice (27) and a ford (45) carry no boat; the player's own purchase
    // always offers it.
    for (const Case& c : {Case{0, false, true}, Case{0, true, false}, Case{27, true, false}, Case{45, true, false},
                          Case{25, true, true}, Case{25, false, true}}) {
        // A single cell in the far corner carries the code, so the search for water has to reach
        // the end of the map. The map must be painted before Build, which reads it.
        PaintedBattle(10, 10, [&](PaintBuilder& paint) { paint.Code(9, 9, c.cellCode); });
        PurchaseCatalogue catalogue;
        catalogue.Build(*editor, c.weights, false);
        EXPECT_EQ(ListedAnywhere(catalogue, kUnitKindVehicle, kStormBoat), c.listed) << c.cellCode << c.weights;
    }
}

TEST_F(PurchaseTest, EntriesFallIntoTheirCategoriesInTableOrder)
{
    Offer(layout::kTableFormations, kPlatoon, {6, 0});
    // The infantry is offered in the order 24, 18, 11, yet the support list below expects 11
    // before 18. Order comes from the record's place in its table, not from the order of the
    // calls.
    Offer(layout::kTableInfantry, kObserver105, {0});
    Offer(layout::kTableInfantry, kAntiTankGun57, {0});
    Offer(layout::kTableInfantry, kRifleTeamMg, {0});
    Offer(layout::kTableVehicles, kHalfTrack, {0});
    Offer(layout::kTableVehicles, kShermanM4, {0});
    Offer(layout::kTableVehicles, kCasemate, {0});
    ASSERT_TRUE(Reload());
    PurchaseCatalogue catalogue;
    catalogue.Build(*editor, false, false);
    EXPECT_EQ(KindsAndTypes(catalogue, kRowUs, kPurchaseInfantry), (std::vector<Pair>{{4, kPlatoon}}));
    EXPECT_EQ(KindsAndTypes(catalogue, kRowUs, kPurchaseSupport),
              (std::vector<Pair>{{0, kRifleTeamMg}, {0, kAntiTankGun57}}));
    EXPECT_EQ(KindsAndTypes(catalogue, kRowUs, kPurchaseVehicles), (std::vector<Pair>{{1, kHalfTrack}}));
    EXPECT_EQ(KindsAndTypes(catalogue, kRowUs, kPurchaseArmour), (std::vector<Pair>{{1, kShermanM4}}));
    // The observer is an infantry record filed under artillery, ahead of the aircraft. The
    // casemate likewise leaves the vehicles and heads the fortifications.
    EXPECT_EQ(KindsAndTypes(catalogue, kRowUs, kPurchaseArtillery), (std::vector<Pair>{{0, kObserver105}, {3, 0}}));
    EXPECT_EQ(KindsAndTypes(catalogue, kRowUs, kPurchaseFortifications),
              (std::vector<Pair>{{1, kCasemate}, {2, 0}, {2, 1}, {2, 2}, {2, 4}, {2, 5}, {2, 6}}));
    const PurchaseEntry* platoon = catalogue.Entry(kRowUs, kPurchaseInfantry, 0);
    EXPECT_EQ(platoon->markerClass, 7);
    EXPECT_EQ(platoon->side, SideByte::kAllied);
    // The same platoon record is offered to forces 6 and 0, and the side of its entry follows the
    // row in which it is listed.
    EXPECT_EQ(catalogue.Entry(kRowGermanArmy, kPurchaseInfantry, 0)->side, SideByte::kGerman);
    EXPECT_FALSE(std::string_view(catalogue.Entry(kRowUs, kPurchaseArmour, 0)->name.View()).empty());
    EXPECT_EQ(catalogue.Entry(kRowUs, kPurchaseArtillery, 0)->markerClass, 3);
}

// --- Buying

struct Bought {
    int32_t type;
    int8_t depth;
    int32_t leader;  // index in the list of its formation headquarters, -1 none
};

// Flattens a purchase list into values that can be compared. A leader becomes its index in the
// same list, so expected results need no pointers. A unit that is not infantry is recorded as type
// -1 and keeps only its depth.
std::vector<Bought> Listing(HandleList& list)
{
    std::vector<Bought> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        auto* unit = dynamic_cast<Infantry*>(list.Get(i));
        if (unit == nullptr) {
            out.push_back({-1, list.GetAs<Unit>(i)->commandDepth, -1});
            continue;
        }
        out.push_back({unit->typeIndex, unit->commandDepth,
                       unit->parentHeadquarters != nullptr ? list.IndexOf(unit->parentHeadquarters) : -1});
    }
    return out;
}

bool operator==(const Bought& a, const Bought& b)
{
    return a.type == b.type && a.depth == b.depth && a.leader == b.leader;
}

// GoogleTest finds this by argument lookup and uses it in failure messages. The depth is converted
// to int because an int8_t would be written to the stream as a character.
void PrintTo(const Bought& b, std::ostream* os)
{
    *os << "{" << b.type << "," << int(b.depth) << "," << b.leader << "}";
}

TEST_F(PurchaseTest, FormationsExpandWithDepthsAndSquadsFindTheirHeadquarters)
{
    constexpr int32_t kLeaderless = 100;
    // Two squads, then one headquarters. The record is offered to no force, which does not matter
    // here: the entry is made by hand and never passes through the catalogue.
    Members(kLeaderless, {{0, 2, kRifleSquad}, {0, 1, kPlatoonHeadquarters}});
    ASSERT_TRUE(Reload());
    Choose(1, 0, 2, 0);
    OrderedHandleList& onMap = editor->purchases[1][0];

    editor->BuyEntry(Entry(kEntryKindFormation, kPlatoon, false), 0, false);
    EXPECT_EQ(Listing(onMap), (std::vector<Bought>{{0, 0, -1}, {3, 1, 0}, {3, 1, 0}, {3, 1, 0}}));
    // The next listing is expected to begin with the company headquarters at index 0, so the
    // commit has to leave this list empty.
    editor->CommitPurchases();

    // Company: its headquarters, three platoons and a weapons platoon.
    editor->BuyEntry(Entry(kEntryKindFormation, kCompany, false), 0, false);
    std::vector<Bought> company = Listing(onMap);
    ASSERT_EQ(company.size(), 1u + 3 * 4 + 7);
    EXPECT_EQ(company[0], (Bought{kCompanyHeadquarters, 0, -1}));
    for (int32_t platoon = 0; platoon < 3; ++platoon) {
        // Platoon headquarters stand at 1, 5 and 9, with their squads at the three places after
        // them. Index 13 therefore begins the weapons platoon, whose 7 units bring the total to
        // 20.
        const int32_t at = 1 + 4 * platoon;
        EXPECT_EQ(company[at], (Bought{0, 1, -1})) << platoon;
        for (int32_t s = 1; s <= 3; ++s)
            EXPECT_EQ(company[at + s], (Bought{kRifleSquad, 2, at})) << platoon << s;
    }
    EXPECT_EQ(company[13].depth, 1);  // the weapons platoon's headquarters
    editor->CommitPurchases();

    // Squads first: the first member keeps the formation's depth, so nothing leads them.
    editor->BuyEntry(Entry(kEntryKindFormation, kLeaderless, false), 0, false);
    EXPECT_EQ(Listing(onMap), (std::vector<Bought>{{3, 0, -1}, {3, 0, -1}, {0, 1, -1}}));
}

TEST_F(PurchaseTest, ASideStopsBuyingOncePast250Units)
{
    Choose(0, 0, 2, 0);
    OrderedHandleList& onMap = editor->purchases[0][0];
    for (int32_t i = 0; i < 250; ++i)
        editor->BuyEntry(Entry(kUnitKindInfantry, kRifleTeamMg, true), 0, false);
    ASSERT_EQ(editor->PurchasedUnitCount(SideIndex::kGerman), 250);
    editor->BuyEntry(Entry(kUnitKindInfantry, kRifleTeamMg, true), 0, false);
    EXPECT_EQ(editor->PurchasedUnitCount(SideIndex::kGerman), 251);
    // The limit is tested before a unit is added: at 250 the purchase still goes through and makes
    // 251, and at 251 it is refused.
    editor->BuyEntry(Entry(kUnitKindInfantry, kRifleTeamMg, true), 0, false);
    EXPECT_EQ(editor->PurchasedUnitCount(SideIndex::kGerman), 251);
    // The other side is counted apart.
    editor->BuyEntry(Entry(kUnitKindInfantry, kRifleTeamMg, false), 0, false);
    EXPECT_EQ(editor->PurchasedUnitCount(SideIndex::kAllied), 1);

    // A formation begun at 249 stops where the count passes 250.
    while (onMap.Count() > 249)
        onMap.RemoveAt(onMap.Count() - 1, true);
    editor->BuyEntry(Entry(kEntryKindFormation, kPlatoon, true), 0, false);
    EXPECT_EQ(editor->PurchasedUnitCount(SideIndex::kGerman), 251);
    // From 249 the headquarters becomes the 250th unit and the first squad the 251st, at index
    // 250. The other two squads are not bought, so a formation can be left incomplete.
    EXPECT_EQ(onMap.GetAs<Infantry>(250)->typeIndex, kRifleSquad);
    onMap.Clear(true);
}

TEST_F(PurchaseTest, PricingIgnoresTheSlotAndTheLimitButBuyingDoesNot)
{
    Choose(1, 0, 2, 1);
    int32_t split[kPurchaseCategories];
    // Slot 1 is chosen, where a casemate cannot be bought, yet it still gets a price, all of it
    // under fortifications.
    const int32_t price = editor->EntryCost(Entry(kUnitKindVehicle, kCasemate, false), split, false);
    EXPECT_GT(price, 0);
    EXPECT_EQ(split[kPurchaseFortifications], price);
    editor->BuyEntry(Entry(kUnitKindVehicle, kCasemate, false), 0, false);
    EXPECT_EQ(editor->PurchasedUnitCount(SideIndex::kAllied), 0);
    // Pricing must leave no trace: its working list is empty again and its flag is off, so later
    // purchases are not taken for pricing.
    EXPECT_EQ(editor->costingList.Count(), 0);
    EXPECT_FALSE(editor->costing);
}

TEST_F(PurchaseTest, AFormationsPriceIsSplitByWhatItsMembersAre)
{
    constexpr int32_t kMixed = 101;
    // Headquarters, a gun, two half-tracks, a Sherman, and a fortification
    // and aircraft that count for nothing.
    Members(kMixed, {{0, 1, kPlatoonHeadquarters}, {0, 1, kAntiTankGun3In}, {1, 2, kHalfTrack}, {1, 1, kShermanM4},
                     {2, 1, 0}});
    ASSERT_TRUE(Reload());
    Choose(1, 0, 2, 0);
    // Prices one unit by itself, as the yardstick for the shares below. The split may be null when
    // only the total is wanted.
    auto alone = [&](int32_t kind, int32_t type) {
        return editor->EntryCost(Entry(kind, type, false), nullptr, false);
    };
    // Left uninitialised on purpose of the check: EntryCost has to write the categories without
    // members too, as their sum is read below and must be 0.
    int32_t split[kPurchaseCategories];
    const int32_t total = editor->EntryCost(Entry(kEntryKindFormation, kMixed, false), split, false);
    EXPECT_EQ(split[kPurchaseInfantry], alone(0, kPlatoonHeadquarters));
    EXPECT_EQ(split[kPurchaseSupport], alone(0, kAntiTankGun3In));
    EXPECT_EQ(split[kPurchaseVehicles], 2 * alone(1, kHalfTrack));
    EXPECT_EQ(split[kPurchaseArmour], alone(1, kShermanM4));
    EXPECT_EQ(split[kPurchaseArtillery] + split[kPurchaseFortifications], 0);
    EXPECT_EQ(total, split[0] + split[1] + split[2] + split[3]);

    // The attacker buys no slow members, nor pays for them.
    int32_t attackerSplit[kPurchaseCategories];
    // The 3-inch gun has speed 1, so its share drops to 0 for an attacker, while the Sherman's
    // stays the same.
    editor->EntryCost(Entry(kEntryKindFormation, kMixed, false), attackerSplit, true);
    EXPECT_EQ(attackerSplit[kPurchaseSupport], 0);
    EXPECT_EQ(attackerSplit[kPurchaseArmour], split[kPurchaseArmour]);
}

TEST_F(PurchaseTest, ThePriceFollowsTheChosenExperience)
{
    const PurchaseEntry tank = Entry(kUnitKindVehicle, kShermanM4, false);
    int32_t previous = 0;
    for (int32_t experience = 0; experience < 6; ++experience) {
        Choose(1, 0, experience, 0);
        const int32_t price = editor->EntryCost(tank, nullptr, false);
        // Strictly greater, so two levels may not share a price. As the comparison starts from 0,
        // the lowest level must already cost something.
        EXPECT_GT(price, previous) << experience;
        previous = price;
    }
}

}  // namespace
}  // namespace editortest
