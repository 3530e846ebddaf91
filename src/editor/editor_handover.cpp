// The scenario handed over to play or to a file: units and flags put back
// on the map, set-up zones and spot levels, start cameras, the reinforcement
// slot table, and the test play with its return.
#include <algorithm>
#include <cmath>

#include "battle/battle.h"
#include "battle/objective_point.h"
#include "editor/map_view_2d.h"
#include "editor/scenario_editor.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "shell/application.h"
#include "units/unit.h"

// Prepares the edited scenario for play or for a file, and takes it back after a test play.
// Settling comes first and gives units and flags without a valid place a position; set-up zones
// are then read from the map cells under the units, and default cameras are derived from unit
// positions. A save uses all three steps, while TestPlay settles and sets the cameras. The home
// edges and the saving state reach the per-unit helper through globals, so they must be set before
// it runs. Leave is the counterpart of TestPlay and restores the editor's panes, flag and local
// side.
bool gLastFlagDynamic = false;
bool gSavingScenario = false;
// Indexed by side, 0 German and 1 Allied. SettleUnitsAndFlags renews both entries before it places
// units; the starting values equal the edges that ApplyBattleParameters assigns to a side owning
// none.
int32_t gSideHomeEdge[2] = {2, 0};

namespace {

constexpr float kAircraftParking = -500.0f;
constexpr int32_t kHiddenForDeployment = 7;
constexpr int32_t kDefaultGermanZone = 4;
constexpr int32_t kDefaultAlliedZone = 1;
constexpr float kCellScale = 0.05f;
constexpr float kMapMargin = 0.1f;
constexpr float kCameraDistance = 25.0f;
// A height step of 99 marks a camera as not set. RenewDefaultCamera writes it to have
// SetDefaultCameraPositions compute a new start.
constexpr int32_t kCameraStepUnset = 99;
constexpr int32_t kCameraStepDefault = 2;
constexpr float kCameraReach = -100.0f;
// How far in from its corner a side without units starts its camera: the
// default step's eye, 92 units behind the point it looks at, then stands
// inside the map.
constexpr float kDefaultStepEyeBehind = 92.0f;
// 25 + 92 = 117 units from each of the two map edges that meet in the corner.
constexpr float kCornerInset = kCameraDistance + kDefaultStepEyeBehind;
// 225 degrees in radians, used in the corner where x and y are greatest. The next constant is the
// opposite direction, 45 degrees, for the corner near 0, 0.
constexpr float kNorthEastHeading = 3.9269907f;
constexpr float kSouthWestHeading = 0.7853982f;
constexpr float kDegreesToRadians = 0.017453292f;
// Buildings with an upper floor, and bridges.
constexpr int32_t kFirstUpperFloorType = 33, kLastUpperFloorType = 34;
constexpr int32_t kFirstBridgeType = 36, kLastBridgeType = 44;

int32_t SideOf(const Unit& unit)
{
    return static_cast<int32_t>(SideIndexOf(unit.side));
}

// The battle's data when there is a battle, else the operation's.
template <class F>
bool WithPlayedData(Battle* battle, Operation* operation, F&& visit)
{
    // An operation under test play has a battle as well, and then the battle's units are the ones
    // to handle. The visitor is compiled for both types, so it may use only members that Battle
    // and Operation share.
    if (battle != nullptr) {
        visit(*battle);
        return true;
    }
    if (operation != nullptr) {
        visit(*operation);
        return true;
    }
    return false;
}

// Units without a place go to their side's home edge, those of the side
// defending an operation behind its no man's land; saving a scenario without
// a battle leaves their heights as the author set them.
void SettleUnit(Unit& unit, float w, float h, Battle* battle, Operation* operation)
{
    // Aircraft are parked off the map whatever position they had. This test has to come first, or
    // the parked position would count as outside the map and send them to an edge.
    if (unit.kind == kUnitKindAircraft) {
        unit.x = kAircraftParking;
        unit.y = kAircraftParking;
    } else if ((unit.x == 0.0f && unit.y == 0.0f) || unit.x < 0.0f || unit.x >= w || unit.y < 0.0f || unit.y >= h) {
        // Reached by units at exactly 0, 0, the mark for no place that ApplyOperationParameters
        // also writes, and by units outside the map. A unit at 0, 50 keeps its place.
        const int32_t side = SideOf(unit);
        int32_t inset = 0;
        // Only the side that is not attacking is set back from the edge, by twice the setting: 160
        // gives an inset of 320.
        if (operation != nullptr && side != operation->attacker)
            inset = 2 * operation->Settings().noMansLand;
        unit.PlaceAtMapEdge(gSideHomeEdge[side], inset);
    }
    if (gSavingScenario && battle == nullptr)
        return;
    // Looked up after the placement, because the unit may now stand on other terrain. A height
    // above zero survives only on types 33 and 34, one below zero only on types 36 to 44; anywhere
    // else it returns to ground level.
    const int32_t type = unit.TerrainTypeHere();
    if (unit.heightAboveGround > 0.0f && (type < kFirstUpperFloorType || type > kLastUpperFloorType))
        unit.heightAboveGround = 0.0f;
    else if (unit.heightAboveGround < 0.0f && (type < kFirstBridgeType || type > kLastBridgeType))
        unit.heightAboveGround = 0.0f;
}

void SettleObjective(ObjectivePoint& point, float w, float h)
{
    // Each coordinate is judged alone, so a flag with a good x keeps it while y is drawn anew. The
    // draw covers w - 20 and is shifted by 10, which leaves a margin at both edges.
    if (point.x <= 0.0f || point.x >= w)
        point.x = RandomFloat(w - 20.0f) + 10.0f;
    if (point.y <= 0.0f || point.y >= h)
        point.y = RandomFloat(h - 20.0f) + 10.0f;
}

// The first edge of the list that the side owns, else the fallback.
int32_t FirstOwnedEdge(const int32_t owners[4], int32_t side, std::initializer_list<int32_t> order, int32_t fallback)
{
    for (int32_t edge : order) {
        if (owners[edge] == side)
            return edge;
    }
    return fallback;
}

// The coarse cell under a point, as x-major index; -1 outside the map.
int32_t CellIndexAt(const BattleMap& map, float x, float y)
{
    // A cell is 20 units wide, so x = 50 gives 2.5 and thus column 2.
    const int32_t column = TruncateToInt32(x * kCellScale);
    const int32_t row = TruncateToInt32(y * kCellScale);
    const int32_t rows = map.Height();
    // The row needs its own test, because one past the end would slip into the next column. With
    // 50 rows, column 2 and row 55 would give 155, which is column 3, row 5. The column is covered
    // by the range test on the index.
    if (row < 0 || row >= rows)
        return -1;
    // Computed in 64 bits so that a far-off column cannot overflow the product before it is
    // tested.
    const int64_t index = static_cast<int64_t>(column) * rows + row;
    if (index < 0 || index >= static_cast<int64_t>(map.Width()) * rows)
        return -1;
    return static_cast<int32_t>(index);
}

void AssignUnitSetupZone(Unit& unit, bool play, const BattleMap* map, bool operation)
{
    // The editing state: every unit is visible and its zone is cleared, to be read from the map
    // again at the next hand-over. The hidden mark is not derived from the map, so it has to
    // survive.
    if (!play) {
        unit.spotLevel = kSpotIdentified;
        if (unit.setupZone != kHiddenForDeployment)
            unit.setupZone = 0;
        return;
    }
    // For play no unit starts out spotted. Hidden units keep their mark, and aircraft, parked off
    // the map, have no cell from which a zone could be read.
    unit.spotLevel = kSpotNone;
    if (unit.setupZone == kHiddenForDeployment || unit.kind == kUnitKindAircraft || map == nullptr)
        return;
    int32_t index = CellIndexAt(*map, unit.x, unit.y);
    // A unit outside the map is itself moved to 0.1 inside the nearest edge and looked up once
    // more. If there is still no cell, its zone stays as it is.
    if (index < 0) {
        const float w = map->SizeX(), h = map->SizeY();
        unit.x = unit.x < kMapMargin ? kMapMargin : unit.x > w - kMapMargin ? w - kMapMargin : unit.x;
        unit.y = unit.y < kMapMargin ? kMapMargin : unit.y > h - kMapMargin ? h - kMapMargin : unit.y;
        index = CellIndexAt(*map, unit.x, unit.y);
        if (index < 0)
            return;
    }
    const int32_t rows = map->Height();
    // Undoes the x-major index: with 50 rows, 107 is column 107 / 50 = 2 and row 107 % 50 = 7.
    const int32_t zone = map->Cell(index / rows, index % rows).setupZone;
    const bool german = SideOf(unit) == 0;
    // Zones from 4 up are German, other nonzero zones Allied, and 0 is nobody's. The comparison
    // holds when zone and unit agree: zone 5 with a German unit, or zone 2 with an Allied one.
    const bool ownZone = zone != 0 && (zone >= kDefaultGermanZone) == german;
    if (ownZone)
        unit.setupZone = zone;
    else
        unit.setupZone = operation ? (german ? kDefaultGermanZone : kDefaultAlliedZone) : 0;
}

}  // namespace

