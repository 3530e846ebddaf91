// The editor object, its main screen and its command table.
#include "editor/scenario_editor.h"

#include "battle/battle.h"
#include "editor/value_counter.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "shell/application.h"
#include "ui/picture_pane.h"
#include "ui/popup_menu.h"
#include "ui/radio_group.h"
#include "ui/strip_button.h"

namespace {

constexpr int32_t kStringUntitled = 470;
constexpr int32_t kStringScenarioName = 473;
constexpr int32_t kStringOperationType = 474;
constexpr int32_t kStringBattleType = 475;

constexpr int32_t kTitlePicture = 10038;
constexpr int32_t kWideBackdrop = 10061;
constexpr int32_t kNarrowBackdrop = 10062;
constexpr int32_t kFirstMainButtonPicture = 10000;
constexpr int32_t kMainButtons = 10;
constexpr int16_t kMainButtonSound = 153;
constexpr int32_t kTitleY = 60;
constexpr int32_t kTypeLineY = 78;
constexpr int32_t kTitleWidth = 400;

constexpr int32_t kWidePanelWidth = 800;
constexpr int32_t kWidePanelHeight = 600;
constexpr int32_t kNarrowPanelWidth = 640;
constexpr int32_t kNarrowPanelHeight = 480;

// Message boxes that ask to save first, by the command that asks.
constexpr int32_t kBoxLeave = 20;
constexpr int32_t kBoxNewBattle = 21;
constexpr int32_t kBoxNewOperation = 22;
constexpr int32_t kBoxOpen = 23;

// The numbers select rows of kActions, so they must move together with the table. Each save-and-do
// command sits one below the plain command it leads to, which CommandSaveThen relies on.
enum EditorCommand : int32_t {
    kCommandNewBattleAsked = 99,
    kCommandNewOperationAsked = 100,
    kCommandOpenAsked = 101,
    kCommandSave = 102,
    kCommandLeaveAsked = 108,
    kCommandSaveAndLeave = 109,
    kCommandLeave = 110,
    kCommandSaveAndNewBattle = 111,
    kCommandNewBattle = 112,
    kCommandSaveAndNewOperation = 113,
    kCommandNewOperation = 114,
    kCommandSaveAndOpen = 115,
    kCommandOpen = 116,
    kCommandDurationUp = 123,
    kCommandDurationDown = 124,
    kCommandSmallFlagsUp = 125,
    kCommandSmallFlagsDown = 126,
    kCommandLargeFlagsUp = 127,
    kCommandLargeFlagsDown = 128,
    kCommandFlagValueUp = 129,
    kCommandFlagValueDown = 130,
    kCommandBonusUp = 131,
    kCommandBonusDown = 132,
    kCommandWindowUp = 134,
    kCommandWindowDown = 135,
    // Ammunition and leader commands come in pairs from these two numbers, the even offset
    // stepping up and the odd one down.
    kCommandFirstAmmunition = 176,
    kCommandFirstLeader = 186,
};

uint16_t Colour(uint8_t red, uint8_t green, uint8_t blue)
{
    return gApplication != nullptr ? gApplication->PackColour16(red, green, blue) : 0;
}

// German bonus steps: coarser the further from 0, never past -9000 or 9000.
int32_t BonusStepUp(int32_t v)
{
    // Starting the bands one step out keeps values on round numbers: -1050 goes to -1000, then
    // steps of 25 lead to -500, steps of 10 to 500, 25 to 1000 and 50 to 9000. At 9000 the step is
    // 0.
    if (v <= -1050)
        return 50;
    if (v <= -525)
        return 25;
    if (v < 500)
        return 10;
    if (v < 1000)
        return 25;
    if (v < 9000)
        return 50;
    return 0;
}

// The mirror of BonusStepUp, so a step up and a step down cancel out: 500 goes to 525 and back,
// 1000 to 1050 and back.
int32_t BonusStepDown(int32_t v)
{
    if (v >= 1050)
        return -50;
    if (v >= 525)
        return -25;
    if (v > -500)
        return -10;
    if (v > -1000)
        return -25;
    if (v > -9000)
        return -50;
    return 0;
}

// The operation's map extent along the attack, in cells, at most 180.
int32_t OperationExtent(Operation* operation)
{
    // An extent of 0 makes the upper bound of the battle window 0, so that counter cannot be
    // raised.
    if (operation == nullptr || operation->map == nullptr)
        return 0;
    // Entry from edge 0 or 2 means the attack runs along the map's width; otherwise it runs along
    // the height.
    const int32_t edge = operation->Settings().entryEdge;
    const int32_t extent = edge == 0 || edge == 2 ? operation->map->Width() : operation->map->Height();
    return extent < 180 ? extent : 180;
}

// Moves a counter one step if it is still inside the bound for that direction; the other bound is
// ignored. The test comes before the step, so a bound that is not a whole number of steps away can
// be passed by less than one step. A null counter, as after CloseDialog, is ignored.
void StepCounter(ValueCounter* counter, bool up, int32_t step, int32_t below, int32_t above)
{
    if (counter == nullptr)
        return;
    if (up && counter->Value() < below)
        counter->Add(step);
    else if (!up && counter->Value() > above)
        counter->Add(-step);
}

}  // namespace

