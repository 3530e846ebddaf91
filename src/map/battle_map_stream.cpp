// The map section of the game files: what the editor painted and what a
// battle changes. Everything else is derived again when the map is loaded.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/file_stream.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "map/ground_object.h"
#include "map/map_label.h"
#include "map/smoke_source.h"

namespace {

// A contested cell is stored in a nibble no zone value uses, so that it
// reads back as contested; the other values keep their low 4 bits.
constexpr uint8_t kContestedNibble = 0xF;

// An ordinary zone of 0 to 14 is stored as itself. ZoneOfNibble turns 15 back into the contested
// value, so no other zone may ever use 15.
uint8_t ZoneNibble(uint8_t zone)
{
    return zone == kSetupZoneContested ? kContestedNibble : static_cast<uint8_t>(zone & 0xF);
}

uint8_t ZoneOfNibble(uint8_t nibble)
{
    return nibble == kContestedNibble ? kSetupZoneContested : nibble;
}

void WriteListHeader(FileStream& stream, int32_t count)
{
    stream.WriteByte(1);  // the map's lists own their elements
    stream.WriteLong(count);
}

// The owns flag is not taken from the file: the map's lists always own what
// they hold.
int32_t ReadListHeader(FileStream& stream, size_t bytesEach)
{
    stream.ReadByte();
    return stream.ReadCount(bytesEach);
}

// Appends to out and leaves there whatever was read before a failure, so a caller that gets false
// must drop the whole vector. T needs a default constructor, a Read and public x and y.
template <class T>
bool ReadObjects(FileStream& stream, size_t bytesEach, std::vector<std::unique_ptr<T>>& out)
{
    const int32_t count = ReadListHeader(stream, bytesEach);
    for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
        auto object = std::make_unique<T>();
        object->Read(stream);
        // Positions are stored as raw floats, so damaged bytes can form a NaN or an infinity,
        // which no later range comparison would handle sensibly.
        if (!std::isfinite(object->x) || !std::isfinite(object->y))
            return false;
        out.push_back(std::move(object));
    }
    return !stream.Failed();
}

// The least one record takes in the stream, handed to ReadCount with each list. They must follow
// the Write methods below: a ground object is 1 flag byte, two 4-byte floats and three 2-byte
// fixed values, 15 in all. A label is two longs and a length byte, its text coming on top.
constexpr size_t kFeatureRecordBytes = 8;
constexpr size_t kGroundObjectBytes = 15;
constexpr size_t kSmokeSourceBytes = 20;
constexpr size_t kLabelBytes = 9;

}  // namespace

