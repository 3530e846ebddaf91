// The controller's commands: the routing of battle and editor commands, and
// the road from screen to screen between the main menu and the battle.
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/operation.h"
#include "foundation/file_stream.h"
#include "foundation/haval.h"
#include "controller/game_controller.h"
#include "controller/game_file.h"
#include "editor/scenario_editor.h"
#include "foundation/random.h"
#include "game/game_file_header.h"
#include "game/game_options.h"
#include "game/net_protocol.h"
#include "shell/application.h"

// Set to 1 by StartChosenGame just for the length of its LoadGame call and put back to 0 whether
// or not the load succeeds. LoadMailGame loads without touching it.
uint8_t gChosenScenario = 0;

namespace {

// One past the side numbers 0 and 1; given to EndBySurrender when both sides have agreed to a
// cease-fire.
constexpr int32_t kBothSides = 2;

// The last test has no upper bound: every number from kEditorCommands.first on belongs to the
// editor. A new command for the controller itself must therefore lie below that, at or above
// kFirstCommandPastBattle, and outside the scenario list commands.
bool IsEditorCommand(int32_t command)
{
    return command == kEditorRoutedCommand || kScenarioListCommands.Contains(command) ||
           command >= kEditorCommands.first;
}

// With deleteChildren the panes on screen are deleted, so callers follow it with the Forget calls
// of the screens, which must not keep pointers to them.
void Blank(bool deleteChildren)
{
    if (gApplication != nullptr)
        gApplication->BlankScreen(deleteChildren);
}

void Beep()
{
    if (gApplication != nullptr)
        gApplication->Beep();
}

// The operation decides the type even while one of its battles is being fought, since gBattle is
// then set as well.
const char* SaveFileType()
{
    return gOperation != nullptr ? kOperationFileType : kBattleFileType;
}

// What a file is: the digest of its bytes. False when it cannot be read.
bool FileDigest(const FileServices& files, const PString& path, std::string& digest)
{
    bool failed = false;
    FileStream* file = files.OpenChosenFile(path, kFileModeReadPlain, failed);
    if (file == nullptr)
        return false;
    int64_t size = file->Size();
    // A negative size gives an empty buffer here and counts as a failed read below; an empty file
    // is valid and gets the digest of no bytes.
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    file->ReadBytes(bytes.data(), bytes.size());
    bool read = size >= 0 && !file->Failed();
    delete file;
    // The caller's digest is written only after a complete read and is otherwise left as it was.
    if (read)
        digest = HavalDigestHex(bytes.data(), bytes.size());
    return read;
}

}  // namespace

// Routes by number first: battle commands, then editor commands, and both are swallowed when no
// battle or editor exists. The rest is offered to the four handlers in turn, each returning true
// for a command it knows, and a number unknown to all of them is ignored. Handlers call Command
// again to chain steps, so the battle or the screens may have changed by the time such a call
// returns.
void GameController::Command(int32_t command)
{
    if (command < kFirstCommandPastBattle) {
        if (gBattle != nullptr)
            gBattle->HandleCommand(command);
        return;
    }
    if (IsEditorCommand(command)) {
        if (gScenarioEditor != nullptr)
            gScenarioEditor->HandleCommand(command);
        return;
    }
    if (FrontEndCommand(command) || BriefingAndPlayersCommand(command) || SaveCommand(command))
        return;
    BattleFlowCommand(command);
}

