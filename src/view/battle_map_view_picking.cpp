// What the view's mouse keeps between a press and a release: the object
// found by the last pick, the cursor point, and the marks of the group the
// player selects with Shift, a headquarters' double-click or a band.
#include <algorithm>

#include "battle/battle.h"
#include "game/game_session.h"
#include "map/map_feature.h"
#include "units/unit.h"
#include "view/battle_map_view.h"

// Switching on forgets the last result. Switching off keeps it, so what was picked can still be
// read after the pass.
void BattleMapView::SetPicking(bool on)
{
    pickingActive_ = on;
    if (on) {
        pickedUnit_ = nullptr;
        pickedFeature_ = nullptr;
    }
}

// Ignored while picking is off. When several units are recorded in one pass, the last one stays.
// Units and features are kept apart, so a pass can leave one of each.
void BattleMapView::RecordPickedUnit(Unit& unit)
{
    if (pickingActive_)
        pickedUnit_ = &unit;
}

void BattleMapView::RecordPickedFeature(MapFeature& feature)
{
    if (pickingActive_)
        pickedFeature_ = &feature;
}

// Changes x and y just when a feature was picked; with a null result the caller's point is as it
// was.
MapFeature* BattleMapView::PickedFeaturePoint(float& x, float& y) const
{
    if (pickedFeature_ != nullptr)
        pickedFeature_->PullTowardCentre(x, y);
    return pickedFeature_;
}

// A unit without an entry is not in the group, so absence itself is the answer kNotInGroup.
int32_t BattleMapView::GroupMarkOf(const Unit& unit) const
{
    for (const Marked& marked : groupMarks_) {
        if (marked.unit == &unit)
            return marked.mark;
    }
    return kNotInGroup;
}

// Keeps at most one entry for each unit and stores no entry with the mark kNotInGroup: that mark
// erases. The list holds addresses and owns no units.
void BattleMapView::SetGroupMark(Unit& unit, int32_t mark)
{
    auto found = std::find_if(groupMarks_.begin(), groupMarks_.end(),
                              [&](const Marked& marked) { return marked.unit == &unit; });
    if (mark == kNotInGroup) {
        if (found != groupMarks_.end())
            groupMarks_.erase(found);
    } else if (found != groupMarks_.end()) {
        found->mark = mark;
    } else {
        groupMarks_.push_back({&unit, mark});
    }
}

void BattleMapView::ClearGroupMarks() { groupMarks_.clear(); }

// Makes the band's marks permanent. MarkForBand passes over kInGroup units, so a later band adds
// to the group without dropping these.
void BattleMapView::KeepBandInGroup()
{
    for (Marked& marked : groupMarks_) {
        if (marked.mark == kInBand)
            marked.mark = kInGroup;
    }
}

void BattleMapView::BeginBandSelection(float x, float y)
{
    // The anchor is the corner that stays put, in whole pixels: 10.9 becomes 10. The opposite
    // corner is the moving drag point.
    cursor_.bandAnchorX = static_cast<int32_t>(x);
    cursor_.bandAnchorY = static_cast<int32_t>(y);
    if (BattleHost* host = battle_.Host())
        host->SetScreenMode(kScreenModeBandSelect);
    battle_.groupSelected = 1;
}

Rect BattleMapView::BandRect() const
{
    // Puts the corners in order, so the band may be dragged in any direction: anchor (50, 80) and
    // drag point (20, 100) give left 20, top 80, right 50, bottom 100.
    return {std::min(cursor_.bandAnchorX, cursor_.dragX), std::min(cursor_.bandAnchorY, cursor_.dragY),
            std::max(cursor_.bandAnchorX, cursor_.dragX), std::max(cursor_.bandAnchorY, cursor_.dragY)};
}

void BattleMapView::MarkForBand(Unit& unit, const Rect& drawnBox)
{
    // Units already in the group keep their mark whatever the band does. Those that take no orders
    // or are riding are left alone as well.
    if (GroupMarkOf(unit) == kInGroup || !unit.AcceptsOrders() || unit.IsRiding(false))
        return;
    const Rect band = BandRect();
    auto between = [](int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; };
    // On each axis an edge of the drawn box must lie within the band, limits included. With a band
    // from 20 to 50, a box from 45 to 70 meets it by its left edge.
    const bool meets = (between(drawnBox.left, band.left, band.right) || between(drawnBox.right, band.left, band.right)) &&
                       (between(drawnBox.top, band.top, band.bottom) || between(drawnBox.bottom, band.top, band.bottom));
    // Called again as the band changes, this also takes the mark off a unit the band no longer
    // meets.
    SetGroupMark(unit, meets ? kInBand : kNotInGroup);
}
