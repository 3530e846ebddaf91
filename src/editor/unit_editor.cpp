// The unit editor: ammunition, exit points, suppression, fatigue, charges
// and anti-tank weapons, headquarters ratings, name and experience of one
// bought unit.
#include <algorithm>
#include <string>

#include "battle/battle.h"
#include "editor/editor_widgets.h"
#include "editor/purchase_panes.h"
#include "editor/scenario_editor.h"
#include "editor/value_counter.h"
#include "foundation/truncate.h"
#include "shell/application.h"
#include "ui/popup_menu.h"
#include "ui/static_text.h"
#include "ui/text_field.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"

namespace {

using namespace editorui;

constexpr int32_t kPanelWidth = 640;
constexpr int32_t kPanelHeight = 480;
constexpr int16_t kUnitEditorSound = 151;
constexpr uint16_t kRepeatMs = 120;
constexpr int32_t kLabelWidth = 120;

constexpr int32_t kCommandApply = 173;
constexpr int32_t kCommandCancel = 174;
constexpr int32_t kCommandNameChoice = 175;
// Each ammunition kind takes two consecutive commands, one for each step button: kind 0 has 176
// and 177, kind 1 has 178 and 179. The ten numbers below kCommandFirstLeader hold five kinds, so a
// sixth would run into the rating commands.
constexpr int32_t kCommandFirstAmmunition = 176;
// Four ratings with two commands each, 186 to 193.
constexpr int32_t kCommandFirstLeader = 186;

constexpr int32_t kStringNo = 135;
constexpr int32_t kStringYes = 136;
constexpr int32_t kStringAmmunitionMax = 1780;
constexpr int32_t kStringSmallArms = 1781;
constexpr int32_t kStringExplosive = 1782;
constexpr int32_t kStringArmourPiercing = 1783;
constexpr int32_t kStringTungsten = 1784;
constexpr int32_t kStringHollowCharge = 1785;
constexpr int32_t kStringSmoke = 1786;
constexpr int32_t kStringExitPoints = 1787;
constexpr int32_t kStringSuppression = 1788;
constexpr int32_t kStringFirstSuppression = 1789;  // five items
constexpr int32_t kStringFatigue = 1794;
constexpr int32_t kStringFirstFatigue = 1795;      // four items
constexpr int32_t kStringCharges = 1799;
constexpr int32_t kStringPanzerfausts = 1800;
constexpr int32_t kStringRifleGrenades = 1801;
constexpr int32_t kStringPanzerfaustType = 1802;
constexpr int32_t kStringFirstPanzerfaust = 1803;  // three items
constexpr int32_t kStringCommand = 1806;
constexpr int32_t kStringFirstRating = 1807;       // four ratings
constexpr int32_t kStringStandardName = 1811;
constexpr int32_t kStringSpecialName = 1812;
constexpr int32_t kStringExperience = 1813;
constexpr int32_t kStringFirstExperienceDown = 1814;  // "Elite" .. "Conscrit"

constexpr int32_t kHollowChargeShell = 5;
constexpr int32_t kPanzerfaust30 = 55;
constexpr int32_t kRifleGrenade = 52;
constexpr int32_t kAmericanNationality = 1;

// Indexed by the item chosen in the suppression list; ApplyUnitEditor stores the entry as the
// team's stress. The number of entries must match both the five items of the list and the clamp
// used there. kFatigueOfItem works the same way with four.
constexpr float kStressOfItem[] = {0.0f, 52.8f, 88.0f, 156.0f, 260.0f};
constexpr float kFatigueOfItem[] = {0.0f, 90.0f, 190.0f, 400.0f};

// The index of an item equals the number it shows, so Selected() can be stored directly as a count
// and a count can be passed as the initial selection. Numbers(2) gives "0", "1" and "2".
std::vector<PString31> Numbers(int32_t last)
{
    std::vector<PString31> items(static_cast<size_t>(last + 1));
    for (int32_t i = 0; i <= last; ++i)
        items[static_cast<size_t>(i)].AssignNumber(i);
    return items;
}

// Item 0 for levels 0 and 1, then one item a level, the last for top and
// above.
int32_t ItemOfLevel(int32_t level, int32_t top)
{
    // With top 5, level 3 gives item 2, level 7 is capped to 5 and gives item 4, and level -1
    // gives item 0.
    const int32_t capped = std::clamp(level, 0, top);
    return capped >= 1 ? capped - 1 : 0;
}

// Tells which ammunition kinds get a visible row. smallArms only chooses the label of the kAmmoHe
// row, which serves both small arms and explosive rounds.
struct AmmunitionRows {
    bool shown[kAmmoKinds] = {};
    bool smallArms = true;
};

// Derives the rows from weapon slot 0 and from the mix the unit uses. It decides visibility only;
// the amounts stay with the unit.
AmmunitionRows RowsOf(Unit& unit)
{
    AmmunitionRows rows;
    int32_t weapon = kWeaponNone;
    int32_t weaponClass = kWeaponClassNone;
    const bool armed = unit.HasWeapon(0) && unit.GetWeapon(0, &weapon, &weaponClass) >= 0;
    const WeaponType* type = armed ? FindWeaponType(weapon) : nullptr;
    // Without a known weapon type there is no mix to consult, so infantry gets the kAmmoHe row
    // alone, labelled as small arms by default, and a vehicle gets no row.
    if (type == nullptr) {
        rows.shown[kAmmoHe] = unit.IsInfantry();
        return rows;
    }
    rows.smallArms = weaponClass == kWeaponClassNone || weaponClass == kWeaponClassSniperRifle;
    // The result indexes type->mixes, so it is held to 0..2.
    const int32_t mixIndex = std::clamp(unit.AmmunitionMixIndex(), 0, 2);
    const AmmunitionMix& mix = type->mixes[mixIndex];
    rows.shown[kAmmoHe] = mix.apPercent < 100 && weaponClass != kWeaponClassRocketLauncher;
    // The kAmmoAp and kAmmoHeat rows exclude each other: both need an apPercent above 0, and
    // apRoundKind picks one. An apPercent of 40 with round kind 5 shows the kAmmoHeat row, and the
    // kAmmoHe row too unless the weapon is a rocket launcher.
    rows.shown[kAmmoAp] = mix.apPercent > 0 && type->apRoundKind != kHollowChargeShell;
    rows.shown[kAmmoTungsten] = mix.tungstenCode != 0;
    rows.shown[kAmmoHeat] = mix.apPercent > 0 && type->apRoundKind == kHollowChargeShell;
    rows.shown[kAmmoSmoke] = mix.smokePercent > 0 && !unit.IsArtilleryObserver();
    return rows;
}

// Vehicles use the load of their type as it stands, while infantry scales it by role. A unit that
// is neither, or a team without a type, gets 0.
int32_t MaximumAmmunition(Unit& unit)
{
    if (Vehicle* vehicle = unit.AsVehicle())
        return vehicle->Type().ammunitionLoad;
    Infantry* team = unit.AsInfantry();
    const InfantryType* type = team != nullptr ? team->Type() : nullptr;
    if (type == nullptr)
        return 0;
    const float load = type->ammunitionLoad;
    // The observer test comes before the gun test, so an observer that also has a gun gets the
    // larger factor. A load of 10 gives 40 for an observer, 20 for a team with a gun and 15 for
    // other teams.
    if (team->IsArtilleryObserver())
        return TruncateToInt32(load * 4.0f);
    if (team->HasGun(false))
        return TruncateToInt32(load * 2.0f);
    return TruncateToInt32(load * 1.5f);
}

bool HasDemolitionCapability(Infantry& team)
{
    const InfantryType* type = team.Type();
    return type != nullptr && type->chargesFlag != 0;
}

}  // namespace

