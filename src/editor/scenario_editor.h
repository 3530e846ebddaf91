#pragma once
// The scenario editor: one object behind the editor proper, the quick-battle
// generator and the purchase screen. It edits the operation when one exists,
// else the battle, and keeps every pane, control and choice of its screens.
#include <cstdint>
#include <memory>

#include "battle/battle.h"
#include "battle/operation.h"
#include "editor/editor_host.h"
#include "editor/quick_battle.h"
#include "foundation/handle_list.h"
#include "foundation/object_serial.h"
#include "foundation/pstring.h"
#include "game/command_numbers.h"
#include "ui/static_text.h"

class AvailableListPane;
class BattleMap;
class ChosenListPane;
class ReinforcementSlotPane;
class UnitInfoPanel;
class MapView2D;
class StripButton;
class TerrainPalette;
class SetupZonePalette;
class Pane;
class PurchaseCatalogue;
class PurchaseEntry;
class PopupMenu;
class RadioGroup;
class ReinforcementGroup;
class TextField;
class Unit;
class ValueCounter;

// The scenario's title line: shows "Nom du scénario: " and the name, and
// keeps the name beside it.
class ScenarioTitlePane : public StaticText {
public:
    PString255 name;
    StaticText* typeLine = nullptr;  // a sibling; not owned
};

// Purchase categories; a unit's points fall under the category of its marker
// class.
enum PurchaseCategory : int32_t {
    kPurchaseInfantry = 0,
    kPurchaseSupport = 1,
    kPurchaseVehicles = 2,
    kPurchaseArmour = 3,
    kPurchaseArtillery = 4,
    kPurchaseFortifications = 5,
    kPurchaseCategories = 6,
};

// Totals per PurchaseCategory: the unit's value, truncated, goes to its
// category's total.
void AddUnitPointsByCategory(Unit& unit, int32_t totals[kPurchaseCategories]);
// The seven purchase limits of a side index (0 German, 1 Allied) of a quick
// battle: six categories, then the total.
void PurchaseLimitsOf(const Battle& battle, int32_t side, bool american, int32_t limits[kPurchaseCategories + 1]);
// The category a marker class files under.
int32_t PurchaseCategoryOfMarkerClass(int32_t markerClass);
// A squad of a formation answers to the first unit before it in the list
// whose command depth is one less; none when the start comes first.
void LinkToFormationHeadquarters(HandleList& list, Unit& unit);

// A flag counts as small when it is of kind 0 or dynamic; the last point
// visited leaves its dynamic flag in gLastFlagDynamic.
extern bool gLastFlagDynamic;
void CountSmallFlags(BaseObject* point, int32_t* count);
// Predicates that take the first *counter flags of their kind (0 small,
// 1 large), counting down.
bool TakeSmallFlag(BaseObject* point, int32_t* counter);
bool TakeLargeFlag(BaseObject* point, int32_t* counter);
// Set while an editor save writes its file.
extern bool gSavingScenario;
// Written by SettleUnitsAndFlags; 0 west .. 3 south, by side index.
extern int32_t gSideHomeEdge[2];
// Start cameras of both sides that lie off the map or were never set, on
// the battle's map, else the operation's.
void SetDefaultCameraPositions(Battle* battle, Operation* operation);
// The side's forces came after its camera was placed, which then looks at
// the map's corner: it is placed anew from them.
void RenewDefaultCamera(Battle* battle, Operation* operation, int32_t side);

class ScenarioEditor final {
public:
    // Commands of the editor's panes.
    static constexpr int32_t kFirstCommand = kEditorCommands.first;
    static constexpr int32_t kCommandCount = kEditorCommands.Count();
    static constexpr int32_t kSlots = 6;  // 0 on the map, 1 to 5 reinforcement groups

    // The editor of the game behind host, which outlives it.
    explicit ScenarioEditor(EditorHost& host);
    // The editor keeps its host and deletes it with itself.
    explicit ScenarioEditor(std::unique_ptr<EditorHost> host);
    ~ScenarioEditor();
    ScenarioEditor(const ScenarioEditor&) = delete;
    ScenarioEditor& operator=(const ScenarioEditor&) = delete;

