// The quick-battle dialog and the random-map dialog, with the generate step
// of both roads: the editor's map screen and the quick battle.
#include <string>

#include "battle/battle.h"
#include "editor/editor_widgets.h"
#include "editor/quick_battle.h"
#include "editor/scenario_editor.h"
#include "editor/value_counter.h"
#include "map/battle_map.h"
#include "shell/application.h"
#include "ui/picture_pane.h"
#include "ui/popup_menu.h"
#include "ui/static_text.h"

namespace {

using namespace editorui;

constexpr int32_t kDialogWidth = 640;
constexpr int32_t kDialogHeight = 480;
constexpr int32_t kRandomMapWidth = 420;
constexpr int32_t kRandomMapHeight = 220;
constexpr int32_t kTitlePicture = 10071;
constexpr int32_t kLabelWidth = 120;
constexpr int32_t kGermanColumn = 130;
constexpr int32_t kAlliedColumn = 280;
constexpr int32_t kRightLabel = 330;
constexpr int32_t kRightColumn = 450;

constexpr int32_t kCommandQuickCancel = 194;
constexpr int32_t kCommandQuickOk = 195;
constexpr int32_t kCommandTurnsUp = 196;
constexpr int32_t kCommandTurnsDown = 197;
constexpr int32_t kCommandGenerate = 144;
constexpr int32_t kCommandRandomCancel = 145;
constexpr uint16_t kRepeatMs = 150;

// Each fallback passed by the callers equals the item its popup starts with, so a dialog that was
// not built yields the same choices as one left untouched.
int32_t SelectedOf(const PopupMenu* popup, int32_t fallback)
{
    return popup != nullptr ? popup->Selected() : fallback;
}

// A row's label, one pixel below the row.
void Label(Pane* panel, int32_t x, int32_t y, int32_t stringId)
{
    NewLabel(panel, x, y + 1, kLabelWidth, stringId);
}

}  // namespace

