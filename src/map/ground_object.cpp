#include "map/ground_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "map/battle_map.h"
#include "map/map_changes.h"
#include "map/map_services.h"

bool gHideUnrevealedGroundObjects = false;

void GroundObject::Init(BattleMap& map, float atX, float atY, float size, bool terrain, float degrees, float height)
{
    x = atX;
    y = atY;
    halfSize = size / 2.0f;
    changesTerrain = terrain ? 1 : 0;
    angle = degrees;
    lift = height;
    MapServices& services = GetMapServices();
    if (services.InSetupPhase()) {
        foxhole = 1;
        revealed = 0;
        // The defender digs in; with no attacker, the German side.
        sideByte = services.AttackerSide() != 0 ? 1 : 0;
    }
    FitToGround(map);
}

void GroundObject::Corners(float out[4][2]) const
{
    const double radians = static_cast<double>(angle) * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double h = halfSize;
    out[0][0] = static_cast<float>(x - (c - s) * h);
    out[0][1] = static_cast<float>(y - (c + s) * h);
    out[1][0] = static_cast<float>(x - (c + s) * h);
    out[1][1] = static_cast<float>(y + (c - s) * h);
    out[2][0] = static_cast<float>(x + (c - s) * h);
    out[2][1] = static_cast<float>(y + (c + s) * h);
    out[3][0] = static_cast<float>(x + (c + s) * h);
    out[3][1] = static_cast<float>(y - (c - s) * h);
}

void GroundObject::FitToGround(BattleMap& map)
{
    centreHeight = map.GroundHeightAt(x, y) + lift;
    float corners[4][2];
    Corners(corners);
    flat = 1;
    const int32_t centreType = map.TerrainTypeAt(x, y);
    onCover = (centreType != 0 && centreType != 1) ? 1 : 0;
    for (int k = 0; k < 4; ++k) {
        cornerHeights[k] = map.GroundHeightAt(corners[k][0], corners[k][1]) + lift;
        if (std::fabs(cornerHeights[k] - centreHeight) > 0.01f)
            flat = 0;
        const int32_t type = map.TerrainTypeAt(corners[k][0], corners[k][1]);
        if (type != 0 && type != 1)
            onCover = 1;
    }
}

void GroundObject::RevealIfSeen()
{
    if (GetFoxholeWatch().FoxholeSeen(*this))
        Reveal();
}

void GroundObject::Reveal()
{
    revealed = 1;
    MapEvent event;
    event.kind = kMapEventGroundObjectReveal;
    event.x = x;
    event.y = y;
    GetMapServices().RecordEvent(event);
}

namespace {

NullFoxholeWatch gDefaultFoxholeWatch;
FoxholeWatch* gFoxholeWatch = &gDefaultFoxholeWatch;

}  // namespace

FoxholeWatch& GetFoxholeWatch()
{
    return *gFoxholeWatch;
}

void SetFoxholeWatch(FoxholeWatch* watch)
{
    gFoxholeWatch = watch != nullptr ? watch : &gDefaultFoxholeWatch;
}

float FoxholeRevealRadius(int32_t terrainType, int32_t lightCondition)
{
    float radius = 120.0f;
    if (terrainType == 2)
        radius = 45.0f;
    else if (terrainType == 3)
        radius = 20.0f;
    if (lightCondition == 1)
        radius *= 0.666667f;
    else if (lightCondition == 2)
        radius *= 0.333333f;
    return radius;
}

BaseObject* GroundObject::Clone()
{
    return new GroundObject(*this);
}

namespace {

// Where the objects of a list lie, in squares of the map, so that a look-up
// reads only the objects whose squares hold the point: a battle makes
// thousands of craters, and the terrain under a unit is asked of them many
// times a tick. Each square holds, in list order, every object whose extent
// reaches within a square of it; the look-up then asks them as the walk of
// the whole list would, so it finds the same first one. Made again whenever
// the list changes (objects are moved or resized only outside the list, as
// it is read or moved between maps).
class GroundObjectIndex {
public:
    static constexpr int32_t kFewest = 24;  // a shorter list is walked whole

    bool IsFor(const HandleList& list) const { return list_ == &list; }
    // Whether the index answers for the list as it is; false leaves the
    // list to be walked.
    bool Covers(const HandleList& list)
    {
        if (list_ != &list || changes_ != list.Changes())
            Build(list);
        return usable_;
    }
    // The places in the list of the objects that may hold the point; false
    // when none may.
    bool Candidates(float x, float y, const int32_t*& first, const int32_t*& last) const
    {
        const double u = (static_cast<double>(x) - originX_) / kSquare;
        const double v = (static_cast<double>(y) - originY_) / kSquare;
        if (!(u >= 0.0 && v >= 0.0 && u < columns_ && v < rows_))
            return false;
        const size_t square = static_cast<size_t>(static_cast<int32_t>(u)) * static_cast<size_t>(rows_) +
                              static_cast<size_t>(static_cast<int32_t>(v));
        first = entries_.data() + starts_[square];
        last = entries_.data() + starts_[square + 1];
        return first != last;
    }

private:
    static constexpr double kSquare = 32.0;
    static constexpr double kFarthest = 1.0e5;  // beyond it a coordinate is left to the walk
    static constexpr double kLargest = 512.0;  // a larger object is too

