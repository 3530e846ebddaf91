// What the editor's screens read of each other: the purchase choices, the
// purchase categories, the unit editor's counter steps, the zone palette and
// the flag panels.
#include "battle/battle.h"
#include "editor/scenario_editor.h"
#include "editor/value_counter.h"
#include "foundation/truncate.h"
#include "shell/application.h"
#include "ui/popup_menu.h"
#include "ui/radio_group.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"

namespace {

// Forces of the purchase panel's popups, by item; past the list the last.
constexpr int32_t kGermanForces[] = {6, 8, 7, 11, 10};
// CurrentForce passes the lengths of both lists as plain numbers, 5 and 8, so a change to either
// list must be made there too.
constexpr int32_t kAlliedForces[] = {0, 1, 3, 4, 12, 14, 15, 17};

// With the German list, item 1 gives 8, while item 5 or item -1 gives the last entry, 10. The
// count must be at least 1.
int32_t ForceOfItem(const int32_t* forces, int32_t count, int32_t item)
{
    return item >= 0 && item < count ? forces[item] : forces[count - 1];
}

constexpr int32_t kLeaderRatingTop = 2;
constexpr int32_t kZoneEraser = 6;

}  // namespace

// The result serves as an index into the totals in AddUnitPointsByCategory, so every case has to
// return a value below kPurchaseCategories.
int32_t PurchaseCategoryOfMarkerClass(int32_t markerClass)
{
    switch (markerClass) {
    case 2:
    case 10:
        return kPurchaseSupport;
    case 9:
        return kPurchaseVehicles;
    case 4:
        return kPurchaseArmour;
    case 3:
    case 6:
        return kPurchaseArtillery;
    case 5:
    case 8:
        return kPurchaseFortifications;
    default:  // squads, headquarters, formations and anything unknown
        return kPurchaseInfantry;
    }
}

void AddUnitPointsByCategory(Unit& unit, int32_t totals[kPurchaseCategories])
{
    // The fraction is dropped for each unit before adding: two units worth 10.6 add 20, not 21.
    // The totals are only added to, so the caller sets their starting values.
    const int32_t points = TruncateToInt32(unit.EstimateValue(false, nullptr));
    totals[PurchaseCategoryOfMarkerClass(unit.MarkerClass())] += points;
}

void LinkToFormationHeadquarters(HandleList& list, Unit& unit)
{
    // Units other than squads keep whatever headquarters they have.
    auto* squad = dynamic_cast<Infantry*>(&unit);
    if (squad == nullptr || !squad->IsSquad())
        return;
    // Cleared before the search, so a squad with no match ends without a headquarters instead of
    // keeping an old one.
    squad->parentHeadquarters = nullptr;
    // Walks the list from the squad in one direction to the nearest unit exactly one command level
    // above. A squad at depth 3 passes over other units of depth 3 and stops at the first of depth
    // 2.
    for (BaseObject* at = list.Neighbour(&unit, false, false); at != nullptr; at = list.Neighbour(at, false, false)) {
        auto* candidate = dynamic_cast<Unit*>(at);
        if (candidate != nullptr && candidate->commandDepth == unit.commandDepth - 1) {
            // Only a team can lead a squad.
            squad->parentHeadquarters = dynamic_cast<Infantry*>(candidate);
            // The search ends at the first unit of the right depth, even when it is not infantry
            // and the link therefore stays null.
            return;
        }
    }
}

SideIndex ScenarioEditor::PurchaseSide() const
{
    // An automatic purchase brings its own side, force and experience, so the popups are not
    // consulted while it runs.
    if (autoPurchase)
        return SideIndexFromValue(autoPurchaseSide);
    // Item 0 or a missing popup means German, any other item Allied.
    return sidePopup != nullptr && sidePopup->Selected() != 0 ? SideIndex::kAllied : SideIndex::kGerman;
}

int32_t ScenarioEditor::CurrentForce() const
{
    if (autoPurchase)
        return autoPurchaseForce;
    const SideIndex side = PurchaseSide();
    const PopupMenu* popup = forcePopups[SideSlot(side)];
    // A missing popup counts as item 0, the first force of the side's list.
    const int32_t item = popup != nullptr ? popup->Selected() : 0;
    return side == SideIndex::kGerman ? ForceOfItem(kGermanForces, 5, item) : ForceOfItem(kAlliedForces, 8, item);
}