// One row per command from 99; a null row does nothing. The purchase,
// quick-battle and random-map rows belong to their screens.
const ScenarioEditor::Action ScenarioEditor::kActions[kCommandCount] = {
    &ScenarioEditor::CommandGuard,              // 99 new battle
    &ScenarioEditor::CommandGuard,              // 100 new operation
    &ScenarioEditor::CommandGuard,              // 101 open
    &ScenarioEditor::CommandSave,               // 102
    &ScenarioEditor::CommandTournamentDialog,   // 103
    &ScenarioEditor::CommandParameters,         // 104
    &ScenarioEditor::CommandPurchase,           // 105
    &ScenarioEditor::CommandMap,                // 106
    &ScenarioEditor::CommandBriefings,          // 107
    &ScenarioEditor::CommandGuard,              // 108 leave
    &ScenarioEditor::CommandSaveThen,           // 109
    &ScenarioEditor::CommandClose,              // 110
    &ScenarioEditor::CommandSaveThen,           // 111
    &ScenarioEditor::CommandNewBattle,          // 112
    &ScenarioEditor::CommandSaveThen,           // 113
    &ScenarioEditor::CommandNewOperation,       // 114
    &ScenarioEditor::CommandSaveThen,           // 115
    &ScenarioEditor::CommandOpen,               // 116
    &ScenarioEditor::CommandTournamentSave,     // 117
    &ScenarioEditor::CommandCloseDialog,        // 118
    &ScenarioEditor::CommandImportBriefings,    // 119
    &ScenarioEditor::CommandCloseDialog,        // 120
    &ScenarioEditor::CommandApplyParameters,    // 121
    &ScenarioEditor::CommandFlagType,           // 122
    &ScenarioEditor::CommandParameterCounter,   // 123
    &ScenarioEditor::CommandParameterCounter,   // 124
    &ScenarioEditor::CommandParameterCounter,   // 125
    &ScenarioEditor::CommandParameterCounter,   // 126
    &ScenarioEditor::CommandParameterCounter,   // 127
    &ScenarioEditor::CommandParameterCounter,   // 128
    &ScenarioEditor::CommandParameterCounter,   // 129
    &ScenarioEditor::CommandParameterCounter,   // 130
    &ScenarioEditor::CommandParameterCounter,   // 131
    &ScenarioEditor::CommandParameterCounter,   // 132
    &ScenarioEditor::CommandOperationKind,      // 133
    &ScenarioEditor::CommandParameterCounter,   // 134
    &ScenarioEditor::CommandParameterCounter,   // 135
    &ScenarioEditor::CommandMapScreen,          // 136 done
    &ScenarioEditor::CommandTestPlay,           // 137
    &ScenarioEditor::CommandMapScreen,          // 138 terrain mode
    &ScenarioEditor::CommandMapScreen,          // 139 elevation mode
    &ScenarioEditor::CommandMapScreen,          // 140 zone mode
    &ScenarioEditor::CommandMapScreen,          // 141 show elevations
    &ScenarioEditor::CommandMapScreen,          // 142 hide elevations
    &ScenarioEditor::CommandRandomMap,          // 143 open
    &ScenarioEditor::CommandRandomMap,          // 144 generate
    &ScenarioEditor::CommandRandomMap,          // 145 cancel
    &ScenarioEditor::CommandMapScreen,          // 146 width +
    &ScenarioEditor::CommandMapScreen,          // 147 width -
    &ScenarioEditor::CommandMapScreen,          // 148 height +
    &ScenarioEditor::CommandMapScreen,          // 149 height -
    &ScenarioEditor::CommandMapScreen,          // 150 page back
    &ScenarioEditor::CommandMapScreen,          // 151 page forward
    &ScenarioEditor::CommandMapScreen,          // 152 scroll up
    &ScenarioEditor::CommandMapScreen,          // 153 scroll right
    &ScenarioEditor::CommandMapScreen,          // 154 scroll down
    &ScenarioEditor::CommandMapScreen,          // 155 scroll left
    &ScenarioEditor::CommandLandmark,           // 156
    &ScenarioEditor::CommandLandmark,           // 157
    &ScenarioEditor::CommandPurchaseDone,                                              // 158
    &ScenarioEditor::CommandPurchasePanel,      // 159 side
    &ScenarioEditor::CommandPurchasePanel,      // 160 force, experience, category
    &ScenarioEditor::CommandPurchasePanel,      // 161 slot
    &ScenarioEditor::CommandPurchasePanel,      // 162 available page up
    &ScenarioEditor::CommandPurchasePanel,      // 163 available page down
    &ScenarioEditor::CommandPurchasePanel,      // 164 chosen page up
    &ScenarioEditor::CommandPurchasePanel,      // 165 chosen page down
    &ScenarioEditor::CommandPurchasePanel,      // 166 unit editor
    &ScenarioEditor::CommandPurchasePanel,      // 167 remove
    &ScenarioEditor::CommandPurchasePanel,      // 168 arrival +
    &ScenarioEditor::CommandPurchasePanel,      // 169 arrival -
    &ScenarioEditor::CommandPurchasePanel,      // 170 probability +
    &ScenarioEditor::CommandPurchasePanel,      // 171 probability -
    &ScenarioEditor::CommandPurchasePanel,      // 172 reserve
    &ScenarioEditor::CommandUnitEditor,         // 173 apply
    &ScenarioEditor::CommandUnitEditor,         // 174 cancel
    &ScenarioEditor::CommandUnitEditor,         // 175 name choice
    &ScenarioEditor::CommandAmmunition, &ScenarioEditor::CommandAmmunition,            // 176-177
    &ScenarioEditor::CommandAmmunition, &ScenarioEditor::CommandAmmunition,            // 178-179
    &ScenarioEditor::CommandAmmunition, &ScenarioEditor::CommandAmmunition,            // 180-181
    &ScenarioEditor::CommandAmmunition, &ScenarioEditor::CommandAmmunition,            // 182-183
    &ScenarioEditor::CommandAmmunition, &ScenarioEditor::CommandAmmunition,            // 184-185
    &ScenarioEditor::CommandLeader, &ScenarioEditor::CommandLeader,                    // 186-187
    &ScenarioEditor::CommandLeader, &ScenarioEditor::CommandLeader,                    // 188-189
    &ScenarioEditor::CommandLeader, &ScenarioEditor::CommandLeader,                    // 190-191
    &ScenarioEditor::CommandLeader, &ScenarioEditor::CommandLeader,                    // 192-193
    &ScenarioEditor::CommandQuickBattle, &ScenarioEditor::CommandQuickBattle,          // 194-195
    &ScenarioEditor::CommandQuickBattle, &ScenarioEditor::CommandQuickBattle,          // 196-197
    &ScenarioEditor::CommandPurchaseDone,                                              // 198
};

