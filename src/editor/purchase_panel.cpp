// The purchase panel: both sides' forces bought from the catalogue, on the
// map or in a reinforcement slot, with the points spent per category.
#include <algorithm>

#include "battle/battle.h"
#include "editor/editor_widgets.h"
#include "editor/purchase_panes.h"
#include "editor/scenario_editor.h"
#include "editor/value_counter.h"
#include "foundation/truncate.h"
#include "shell/application.h"
#include "ui/check_box.h"
#include "ui/picture_pane.h"
#include "ui/popup_menu.h"
#include "ui/radio_group.h"
#include "ui/static_text.h"
#include "ui/strip_button.h"

namespace {

using namespace editorui;

// Builds the purchase panel, answers its commands and takes it down again. OpenPurchasePanel makes
// the widgets and stores them in the ScenarioEditor's own pointers, locks the choices a battle has
// fixed, and then sends the side command once so that the stacked controls start in a consistent
// state. CommandPurchasePanel acts on later clicks and hands whatever it has no case for to
// StepReinforcementSlot. The slot pane holds a working copy of a slot's arrival and percentage,
// which is written back to the editor after a change. ClosePurchasePanel clears the pointers, and
// most handlers therefore test them for null.
constexpr int32_t kPanelWidth = 640;
constexpr int32_t kHeaderPicture = 10070;
constexpr int32_t kPageUpPicture = 10026;
constexpr int32_t kPageDownPicture = 10027;
constexpr int32_t kUnitEditorPicture = 10032;
constexpr int32_t kRemovePicture = 10033;
constexpr int32_t kSlotUpPicture = 10050;
constexpr int32_t kSlotDownPicture = 10051;
constexpr int16_t kPanelSound = 150;
constexpr uint16_t kSlotRepeatMs = 120;
constexpr int32_t kPointsRowY = 101;

constexpr int32_t kStringGerman = 130;
constexpr int32_t kStringFirstGermanForce = 502;
constexpr int32_t kStringFirstAlliedForce = 511;
constexpr int32_t kStringFirstExperience = 900;
constexpr int32_t kStringFirstCategory = 920;
constexpr int32_t kStringAvailable = 1760;
constexpr int32_t kStringChosen = 1761;
constexpr int32_t kStringTotal = 1762;
constexpr int32_t kStringSpent = 1763;
constexpr int32_t kStringAllowed = 1764;
constexpr int32_t kStringOnMap = 1765;
constexpr int32_t kStringPlanned = 1771;

// These are item indexes of experiencePopup, which has items 0..5, so they serve directly for
// Select and SetItemEnabled.
constexpr int32_t kExperienceConscript = 0;
constexpr int32_t kExperienceGreen = 1;
constexpr int32_t kExperienceRegular = 2;
constexpr int32_t kExperienceVeteran = 3;
constexpr int32_t kExperienceElite = 5;

enum PanelCommand : int32_t {
    kCommandSide = 159,
    kCommandChoice = 160,
    kCommandSlot = 161,
    kCommandAvailableUp = 162,
    kCommandAvailableDown = 163,
    kCommandChosenUp = 164,
    kCommandChosenDown = 165,
    kCommandRemove = 167,
    kCommandArrivalUp = 168,
    kCommandArrivalDown = 169,
    kCommandChanceUp = 170,
    kCommandChanceDown = 171,
    kCommandReserve = 172,
    kCommandDone = 158,
    kCommandPurchaseDone = 198,
};

// The experience items a force may buy, first and last.
void ExperienceRange(int32_t force, int32_t& first, int32_t& last)
{
    // Elite is the upper end unless a case lowers it, as force 10 does with 0..2. Each range here
    // contains regular, and RestrictExperienceChoice relies on that when it falls back to regular
    // without a further test.
    last = kExperienceElite;
    switch (force) {
    case 1:
    case 4:
    case 15:
        first = kExperienceRegular;
        break;
    case 6:
    case 8:
        first = kExperienceConscript;
        break;
    case 10:
        first = kExperienceConscript;
        last = kExperienceRegular;
        break;
    default:
        first = kExperienceGreen;
        break;
    }
}

// Locks a popup to one item by disabling the others and selecting it. The popup stays visible, so
// the player still sees what was fixed.
void EnableOnly(PopupMenu* popup, int32_t item)
{
    if (popup == nullptr)
        return;
    for (int32_t i = 0; i < popup->Count(); ++i)
        popup->SetItemEnabled(i, i == item);
    popup->Select(item);
}

}  // namespace