// True means the command is claimed, even when there are no screens and nothing could be done, so
// that no later handler sees it.
bool GameController::FrontEndCommand(int32_t command)
{
    switch (command) {
    case kCommandSelectionScreen:
        if (screens_ != nullptr)
            screens_->BuildSelectionScreen();
        return true;
    case kCommandMultiplayerScreen:
        if (screens_ != nullptr)
            screens_->BuildMultiplayerScreen();
        return true;
    case kCommandReplay:
        Beep();
        return true;
    case kCommandEditor:
        if (screens_ != nullptr)
            screens_->DeleteFrontEnd();
        StopTitleMusic();
        OpenEditor(false);
        return true;
    case kCommandQuitAsked:
        ShowMessageBox(kMessageBoxQuit);
        return true;
    case kCommandPlayChosen:
        PlayChosenEntry();
        return true;
    case kCommandBackToMenu:
        // The mode is set while the battle still exists, because SetScreenMode updates the
        // battle's control panel.
        SetScreenMode(kScreenModeOrders);
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
        BuildMainMenu(false);
        return true;
    case kCommandLoadMailGame:
        LoadMailGame();
        return true;
    case kCommandAddressScreen:
        if (screens_ != nullptr)
            screens_->ShowAddressScreen();
        return true;
    case kCommandJoinNetworkGame:
        if (screens_ != nullptr)
            screens_->JoinFromAddressScreen();
        return true;
    case kCommandCancelNetwork:
        if (screens_ != nullptr)
            screens_->DeleteNetworkScreen();
        AbandonGame(true);
        return true;
    case kCommandQuitNow:
        if (gApplication != nullptr)
            gApplication->RequestQuit();
        return true;
    case kCommandQuitConfirmed:
        QuitAfterSound();
        return true;
    case kCommandAbandonToMenu:
        if (screens_ != nullptr)
            screens_->ForgetPasswordField();
        AbandonGame(true);
        return true;
    case kCommandNothing:
        return true;
    default:
        return false;
    }
}

bool GameController::BriefingAndPlayersCommand(int32_t command)
{
    switch (command) {
    case kCommandBriefingPageBack:
    case kCommandBriefingPageForward:
        if (screens_ != nullptr)
            screens_->TurnBriefingPage(command == kCommandBriefingPageForward);
        return true;
    case kCommandGeneralBriefingDone:
        LeaveBriefing();
        if (screens_ != nullptr)
            screens_->ShowPlayersScreen();
        return true;
    case kCommandSideBriefingDone:
        LeaveBriefing();
        if (screens_ != nullptr)
            screens_->ShowPasswordPanel();
        return true;
    case kCommandBattleBriefingDone:
        // The briefing goes first, then the view of the battle already running is shown again.
        if (screens_ != nullptr)
            screens_->DeleteScreenRoot();
        if (gBattle != nullptr)
            gBattle->ShowBattleView(true);
        return true;
    case kCommandBriefingBack:
        if (screens_ != nullptr)
            screens_->DeleteScreenRoot();
        // Two ways back: if the selection screen was only hidden, it is shown again and the loaded
        // game dropped. If it was deleted in the meantime, the game is abandoned to the main menu
        // and the selection screen is built anew from there.
        if (screens_ != nullptr && screens_->HasFrontEnd()) {
            // Back on the selection screen, which stayed beneath.
            screens_->SetFrontEndVisible(true);
            DeleteAndNull(gBattle);
            DeleteAndNull(gOperation);
            SetScreenMode(kScreenModeOrders);
        } else {
            Command(kCommandAbandonToMenu);
            Command(kCommandSelectionScreen);
        }
        return true;
    case kCommandMailBriefingDone:
        LeaveBriefing();
        StartBattle();
        return true;
    case kCommandPlayGerman:
    case kCommandPlayAllied:
        // The side numbers used throughout: 0 is German, 1 is Allied, so 1 - localSide is the
        // opponent.
        localSide = command == kCommandPlayGerman ? 0 : 1;
        if (screens_ != nullptr)
            screens_->ShowConnectionScreen();
        return true;
    case kCommandConnectionChosen:
        AcceptConnection();
        return true;
    case kCommandHideTimeLimit:
    case kCommandShowTimeLimit:
    case kCommandNetworkChoice:
        // Only the hide command hides the limit; choosing a network game shows it just as the show
        // command does.
        if (screens_ != nullptr)
            screens_->SetTimeLimitVisible(command != kCommandHideTimeLimit);
        return true;
    case kCommandPasswordGiven:
        AcceptPassword();
        return true;
    default:
        return false;
    }
}

