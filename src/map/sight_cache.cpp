#include "map/sight_cache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "map/map_services.h"

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

uint32_t CurrentStamp()
{
    const int32_t tick = GetMapServices().CurrentTick();
    return static_cast<uint32_t>(tick > 0 ? tick : 0) & LosCache::kStampMask;
}

// An entry holds a result stored after both units last moved.
bool StoredSinceMoves(uint32_t entry, int32_t lastMovingA, int32_t lastMovingB)
{
    const int32_t stamp = static_cast<int32_t>(entry & LosCache::kStampMask);
    return stamp != static_cast<int32_t>(LosCache::kEmpty) && lastMovingA < stamp && lastMovingB < stamp;
}

// Empties a live entry whose segment passes within r of the point.
void InvalidatePairNear(const LosCache::UnitView& unitP, const LosCache::UnitView& unitQ, uint32_t& entry, float x,
                        float y, double r)
{
    if (!StoredSinceMoves(entry, unitP.lastMovingTick, unitQ.lastMovingTick))
        return;
    const MapPoint p = unitP.position;
    const MapPoint q = unitQ.position;
    const double dx = static_cast<double>(q.x) - p.x;
    const double dy = static_cast<double>(q.y) - p.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0.0)
        return;
    const double length = std::sqrt(lengthSquared);
    const double ox = static_cast<double>(x) - p.x;
    const double oy = static_cast<double>(y) - p.y;
    // The point as w across the segment and c along it, in lengths.
    const double w = (dy * ox - dx * oy) / lengthSquared;
    if (length * std::fabs(w) > r)
        return;
    const double c = dx != 0.0 ? (ox - dy * w) / dx : (oy + dx * w) / dy;
    if (c < -r / length || c > r / length + 1.0)
        return;
    entry = LosCache::kEmpty;
}

}  // namespace

bool BattleMap::IsLosEntryLive(uint32_t entry, const Unit* a, const Unit* b) const
{
    if ((entry & LosCache::kStampMask) == LosCache::kEmpty)
        return false;
    // A unit that moved since the result was stored may see otherwise now.
    MapServices& services = GetMapServices();
    return StoredSinceMoves(entry, services.UnitLastMovingTick(a), services.UnitLastMovingTick(b));
}

void BattleMap::StoreLos(const Unit* a, const Unit* b, bool clear, float visibility, bool flagsValid, bool flagA,
                         bool flagB)
{
    StoreLos(LosPlace{}, a, b, clear, visibility, flagsValid, flagA, flagB);
}

void BattleMap::StoreLos(const LosPlace& place, const Unit* a, const Unit* b, bool clear, float visibility,
                         bool flagsValid, bool flagA, bool flagB)
{
    if (!losCacheEnabled_)
        return;
    MapServices& services = GetMapServices();
    if (losCache_ == nullptr) {
        losCache_ = std::make_unique<LosCache>();
        const int32_t count = services.UnitCount();
        losCache_->count = count > 0 ? count : 0;
        losCache_->entries.Allocate(losCache_->count, losCache_->count);
        for (size_t k = 0; k < losCache_->entries.Count(); ++k)
            losCache_->entries.Data()[k] = LosCache::kEmpty;
    }
    int32_t i = place.Found() ? place.i : services.UnitIndex(a);
    int32_t j = place.Found() ? place.j : services.UnitIndex(b);
    if (i < 0 || j < 0 || i >= losCache_->count || j >= losCache_->count)
        return;
    if (j < i) {
        std::swap(i, j);
        std::swap(flagA, flagB);
    }
    uint32_t& entry = losCache_->entries.At(i, j);
    uint32_t stored;
    if (visibility < 0.0f) {
        stored = entry & ~((1u << LosCache::kVisibilityShift) - 1u);
    } else {
        // Above 1 (or not a number) the value would spill out of its 16 bits.
        const int32_t scaled = TruncateToInt32(static_cast<double>(visibility * 65000.0f));
        stored = static_cast<uint32_t>(scaled < 0 ? 0 : (scaled > 0xffff ? 0xffff : scaled)) << LosCache::kVisibilityShift;
    }
    if (clear)
        stored |= LosCache::kClear;
    if (flagsValid) {
        stored |= LosCache::kFlagsValid;
        if (flagA)
            stored |= LosCache::kFlagLargerFirst;
        if (flagB)
            stored |= LosCache::kFlagSmallerFirst;
    }
    const uint32_t stamp = CurrentStamp();
    losCache_->highestStamp = std::max(losCache_->highestStamp, stamp);
    entry = stored | stamp;
}

bool BattleMap::LookupLos(const Unit* a, const Unit* b, bool& clear, float* visibility, bool* flagsValid,
                          bool* flag, LosPlace* place) const
{
    if (losCache_ == nullptr || !losCacheEnabled_)
        return false;
    const MapServices::UnitPairFacts facts = GetMapServices().UnitPair(a, b);
    const int32_t i = facts.indexA;
    const int32_t j = facts.indexB;
    if (place != nullptr)
        *place = LosPlace{i, j};
    if (i < 0 || j < 0 || i >= losCache_->count || j >= losCache_->count)
        return false;
    const uint32_t entry = i <= j ? losCache_->entries.At(i, j) : losCache_->entries.At(j, i);
    // As IsLosEntryLive, with the ticks already in hand.
    if (!StoredSinceMoves(entry, facts.lastMovingA, facts.lastMovingB))
        return false;
    clear = (entry & LosCache::kClear) != 0;
    if (visibility != nullptr)
        *visibility = static_cast<float>(entry >> LosCache::kVisibilityShift) / 65000.0f;
    if (flagsValid != nullptr) {
        *flagsValid = (entry & LosCache::kFlagsValid) != 0;
        if (*flagsValid && flag != nullptr)
            *flag = (entry & (i <= j ? LosCache::kFlagSmallerFirst : LosCache::kFlagLargerFirst)) != 0;
    }
    return true;
}