// Takes the fields in exactly the order BattleMap::Write puts them, so a change to one needs the
// same change in the other. Needs a fresh MapPaint, since the feature, object and label lists are
// appended to and not cleared. After false the contents are partial and must be discarded.
bool MapPaint::Read(FileStream& stream)
{
    width = stream.ReadShort();
    height = stream.ReadShort();
    if (stream.Failed() || width < 1 || height < 1 || width > kMaxCells || height > kMaxCells)
        return false;
    for (int side = 1; side >= 0; --side) {
        MapCamera& camera = cameras[side];
        camera.x = stream.ReadFixed(3.0f);
        camera.y = stream.ReadFixed(3.0f);
        camera.heading = stream.ReadFixed(50.0f);
        // The byte is sign-extended; the unset value 99 fits and comes back unchanged.
        camera.heightStep = static_cast<int8_t>(stream.ReadByte());
    }
    elevationScale = stream.ReadFixed(1000.0f);
    // Written as a negation so that a NaN is refused along with zero and negatives. A zero scale
    // would flatten all levels and make Write divide by zero.
    if (!(elevationScale > 0.0f))
        return false;

    const int32_t cells = width * height;
    // The fire grid has its own header, which must agree with the map size: a 40 x 40 map gives
    // count 1600, element size 1 and columns 40.
    const int32_t fireCount = stream.ReadLong();
    const int16_t fireElementSize = stream.ReadShort();
    const int32_t fireColumns = stream.ReadLong();
    stream.ReadLong();  // reserved
    if (stream.Failed() || fireCount != cells || fireElementSize != 1 || fireColumns != height ||
        !stream.CanRead(static_cast<uint64_t>(cells) * 3))
        return false;
    fire.assign(static_cast<size_t>(cells), 0);
    stream.ReadBytes(fire.data(), fire.size());

    elevations.assign(static_cast<size_t>(cells), 0.0f);
    cellCodes.assign(static_cast<size_t>(cells), 0);
    overlayCodes.assign(static_cast<size_t>(cells), 0);
    setupZones.assign(static_cast<size_t>(cells), 0);
    // World height of one level: at the scale 0.8333333 it is 2.5, so level 6 becomes 15.0.
    const float step = elevationScale * 3.0f;
    for (int32_t x = width - 1; x >= 0; --x) {
        for (int32_t y = height - 1; y >= 0; --y) {
            // The fine grid holds levels -1 to 18 and no others.
            const int32_t level = std::clamp<int32_t>(static_cast<int8_t>(stream.ReadByte()), -1, 18);
            elevations[Index(x, y)] = static_cast<float>(level) * step;
            cellCodes[Index(x, y)] = stream.ReadByte();
            overlayCodes[Index(x, y)] = stream.ReadByte();
        }
    }
    uint8_t pair = 0;
    int32_t k = 0;
    for (int32_t x = width - 1; x >= 0; --x) {
        for (int32_t y = height - 1; y >= 0; --y, ++k) {
            // Two zones share a byte, the first in the high half. k runs on across columns, so
            // with an odd height a pair spans two columns. A 3 x 3 map takes 5 bytes, the last one
            // half used.
            if ((k & 1) == 0) {
                pair = stream.ReadByte();
                setupZones[Index(x, y)] = ZoneOfNibble(static_cast<uint8_t>(pair >> 4));
            } else {
                setupZones[Index(x, y)] = ZoneOfNibble(static_cast<uint8_t>(pair & 0xF));
            }
        }
    }

    const int32_t featureCount = ReadListHeader(stream, kFeatureRecordBytes);
    for (int32_t i = 0; i < featureCount && !stream.Failed(); ++i) {
        FeatureState state;
        state.col = stream.ReadShort();
        state.row = stream.ReadShort();
        state.damage = stream.ReadFixed(20.0f);
        state.flags = stream.ReadByte();
        // Length of extra bytes after the record, passed over unread. MapFeature::Write stores 0
        // here.
        const uint8_t extra = stream.ReadByte();
        if (!stream.CanRead(extra))
            return false;
        stream.Skip(extra);
        featureStates.push_back(state);
    }
    // The loop may have pushed a state from a read that failed midway; this check rejects it with
    // the rest.
    if (stream.Failed())
        return false;
    if (!ReadObjects(stream, kGroundObjectBytes, terrainObjects) || !ReadObjects(stream, kGroundObjectBytes, marks) ||
        !ReadObjects(stream, kSmokeSourceBytes, smokeSources))
        return false;

    labelsPresent = stream.ReadByte() != 0;
    if (labelsPresent) {
        const int32_t count = ReadListHeader(stream, kLabelBytes);
        for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
            auto label = std::make_unique<MapLabel>();
            label->col = stream.ReadLong();
            label->row = stream.ReadLong();
            // A text longer than the label can hold rejects the map instead of being cut.
            const uint8_t length = stream.ReadByte();
            if (length > label->text.Capacity() || !stream.CanRead(length))
                return false;
            char text[64];
            stream.ReadBytes(text, length);
            label->text.AssignView(std::string_view(text, length));
            labels.push_back(std::move(label));
        }
    }
    return !stream.Failed();
}

// The stream is read into a local MapPaint first, so damaged data is refused before any member of
// the map has changed.
bool BattleMap::Load(FileStream* stream)
{
    if (stream == nullptr)
        return LoadBlank();
    MapPaint paint;
    if (!paint.Read(*stream))
        return false;
    return LoadPaint(std::move(paint));
}