// Counts a flag when it is dynamic, of whatever kind, or when it is small. A list of dynamic flags
// is therefore counted whole, a static one only for its small flags. gLastFlagDynamic is left with
// the state of the last flag visited; objects of other types change neither result.
void CountSmallFlags(BaseObject* object, int32_t* count)
{
    auto* point = dynamic_cast<ObjectivePoint*>(object);
    if (point == nullptr)
        return;
    gLastFlagDynamic = point->dynamic;
    if (point->dynamic || point->kind == 0)
        ++*count;
}

void SetDefaultCameraPositions(Battle* battle, Operation* operation)
{
    WithPlayedData(battle, operation, [](auto& data) {
        if (data.map == nullptr)
            return;
        BattleMap& map = *data.map;
        const float w = map.SizeX(), h = map.SizeY();
        for (int32_t side = 0; side < 2; ++side) {
            MapCamera& camera = map.Camera(side);
            // A camera that was set and lies between -100 and the far map edge on both axes is
            // kept, so a view chosen by the author survives repeated calls.
            if (camera.heightStep != kCameraStepUnset && camera.x >= kCameraReach && camera.x <= w &&
                camera.y >= kCameraReach && camera.y <= h)
                continue;
            camera.heightStep = kCameraStepDefault;
            if (Unit* unit = data.FirstUnitOfSide(side)) {
                // The angle is converted because cos and sin below take radians. The vector runs
                // from the middle of the map to the side's first unit, and the camera's point is
                // set 25 units from that unit along this line.
                camera.heading = AngleOfVector(unit->x - w * 0.5f, unit->y - h * 0.5f) * kDegreesToRadians;
                camera.x = unit->x - kCameraDistance * std::cos(camera.heading);
                camera.y = unit->y - kCameraDistance * std::sin(camera.heading);
            } else {
                // No units yet (a new battle or operation): the camera looks
                // across the map from the side's corner, its eye over the
                // map rather than over the plain beyond it.
                camera.heading = side == 0 ? kNorthEastHeading : kSouthWestHeading;
                // On a small map the inset stops at the middle: where the shorter side is 200, it
                // is 100 instead of 117.
                const float inset = std::min(kCornerInset, std::min(w, h) * 0.5f);
                camera.x = side == 0 ? w - inset : inset;
                camera.y = side == 0 ? h - inset : inset;
            }
        }
    });
}