void BattleMap::InvalidateLosNear(float x, float y, float radius)
{
    if (losCache_ == nullptr || !losCacheEnabled_)
        return;
    MapServices& services = GetMapServices();
    const double r = radius;
    // A segment that passes within r of the point has a part within 1.5 r
    // of it along each axis (the test below is a rectangle r around the
    // segment); two ends beyond one side of that square keep the pair, with
    // a unit to spare for the roundings. Positions too far out or not numbers
    // are left to the test itself.
    constexpr double kOrdinary = 1.0e6;
    const double reach = 1.5 * r + 1.0;
    const bool boxed = reach >= 0.0 && reach <= kOrdinary && std::fabs(x) <= kOrdinary && std::fabs(y) <= kOrdinary;
    std::vector<LosCache::UnitView>& units = losCache_->units;
    units.clear();
    for (int32_t i = 0; i < losCache_->count; ++i) {
        const Unit* unit = services.UnitAt(i);
        const MapPoint p = services.UnitPosition(unit);
        uint32_t outside = 0;
        if (boxed && std::fabs(p.x) <= kOrdinary && std::fabs(p.y) <= kOrdinary) {
            outside |= p.x < x - reach ? 1u : 0u;
            outside |= p.x > x + reach ? 2u : 0u;
            outside |= p.y < y - reach ? 4u : 0u;
            outside |= p.y > y + reach ? 8u : 0u;
        }
        units.push_back({unit, p, services.UnitLastMovingTick(unit), outside});
    }
    // Two ends beyond one side keep the pair whatever else holds: the units
    // are sorted by the sides they lie beyond, and only the groups that share
    // none are paired. Each pair is still met once.
    std::array<std::vector<int32_t>, LosCache::kOutsideCodes>& groups = losCache_->groups;
    for (std::vector<int32_t>& group : groups)
        group.clear();
    // A unit that moved since the last entry was stored has no live entry
    // to empty: it stays out of the pairs.
    const int64_t highest = losCache_->highestStamp;
    for (int32_t i = 0; i < losCache_->count; ++i) {
        const LosCache::UnitView& view = units[static_cast<size_t>(i)];
        if (view.lastMovingTick < highest)
            groups[view.outside].push_back(i);
    }
    for (uint32_t codeP = 0; codeP < LosCache::kOutsideCodes; ++codeP) {
        for (uint32_t codeQ = codeP; codeQ < LosCache::kOutsideCodes; ++codeQ) {
            if ((codeP & codeQ) != 0)
                continue;
            const std::vector<int32_t>& groupP = groups[codeP];
            const std::vector<int32_t>& groupQ = groups[codeQ];
            for (size_t p = 0; p < groupP.size(); ++p) {
                for (size_t q = codeP == codeQ ? p + 1 : 0; q < groupQ.size(); ++q) {
                    const int32_t i = std::min(groupP[p], groupQ[q]), j = std::max(groupP[p], groupQ[q]);
                    InvalidatePairNear(units[static_cast<size_t>(i)], units[static_cast<size_t>(j)],
                                       losCache_->entries.At(i, j), x, y, r);
                }
            }
        }
    }
}

int32_t BattleMap::MapEdgeAlongHeading(float x, float y, float heading) const
{
    const double radians = static_cast<double>(heading) * kRadiansPerDegree;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    if (s == 0.0)
        return c > 0.0 ? 2 : 0;
    if (c == 0.0)
        return s > 0.0 ? 1 : 3;
    const double w = sizeX_;
    const double h = sizeY_;
    const double px = x < 0.0f ? 0.0 : (x > sizeX_ ? w : x);
    const double py = y < 0.0f ? 0.0 : (y > sizeY_ ? h : y);
    if (s > 0.0) {
        const double meet = px + (h - py) * c / s;
        if (c < 0.0)
            return meet < 0.0 ? 0 : 1;
        return meet >= w ? 2 : 1;
    }
    const double meet = px + py * c / -s;
    if (c < 0.0)
        return meet < 0.0 ? 0 : 3;
    return meet >= w ? 2 : 3;
}

void BattleMap::EdgeHeadingRange(float x, float y, int32_t edge, float& headingFrom, float& headingTo,
                                 float& distance) const
{
    const float w = sizeX_;
    const float h = sizeY_;
    switch (edge) {
    case 0:
        headingFrom = AngleOfVector(0.0f - x, h - y);
        headingTo = AngleOfVector(0.0f - x, 0.0f - y);
        distance = x;
        break;
    case 1:
        headingFrom = AngleOfVector(w - x, h - y);
        headingTo = AngleOfVector(0.0f - x, h - y);
        distance = h - y;
        break;
    case 3:
        headingFrom = AngleOfVector(0.0f - x, 0.0f - y);
        headingTo = AngleOfVector(w - x, 0.0f - y);
        distance = y;
        break;
    default:
        headingFrom = AngleOfVector(w - x, 0.0f - y);
        headingTo = AngleOfVector(w - x, h - y) + 360.0f;
        distance = w - x;
        break;
    }
}
