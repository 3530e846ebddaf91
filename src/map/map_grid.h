#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/memory.h"

// A grid of the battle map: element (x, y) lies at x x rows + y, so x picks
// the row and y the column, as in every grid of the map and its stream.
template <class T>
class MapGrid {
public:
    void Allocate(int32_t sizeX, int32_t sizeY)
    {
        sizeX_ = sizeX > 0 ? sizeX : 0;
        sizeY_ = sizeY > 0 ? sizeY : 0;
        data_.assign(static_cast<size_t>(sizeX_) * static_cast<size_t>(sizeY_), T{});
    }
    // Allocate for a large grid written whole soon after: its pages are
    // mapped at once.
    void AllocateMapped(int32_t sizeX, int32_t sizeY)
    {
        const size_t count = static_cast<size_t>(sizeX > 0 ? sizeX : 0) * static_cast<size_t>(sizeY > 0 ? sizeY : 0);
        if (data_.capacity() < count) {
            std::vector<T> fresh;
            fresh.reserve(count);
            platform::MapPagesForWriting(fresh.data(), count * sizeof(T));
            data_.swap(fresh);
        }
        Allocate(sizeX, sizeY);
    }
    void Free()
    {
        data_.clear();
        data_.shrink_to_fit();
        sizeX_ = sizeY_ = 0;
    }

    int32_t SizeX() const { return sizeX_; }
    int32_t SizeY() const { return sizeY_; }
    bool Empty() const { return data_.empty(); }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < sizeX_ && y < sizeY_; }

    // Callers keep (x, y) inside the grid.
    T& At(int32_t x, int32_t y) { return data_[Index(x, y)]; }
    const T& At(int32_t x, int32_t y) const { return data_[Index(x, y)]; }

    T* Data() { return data_.data(); }
    const T* Data() const { return data_.data(); }
    size_t Count() const { return data_.size(); }

private:
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(x) * static_cast<size_t>(sizeY_) + static_cast<size_t>(y); }

    int32_t sizeX_ = 0;
    int32_t sizeY_ = 0;
    std::vector<T> data_;
};
