/*
 * Plants trees as groups, each grown by one random walk from a start near the centre. PlaceTrees
 * derives a total from the map's size, SplitTreeGroups divides it by density into forest, woods
 * and trees, and PlaceGroup starts one walk for each group. The map type sets how readily a walk
 * goes on.
 */
#include <algorithm>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/terrain_type.h"
#include "mapgen/later_phases.h"
#include "mapgen/random_map.h"

namespace {

// Country maps grow longer walks, hence larger woods.
constexpr float kGroupContinuation[kMapTypeCount] = {0.65f, 0.75f, 0.85f, 0.95f};

void PlaceGroup(BattleMap& map, const RandomMapContext& context, int32_t radius, uint8_t kind, float continuation)
{
    // Each draw advances the shared generator, so adding or reordering draws changes the map that
    // a seed gives.
    const float angle = RandomFloat(360.0f);
    const float u = RandomFraction();
    const float v = RandomFraction();
    // The larger of two fractions spreads the starts evenly over the disc.
    const float r = std::max(u, v);
    const float distance = static_cast<float>(static_cast<double>(radius) * r);
    CellPosition at = CellAroundCentre(angle, distance, context.centreX, context.centreY);
    // One group in fifteen gets a continuation of at least 0.95, whatever the map type.
    const float c = RandomInt(15) == 0 ? std::max(continuation, 0.95f) : continuation;
    // Only the coordinate that is off the map is drawn again; the other keeps its place.
    if (at.x < 0 || at.x >= map.Width())
        at.x = RandomInt(map.Width());
    if (at.y < 0 || at.y >= map.Height())
        at.y = RandomInt(map.Height());
    // Roads are walked over: they become roads through the trees.
    WalkEightWays(map, {at.x, at.y, kind, c, 1, EightWayWalk::kOverRoadsAndOwnKind});
}

}  // namespace

TreeGroupCounts SplitTreeGroups(int32_t total, int32_t treeDensity)
{
    struct Split {
        double total, forest, woods, trees;
    };
    constexpr Split kNone = {0.2, 0.1, 0.2, 0.7};
    constexpr Split kLight = {1.0, 0.2, 0.3, 0.5};
    constexpr Split kModerate = {3.0, 0.2, 0.3, 0.5};
    constexpr Split kHeavy = {7.0, 0.4, 0.4, 0.2};
    // Densities other than 0, 1 and 3 count as moderate. Density 0 still plants a fifth of the
    // total.
    const Split& split = treeDensity == 0 ? kNone : treeDensity == 1 ? kLight : treeDensity == 3 ? kHeavy : kModerate;
    if (treeDensity != 1)
        total = TruncateToInt32(total * split.total);
    // Each share is truncated on its own, so some groups can be lost. A light total of 9 gives 1,
    // 2 and 4, which is 7 groups.
    return {TruncateToInt32(total * split.forest), TruncateToInt32(total * split.woods),
            TruncateToInt32(total * split.trees)};
}

void PlaceTrees(BattleMap& map, const RandomMapContext& context)
{
    // An unknown type would index past the continuation table, and an empty map has no cell to
    // draw.
    if (!IsKnownMapType(context.mapType) || map.Width() < 1 || map.Height() < 1)
        return;
    const float continuation = kGroupContinuation[context.mapType];
    const int32_t base = ScaledBySquare(context.n, 5e-05);
    const float t = RandomFloat(0.4f);
    const int32_t total = TruncateToInt32((t + 0.8) * base);
    const TreeGroupCounts counts = SplitTreeGroups(total, context.treeDensity);
    const int32_t radius = PlacementRadius(map);
    const struct {
        int32_t count;
        uint8_t kind;
    } kinds[3] = {{counts.forest, kTerrainForest}, {counts.woods, kTerrainWoods}, {counts.trees, kTerrainTrees}};
    for (const auto& group : kinds)
        for (int32_t k = 0; k < group.count; ++k)
            PlaceGroup(map, context, radius, group.kind, continuation);
}