// Builds the panel from the unit selected in the chosen list and hides the purchase panel
// meanwhile. Nothing is written to the unit here; the controls hold the edited values until
// ApplyUnitEditor stores or drops them and closes the panel.
void ScenarioEditor::OpenUnitEditor()
{
    ChosenListPane* chosen = CurrentChosenList();
    Unit* unit = chosen != nullptr ? chosen->SelectedUnit() : nullptr;
    if (unit == nullptr || (!unit->IsInfantry() && !unit->IsVehicle()))
        return;
    Infantry* team = unit->AsInfantry();
    if (purchasePanel != nullptr)
        purchasePanel->SetVisible(false);
    if (infoPanel != nullptr)
        infoPanel->ShowUnit(nullptr);
    // Controls that this unit does not get must stay null, because ApplyUnitEditor takes a null
    // control to mean that the field is to be left alone.
    unitControls = {};
    Pane* panel = unitControls.panel = NewPanel(rootPane, -1, -1, kPanelWidth, kPanelHeight);

    maxAmmunition = MaximumAmmunition(*unit);
    const AmmunitionRows rows = RowsOf(*unit);
    int32_t shownRow = 0;
    for (int32_t a = 0; a < kAmmoKinds; ++a) {
        // A counter is made for hidden kinds too. It keeps the unit's present amount, so
        // ApplyUnitEditor can write back all kinds in one loop without losing those that have no
        // row.
        ammoCounters[a] = new ValueCounter;
        if (!rows.shown[a]) {
            ammoCounters[a]->Init(panel, 0, 0, 50, unit->ammunition[a], nullptr);
            ammoCounters[a]->SetVisible(false);
            continue;
        }
        // Counts only visible rows, so the rows close up without gaps: the first lies at y 81, the
        // second at 111, whatever their kinds.
        ++shownRow;
        const int32_t y = 51 + 30 * shownRow;
        int32_t label = kStringSmallArms;
        if (a == kAmmoHe)
            label = rows.smallArms ? kStringSmallArms : kStringExplosive;
        else
            label = a == kAmmoAp ? kStringArmourPiercing
                    : a == kAmmoTungsten ? kStringTungsten
                    : a == kAmmoHeat     ? kStringHollowCharge
                                         : kStringSmoke;
        NewLabel(panel, 20, y, 110, label);
        ammoCounters[a]->Init(panel, 130, y + 2, 50, unit->ammunition[a], nullptr);
        NewStepButtons(panel, 190, y, 210, y, kCommandFirstAmmunition + 2 * a, kCommandFirstAmmunition + 2 * a + 1,
                       kRepeatMs);
    }
    PString255 heading;
    heading.LoadResourceString(kStringAmmunitionMax);
    // The closing bracket is added here, so the resource string has to leave its bracket open.
    heading.AppendView(std::to_string(maxAmmunition) + ")");
    NewLabel(panel, 10, 51, kLabelWidth, kStringAmmunitionMax)->SetText(&heading);

    Battle* battle = CurrentBattle();
    // Exit points apply only to a battle outside an operation, and only if the unit's side may
    // exit. Index 0 of exitAllowed is the German side, 1 the other.
    const bool mayExit = CurrentOperation() == nullptr && battle != nullptr && battle->exitAllowed[unit->IsGerman() ? 0 : 1];
    // The list is created even when it is hidden, holding the unit's present setting, so applying
    // the editor then changes nothing. Item 0 is yes, hence the inverted index.
    unitControls.exitPoints = NewPopupOf(panel, 130, 230, {kStringYes, kStringNo}, unit->countsForScore ? 0 : 1);
    unitControls.exitPoints->SetVisible(mayExit);
    if (mayExit)
        NewLabel(panel, 10, 231, kLabelWidth, kStringExitPoints);

    if (team != nullptr) {
        NewLabel(panel, 10, 261, kLabelWidth, kStringSuppression);
        unitControls.suppression = NewPopupRange(panel, 130, 260, kStringFirstSuppression, 5,
                                                 ItemOfLevel(team->MoraleLevel(), 5));
        NewLabel(panel, 10, 291, kLabelWidth, kStringFatigue);
        unitControls.fatigue = NewPopupRange(panel, 130, 290, kStringFirstFatigue, 4,
                                             ItemOfLevel(team->fatigueLevel, 4));
        // Charges, anti-tank items and their kind depend on this one test, which ApplyUnitEditor
        // repeats before it sets the kind.
        if (HasDemolitionCapability(*team)) {
            NewLabel(panel, 10, 321, kLabelWidth, kStringCharges);
            unitControls.charges = NewPopup(panel, 130, 320, Numbers(2), team->charges);
            const bool german = team->IsGerman();
            if (german || team->Nationality() == kAmericanNationality) {
                NewLabel(panel, 10, 351, kLabelWidth, german ? kStringPanzerfausts : kStringRifleGrenades);
                // German teams choose 0 to 2 items and American teams 0 to 3. Other nationalities
                // get no list, and their count stays as it is.
                unitControls.antiTank = NewPopup(panel, 130, 350, Numbers(german ? 2 : 3), team->antiTankItems);
            }
            if (german) {
                NewLabel(panel, 10, 381, kLabelWidth, kStringPanzerfaustType);
                // Kinds 55, 56 and 57 become items 0, 1 and 2. A kind outside that range selects
                // the last item: 52 gives -3 and so item 2.
                const int32_t kind = team->antiTankItemKind - kPanzerfaust30;
                unitControls.panzerfaust =
                    NewPopupRange(panel, 130, 380, kStringFirstPanzerfaust, 3, kind >= 0 && kind <= 2 ? kind : 2);
            }
        }
        if (team->IsHeadquarters(nullptr)) {
            NewLabel(panel, 330, 141, kLabelWidth, kStringCommand);
            for (int32_t r = 0; r < 4; ++r) {
                const int32_t y = 171 + 30 * r;
                NewLabel(panel, 340, y, 110, kStringFirstRating + r);
                leaderCounters[r] = new ValueCounter;
                // leaderBonuses packs four ratings of 0 to 3 into one byte, two bits each, with
                // rating 0 in the lowest bits. The value 228 (binary 11100100) holds the ratings
                // 0, 1, 2 and 3 in that order.
                leaderCounters[r]->Init(panel, 450, y + 2, 50, (team->leaderBonuses >> (2 * r)) & 3, nullptr);
                NewStepButtons(panel, 510, y, 530, y, kCommandFirstLeader + 2 * r, kCommandFirstLeader + 2 * r + 1,
                               kRepeatMs);
            }
        }
    }

    // A nameIndex of -1 marks a special name and selects item 1; any other index counts as a
    // standard name.
    unitControls.nameChoice = NewPopupOf(panel, 330, 81, {kStringStandardName, kStringSpecialName},
                                         unit->nameIndex == -1 ? 1 : 0, kCommandNameChoice);
    unitControls.name = new TextField;
    unitControls.name->Init(panel, 450, 80, 15, 1, true, false);
    if (unit->customName != nullptr) {
        PString255 name;
        unit->FormatLeaderName(name, false);
        unitControls.name->AppendText(name);
    }
    // One half of a split team cannot be renamed here. Hiding nameChoice is also what makes
    // ApplyUnitEditor skip the name.
    const bool linkedHalf = team != nullptr && team->splitPartner != nullptr;
    if (linkedHalf) {
        unitControls.nameChoice->SetVisible(false);
        unitControls.name->SetVisible(false);
    } else {
        ShowNameField();
    }

    NewLabel(panel, 330, 51, kLabelWidth, kStringExperience);
    // The list runs from best to worst, so experience 5 is item 0 and experience 0 is item 5.
    // ApplyUnitEditor reverses this with the same subtraction.
    unitControls.experience = NewPopupRange(panel, 450, 50, kStringFirstExperienceDown, 6,
                                            std::clamp(5 - unit->experience, 0, 5));

    PString255 title;
    unit->GetDisplayName(title, true);
    NewLabel(panel, 0, 0, 200, 0)->SetText(&title);
    NewButton(panel, 530, 0, kCommandApply, kOkPicture, 0, kUnitEditorSound);
    NewButton(panel, 390, 0, kCommandCancel, kCancelPicture, 0, kUnitEditorSound);
}

