#include "game/game_file_header.h"

#include "foundation/file_stream.h"

GameFileCheck ReadGameFileHeader(FileStream& stream, GameFileHeader& header)
{
    header.family = stream.ReadByte();
    if (stream.Failed())
        return GameFileCheck::kDamaged;
    if (header.family > kGameFileFamily)
        return GameFileCheck::kOtherFamily;
    header.version = stream.ReadByte();
    if (stream.Failed())
        return GameFileCheck::kDamaged;
    if (header.version > kGameFileVersion)
        return GameFileCheck::kNewerVersion;
    header.inProgress = stream.ReadByte() != 0;
    header.turns = stream.ReadLong();
    header.unitCount = stream.ReadLong();
    header.forceCodes[0] = stream.ReadShort();
    header.forceCodes[1] = stream.ReadShort();
    header.title.ReadContents(stream);
    return stream.Failed() ? GameFileCheck::kDamaged : GameFileCheck::kAccepted;
}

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
