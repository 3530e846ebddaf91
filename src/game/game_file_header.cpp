/*
 * Reads and writes the plain header at the start of a game file and turns each check result into a
 * short text. The reader tests family and version before going on, then reads the remaining
 * fields, and judges their values only once it knows the stream did not fail. It fills the
 * caller's header as it goes, so a refused file can leave it partly filled.
 */
#include "game/game_file_header.h"

#include "foundation/file_stream.h"

GameFileCheck ReadGameFileHeader(FileStream& stream, GameFileHeader& header)
{
    header.family = stream.ReadByte();
    if (stream.Failed())
        return GameFileCheck::kDamaged;
    // Every game file has our family byte: a lower one is no file of ours either.
    if (header.family != kGameFileFamily)
        return GameFileCheck::kOtherFamily;
    header.version = stream.ReadByte();
    if (stream.Failed())
        return GameFileCheck::kDamaged;
    // Returns before the later fields are read; they keep whatever the caller's header held.
    if (header.version > kGameFileVersion)
        return GameFileCheck::kNewerVersion;
    // The raw byte is kept because the bool would hide a value such as 2, which is refused below.
    uint8_t inProgress = stream.ReadByte();
    header.inProgress = inProgress != 0;
    header.turns = stream.ReadLong();
    header.unitCount = stream.ReadLong();
    header.forceCodes[0] = stream.ReadShort();
    header.forceCodes[1] = stream.ReadShort();
    header.title.ReadContents(stream);
    // One check covers all the reads since the version byte, and it comes before the range checks
    // so that a short file is reported as damaged, not as impossible.
    if (stream.Failed())
        return GameFileCheck::kDamaged;
    // The list shows the file by these: what no game writes is a lie.
    if (inProgress > 1 || header.version < kOldestGameFileVersion)
        return GameFileCheck::kImpossibleFields;
    // Codes 0 to 18 pass.
    for (int32_t code : header.forceCodes) {
        if (code < 0 || code >= kHeaderForceCodes)
            return GameFileCheck::kImpossibleFields;
    }
    // Turns may run from -256 to 256, and units from 0 to 46 x 9999 = 459,954.
    if (header.turns < -kMostHeaderTurns || header.turns > kMostHeaderTurns || header.unitCount < 0 ||
        header.unitCount > kMostHeaderUnits)
        return GameFileCheck::kImpossibleCounts;
    return GameFileCheck::kAccepted;
}

const char* GameFileCheckText(GameFileCheck check)
{
    switch (check) {
    case GameFileCheck::kAccepted:
        return "accepted";
    case GameFileCheck::kOtherFamily:
        return "not a game file of ours";
    case GameFileCheck::kNewerVersion:
        return "written by a newer version";
    case GameFileCheck::kDamaged:
        return "header cut short";
    case GameFileCheck::kImpossibleCounts:
        return "turn or unit count in the header that no game has";
    case GameFileCheck::kBodyDamaged:
        return "the game after the header is damaged";
    case GameFileCheck::kBytesAfterEnd:
        return "bytes after the end of the game";
    case GameFileCheck::kReservedBytesSet:
        return "bytes set after the header where only zeros are written";
    case GameFileCheck::kHeaderAgainstBody:
        return "header fields that the game in the file does not have";
    case GameFileCheck::kImpossibleFields:
        return "in-progress byte, version or force code in the header that no game has";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

// The field order must match ReadGameFileHeader. Nothing is range-checked here, and the reader
// stops before the zeros written last.
void WriteGameFileHeader(FileStream& stream, const GameFileHeader& header)
{
    stream.WriteByte(header.family);
    stream.WriteByte(header.version);
    stream.WriteByte(header.inProgress ? 1 : 0);
    stream.WriteLong(header.turns);
    stream.WriteLong(header.unitCount);
    stream.WriteShort(static_cast<int16_t>(header.forceCodes[0]));
    stream.WriteShort(static_cast<int16_t>(header.forceCodes[1]));
    header.title.WriteContents(stream);
    stream.WriteZeros(kGameFileReservedBytes);
}
