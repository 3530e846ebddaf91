// The battle and operation parameters dialogs.
#include "battle/battle.h"
#include "battle/objective_point.h"
#include "editor/editor_widgets.h"
#include "editor/scenario_editor.h"
#include "editor/value_counter.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "shell/application.h"
#include "ui/popup_menu.h"
#include "ui/static_text.h"
#include "ui/text_field.h"
#include "units/unit.h"

using namespace editorui;

// Fills the battle and operation dialogs from the scenario in force and writes their controls back
// when they are applied. Opening a dialog stores its controls in parameters, and the matching
// apply function reads them there, doing nothing if the date popup was never made. Popups deal in
// item numbers, so a value that is not an item number itself is converted on the way in and back
// by the inverse on the way out. Flags are added or removed by number, with the two functions here
// as removal tests that count down and refuse once their counter reaches zero.
bool TakeSmallFlag(BaseObject* point, int32_t* counter)
{
    auto* flag = dynamic_cast<ObjectivePoint*>(point);
    if (flag == nullptr || flag->kind != 0 || *counter <= 0)
        return false;
    --*counter;
    return true;
}

// Accepts a point of kind 1 while the counter lasts and lowers it with each yes, so a pass over
// the list takes at most that many. With a counter of zero or less nothing matches, which lets
// RemoveFlags be called when there is nothing to remove.
bool TakeLargeFlag(BaseObject* point, int32_t* counter)
{
    auto* flag = dynamic_cast<ObjectivePoint*>(point);
    if (flag == nullptr || flag->kind != 1 || *counter <= 0)
        return false;
    --*counter;
    return true;
}

namespace {

constexpr int32_t kCommandOk = 121;
constexpr int32_t kCommandFlagType = 122;
constexpr int32_t kCommandOperationKind = 133;
constexpr int32_t kDialogWidth = 640;
constexpr int32_t kDialogHeight = 480;
constexpr uint16_t kStepRepeat = 150;
constexpr uint16_t kBonusRepeat = 100;
constexpr int32_t kDescriptionColumns = 78;

// Strings.
constexpr int32_t kStringBattleTitle = 660;
constexpr int32_t kStringOperationTitle = 661;
constexpr int32_t kStringDate = 600, kStringFirstMonth = 601, kMonths = 12;
constexpr int32_t kStringGermans = 130, kStringAllies = 131, kStringNeutral = 132;
constexpr int32_t kStringNo = 135, kStringYes = 136;
constexpr int32_t kStringTurnsSuffix = 641;

// Metres per elevation level / 3 of the two reliefs.
constexpr float kReliefElevationScale[2] = {0.8333333f, 1.6666666f};
// Must stay in ascending order, because OpenOperationParameters takes the first entry not below
// the stored ratio. The length has to equal the 14 items of the popup.
constexpr float kLossRatioChoices[14] = {0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                         1.25f, 1.5f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};

// Closes the gap between 4412 and 4501: 4406 to 4412 become items 0 to 6, and 4501 to 4505 become
// items 7 to 11.
int32_t DateItem(int32_t date)
{
    return date < 4501 ? date - 4406 : date - 4494;
}

// The inverse of DateItem: item 6 gives 4412 and item 7 gives 4501. A change to one needs the same
// change in the other.
int32_t DateOfItem(int32_t item)
{
    return item <= 6 ? 4406 + item : 4494 + item;
}

// A popup that was not made reads as the fallback, so the apply functions need not test each
// pointer.
int32_t Selected(const PopupMenu* popup, int32_t fallback = 0)
{
    return popup != nullptr ? popup->Selected() : fallback;
}

int32_t ReliefItem(const BattleMap* map)
{
    // 1.0 lies between the two relief scales of about 0.83 and 1.67, so the test needs no exact
    // float comparison. Without a map the first item is shown.
    return map != nullptr && map->ElevationScale() >= 1.0f ? 1 : 0;
}

void ApplyRelief(BattleMap* map, int32_t item)
{
    if (map == nullptr)
        return;
    const float scale = kReliefElevationScale[item == 1 ? 1 : 0];
    // Read before the new scale is set, because the elevations are changed by the ratio of the
    // two. Going from 0.8333 to 1.6667 passes a factor of 2, and choosing the same relief again
    // passes 1.
    const float old = map->ElevationScale();
    map->SetElevationScale(scale);
    map->ScaleElevations(scale / old);
}

void FillDescription(TextField* field, const PString& title)
{
    PString255 text;
    text.Assign(title);
    field->AppendText(text);
}

void ReadDescription(const TextField* field, PString& title)
{
    // Without a field the title keeps its text.
    if (field == nullptr)
        return;
    PString255 text;
    field->GetText(text);
    title.Assign(text);
}

// Removes the first n points of the kind, in list order.
void RemoveFlags(OrderedHandleList& objectives, int32_t kind, int32_t n)
{
    // The lambda holds n by reference, so the count runs down over the whole pass. n is this
    // function's own copy, and the caller's number does not change.
    objectives.RemoveIf([&](BaseObject* point) { return kind == 0 ? TakeSmallFlag(point, &n) : TakeLargeFlag(point, &n); },
                        true);
}

void AddFlags(OrderedHandleList& objectives, int32_t kind, bool dynamic, int32_t n)
{
    // A count of zero or less adds nothing. The points get a kind and a type here but no position.
    for (int32_t i = 0; i < n; ++i) {
        auto* point = new ObjectivePoint;
        point->kind = kind;
        point->dynamic = dynamic;
        objectives.Append(point);
    }
}

int32_t CountSmallAndDynamic(OrderedHandleList& objectives)
{
    int32_t count = 0;
    // CountSmallFlags writes this only when it meets a flag, so without the reset an empty list
    // would report the type found by an earlier call.
    gLastFlagDynamic = false;
    for (int32_t i = 0; i < objectives.Count(); ++i)
        CountSmallFlags(objectives.Get(i), &count);
    return count;
}

}  // namespace

