// The purchasable catalogue, and buying and pricing its entries.
#include "editor/purchase_catalogue.h"

#include "battle/battle.h"
#include "editor/scenario_editor.h"
#include "map/battle_map.h"
#include "map/terrain_type.h"
#include "units/aircraft.h"
#include "units/database_records.h"
#include "units/force_codes.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/unit_factory.h"
#include "units/vehicle/vehicle.h"

namespace {

// Force code of each row, German rows first.
constexpr int32_t kRowForces[kPurchaseRows] = {6, 11, 7, 8, 10, 0, 1, 3, 4, 12, 14, 15, 17};

// Upper bounds on the force codes read from an availability record; infantry uses the formation
// bound as well.
constexpr int32_t kFormationForceSlots = 5;
constexpr int32_t kVehicleForceSlots = 4;
constexpr int32_t kBuyableFortifications = 7;
constexpr int32_t kFortificationWeight = 1000;
constexpr int32_t kAircraftWeight = 250;
constexpr int32_t kSlowInfantry = 1;
// BuyEntry refuses only when the count is already above this, so a side can reach 251 units. A
// formation bought at 249 gets two units in and loses the rest.
constexpr int32_t kPurchaseLimitUnits = 250;
constexpr int8_t kMarkerFormation = 7;
constexpr int8_t kMarkerObserver = 3;
constexpr int8_t kMarkerFortification = 5;
constexpr int8_t kMarkerAircraft = 6;
constexpr int8_t kMarkerCasemate = 8;
constexpr int8_t kMarkerSoftVehicle = 9;

// Both ends count: an offer is open in its first month and still open in its last.
bool InWindow(const Availability& offer, int32_t date)
{
    return offer.firstMonth <= date && offer.lastMonth >= date;
}

bool OffersForce(const Availability& offer, int32_t force, int32_t slots)
{
    // The record's own count is cut to the slots of its kind, so a larger count cannot lead past
    // the codes meant to be read.
    const int32_t n = offer.forceCount < slots ? offer.forceCount : slots;
    for (int32_t i = 0; i < n; ++i) {
        if (offer.forces[i] == force)
            return true;
    }
    return false;
}

// Boats need open water to be worth anything.
bool HasWater(const BattleMap* map)
{
    if (map == nullptr)
        return false;
    for (int32_t x = 0; x < map->Width(); ++x) {
        for (int32_t y = 0; y < map->Height(); ++y) {
            if (map->Cell(x, y).cellCode == kTerrainWater)
                return true;
        }
    }
    return false;
}

// The caller takes over the new entry; Build hands each one straight to a list and keeps no other
// pointer to it.
PurchaseEntry* NewEntry(int32_t kind, int32_t type, int32_t markerClass, bool german, int32_t weight)
{
    auto* entry = new PurchaseEntry;
    entry->kind = kind;
    entry->type = static_cast<int16_t>(type);
    entry->markerClass = static_cast<int8_t>(markerClass);
    entry->side = german ? SideByte::kGerman : SideByte::kAllied;
    entry->weight = weight;
    return entry;
}

int32_t BuildDate(const ScenarioEditor& editor)
{
    int32_t date = 0;
    editor.WithEditedData([&](auto& data) { date = data.date; });
    return date;
}

}  // namespace

// Searches the row table and gives -1 for a force without a row, such as 2 or 5; force 7 gives row
// 2. ForceOfTableRow is the reverse.
int32_t ForceTableIndex(int32_t force)
{
    for (int32_t row = 0; row < kPurchaseRows; ++row) {
        if (kRowForces[row] == force)
            return row;
    }
    return -1;
}

int32_t ForceOfTableRow(int32_t row)
{
    return row >= 0 && row < kPurchaseRows ? kRowForces[row] : -1;
}

// Creates a unit with the editor's current force and experience, or with force 0 and experience 2
// when there is no editor. The caller owns the result and must expect null, either from the
// factory or because the unit may not go into the current slot. With anySlot the slot is ignored,
// which lets EntryCost price fixed works while a later slot is chosen.
Unit* CreatePurchasedUnit(const ScenarioEditor* editor, int32_t kind, int32_t type, bool anySlot)
{
    const int32_t force = editor != nullptr ? editor->CurrentForce() : 0;
    const int32_t experience = editor != nullptr ? editor->CurrentExperience() : 2;
    Unit* unit = CreateUnitOfKind(kind, type, force, experience);
    if (unit == nullptr || anySlot || editor == nullptr || editor->CurrentPurchaseSlot() == 0)
        return unit;
    // The unit has to exist before this test, since whether a vehicle is a casemate is asked of
    // the object.
    auto* vehicle = dynamic_cast<Vehicle*>(unit);
    // Fixed works are built before the battle; they never arrive later.
    if ((vehicle != nullptr && vehicle->IsCasemate()) || kind == kUnitKindFortification) {
        delete unit;
        return nullptr;
    }
    return unit;
}

PurchaseCatalogue::PurchaseCatalogue() = default;