bool GameController::SaveCommand(int32_t command)
{
    switch (command) {
    case kCommandSaveAsked:
        AskToSave();
        return true;
    case kCommandSaveWrite:
        WriteSave();
        return true;
    case kCommandSaveClose:
        CloseSave();
        return true;
    case kCommandSaveAgain:
        // Counterpart of the SetSavePanelVisible(false) calls in AskToSave and WriteSave: the
        // panel comes back with its field, so another name can be tried.
        if (screens_ != nullptr)
            screens_->SetSavePanelVisible(true);
        if (gApplication != nullptr)
            gApplication->AddDirtyPane(gApplication->RootPane());
        return true;
    default:
        return false;
    }
}

bool GameController::BattleFlowCommand(int32_t command)
{
    switch (command) {
    case kCommandStartBattle:
        StartBattle();
        return true;
    case kCommandSurrender:
        // Still returns true: the command is known, there is just nobody to surrender for.
        if (gBattle == nullptr || !LocalSideChosen())
            return true;
        if (linkType == kLinkNetwork) {
            // The surrender travels with the turn.
            gBattle->SetEndState(localSide, kEndStateSurrendered);
            Command(kBattleCommandGo);
        } else {
            gBattle->EndBySurrender(localSide);
        }
        return true;
    case kCommandNoSurrender:
        // Takes back a surrender only; a cease-fire offer standing in the same state is left
        // alone.
        if (gBattle != nullptr && LocalSideChosen() && gBattle->EndState(localSide) == kEndStateSurrendered)
            gBattle->SetEndState(localSide, kEndStateNone);
        return true;
    case kCommandCeaseFire:
        if (gBattle == nullptr || !LocalSideChosen())
            return true;
        // Side 0 offering sets its own state and then looks at side 1. The battle ends here only
        // if side 1 has offered too and the game has one player or is played at one machine;
        // otherwise the offer just stands.
        gBattle->SetEndState(localSide, kEndStateCeaseFire);
        // A distant opponent learns of it with the turn.
        if (gBattle->EndState(1 - localSide) == kEndStateCeaseFire &&
            (playerMode == 1 || linkType == kLinkSameMachine))
            gBattle->EndBySurrender(kBothSides);
        return true;
    case kCommandNoCeaseFire:
        if (gBattle != nullptr && LocalSideChosen())
            gBattle->SetEndState(localSide, kEndStateNone);
        return true;
    case kCommandHideReport:
        if (gBattle != nullptr)
            gBattle->HideReportPanel();
        return true;
    case kCommandResultsRead:
        FinishResults();
        return true;
    default:
        return false;
    }
}

// --- Screens and the editor

void GameController::SetScreenMode(int32_t mode)
{
    // Playback needs a battle to play, so without one the mode falls back to orders.
    if (mode == kScreenModePlayback && gBattle == nullptr)
        mode = kScreenModeOrders;
    screenMode = mode;
    if (gBattle != nullptr && gBattle->HasControlPanel())
        gBattle->EnableControlPanel(mode == kScreenModeOrders || mode == kScreenModePlayback);
    // Last, so that the box's pending command finds the mode in place.
    if (screens_ != nullptr)
        screens_->CloseMessageBox();
}

void GameController::OpenEditor(bool quickBattle)
{
    // The editor's screens use the whole screen.
    if (gApplication != nullptr)
        gApplication->SetShownArea({});
    // The old editor is deleted before the new one is made, so that two never exist at once.
    DeleteAndNull(gScenarioEditor);
    gScenarioEditor = new ScenarioEditor(*this);
    // The last argument is where OpenPurchaseScreen passes the buying side; 2 is neither of the
    // sides 0 and 1.
    gScenarioEditor->OpenMainScreen(quickBattle, false, 2);
}

