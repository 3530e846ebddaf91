#pragma once
// The editor on a database whose offers are chosen by the test: every
// formation, infantry and vehicle record is first made unavailable, and a
// test then offers the few records it needs with chosen months, forces and
// weights.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "editor/purchase_catalogue.h"
#include "editor_fixture.h"
#include "units/database_fixture.h"

namespace editortest {

namespace layout = dblayout;

inline constexpr int32_t kFortificationEntryKind = 2;
inline constexpr int32_t kRifleTeamMg = 11;      // machine-gun team, speed 3
inline constexpr int32_t kAntiTankGun57 = 18;     // crewed gun, speed 2
inline constexpr int32_t kAntiTankGun3In = 19;    // crewed gun, speed 1
inline constexpr int32_t kObserver105 = 24;       // artillery observer
inline constexpr int32_t kPlatoonHeadquarters = 0;
inline constexpr int32_t kHalfTrack = 0;          // unarmoured
inline constexpr int32_t kCasemate = 222;
inline constexpr int32_t kPlatoon = 0;            // headquarters and three rifle squads
inline constexpr int32_t kCompany = 4;            // headquarters, three platoons, a weapons platoon

class PurchaseTest : public EditorTest, protected DatabaseBlock {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        CopyBuiltInBlock();
        for (int32_t row = 0; row < layout::kTableRows[layout::kTableFormations]; ++row)
            SetInt(layout::kTableFormations, row, layout::formation::kForceCount, 1, 0);
        for (int32_t row = 0; row < layout::kTableRows[layout::kTableInfantry]; ++row)
            SetInt(layout::kTableInfantry, row, layout::infantry::kForceCount, 1, 0);
        for (int32_t row = 0; row < layout::kTableRows[layout::kTableVehicles]; ++row)
            SetInt(layout::kTableVehicles, row, layout::vehicle::kForceCount, 1, 0);
        ASSERT_TRUE(Reload());
        CurrentBattle()->date = 4411;
    }

    // The record is offered to the forces, over the months, with the two
    // weights (buying for the attacker, otherwise). A count above the
    // forces given may be asked for.
    void Offer(layout::Table table, int32_t row, std::initializer_list<int32_t> forces, int32_t first = 4406,
               int32_t last = 4505, int32_t attackWeight = 100, int32_t otherWeight = 100, int32_t count = -1)
    {
        int32_t countAt = 0, forcesAt = 0, firstAt = 0, weightsAt = 0, slots = 0;
        switch (table) {
        case layout::kTableFormations:
            countAt = layout::formation::kForceCount, forcesAt = layout::formation::kForces;
            firstAt = layout::formation::kFirstMonth, weightsAt = layout::formation::kPurchaseWeights;
            slots = layout::formation::kForceSlots;
            break;
        case layout::kTableInfantry:
            countAt = layout::infantry::kForceCount, forcesAt = layout::infantry::kForces;
            firstAt = layout::infantry::kFirstMonth, weightsAt = layout::infantry::kPurchaseWeights;
            slots = layout::infantry::kForceSlots;
            break;
        default:
            countAt = layout::vehicle::kForceCount, forcesAt = layout::vehicle::kForces;
            firstAt = layout::vehicle::kFirstMonth, weightsAt = layout::vehicle::kPurchaseWeights;
            slots = layout::vehicle::kForceSlots;
            break;
        }
        int32_t i = 0;
        for (int32_t force : forces) {
            if (i < slots)
                SetInt(table, row, forcesAt + 4 * i, 4, force);
            ++i;
        }
        SetInt(table, row, countAt, 1, count >= 0 ? count : i);
        SetInt(table, row, firstAt, 2, first);
        SetInt(table, row, firstAt + 2, 2, last);
        SetInt(table, row, weightsAt, 4, attackWeight);
        SetInt(table, row, weightsAt + 4, 4, otherWeight);
    }
    // A formation record's members, kind:count:type each.
    void Members(int32_t row, std::initializer_list<FormationMember> members)
    {
        int32_t i = 0;
        for (const FormationMember& m : members) {
            const int32_t at = layout::formation::kMembers + layout::formation::kMemberSize * i++;
            SetInt(layout::kTableFormations, row, at, 4, m.kind);
            SetInt(layout::kTableFormations, row, at + 4, 1, m.count);
            SetInt(layout::kTableFormations, row, at + 6, 2, m.type);
        }
        SetInt(layout::kTableFormations, row, layout::formation::kMemberCount, 1, i);
    }

    // The purchase panel's choices, as popups in the editor's root pane.
    // Side 0 German (popup item of the force list), 1 Allied.
    void Choose(int32_t side, int32_t forceItem, int32_t experience, int32_t slot)
    {
        editor->sidePopup = Popup(2, side);
        editor->forcePopups[0] = Popup(5, side == 0 ? forceItem : 0);
        editor->forcePopups[1] = Popup(8, side == 1 ? forceItem : 0);
        editor->experiencePopup = Popup(6, experience);
        editor->slotPopup = Popup(6, slot);
    }

    static PurchaseEntry Entry(int32_t kind, int32_t type, bool german)
    {
        PurchaseEntry entry;
        entry.kind = kind;
        entry.type = static_cast<int16_t>(type);
        entry.side = german ? SideByte::kGerman : SideByte::kAllied;
        return entry;
    }
    // The names of a catalogue list, in order.
    static std::vector<std::pair<int32_t, int32_t>> KindsAndTypes(PurchaseCatalogue& catalogue, int32_t row,
                                                                   int32_t category)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        OrderedHandleList& list = catalogue.List(row, category);
        for (int32_t i = 0; i < list.Count(); ++i) {
            const PurchaseEntry* e = list.GetAs<PurchaseEntry>(i);
            out.emplace_back(e->kind, e->type);
        }
        return out;
    }
};

}  // namespace editortest