// Maps a date written as year and month digits to consecutive string ids. 4406 gives 601, 4412
// gives 607, 4501 gives 608 and 4505 gives 612. Dates outside that span are clamped to its ends,
// and a number between 4412 and 4501 is raised to 4501, so the id stays within 601..612.
int32_t ScenarioEditor::PurchaseDateStringId(int32_t date)
{
    const int32_t clamped = std::clamp(date, 4406, 4505);
    if (clamped <= 4412)
        return clamped - 3805;
    return std::max(clamped, 4501) - 3893;
}

// The side argument matters in purchase-only mode, where it picks the limits and the locked
// choices; otherwise the panel lets both sides be bought. The order counts: popups and counters
// are made before the lists that work with them, and the side command is sent after all of them
// exist.
void ScenarioEditor::OpenPurchasePanel(int32_t side)
{
    // One entry more than there are categories: the last belongs to the total column. Entries stay
    // zero if there is no battle to take limits from.
    int32_t limits[kPurchaseCategories + 1] = {};
    Battle* battle = CurrentBattle();
    const int32_t buyer = side != 0 ? 1 : 0;
    if (purchaseOnly && battle != nullptr) {
        const bool american = buyer == 1 && (battle->forcesChoice[1] == 1 || battle->forcesChoice[1] == 2);
        PurchaseLimitsOf(*battle, buyer, american, limits);
    }
    if (mainPanel != nullptr)
        mainPanel->SetVisible(false);
    const int32_t height = rootPane != nullptr ? rootPane->Height() : 480;
    purchasePanel = NewPanel(rootPane, -1, 0, kPanelWidth, height);
    purchasePanel->SetBackgroundColour(Colour(35, 0, 0));
    Pane* panel = purchasePanel;
    const int32_t h = panel->Height();

    auto* header = new PicturePane;
    header->Init(panel, 0, 0, kHeaderPicture);
    NewButton(panel, 536, 0, purchaseOnly ? kCommandPurchaseDone : kCommandDone, kOkPicture, 0, kDialogSound);
    sidePopup = NewPopupRange(header, 8, 30, kStringGerman, 2, 0, kCommandSide);
    // Both force popups lie at the same place, and the kCommandSide case shows the one of the
    // current side. Their 5 and 8 items match the German and Allied rows of the purchase tables.
    forcePopups[0] = NewPopupRange(header, 117, 30, kStringFirstGermanForce, 5, 0, kCommandChoice);
    forcePopups[1] = NewPopupRange(header, 117, 30, kStringFirstAlliedForce, 8, 0, kCommandChoice);
    experiencePopup = NewPopupRange(header, 289, 30, kStringFirstExperience, 6, kExperienceRegular, kCommandChoice);
    std::vector<PString31> slots(kSlots);
    // Item 0 is the map and the items from 1 on are reinforcement slots; the kCommandSlot case
    // depends on this when it tests for a nonzero slot.
    for (int32_t s = 0; s < kSlots; ++s)
        slots[s].LoadResourceString(kStringOnMap + s);
    slotPopup = NewPopup(header, 412, 30, slots, 0, kCommandSlot);

    // The group is initialised without a parent pane and is deleted separately from the panel, so
    // one left from an earlier opening has to go before a new one is made.
    DeleteAndNull(categoryGroup);
    categoryGroup = new RadioGroup;
    categoryGroup->Init();
    for (int32_t k = 0; k < kPurchaseCategories; ++k) {
        auto* box = new CheckBox;
        box->Init(categoryGroup, kStringFirstCategory + k, panel, 50 + 90 * k, 60);
        box->SetCommand(kCommandChoice);
        box->SetClickSound(kPanelSound);
    }
    categoryGroup->SelectIndex(0);

    // Below the category boxes, whose captions fill their lower half.
    Pane* points = NewPanel(panel, 0, kPointsRowY, kPanelWidth, 31, false);
    // Runs one step past the categories for the total column. limitCounters is set to null first,
    // because outside purchase-only mode no limit counter is made and RefreshTotals tests for
    // that.
    for (int32_t i = 0; i <= kPurchaseCategories; ++i) {
        spentCounters[i] = new ValueCounter;
        spentCounters[i]->Init(points, 63 + 90 * i, 4, 40, 0, nullptr);
        spentCounters[i]->alignment = 1;
        limitCounters[i] = nullptr;
        if (purchaseOnly) {
            limitCounters[i] = new ValueCounter;
            limitCounters[i]->Init(points, 63 + 90 * i, 18, 40, limits[i], nullptr);
            limitCounters[i]->alignment = 1;
        }
    }
    NewLabel(panel, 604, 66, 45, kStringTotal)->SetAlignment(0);
    if (purchaseOnly) {
        NewLabel(points, 0, 1, 45, kStringSpent);
        NewLabel(points, 0, 15, 45, kStringAllowed);
    }

    availableList = new AvailableListPane;
    availableList->Init(panel, *this, 5, 170, 300);
    NewLabel(panel, 5, 155, 72, kStringAvailable);
    // The label shows 4406 unless the callback below puts in another date.
    int32_t date = 4406;
    WithEditedData([&](auto& data) { date = data.date; });
    StaticText* dateLabel = NewLabel(panel, 85, 155, 95, PurchaseDateStringId(date));
    dateLabel->SetFont(1);
    NewButton(panel, 183, 145, kCommandAvailableUp, kPageUpPicture, 2, kPanelSound);
    NewButton(panel, 244, 145, kCommandAvailableDown, kPageDownPicture, 2, kPanelSound);

    infoPanel = new UnitInfoPanel;
    infoPanel->Init(panel, *this, 5, h - ListPane::kInfoHeight, 315, ListPane::kInfoHeight);
    // chosenLists[list side]: the German list first.
    for (SideIndex listSide : {SideIndex::kGerman, SideIndex::kAllied}) {
        ChosenListPane*& list = chosenLists[SideSlot(listSide)];
        list = new ChosenListPane;
        list->Init(panel, *this, 310, 170, 300, SideByteOf(listSide));
    }
    NewLabel(panel, 310, 155, 53, kStringChosen);
    NewButton(panel, 488, 145, kCommandChosenUp, kPageUpPicture, 2, kPanelSound);
    NewButton(panel, 549, 145, kCommandChosenDown, kPageDownPicture, 2, kPanelSound);
    if (!purchaseOnly)
        NewButton(panel, 340, h - 87, kCommandUnitEditor, kUnitEditorPicture, 0, kPanelSound);
    NewButton(panel, 462, h - 87, kCommandRemove, kRemovePicture, 0, kPanelSound);

    slotPane = new ReinforcementSlotPane;
    slotPane->Init(panel, 320, h - 66, 300, 66);
    slotPane->editor = this;
    slotPane->SetBackgroundColour(Colour(35, 0, 0));
    // The four step buttons have a pane of their own so that one SetVisible call can hide them
    // together when a reserve item is chosen.
    slotPane->buttonRow = NewPanel(slotPane, 0, 0, slotPane->Width(), 30, false);
    slotPane->buttonRow->SetTransparent(true);
    NewButton(slotPane->buttonRow, 126, 0, kCommandArrivalUp, kSlotUpPicture, 5)->SetAutoRepeat(kSlotRepeatMs);
    NewButton(slotPane->buttonRow, 126, 14, kCommandArrivalDown, kSlotDownPicture, 5)->SetAutoRepeat(kSlotRepeatMs);
    NewButton(slotPane->buttonRow, 282, 0, kCommandChanceUp, kSlotUpPicture, 5)->SetAutoRepeat(kSlotRepeatMs);
    NewButton(slotPane->buttonRow, 282, 14, kCommandChanceDown, kSlotDownPicture, 5)->SetAutoRepeat(kSlotRepeatMs);
    slotPane->reservePopup = NewPopupRange(slotPane, 45, 33, kStringPlanned, 4, 0, kCommandReserve);
    slotPane->reservePopup->SetVisible(CurrentOperation() != nullptr);

    if (purchaseOnly && battle != nullptr) {
        EnableOnly(sidePopup, buyer);
        // forcesChoice counts from 1, with 0 for no fixed force. A choice of 3 locks the popup to
        // item 2, while 0 leaves its items alone.
        if (battle->forcesChoice[buyer] != 0)
            EnableOnly(forcePopups[buyer], battle->forcesChoice[buyer] - 1);
        // Quality 0 leaves items 3..5 with veteran selected, 1 leaves regular alone, and other
        // values leave 0 and 1 with green selected. RestrictExperienceChoice returns early in
        // purchase-only mode, so it does not undo this.
        switch (battle->quality[buyer]) {
        case 0:
            for (int32_t i = kExperienceConscript; i <= kExperienceRegular; ++i)
                experiencePopup->SetItemEnabled(i, false);
            experiencePopup->Select(kExperienceVeteran);
            break;
        case 1:
            EnableOnly(experiencePopup, kExperienceRegular);
            break;
        default:
            for (int32_t i = kExperienceRegular; i <= kExperienceElite; ++i)
                experiencePopup->SetItemEnabled(i, false);
            experiencePopup->Select(kExperienceGreen);
            break;
        }
        // A purchase for a battle goes to the map, so the reinforcement slots cannot be picked.
        for (int32_t s = 1; s < kSlots; ++s)
            slotPopup->SetItemEnabled(s, false);
    }

    slotPane->SetVisible(false);
    RestrictExperienceChoice();
    // Sent once as if the side had been chosen, so that one force popup and one chosen list are
    // visible and the totals are filled in from the start.
    HandleCommand(kCommandSide);

    const bool operation = CurrentOperation() != nullptr;
    // Defaults for all slots of both sides, which existing groups then overwrite. A side has five
    // entries in a row: group 2 of side 1 is entry 1 * 5 + 2 = 7. A missing group keeps the
    // defaults.
    for (int32_t entry = 0; entry < kSlotEntries; ++entry) {
        slotArrival[entry] = operation ? 4 : 10;
        slotProbability[entry] = 1.0f;
        slotX[entry] = slotY[entry] = 0.0f;
    }
    WithEditedData([&](auto& data) {
        for (int32_t s = 0; s < 2; ++s) {
            for (int32_t k = 0; k < 5; ++k) {
                if (const ReinforcementGroup* group = data.Group(s, k)) {
                    slotArrival[s * 5 + k] = group->arrivalTurn;
                    slotProbability[s * 5 + k] = group->probability;
                    slotX[s * 5 + k] = group->x;
                    slotY[s * 5 + k] = group->y;
                }
            }
        }
    });
}