// Shows the text field only while item 1, the special name, is chosen. With the editor closed both
// controls are null and the call does nothing.
void ScenarioEditor::ShowNameField()
{
    if (unitControls.nameChoice == nullptr || unitControls.name == nullptr)
        return;
    unitControls.name->SetVisible(unitControls.nameChoice->Selected() == 1);
}

// Stores the controls in the unit unless cancelled, then closes the editor in either case. The
// unit is looked up again through the list's selection, so the selection must not change while the
// panel is open.
void ScenarioEditor::ApplyUnitEditor(bool cancel)
{
    ChosenListPane* chosen = CurrentChosenList();
    Unit* unit = chosen != nullptr ? chosen->SelectedUnit() : nullptr;
    if (!cancel && unit != nullptr && unitControls.panel != nullptr) {
        for (int32_t a = 0; a < kAmmoKinds; ++a) {
            if (ammoCounters[a] != nullptr)
                unit->ammunition[a] = static_cast<int16_t>(ammoCounters[a]->Value());
        }
        if (unitControls.exitPoints != nullptr)
            unit->countsForScore = unitControls.exitPoints->Selected() == 0;
        if (unitControls.experience != nullptr)
            unit->experience = 5 - unitControls.experience->Selected();
        // A hidden choice belongs to a linked half, whose name must stay untouched.
        if (unitControls.nameChoice != nullptr && unitControls.nameChoice->IsVisible()) {
            // The unit owns customName. The old string is released before the choice is examined,
            // so going back to a standard name leaves no special name behind.
            delete unit->customName;
            unit->customName = nullptr;
            // A special name needs at least one character; with an empty field the unit falls back
            // to the standard name and nameIndex 0.
            const bool special = unitControls.nameChoice->Selected() == 1 && unitControls.name != nullptr &&
                                 unitControls.name->Length() > 0;
            if (special) {
                unit->nameIndex = -1;
                unit->customName = new PString15;
                unit->customName->AssignView(unitControls.name->TextView());
            } else {
                unit->nameIndex = 0;
            }
        }
        if (Infantry* team = unit->AsInfantry()) {
            if (unitControls.suppression != nullptr)
                team->stress = kStressOfItem[std::clamp(unitControls.suppression->Selected(), 0, 4)];
            if (unitControls.fatigue != nullptr) {
                team->fatigue = kFatigueOfItem[std::clamp(unitControls.fatigue->Selected(), 0, 3)];
                // Has to follow the assignment, so that it works from the new fatigue value.
                team->UpdateFatigue();
            }
            if (unitControls.charges != nullptr)
                team->charges = static_cast<uint8_t>(unitControls.charges->Selected());
            if (unitControls.antiTank != nullptr)
                team->antiTankItems = static_cast<uint8_t>(unitControls.antiTank->Selected());
            // The kind is set even when the item count is 0. German teams take 55 to 57 from the
            // list, while American teams have a single kind and need no list.
            if (HasDemolitionCapability(*team)) {
                if (team->IsGerman() && unitControls.panzerfaust != nullptr)
                    team->antiTankItemKind = kPanzerfaust30 + unitControls.panzerfaust->Selected();
                else if (team->Nationality() == kAmericanNationality)
                    team->antiTankItemKind = kRifleGrenade;
            }
            // The first counter exists only for a headquarters, so other teams keep their
            // leaderBonuses.
            if (leaderCounters[0] != nullptr) {
                uint8_t ratings = team->leaderBonuses;
                for (int32_t r = 0; r < 4; ++r) {
                    const int32_t value = leaderCounters[r] != nullptr ? std::clamp(leaderCounters[r]->Value(), 0, 3)
                                                                       : 0;
                    // Clears the two bits of rating r and then inserts the new value, leaving the
                    // other ratings alone. Setting rating 1 to 3 in 228 clears to 224 and gives
                    // 236. The clamp above keeps a value from spilling into the next rating.
                    ratings = static_cast<uint8_t>((ratings & ~(3 << (2 * r))) | (value << (2 * r)));
                }
                team->leaderBonuses = ratings;
            }
        }
        if (chosen != nullptr)
            chosen->RefreshTotals();
    }
    DeletePaneAndNull(unitControls.panel);
    // The counters sit in the panel and are only forgotten here. The pointers must be cleared:
    // OpenUnitEditor fills leaderCounters for headquarters alone, so a stale first pointer would
    // make the next team look like one.
    unitControls = {};
    for (ValueCounter*& counter : ammoCounters)
        counter = nullptr;
    for (ValueCounter*& counter : leaderCounters)
        counter = nullptr;
    if (purchasePanel != nullptr)
        purchasePanel->SetVisible(true);
}