PurchaseCatalogue::~PurchaseCatalogue()
{
    for (auto& row : lists_) {
        for (OrderedHandleList& list : row)
            list.Clear(true);
    }
}

// Refills the lists of each force row from the type tables, so it can be called again after the
// date or battle changes. With withWeights, entries carry purchase weights and types weighted 0
// are left out; without it, weights are 0 and do not filter.
void PurchaseCatalogue::Build(const ScenarioEditor& editor, bool withWeights, bool attackerOnly)
{
    for (auto& row : lists_) {
        for (OrderedHandleList& list : row) {
            list.Clear(true);
            list.Init();
        }
    }
    const int32_t date = BuildDate(editor);
    Battle* battle = editor.CurrentBattle();
    int32_t attacker = 2;
    bool water = false;
    editor.WithEditedData([&](auto& data) {
        attacker = data.attacker;
        water = HasWater(data.map);
    });
    // The weights have two columns, the first for the case where the automatically buying side is
    // the attacker, the second for the other.
    const int32_t column = attacker == editor.autoPurchaseSide ? 0 : 1;
    const bool aircraftWeather = battle == nullptr || (battle->timeOfDay == 0 && battle->weather == 0);

    // These objects are never bought. They are set up anew for one type after another, only to ask
    // for its marker class, display name and the like.
    Infantry infantry;
    Vehicle vehicle;
    Fortification fortification;
    Aircraft aircraft;
    infantry.noSetup = vehicle.noSetup = fortification.noSetup = true;
    aircraft.Init(kNationalityUs, 2);

    auto weightOf = [&](const Availability& offer) { return withWeights ? offer.weights[column] : 0; };
    auto qualifies = [&](const Availability& offer, int32_t force, int32_t slots) {
        return InWindow(offer, date) && (!withWeights || offer.weights[column] > 0) && OffersForce(offer, force, slots);
    };

    // Goes through the force codes and skips those without a row. Each force fills its own row, so
    // a type offered to three forces gets three entries.
    for (int32_t force = 18; force >= 0; --force) {
        const int32_t row = ForceTableIndex(force);
        if (row < 0)
            continue;
        const bool german = NationalityOfForce(force) == kNationalityGerman;
        auto append = [&](PurchaseEntry* entry, int32_t category) { lists_[row][category].Append(entry); };

        for (int32_t t = 0; t < FormationTypeCount(); ++t) {
            const FormationType* record = FindFormationType(t);
            // Records without a name are passed over. Slow members are not looked for here when
            // attackerOnly is set; BuyEntry leaves them out one by one.
            if (record == nullptr || record->name.length == 0 ||
                !qualifies(record->availability, force, kFormationForceSlots))
                continue;
            PurchaseEntry* entry =
                NewEntry(kEntryKindFormation, t, kMarkerFormation, german, weightOf(record->availability));
            entry->name.AssignView(record->name.View());
            append(entry, kPurchaseInfantry);
        }

        for (int32_t t = 0; t < InfantryTypeCount(); ++t) {
            const InfantryType* record = FindInfantryType(t);
            if (record == nullptr || !qualifies(record->availability, force, kFormationForceSlots))
                continue;
            if (attackerOnly && record->speedClass <= kSlowInfantry)
                continue;
            infantry.InitFromType(t, force, 2, 0.0f, 0.0f, 0.0f);
            // Headquarters and types with the squad flag are not sold singly, but BuyEntry can
            // still create them as members of a formation.
            if (infantry.IsHeadquarters(nullptr) || record->squadFlag != 0)
                continue;
            infantry.spotLevel = kSpotIdentified;
            const int32_t marker = infantry.MarkerClass();
            PurchaseEntry* entry = NewEntry(kUnitKindInfantry, t, marker, german, weightOf(record->availability));
            infantry.GetDisplayName(entry->name, true);
            append(entry, marker == kMarkerObserver ? kPurchaseArtillery : kPurchaseSupport);
        }

        for (int32_t t = 0; t < VehicleTypeCount(); ++t) {
            const VehicleType* record = FindVehicleType(t);
            if (record == nullptr || record->longName.length == 0 ||
                !qualifies(record->availability, force, kVehicleForceSlots))
                continue;
            vehicle.InitFromType(t, force, 2, 0.0f, 0.0f, 0.0f);
            // The computer buys no boat it could not sail; a player may.
            if (withWeights && !water && vehicle.IsBoat())
                continue;
            vehicle.spotLevel = kSpotIdentified;
            const int32_t marker = vehicle.MarkerClass();
            PurchaseEntry* entry = NewEntry(kUnitKindVehicle, t, marker, german, weightOf(record->availability));
            vehicle.GetDisplayName(entry->name, true);
            // Casemates are vehicles by kind but are listed with the fortifications; what is
            // neither a casemate nor a soft vehicle counts as armour.
            append(entry, marker == kMarkerCasemate      ? kPurchaseFortifications
                          : marker == kMarkerSoftVehicle ? kPurchaseVehicles
                                                         : kPurchaseArmour);
        }

        for (int32_t subtype = 0; subtype < kBuyableFortifications; ++subtype) {
            // Fortifications have no date or force test, so each row gets the same subtypes. The
            // target reference is offered only in the unweighted catalogue.
            if (subtype == kFortAmbushMarker || (withWeights && subtype == kFortTargetReference))
                continue;
            fortification.InitFromType(subtype, NationalityOfForce(force), 0.0f, 0.0f, 0.0f);
            PurchaseEntry* entry = NewEntry(kUnitKindFortification, subtype, kMarkerFortification, german,
                                            withWeights ? kFortificationWeight : 0);
            fortification.GetDisplayName(entry->name, true);
            append(entry, kPurchaseFortifications);
        }

        // One aircraft entry per row, listed under artillery. The weighted catalogue has none for
        // German forces, and none is listed when the battle's time of day or weather is not 0.
        if ((!withWeights || !german) && aircraftWeather) {
            PurchaseEntry* entry =
                NewEntry(kUnitKindAircraft, 0, kMarkerAircraft, german, withWeights ? kAircraftWeight : 0);
            aircraft.GetDisplayName(entry->name, true);
            append(entry, kPurchaseArtillery);
        }
    }
}

