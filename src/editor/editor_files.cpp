// The editor's file actions: new battle and operation, open, save and the
// tournament save.
#include "battle/battle.h"
#include "editor/scenario_editor.h"
#include "foundation/file_services.h"
#include "foundation/file_stream.h"
#include "game/game_file_header.h"
#include "game/game_options.h"
#include "game/message_box.h"
#include "game/game_session.h"
#include "shell/application.h"
#include "ui/popup_menu.h"
#include "ui/static_text.h"
#include "ui/strip_button.h"

namespace {

// Replaces the game being edited with a blank or loaded one, and writes it to scenario files.
// Making a blank game deletes the operation and battle in force through the host before the new
// one goes in. Opening a file falls back to a blank battle when the loaded game may not be edited
// or when a failed load left nothing. Both kinds of save run through SaveScenario, the tournament
// save after changing the local side and the editable flag for the time of the writing.
constexpr int32_t kStringUntitled = 470;
constexpr int32_t kStringGermans = 130;
constexpr int32_t kStringAllies = 131;
constexpr int32_t kStringTournamentFirstLine = 1620;
constexpr int32_t kTournamentLines = 6;
constexpr int32_t kStringFirstPlayer = 1630;
constexpr int32_t kTournamentOk = 117;
constexpr int32_t kTournamentCancel = 118;
constexpr int32_t kOkPicture = 11101;
constexpr int32_t kCancelPicture = 11103;
constexpr int16_t kDialogButtonSound = 152;

void Beep()
{
    if (gApplication != nullptr)
        gApplication->Beep();
}

void DeleteGame(EditorHost& host)
{
    // Both are cleared because either may be in force; passing null deletes the old one and puts
    // nothing in its place.
    host.SetOperation(nullptr);
    host.SetBattle(nullptr);
}

// The file just loaded is a scenario the editor may change: an operation
// without a battle, or a battle still at its set-up, with the editor flag.
bool LoadedGameIsEditable(EditorHost& host)
{
    Battle* battle = host.CurrentBattle();
    if (Operation* operation = host.CurrentOperation())
        return battle == nullptr && operation->editable;
    return battle != nullptr && battle->setupPhase && battle->editable;
}

}  // namespace

void ScenarioEditor::NewBattle()
{
    modified = false;
    DeleteGame(host_);
    Battle* battle = host_.CreateBattle();
    host_.SetBattle(battle);
    battle->LoadOrCreate(nullptr, nullptr);
    PString255 untitled;
    untitled.LoadResourceString(kStringUntitled);
    RefreshTitle(untitled);
}

void ScenarioEditor::NewOperation()
{
    // Created before anything is deleted, so that where the game offers no operations the battle
    // being edited and the modified flag stay as they were.
    Operation* operation = host_.CreateOperation();
    if (operation == nullptr) {
        // A program without operations edits battles only.
        Beep();
        return;
    }
    operation->UseHost(&host_);
    modified = false;
    DeleteGame(host_);
    host_.SetOperation(operation);
    operation->CreateBlank();
    PString255 untitled;
    untitled.LoadResourceString(kStringUntitled);
    RefreshTitle(untitled);
}

void ScenarioEditor::OpenGameFile()
{
    if (gApplication != nullptr)
        gApplication->DrawFrame();
    modified = false;
    bool failed = false;
    FileStream* stream =
        host_.Files().FileOpenDialog(gScenariosFolder.CStr(), kBattleFileType, kOperationFileType, nullptr, nullptr,
                                     kFileModeReadPackedHeader, failed);
    // Null without failed is not reported: the function returns quietly and the game in force
    // stays.
    if (stream == nullptr) {
        // A file that cannot be unpacked is damaged, as the battle list says.
        if (failed) {
            Beep();
            host_.ShowMessageBox(kMessageBoxDamagedFile);
        }
        return;
    }
    if (host_.LoadGame(*stream, nullptr)) {
        // LoadGame has already put the loaded game in force, so the check looks at the host's
        // current battle and operation rather than at the file.
        if (LoadedGameIsEditable(host_)) {
            PString31 name;
            name.Assign(host_.Session().scenarioName);
            RefreshTitle(name);
            // Puts the units into their editing state: identified, and with set-up zone 0 unless
            // they are hidden for deployment.
            AssignSetupZones(false);
        } else {
            // A game under way or a tournament file: the player is told why
            // a blank battle stands in its place.
            Beep();
            DeleteGame(host_);
            NewBattle();
            host_.ShowMessageBox(kMessageBoxNotEditable);
        }
    } else if (CurrentBattle() == nullptr && CurrentOperation() == nullptr) {
        // A body that failed took the game with it; the editor needs one.
        NewBattle();
    }
    stream->Close();
    delete stream;
}