    // --- The edited data, as the editor's game has it in force
    Battle* CurrentBattle() const { return host_.CurrentBattle(); }
    Operation* CurrentOperation() const { return host_.CurrentOperation(); }
    // The operation while one is in force, else the battle; the visitor gets
    // it as its own type. False when there is none.
    template <class F>
    bool WithEditedData(F&& visit) const
    {
        if (Operation* operation = CurrentOperation()) {
            visit(*operation);
            return true;
        }
        if (Battle* battle = CurrentBattle()) {
            visit(*battle);
            return true;
        }
        return false;
    }
    // The map of the edited data; null when there is none.
    BattleMap* EditedMap() const;

    // --- What the game asks of its editor
    // What the game hands the editor; it acts on its own range only.
    void HandleCommand(int32_t command);
    void HandleElevationKey(uint8_t key, bool alt);
    // While a test play has control, keys go to the battle.
    bool HasHandedControlToBattle() const { return testPlay; }
    // Its main screen, the quick-battle set-up, or (with purchaseOnly) the
    // purchase screen of a side index (0 German, 1 Allied); 2 stands for
    // both.
    void OpenMainScreen(bool quickBattle, bool purchaseOnly, int32_t side);
    // A save for a tournament: the file fixes the players and the side.
    bool MakesTournamentSave() const { return tournamentSave; }
    // The editor proper, opened from the main menu; not the quick-battle
    // generator nor a battle's purchase screen.
    bool InEditorMode() const { return !quickBattle; }
    // GO on the battle screen of a test play: back to the editor.
    void Leave();
    // The arrival turn, chance and point of a purchased reinforcement slot
    // 0..4 of a side index (0 German, 1 Allied); without a purchase, or for
    // any other side, it keeps what the caller gives.
    void FillReinforcementGroup(int32_t side, int32_t slot, int32_t& arrivalTurn, float& probability, float& x,
                                float& y);

    // --- Main screen
    // Editor mode only: the name in the title line, the type line, and the
    // game's scenario name.
    void RefreshTitle(const PString& name);
    // The dialog panel goes and the main panel shows again.
    void CloseDialog();
    bool IsModified() const { return modified; }

    // --- File actions (editor_files.cpp)
    void NewBattle();
    void NewOperation();
    void OpenGameFile();
    void SaveScenario();
    void OpenTournamentSaveDialog();
    void TournamentSave();

    // --- Accessors (editor_accessors.cpp)
    SideIndex PurchaseSide() const;
    int32_t CurrentForce() const;
    int32_t CurrentExperience() const;
    int32_t CurrentPurchaseSlot() const;
    void SelectPurchaseSlot(int32_t slot);
    int32_t SelectedCategory() const;
    ChosenListPane* CurrentChosenList() const;
    void CommitPurchases();
    void StepAmmoCounter(int32_t index, bool up);
    void StepLeaderCounter(int32_t index, bool up);
    // The zone code of the zone palette's choice: choices 0 to 5 give zones
    // 1 to 6, the eraser (6) gives 0.
    int32_t SelectedZone() const;
    int32_t SelectedTile() const;
    void ShowPaletteMode();
    void RedrawMapStatus();
    bool IsStaticFlagPanelShown() const;
    void ShowFlagTypePanels();

    // --- Buying and pricing (purchase_catalogue.cpp)
    // Units in the six lists of a side.
    int32_t PurchasedUnitCount(SideIndex listSide) const;
    // Makes the entry's units in the list of its side and the current slot,
    // a formation member by member; refused past 250 units.
    void BuyEntry(const PurchaseEntry& entry, int8_t depth, bool attackerOnly);
    // The points the entry's units are worth now, with the split by
    // category when perCategory is given.
    int32_t EntryCost(const PurchaseEntry& entry, int32_t* perCategory, bool attackerOnly);

    // --- The purchase panel (purchase_panel.cpp); the side index buying in
    // purchase-only mode: 0 German, any other Allied
    static constexpr int32_t kCommandUnitEditor = 166;
    void OpenPurchasePanel(int32_t side);
    // The panel goes and the main screen shows again.
    void ClosePurchasePanel();
    // Editing mode: only the experience items the force may buy stay
    // enabled.
    void RestrictExperienceChoice();
    void ShowReinforcementSlot(bool show);
    // The string of the panel's month, the date kept within June 1944 to
    // May 1945.
    static int32_t PurchaseDateStringId(int32_t date);