// --- Buying and pricing

int32_t ScenarioEditor::PurchasedUnitCount(SideIndex listSide) const
{
    // Adds up all slots of the side, so the purchase limit covers them together.
    int32_t count = 0;
    for (const OrderedHandleList& list : purchases[SideSlot(listSide)])
        count += list.Count();
    return count;
}

// Buys a single unit, or a formation by calling itself for each member until only units are left;
// formation records must therefore never contain themselves. While costing is set, units go to
// costingList, the limit is not applied and no headquarters link is made.
void ScenarioEditor::BuyEntry(const PurchaseEntry& entry, int8_t depth, bool attackerOnly)
{
    const SideIndex listSide = SideIndexOf(entry.side);
    if (!costing && PurchasedUnitCount(listSide) > kPurchaseLimitUnits)
        return;
    if (entry.kind == kEntryKindFormation) {
        if (const FormationType* record = FindFormationType(entry.type)) {
            const int32_t members = record->memberCount < 5 ? record->memberCount : 5;
            for (int32_t m = 0; m < members; ++m) {
                const FormationMember& member = record->members[m];
                if (member.kind != kUnitKindInfantry && member.kind != kUnitKindVehicle &&
                    member.kind != kEntryKindFormation)
                    continue;
                // Only kind, type and side are filled in, which is all that this method reads from
                // an entry.
                PurchaseEntry part;
                part.kind = member.kind;
                part.type = member.type;
                part.side = entry.side;
                // The first member keeps the formation's depth and the others go one deeper. A
                // formation nested as second member of one at depth 0 thus has its own first
                // member at 1 and the rest at 2.
                const auto memberDepth = static_cast<int8_t>(m == 0 ? depth : depth + 1);
                for (int32_t i = 0; i < member.count; ++i)
                    BuyEntry(part, memberDepth, attackerOnly);
            }
        }
    } else if (Unit* unit = CreatePurchasedUnit(this, entry.kind, entry.type, costing)) {
        if (attackerOnly && unit->MobilityClass() == 1) {
            delete unit;
        } else {
            if (entry.kind != kUnitKindAircraft)
                unit->spotLevel = kSpotIdentified;
            const int32_t slot = CurrentPurchaseSlot();
            // A slot number out of range falls back to slot 0.
            OrderedHandleList& list =
                costing ? costingList : purchases[SideSlot(listSide)][slot >= 0 && slot < kSlots ? slot : 0];
            list.Append(unit);
            unit->commandDepth = depth;
            // Linked last, when the unit is already in the list and has its depth.
            if (!costing)
                LinkToFormationHeadquarters(list, *unit);
        }
    }
}

// Prices an entry by buying it for show: the units it would give are created in costingList, their
// points added up by category, and the units cleared again. The price follows the current force
// and experience. A perCategory array needs room for kPurchaseCategories values and is
// overwritten, not added to.
int32_t ScenarioEditor::EntryCost(const PurchaseEntry& entry, int32_t* perCategory, bool attackerOnly)
{
    int32_t local[kPurchaseCategories];
    int32_t* totals = perCategory != nullptr ? perCategory : local;
    costing = true;
    BuyEntry(entry, 0, attackerOnly);
    for (int32_t k = 0; k < kPurchaseCategories; ++k)
        totals[k] = 0;
    for (int32_t i = 0; i < costingList.Count(); ++i)
        AddUnitPointsByCategory(*costingList.GetAs<Unit>(i), totals);
    // The list must be empty for the next pricing, and the flag must be reset or later real
    // purchases would end up in costingList.
    costingList.Clear(true);
    costing = false;
    int32_t sum = 0;
    for (int32_t k = 0; k < kPurchaseCategories; ++k)
        sum += totals[k];
    return sum;
}