// The dialog panel with its OK button and title, the main panel hidden.
Pane* ScenarioEditor::OpenParameterPanel(int32_t titleId)
{
    if (mainPanel != nullptr)
        mainPanel->SetVisible(false);
    // Clears the pointers of an earlier dialog, so that a control this one does not make reads as
    // null. It has to happen before the callers store their new controls.
    parameters = {};
    dialogPanel = NewPanel(rootPane, -1, -1, kDialogWidth, kDialogHeight);
    NewButton(dialogPanel, 0, 0, kCommandOk, kOkPicture, 0, kDialogSound);
    StaticText* title = NewLabel(dialogPanel, 220, 0, 200, titleId);
    title->SetAlignment(0);
    title->SetColour(255, 236, 170);
    return dialogPanel;
}

// --- Battle parameters

void ScenarioEditor::OpenBattleParameters()
{
    Battle* battle = CurrentBattle();
    if (battle == nullptr || rootPane == nullptr)
        return;
    Pane* d = OpenParameterPanel(kStringBattleTitle);

    ParameterControls& p = parameters;
    NewLabel(d, 10, 51, 120, kStringDate);
    p.date = NewPopupRange(d, 130, 50, kStringFirstMonth, kMonths, DateItem(battle->date));
    NewLabel(d, 10, 81, 120, 620);
    p.timeOfDay = NewPopupRange(d, 130, 80, 621, 3, battle->timeOfDay);
    NewLabel(d, 10, 111, 120, 630);
    p.weather = NewPopupRange(d, 130, 110, 631, 6, battle->weather);
    NewLabel(d, 10, 141, 120, 670);
    p.ground = NewPopupRange(d, 130, 140, 671, 9, battle->groundCondition);
    NewLabel(d, 10, 171, 120, 640);
    p.duration = new ValueCounter;
    p.duration->InitFromResource(d, 130, 173, 50, battle->lastTurn, kStringTurnsSuffix);
    NewStepButtons(d, 190, 171, 210, 171, 123, 124, kStepRepeat);
    NewLabel(d, 10, 201, 120, 490);
    p.attacker = NewPopupRange(d, 130, 200, 571, 3, battle->attacker);
    NewLabel(d, 10, 231, 160, 472);
    for (int32_t edge = 0; edge < 4; ++edge) {
        NewLabel(d, 25, 249 + 18 * edge, 105, 690 + edge);
        // The items stand in the order of the owner values, 0 German, 1 Allied, 2 neutral, so the
        // item number is stored unchanged.
        p.edgeOwners[edge] = NewPopupOf(d, 130, 249 + 18 * edge, {kStringGermans, kStringAllies, kStringNeutral},
                                        battle->edgeOwner[edge]);
    }
    NewLabel(d, 10, 351, 160, 700);
    for (int32_t side = 0; side < 2; ++side) {
        NewLabel(d, 25, 369 + 18 * side, 105, side == 0 ? kStringGermans : kStringAllies);
        // Item 0 means no exit, and edges 0 to 3 are items 1 to 4. This fits the strings: 689
        // comes just before the four edge names that start at 690.
        const int32_t item = battle->exitAllowed[side] ? battle->exitEdge[side] + 1 : 0;
        p.exits[side] = NewPopupRange(d, 130, 369 + 18 * side, 689, 5, item);
    }

    // Flags: the last point decides the type shown.
    const int32_t counted = CountSmallAndDynamic(battle->objectives);
    // Valid only after the count on the line before, which sets this global.
    const bool dynamic = gLastFlagDynamic;
    NewLabel(d, 330, 51, 120, 701);
    p.flagType = NewPopupOf(d, 450, 50, {702, 703}, dynamic ? 1 : 0, kCommandFlagType);
    // Both flag panels are built and filled in the same place, and the one that does not fit the
    // current type is hidden further down.
    Pane* s = p.staticFlagPanel = NewPanel(d, 330, 80, 310, 90, false);
    NewLabel(s, 0, 1, 130, 704);
    p.smallFlags = new ValueCounter;
    p.smallFlags->Init(s, 190, 3, 40, counted, nullptr);
    NewStepButtons(s, 240, 1, 260, 1, 125, 126, kStepRepeat);
    NewLabel(s, 0, 19, 130, 705);
    p.largeFlags = new ValueCounter;
    // Whatever was not counted as small or dynamic is a large flag. For a dynamic list everything
    // was counted, so this shows 0.
    p.largeFlags->Init(s, 190, 21, 40, battle->objectives.Count() - counted, nullptr);
    NewStepButtons(s, 240, 19, 260, 19, 127, 128, kStepRepeat);
    Pane* y = p.dynamicFlagPanel = NewPanel(d, 330, 80, 310, 90, false);
    NewLabel(y, 20, 1, 120, 706);
    std::vector<PString31> counts(3);
    // The choices are 2, 3 and 4, so a number of flags becomes its item by subtracting 2: three
    // dynamic flags select item 1.
    for (int32_t i = 0; i < 3; ++i)
        counts[static_cast<size_t>(i)].AssignNumber(i + 2);
    p.flagCount = NewPopup(y, 160, 0, counts, dynamic ? counted - 2 : 0);
    NewLabel(y, 20, 19, 120, 710);
    p.objectiveChoice = NewPopupOf(y, 160, 18, {711, 712}, battle->autoObjective ? 0 : 1);
    NewLabel(y, 20, 37, 130, 707);
    p.flagValue = new ValueCounter;
    p.flagValue->Init(y, 150, 39, 40, battle->objectiveValue, nullptr);
    NewStepButtons(y, 200, 37, 220, 37, 129, 130, kStepRepeat);
    (dynamic ? s : y)->SetVisible(false);

    NewLabel(d, 330, 171, 112, 720);
    p.germanBonus = new ValueCounter;
    // One signed number stands for both sides' bonus, positive for the Germans: points of 0 and
    // 150 show as -150.
    p.germanBonus->InitFromResource(d, 502, 173, 63, battle->bonusPoints[0] - battle->bonusPoints[1], 721);
    NewStepButtons(d, 570, 171, 590, 171, 131, 132, kBonusRepeat);
    NewLabel(d, 330, 201, 120, 730);
    p.relief = NewPopupOf(d, 450, 200, {731, 732}, ReliefItem(battle->map));
    NewLabel(d, 330, 231, 120, 740);
    p.digIn = NewPopupOf(d, 450, 230, {741, 742}, battle->vehiclesCanDigIn ? 0 : 1);
    NewLabel(d, 330, 290, 160, 750);
    for (int32_t side = 0; side < 2; ++side) {
        NewLabel(d, 345, 308 + 18 * side, 52, side == 0 ? kStringGermans : kStringAllies);
        p.fanaticism[side] = NewPopupRange(d, 440, 308 + 18 * side, 751, 5, battle->fanaticism[side]);
    }
    NewLabel(d, 10, 441, 120, 1532);
    p.description = new TextField;
    p.description->Init(d, 10, 459, kDescriptionColumns, 1, true, false);
    FillDescription(p.description, battle->title);
    // Taken after one panel was hidden, because it records which is shown. ApplyBattleParameters
    // compares it with the state at that time to see whether the type was changed.
    p.flagsWereStatic = IsStaticFlagPanelShown();
}