    // --- The unit editor (unit_editor.cpp)
    // The selected unit of the shown chosen list, infantry or vehicle.
    void OpenUnitEditor();
    void ApplyUnitEditor(bool cancel);
    // The name field shows only for a special name.
    void ShowNameField();

    // --- Quick battles and the automatic purchase (quick_battle_setup.cpp)
    // The dialog's choices into the battle and quickSettings; draws the
    // random time, weather and qualities in that order.
    void ApplyQuickBattleChoices(const QuickBattleChoices& choices);
    // The quick battle's map width after the conditions that shorten sight.
    int32_t QuickBattleMapWidthFor(int32_t treeDensity) const;
    // Zones, cameras, the automatic sides' forces, the reload and the flags;
    // false when the battle could not be reloaded.
    bool PrepareQuickBattle();
    // PrepareQuickBattle, then the game starts and this editor is gone.
    void SetUpQuickBattle();
    // Buys the forces of every side the battle leaves to the computer.
    void AutoPurchaseForces();
    struct PickResult {
        int32_t spent[kPurchaseCategories] = {};
        int32_t total = 0;
        int32_t failures = 0;
    };
    // The automatic purchase's random picks for autoPurchaseSide from the
    // catalogue's row, within the six category limits and below the points
    // (limits[6]); the limits are scaled down first when they add up to
    // more than 1.35 times the points.
    PickResult PickForces(PurchaseCatalogue& catalogue, int32_t row, int32_t limits[kPurchaseCategories + 1],
                          bool attackerRole);
    // Spent and allowed points of a side index (0 German, 1 Allied): six
    // categories, then the total.
    void PurchaseTotals(int32_t side, int32_t spent[kPurchaseCategories + 1], int32_t allowed[kPurchaseCategories + 1]);
    // False, after a beep and a message box, when nothing is bought or too
    // much is spent.
    bool CheckPurchasePoints();
    QuickBattleSettings quickSettings;

    // --- The quick-battle and random-map dialogs (quick_battle_dialog.cpp)
    void OpenQuickBattleDialog();
    // Command 195: the choices go into the battle, the random map comes next.
    void ApplyQuickBattleDialog();
    // Commands 196 and 197: the game length, 20 to 60 turns.
    void StepQuickBattleTurns(bool up);
    // Command 143, and the quick battle's next step.
    void OpenRandomMapDialog();
    // Command 144: a random map for the map screen, or the quick battle's.
    void GenerateRandomMap();
    // Command 145.
    void CancelRandomMapDialog();
    // Command 198: the bought forces join the battle and the game goes on.
    void EndPurchase();
    struct QuickBattleControls {
        PopupMenu* forceType[2] = {};
        PopupMenu* forces[2] = {};
        PopupMenu* quality[2] = {};
        PopupMenu* purchase[2] = {};
        PopupMenu* battleType = nullptr;
        PopupMenu* forceSize = nullptr;
        PopupMenu* mapSize = nullptr;
        PopupMenu* attacker = nullptr;
        PopupMenu* handicap = nullptr;
        PopupMenu* date = nullptr;
        PopupMenu* timeOfDay = nullptr;
        PopupMenu* weather = nullptr;
        ValueCounter* turns = nullptr;
    } quickControls;
    // The random-map dialog's choices; null while it does not exist.
    PopupMenu* mapTypePopup = nullptr;
    PopupMenu* treeDensityPopup = nullptr;
    PopupMenu* reliefPopup = nullptr;
    void ForgetRandomMapChoices();

    // --- Parameter dialogs (editor_parameters.cpp)
    void OpenBattleParameters();
    void ApplyBattleParameters();
    void OpenOperationParameters();
    void ApplyOperationParameters();
    // After a change of the battle window or the entry edge: the map grows
    // to 60 cells along the attack and shrinks to 150 across it, through
    // the map palette.
    void FitOperationMap(int32_t entryEdge);

    // --- Briefings and landmarks (editor_briefings.cpp)
    void OpenBriefingDialog();
    void ImportBriefings();
    void ExportBriefings();
    void OpenLandmarkDialog(int32_t column, int32_t row);
    void ApplyLandmarkName();
    void CloseLandmarkDialog();

    // --- Map screen (map_palette.cpp)
    void OpenMapPalette();
    // Command 136: the painted map goes into the battle map.
    void CloseMapPalette();
    // Commands 146 to 149: false when the step is refused.
    bool StepMapSize(int32_t command);