// The purchase lists only refer to their units, so the argument to Clear decides whether the units
// go too: false forgets them, true deletes them.
ScenarioEditor::ScenarioEditor(EditorHost& host) : host_(host)
{
    costingList.Init();
    for (auto& lists : purchases) {
        for (OrderedHandleList& list : lists) {
            list.Init();
            list.SetNotOwning();
        }
    }
}

// The delegated constructor binds host_ to the object before ownership moves here. The move
// changes the owner and not the address, so the reference stays good.
ScenarioEditor::ScenarioEditor(std::unique_ptr<EditorHost> host) : ScenarioEditor(*host)
{
    ownHost_ = std::move(host);
}

ScenarioEditor::~ScenarioEditor()
{
    *alive_ = false;
    DeleteAndNull(categoryGroup);
    // With an application running, the pane tree is deleted through it; a plain delete serves when
    // there is none.
    if (rootPane != nullptr) {
        if (gApplication != nullptr)
            gApplication->DeletePane(rootPane);
        else
            delete rootPane;
        rootPane = nullptr;
    }
    costingList.Clear(true);
    // Units still listed were bought but never handed to the battle (the
    // purchase was left unconfirmed): nobody else holds them.
    for (auto& lists : purchases) {
        for (OrderedHandleList& list : lists)
            list.Clear(true);
    }
}

