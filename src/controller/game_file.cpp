#include "controller/game_file.h"

#include <string>
#include <vector>

#include "ai/ai_group.h"
#include "battle/battle.h"
#include "battle/operation.h"
#include "controller/game_controller.h"
#include "editor/scenario_editor.h"
#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "game/game_options.h"
#include "shell/application.h"

namespace {

constexpr int kBriefingCount = 3;
constexpr uint8_t kOperationByte = 2;
constexpr uint8_t kNoSide = 2;
constexpr uint8_t kTournamentPlayerMode = 2;
constexpr uint8_t kHighestPlayerMode = 2;
constexpr uint8_t kExtensionBlockLength = 255;
constexpr int32_t kExtensionReservedBytes = 253;
// Files before this version stored the old form of a unit field.
constexpr uint8_t kFirstVersionWithoutUpgrade = 3;
// E-mail files before this version keep no gap before the battle.
constexpr uint8_t kFirstVersionWithMailGap = 3;

// The battle data a file describes in its header and carries the briefings
// of: the operation when there is one.
BattleData* FileData()
{
    if (gOperation != nullptr)
        return gOperation;
    return gBattle;
}

int32_t CountUnits(BattleData& data)
{
    int32_t count = 0;
    if (HandleList* units = data.UnitList())
        count += units->Count();
    for (SideIndex side : {SideIndex::kGerman, SideIndex::kAllied}) {
        for (int32_t group = 0; group < data.ReinforcementGroupCount(side); ++group) {
            if (HandleList* units = data.ReinforcementGroupUnits(side, group))
                count += units->Count();
        }
    }
    return count;
}

void FreeAiMemory(AiMemoryLists& memory)
{
    DeleteAndNull(memory.sides[0]);
    DeleteAndNull(memory.sides[1]);
}

struct Briefing {
    bool present = false;
    std::vector<uint8_t> text;
};

// The body up to the battle: read whole before anything of the game changes,
// so that a file refused there leaves the game as it was.
struct BodyStart {
    uint8_t playerMode = 0;
    uint8_t side = 0;
    uint8_t turnHalf = 0;
    uint8_t operation = 0;
    PString63 passwords[2];
    PString31 scenarioName;
    AiMemoryLists memory;
    int16_t seed = 0;
    int16_t timeLimitMinutes = 0;
    Briefing briefings[kBriefingCount];
    uint8_t version = 0;
    bool hasExtension = false;
    uint8_t resumedFromNetAutosave = 0;
    uint8_t linkType = 0;

    BodyStart() = default;
    BodyStart(const BodyStart&) = delete;
    BodyStart& operator=(const BodyStart&) = delete;
    ~BodyStart() { FreeAiMemory(memory); }
};

bool ReadBriefing(FileStream& stream, Briefing& briefing)
{
    briefing.present = stream.ReadByte() != 0;
    if (!briefing.present || stream.Failed())
        return !stream.Failed();
    int32_t length = stream.ReadLong();
    if (stream.Failed() || length < 0 || length > kMaxBriefingLength || !stream.CanRead(static_cast<uint64_t>(length))) {
        stream.Fail();
        return false;
    }
    briefing.text.resize(static_cast<size_t>(length));
    stream.ReadBytes(briefing.text.data(), briefing.text.size());
    return !stream.Failed();
}

bool ReadBodyStart(FileStream& stream, BodyStart& start)
{
    start.playerMode = stream.ReadByte();
    start.side = stream.ReadByte();
    start.turnHalf = stream.ReadByte();
    start.operation = stream.ReadByte();
    start.passwords[0].ReadContents(stream);
    start.passwords[1].ReadContents(stream);
    start.scenarioName.ReadContents(stream);
    if (stream.Failed() || start.playerMode > kHighestPlayerMode || start.side > kNoSide)
        return false;
    if (stream.ReadByte() != 0) {
        if (stream.Failed())
            return false;
        ReadAiMemory(stream, start.memory.sides);
    }
    start.seed = stream.ReadShort();
    start.timeLimitMinutes = stream.ReadShort();
    if (stream.Failed() || start.timeLimitMinutes < 0)
        return false;
    for (Briefing& briefing : start.briefings) {
        if (!ReadBriefing(stream, briefing))
            return false;
    }
    start.version = stream.ReadByte();
    if (stream.Failed() || start.version > kGameFileVersion)
        return false;
    start.hasExtension = stream.ReadByte() != 0;
    if (start.hasExtension) {
        start.resumedFromNetAutosave = stream.ReadByte();
        // Not restored: only offered again when the game is resumed.
        start.linkType = stream.ReadByte();
        stream.Skip(kExtensionReservedBytes);
    }
    return !stream.Failed();
}

// The controller's fields that a load sets, to be put back when the body
// turns out damaged.
struct LoadedFields {
    explicit LoadedFields(const GameController& c)
        : playerMode(c.playerMode), localSide(c.localSide), secondHalf(c.secondHalf),
          fileCarriesOperation(c.fileCarriesOperation), scenarioName(c.scenarioName), title(c.title),
          turnSeed(c.turnSeed), orderTimeLimit(c.orderTimeLimit), fileVersion(c.fileVersion),
          mailCheckValue(c.mailCheckValue), resumedFromNetAutosave(c.resumedFromNetAutosave), linkType(c.linkType),
          uncertainty(c.options[kOptionUncertainty])
    {
        for (int side = 0; side < 2; ++side) {
            sidePasswords[side] = c.sidePasswords[side];
            passwordSet[side] = c.passwordSet[side];
        }
    }