    // --- Hand-over, reinforcement slots and test play (editor_handover.cpp)
    void GetReinforcementSlot(int32_t& arrival, float& probability) const;
    void SetReinforcementSlot(int32_t arrival, float probability);
    void SettleUnitsAndFlags();
    void AssignSetupZones(bool play);
    void TestPlay();

    // --- Fields. Controls are null while their screen is closed; the
    // tests make them directly.
    // Modes and flags.
    bool quickBattle = false;
    bool purchaseOnly = false;
    bool testPlay = false;
    bool tournamentSave = false;
    bool modified = false;
    bool costing = false;
    bool autoPurchase = false;
    int32_t autoPurchaseSide = 0;
    int32_t autoPurchaseForce = 0;
    int32_t autoPurchaseExperience = 2;
    int32_t elevationLevel = 6;
    int32_t paletteMode = 0;
    int32_t largestMapSize = 200;

    // Panes: the root covers the screen and owns every pane the editor makes.
    Pane* rootPane = nullptr;
    Pane* mainPanel = nullptr;
    Pane* dialogPanel = nullptr;
    Pane* secondPanel = nullptr;
    ScenarioTitlePane* titlePane = nullptr;

    // Purchase lists by side and slot, not owning their units; the costing
    // list owns the units made only to price an entry.
    OrderedHandleList purchases[2][kSlots];
    OrderedHandleList costingList;

    // The purchase panel's controls.
    PopupMenu* sidePopup = nullptr;
    PopupMenu* forcePopups[2] = {};
    PopupMenu* experiencePopup = nullptr;
    PopupMenu* slotPopup = nullptr;
    RadioGroup* categoryGroup = nullptr;  // owned: not a pane
    // By list side: 0 the German list, 1 the Allied one.
    ChosenListPane* chosenLists[2] = {};
    Pane* purchasePanel = nullptr;
    AvailableListPane* availableList = nullptr;
    UnitInfoPanel* infoPanel = nullptr;
    ReinforcementSlotPane* slotPane = nullptr;
    // Six categories, then the total; the limits only in purchase-only mode.
    ValueCounter* spentCounters[kPurchaseCategories + 1] = {};
    ValueCounter* limitCounters[kPurchaseCategories + 1] = {};

    // Reinforcement slots, entry side x 5 + slot - 1.
    static constexpr int32_t kSlotEntries = 10;
    int32_t slotArrival[kSlotEntries] = {};
    float slotProbability[kSlotEntries] = {};
    float slotX[kSlotEntries] = {};
    float slotY[kSlotEntries] = {};

    // The unit editor's counters and choices.
    ValueCounter* ammoCounters[5] = {};
    ValueCounter* leaderCounters[4] = {};
    int32_t maxAmmunition = 0;
    struct UnitEditorControls {
        Pane* panel = nullptr;
        PopupMenu* exitPoints = nullptr;
        PopupMenu* suppression = nullptr;
        PopupMenu* fatigue = nullptr;
        PopupMenu* charges = nullptr;
        PopupMenu* antiTank = nullptr;
        PopupMenu* panzerfaust = nullptr;
        PopupMenu* nameChoice = nullptr;
        TextField* name = nullptr;
        PopupMenu* experience = nullptr;
    } unitControls;

    // The map screen: its counters (metres), palettes, status line, mode
    // frame, page and elevation buttons, and the view. The zone palette's
    // choice, 0 to 6, is kept here.
    ValueCounter* mapWidth = nullptr;
    ValueCounter* mapHeight = nullptr;
    TerrainPalette* terrainPalette = nullptr;
    SetupZonePalette* zonePalette = nullptr;
    Pane* statusLine = nullptr;
    Pane* modeFrame = nullptr;
    Pane* pageButtons = nullptr;
    StripButton* pageBack = nullptr;
    StripButton* pageForward = nullptr;
    StripButton* showElevationsButton = nullptr;
    StripButton* hideElevationsButton = nullptr;
    MapView2D* mapView = nullptr;
    int32_t zoneChoice = 0;

