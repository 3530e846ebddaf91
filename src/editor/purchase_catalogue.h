#pragma once
// What can be bought for a battle at its date, by force row and purchase
// category, and the creation of one bought unit with the purchase choices.
#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/handle_list.h"
#include "foundation/pstring.h"
#include "game/sides.h"

class ScenarioEditor;
class Unit;

// Rows of the per-force purchase tables: German 0..4, Allied 5..12.
inline constexpr int32_t kPurchaseRows = 13;
inline constexpr int32_t kPurchaseColumns = 6;
inline constexpr int32_t kEntryKindFormation = 4;

// The row of a force code; -1 for a code without one.
int32_t ForceTableIndex(int32_t force);
// The force code of a row; -1 outside 0..12.
int32_t ForceOfTableRow(int32_t row);

// A unit of the kind and type with the current force and experience of the
// editor; null, and nothing made, for a fortification or casemate while a
// reinforcement slot is chosen, unless anySlot. Without an editor, a
// regular of the first force.
Unit* CreatePurchasedUnit(const ScenarioEditor* editor, int32_t kind, int32_t type, bool anySlot);

// One item a list offers: a formation, an infantry or vehicle type, a
// fortification subtype or the aircraft.
class PurchaseEntry final : public BaseObject {
public:
    PString63 name;
    int32_t kind = 0;  // UnitKind, or 4 for a formation
    int16_t type = 0;
    int8_t markerClass = 0;
    SideByte side = SideByte::kAllied;
    int32_t weight = 0;
};

class PurchaseCatalogue final : public BaseObject {
public:
    PurchaseCatalogue();
    ~PurchaseCatalogue() override;
    PurchaseCatalogue(const PurchaseCatalogue&) = delete;
    PurchaseCatalogue& operator=(const PurchaseCatalogue&) = delete;

    // Once, right after construction, for the editor's edited data and
    // buying side. withWeights: the automatic purchase's catalogue, with
    // records of no weight for the buying side left out; attackerOnly: slow
    // infantry left out.
    void Build(const ScenarioEditor& editor, bool withWeights, bool attackerOnly);

    OrderedHandleList& List(int32_t row, int32_t category) { return lists_[row][category]; }
    PurchaseEntry* Entry(int32_t row, int32_t category, int32_t index) const
    {
        return lists_[row][category].GetAs<PurchaseEntry>(index);
    }

private:
    OrderedHandleList lists_[kPurchaseRows][kPurchaseColumns];
};