// Opens one of three screens. With quick and purchase set it is just the purchase panel for the
// given side; with quick alone, the quick battle dialog over a new battle; otherwise the full main
// screen with its title and buttons. The purchase flag has no effect without quick.
void ScenarioEditor::OpenMainScreen(bool quick, bool purchase, int32_t side)
{
    quickBattle = quick;
    purchaseOnly = quick && purchase;
    tournamentSave = false;

    // The root pane is made once and kept for later calls, while the main panel is made anew each
    // time.
    if (rootPane == nullptr) {
        rootPane = new Pane;
        rootPane->Init(nullptr, 0, 0, 0, 0);
        rootPane->SetBackgroundColour(Colour(0, 0, 0));
    }
    // Without an application there is no screen to measure, and the wide layout is used.
    const bool wide = gApplication == nullptr || gApplication->ScreenWidth() >= kWidePanelWidth;
    mainPanel = new Pane;
    mainPanel->Init(rootPane, -1, -1, wide ? kWidePanelWidth : kNarrowPanelWidth,
                    wide ? kWidePanelHeight : kNarrowPanelHeight);
    mainPanel->SetBackgroundColour(Colour(38, 41, 30));

    // State left over from an earlier screen is reset before any of the three screens is built,
    // since they share these members.
    DeleteAndNull(categoryGroup);
    dialogPanel = nullptr;
    testPlay = false;
    titlePane = nullptr;
    costing = false;
    autoPurchase = false;
    autoPurchaseExperience = 2;
    costingList.Clear(true);
    // Here the units are forgotten without being deleted, unlike in the destructor.
    for (auto& lists : purchases) {
        for (OrderedHandleList& list : lists)
            list.Clear(false);
    }

    if (purchaseOnly) {
        OpenPurchasePanel(side);
        return;
    }
    if (quickBattle) {
        OpenQuickBattleDialog();
        // The command is sent directly and not through CommandGuard, so no question about saving
        // appears.
        HandleCommand(kCommandNewBattle);
        // Asked for after the new battle is made, since that is the one to mark. Both sides start
        // as still having to buy; AutoPurchaseForces clears the mark for an automatic side.
        if (Battle* battle = CurrentBattle())
            battle->stillToPurchase[0] = battle->stillToPurchase[1] = true;
        return;
    }

    auto* backdrop = new PicturePane;
    backdrop->Init(mainPanel, 0, 0, mainPanel->Width() >= kWidePanelWidth ? kWideBackdrop : kNarrowBackdrop);
    auto* title = new PicturePane;
    title->Init(mainPanel, -1, 0, kTitlePicture);

    auto* typeLine = new StaticText;
    typeLine->Init(mainPanel, -1, kTypeLineY, kTitleWidth, nullptr);
    typeLine->SetAlignment(0);
    typeLine->SetFillBackground(false);
    typeLine->SetColour(222, 214, 180);
    titlePane = new ScenarioTitlePane;
    titlePane->Init(mainPanel, -1, kTitleY, kTitleWidth, nullptr);
    titlePane->SetAlignment(0);
    titlePane->SetFillBackground(false);
    titlePane->SetColour(255, 236, 170);
    // RefreshTitle writes the type line through this pointer, so it is set before the first
    // refresh.
    titlePane->typeLine = typeLine;
    PString255 untitled;
    untitled.LoadResourceString(kStringUntitled);
    RefreshTitle(untitled);
    BuildMainButtons();
    elevationLevel = 6;
    modified = false;
    HandleCommand(kCommandNewBattle);
}

