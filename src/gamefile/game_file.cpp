/*
 * Writes a whole game to a stream and reads it back: a header that sums the game up, then session
 * settings, AI memory, briefings, battle, operation and recorded events. Reading has two stages.
 * The start of the body goes into a local BodyStart first; only when that is accepted are the old
 * battle and operation deleted and new ones built from the rest. The result is then compared with
 * the header, using the same counts and turn formula the writer used. Writer and reader must keep
 * the same field order, since little in the body marks where a field begins.
 */
#include "gamefile/game_file.h"

#include <string>
#include <vector>

#include "ai/ai_group.h"
#include "battle/battle.h"
#include "battle/battle_codes.h"
#include "battle/operation.h"
#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "game/game_options.h"
#include "game/game_session.h"

namespace {

constexpr int kBriefingCount = 3;
constexpr int32_t kMillisecondsPerMinute = 60000;
constexpr uint8_t kOperationByte = 2;
constexpr uint8_t kNoSide = 2;
constexpr uint8_t kTournamentPlayerMode = 2;
constexpr uint8_t kHighestPlayerMode = 2;
// Counts the two bytes in use and the reserved ones, 2 + 253 = 255. The reader takes this byte
// only as a zero or nonzero flag and then skips a fixed 253 bytes.
constexpr uint8_t kExtensionBlockLength = 255;
constexpr int32_t kExtensionReservedBytes = 253;
// Files before this version stored the old form of a unit field.
constexpr uint8_t kFirstVersionWithoutUpgrade = 3;
// E-mail files before this version keep no gap before the battle.
constexpr uint8_t kFirstVersionWithMailGap = 3;

// The battle data a file describes in its header and carries the briefings
// of: the operation when there is one.
BattleData* FileData(const GameParts& parts)
{
    if (parts.operation != nullptr)
        return parts.operation;
    return parts.battle;
}

// A cease-fire both sides agreed: the e-mail file carries no events to play.
bool BothAgreedCeaseFire(Battle* battle)
{
    return battle != nullptr && battle->EndState(0) == kEndStateCeaseFire && battle->EndState(1) == kEndStateCeaseFire;
}

// Adds the units on the unit list to those waiting in both sides' reinforcement groups; a null
// list adds nothing. The writer stores this number and HeaderDescribesGame recomputes it, so a
// change in what is counted makes files already saved fail that comparison.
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
    // Works in reverse of secondHalf: 0 loads as true, anything else as false.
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

    // Not copyable, because the destructor deletes the memory lists and a second copy would delete
    // them again.
    BodyStart() = default;
    BodyStart(const BodyStart&) = delete;
    BodyStart& operator=(const BodyStart&) = delete;
    // Frees the lists still held in memory, which covers the returns between reading them and
    // building the battle.
    ~BodyStart() { FreeAiMemory(memory); }
};

// Reads a presence byte, then a length and that many bytes. Returns true for an absent briefing
// and false only when the stream has failed or the length is refused.
bool ReadBriefing(FileStream& stream, Briefing& briefing)
{
    briefing.present = stream.ReadByte() != 0;
    if (!briefing.present || stream.Failed())
        return !stream.Failed();
    int32_t length = stream.ReadLong();
    // The length is checked against the limit and the bytes left before the buffer is resized, so
    // a damaged length cannot ask for a huge allocation.
    if (stream.Failed() || length < 0 || length > kMaxBriefingLength || !stream.CanRead(static_cast<uint64_t>(length))) {
        stream.Fail();
        return false;
    }
    briefing.text.resize(static_cast<size_t>(length));
    stream.ReadBytes(briefing.text.data(), briefing.text.size());
    return !stream.Failed();
}