int32_t ScenarioEditor::CurrentExperience() const
{
    if (autoPurchase)
        return autoPurchaseExperience;
    return experiencePopup != nullptr ? experiencePopup->Selected() : 0;
}

int32_t ScenarioEditor::CurrentPurchaseSlot() const
{
    if (autoPurchase)
        return 0;
    return slotPopup != nullptr ? slotPopup->Selected() : 0;
}

void ScenarioEditor::SelectPurchaseSlot(int32_t slot)
{
    if (slotPopup != nullptr)
        slotPopup->Select(slot);
}

int32_t ScenarioEditor::SelectedCategory() const
{
    // Without the group the answer is one past the last category, so it must be checked before it
    // is used as an index.
    return categoryGroup != nullptr ? categoryGroup->SelectedIndex() : kPurchaseCategories;
}

ChosenListPane* ScenarioEditor::CurrentChosenList() const
{
    return chosenLists[SideSlot(PurchaseSide())];
}

void ScenarioEditor::CommitPurchases()
{
    // AddForces takes an array of list pointers for each side, so the addresses of the purchase
    // lists are gathered by slot first.
    HandleList* side0[kSlots];
    HandleList* side1[kSlots];
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        side0[slot] = &purchases[0][slot];
        side1[slot] = &purchases[1][slot];
    }
    WithEditedData([&](auto& data) { data.AddForces(side0, side1, false); });
    for (auto& lists : purchases) {
        // Emptied only after the hand-over, so that a second commit does not add the same
        // purchases again.
        for (OrderedHandleList& list : lists)
            list.Clear(false);
    }
}

void ScenarioEditor::StepAmmoCounter(int32_t index, bool up)
{
    if (index < 0 || index >= 5 || ammoCounters[index] == nullptr)
        return;
    // Stepping down is stopped only by zero; the shared limit matters only on the way up.
    if (!up) {
        if (ammoCounters[index]->Value() > 0)
            ammoCounters[index]->Add(-1);
        return;
    }
    // The limit applies to all counters together: with a maximum of 10 and counters at 4, 3, 3, 0
    // and 0, no counter can go up until another comes down. Missing counters add nothing.
    int32_t sum = 0;
    for (const ValueCounter* counter : ammoCounters)
        sum += counter != nullptr ? counter->Value() : 0;
    if (sum >= maxAmmunition) {
        if (gApplication != nullptr)
            gApplication->Beep();
        return;
    }
    ammoCounters[index]->Add(1);
}

// Each rating stays between 0 and 2 on its own, with no shared total; a step past either end is
// ignored without a beep.
void ScenarioEditor::StepLeaderCounter(int32_t index, bool up)
{
    if (index < 0 || index >= 4 || leaderCounters[index] == nullptr)
        return;
    ValueCounter& counter = *leaderCounters[index];
    if (up && counter.Value() < kLeaderRatingTop)
        counter.Add(1);
    else if (!up && counter.Value() > 0)
        counter.Add(-1);
}

int32_t ScenarioEditor::SelectedZone() const
{
    // Choices 0 to 5 become zones 1 to 6. The eraser, choice 6, and anything out of range give 0.
    return zoneChoice >= 0 && zoneChoice < kZoneEraser ? zoneChoice + 1 : 0;
}

bool ScenarioEditor::IsStaticFlagPanelShown() const
{
    return parameters.staticFlagPanel != nullptr && parameters.staticFlagPanel->IsVisible();
}

void ScenarioEditor::ShowFlagTypePanels()
{
    if (parameters.flagType == nullptr)
        return;
    const bool wantStatic = parameters.flagType->Selected() == 0;
    // Stops when the static panel already stands as wanted, so repeated calls do not set
    // visibility again.
    if (wantStatic == IsStaticFlagPanelShown())
        return;
    if (parameters.staticFlagPanel != nullptr)
        parameters.staticFlagPanel->SetVisible(wantStatic);
    if (parameters.dynamicFlagPanel != nullptr)
        parameters.dynamicFlagPanel->SetVisible(!wantStatic);
}