// Marks one side's camera as unset and then runs the default step for both. The other side keeps
// its camera if that one is valid; a side other than 0 or 1 marks nothing.
void RenewDefaultCamera(Battle* battle, Operation* operation, int32_t side)
{
    WithPlayedData(battle, operation, [side](auto& data) {
        if (data.map != nullptr && (side == 0 || side == 1))
            data.map->Camera(side).heightStep = kCameraStepUnset;
    });
    SetDefaultCameraPositions(battle, operation);
}

// --- Reinforcement slots

void ScenarioEditor::GetReinforcementSlot(int32_t& arrival, float& probability) const
{
    // Slot 0 has no arrival data and reads as zeros, like a slot out of range. The rest lie five
    // to a side: side index 1 with slot 3 gives 1 * 5 + 3 - 1 = 7.
    const int32_t slot = CurrentPurchaseSlot();
    if (slot < 1 || slot >= kSlots) {
        arrival = 0;
        probability = 0.0f;
        return;
    }
    const int32_t index = SideSlot(PurchaseSide()) * 5 + slot - 1;
    arrival = slotArrival[index];
    probability = slotProbability[index];
}

void ScenarioEditor::SetReinforcementSlot(int32_t arrival, float probability)
{
    const int32_t slot = CurrentPurchaseSlot();
    // A slot without a table entry is ignored, which keeps the write inside the arrays.
    if (slot < 1 || slot >= kSlots)
        return;
    const int32_t index = SideSlot(PurchaseSide()) * 5 + slot - 1;
    slotArrival[index] = arrival;
    slotProbability[index] = probability;
}

void ScenarioEditor::FillReinforcementGroup(int32_t side, int32_t slot, int32_t& arrivalTurn, float& probability,
                                            float& x, float& y)
{
    // Slots count from 0 here, while the purchase slots above count from 1, so slot 2 is purchase
    // slot 3. For an index out of range the caller's values are left untouched.
    if (side < 0 || side > 1 || slot < 0 || slot >= 5)
        return;
    const int32_t index = side * 5 + slot;
    arrivalTurn = slotArrival[index];
    probability = slotProbability[index];
    x = slotX[index];
    y = slotY[index];
}

// --- Hand-over