void ScenarioEditor::ApplyBattleParameters()
{
    Battle* battle = CurrentBattle();
    // The date popup stands for the whole dialog: while it is null, no controls were made and the
    // battle must not be overwritten with fallback values.
    if (battle == nullptr || parameters.date == nullptr)
        return;
    ParameterControls& p = parameters;
    battle->date = DateOfItem(Selected(p.date));
    // Derived from the date just stored, so it has to follow that line.
    battle->season = SeasonOfDate(battle->date);
    battle->timeOfDay = Selected(p.timeOfDay);
    battle->weather = Selected(p.weather);
    battle->groundCondition = Selected(p.ground);
    if (p.duration != nullptr)
        battle->lastTurn = p.duration->Value();
    battle->attacker = Selected(p.attacker);

    // At least one edge for each side.
    for (int32_t edge = 0; edge < 4; ++edge)
        battle->edgeOwner[edge] = Selected(p.edgeOwners[edge], battle->edgeOwner[edge]);
    // Points into the live array, so the second test sees what the first one changed. With owners
    // 2, 2, 1, 2 the first test gives edge 2 to side 0, which leaves side 1 with none, and the
    // second then gives it edge 0.
    const int32_t* owners = battle->edgeOwner;
    if (owners[0] != 0 && owners[1] != 0 && owners[2] != 0 && owners[3] != 0)
        battle->edgeOwner[2] = 0;
    if (owners[0] != 1 && owners[1] != 1 && owners[2] != 1 && owners[3] != 1)
        battle->edgeOwner[0] = 1;

    for (int32_t side = 0; side < 2; ++side) {
        const int32_t item = Selected(p.exits[side]);
        // The inverse of the opening code: item 3 allows an exit at edge 2. Item 0 stores edge -1,
        // so exitEdge has a meaning only while exitAllowed is true.
        battle->exitAllowed[side] = item != 0;
        battle->exitEdge[side] = item - 1;
    }
    // Two sides cannot share an exit edge; side 1 keeps it and side 0 loses its exit.
    if (battle->exitAllowed[0] && battle->exitAllowed[1] && battle->exitEdge[0] == battle->exitEdge[1])
        battle->exitAllowed[0] = false;

    // Flags. The list is started afresh only when the author changed the
    // flag type and the flags kept would not serve the new one.
    const bool staticFlags = IsStaticFlagPanelShown();
    const bool keep = staticFlags || battle->attacker == 2;
    // A change from dynamic to static clears the list. A change from static to dynamic clears it
    // too, unless the attacker is 2, in which case the flags are kept and turned dynamic below.
    // With the type unchanged the list is never cleared.
    if (staticFlags != p.flagsWereStatic && keep != p.flagsWereStatic)
        battle->objectives.Clear(true);
    OrderedHandleList& objectives = battle->objectives;
    if (staticFlags) {
        // Counted after the possible clearing, so the differences below refer to what is really
        // left. With three small flags and one wanted, the first two small ones in the list go;
        // equal numbers end in a removal of zero.
        const int32_t small = CountSmallAndDynamic(objectives);
        const int32_t large = objectives.Count() - small;
        const int32_t wantSmall = p.smallFlags != nullptr ? p.smallFlags->Value() : small;
        const int32_t wantLarge = p.largeFlags != nullptr ? p.largeFlags->Value() : large;
        if (wantSmall > small)
            AddFlags(objectives, 0, false, wantSmall - small);
        else
            RemoveFlags(objectives, 0, small - wantSmall);
        if (wantLarge > large)
            AddFlags(objectives, 1, false, wantLarge - large);
        else
            RemoveFlags(objectives, 1, large - wantLarge);
        for (int32_t i = 0; i < objectives.Count(); ++i) {
            if (auto* point = dynamic_cast<ObjectivePoint*>(objectives.Get(i)))
                point->dynamic = false;
        }
    } else {
        // Item 0 stands for two flags, so there are at least two to ask for, even when the popup
        // is missing.
        const int32_t wanted = Selected(p.flagCount) + 2;
        if (objectives.Count() > wanted)
            RemoveFlags(objectives, 1, objectives.Count() - wanted);
        else
            AddFlags(objectives, 1, true, wanted - objectives.Count());
        battle->autoObjective = Selected(p.objectiveChoice) == 0;
        if (p.flagValue != nullptr)
            battle->objectiveValue = static_cast<int16_t>(p.flagValue->Value());
        for (int32_t i = 0; i < objectives.Count(); ++i) {
            if (auto* point = dynamic_cast<ObjectivePoint*>(objectives.Get(i))) {
                // Also converts flags kept from a static list, since the dialog tells the type by
                // this flag when it is opened again.
                point->dynamic = true;
                point->active = battle->autoObjective;
            }
        }
        // The loop has just made every point inactive in this case, so the first is switched on
        // afterwards and is the only active one.
        if (!battle->autoObjective) {
            if (auto* first = dynamic_cast<ObjectivePoint*>(objectives.Get(0)))
                first->active = true;
        }
    }

    const int32_t bonus = p.germanBonus != nullptr ? p.germanBonus->Value() : 0;
    // Splits the signed counter again: 150 gives 150 and 0, -150 gives 0 and 150, and 0 clears
    // both. One side at most has a bonus.
    battle->bonusPoints[0] = bonus > 0 ? bonus : 0;
    battle->bonusPoints[1] = bonus > 0 ? 0 : -bonus;
    ApplyRelief(battle->map, Selected(p.relief));
    battle->vehiclesCanDigIn = Selected(p.digIn) == 0;
    for (int32_t side = 0; side < 2; ++side)
        battle->fanaticism[side] = Selected(p.fanaticism[side]);
    ReadDescription(p.description, battle->title);
}