void GameController::OpenPurchaseScreen(int32_t side)
{
    if (gApplication != nullptr)
        gApplication->SetShownArea({});
    DeleteAndNull(gScenarioEditor);
    gScenarioEditor = new ScenarioEditor(*this);
    gScenarioEditor->OpenMainScreen(true, true, side);
}

void GameController::CloseEditor(bool keep)
{
    DeleteAndNull(gBattle);
    DeleteAndNull(gOperation);
    DeleteAndNull(gScenarioEditor);
    // With keep the caller gets an empty state, without battle, operation or editor, and has to
    // put up the next screen itself.
    if (!keep)
        BuildMainMenu(true);
}

// The order matters: SetScreenMode still looks at the battle, and the menu is built only once both
// the battle and the operation are gone.
void GameController::AbandonGame(bool firstTime)
{
    SetScreenMode(kScreenModeOrders);
    DeleteAndNull(gBattle);
    DeleteAndNull(gOperation);
    BuildMainMenu(firstTime);
}

// The operation goes before its current battle; null when no game is loaded.
BattleData* GameController::CurrentBattleData() const
{
    if (gOperation != nullptr)
        return gOperation;
    return gBattle;
}

// Decides whether briefings are still worth showing. An operation between battles counts as fresh,
// while a battle must be in its setup phase, so a save taken in mid-battle goes on without them.
bool GameController::IsGameFresh() const
{
    if (gOperation != nullptr)
        return gBattle == nullptr || gBattle->IsInSetupPhase();
    return gBattle != nullptr && gBattle->IsInSetupPhase();
}

bool GameController::BothAgreedCeaseFire() const
{
    return gBattle != nullptr && gBattle->EndState(0) == kEndStateCeaseFire &&
           gBattle->EndState(1) == kEndStateCeaseFire;
}

// --- From the selection screen to the battle

void GameController::PlayChosenEntry()
{
    // Without screens nothing was chosen.
    if (screens_ == nullptr)
        return;
    bool quickBattle = false;
    bool failed = false;
    FileStream* file = screens_->ChosenFile(quickBattle, failed);
    if (failed) {
        ShowMessageBox(kMessageBoxDamagedFile);
    } else if (quickBattle) {
        // The file is not needed for a quick battle and may be null, which delete accepts.
        delete file;
        screens_->DeleteFrontEnd();
        OpenEditor(true);
    } else if (file != nullptr) {
        // The file stays owned here: StartChosenGame closes it but does not delete it.
        StartChosenGame(*file);
        delete file;
    }
}

bool GameController::StartChosenGame(FileStream& file)
{
    gChosenScenario = 1;
    // Taken before the load, so that a box shown by LoadGame can be told from earlier ones.
    uint32_t boxesBefore = messageBoxesShown;
    bool loaded = LoadGame(file, nullptr);
    gChosenScenario = 0;
    // Closed before RememberOwnSave, which opens the same path again to compute the digest.
    file.Close();
    // A saved game read back is the game's own save; a scenario never is.
    if (loaded && loadedInProgress_)
        RememberOwnSave(file.Name());
    if (!loaded) {
        // Blanking deletes the selection screen and the load's message box with it;
        // ReturnToMainMenuAfterRefusal shows that message again over the menu.
        Blank(true);
        if (screens_ != nullptr)
            screens_->ForgetFrontEnd();
        ReturnToMainMenuAfterRefusal(boxesBefore);
        return false;
    }
    BattleData* data = CurrentBattleData();
    if (data != nullptr && data->HasGeneralBriefing() && IsGameFresh()) {
        // The selection screen waits beneath for the briefing's back button.
        if (screens_ != nullptr) {
            screens_->SetFrontEndVisible(false);
            // Called with blank false, as blanking would delete the selection screen hidden just
            // above.
            screens_->ShowBriefing(localSide, true, false, kCommandGeneralBriefingDone, false);
        }
        return true;
    }
    Blank(true);
    if (screens_ != nullptr) {
        screens_->ForgetFrontEnd();
        screens_->ShowPlayersScreen();
    }
    return true;
}