    void PutBack(GameController& c) const
    {
        c.playerMode = playerMode;
        c.localSide = localSide;
        c.secondHalf = secondHalf;
        c.fileCarriesOperation = fileCarriesOperation;
        c.scenarioName = scenarioName;
        c.title = title;
        c.turnSeed = turnSeed;
        c.orderTimeLimit = orderTimeLimit;
        c.fileVersion = fileVersion;
        c.mailCheckValue = mailCheckValue;
        c.resumedFromNetAutosave = resumedFromNetAutosave;
        c.linkType = linkType;
        c.options[kOptionUncertainty] = uncertainty;
        for (int side = 0; side < 2; ++side) {
            c.sidePasswords[side] = sidePasswords[side];
            c.passwordSet[side] = passwordSet[side];
        }
    }

    int32_t playerMode;
    int32_t localSide;
    bool secondHalf;
    int32_t fileCarriesOperation;
    PString63 sidePasswords[2];
    PString31 scenarioName;
    PString31 title;
    int16_t turnSeed;
    int32_t orderTimeLimit;
    uint8_t fileVersion;
    uint32_t mailCheckValue;
    bool resumedFromNetAutosave;
    int32_t linkType;
    int8_t uncertainty;
    bool passwordSet[2] = {false, false};
};

// The battle, the operation and the events; they become the current ones
// as they are read, as their own readers expect.
bool ReadGameParts(GameController& controller, FileStream& stream, const BodyStart& start, AiMemoryLists& memory,
                   const PString& title, bool mail, uint8_t passwordBytes[2], bool& battleRead)
{
    battleRead = false;
    if (stream.ReadByte() != 0) {
        battleRead = true;
        if (mail && start.version >= kFirstVersionWithMailGap)
            stream.Skip(kMailBattleGap);
        if (stream.Failed())
            return false;
        gBattle = controller.ComputesWithoutGame() ? new Battle() : new Battle(&controller);
        gBattle->LoadOrCreate(&stream, &memory);
        if (stream.Failed())
            return false;
        gBattle->SetTitle(title);
    }
    passwordBytes[1] = stream.ReadByte();
    if (start.operation == kOperationByte) {
        if (stream.Failed())
            return false;
        gOperation = new Operation;
        gOperation->UseHost(&controller);
        gOperation->Load(stream);
        if (stream.Failed())
            return false;
        gOperation->SetTitle(title);
    }
    passwordBytes[0] = stream.ReadByte();
    if (stream.ReadByte() != 0) {
        if (stream.Failed() || gBattle == nullptr)
            return false;
        gBattle->ReadEvents(stream);
    }
    return !stream.Failed();
}

// False when the zero bytes are cut short or one of them is set.
bool ReadZeros(FileStream& stream, int32_t count)
{
    uint8_t bytes[256];
    bool zeros = true;
    for (int32_t left = count; left > 0 && !stream.Failed();) {
        int32_t n = left < 256 ? left : 256;
        stream.ReadBytes(bytes, static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            zeros = zeros && bytes[i] == 0;
        left -= n;
    }
    return zeros && !stream.Failed();
}

// What SaveGame writes in the header, compared with the game just read.
// battleRead: the file carried the battle. An operation without one sets up
// its next battle as it is read, which takes units from it.
bool HeaderDescribesGame(const GameFileHeader& header, const BodyStart& start, bool battleRead)
{
    // A scenario is written by the editor: no players chosen, or a
    // tournament save's two.
    bool fromEditor = start.playerMode == 0 || (start.playerMode == kTournamentPlayerMode && start.turnHalf == 0);
    if ((!header.inProgress && !fromEditor) || start.version != header.version)
        return false;
    BattleData* data = FileData();
    if (data == nullptr)
        return header.turns == 0 && header.unitCount == 0 && header.forceCodes[0] == 0 && header.forceCodes[1] == 0;
    int32_t turns = header.inProgress ? data->LastTurn() - data->CurrentTurn() + 1 : data->LastTurn();
    if (header.turns != turns)
        return false;
    if (gOperation != nullptr && !battleRead)
        return true;
    return header.unitCount == CountUnits(*data) && header.forceCodes[0] == data->DominantForceCode(0) &&
           header.forceCodes[1] == data->DominantForceCode(1);
}

// The box that says why a file is refused: one of another family or of a
// newer version says so; any other fault is a damaged file.
int32_t RefusalBox(GameFileCheck check)
{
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

}  // namespace

void GameController::SaveGame(FileStream& stream)
{
    fileVersion = kGameFileVersion;
    bool editor = gScenarioEditor != nullptr;
    bool tournament = editor && gScenarioEditor->MakesTournamentSave();
    bool mail = stream.Mode() == kFileModeWriteMail;
    BattleData* data = FileData();

    GameFileHeader header;
    header.inProgress = !editor;
    if (data != nullptr) {
        header.turns = editor ? data->LastTurn() : data->LastTurn() - data->CurrentTurn() + 1;
        header.unitCount = CountUnits(*data);
        header.forceCodes[0] = data->DominantForceCode(0);
        header.forceCodes[1] = data->DominantForceCode(1);
        PString255 text;
        data->GetTitle(text);
        header.title = text;
    }
    WriteGameFileHeader(stream, header);

    stream.WriteByte(static_cast<uint8_t>(editor ? (tournament ? kTournamentPlayerMode : 0) : playerMode));
    uint8_t side = static_cast<uint8_t>(localSide);
    uint8_t turnHalf = 0;
    if (tournament) {
        turnHalf = 0;
    } else if (linkType == kLinkMail && mail) {
        // The file opens for the player who receives it.
        if (localSide == 0 || localSide == 1)
            side = static_cast<uint8_t>(1 - localSide);
        turnHalf = secondHalf ? 1 : 0;
    } else if (linkType == kLinkMail) {
        turnHalf = secondHalf ? 0 : 1;
    } else {
        if (editor)
            side = kNoSide;
        if (linkType == kLinkNetwork)
            turnHalf = 1;
        else if (playerMode >= 2 && linkType == kLinkSameMachine && gBattle != nullptr && !gBattle->IsInSetupPhase())
            turnHalf = 1;
    }
    stream.WriteByte(side);
    stream.WriteByte(turnHalf);
    stream.WriteByte(gOperation != nullptr ? kOperationByte : 0);
    sidePasswords[0].WriteContents(stream);
    sidePasswords[1].WriteContents(stream);
    scenarioName.WriteContents(stream);
    bool memory = gBattle != nullptr && gBattle->HasAiMemory();
    stream.WriteByte(memory ? 1 : 0);
    if (memory)
        gBattle->WriteAiMemory(stream);
    stream.WriteShort(turnSeed);
    stream.WriteShort(static_cast<int16_t>(orderTimeLimit / GameController::kMillisecondsPerMinute));
    for (int index = 0; index < kBriefingCount; ++index) {
        std::vector<uint8_t> text;
        bool present = data != nullptr && data->GetBriefing(index, text);
        stream.WriteByte(present ? 1 : 0);
        if (present) {
            stream.WriteLong(static_cast<int32_t>(text.size()));
            stream.WriteBytes(text.data(), text.size());
        }
    }
    stream.WriteByte(kGameFileVersion);
    stream.WriteByte(kExtensionBlockLength);
    stream.WriteByte(resumedFromNetAutosave ? 1 : 0);
    stream.WriteByte(static_cast<uint8_t>(linkType));
    stream.WriteZeros(kExtensionReservedBytes);

    // A turn sent by e-mail carries the events of the action phase, to be
    // played back on the map as it was when the turn began.
    bool events = mail && !editor && gBattle != nullptr && gBattle->RecordedEventCount() > 0 &&
                  !BothAgreedCeaseFire() && gBattle->HasEventOtherThanSound();
    stream.WriteByte(gBattle != nullptr ? 1 : 0);
    if (gBattle != nullptr) {
        if (mail)
            stream.WriteZeros(kMailBattleGap);
        if (events)
            gBattle->WriteSnapshotNext();
        gBattle->Write(stream);
    }
    stream.WriteByte(!editor && passwordSet[1] ? 1 : 0);
    if (gOperation != nullptr)
        gOperation->Write(stream);
    stream.WriteByte(!editor && passwordSet[0] ? 1 : 0);
    stream.WriteByte(events ? 1 : 0);
    if (events)
        gBattle->WriteEvents(stream);
}

bool GameController::LoadGame(FileStream& stream, GameFileHeader* header)
{
    GameFileHeader read;
    GameFileCheck check = ReadGameFileHeader(stream, read);
    lastLoadCheck = check;
    if (header != nullptr) {
        if (check != GameFileCheck::kAccepted)
            return false;
        *header = read;
        return true;
    }
    if (check != GameFileCheck::kAccepted) {
        Refuse(*this, RefusalBox(check));
        return false;
    }
    if (!ReadZeros(stream, kGameFileReservedBytes)) {
        lastLoadCheck = GameFileCheck::kReservedBytesSet;
        Refuse(*this, RefusalBox(lastLoadCheck));
        return false;
    }
    BodyStart start;
    if (stream.Failed() || !ReadBodyStart(stream, start)) {
        lastLoadCheck = GameFileCheck::kBodyDamaged;
        Refuse(*this, RefusalBox(lastLoadCheck));
        return false;
    }
    bool mail = stream.Mode() == kFileModeReadMail;
    if (mail && start.version < kGameFileVersion) {
        ShowMessageBox(kMessageBoxOldMailFile);
        return false;
    }

    // From here on the file replaces the game.
    LoadedFields before(*this);
    DeleteAndNull(gBattle);
    DeleteAndNull(gOperation);
    playerMode = start.playerMode;
    localSide = start.side;
    secondHalf = start.turnHalf == 0;
    fileCarriesOperation = start.operation;
    sidePasswords[0] = start.passwords[0];
    sidePasswords[1] = start.passwords[1];
    scenarioName = start.scenarioName;
    if (!isHost || gChosenScenario != 0)
        turnSeed = start.seed;
    orderTimeLimit = start.timeLimitMinutes * GameController::kMillisecondsPerMinute;
    fileVersion = start.version;
    if (mail)
        mailCheckValue = stream.MailChecksum();
    resumedFromNetAutosave = start.resumedFromNetAutosave != 0;
    if (!start.hasExtension)
        linkType = kLinkSameMachine;
    savedLinkType = start.linkType <= kLinkNetwork ? static_cast<int32_t>(start.linkType) : 0;

    PString127 title(read.title);
    if (gScenarioEditor == nullptr)
        title = scenarioName;
    uint8_t passwordBytes[2] = {0, 0};
    bool battleRead = false;
    bool partsRead = ReadGameParts(*this, stream, start, start.memory, title, mail, passwordBytes, battleRead);
    if (!partsRead)
        lastLoadCheck = GameFileCheck::kBodyDamaged;
    // A game file ends with its game: bytes after it are none of the game's,
    // and a file that carries them was damaged or made by someone else.
    else if (stream.Position() != stream.Size())
        lastLoadCheck = GameFileCheck::kBytesAfterEnd;
    // The list shows a file as its header says: a header that does not
    // describe the game after it was not written with it.
    else if (!HeaderDescribesGame(read, start, battleRead))
        lastLoadCheck = GameFileCheck::kHeaderAgainstBody;
    if (lastLoadCheck != GameFileCheck::kAccepted) {
        DeleteAndNull(gOperation);
        DeleteAndNull(gBattle);
        before.PutBack(*this);
        Refuse(*this, RefusalBox(lastLoadCheck));
        return false;
    }
    // Another game: no file is its own save yet.
    ownSavePath_.AssignView({});
    ownSaveDigest_.clear();
    loadedInProgress_ = read.inProgress;
    bool played = gBattle != nullptr && (!gBattle->IsInSetupPhase() || gBattle->CurrentTurn() > 1);
    passwordSet[0] = played || passwordBytes[0] != 0;
    passwordSet[1] = played || passwordBytes[1] != 0;
    if (BattleData* data = FileData()) {
        for (int index = 0; index < kBriefingCount; ++index) {
            const Briefing& briefing = start.briefings[index];
            data->SetBriefing(index, briefing.present ? &briefing.text : nullptr);
        }
    }
    if (fileVersion < kFirstVersionWithoutUpgrade) {
        if (gOperation != nullptr)
            gOperation->UpgradeOldUnits();
        if (gBattle != nullptr)
            gBattle->UpgradeOldUnits();
    }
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
    SaveGame(*file);
    file->Rewind();
    CloseEditor(true);
    if (gApplication != nullptr)
        gApplication->BlankScreen(true);
    if (screens_ != nullptr) {
        screens_->ForgetFrontEnd();
        screens_->ForgetScreenRoot();
    }
    uint32_t boxesBefore = messageBoxesShown;
    bool loaded = LoadGame(*file, nullptr);
    file->Close();
    delete file;
    if (!loaded) {
        ReturnToMainMenuAfterRefusal(boxesBefore);
        return;
    }
    title.LoadResourceString(kStringQuickBattle);
    scenarioName.LoadResourceString(kStringQuickBattle);
    if (screens_ != nullptr)
        screens_->ShowPlayersScreen();
}