    void Build(const HandleList& list)
    {
        list_ = &list;
        changes_ = list.Changes();
        usable_ = false;
        const int32_t count = list.Count();
        if (count < kFewest)
            return;
        double left = kFarthest, right = -kFarthest, bottom = kFarthest, top = -kFarthest;
        for (int32_t i = 0; i < count; ++i) {
            const auto* object = list.GetAs<GroundObject>(i);
            const double ox = object->x, oy = object->y, h = object->halfSize;
            if (!(std::fabs(ox) < kFarthest && std::fabs(oy) < kFarthest && h >= 0.0 && h <= kLargest))
                return;
            left = std::min(left, ox - h);
            right = std::max(right, ox + h);
            bottom = std::min(bottom, oy - h);
            top = std::max(top, oy + h);
        }
        // A square spare on every side: a point outside lies far from every
        // object, whatever the rounding of its distances.
        originX_ = left - kSquare;
        originY_ = bottom - kSquare;
        columns_ = static_cast<int32_t>((right - originX_) / kSquare) + 2;
        rows_ = static_cast<int32_t>((top - originY_) / kSquare) + 2;
        const size_t squares = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
        starts_.assign(squares + 1, 0);
        auto span = [&](const GroundObject& object, int32_t& c0, int32_t& c1, int32_t& r0, int32_t& r1) {
            const double h = object.halfSize;
            c0 = std::max(static_cast<int32_t>((object.x - h - originX_) / kSquare) - 1, 0);
            c1 = std::min(static_cast<int32_t>((object.x + h - originX_) / kSquare) + 1, columns_ - 1);
            r0 = std::max(static_cast<int32_t>((object.y - h - originY_) / kSquare) - 1, 0);
            r1 = std::min(static_cast<int32_t>((object.y + h - originY_) / kSquare) + 1, rows_ - 1);
        };
        for (int32_t i = 0; i < count; ++i) {
            int32_t c0, c1, r0, r1;
            span(*list.GetAs<GroundObject>(i), c0, c1, r0, r1);
            for (int32_t c = c0; c <= c1; ++c)
                for (int32_t r = r0; r <= r1; ++r)
                    ++starts_[static_cast<size_t>(c) * static_cast<size_t>(rows_) + static_cast<size_t>(r) + 1];
        }
        for (size_t k = 0; k < squares; ++k)
            starts_[k + 1] += starts_[k];
        entries_.assign(static_cast<size_t>(starts_[squares]), 0);
        std::vector<int32_t> next(starts_.begin(), starts_.end() - 1);
        for (int32_t i = 0; i < count; ++i) {
            int32_t c0, c1, r0, r1;
            span(*list.GetAs<GroundObject>(i), c0, c1, r0, r1);
            for (int32_t c = c0; c <= c1; ++c)
                for (int32_t r = r0; r <= r1; ++r)
                    entries_[static_cast<size_t>(next[static_cast<size_t>(c) * static_cast<size_t>(rows_) +
                                                      static_cast<size_t>(r)]++)] = i;
        }
        usable_ = true;
    }

    const HandleList* list_ = nullptr;
    uint64_t changes_ = 0;
    bool usable_ = false;
    double originX_ = 0.0, originY_ = 0.0;
    int32_t columns_ = 0, rows_ = 0;
    std::vector<int32_t> starts_;
    std::vector<int32_t> entries_;
};

// The map's craters and its marks are asked in turn: an index for each.
GroundObjectIndex gGroundObjectIndexes[2];
size_t gNextGroundObjectIndex = 0;

GroundObjectIndex& IndexOfList(const HandleList& list)
{
    for (GroundObjectIndex& index : gGroundObjectIndexes)
        if (index.IsFor(list))
            return index;
    GroundObjectIndex& index = gGroundObjectIndexes[gNextGroundObjectIndex];
    gNextGroundObjectIndex = (gNextGroundObjectIndex + 1) % 2;
    return index;
}

}  // namespace

GroundObject* FindGroundObjectAt(const BattleMap& map, HandleList* list, float x, float y)
{
    if (list == nullptr)
        return nullptr;
    const uint8_t ownSideByte = GetMapServices().LocalSide() == 0 ? 1 : 0;
    auto holds = [&](const GroundObject* object) {
        if (!(std::fabs(x - object->x) <= object->halfSize && std::fabs(y - object->y) <= object->halfSize))
            return false;
        return !(gHideUnrevealedGroundObjects && object->foxhole != 0 && object->revealed == 0 &&
                 object->sideByte != ownSideByte);
    };
    GroundObject* found = nullptr;
    GroundObjectIndex& index = IndexOfList(*list);
    if (index.Covers(*list)) {
        const int32_t* first = nullptr;
        const int32_t* last = nullptr;
        if (index.Candidates(x, y, first, last)) {
            for (; first != last && found == nullptr; ++first) {
                auto* object = list->GetAs<GroundObject>(*first);
                if (holds(object))
                    found = object;
            }
        }
    } else {
        for (int32_t i = 0; i < list->Count() && found == nullptr; ++i) {
            auto* object = list->GetAs<GroundObject>(i);
            if (holds(object))
                found = object;
        }
    }
    if (found != nullptr)
        map.SetFoxholeFlag(found->foxhole != 0);
    return found;
}