// Lays out the ten buttons in two rows of five. The index gives position, picture and command
// alike, so the order follows the first ten rows of kActions. Button 7 is column 2, row 1: at 337,
// 300 on the wide panel or 257, 244 on the narrow one, and it sends command 106, the map.
void ScenarioEditor::BuildMainButtons()
{
    const bool wide = mainPanel->Width() >= kWidePanelWidth;
    for (int32_t i = 0; i < kMainButtons; ++i) {
        const int32_t column = i % 5;
        const int32_t row = i / 5;
        auto* button = new StripButton;
        const int32_t x = wide ? 17 + 160 * column : 1 + 128 * column;
        const int32_t y = wide ? 140 + 160 * row : 110 + 134 * row;
        button->Init(mainPanel, x, y, kFirstCommand + i, kFirstMainButtonPicture + i, 5);
        button->SetClickSound(kMainButtonSound);
    }
}

// Shows the name on the main screen and stores it in the session. On the purchase and quick battle
// screens there is no title pane, and the call returns before either happens.
void ScenarioEditor::RefreshTitle(const PString& name)
{
    if (titlePane == nullptr)
        return;
    titlePane->name.Assign(name);
    PString255 text;
    text.LoadResourceString(kStringScenarioName);
    text.Append(name);
    titlePane->SetText(&text);
    if (titlePane->typeLine != nullptr) {
        PString255 type;
        // The type line depends on whether an operation is loaded, so a refresh is also needed
        // when that changes, not just when the name does.
        type.LoadResourceString(CurrentOperation() != nullptr ? kStringOperationType : kStringBattleType);
        titlePane->typeLine->SetText(&type);
    }
    host_.Session().scenarioName.Assign(name);
    // The lines draw over the panel's picture: the old text goes with it.
    if (mainPanel != nullptr)
        mainPanel->Invalidate();
}

// The pointers in parameters belong to the dialog's controls, so they are dropped with it. Code
// that needs the dialog's values must read them before this call.
void ScenarioEditor::CloseDialog()
{
    DeletePaneAndNull(dialogPanel);
    parameters = {};
    firstPlayerPopup = nullptr;
    if (mainPanel != nullptr)
        mainPanel->SetVisible(true);
}

// --- Dispatch

void ScenarioEditor::HandleCommand(int32_t command)
{
    // Keeps the index inside kActions; commands outside the table are ignored.
    if (command < kFirstCommand || command >= kFirstCommand + kCommandCount)
        return;
    // The handler may delete this editor, as CommandClose does, so nothing may be read from it
    // after the call.
    Action action = kActions[command - kFirstCommand];
    if (action != nullptr)
        (this->*action)(command);
}