// Scenarios go where the battle list finds scenarios, apart from saved
// games: a game saved under the scenario's name then never replaces it.
void ScenarioEditor::SaveScenario()
{
    GameSession& session = host_.Session();
    PString255 proposed;
    // The name shown in the title pane is proposed first; the session's name serves only when
    // there is no such pane.
    if (titlePane != nullptr)
        proposed.Assign(titlePane->name);
    else
        proposed.Assign(session.scenarioName);
    FileStream* stream = host_.Files().FileSaveDialog(
        gScenariosFolder.CStr(), CurrentOperation() != nullptr ? kOperationFileType : kBattleFileType, proposed,
        kFileModeWritePackedHeader);
    if (stream == nullptr)
        return;
    // Set only once a stream exists, because the early return above would leave it on. While it is
    // true, SettleUnit keeps the heights of units when no battle is in force.
    gSavingScenario = true;
    if (Operation* operation = CurrentOperation()) {
        operation->SortReinforcementGroups();
    } else if (Battle* battle = CurrentBattle()) {
        // The points are zeroed in the battle being edited, not in a copy, so they remain zero
        // after the save.
        battle->purchasePoints[0] = battle->purchasePoints[1] = 0;
    }
    PString63 baseName;
    stream->GetBaseName(baseName);
    // The session takes the name of the file that was chosen, which may differ from the one
    // proposed.
    session.scenarioName.Assign(baseName);
    // The order of these steps matters. Settling gives units without a place a position, the zones
    // are then read from the map cells under those positions, and default cameras are aimed at the
    // first unit of each side.
    SettleUnitsAndFlags();
    AssignSetupZones(true);
    SetDefaultCameraPositions(CurrentBattle(), CurrentOperation());
    host_.SaveGame(*stream);
    // Returns units to their editing state after the writing. Positions changed by the settling
    // are not put back.
    AssignSetupZones(false);
    RefreshTitle(baseName);
    // Close runs before Failed is asked, so that an error while closing counts as well. Both
    // results are needed before the stream is deleted.
    const bool written = stream->Close() && !stream->Failed();
    delete stream;
    gSavingScenario = false;
    // After a failed write modified keeps its value, so unsaved changes are still known as such.
    if (written)
        modified = false;
    else
        Beep();
}

void ScenarioEditor::OpenTournamentSaveDialog()
{
    if (mainPanel != nullptr)
        mainPanel->SetVisible(false);
    dialogPanel = new Pane;
    dialogPanel->Init(rootPane, -1, -1, 640, 280);
    if (gApplication != nullptr)
        dialogPanel->SetBackgroundColour(gApplication->PackColour16(38, 41, 30));
    for (int32_t i = 0; i < kTournamentLines; ++i) {
        auto* line = new StaticText;
        line->InitFromResource(dialogPanel, 0, 15 + 17 * i, dialogPanel->Width(), kStringTournamentFirstLine + i);
        line->SetAlignment(0);
        line->SetFillBackground(false);
        if (i == 0)
            line->SetColour(255, 236, 170);
    }
    auto* label = new StaticText;
    label->InitFromResource(dialogPanel, 220, 135, 100, kStringFirstPlayer);
    label->SetFillBackground(false);
    PString255 germans, allies;
    germans.LoadResourceString(kStringGermans);
    allies.LoadResourceString(kStringAllies);
    // The order is fixed by TournamentSave, which takes the selected item as the side number: 0
    // for the Germans, 1 for the Allies.
    const PString* items[] = {&germans, &allies};
    firstPlayerPopup = new PopupMenu;
    firstPlayerPopup->Init(dialogPanel, 320, 134, 2, items, 0);
    const int32_t y = dialogPanel->Height() - 60;
    auto* ok = new StripButton;
    ok->Init(dialogPanel, 203, y, kTournamentOk, kOkPicture, 0);
    ok->SetClickSound(kDialogButtonSound);
    auto* cancel = new StripButton;
    cancel->Init(dialogPanel, 327, y, kTournamentCancel, kCancelPicture, 0);
    cancel->SetClickSound(kDialogButtonSound);
}

void ScenarioEditor::TournamentSave()
{
    GameSession& session = host_.Session();
    // Kept so that the chosen first player stands in the session only during the save and the
    // previous side returns afterwards.
    const int32_t localSide = session.localSide;
    session.localSide = firstPlayerPopup != nullptr && firstPlayerPopup->Selected() == 1 ? 1 : 0;
    auto setEditable = [this](bool editable) { WithEditedData([&](auto& data) { data.editable = editable; }); };
    // The flag is off while the file is written, so that LoadedGameIsEditable turns the file away
    // when the editor opens it. The game in memory gets the flag back below.
    setEditable(false);
    tournamentSave = true;
    SaveScenario();
    tournamentSave = false;
    session.localSide = localSide;
    setEditable(true);
    // SaveScenario returns no result, so the dialog closes after a cancelled file choice too.
    CloseDialog();
}