void ScenarioEditor::ClosePurchasePanel()
{
    DeletePaneAndNull(purchasePanel);
    // Deleted after the panel, because the check boxes made on the panel were initialised with
    // this group.
    DeleteAndNull(categoryGroup);
    sidePopup = experiencePopup = slotPopup = nullptr;
    forcePopups[0] = forcePopups[1] = nullptr;
    chosenLists[0] = chosenLists[1] = nullptr;
    availableList = nullptr;
    infoPanel = nullptr;
    slotPane = nullptr;
    for (int32_t i = 0; i <= kPurchaseCategories; ++i)
        spentCounters[i] = limitCounters[i] = nullptr;
    if (mainPanel != nullptr)
        mainPanel->SetVisible(true);
}

void ScenarioEditor::RestrictExperienceChoice()
{
    // In purchase-only mode OpenPurchasePanel has already set what may be chosen, and that must
    // stand.
    if (purchaseOnly || experiencePopup == nullptr)
        return;
    int32_t first = 0;
    int32_t last = 0;
    ExperienceRange(CurrentForce(), first, last);
    for (int32_t i = 0; i < experiencePopup->Count(); ++i)
        experiencePopup->SetItemEnabled(i, i >= first && i <= last);
    const int32_t selected = experiencePopup->Selected();
    // An experience the new force cannot have is replaced: with elite (5) selected, a change to
    // force 10, which allows 0..2, selects regular (2).
    if (selected < first || selected > last)
        experiencePopup->Select(kExperienceRegular);
}