// With unsaved changes this shows the box and does not run the command. Otherwise the command runs
// at once.
void ScenarioEditor::Guarded(int32_t box, int32_t command)
{
    if (modified)
        host_.ShowMessageBox(box);
    else
        HandleCommand(command);
}

void ScenarioEditor::SaveThen(int32_t command)
{
    // The order of the test matters: modified may be read only if the editor still exists after
    // the save. If it is still set, the save did not go through, and going on would lose the
    // changes.
    if (!Survives([&] { HandleCommand(kCommandSave); }) || modified)
        return;
    HandleCommand(command);
}

void ScenarioEditor::CommandGuard(int32_t command)
{
    switch (command) {
    case kCommandNewBattleAsked:
        Guarded(kBoxNewBattle, kCommandNewBattle);
        break;
    case kCommandNewOperationAsked:
        Guarded(kBoxNewOperation, kCommandNewOperation);
        break;
    case kCommandOpenAsked:
        Guarded(kBoxOpen, kCommandOpen);
        break;
    // The remaining command routed here is 108, leave.
    default:
        Guarded(kBoxLeave, kCommandLeave);
        break;
    }
}

void ScenarioEditor::CommandSaveThen(int32_t command)
{
    // 109, 111, 113, 115: the action follows at 110, 112, 114, 116.
    SaveThen(command + 1);
}

void ScenarioEditor::CommandSave(int32_t)
{
    SaveScenario();
}

void ScenarioEditor::CommandTournamentDialog(int32_t)
{
    OpenTournamentSaveDialog();
}

// The scenario counts as modified as soon as the parameters are opened, even if nothing is then
// changed. Purchase and map do the same.
void ScenarioEditor::CommandParameters(int32_t)
{
    MarkModified();
    if (CurrentOperation() != nullptr)
        OpenOperationParameters();
    else
        OpenBattleParameters();
}

void ScenarioEditor::CommandPurchase(int32_t)
{
    MarkModified();
    OpenPurchasePanel(2);
}

void ScenarioEditor::CommandMap(int32_t)
{
    MarkModified();
    OpenMapPalette();
}

void ScenarioEditor::CommandBriefings(int32_t)
{
    // Holding Shift and Control exports the briefings in place of opening the dialog. Neither path
    // marks the scenario as modified; importing does.
    if (gApplication != nullptr && gApplication->IsShiftDown() && gApplication->IsControlDown())
        ExportBriefings();
    else
        OpenBriefingDialog();
}

void ScenarioEditor::CommandClose(int32_t)
{
    // Deletes this editor: nothing of it is touched afterwards.
    host_.CloseEditor(false);
}

void ScenarioEditor::CommandNewBattle(int32_t)
{
    NewBattle();
}

void ScenarioEditor::CommandNewOperation(int32_t)
{
    NewOperation();
}

void ScenarioEditor::CommandOpen(int32_t)
{
    OpenGameFile();
}

void ScenarioEditor::CommandTournamentSave(int32_t)
{
    TournamentSave();
}

void ScenarioEditor::CommandCloseDialog(int32_t)
{
    CloseDialog();
}

void ScenarioEditor::CommandImportBriefings(int32_t)
{
    MarkModified();
    ImportBriefings();
    CloseDialog();
}

void ScenarioEditor::CommandApplyParameters(int32_t)
{
    // The values are applied while the dialog is open, because CloseDialog drops the pointers to
    // its counters. Applying runs under Survives, and on a false result the editor is left alone.
    const bool kept = Survives([&] {
        if (CurrentOperation() != nullptr)
            ApplyOperationParameters();
        else
            ApplyBattleParameters();
    });
    if (!kept)
        return;
    CloseDialog();
}

void ScenarioEditor::CommandFlagType(int32_t)
{
    ShowFlagTypePanels();
}