// Stores only painted data and what a battle changes. A request for the snapshot covers one
// completed write.
void BattleMap::Write(FileStream& stream)
{
    // Only a loaded map has cells to store.
    if (!loaded_) {
        // Failing the stream tells the caller that nothing was stored. The snapshot request stays
        // pending on this path.
        stream.Fail();
        return;
    }
    // The start of the turn, when asked for and taken.
    const bool snapshot = writeSnapshotNext_ && featuresSnapshot_ != nullptr;
    stream.WriteShort(static_cast<int16_t>(width_));
    stream.WriteShort(static_cast<int16_t>(height_));
    for (int side = 1; side >= 0; --side) {
        const MapCamera& camera = cameras_[side];
        stream.WriteFixed(camera.x, 3.0f);
        stream.WriteFixed(camera.y, 3.0f);
        stream.WriteFixed(camera.heading, 50.0f);
        stream.WriteByte(static_cast<uint8_t>(camera.heightStep));
    }
    stream.WriteFixed(elevationScale_, 1000.0f);

    // Only the fire and the four lists below come from the snapshot; cameras, cells, zones and
    // labels are written as they are now.
    const MapGrid<uint8_t>& fire = snapshot ? fireSnapshot_ : fire_;
    stream.WriteLong(width_ * height_);
    stream.WriteShort(1);
    stream.WriteLong(height_);
    stream.WriteLong(0);
    stream.WriteBytes(fire.Data(), fire.Count());

    const float step = elevationScale_ * 3.0f;
    for (int32_t x = width_ - 1; x >= 0; --x) {
        for (int32_t y = height_ - 1; y >= 0; --y) {
            const double q = static_cast<double>(elevation_.At(x, y)) / step;
            // The division can land just under a whole level, so 0.1 is added away from zero
            // before truncating: 5.9999 gives 6 and -0.9999 gives -1. A height of 2.5 levels still
            // becomes 2.
            const int32_t level = std::clamp<int32_t>(TruncateToInt32(q >= 0.0 ? q + 0.1 : q - 0.1), -128, 127);
            const MapCell& cell = cells_.At(x, y);
            stream.WriteByte(static_cast<uint8_t>(level));
            // Ice is stored as the water beneath it, so the frozen state does not get into the
            // painted codes.
            stream.WriteByte(cell.cellCode == kTerrainIce ? static_cast<uint8_t>(kTerrainWater) : cell.cellCode);
            stream.WriteByte(cell.overlayCode);
        }
    }
    uint8_t pair = 0;
    int32_t k = 0;
    for (int32_t x = width_ - 1; x >= 0; --x) {
        for (int32_t y = height_ - 1; y >= 0; --y, ++k) {
            const uint8_t nibble = ZoneNibble(cells_.At(x, y).setupZone);
            if ((k & 1) == 0) {
                pair = static_cast<uint8_t>(nibble << 4);
            } else {
                // Zones 1 and 2 in a row give the byte 0x12.
                stream.WriteByte(static_cast<uint8_t>(pair | nibble));
                pair = 0;
            }
        }
    }
    // With an odd number of cells the last zone still waits in the high half; its low half stays
    // 0.
    if ((k & 1) != 0)
        stream.WriteByte(pair);

    // The order is fixed: MapPaint::Read tells the lists apart by position alone.
    HandleList* lists[4] = {snapshot ? featuresSnapshot_ : features_, snapshot ? terrainObjectsSnapshot_ : terrainObjects_,
                            snapshot ? marksSnapshot_ : marks_, snapshot ? smokeSnapshot_ : smoke_};
    for (HandleList* list : lists) {
        WriteListHeader(stream, list->Count());
        for (int32_t i = 0; i < list->Count(); ++i)
            list->Get(i)->Write(stream);
    }
    // Without labels only the 0 byte is written and no list header follows, as the reader expects.
    stream.WriteByte(labels_.Count() > 0 ? 1 : 0);
    if (labels_.Count() > 0) {
        WriteListHeader(stream, labels_.Count());
        for (int32_t i = 0; i < labels_.Count(); ++i)
            labels_.Get(i)->Write(stream);
    }
    writeSnapshotNext_ = false;
}

void MapFeature::Write(FileStream& stream)
{
    stream.WriteShort(static_cast<int16_t>(col));
    stream.WriteShort(static_cast<int16_t>(row));
    stream.WriteFixed(damage, 20.0f);
    // Joins and destruction are packed as bits 1, 2 and 4: a destroyed feature joined in x gives
    // 5.
    stream.WriteByte(static_cast<uint8_t>((joinX != 0 ? 1 : 0) | (joinY != 0 ? 2 : 0) | (destroyed != 0 ? 4 : 0)));
    stream.WriteByte(0);
}

void GroundObject::Write(FileStream& stream)
{
    // The bit positions must match the shifts in Read: a foxhole that changes terrain and is not
    // revealed, with side 0, gives 12.
    stream.WriteByte(static_cast<uint8_t>((changesTerrain != 0 ? 8 : 0) | (foxhole != 0 ? 4 : 0) | (revealed != 0 ? 2 : 0) |
                                          (sideByte != 0 ? 1 : 0)));
    stream.WriteFloat(x);
    stream.WriteFloat(y);
    stream.WriteFixed(halfSize, 100.0f);
    stream.WriteFixed(angle, 50.0f);
    stream.WriteFixed(lift, 200.0f);
}

void GroundObject::Read(FileStream& stream)
{
    const uint8_t flags = stream.ReadByte();
    changesTerrain = (flags >> 3) & 1;
    foxhole = (flags >> 2) & 1;
    revealed = (flags >> 1) & 1;
    sideByte = flags & 1;
    x = stream.ReadFloat();
    y = stream.ReadFloat();
    halfSize = stream.ReadFixed(100.0f);
    angle = stream.ReadFixed(50.0f);
    lift = stream.ReadFixed(200.0f);
}

void SmokeSource::Read(FileStream& stream)
{
    x = stream.ReadFloat();
    y = stream.ReadFloat();
    startTick = stream.ReadLong();
    remainingTicks = stream.ReadLong();
    smokeSize = stream.ReadFloat();
}

void SmokeSource::Write(FileStream& stream)
{
    stream.WriteFloat(x);
    stream.WriteFloat(y);
    stream.WriteLong(startTick);
    stream.WriteLong(remainingTicks);
    stream.WriteFloat(smokeSize);
}

// MapPaint::Read parses labels itself without calling this, so a change of the label layout has to
// be made in both places and in Write.
void MapLabel::Read(FileStream& stream)
{
    col = stream.ReadLong();
    row = stream.ReadLong();
    text.ReadContents(stream);
}

void MapLabel::Write(FileStream& stream)
{
    stream.WriteLong(col);
    stream.WriteLong(row);
    text.WriteContents(stream);
}
