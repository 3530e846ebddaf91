/*
 * Moves whole games between streams and the controller. Saving gathers the controller's own
 * fields, the battle and the operation in force and passes them to WriteGameFile; loading sends
 * the same fields through ReadGameFile and copies them back. The autosave, the editor's reload and
 * the quick battle build on this pair: write, rewind, then read the same file again, which the
 * autosave does only on request.
 */
#include "controller/game_file.h"

#include "battle/battle.h"
#include "battle/operation.h"
#include "controller/game_controller.h"
#include "editor/scenario_editor.h"
#include "foundation/file_stream.h"
#include "shell/application.h"

namespace {

// The box that says why a file is refused: one of another family or of a
// newer version says so; any other fault is a damaged file.
int32_t RefusalBox(GameFileCheck check)
{
    // The default also covers a read that failed while its check still says kAccepted.
    switch (check) {
    case GameFileCheck::kOtherFamily:
        return kMessageBoxOtherFamily;
    case GameFileCheck::kNewerVersion:
        return kMessageBoxNewerVersion;
    default:
        return kMessageBoxDamagedFile;
    }
}

void Refuse(GameController& controller, int32_t messageBox)
{
    if (gApplication != nullptr)
        gApplication->Beep();
    controller.ShowMessageBox(messageBox);
}

// What a game file carries of the controller beyond its session.
GameFileFields FileFields(const GameController& controller)
{
    GameFileFields fields;
    fields.passwordSet[0] = controller.passwordSet[0];
    fields.passwordSet[1] = controller.passwordSet[1];
    fields.fileCarriesOperation = controller.fileCarriesOperation;
    fields.savedLinkType = controller.savedLinkType;
    fields.mailCheckValue = controller.mailCheckValue;
    return fields;
}

}  // namespace

void GameController::SaveGame(FileStream& stream)
{
    GameFileAuthor author;
    author.editor = gScenarioEditor != nullptr;
    // The editor flag is tested first because gScenarioEditor is null when no editor is open.
    author.tournament = author.editor && gScenarioEditor->MakesTournamentSave();
    WriteGameFile(stream, *this, FileFields(*this), {gBattle, gOperation}, author);
}

bool GameController::LoadGame(FileStream& stream, GameFileHeader* header)
{
    if (header != nullptr) {
        // Read into a local record, so a refused file leaves the caller's header as it was; only
        // lastLoadCheck changes.
        GameFileHeader read;
        lastLoadCheck = ReadGameFileHeader(stream, read);
        if (lastLoadCheck != GameFileCheck::kAccepted)
            return false;
        *header = read;
        return true;
    }
    GameFileLoad load;
    load.battleHost = computeWithoutGame_ ? nullptr : this;
    load.operationHost = this;
    // A guest takes the file's seed in every case. A host takes it only for a chosen game: isHost
    // true with gChosenScenario 0 gives false, with 1 gives true.
    load.takeSeed = !isHost || gChosenScenario != 0;
    load.titleFromHeader = gScenarioEditor != nullptr;
    // Starts from the present values, so a field the reader leaves alone is copied back below
    // unchanged, even after a refusal.
    GameFileFields fields = FileFields(*this);
    const bool read = ReadGameFile(stream, *this, fields, {gBattle, gOperation}, load);
    passwordSet[0] = fields.passwordSet[0];
    passwordSet[1] = fields.passwordSet[1];
    fileCarriesOperation = fields.fileCarriesOperation;
    savedLinkType = fields.savedLinkType;
    mailCheckValue = fields.mailCheckValue;
    lastLoadCheck = load.check;
    // Tested ahead of the general failure to get its own box, without the beep of Refuse.
    if (load.oldMailFile) {
        ShowMessageBox(kMessageBoxOldMailFile);
        return false;
    }
    if (!read) {
        Refuse(*this, RefusalBox(lastLoadCheck));
        return false;
    }
    // Another game: no file is its own save yet.
    ownSavePath_.AssignView({});
    ownSaveDigest_.clear();
    // Reached only by an accepted load; a refused one keeps the earlier value, as it keeps the own
    // save.
    loadedInProgress_ = fields.inProgress;
    return true;
}

void GameController::AutoSave(bool reload)
{
    PString255 name;
    name.LoadResourceString(kStringAutoSaveName);
    // A network game keeps its own automatic save: a battle played later
    // on this machine must not replace the one the two players resume from.
    if (linkType == kLinkNetwork)
        name.AppendResourceString(kStringNetworkAutoSaveSuffix);
    FileStream* file = files_.CreateNamedFile(gOperation != nullptr ? kOperationFileType : kBattleFileType, &name,
                                              gSavedGamesFolder.CStr(), kFileModeWritePackedHeader);
    if (file == nullptr) {
        autoSaveFailed_ = true;
        return;
    }
    SaveGame(*file);
    if (reload) {
        // The same game read back keeps its own save.
        PString255 ownPath(ownSavePath_);
        std::string ownDigest = ownSaveDigest_;
        file->Rewind();
        LoadGame(*file, nullptr);
        ownSavePath_ = ownPath;
        ownSaveDigest_ = ownDigest;
    }
    if (!file->Close())
        autoSaveFailed_ = true;
    delete file;
}

// Unlike AutoSave, this does not put the own save back: after a successful reload the game has
// none.
bool GameController::ReloadViaTempFile()
{
    FileStream* file = files_.OpenTempFile(false);
    if (file == nullptr)
        return false;
    SaveGame(*file);
    file->Rewind();
    bool loaded = LoadGame(*file, nullptr);
    file->Close();
    delete file;
    return loaded;
}

void GameController::StartQuickBattle()
{
    FileStream* file = files_.OpenTempFile(false);
    if (file == nullptr) {
        // The battle stays with the editor.
        if (gApplication != nullptr)
            gApplication->Beep();
        return;
    }
    // Must come before CloseEditor, because SaveGame records whether an editor is open and which
    // kind of save it makes.
    SaveGame(*file);
    file->Rewind();
    CloseEditor(true);
    if (gApplication != nullptr)
        gApplication->BlankScreen(true);
    if (screens_ != nullptr) {
        screens_->ForgetFrontEnd();
        screens_->ForgetScreenRoot();
    }
    // Taken before the load so that a box opened by a refusal can be told from earlier ones: 3
    // here and 4 afterwards means the load opened one.
    uint32_t boxesBefore = messageBoxesShown;
    bool loaded = LoadGame(*file, nullptr);
    file->Close();
    delete file;
    if (!loaded) {
        ReturnToMainMenuAfterRefusal(boxesBefore);
        return;
    }
    // Set after the load, since reading fills the session from the file and could overwrite names
    // set earlier.
    title.LoadResourceString(kStringQuickBattle);
    scenarioName.LoadResourceString(kStringQuickBattle);
    if (screens_ != nullptr)
        screens_->ShowPlayersScreen();
}