void ScenarioEditor::CommandParameterCounter(int32_t command)
{
    const bool operation = CurrentOperation() != nullptr;
    switch (command) {
    case kCommandDurationUp:
    case kCommandDurationDown:
        // The duration runs from 2 to 20 in an operation and from 1 to 120 in a single battle.
        StepCounter(parameters.duration, command == kCommandDurationUp, 1, operation ? 20 : 120, operation ? 2 : 1);
        break;
    case kCommandSmallFlagsUp:
    case kCommandSmallFlagsDown:
        StepCounter(parameters.smallFlags, command == kCommandSmallFlagsUp, 1, 20, 0);
        break;
    case kCommandLargeFlagsUp:
    case kCommandLargeFlagsDown:
        StepCounter(parameters.largeFlags, command == kCommandLargeFlagsUp, 1, 20, 0);
        break;
    case kCommandFlagValueUp:
    case kCommandFlagValueDown:
        StepCounter(parameters.flagValue, command == kCommandFlagValueUp, 25, 2000, 100);
        break;
    case kCommandBonusUp:
    case kCommandBonusDown:
        // The bonus does not use StepCounter because its step depends on the current value. A step
        // of 0 marks the end of the range.
        if (ValueCounter* bonus = parameters.germanBonus) {
            const int32_t step =
                command == kCommandBonusUp ? BonusStepUp(bonus->Value()) : BonusStepDown(bonus->Value());
            if (step != 0)
                bonus->Add(step);
        }
        break;
    case kCommandWindowUp:
        // The extent in cells times 20 gives map units, so with the cap of 180 cells the bound is
        // at most 3600. Going down stops at 1200. The 0 in each call is the bound that its
        // direction does not use.
        StepCounter(parameters.battleWindow, true, 80, 20 * OperationExtent(CurrentOperation()), 0);
        break;
    case kCommandWindowDown:
        StepCounter(parameters.battleWindow, false, 80, 0, 1200);
        break;
    default:
        break;
    }
}

void ScenarioEditor::CommandOperationKind(int32_t)
{
    if (parameters.operationKind == nullptr)
        return;
    // Kind 1 shows the progress pane and kind 2 the loss ratio pane; other kinds hide both.
    const int32_t kind = parameters.operationKind->Selected();
    if (parameters.progressPane != nullptr)
        parameters.progressPane->SetVisible(kind == 1);
    if (parameters.lossRatioPane != nullptr)
        parameters.lossRatioPane->SetVisible(kind == 2);
}

void ScenarioEditor::CommandLandmark(int32_t command)
{
    // Command 156 takes over the name before closing; 157 closes without it.
    if (command == 156)
        ApplyLandmarkName();
    CloseLandmarkDialog();
}

void ScenarioEditor::CommandTestPlay(int32_t)
{
    TestPlay();
}

void ScenarioEditor::CommandUnitEditor(int32_t command)
{
    if (command == 175)
        ShowNameField();
    else
        ApplyUnitEditor(command == 174);
}

void ScenarioEditor::CommandAmmunition(int32_t command)
{
    // Two commands share each counter: 181 has offset 5, which is counter 2 stepping down.
    const int32_t offset = command - kCommandFirstAmmunition;
    StepAmmoCounter(offset / 2, offset % 2 == 0);
}

void ScenarioEditor::CommandLeader(int32_t command)
{
    // The same pairing over four counters: 189 has offset 3, which is counter 1 stepping down.
    const int32_t offset = command - kCommandFirstLeader;
    StepLeaderCounter(offset / 2, offset % 2 == 0);
}

void ScenarioEditor::CommandRandomMap(int32_t command)
{
    if (command == 143)
        OpenRandomMapDialog();
    else if (command == 144)
        GenerateRandomMap();
    else
        CancelRandomMapDialog();
}

