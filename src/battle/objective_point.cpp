#include "battle/objective_point.h"

#include "foundation/file_stream.h"
#include "foundation/random.h"

ObjectivePoint::ObjectivePoint()
{
    x = RandomFloat(100.0f) + 50.0f;
    y = RandomFloat(100.0f) + 50.0f;
}

void ObjectivePoint::Read(FileStream& stream)
{
    x = stream.ReadFloat();
    y = stream.ReadFloat();
    kind = static_cast<int8_t>(stream.ReadByte());
    contested = stream.ReadByte() != 0;
    holder = static_cast<int8_t>(stream.ReadByte());
    dynamic = stream.ReadByte() != 0;
    active = stream.ReadByte() != 0;
}

void ObjectivePoint::Write(FileStream& stream)
{
    stream.WriteFloat(x);
    stream.WriteFloat(y);
    stream.WriteByte(static_cast<uint8_t>(kind));
    stream.WriteByte(contested ? 1 : 0);
    stream.WriteByte(static_cast<uint8_t>(holder));
    stream.WriteByte(dynamic ? 1 : 0);
    stream.WriteByte(active ? 1 : 0);
}