// --- Operation parameters

void ScenarioEditor::OpenOperationParameters()
{
    Operation* operation = CurrentOperation();
    if (operation == nullptr || rootPane == nullptr)
        return;
    const OperationSettings settings = operation->Settings();
    Pane* d = OpenParameterPanel(kStringOperationTitle);

    ParameterControls& p = parameters;
    NewLabel(d, 10, 51, 170, kStringDate);
    p.date = NewPopupRange(d, 180, 50, kStringFirstMonth, kMonths, DateItem(operation->date));
    NewLabel(d, 10, 81, 170, 662);
    p.operationKind = NewPopupRange(d, 180, 80, 760, 3, settings.kind, kCommandOperationKind);
    p.progressPane = NewPanel(d, 10, 110, 349, 25, false);
    NewLabel(p.progressPane, 0, 1, 170, 770);
    // Progress goes in tens from 30: 50 becomes item 2. A smaller value, such as 0, would give a
    // negative item and is shown as the first.
    const int32_t progressItem = settings.expectedProgress / 10 - 3;
    p.progress = NewPopupRange(p.progressPane, 170, 0, 771, 6, progressItem < 0 ? 0 : progressItem);
    p.lossRatioPane = NewPanel(d, 10, 110, 270, 25, false);
    NewLabel(p.lossRatioPane, 0, 1, 170, 780);
    // Stays at the last item when the ratio exceeds every choice. A ratio between two choices
    // takes the higher one: 1.1 selects item 7, which is 1.25.
    int32_t lossItem = 13;
    for (int32_t i = 0; i < 14; ++i) {
        if (kLossRatioChoices[i] >= settings.lossRatio) {
            lossItem = i;
            break;
        }
    }
    p.lossRatio = NewPopupRange(p.lossRatioPane, 170, 0, 781, 14, lossItem);
    // The two panes lie at the same place, and the kind decides which is seen: 1 shows the
    // progress, 2 the loss ratio, and 0 neither.
    p.progressPane->SetVisible(settings.kind == 1);
    p.lossRatioPane->SetVisible(settings.kind == 2);
    NewLabel(d, 10, 141, 170, 800);
    p.weatherTrend = NewPopupRange(d, 180, 140, 801, 3, settings.weatherTrend);
    NewLabel(d, 10, 171, 170, 670);
    p.ground = NewPopupRange(d, 180, 170, 671, 9, operation->groundCondition);
    NewLabel(d, 10, 201, 170, 810);
    p.duration = new ValueCounter;
    p.duration->InitFromResource(d, 180, 203, 58, operation->lastTurn, 811);
    NewStepButtons(d, 240, 201, 260, 201, 123, 124, kStepRepeat);
    NewLabel(d, 10, 231, 170, 133);
    p.attacker = NewPopupOf(d, 180, 230, {kStringGermans, kStringAllies}, operation->attacker);
    NewLabel(d, 10, 261, 170, 820);
    // Period 4 is item 3. Period 0 would give -1 and shares item 0 with period 1; applying the
    // dialog writes that item back as 0.
    const int32_t nightItem = settings.nightfallPeriod - 1;
    p.nightfall = NewPopupRange(d, 180, 260, 821, 10, nightItem < 0 ? 0 : nightItem);
    NewLabel(d, 10, 291, 170, 642);
    std::vector<PString31> lengths(5);
    for (int32_t i = 0; i < 5; ++i) {
        lengths[static_cast<size_t>(i)].AssignNumber(10 + 5 * i);
        lengths[static_cast<size_t>(i)].AppendResourceString(kStringTurnsSuffix);
    }
    // The lengths run from 10 to 30 in steps of 5, so 20 becomes item 2. A longer battle is shown
    // as the last item.
    const int32_t lengthItem = settings.battleLength / 5 - 2;
    p.battleLength = NewPopup(d, 180, 290, lengths, lengthItem > 4 ? 4 : lengthItem);
    NewLabel(d, 10, 320, 192, 694);
    p.entryEdge = NewPopupRange(d, 210, 320, 690, 4, settings.entryEdge);
    NewLabel(d, 10, 351, 170, 840);
    p.battleWindow = new ValueCounter;
    // The setting counts cells of 20 metres, while the counter shows metres: 40 cells appear as
    // 800.
    p.battleWindow->Init(d, 190, 353, 40, TruncateToInt32(settings.battleWindow * 20.0), "m");
    NewStepButtons(d, 240, 351, 260, 351, 134, 135, kStepRepeat);
    NewLabel(d, 10, 381, 170, 730);
    p.relief = NewPopupOf(d, 180, 380, {731, 732}, ReliefItem(operation->map));
    NewLabel(d, 10, 410, 192, 850);
    p.timeSlot = NewPopupRange(d, 220, 410, 851, 10, settings.timeSlot);

    // Each row describes one block of two popups, one per side. The popups member points into
    // parameters, so the loop below stores the new controls where the apply function looks for
    // them. A firstId of 0 selects the plain no and yes items instead of a range of strings.
    const struct {
        int32_t heading, y, firstId, count;
        PopupMenu** popups;
        int32_t values[2];
    } sides[] = {
        {870, 50, 0, 2, p.nightFighting, {settings.nightFighting[0] ? 1 : 0, settings.nightFighting[1] ? 1 : 0}},
        {871, 140, 872, 6, p.supply, {settings.supply[0], settings.supply[1]}},
        {880, 230, 881, 5, p.recovery, {settings.recovery[0], settings.recovery[1]}},
        {750, 320, 751, 5, p.fanaticism, {operation->fanaticism[0], operation->fanaticism[1]}},
    };
    for (const auto& block : sides) {
        NewLabel(d, 360, block.y, 210, block.heading);
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t y = block.y + 18 + 18 * side;
            NewLabel(d, 375, y, 77, side == 0 ? kStringGermans : kStringAllies);
            block.popups[side] = block.firstId == 0 ? NewPopupOf(d, 455, y, {kStringNo, kStringYes}, block.values[side])
                                                    : NewPopupRange(d, 455, y, block.firstId, block.count,
                                                                    block.values[side]);
        }
    }
    NewLabel(d, 360, 410, 170, 865);
    std::vector<PString31> widths(6);
    for (int32_t i = 0; i < 6; ++i) {
        widths[static_cast<size_t>(i)].AssignNumber(80 * i);
        widths[static_cast<size_t>(i)].AppendChar('m');
    }
    // The widths are multiples of 80 metres, so dividing by 80 gives the item: 160 selects item 2.
    p.noMansLand = NewPopup(d, 530, 410, widths, settings.noMansLand / 80);
    NewLabel(d, 10, 440, 170, 1532);
    p.description = new TextField;
    p.description->Init(d, 10, 458, kDescriptionColumns, 1, true, false);
    FillDescription(p.description, operation->title);
}