void ScenarioEditor::CommandQuickBattle(int32_t command)
{
    switch (command) {
    case 194:
        // Deletes this editor.
        host_.CloseEditor(false);
        break;
    case 195:
        ApplyQuickBattleDialog();
        break;
    default:
        // Command 196 raises the number of turns and 197 lowers it.
        StepQuickBattleTurns(command == 196);
        break;
    }
}

// Command 198 ends the purchase through EndPurchase, which checks the points and may delete this
// editor, so it returns at once. Command 158 commits without a points check and goes back from the
// panel with the editor still open.
void ScenarioEditor::CommandPurchaseDone(int32_t command)
{
    if (command == 198) {
        EndPurchase();
        return;
    }
    CommitPurchases();
    ClosePurchasePanel();
}

// Finishes a purchase and moves the game on. The units are committed, settled and given zones and
// a camera while the editor exists; then the editor is deleted, and the host opens the battle,
// hosts the network game or hands over the turn, as the session requires.
void ScenarioEditor::EndPurchase()
{
    // A refused purchase returns before anything is committed, so the player can still change it.
    if (!CheckPurchasePoints())
        return;
    CommitPurchases();
    // Settling and zones work on the battle's units, so they follow the commit.
    SettleUnitsAndFlags();
    AssignSetupZones(true);
    // A camera set before the side had units looks at the map's corner: it
    // turns to the units just bought. An operation's battle places its own.
    if (CurrentOperation() == nullptr)
        RenewDefaultCamera(CurrentBattle(), CurrentOperation(), SideSlot(PurchaseSide()));
    else
        SetDefaultCameraPositions(CurrentBattle(), CurrentOperation());
    // The host, when this editor owns it, stays for the steps after the
    // editor; nothing of the editor is touched after this.
    EditorHost& host = host_;
    // Taking the host out of the editor keeps it alive past DeleteEditor and until this function
    // returns. When the editor does not own its host, keptHost is empty and the host's lifetime is
    // not affected.
    std::unique_ptr<EditorHost> keptHost = std::move(ownHost_);
    host.DeleteEditor();
    GameSession& session = host.Session();
    const bool network = session.linkType == kLinkNetwork;
    // The hosting machine of a network game leaves here, so the network case further down is the
    // joining side.
    if (network && session.isHost) {
        host.HostNetworkGame();
        return;
    }
    // Fetched through the host, because the editor's own CurrentBattle can no longer be called.
    Battle* battle = host.CurrentBattle();
    const bool stillToBuy = battle != nullptr && (battle->stillToPurchase[0] || battle->stillToPurchase[1]);
    const bool sameMachine = session.linkType == kLinkSameMachine;
    // The battle opens now with player mode 1, on the joining side of a network game, or on a
    // shared machine once neither side has anything to buy. If one side on a shared machine still
    // has to buy, the turn is handed over instead.
    if (session.playerMode == 1 || network || (sameMachine && !stillToBuy)) {
        if (session.playerMode == 2)
            session.secondHalf = true;
        if (battle != nullptr)
            battle->OpenBattleScreen(true, true);
        if (network)
            host.EnterPurchasedBattle();
        return;
    }
    const int32_t other = 1 - session.localSide;
    // The range test on other comes before its use as an index, so a localSide outside 0 and 1
    // does no harm. In a mail game the second half is ended only if the other side has finished
    // buying, and this is settled before the turn is handed over.
    if (session.playerMode == 2 && session.linkType == kLinkMail && session.secondHalf && battle != nullptr &&
        (other == 0 || other == 1) && !battle->stillToPurchase[other])
        session.secondHalf = false;
    host.HandOverTurn();
}

BattleMap* ScenarioEditor::EditedMap() const
{
    BattleMap* map = nullptr;
    // The generic parameter lets one lambda serve differing data types, as long as they have a map
    // member. The result is null if no data is passed or if it has no map.
    WithEditedData([&](auto& data) { map = data.map; });
    return map;
}
