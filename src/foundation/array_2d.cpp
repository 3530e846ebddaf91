/*
 * Manages one zero-filled block that holds a grid row by row, and streams it with its sizes.
 * Allocate or Read gives the array its storage; until then Clear, CopyIn and SetElement do
 * nothing. Read and Write must keep the same field order: count, element size, columns, reserved
 * value, data.
 */
#include "foundation/array_2d.h"

#include <cstring>

#include "foundation/file_stream.h"

void Array2D::Allocate(int16_t elementSize, int32_t rows, int32_t columns)
{
    elementSize_ = elementSize;
    columns_ = columns;
    int64_t count = static_cast<int64_t>(rows) * columns;
    // The product is formed in 64 bits, so 70000 x 70000 is seen to exceed INT32_MAX and yields an
    // empty array instead of a wrapped count.
    count_ = (count > 0 && count <= INT32_MAX) ? static_cast<int32_t>(count) : 0;
    data_.reset();
    if (count_ > 0 && elementSize_ > 0)
        data_ = std::make_unique<uint8_t[]>(static_cast<size_t>(count_) * static_cast<size_t>(elementSize_));
}

void Array2D::GetDimensions(int32_t& rows, int32_t& columns) const
{
    rows = columns_ != 0 ? count_ / columns_ : 0;
    columns = columns_;
}

void Array2D::Clear()
{
    if (data_)
        std::memset(data_.get(), 0, ByteSize());
}

void Array2D::CopyIn(const void* source)
{
    if (data_)
        CopyBytes(source, data_.get(), ByteSize());
}

void Array2D::SetElement(int32_t row, int32_t column, const void* source)
{
    if (data_)
        CopyBytes(source, Element(row, column), static_cast<size_t>(elementSize_));
}

void Array2D::Read(FileStream& stream)
{
    int32_t count = stream.ReadLong();
    int16_t elementSize = stream.ReadShort();
    int32_t columns = stream.ReadLong();
    int32_t reserved = stream.ReadLong();
    // The old contents go before any check, so each failure path leaves an empty array.
    data_.reset();
    count_ = columns_ = reserved_ = 0;
    elementSize_ = 0;
    if (stream.Failed())
        return;
    // The signs are tested first, because the casts would turn a negative size into a huge one.
    if (count < 0 || elementSize < 0 || columns < 0 ||
        !stream.CanRead(static_cast<uint64_t>(count) * static_cast<uint64_t>(elementSize))) {
        stream.Fail();
        return;
    }
    count_ = count;
    elementSize_ = elementSize;
    columns_ = columns;
    reserved_ = reserved;
    size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(elementSize);
    if (bytes > 0) {
        data_ = std::make_unique<uint8_t[]>(bytes);
        stream.ReadBytes(data_.get(), bytes);
    }
}

void Array2D::Write(FileStream& stream)
{
    stream.WriteLong(count_);
    stream.WriteShort(elementSize_);
    stream.WriteLong(columns_);
    stream.WriteLong(reserved_);
    if (data_)
        stream.WriteBytes(data_.get(), ByteSize());
}