// Builds the panel anew on each call, with fixed starting items, so choices made in an earlier
// dialog do not come back. The selected index of a popup is the value used later, which ties the
// order of the strings to the tables and enums of quick_battle.h.
void ScenarioEditor::OpenQuickBattleDialog()
{
    // Drops pointers to the controls of an earlier panel before new ones are stored.
    quickControls = {};
    dialogPanel = NewPanel(rootPane, -1, -1, kDialogWidth, kDialogHeight);
    Pane* panel = dialogPanel;
    auto* title = new PicturePane;
    title->Init(panel, 190, 0, kTitlePicture);
    NewButton(panel, 490, 0, kCommandQuickOk, kOkPicture, 0, kDialogSound);
    NewButton(panel, 490, 50, kCommandQuickCancel, kCancelPicture, 0, kDialogSound);

    NewLabel(panel, kGermanColumn, 80, 60, 130);
    NewLabel(panel, kAlliedColumn, 80, 60, 131);
    Label(panel, 10, 110, 490);
    Label(panel, 10, 140, 500);
    Label(panel, 10, 170, 520);
    Label(panel, 10, 200, 530);
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t x = side == 0 ? kGermanColumn : kAlliedColumn;
        quickControls.forceType[side] = NewPopupRange(panel, x, 110, 491, 5, 0);
        // Item 0 leaves the force free; the other 5 German and 8 Allied items are the 1-based
        // choices that QuickBattleForceOfChoice looks up, so the counts here must grow with its
        // tables.
        quickControls.forces[side] = side == 0 ? NewPopupRange(panel, x, 140, 501, 6, 0)
                                               : NewPopupRange(panel, x, 140, 510, 9, 0);
        quickControls.quality[side] = NewPopupRange(panel, x, 170, 521, 4, 1);
        quickControls.purchase[side] = NewPopupRange(panel, x, 200, 531, 2, 0);
    }
    Pane* separator = NewPanel(panel, 10, 230, 620, 2);
    separator->SetBackgroundColour(Colour(80, 0, 0));

    Label(panel, 10, 260, 496);
    quickControls.battleType = NewPopupRange(panel, kGermanColumn, 260, 540, 4, 1);
    Label(panel, 10, 290, 550);
    PString31 pointsWord;
    pointsWord.LoadResourceString(551);
    // The items are made from kQuickBattlePoints itself, so an item's index is also the index of
    // its points: item 2, the starting one, is 500.
    std::vector<PString31> sizes;
    for (int32_t points : kQuickBattlePoints) {
        PString31 item;
        item.AssignView(std::to_string(points) + " " + std::string(pointsWord.View()));
        sizes.push_back(item);
    }
    quickControls.forceSize = NewPopup(panel, kGermanColumn, 290, sizes, 2);
    Label(panel, 10, 320, 560);
    quickControls.mapSize = NewPopupRange(panel, kGermanColumn, 320, 561, 3, 1);
    Label(panel, 10, 350, 570);
    quickControls.attacker = NewPopupRange(panel, kGermanColumn, 350, 571, 2, 1);
    Label(panel, 10, 380, 580);
    // The count comes from the factor table; a new factor also needs a string at its place in the
    // run that starts at 581.
    quickControls.handicap = NewPopupRange(panel, kGermanColumn, 380, 581, kQuickBattleHandicapItems, kNoHandicapItem);

    Label(panel, kRightLabel, 260, 600);
    quickControls.date = NewPopupRange(panel, kRightColumn, 260, 601, 12, 5);
    Label(panel, kRightLabel, 290, 620);
    // Listed one by one because the last item, 524, lies outside the run. It is the same string
    // that ends the quality popup, the item for a random draw.
    quickControls.timeOfDay = NewPopupOf(panel, kRightColumn, 290, {621, 622, 623, 524}, 0);
    Label(panel, kRightLabel, 320, 630);
    quickControls.weather = NewPopupOf(panel, kRightColumn, 320, {631, 632, 633, 634, 635, 636, 524}, 0);
    Label(panel, kRightLabel, 350, 640);
    quickControls.turns = new ValueCounter;
    quickControls.turns->InitFromResource(panel, kRightColumn, 353, 50, 30, 641);
    NewStepButtons(panel, 510, 351, 530, 351, kCommandTurnsUp, kCommandTurnsDown, kRepeatMs);
}

void ScenarioEditor::ApplyQuickBattleDialog()
{
    // Everything is copied out of the controls before the panel that holds them is deleted below.
    QuickBattleChoices c;
    for (int32_t side = 0; side < 2; ++side) {
        c.forceType[side] = SelectedOf(quickControls.forceType[side], 0);
        c.forces[side] = SelectedOf(quickControls.forces[side], 0);
        c.quality[side] = SelectedOf(quickControls.quality[side], 1);
        c.purchase[side] = SelectedOf(quickControls.purchase[side], 0);
    }
    c.battleType = SelectedOf(quickControls.battleType, kQuickAttack);
    c.forceSize = SelectedOf(quickControls.forceSize, 2);
    c.mapSize = SelectedOf(quickControls.mapSize, 1);
    c.attacker = SelectedOf(quickControls.attacker, 1);
    c.handicap = SelectedOf(quickControls.handicap, kNoHandicapItem);
    c.date = SelectedOf(quickControls.date, 5);
    c.timeOfDay = SelectedOf(quickControls.timeOfDay, 0);
    c.weather = SelectedOf(quickControls.weather, 0);
    c.turns = quickControls.turns != nullptr ? quickControls.turns->Value() : 30;
    ApplyQuickBattleChoices(c);
    DeletePaneAndNull(dialogPanel);
    // With the pointers cleared, a late turns command finds no counter and returns at once.
    quickControls = {};
    OpenRandomMapDialog();
}

// Keeps the turns within 20 to 60. The limit is tested before the step, so a step up at 60 or down
// at 20 does nothing.
void ScenarioEditor::StepQuickBattleTurns(bool up)
{
    ValueCounter* turns = quickControls.turns;
    if (turns == nullptr)
        return;
    if (up && turns->Value() < 60)
        turns->Add(1);
    else if (!up && turns->Value() > 20)
        turns->Add(-1);
}