void ScenarioEditor::SettleUnitsAndFlags()
{
    Battle* battle = CurrentBattle();
    Operation* operation = CurrentOperation();
    if (operation != nullptr) {
        // In an operation both sides share the entry edge; SettleUnit separates them by the
        // defender's inset.
        gSideHomeEdge[0] = gSideHomeEdge[1] = operation->Settings().entryEdge;
    } else if (battle != nullptr) {
        // Each side has its own order of preference. With owners 1, 1, 2, 0 for edges 0 to 3, side
        // 0 passes over edges 2 and 1 and takes 3, while side 1 takes 0 at once.
        gSideHomeEdge[0] = FirstOwnedEdge(battle->edgeOwner, 0, {2, 1, 3}, 0);
        gSideHomeEdge[1] = FirstOwnedEdge(battle->edgeOwner, 1, {0, 3, 1}, 2);
    }
    WithPlayedData(battle, operation, [&](auto& data) {
        if (data.map == nullptr)
            return;
        const float w = data.map->SizeX(), h = data.map->SizeY();
        for (int32_t i = 0; i < data.units.Count(); ++i) {
            if (Unit* unit = UnitOf(data.units, i))
                SettleUnit(*unit, w, h, battle, operation);
        }
    });
    if (battle != nullptr) {
        if (battle->map == nullptr)
            return;
        const float w = battle->map->SizeX(), h = battle->map->SizeY();
        for (int32_t i = 0; i < battle->objectives.Count(); ++i) {
            if (auto* point = dynamic_cast<ObjectivePoint*>(battle->objectives.Get(i)))
                SettleObjective(*point, w, h);
        }
    }
}

void ScenarioEditor::AssignSetupZones(bool play)
{
    const bool operation = CurrentOperation() != nullptr;
    WithEditedData([&](auto& data) {
        for (int32_t i = 0; i < data.units.Count(); ++i) {
            if (Unit* unit = UnitOf(data.units, i))
                AssignUnitSetupZone(*unit, play, data.map, operation);
        }
        // Units waiting in groups get only a spot level: SettleUnitsAndFlags does not place them,
        // so no map cell is consulted for a zone.
        for (OrderedHandleList& groups : data.reinforcementGroups) {
            for (int32_t g = 0; g < groups.Count(); ++g) {
                auto* group = groups.template GetAs<ReinforcementGroup>(g);
                for (int32_t i = 0; group != nullptr && i < group->units.Count(); ++i) {
                    if (Unit* unit = UnitOf(group->units, i))
                        unit->spotLevel = play ? kSpotNone : kSpotIdentified;
                }
            }
        }
    });
}

// --- Test play

void ScenarioEditor::TestPlay()
{
    testPlay = true;
    if (mapView != nullptr)
        mapView->Invalidate();
    if (gApplication != nullptr)
        gApplication->DrawFrame();
    // Must come before the reload: what the view still holds has to be in the map when the game is
    // written to the scratch file, or the test play would lack it.
    if (mapView != nullptr) {
        if (BattleMap* map = EditedMap())
            mapView->ApplyToMap(*map);
    }
    // The game is written out and read back here, so no battle or operation pointer is carried
    // across this call; the code below asks for them again.
    host_.ReloadViaTempFile();
    if (titlePane != nullptr)
        host_.Session().title.Assign(titlePane->name);
    if (Operation* operation = CurrentOperation()) {
        // An operation is tested through a battle made for the purpose, which Leave removes again.
        // A scenario that is itself a battle is played directly.
        Battle* battle = host_.CreateBattle();
        host_.SetBattle(battle);
        operation->SetUpBattle(*battle);
    } else if (Battle* battle = CurrentBattle()) {
        battle->ObjectivesToMarkers();
    }
    // Follows the set-up of the battle, because from then on the battle's units are settled and no
    // longer the operation's. The cameras below need the settled positions.
    SettleUnitsAndFlags();
    if (dialogPanel != nullptr)
        dialogPanel->SetVisible(false);
    if (rootPane != nullptr)
        rootPane->SetTransparent(true);
    host_.Session().localSide = 1;
    SetDefaultCameraPositions(CurrentBattle(), CurrentOperation());
    if (Battle* battle = CurrentBattle())
        battle->OpenBattleScreen(false, true);
}

void ScenarioEditor::Leave()
{
    Battle* battle = CurrentBattle();
    if (battle != nullptr) {
        Operation* operation = CurrentOperation();
        // Without an operation the battle is the scenario itself and stays in force, so the
        // markers made by TestPlay are turned back into objectives.
        if (operation == nullptr)
            battle->MarkersToObjectives();
        battle->CloseBattleScreen(false);
        if (operation != nullptr) {
            // TakeBack still reads the battle, so it has to run before SetBattle(nullptr) deletes
            // it.
            operation->TakeBack(*battle);
            host_.SetBattle(nullptr);
        }
    }
    if (gApplication != nullptr)
        gApplication->ToggleDisplayMode(false);
    if (dialogPanel != nullptr)
        dialogPanel->SetVisible(true);
    if (rootPane != nullptr)
        rootPane->SetTransparent(false);
    testPlay = false;
    // Replaces the side 1 that TestPlay had set for the player.
    host_.Session().localSide = 2;
}
