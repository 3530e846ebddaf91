#pragma once
#include <cstdint>
#include <memory>

#include "foundation/base_object.h"

// A heap array of fixed-size elements laid out row after row; the battle
// map's grids. Streamed as a whole.
class Array2D : public BaseObject {
public:
    Array2D() = default;
    Array2D(const Array2D&) = delete;
    Array2D& operator=(const Array2D&) = delete;

    // A stored array larger than the rest of the file, or with negative
    // sizes, fails the stream and leaves the array empty.
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    // New storage of rows x columns elements, zero-filled.
    void Allocate(int16_t elementSize, int32_t rows, int32_t columns);
    void GetDimensions(int32_t& rows, int32_t& columns) const;
    void Clear();
    void CopyIn(const void* source);
    void SetElement(int32_t row, int32_t column, const void* source);

    int32_t Columns() const { return columns_; }
    int32_t Count() const { return count_; }
    int16_t ElementSize() const { return elementSize_; }
    int32_t Reserved() const { return reserved_; }
    void SetReserved(int32_t value) { reserved_ = value; }
    // Bytes of data held: 0 without data.
    size_t ByteSize() const { return data_ ? static_cast<size_t>(count_) * static_cast<size_t>(elementSize_) : 0; }
    uint8_t* Data() { return data_.get(); }
    const uint8_t* Data() const { return data_.get(); }
    // Callers keep the indexes inside the array.
    uint8_t* Element(int32_t row, int32_t column) { return data_.get() + Offset(row, column); }
    const uint8_t* Element(int32_t row, int32_t column) const { return data_.get() + Offset(row, column); }

private:
    size_t Offset(int32_t row, int32_t column) const
    {
        return static_cast<size_t>(elementSize_) *
               (static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(columns_));
    }

    int32_t columns_ = 0;
    int32_t reserved_ = 0;  // not used by the array; streamed unchanged
    int32_t count_ = 0;
    int16_t elementSize_ = 0;
    std::unique_ptr<uint8_t[]> data_;
};