// Loads the chosen slot into the pane, brings popup, buttons and arrival into agreement, and
// stores the result again. A negative arrival stands for a reserve item, so -2 selects item 2, and
// a positive one is a battle or turn number.
void ScenarioEditor::ShowReinforcementSlot(bool show)
{
    if (slotPane == nullptr)
        return;
    slotPane->SetVisible(show);
    if (!show)
        return;
    int32_t arrival = 0;
    float probability = 0.0f;
    GetReinforcementSlot(arrival, probability);
    slotPane->arrival = arrival;
    // The factor is a little above 100 so that truncation does not lose a percent. 0.29f is stored
    // slightly below 0.29; times 100.01 it gives about 29.003 and so 29, and 1.0 still gives 100.
    slotPane->probability = TruncateToInt32(probability * 100.01f);
    PopupMenu* reserve = slotPane->reservePopup;
    if (reserve != nullptr)
        reserve->Select(arrival < 0 ? -arrival : 0);
    const int32_t item = reserve != nullptr ? reserve->Selected() : 0;
    if (slotPane->buttonRow != nullptr)
        slotPane->buttonRow->SetVisible(item == 0);
    // Item 0 with a negative arrival means the popup is absent or did not take the item, so the
    // slot falls back to an ordinary arrival of 4.
    if (item == 0 && slotPane->arrival < 0)
        slotPane->arrival = 4;
    if (item > 0)
        slotPane->arrival = -item;
    SetReinforcementSlot(slotPane->arrival, static_cast<float>(slotPane->probability) * 0.01f);
    slotPane->Invalidate();
}