// Reads the fields in the order WriteGameFile stores them and touches nothing but start. A false
// return does not always mean a failed stream: a value out of range also gives false.
bool ReadBodyStart(FileStream& stream, BodyStart& start)
{
    start.playerMode = stream.ReadByte();
    start.side = stream.ReadByte();
    start.turnHalf = stream.ReadByte();
    start.operation = stream.ReadByte();
    start.passwords[0].ReadContents(stream);
    start.passwords[1].ReadContents(stream);
    start.scenarioName.ReadContents(stream);
    // Player modes 0 to 2 and sides 0 to 2 pass. The turn half and operation bytes are not limited
    // here; only kOperationByte later makes an operation be read.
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
    // The version stands after the briefings, so everything before it has to keep one layout in
    // all versions. HeaderDescribesGame later requires it to equal the header's version.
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

// The session's fields and the file's that a load sets, to be put back when
// the body turns out damaged.
struct LoadedFields {
    // Has to be constructed before the load assigns its first field. The title and the uncertainty
    // option are kept too, although ReadGameFile does not assign them itself. A new field that
    // needs restoring must be added both here and in PutBack.
    LoadedFields(const GameSession& s, const GameFileFields& f)
        : playerMode(s.playerMode), localSide(s.localSide), secondHalf(s.secondHalf),
          fileCarriesOperation(f.fileCarriesOperation), scenarioName(s.scenarioName), title(s.title),
          turnSeed(s.turnSeed), orderTimeLimit(s.orderTimeLimit), fileVersion(s.fileVersion),
          mailCheckValue(f.mailCheckValue), resumedFromNetAutosave(s.resumedFromNetAutosave), linkType(s.linkType),
          uncertainty(s.options[kOptionUncertainty])
    {
        for (int side = 0; side < 2; ++side) {
            sidePasswords[side] = s.sidePasswords[side];
            passwordSet[side] = f.passwordSet[side];
        }
    }

    void PutBack(GameSession& s, GameFileFields& f) const
    {
        s.playerMode = playerMode;
        s.localSide = localSide;
        s.secondHalf = secondHalf;
        f.fileCarriesOperation = fileCarriesOperation;
        s.scenarioName = scenarioName;
        s.title = title;
        s.turnSeed = turnSeed;
        s.orderTimeLimit = orderTimeLimit;
        s.fileVersion = fileVersion;
        f.mailCheckValue = mailCheckValue;
        s.resumedFromNetAutosave = resumedFromNetAutosave;
        s.linkType = linkType;
        s.options[kOptionUncertainty] = uncertainty;
        for (int side = 0; side < 2; ++side) {
            s.sidePasswords[side] = sidePasswords[side];
            f.passwordSet[side] = passwordSet[side];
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
bool ReadGameParts(GameParts& parts, const GameFileLoad& load, FileStream& stream, const BodyStart& start,
                   AiMemoryLists& memory, const PString& title, bool mail, uint8_t passwordBytes[2], bool& battleRead)
{
    // Tells HeaderDescribesGame whether the file itself held a battle; a non-null parts.battle
    // does not prove that, as reading an operation can set one up.
    battleRead = false;
    if (stream.ReadByte() != 0) {
        battleRead = true;
        if (mail && start.version >= kFirstVersionWithMailGap)
            stream.Skip(kMailBattleGap);
        if (stream.Failed())
            return false;
        // Stored in parts before it is loaded, so that after a failure halfway ReadGameFile finds
        // it there and deletes it.
        parts.battle = new Battle(load.battleHost);
        parts.battle->LoadOrCreate(&stream, &memory);
        if (stream.Failed())
            return false;
        parts.battle->SetTitle(title);
    }
    // Side 1's password byte lies between the battle and the operation, side 0's after the
    // operation. They are only collected here, because ReadGameFile may override them for a battle
    // already under way.
    passwordBytes[1] = stream.ReadByte();
    if (start.operation == kOperationByte) {
        if (stream.Failed())
            return false;
        parts.operation = new Operation;
        parts.operation->UseHost(load.operationHost);
        parts.operation->Load(stream);
        if (stream.Failed())
            return false;
        parts.operation->SetTitle(title);
    }
    passwordBytes[0] = stream.ReadByte();
    // Events are read into a battle, so a file that announces them when there is none is refused.
    if (stream.ReadByte() != 0) {
        if (stream.Failed() || parts.battle == nullptr)
            return false;
        parts.battle->ReadEvents(stream);
    }
    return !stream.Failed();
}

// False when the zero bytes are cut short or one of them is set.
bool ReadZeros(FileStream& stream, int32_t count)
{
    // Works through the count in pieces of at most 256 bytes: 600 would be read as 256, 256 and
    // 88. A set byte does not stop the reading; a failed stream does, and the result is then false
    // whatever the buffer holds.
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
bool HeaderDescribesGame(const GameParts& parts, const GameFileHeader& header, const BodyStart& start, bool battleRead)
{
    // A scenario is written by the editor: no players chosen, or a
    // tournament save's two.
    bool fromEditor = start.playerMode == 0 || (start.playerMode == kTournamentPlayerMode && start.turnHalf == 0);
    // A header not in progress claims a scenario, so the body must hold what the editor writes:
    // mode 0, or mode 2 with turn half 0. The reverse is not tested for a game in progress.
    if ((!header.inProgress && !fromEditor) || start.version != header.version)
        return false;
    BattleData* data = FileData(parts);
    // With neither battle nor operation the writer fills in none of these header fields, so they
    // have to be zero.
    if (data == nullptr)
        return header.turns == 0 && header.unitCount == 0 && header.forceCodes[0] == 0 && header.forceCodes[1] == 0;
    // A game in progress stores the turns left, the current one included: last turn 10 and current
    // turn 4 give 10 - 4 + 1 = 7. A scenario stores the last turn, 10.
    int32_t turns = header.inProgress ? data->LastTurn() - data->CurrentTurn() + 1 : data->LastTurn();
    if (header.turns != turns)
        return false;
    // The turns have been compared by now; only the unit count and force codes are passed over.
    if (parts.operation != nullptr && !battleRead)
        return true;
    return header.unitCount == CountUnits(*data) && header.forceCodes[0] == data->DominantForceCode(0) &&
           header.forceCodes[1] == data->DominantForceCode(1);
}

}  // namespace

void WriteGameFile(FileStream& stream, GameSession& session, const GameFileFields& fields, GameParts parts,
                   const GameFileAuthor& author)
{
    // Saving also changes the session: a game loaded from an older file counts as a current one
    // from here on, matching the version byte written below.
    session.fileVersion = kGameFileVersion;
    const bool editor = author.editor;
    const bool tournament = editor && author.tournament;
    Battle* const battle = parts.battle;
    Operation* const operation = parts.operation;
    // The stream's mode makes a file an e-mail file, not the session's link type; an e-mail game
    // can also be saved to an ordinary file, and the two cases store side and turn half
    // differently.
    bool mail = stream.Mode() == kFileModeWriteMail;
    BattleData* data = FileData(parts);

    GameFileHeader header;
    header.inProgress = !editor;
    if (data != nullptr) {
        // Has to stay the same calculation as in HeaderDescribesGame, or the files written here
        // are refused on loading.
        header.turns = editor ? data->LastTurn() : data->LastTurn() - data->CurrentTurn() + 1;
        header.unitCount = CountUnits(*data);
        header.forceCodes[0] = data->DominantForceCode(0);
        header.forceCodes[1] = data->DominantForceCode(1);
        PString255 text;
        data->GetTitle(text);
        header.title = text;
    }
    WriteGameFileHeader(stream, header);

    stream.WriteByte(static_cast<uint8_t>(editor ? (tournament ? kTournamentPlayerMode : 0) : session.playerMode));
    uint8_t side = static_cast<uint8_t>(session.localSide);
    uint8_t turnHalf = 0;
    if (tournament) {
        turnHalf = 0;
    } else if (session.linkType == kLinkMail && mail) {
        // The file opens for the player who receives it.
        if (session.localSide == 0 || session.localSide == 1)
            side = static_cast<uint8_t>(1 - session.localSide);
        // The receiver gets the opposite half: secondHalf true is written as 1, which ReadGameFile
        // loads as false. The side is swapped likewise, 0 to 1 and 1 to 0, while a local side of 2
        // stays 2.
        turnHalf = session.secondHalf ? 1 : 0;
    } else if (session.linkType == kLinkMail) {
        // An ordinary save of an e-mail game keeps both side and half: secondHalf true is written
        // as 0 and loads as true again.
        turnHalf = session.secondHalf ? 0 : 1;
    } else {
        if (editor)
            side = kNoSide;
        // A network game, or a same-machine game of mode 2 and up whose battle is past setup,
        // loads with secondHalf false. The others in this branch keep 0 and load with it true.
        if (session.linkType == kLinkNetwork)
            turnHalf = 1;
        else if (session.playerMode >= 2 && session.linkType == kLinkSameMachine && battle != nullptr &&
                 !battle->IsInSetupPhase())
            turnHalf = 1;
    }
    stream.WriteByte(side);
    stream.WriteByte(turnHalf);
    stream.WriteByte(operation != nullptr ? kOperationByte : 0);
    session.sidePasswords[0].WriteContents(stream);
    session.sidePasswords[1].WriteContents(stream);
    session.scenarioName.WriteContents(stream);
    // The memory goes ahead of the battle because the reader hands the finished lists to
    // LoadOrCreate when it builds the battle.
    bool memory = battle != nullptr && battle->HasAiMemory();
    stream.WriteByte(memory ? 1 : 0);
    if (memory)
        battle->WriteAiMemory(stream);
    stream.WriteShort(session.turnSeed);
    // Whole minutes only: a limit of 90000 ms is stored as 1 and comes back as 60000 ms.
    stream.WriteShort(static_cast<int16_t>(session.orderTimeLimit / kMillisecondsPerMinute));
    for (int index = 0; index < kBriefingCount; ++index) {
        std::vector<uint8_t> text;
        // Without battle or operation three zero bytes are written, as the reader expects three
        // presence bytes in each file.
        bool present = data != nullptr && data->GetBriefing(index, text);
        stream.WriteByte(present ? 1 : 0);
        if (present) {
            stream.WriteLong(static_cast<int32_t>(text.size()));
            stream.WriteBytes(text.data(), text.size());
        }
    }
    stream.WriteByte(kGameFileVersion);
    stream.WriteByte(kExtensionBlockLength);
    stream.WriteByte(session.resumedFromNetAutosave ? 1 : 0);
    stream.WriteByte(static_cast<uint8_t>(session.linkType));
    stream.WriteZeros(kExtensionReservedBytes);

    // A turn sent by e-mail carries the events of the action phase, to be
    // played back on the map as it was when the turn began.
    bool events = mail && !editor && battle != nullptr && battle->RecordedEventCount() > 0 &&
                  !BothAgreedCeaseFire(battle) && battle->HasEventOtherThanSound();
    stream.WriteByte(battle != nullptr ? 1 : 0);
    if (battle != nullptr) {
        if (mail)
            stream.WriteZeros(kMailBattleGap);
        // Must come before Write, which it affects, and under the same condition as the events,
        // since they are played back from that snapshot.
        if (events)
            battle->WriteSnapshotNext();
        battle->Write(stream);
    }
    // A file from the editor stores 0 for both sides, whatever the fields say.
    stream.WriteByte(!editor && fields.passwordSet[1] ? 1 : 0);
    if (operation != nullptr)
        operation->Write(stream);
    stream.WriteByte(!editor && fields.passwordSet[0] ? 1 : 0);
    stream.WriteByte(events ? 1 : 0);
    if (events)
        battle->WriteEvents(stream);
}

bool ReadGameFile(FileStream& stream, GameSession& session, GameFileFields& fields, GameParts parts,
                  GameFileLoad& load)
{
    load.oldMailFile = false;
    GameFileHeader read;
    load.check = ReadGameFileHeader(stream, read);
    if (load.check != GameFileCheck::kAccepted)
        return false;
    // A file that ends within these bytes gets the same result as one with a byte set.
    if (!ReadZeros(stream, kGameFileReservedBytes)) {
        load.check = GameFileCheck::kReservedBytesSet;
        return false;
    }
    BodyStart start;
    if (stream.Failed() || !ReadBodyStart(stream, start)) {
        load.check = GameFileCheck::kBodyDamaged;
        return false;
    }
    bool mail = stream.Mode() == kFileModeReadMail;
    // Newer versions were refused in ReadBodyStart, so an e-mail file passes only with exactly the
    // current version. The game is still untouched here.
    if (mail && start.version < kGameFileVersion) {
        load.oldMailFile = true;
        return false;
    }

    // From here on the file replaces the game.
    LoadedFields before(session, fields);
    DeleteAndNull(parts.battle);
    DeleteAndNull(parts.operation);
    session.playerMode = start.playerMode;
    session.localSide = start.side;
    session.secondHalf = start.turnHalf == 0;
    fields.fileCarriesOperation = start.operation;
    session.sidePasswords[0] = start.passwords[0];
    session.sidePasswords[1] = start.passwords[1];
    session.scenarioName = start.scenarioName;
    // When the caller does not take the file's seed, the session keeps the one it had.
    if (load.takeSeed)
        session.turnSeed = start.seed;
    session.orderTimeLimit = start.timeLimitMinutes * kMillisecondsPerMinute;
    session.fileVersion = start.version;
    if (mail)
        fields.mailCheckValue = stream.MailChecksum();
    session.resumedFromNetAutosave = start.resumedFromNetAutosave != 0;
    // The saved link type goes to savedLinkType, not to the session. Only a file without the
    // extension block resets the session's link type.
    if (!start.hasExtension)
        session.linkType = kLinkSameMachine;
    // A link byte above kLinkNetwork becomes 0 instead of being passed on as an unknown type.
    fields.savedLinkType = start.linkType <= kLinkNetwork ? static_cast<int32_t>(start.linkType) : 0;

    PString127 title(read.title);
    if (!load.titleFromHeader)
        title = session.scenarioName;
    uint8_t passwordBytes[2] = {0, 0};
    bool battleRead = false;
    bool partsRead = ReadGameParts(parts, load, stream, start, start.memory, title, mail, passwordBytes, battleRead);
    // The first check that fails sets the reason. The order matters: HeaderDescribesGame asks the
    // battle and operation for their turns and units, which are complete only after a successful
    // read.
    if (!partsRead)
        load.check = GameFileCheck::kBodyDamaged;
    // A game file ends with its game: bytes after it are none of the game's,
    // and a file that carries them was damaged or made by someone else.
    else if (stream.Position() != stream.Size())
        load.check = GameFileCheck::kBytesAfterEnd;
    // The list shows a file as its header says: a header that does not
    // describe the game after it was not written with it.
    else if (!HeaderDescribesGame(parts, read, start, battleRead))
        load.check = GameFileCheck::kHeaderAgainstBody;
    // Deletes whatever was built and restores the saved fields. The earlier battle and operation
    // were deleted before reading, so the caller ends up with neither.
    if (load.check != GameFileCheck::kAccepted) {
        DeleteAndNull(parts.operation);
        DeleteAndNull(parts.battle);
        before.PutBack(session, fields);
        return false;
    }
    fields.inProgress = read.inProgress;
    Battle* battle = parts.battle;
    // Past setup, or from turn 2 on, both sides count as having set a password whatever the file's
    // bytes say. In the setup phase of turn 1 the bytes decide.
    bool played = battle != nullptr && (!battle->IsInSetupPhase() || battle->CurrentTurn() > 1);
    fields.passwordSet[0] = played || passwordBytes[0] != 0;
    fields.passwordSet[1] = played || passwordBytes[1] != 0;
    // The briefings go to the operation when there is one, the same object the writer took them
    // from. A present briefing of length 0 is passed as an empty text, an absent one as null.
    if (BattleData* data = FileData(parts)) {
        for (int index = 0; index < kBriefingCount; ++index) {
            const Briefing& briefing = start.briefings[index];
            data->SetBriefing(index, briefing.present ? &briefing.text : nullptr);
        }
    }
    // Applies to versions 0 to 2. It runs after the header comparison, which therefore sees the
    // units as the file stored them.
    if (session.fileVersion < kFirstVersionWithoutUpgrade) {
        if (parts.operation != nullptr)
            parts.operation->UpgradeOldUnits();
        if (parts.battle != nullptr)
            parts.battle->UpgradeOldUnits();
    }
    return true;
}