void GameController::ReturnToMainMenuAfterRefusal(uint32_t boxesBefore)
{
    // With boxesBefore 3 and the count now 4, the load showed a box, and its kind is kept to be
    // shown again once the menu stands. With the count still 3 the result is -1 and the menu comes
    // up without a message.
    int32_t refusal = messageBoxesShown != boxesBefore ? lastMessageBoxKind : -1;
    BuildMainMenu(true);
    if (refusal >= 0)
        ShowMessageBox(refusal);
}

void GameController::LoadMailGame()
{
    StopTitleMusic();
    // Without screens no file was chosen.
    if (screens_ == nullptr)
        return;
    bool failed = false;
    FileStream* file = screens_->OpenMailFile(failed);
    // Null without failed means there is simply no file to load, so it passes without a message.
    if (file == nullptr) {
        if (failed)
            ShowMessageBox(kMessageBoxDamagedFile);
        return;
    }
    // Set before the load, so that LoadGame already runs as a two-player mail game. A failed load
    // puts both values back to one player at one machine.
    linkType = kLinkMail;
    playerMode = 2;
    bool loaded = LoadGame(*file, nullptr);
    file->Close();
    delete file;
    if (!loaded) {
        // The load showed its own message.
        linkType = kLinkSameMachine;
        playerMode = 1;
        return;
    }
    // Remembers whether the cease-fire was already agreed when the file arrived, before anything
    // in this session can change it.
    ceaseFireAtMailLoad = BothAgreedCeaseFire();
    screens_->DeleteFrontEnd();
    BattleData* data = CurrentBattleData();
    // Either text is enough, the general one or that of the local side; the side's is asked for
    // only once a side is chosen, since localSide serves as its index.
    bool briefing = data != nullptr &&
                    (data->HasGeneralBriefing() || (LocalSideChosen() && data->HasSideBriefing(localSide)));
    if (briefing && IsGameFresh())
        screens_->ShowBriefing(localSide, true, false, kCommandMailBriefingDone, true);
    else
        Command(kCommandStartBattle);
}

// The page view is closed while its pane still exists; then blanking deletes the remaining panes,
// and last the pointers to the screen root and the front end are dropped. Deleting them here
// instead of forgetting them would free them twice.
void GameController::LeaveBriefing()
{
    if (screens_ != nullptr)
        screens_->CloseBriefing();
    Blank(true);
    if (screens_ != nullptr) {
        screens_->ForgetScreenRoot();
        screens_->ForgetFrontEnd();
    }
}

void GameController::AcceptConnection()
{
    // A refused connection screen stays up, and nothing further happens until the command comes
    // again.
    if (screens_ != nullptr && !screens_->AcceptConnectionScreen())
        return;
    BattleData* data = CurrentBattleData();
    // In a network operation the side's text is shown at the first battle only; other games show
    // it whenever the game is fresh.
    bool sideBriefing = data != nullptr && LocalSideChosen() && data->HasSideBriefing(localSide) && IsGameFresh() &&
                        (gOperation == nullptr || linkType != kLinkNetwork || gOperation->IsAtFirstBattle());
    if (sideBriefing) {
        // The general text is left out here: only the text of the chosen side is shown, and its
        // continue button leads to the password panel.
        if (screens_ != nullptr)
            screens_->ShowBriefing(localSide, false, false, kCommandSideBriefingDone, true);
        return;
    }
    // At one machine the side that still buys its forces goes first.
    if (playerMode == 2 && linkType == kLinkSameMachine && gBattle != nullptr && LocalSideChosen() &&
        !gBattle->PurchasePending(localSide) && gBattle->PurchasePending(1 - localSide))
        localSide = 1 - localSide;
    if (screens_ != nullptr)
        screens_->ShowPasswordPanel();
}