// Changes of side, choice and slot reset the lists concerned, because their scroll position and
// selection are indexes into the contents shown before.
void ScenarioEditor::CommandPurchasePanel(int32_t command)
{
    ChosenListPane* chosen = CurrentChosenList();
    switch (command) {
    case kCommandSide: {
        const int32_t side = SideSlot(PurchaseSide());
        for (int32_t s = 0; s < 2; ++s) {
            if (forcePopups[s] != nullptr)
                forcePopups[s]->SetVisible(s == side);
        }
        if (availableList != nullptr)
            availableList->Reset();
        for (int32_t s = 0; s < 2; ++s) {
            if (chosenLists[s] != nullptr)
                chosenLists[s]->SetShown(s == side);
        }
        // A change of side goes back to the map, and the slot pane is hidden to match.
        SelectPurchaseSlot(0);
        ShowReinforcementSlot(false);
        RestrictExperienceChoice();
        break;
    }
    case kCommandChoice:
        if (availableList != nullptr)
            availableList->Reset();
        RestrictExperienceChoice();
        break;
    case kCommandSlot:
        for (ChosenListPane* list : chosenLists) {
            if (list != nullptr)
                list->Invalidate();
        }
        ShowReinforcementSlot(CurrentPurchaseSlot() != 0);
        if (chosen != nullptr)
            chosen->Reset();
        break;
    case kCommandAvailableUp:
    case kCommandAvailableDown:
        if (availableList != nullptr)
            availableList->Scroll(command == kCommandAvailableDown);
        break;
    case kCommandChosenUp:
    case kCommandChosenDown:
        if (chosen != nullptr)
            chosen->Scroll(command == kCommandChosenDown);
        break;
    case kCommandUnitEditor:
        OpenUnitEditor();
        break;
    case kCommandRemove:
        if (chosen != nullptr)
            chosen->RemoveSelected();
        break;
    default:
        StepReinforcementSlot(command);
        break;
    }
}

// Steps the pane's working copy through the two references, then stores it in the editor and
// redraws.
void ScenarioEditor::StepReinforcementSlot(int32_t command)
{
    if (slotPane == nullptr)
        return;
    int32_t& arrival = slotPane->arrival;
    int32_t& chance = slotPane->probability;
    switch (command) {
    case kCommandArrivalUp:
        // Both arrival buttons keep the value at 2 or more and set no upper limit. A negative
        // reserve value would also come out as 2.
        arrival = std::max(arrival + 1, 2);
        break;
    case kCommandArrivalDown:
        arrival = std::max(arrival - 1, 2);
        break;
    case kCommandChanceUp:
        // Steps by 1 below 10 and by 5 from there on: 9, 10, 15. The down button steps by 1 at 10
        // itself, so 15, 10, 9 retraces the same values. The clamp turns 98 + 5 into 100 and keeps
        // the chance from reaching 0.
        chance = std::clamp(chance < 10 ? chance + 1 : chance + 5, 1, 100);
        break;
    case kCommandChanceDown:
        chance = std::clamp(chance <= 10 ? chance - 1 : chance - 5, 1, 100);
        break;
    case kCommandReserve: {
        const int32_t item = slotPane->reservePopup != nullptr ? slotPane->reservePopup->Selected() : 0;
        if (slotPane->buttonRow != nullptr)
            slotPane->buttonRow->SetVisible(item == 0);
        // Returning to item 0 replaces a negative reserve value by 4, while a positive arrival is
        // kept.
        if (item == 0) {
            if (arrival < 0)
                arrival = 4;
        } else {
            arrival = -item;
        }
        break;
    }
    default:
        // Commands that do not concern the slot leave here, before anything is stored or redrawn.
        return;
    }
    SetReinforcementSlot(arrival, static_cast<float>(chance) * 0.01f);
    slotPane->Invalidate();
}