    // The parameter dialogs' controls: the battle's, then the operation's
    // own; the date, ground, relief, fanaticism, duration and description
    // serve both.
    struct ParameterControls {
        PopupMenu* date = nullptr;
        PopupMenu* timeOfDay = nullptr;
        PopupMenu* weather = nullptr;
        PopupMenu* ground = nullptr;
        ValueCounter* duration = nullptr;
        PopupMenu* attacker = nullptr;
        PopupMenu* edgeOwners[4] = {};
        PopupMenu* exits[2] = {};
        PopupMenu* flagType = nullptr;
        Pane* staticFlagPanel = nullptr;
        Pane* dynamicFlagPanel = nullptr;
        ValueCounter* smallFlags = nullptr;
        ValueCounter* largeFlags = nullptr;
        PopupMenu* flagCount = nullptr;
        PopupMenu* objectiveChoice = nullptr;
        ValueCounter* flagValue = nullptr;
        ValueCounter* germanBonus = nullptr;
        PopupMenu* relief = nullptr;
        PopupMenu* digIn = nullptr;
        PopupMenu* fanaticism[2] = {};
        TextField* description = nullptr;
        bool flagsWereStatic = true;

        PopupMenu* operationKind = nullptr;
        Pane* progressPane = nullptr;
        Pane* lossRatioPane = nullptr;
        PopupMenu* progress = nullptr;
        PopupMenu* lossRatio = nullptr;
        PopupMenu* weatherTrend = nullptr;
        PopupMenu* nightfall = nullptr;
        PopupMenu* battleLength = nullptr;
        PopupMenu* entryEdge = nullptr;
        ValueCounter* battleWindow = nullptr;
        PopupMenu* timeSlot = nullptr;
        PopupMenu* nightFighting[2] = {};
        PopupMenu* supply[2] = {};
        PopupMenu* recovery[2] = {};
        PopupMenu* noMansLand = nullptr;
    } parameters;
    // The landmark dialog, its name field and the cell it names.
    Pane* landmarkDialog = nullptr;
    TextField* landmarkField = nullptr;
    int32_t landmarkColumn = 0;
    int32_t landmarkRow = 0;
    // The tournament dialog's first player.
    PopupMenu* firstPlayerPopup = nullptr;

    // This editor's own number, never another's.
    uint64_t Serial() const { return serial_; }

private:
    const uint64_t serial_ = NewObjectSerial();
    EditorHost& host_;
    std::unique_ptr<EditorHost> ownHost_;
    // False once this editor is deleted; a step that may delete it keeps a
    // share to look at afterwards.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    using Action = void (ScenarioEditor::*)(int32_t command);
    static const Action kActions[kCommandCount];

    // Runs a step that may delete this editor; false when it did.
    template <class Step>
    bool Survives(Step&& step)
    {
        const std::shared_ptr<bool> alive = alive_;
        step();
        return *alive;
    }
    void MarkModified() { modified = true; }
    // Asks to save first while modified (message box kind), else runs the
    // command at once.
    void Guarded(int32_t box, int32_t command);
    // Saves, and runs the command unless the save was cancelled.
    void SaveThen(int32_t command);

    // The table's rows.
    void CommandGuard(int32_t command);
    void CommandSave(int32_t command);
    void CommandTournamentDialog(int32_t command);
    void CommandParameters(int32_t command);
    void CommandPurchase(int32_t command);
    void CommandMap(int32_t command);
    void CommandBriefings(int32_t command);
    void CommandSaveThen(int32_t command);
    void CommandClose(int32_t command);
    void CommandNewBattle(int32_t command);
    void CommandNewOperation(int32_t command);
    void CommandOpen(int32_t command);
    void CommandTournamentSave(int32_t command);
    void CommandCloseDialog(int32_t command);
    void CommandImportBriefings(int32_t command);
    void CommandApplyParameters(int32_t command);
    void CommandFlagType(int32_t command);
    void CommandParameterCounter(int32_t command);
    void CommandOperationKind(int32_t command);
    void CommandLandmark(int32_t command);
    void CommandMapScreen(int32_t command);
    void CommandTestPlay(int32_t command);
    void CommandAmmunition(int32_t command);
    void CommandLeader(int32_t command);
    void CommandRandomMap(int32_t command);
    void CommandQuickBattle(int32_t command);
    void CommandPurchaseDone(int32_t command);
    void CommandPurchasePanel(int32_t command);
    void CommandUnitEditor(int32_t command);
    // Commands 168 to 172 on the reinforcement slot pane.
    void StepReinforcementSlot(int32_t command);

    void BuildMainButtons();
    Pane* OpenParameterPanel(int32_t titleId);
};