void GameController::StartBattle()
{
    if (gBattle == nullptr)
        return;
    // Recorded events are those of a turn still to be watched. They change the order below: the
    // battle screen opens with its second flag off, the action phase runs them, and only then does
    // the password panel appear.
    bool hasEvents = gBattle->RecordedEventCount() > 0;
    if (LocalSideChosen() && gBattle->PurchasePending(localSide)) {
        // Its OK leads to the purchase screen.
        if (screens_ != nullptr)
            screens_->ShowPasswordPanel();
        return;
    }
    gBattle->OpenBattleScreen(true, !hasEvents);
    // An ended battle or an agreed cease-fire has nothing left to play out, so the action phase is
    // skipped.
    if (hasEvents && !gBattle->IsOver() && !BothAgreedCeaseFire())
        gBattle->RunActionPhase(false, false);
    if (screens_ != nullptr)
        screens_->ShowPasswordPanel();
}

void GameController::AcceptPassword()
{
    // A wrong password leaves the panel up. Without a battle there is nothing to open either.
    if ((screens_ != nullptr && !screens_->CheckPassword()) || gBattle == nullptr)
        return;
    bool buying = LocalSideChosen() && gBattle->PurchasePending(localSide);
    // The host opens the battle screen directly when it still has to buy forces or the operation
    // is waiting for its next battle; otherwise it starts hosting.
    if (linkType == kLinkNetwork && isHost) {
        if (buying || (gOperation != nullptr && sessionState == kNetStateAwaitNextBattle))
            gBattle->OpenBattleScreen(true, true);
        else
            HostNetworkGame();
        return;
    }
    // A joining player who still has to buy forces stops here, before the check for the battle's
    // end.
    if (linkType == kLinkNetwork && buying) {
        gBattle->OpenBattleScreen(true, true);
        return;
    }
    gBattle->OpenBattleScreen(true, true);
    // The battle is tested again because opening its screen may have changed the state. The
    // argument is false only when more than one player shares one machine.
    if (screenMode != kScreenModePlayback && gBattle != nullptr)
        gBattle->CheckBattleEnd(playerMode == 1 || linkType != kLinkSameMachine);
}

// --- Saving

void GameController::AskToSave()
{
    PString255 name;
    if (screens_ == nullptr || !screens_->SaveNameFromField(name)) {
        // No name, no file: the panel waits for one.
        Beep();
        return;
    }
    // The file is written under the cleaned name, so that is the one to look for.
    CleanFileName(name);
    bool ask = false;
    if (mailSave) {
        // In a mail save an existing file of that name leads to the question whoever wrote it,
        // unless the name equals the mail folder itself.
        ask = !name.Equals(gMailFolder) && files_.FileExists(name.CStr(), gMailFolder.CStr(), nullptr, true);
    } else {
        // Only this game's own last save is replaced without a question: a
        // scenario or another game of the same name is someone's work.
        PString255 path;
        // Asks when the file exists and is not known to be this game's own. If its full path
        // cannot be worked out, ownership cannot be checked, and that leads to the question too.
        ask = files_.FileExists(name.CStr(), gSavedGamesFolder.CStr(), SaveFileType(), false) &&
              (!files_.NamedFilePath(SaveFileType(), name, gSavedGamesFolder.CStr(), kFileModeWritePackedHeader, path) ||
               !IsOwnSave(path));
    }
    if (ask) {
        // The panel makes room for the question; kCommandSaveAgain brings it back.
        if (screens_ != nullptr)
            screens_->SetSavePanelVisible(false);
        ShowMessageBox(kMessageBoxOverwrite);
        return;
    }
    Command(kCommandSaveWrite);
}