// Serves both roads. The editor's map screen is only hidden, so that a cancel can show it again;
// on the quick-battle road its dialog has already been deleted.
void ScenarioEditor::OpenRandomMapDialog()
{
    if (dialogPanel != nullptr)
        dialogPanel->SetVisible(false);
    // A panel kept from an earlier visit is shown again with its popups as they were left.
    if (secondPanel != nullptr) {
        secondPanel->SetVisible(true);
        return;
    }
    secondPanel = NewPanel(rootPane, -1, -1, kRandomMapWidth, kRandomMapHeight);
    NewButton(secondPanel, 0, 0, kCommandGenerate, kOkPicture, 0, kDialogSound);
    NewButton(secondPanel, 200, 0, kCommandRandomCancel, kCancelPicture, 0, kDialogSound);
    Label(secondPanel, 10, 80, 1010);
    mapTypePopup = NewPopupRange(secondPanel, 130, 80, 1011, 4, 1);
    Label(secondPanel, 10, 110, 1020);
    treeDensityPopup = NewPopupRange(secondPanel, 130, 110, 1021, 4, 2);
    Label(secondPanel, 10, 140, 1030);
    reliefPopup = NewPopupRange(secondPanel, 130, 140, 1031, 5, 2);
}

// A quick battle goes back by deleting this panel and building its first dialog afresh; the
// editor's road just swaps which of the two panels is visible.
void ScenarioEditor::CancelRandomMapDialog()
{
    if (quickBattle) {
        DeletePaneAndNull(secondPanel);
        ForgetRandomMapChoices();
        OpenQuickBattleDialog();
        return;
    }
    if (secondPanel != nullptr)
        secondPanel->SetVisible(false);
    if (dialogPanel != nullptr)
        dialogPanel->SetVisible(true);
}

// Must follow each deletion of secondPanel, since the popups go with it and SelectedOf would
// otherwise read through dead pointers.
void ScenarioEditor::ForgetRandomMapChoices()
{
    mapTypePopup = treeDensityPopup = reliefPopup = nullptr;
}

void ScenarioEditor::GenerateRandomMap()
{
    // Read first, as the quick-battle branch deletes the popups before it ends.
    const int32_t mapType = SelectedOf(mapTypePopup, 1);
    const int32_t trees = SelectedOf(treeDensityPopup, 2);
    const int32_t relief = SelectedOf(reliefPopup, 2);
    if (quickBattle) {
        Battle* battle = CurrentBattle();
        if (battle == nullptr || battle->map == nullptr)
            return;
        // The width waits until now because it depends on the tree density chosen in this dialog;
        // the height is taken as it already stands in the settings.
        quickSettings.mapWidth = QuickBattleMapWidthFor(trees);
        battle->map->GenerateRandomMap(static_cast<float>(quickSettings.mapWidth),
                                       static_cast<float>(quickSettings.mapHeight), mapType, trees, relief);
        DeletePaneAndNull(secondPanel);
        ForgetRandomMapChoices();
        // Comes last, when the new map exists and the dialog is gone.
        SetUpQuickBattle();
        return;
    }
    BattleMap* map = EditedMap();
    if (map == nullptr)
        return;
    // Without a counter the present size is kept: the map counts cells of 20 metres, so 44 cells
    // give 880.
    const float width = mapWidth != nullptr ? static_cast<float>(mapWidth->Value()) : map->Width() * 20.0f;
    const float height = mapHeight != nullptr ? static_cast<float>(mapHeight->Value()) : map->Height() * 20.0f;
    map->GenerateRandomMap(width, height, mapType, trees, relief);
    // Hidden and not deleted, so the next opening finds the same choices.
    if (secondPanel != nullptr)
        secondPanel->SetVisible(false);
    // The palette's working copy of the old map goes unwritten.
    DeletePaneAndNull(dialogPanel);
    // Cleared along with the old panel, before OpenMapPalette runs on the new map.
    mapView = nullptr;
    OpenMapPalette();
}
