#include "units/unit_neighbourhood.h"

#include <algorithm>
#include <cmath>

#include "units/unit.h"

namespace {

// Wide enough that a search's square meets at most two cells on each axis.
constexpr double kCellSize = 32.0;
// Beyond this a position is a stray: its cell number would not fit, and no
// map is that large.
constexpr double kFarthest = 1.0e6;
// Searched squares are widened by this much, so that no rounding of a
// caller's own test can reach past them.
constexpr double kMargin = 1.0;

UnitNeighbourhood* gInstalled = nullptr;

bool CellOf(double v, int32_t& cell)
{
    if (!(std::fabs(v) <= kFarthest))
        return false;
    cell = static_cast<int32_t>(std::floor(v / kCellSize));
    return true;
}

int64_t CellKey(int32_t cx, int32_t cy)
{
    return (static_cast<int64_t>(cx) << 32) | static_cast<uint32_t>(cy);
}

}  // namespace

UnitNeighbourhood::UnitNeighbourhood(HandleList& units)
    : list_(&units), changes_(units.Changes()), outer_(gInstalled)
{
    units_.reserve(static_cast<size_t>(units.Count()));
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = ListUnitAt(units, i);
        if (unit == nullptr)
            continue;
        const auto index = static_cast<int32_t>(units_.size());
        units_.push_back(unit);
        int32_t cx = 0;
        int32_t cy = 0;
        if (CellOf(unit->x, cx) && CellOf(unit->y, cy))
            cells_[CellKey(cx, cy)].push_back(index);
        else
            strays_.push_back(index);
    }
    gInstalled = this;
}

UnitNeighbourhood::~UnitNeighbourhood() { gInstalled = outer_; }

const UnitNeighbourhood* UnitNeighbourhood::Over(const HandleList& units)
{
    if (gInstalled == nullptr || gInstalled->list_ != &units || gInstalled->changes_ != units.Changes())
        return nullptr;
    return gInstalled;
}

bool UnitNeighbourhood::Collect(float x, float y, float reach) const
{
    const double r = static_cast<double>(reach) + kMargin;
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    if (!(r >= 0.0 && r < kCellSize) || !CellOf(x - r, left) || !CellOf(x + r, right) || !CellOf(y - r, top) ||
        !CellOf(y + r, bottom))
        return false;
    found_.assign(strays_.begin(), strays_.end());
    for (int32_t cx = left; cx <= right; ++cx) {
        for (int32_t cy = top; cy <= bottom; ++cy) {
            auto cell = cells_.find(CellKey(cx, cy));
            if (cell != cells_.end())
                found_.insert(found_.end(), cell->second.begin(), cell->second.end());
        }
    }
    std::sort(found_.begin(), found_.end());
    return true;
}