void ScenarioEditor::ApplyOperationParameters()
{
    Operation* operation = CurrentOperation();
    if (operation == nullptr || parameters.date == nullptr)
        return;
    ParameterControls& p = parameters;
    // The settings are changed in a copy and handed back in one piece by SetSettings below, while
    // date, ground, duration, attacker, fanaticism and title are written to the operation
    // directly.
    OperationSettings settings = operation->Settings();
    operation->date = DateOfItem(Selected(p.date));
    settings.kind = Selected(p.operationKind);
    settings.weatherTrend = Selected(p.weatherTrend);
    operation->groundCondition = Selected(p.ground);
    if (p.duration != nullptr)
        operation->lastTurn = p.duration->Value();
    operation->attacker = Selected(p.attacker);
    ApplyRelief(operation->map, Selected(p.relief));
    // Only the goal belonging to the chosen kind is written, so the other keeps its stored value.
    // Item 2 of the progress popup gives (2 + 3) * 10 = 50.
    if (settings.kind == 1)
        settings.expectedProgress = (Selected(p.progress) + 3) * 10;
    else if (settings.kind == 2)
        settings.lossRatio = kLossRatioChoices[Selected(p.lossRatio)];
    const int32_t night = Selected(p.nightfall) + 1;
    // The first item stands for 0, not for period 1; the other items give 2 to 10.
    settings.nightfallPeriod = night == 1 ? 0 : night;
    settings.timeSlot = Selected(p.timeSlot);
    // The time slot is held at or below the nightfall period: slot 7 with period 4 becomes 4, and
    // with period 0 the slot is 0 as well.
    if (settings.timeSlot > settings.nightfallPeriod)
        settings.timeSlot = settings.nightfallPeriod;
    settings.noMansLand = Selected(p.noMansLand) * 80;
    // The inverse of the item computed at opening: item 2 gives (2 + 2) * 5 = 20 turns.
    settings.battleLength = (Selected(p.battleLength) + 2) * 5;
    for (int32_t side = 0; side < 2; ++side) {
        settings.nightFighting[side] = Selected(p.nightFighting[side]) == 1;
        settings.supply[side] = Selected(p.supply[side]);
        settings.recovery[side] = Selected(p.recovery[side]);
        operation->fanaticism[side] = Selected(p.fanaticism[side]);
    }
    ReadDescription(p.description, operation->title);
    // The old window and edge are saved before they are overwritten, because the test after
    // SetSettings compares against them.
    const int32_t oldWindow = settings.battleWindow;
    const int32_t oldEdge = settings.entryEdge;
    // Turns metres back into cells and drops any remainder: 790 metres become 39 cells. Without
    // the counter the old window stays.
    if (p.battleWindow != nullptr)
        settings.battleWindow = TruncateToInt32(p.battleWindow->Value() * 0.05f);
    settings.entryEdge = Selected(p.entryEdge);
    operation->SetSettings(settings);
    // Units may keep their places when the edge is the same and the window has not become smaller.
    // A wider window alone therefore moves nobody.
    if (settings.entryEdge == oldEdge && oldWindow <= settings.battleWindow)
        return;
    // Setting a unit to 0, 0 marks it as having no place, and SettleUnit then puts it at the entry
    // edge at the next hand-over. All units are reset, even those that would still fit the new
    // window.
    for (int32_t i = 0; i < operation->units.Count(); ++i) {
        if (Unit* unit = UnitOf(operation->units, i))
            unit->x = unit->y = 0.0f;
    }
    FitOperationMap(settings.entryEdge);
}
