/*
 * Moves a unit's figures between key poses by the clock and marks the buildings it stands in or is
 * ordered to. UpdateAnimation picks a clock and a random source and hands both to AnimateFigures,
 * which blends a running frame toward its key, starts one where none runs, or steps through the
 * frames missed. Progress is kept per figure in weaponTimers (index of the key being approached)
 * and weaponCounters (time the frame ends).
 */
#include <algorithm>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"
#include "platform/clock.h"
#include "render/render_host.h"
#include "units/infantry/infantry.h"
#include "units/infantry/infantry_detail.h"
#include "units/unit_services.h"

namespace {

using namespace infantry_detail;

constexpr int32_t kRubble = 19;
constexpr int32_t kSurrenderedKind = 12;
constexpr int32_t kReleasedKind = 13;
constexpr int32_t kOutOfPlayKind = 14;
constexpr int32_t kActivities = 10;
constexpr int32_t kPlaybackScreen = 5;
// A figure this far behind the clock starts its frame afresh rather than
// walking every frame it missed.
constexpr int32_t kMaxCatchUp = 2000;
constexpr uint32_t kFigureAnimationSeed = 1944;

// Pose values of a figure: entry j of figure i is manPoses[j][i].
void MoveToward(float (&poses)[kAnimPoseValues][kInfantryFigures], int32_t figure, const float* key, float share)
{
    for (int32_t j = 0; j < kAnimPoseValues; ++j)
        poses[j][figure] += (key[j] - poses[j][figure]) * share;
}

void TakePose(float (&poses)[kAnimPoseValues][kInfantryFigures], int32_t figure, const float* key)
{
    for (int32_t j = 0; j < kAnimPoseValues; ++j)
        poses[j][figure] = key[j];
}

bool MarksBuilding(int32_t type, bool rubbleToo)
{
    return IsBuildingTerrain(type) || (rubbleToo && type == kRubble);
}

}  // namespace

// One sequence serves the figures of all units and keeps its place between calls.
RandomSequence& FigureAnimationRandom()
{
    static RandomSequence random(kFigureAnimationSeed);
    return random;
}

void Infantry::UpdateAnimation()
{
    if (Context().ActionPhaseRunning())
        return;
    // The view calls this at moments of the wall clock, which no two runs
    // share; only placement, at a fixed point of a battle, may draw from the
    // game's generator.
    RandomSequence* random = placing_ ? nullptr : &FigureAnimationRandom();
    uint32_t tick = 0;
    int32_t elapsed = 0;
    // Without a frame clock dt is 0, so a running frame holds its pose until its end time passes.
    if (GetRenderHost().FrameClock(tick, elapsed))
        AnimateFigures(tick, elapsed, random);
    else
        AnimateFigures(platform::TickCount(), 0, random);
}

void Infantry::AnimateFigures(uint32_t now, int32_t dt, RandomSequence* random)
{
    for (int32_t i = VisibleFigureCount() - 1; i >= 0; --i) {
        int32_t k;
        if (!inPlay)
            k = kOutOfPlayKind;
        else if (surrendered)
            k = kSurrenderedKind;
        else if (released)
            k = kReleasedKind;
        else
            k = FigureWeaponKind(i);
        const int32_t activity = std::clamp(weaponStates[i], 0, kActivities - 1);
        // Key poses lie kind by kind, ten activities each: kind 12 with activity 3 is row 123.
        const int32_t row = std::clamp(k, 0, kOutOfPlayKind) * kActivities + activity;
        int32_t& frameIndex = weaponTimers[i];
        int32_t& frameEnd = weaponCounters[i];
        // Times are compared by differences so that the clock may wrap.
        const int32_t ahead = static_cast<int32_t>(static_cast<uint32_t>(frameEnd) - now);
        if (frameEnd != 0 && ahead > 0) {
            // Divides by the time that was left before this step, so the pose moves evenly and
            // arrives as the frame ends: with 60 ms ahead and dt 20, 20 / 80 covers a quarter of
            // the remaining way.
            const float share = static_cast<float>(dt) / static_cast<float>(ahead + dt);
            MoveToward(manPoses, i, AnimationKeyPose(row, frameIndex), share);
            continue;
        }
        if (frameEnd == 0 || -ahead > kMaxCatchUp) {
            int32_t variant = 0;
            int32_t duration = 0;
            int32_t count = 0;
            PickWeaponAnimation(i, variant, duration, count, random);
            TakePose(manPoses, i, AnimationKeyPose(row, variant));
            frameEnd = static_cast<int32_t>(now + static_cast<uint32_t>(duration));
            // Zero is the mark of a figure with no frame running.
            if (frameEnd == 0)
                frameEnd = 1;
            // The last variant leads back to 0: of 8 variants, 7 is followed by 0 and 3 by 4. The
            // return below ends the whole call, so figures with lower indices wait for the next
            // one.
            frameIndex = count - variant <= 1 ? 0 : variant + 1;
            return;
        }
        const int32_t frames = std::max(1, AnimationVariantCount(k, activity));
        uint32_t end = static_cast<uint32_t>(frameEnd);
        uint32_t start = end;
        int32_t f = frameIndex;
        // Walks on from the old end until a frame covers now. The minimum of 5 ms makes each pass
        // advance even where the base duration is 0, and keeps end - start above zero for the
        // division below. A frame that ended 100 ms ago, followed by one of 130 ms, puts the
        // figure 100 / 130 of the way from key f to the next.
        while (static_cast<int32_t>(now - end) >= 0) {
            start = end;
            f = frameIndex;
            const int32_t base = AnimationBaseDuration(k, activity, f);
            const int32_t step = TruncateToInt32(static_cast<float>(base) * animationPace[i]);
            end += static_cast<uint32_t>(std::max(5, step));
            frameIndex = f >= frames - 1 ? 0 : f + 1;
        }
        frameEnd = static_cast<int32_t>(end);
        if (frameEnd == 0)
            frameEnd = 1;
        TakePose(manPoses, i, AnimationKeyPose(row, f));
        const auto share = static_cast<float>(now - start) / static_cast<float>(end - start);
        MoveToward(manPoses, i, AnimationKeyPose(row, frameIndex), share);
    }
}

// Rubble counts under the unit itself but not at its waypoints, which are marked only for the
// selected unit of the local side.
void Infantry::MarkBuildingsForView()
{
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    if (map == nullptr)
        map = services.OperationMap();
    if (map == nullptr || !inPlay || SpotLevelForViewer(true) < kSpotSeen)
        return;
    float ax = x;
    float ay = y;
    ApparentPosition(&ax, &ay, nullptr);
    if (MarksBuilding(map->TerrainTypeAt(ax, ay), true))
        map->SetFeatureMark(ax, ay, heightAboveGround == 1.0f);
    if (services.SelectedUnit() != this || services.ScreenMode() == kPlaybackScreen ||
        !IsOwnUnitOf(SideIndexFromLocal(services.LocalSide())))
        return;
    for (int32_t i = waypointCount - 1; i >= 0; --i) {
        const Waypoint& w = waypoints[i];
        if (MarksBuilding(map->TerrainTypeAt(w.x, w.y), false))
            map->SetFeatureMark(w.x, w.y, w.upperLevel);
    }
}