void GameController::WriteSave()
{
    // The name is read from the field again, because this command may come straight from AskToSave
    // or later, after the question about overwriting.
    PString255 name;
    if (screens_ == nullptr || !screens_->SaveNameFromField(name)) {
        // No name was given: nothing was asked to be written.
        Command(kCommandSaveClose);
        return;
    }
    FileStream* file = mailSave
                           ? files_.CreateNamedFile(nullptr, &name, gMailFolder.CStr(), kFileModeWriteMail)
                           : files_.CreateNamedFile(SaveFileType(), &name, gSavedGamesFolder.CStr(),
                                                    kFileModeWritePackedHeader);
    bool written = false;
    if (file != nullptr) {
        SaveGame(*file);
        // The name and path are copied while the stream still exists, since they are needed after
        // it is deleted. Whether the save counts is decided by Close, not by SaveGame.
        PString255 base;
        file->GetBaseName(base);
        PString255 path(file->Name());
        // A save that failed keeps the old title.
        written = file->Close();
        delete file;
        if (written) {
            title = base;
            if (!mailSave)
                RememberOwnSave(path);
        }
    }
    if (written) {
        Command(kCommandSaveClose);
        return;
    }
    // Nothing of the game is lost: the box's OK brings the name back, to try
    // another or to give up.
    screens_->SetSavePanelVisible(false);
    ShowMessageBox(kMessageBoxSaveFailed);
}

void GameController::RememberOwnSave(const PString& path)
{
    // The path and digest belong together: if the file cannot be read back, the path is emptied,
    // and IsOwnSave then says no for every file.
    ownSavePath_.Assign(path);
    ownSaveDigest_.clear();
    if (!FileDigest(files_, path, ownSaveDigest_))
        ownSavePath_.AssignView({});
}

bool GameController::IsOwnSave(const PString& path) const
{
    // The same path is not enough: if another game has since been saved under that name, its bytes
    // give another digest and the player is asked. The file is read only when the paths match.
    std::string digest;
    return ownSavePath_.Length() > 0 && path.Equals(ownSavePath_) && FileDigest(files_, path, digest) &&
           digest == ownSaveDigest_;
}

void GameController::CloseSave()
{
    if (mailSave) {
        // The turn is on its way: this machine's game is over.
        mailSave = false;
        // With the battle gone, the scene state below is left alone; resetting the mode and link
        // keeps the next game from starting as a mail game.
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
        playerMode = 1;
        linkType = kLinkSameMachine;
    }
    if (screens_ != nullptr)
        screens_->CloseSavePanel();
    if (gBattle != nullptr && gBattle->HasMap())
        gBattle->SetSceneState(2);
}

// --- After the results

void GameController::FinishResults()
{
    // Only for a game that is finished: a battle on its own, or an operation after its last
    // battle. Mode and link are changed just for the autosave and put back at once, because the
    // steps below still depend on them.
    if (gOperation == nullptr || gOperation->IsOver()) {
        // The autosave of a finished game opens as a game against the computer.
        int32_t players = playerMode;
        int32_t link = linkType;
        playerMode = 1;
        linkType = kLinkSameMachine;
        AutoSave(false);
        playerMode = players;
        linkType = link;
    }
    // Comes before any deletion, since the turn handed over still needs the battle.
    if (gBattle != nullptr && gBattle->HandOverPending() && linkType != kLinkNetwork) {
        HandOverTurn();
        return;
    }
    if (gOperation == nullptr) {
        DeleteAndNull(gBattle);
        BuildMainMenu(true);
        return;
    }
    if (gBattle != nullptr)
        gBattle->DeleteReportPane();
    // Keeps the panes, unlike the Blank(true) further down: the battle still exists here and is
    // deleted afterwards.
    Blank(false);
    if (gOperation->IsOver()) {
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
        BuildMainMenu(true);
        return;
    }
    // A network operation goes on by its own path, with the finished battle still in place; the
    // merging and deleting below are for the other links.
    if (linkType == kLinkNetwork) {
        ContinueNetworkOperation();
        return;
    }
    if (playerMode == 2)
        secondHalf = true;
    // Both machines generate the same next battle.
    if (linkType == kLinkMail)
        SetRandomSeed(mailCheckValue);
    // Merging comes while the finished battle still exists; after that it is deleted and its panes
    // cleared, so that the next battle starts on an empty screen.
    gOperation->MergeBattle();
    DeleteAndNull(gBattle);
    Blank(true);
    gOperation->StartNextBattle();
}
