// After a battle of an operation: the front moves, the battle's units, map
// changes and damage go back into the operation, and the units are sorted,
// repaired, resupplied and pushed behind the new lines.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "battle/battle.h"
#include "battle/operation.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "map/ground_object.h"
#include "map/map_feature.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/unit_factory.h"
#include "units/vehicle/vehicle.h"

namespace {

// Upper limit of the flood stack in SortBySupply. A cell refused because the stack is full is not
// marked, so another neighbour can still push it later.
constexpr int32_t kMaxFloodStack = 100000;

int32_t SideOf(const Unit& unit)
{
    return static_cast<int32_t>(SideIndexOf(unit.side));
}

bool OnMap(const Unit& unit)
{
    return unit.offMapState == 0;
}

// A surrendered unit counts for the side that holds it.
int32_t HoldingSide(Unit& unit)
{
    const int32_t side = SideOf(unit);
    return unit.HasSurrendered() ? 1 - side : side;
}

void SetContestedToZero(BattleMap& map)
{
    // Zone 0 is passable for both sides in SortBySupply and open to FillEmpty, so this changes how
    // later steps read these cells.
    for (int32_t x = 0; x < map.Width(); ++x)
        for (int32_t y = 0; y < map.Height(); ++y)
            if (map.Cell(x, y).setupZone == kSetupZoneContested)
                map.Cell(x, y).setupZone = 0;
}

// The map side index whose zone a code stands for: 1 German (4), 0 Allied.
int32_t ZoneSide(int32_t code)
{
    return code == 4 ? 1 : 0;
}

void PromoteArea(BattleMap& map, const CellWindow& area, int32_t code)
{
    // The row limits go in with the upper one first, the reverse of the FillSetupZoneRect call in
    // UpdateZones.
    map.PromoteSetupZoneRect(ZoneSide(code), area.column, area.column + area.columns, area.row + area.rows, area.row);
}

void FillEmpty(BattleMap& map, const CellWindow& area, int32_t code)
{
    // Only cells still at 0 are filled, so zones marked by units survive. Cells off the map are
    // skipped, so the area may reach over the edge.
    for (int32_t x = area.column; x < area.column + area.columns; ++x)
        for (int32_t y = area.row; y < area.row + area.rows; ++y)
            if (x >= 0 && y >= 0 && x < map.Width() && y < map.Height() && map.Cell(x, y).setupZone == 0)
                map.Cell(x, y).setupZone = static_cast<uint8_t>(code);
}

void ClearCarry(Vehicle& vehicle)
{
    // Cuts the link from both ends, but an infantry unit that already names another carrier keeps
    // it. Needed before a vehicle is deleted, or its riders would point at freed memory.
    for (Unit** link : {&vehicle.passenger, &vehicle.towedUnit}) {
        if (auto* infantry = dynamic_cast<Infantry*>(*link); infantry != nullptr && infantry->carrier == &vehicle)
            infantry->carrier = nullptr;
        *link = nullptr;
    }
}

}  // namespace

// --- The front

int32_t Operation::FrontFromPosition(float p) const
{
    // Half a cell is added so that the position rounds to the nearest cell line: 390 gives 400 /
    // 20 = 20. The window's origin then turns it into a cell of the operation map.
    int32_t c = TruncateToInt32((p + 10.0f) * 0.05f) + (AttackAlongX() ? windowColumn : windowRow);
    if (map != nullptr) {
        // The front is counted from the entry edge. For edges 1 and 2, where cell numbers fall as
        // the attacker advances, the value is mirrored: cell 70 on a map 200 wide becomes 130.
        if (entryEdge == 1)
            c = map->Height() - c;
        else if (entryEdge == 2)
            c = map->Width() - c;
    }
    if (operationType == 2)
        return c;
    // Outside type 2 the movement is stretched by 1.6 from the old front: from 30, a measured 40
    // gives 30 + 16 = 46 and a measured 25 gives 30 - 8 = 22.
    return frontPosition + TruncateToInt32(static_cast<float>(c - frontPosition) * 1.6f);
}

// Finds the new front as a weighted mean of unit positions along the attack axis. A unit counts
// only if it moves the front in its own side's favour. It must run while the battle still exists
// and before TakeBack, since it reads positions in battle coordinates.
void Operation::MoveFrontLine()
{
    Battle* battle = GetCurrentParts().CurrentBattle();
    if (battle == nullptr || battle->map == nullptr || map == nullptr)
        return;
    const bool alongX = AttackAlongX();
    std::vector<Unit*> lists[2];  // attacker, defender
    // Units out of play, off the map or surrendered hold no ground and have no say.
    for (int32_t i = 0; i < battle->units.Count(); ++i) {
        Unit* unit = UnitOf(battle->units, i);
        if (unit == nullptr || !unit->inPlay || !OnMap(*unit) || unit->HasSurrendered())
            continue;
        lists[SideOf(*unit) == attacker ? 0 : 1].push_back(unit);
    }
    const float length = alongX ? battle->map->SizeX() : battle->map->SizeY();
    // The mean starts at the middle of the battle map with a weight of only 0.01, so that a battle
    // without usable units still gives a front and any real weight soon outweighs it. For a length
    // of 1200, sum is 6 and sum / weight is 600.
    float sum = length * 0.5f * 0.01f;
    float weight = 0.01f;
    bool accepted = true;
    // Passes repeat until one accepts nobody, because each accepted unit shifts the mean and may
    // make a refused one useful. Accepted units leave their list, so the loop ends.
    while (accepted && (!lists[0].empty() || !lists[1].empty())) {
        accepted = false;
        for (int32_t role = 0; role < 2; ++role) {
            std::vector<Unit*>& list = lists[role];
            for (size_t i = 0; i < list.size();) {
                // The unit is tried on copies of the sums, so a refusal leaves the running mean as
                // it was.
                float s = sum;
                float w = weight;
                list[i]->AddWeightedPosition(alongX, s, w, role == 0 && operationType != 2);
                const int32_t before = FrontFromPosition(sum / weight);
                const int32_t after = FrontFromPosition(s / w);
                // Compared in whole cells from the entry edge: an attacker must raise the front
                // and a defender lower it. A shift too small to change the cell is refused for
                // now.
                if (role == 0 ? after > before : after < before) {
                    sum = s;
                    weight = w;
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    accepted = true;
                } else {
                    ++i;
                }
            }
        }
    }
    // frontPosition is written only here because FrontFromPosition measures from the old value;
    // changing it during the passes would stretch the movement again and again.
    frontPosition = FrontFromPosition(sum / weight);
    if (operationType == 2) {
        // Type 2 keeps the front away from both ends by the width of no man's land in cells plus
        // 4. With 400 metres that is 20 + 4 = 24, so the front stays between 24 and AxisLength() -
        // 24.
        const int32_t m = TruncateToInt32(static_cast<float>(noMansLand) * 0.05f + 4.0f);
        frontPosition = std::min(std::max(frontPosition, m), AxisLength() - m);
    }
}

// --- Taking the battle back

void Operation::TakeBack(Battle& battle)
{
    // The inverse of the shift in SetUpBattle. It relies on windowColumn and windowRow still being
    // those of the battle just fought.
    const float dx = static_cast<float>(windowColumn) * 20.0f;
    const float dy = static_cast<float>(windowRow) * 20.0f;
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr)
            continue;
        unit->x += dx;
        unit->y += dy;
        unit->ReleaseTextures();
        units.Append(unit);
    }
    // The units now belong to the operation, so the list is emptied without deleting them. This
    // happens before the map check, so they are handed over even when a map is absent.
    battle.units.Clear(false);
    if (battle.map == nullptr || map == nullptr)
        return;
    BattleMap& from = *battle.map;
    // Moves all objects without a bounds test: CropMapForBattle took them out of the operation's
    // map, so the battle's list is the only one holding them.
    auto moveObjects = [&](HandleList& source, HandleList& target) {
        for (int32_t i = 0; i < source.Count(); ++i) {
            if (auto* object = dynamic_cast<GroundObject*>(source.Get(i))) {
                object->x += dx;
                object->y += dy;
                target.Append(object);
            }
        }
        source.Clear(false);
    };
    moveObjects(from.TerrainObjects(), map->TerrainObjects());
    moveObjects(from.Marks(), map->Marks());
    MapGrid<uint8_t>& fire = from.FireGrid();
    MapGrid<uint8_t>& ownFire = map->FireGrid();
    // Burnt cells are settled before the features are copied below, so that the copies already
    // carry the destruction. The operation's fire in the same cells is put out; the editor leaves
    // the features standing.
    for (int32_t x = 0; x < from.Width(); ++x) {
        for (int32_t y = 0; y < from.Height(); ++y) {
            if (fire.At(x, y) == 0)
                continue;
            if (!GetUnitServices().EditorOpen()) {
                if (MapFeature* feature = from.FindFeatureAtCell(x, y))
                    feature->Destroy(from);
            }
            if (ownFire.Contains(x + windowColumn, y + windowRow))
                ownFire.At(x + windowColumn, y + windowRow) = 0;
        }
    }
    // The battle's features replace the operation's in the window.
    HandleList& own = map->Features();
    // Runs backwards so that a removal does not shift the entries still to be looked at. Only
    // features inside the window go; without this step each would exist twice after the copying.
    for (int32_t i = own.Count() - 1; i >= 0; --i) {
        auto* feature = dynamic_cast<MapFeature*>(own.Get(i));
        if (feature != nullptr && feature->col >= windowColumn && feature->col < windowColumn + from.Width() &&
            feature->row >= windowRow && feature->row < windowRow + from.Height())
            own.RemoveAt(i, true);
    }
    HandleList& features = from.Features();
    for (int32_t i = 0; i < features.Count(); ++i) {
        if (auto* feature = dynamic_cast<MapFeature*>(features.Get(i)))
            own.Append(ShiftedFeatureState(*feature, windowColumn, windowRow));
    }
    // Read again, the map is what a saved operation would hold: its
    // features in the order the terrain gives them, with their states. The
    // editor keeps its map, which its screens show.
    if (!GetUnitServices().EditorOpen()) {
        // When the rebuild fails, the operation goes on with the map just updated.
        if (BattleMap* rebuilt = RebuiltThroughFile(*map)) {
            delete map;
            map = rebuilt;
        }
    }
}

// Used both ways, with a negative shift into the battle and a positive one back. The caller owns
// the copy. The fields are copied one by one, so a new state field of MapFeature must be added
// here or it is lost at each crossing.
MapFeature* Operation::ShiftedFeatureState(const MapFeature& feature, int32_t columns, int32_t rows)
{
    auto* copy = new MapFeature;
    copy->col = feature.col + columns;
    copy->row = feature.row + rows;
    copy->damage = feature.damage;
    copy->destroyed = feature.destroyed;
    copy->joinX = feature.joinX;
    copy->joinY = feature.joinY;
    copy->kind = feature.kind;
    copy->tall = feature.tall;
    copy->creationByte = feature.creationByte;
    for (int32_t k = 0; k < 4; ++k) {
        copy->corners[k] = feature.corners[k];
        // The corners are in map units, not cells: a shift of 3 columns moves them by 60.
        copy->corners[k].x += static_cast<float>(columns) * 20.0f;
        copy->corners[k].y += static_cast<float>(rows) * 20.0f;
    }
    return copy;
}

// --- Zones and supply

void Operation::UpdateZones(bool promote)
{
    // Rebuilds the setup zones from nothing: units mark their surroundings first, then each side's
    // area fills what is still empty. With promote, zones in the other side's area are raised and
    // the units follow them.
    if (map == nullptr)
        return;
    map->FillSetupZoneRect(0, 0, map->Width(), 0, map->Height());
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            unit->MarkSetupZone();
    }
    const int32_t attackerCode = MainCode(attacker);
    const int32_t defenderCode = MainCode(1 - attacker);
    // The areas leave out the gap at the front, so a cell there keeps zone 0 unless a unit has
    // marked it.
    FillEmpty(*map, SideArea(attacker, true), attackerCode);
    FillEmpty(*map, SideArea(1 - attacker, true), defenderCode);
    if (!promote)
        return;
    // Here the areas include the gap, and each is promoted for the opposing side's code.
    PromoteArea(*map, SideArea(attacker, false), defenderCode);
    PromoteArea(*map, SideArea(1 - attacker, false), attackerCode);
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit == nullptr)
            continue;
        const int32_t here = map->SetupZoneAt(unit->x, unit->y);
        // A unit follows its cell only by a single step. One with zone 4 on a cell of zone 5 takes
        // 5, while on a cell of zone 1, which is the other side's ground, it keeps 4.
        if (here == unit->setupZone + 1 || here == unit->setupZone - 1)
            unit->setupZone = here;
    }
}

// Floods from each side's home edge through its own and empty cells, then puts every unit into
// suppliedUnits or cutOffUnits. Both lists must be empty beforehand, which MergeBattle ensures by
// clearing them at its end.
void Operation::SortBySupply()
{
    if (map == nullptr)
        return;
    const int32_t w = map->Width();
    const int32_t h = map->Height();
    std::vector<uint8_t> connected(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::vector<std::pair<int32_t, int32_t>> stack;
    for (int32_t side : {attacker, 1 - attacker}) {
        std::fill(connected.begin(), connected.end(), 0);
        const int32_t code = MainCode(side);
        // The attacker is supplied from the entry edge, the defender from the one opposite.
        const int32_t edge = side == attacker ? entryEdge : (entryEdge + 2) % 4;
        auto open = [&](int32_t x, int32_t y) {
            if (x < 0 || y < 0 || x >= w || y >= h)
                return false;
            const int32_t zone = map->Cell(x, y).setupZone;
            // The grid is stored column by column: with h = 300, cell (2, 3) is entry 603. A
            // marked cell is refused, which keeps the flood from running in circles.
            return (zone == 0 || zone == code) && connected[static_cast<size_t>(x) * h + y] == 0;
        };
        auto push = [&](int32_t x, int32_t y) {
            if (!open(x, y) || stack.size() >= static_cast<size_t>(kMaxFloodStack))
                return;
            // Marked when pushed, not when popped, so no cell is on the stack twice.
            connected[static_cast<size_t>(x) * h + y] = 1;
            stack.emplace_back(x, y);
        };
        const int32_t along = edge == 0 || edge == 2 ? h : w;
        // Every cell of the home edge is a possible start, since enemy zones may split the edge
        // into separate stretches. Each flood is run to its end before the next start.
        for (int32_t k = 0; k < along; ++k) {
            switch (edge) {
            case 0: push(0, k); break;
            case 1: push(k, h - 1); break;
            case 2: push(w - 1, k); break;
            default: push(k, 0); break;
            }
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                push(x + 1, y);
                push(x - 1, y);
                push(x, y + 1);
                push(x, y - 1);
            }
        }
        for (int32_t i = 0; i < units.Count(); ++i) {
            Unit* unit = UnitOf(units, i);
            if (unit == nullptr || SideOf(*unit) != side)
                continue;
            // Puts the unit back to its side's plain code, undoing an earlier promotion.
            unit->setupZone = code;
            const int32_t cx = TruncateToInt32(unit->x * 0.05f);
            const int32_t cy = TruncateToInt32(unit->y * 0.05f);
            // The bounds are tested before the grid is read, so a unit outside the map simply
            // counts as not linked.
            const bool linked = !unit->HasSurrendered() && OnMap(*unit) && cx >= 0 && cy >= 0 && cx < w && cy < h &&
                                connected[static_cast<size_t>(cx) * h + cy] != 0;
            // Fortifications count as supplied wherever they stand.
            if (linked || unit->kind == kUnitKindFortification)
                suppliedUnits.Append(unit);
            else
                cutOffUnits.Append(unit);
        }
    }
}

// Moves units that stand outside their side's area into it, leaving the gap at the front clear. It
// works on the supply lists, so SortBySupply has to come first.
void Operation::PushBehindLines()
{
    for (int32_t side : {attacker, 1 - attacker}) {
        const CellWindow area = SideArea(side, true);
        const float left = static_cast<float>(area.column) * 20.0f;
        const float bottom = static_cast<float>(area.row) * 20.0f;
        const float right = static_cast<float>(area.column + area.columns) * 20.0f;
        const float top = static_cast<float>(area.row + area.rows) * 20.0f;
        auto push = [&](HandleList& list) {
            for (int32_t i = 0; i < list.Count(); ++i) {
                Unit* unit = UnitOf(list, i);
                // A surrendered unit is moved with its captors, so the holding side decides and
                // not its own.
                if (unit == nullptr || !unit->inPlay || !OnMap(*unit) || HoldingSide(*unit) != side)
                    continue;
                // Infantry is moved even when CanMove() says no; other kinds stay where they are
                // if they cannot move.
                if (unit->kind == kUnitKindInfantry || unit->CanMove())
                    unit->MoveIntoArea(left, top, right, bottom);
            }
        };
        // Cut-off units are pulled back in each type of operation, supplied ones only outside type
        // 2.
        push(cutOffUnits);
        if (operationType != 2)
            push(suppliedUnits);
    }
}

// --- Units

void Operation::RemoveUnit(Unit* unit)
{
    // The unit is taken out of all three lists before it is deleted, so that none keeps a dead
    // pointer. Loops calling this on a list they walk run backwards or start again.
    suppliedUnits.Remove(unit, false);
    cutOffUnits.Remove(unit, false);
    units.Remove(unit, false);
    delete unit;
}

// Merges infantry teams below half strength with a matching team. The weak team survives and the
// partner is deleted. It runs before SortBySupply, so the merged team is sorted as one unit.
void Operation::CombineWeakTeams()
{
    auto eligible = [](Infantry& team) {
        return team.inPlay && OnMap(team) && !team.HasSurrendered() && team.splitPartner == nullptr;
    };
    bool changed = true;
    // One merge ends the scan and starts it anew, because removing the partner shifts the indices
    // and the merged team may still be weak.
    while (changed) {
        changed = false;
        for (int32_t i = units.Count() - 1; i >= 0 && !changed; --i) {
            auto* team = dynamic_cast<Infantry*>(units.Get(i));
            // Doubling avoids a fraction: of 9 men, 4 left (8 < 9) is weak and 5 left (10) is not.
            if (team == nullptr || !eligible(*team) || team->Type() == nullptr || team->Type()->squadFlag == 0 ||
                team->MenRemaining() * 2 >= team->FullStrength())
                continue;
            Infantry* partner = nullptr;
            for (int32_t j = 0; j < units.Count() && partner == nullptr; ++j) {
                auto* other = dynamic_cast<Infantry*>(units.Get(j));
                // The partner must have the same side, letter and type, and room for both: with a
                // full strength of 9, 4 and 5 men fit, 4 and 6 do not.
                if (other == nullptr || other == team || other->side != team->side || !eligible(*other) ||
                    other->DesignationLetter() != team->DesignationLetter() || other->typeIndex != team->typeIndex ||
                    other->FullStrength() < team->MenRemaining() + other->MenRemaining())
                    continue;
                partner = other;
            }
            if (partner == nullptr)
                continue;
            for (int32_t k = 0; k < kPerManEntries; ++k)
                team->menByWeapon[k] = static_cast<uint8_t>(team->menByWeapon[k] + partner->menByWeapon[k]);
            const int32_t oldCasualties = team->casualties;
            const int32_t oldCounted = team->casualtiesCounted;
            // The partner's men fill the gaps, and losses of either team not yet counted stay
            // uncounted. Example: 6 casualties with 5 counted, joined by 3 men whose 6 casualties
            // are all counted, gives 3 casualties and 3 - 1 - 0 = 2 counted, so one is still to be
            // counted.
            team->casualties = std::max(0, team->casualties - partner->MenRemaining());
            const int32_t counted = team->casualties - (oldCasualties - oldCounted) -
                                    (partner->casualties - partner->casualtiesCounted);
            team->casualtiesCounted = static_cast<int16_t>(std::max(0, counted));
            // A vehicle that carries or tows the partner must let go of it before the partner is
            // deleted.
            if (auto* carrier = dynamic_cast<Vehicle*>(partner->carrier)) {
                if (carrier->passenger == partner)
                    carrier->passenger = nullptr;
                if (carrier->towedUnit == partner)
                    carrier->towedUnit = nullptr;
            }
            partner->carrier = nullptr;
            RemoveUnit(partner);
            changed = true;
        }
    }
}

// Works through both supply lists, so cut-off vehicles have the same chances. It has to run before
// the battle is deleted, because MergeBattle collects the dismounted crews from the battle's
// pending units.
void Operation::RepairVehicles()
{
    for (HandleList* list : {static_cast<HandleList*>(&suppliedUnits), static_cast<HandleList*>(&cutOffUnits)}) {
        for (int32_t i = 0; i < list->Count(); ++i) {
            auto* vehicle = dynamic_cast<Vehicle*>(list->Get(i));
            if (vehicle == nullptr || !vehicle->inPlay || vehicle->IsCasemate())
                continue;
            // A destroyed gun is restored with a chance of one in four, a lost drive with one in
            // three, each drawn separately. A vehicle with both faults needs both draws to stay
            // usable.
            if (vehicle->gunDestroyed && RandomInt(4) == 0)
                vehicle->gunDestroyed = false;
            if (vehicle->immobilised && RandomInt(3) == 0)
                vehicle->immobilised = false;
            // Whatever is still disabled is abandoned: the crew gets out and the carrying links
            // are cut.
            if (vehicle->immobilised || vehicle->gunDestroyed) {
                vehicle->DismountCrew(false);
                ClearCarry(*vehicle);
            }
        }
    }
}

// Decides by a draw whether a lost vehicle returns, and if so orders a fresh one of the same type
// as a later reinforcement. The old vehicle is only read; the caller deletes it afterwards.
void Operation::RecoverVehicle(Vehicle& vehicle, int32_t side)
{
    static constexpr float kChance[5] = {0.85f, 0.625f, 0.4f, 0.1f, 0.0f};
    // The setting is clamped to the table: 0 recovers 85 percent, 2 recovers 40 percent and 4 none
    // at all.
    const int32_t recovery = std::clamp(vehicleRecovery[side], 0, 4);
    const float c = kChance[recovery];
    if (!(RandomFraction() < c))
        return;
    // The earliest return depends on the night cycle: 8 battles on without nights, the next battle
    // that is not at night for period 2, otherwise the first at dawn or dusk from turn + 2 on. The
    // limit of 9999 ends the search if no such battle comes.
    int32_t b = turn + 8;
    if (nightPeriod == 2) {
        for (b = turn + 1; b < 9999 && PhaseOfBattle(b) == 2; ++b) {
        }
    } else if (nightPeriod != 0) {
        for (b = turn + 2; b < 9999 && PhaseOfBattle(b) != 1; ++b) {
        }
    }
    const int32_t k = recovery + 1;
    // Adds 0 to recovery + 1 further cycles. With recovery 2 and period 4 that is 0, 4, 8 or 12
    // battles more.
    b += RandomInt(k + 1) * (nightPeriod == 0 ? 2 : nightPeriod);
    auto* copy = new Vehicle;
    copy->InitFromType(vehicle.typeIndex, vehicle.forceCode, vehicle.ExperienceLevel(), 0.0f, 0.0f, 0.0f);
    copy->side = vehicle.side;
    // A named vehicle comes back under its own name; a negative index means there is none to pass
    // on.
    if (vehicle.nameIndex >= 0)
        copy->nameIndex = vehicle.nameIndex;
    auto* group = new ReinforcementGroup;
    group->Init();
    group->arrivalTurn = std::max(turn + 1, b);
    // Better recovery also makes the arrival likelier: 0.85 gives 0.825 and 0.4 gives 0.6.
    group->probability = c * 0.5f + 0.4f;
    group->units.Append(copy);
    reinforcementGroups[side].Append(group);
}

// Ordinary arrivals come first so that they already count in the strengths. Then each side may get
// at most one conditional group, meaning one with a negative arrivalTurn, depending on the balance
// of strength.
void Operation::CheckOperationReinforcements()
{
    CheckReinforcements();
    auto unitStrength = [](Unit& unit) {
        if (!unit.inPlay || unit.HasSurrendered() ||
            (unit.kind != kUnitKindInfantry && unit.kind != kUnitKindVehicle))
            return 0.0f;
        const int32_t full = unit.FullStrength();
        if (full <= 0)
            return 0.0f;
        // The value shrinks with the men lost: a unit worth 30 with 6 of 9 men counts 20. The test
        // above keeps a full strength of 0 out of the division.
        return unit.EstimateValue(true, nullptr) * static_cast<float>(unit.MenRemaining()) / static_cast<float>(full);
    };
    auto sideStrength = [&](HandleList& list, int32_t side) {
        float sum = 0.0f;
        for (int32_t i = 0; i < list.Count(); ++i) {
            Unit* unit = UnitOf(list, i);
            if (unit != nullptr && SideOf(*unit) == side)
                sum += unitStrength(*unit);
        }
        return sum;
    };
    // Taken once for both sides, so a group released for side 0 does not change the ratio used for
    // side 1.
    const float strength[2] = {sideStrength(units, 0), sideStrength(units, 1)};
    const float att = strength[attacker];
    const float def = strength[1 - attacker];
    // No strength on either side is an even balance; only the attacker's
    // left is an endless ratio.
    float ratio = 1.0f;
    if (def > 0.0f)
        ratio = att / def;
    else if (att > 0.0f)
        ratio = std::numeric_limits<float>::infinity();
    static constexpr float kAttackerBelow[3] = {1.8f, 1.4f, 1.0f};
    static constexpr float kDefenderAbove[3] = {2.0f, 3.0f, 4.0f};
    static constexpr float kDraw[3] = {1.0f, 0.75f, 0.5f};
    for (int32_t side = 0; side < 2; ++side) {
        OrderedHandleList& groups = reinforcementGroups[side];
        int32_t index = -1;
        // Only the first conditional group is looked at; later ones wait for another battle, even
        // if their own condition is met.
        for (int32_t g = 0; g < groups.Count() && index < 0; ++g) {
            if (Group(side, g) != nullptr && Group(side, g)->arrivalTurn < 0)
                index = g;
        }
        if (index < 0)
            continue;
        ReinforcementGroup* group = Group(side, index);
        // Below level 3 the group waits as one of level 3.
        const int32_t level = std::min(-group->arrivalTurn, 3) - 1;
        bool release = false;
        // The attacker is helped when the ratio is low, the defender when it is high. At 1.5 an
        // attacker's group of level 1 comes (below 1.8) but not one of level 2 (1.4); a defender's
        // group would need more than 2.
        if (side == attacker)
            release = ratio < kAttackerBelow[level];
        else
            release = ratio > kDefenderAbove[level];
        if (!release) {
            // Second chance: a group worth at least three quarters of its side's present strength
            // may come whatever the ratio. The draw always succeeds at level 1 and gets harder
            // above. It is made only when the group is strong enough.
            const float own = sideStrength(group->units, side);
            release = own >= 0.75f * strength[side] && RandomFraction() < kDraw[level];
        }
        if (!release)
            continue;
        // Arrival turn 0 and probability 1 turn the group into an ordinary one that is due, before
        // it goes through the arrival check.
        group->arrivalTurn = 0;
        group->probability = 1.0f;
        CheckReinforcementArrival(*group, nullptr, this);
        groups.Remove(group, true);
    }
}

// --- The merge

void Operation::MergeBattle()
{
    // Runs the whole merge in a fixed order: clear the battle, take it back, sort by supply,
    // repair, remove losses, resupply, then delete the battle. Without a current battle or an
    // operation map nothing happens.
    Battle* battle = GetCurrentParts().CurrentBattle();
    if (battle == nullptr || map == nullptr)
        return;
    // 1. Aircraft leave with the battle.
    for (int32_t i = battle->units.Count() - 1; i >= 0; --i) {
        Unit* unit = UnitOf(battle->units, i);
        if (unit != nullptr && unit->kind == kUnitKindAircraft)
            battle->units.RemoveAt(i, true);
    }
    // 2. What the vehicles carry gets off beside them.
    const float pi2 = 2.0f * std::numbers::pi_v<float>;
    for (int32_t i = 0; i < battle->units.Count(); ++i) {
        auto* vehicle = dynamic_cast<Vehicle*>(battle->units.Get(i));
        if (vehicle == nullptr)
            continue;
        for (Unit** link : {&vehicle->passenger, &vehicle->towedUnit}) {
            Unit* carried = *link;
            if (carried == nullptr)
                continue;
            // Up to nine tries at growing distances of 7 to 15, each in a new random direction. If
            // none is on the map and passable, the carried unit stays at its position. The link is
            // cut in either case.
            for (int32_t d = 7; d <= 15; ++d) {
                const float angle = RandomFloat(pi2);
                const float px = carried->x + static_cast<float>(d) * std::cos(angle);
                const float py = carried->y + static_cast<float>(d) * std::sin(angle);
                if (battle->map != nullptr && px >= 0.0f && py >= 0.0f && px < battle->map->SizeX() &&
                    py < battle->map->SizeY() && carried->IsPassableAt(px, py, true)) {
                    carried->x = px;
                    carried->y = py;
                    break;
                }
            }
            if (auto* infantry = dynamic_cast<Infantry*>(carried))
                infantry->carrier = nullptr;
            *link = nullptr;
        }
    }
    // 3 to 9.
    TakeBack(*battle);
    // From here to the second UpdateZones the order matters: sorting needs the zones, pushing
    // needs the supply lists, and the new zones need the units where the push left them.
    CombineWeakTeams();
    UpdateZones(false);
    SortBySupply();
    // Contested cells are wiped only after the supply flood has read the zones; as 0 they would
    // have let both sides' supply through.
    SetContestedToZero(*map);
    PushBehindLines();
    UpdateZones(true);
    SetContestedToZero(*map);
    // 10. Repairs; the crews that left their vehicles join the operation.
    RepairVehicles();
    for (int32_t i = 0; i < battle->pendingUnits.Count(); ++i) {
        // The crews also go on the supply list, otherwise the recovery and resupply steps below
        // would pass them by.
        if (Unit* crew = UnitOf(battle->pendingUnits, i)) {
            units.Append(crew);
            suppliedUnits.Append(crew);
        }
    }
    // The operation owns the crews now, so they must not be deleted with the battle.
    battle->pendingUnits.Clear(false);
    // 11. Equipment left on the field.
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit == nullptr || unit->inPlay)
            continue;
        auto* vehicle = dynamic_cast<Vehicle*>(unit);
        // A fresh wreck becomes an old loss at once, wherever it stands. From then on step 13
        // skips it.
        if (vehicle != nullptr && vehicle->wrecked) {
            vehicle->wrecked = false;
            vehicle->lostInEarlierBattle = true;
            continue;
        }
        const bool gun = unit->kind == kUnitKindInfantry && unit->HasGun(true) && !unit->knockedOut;
        const bool hulk = vehicle != nullptr && !vehicle->lostInEarlierBattle;
        // Other abandoned guns and vehicles are lost only when they stand in the enemy's plain
        // zone; elsewhere their side keeps them.
        if ((gun || hulk) && map->SetupZoneAt(unit->x, unit->y) == MainCode(1 - SideOf(*unit))) {
            unit->knockedOut = true;
            if (vehicle != nullptr)
                vehicle->lostInEarlierBattle = true;
        }
    }
    // 12.
    for (int32_t i = units.Count() - 1; i >= 0; --i) {
        // A true result from ClearTargets() means here that the unit is to be dropped.
        Unit* unit = UnitOf(units, i);
        if (unit != nullptr && unit->ClearTargets())
            RemoveUnit(unit);
    }
    // 13. After a night the abandoned vehicles may come back repaired.
    if (PhaseOfBattle(turn - 1) == 2 || PhaseOfBattle(turn) == 2) {
        // Only vehicles in supply are considered, and either of the two battle numbers being a
        // night is enough.
        for (int32_t i = suppliedUnits.Count() - 1; i >= 0; --i) {
            auto* vehicle = dynamic_cast<Vehicle*>(suppliedUnits.Get(i));
            // What passes is a vehicle out of play or immobilised that is neither a wreck, an old
            // loss nor a casemate.
            if (vehicle == nullptr || (vehicle->inPlay && !vehicle->immobilised) || vehicle->wrecked ||
                vehicle->lostInEarlierBattle || vehicle->IsCasemate())
                continue;
            bool carries = false;
            // A vehicle some infantry still names as its carrier is left alone, since deleting it
            // would take the riders along in step 20.
            for (int32_t j = 0; j < units.Count() && !carries; ++j) {
                auto* infantry = dynamic_cast<Infantry*>(units.Get(j));
                carries = infantry != nullptr && infantry->carrier == vehicle;
            }
            if (carries)
                continue;
            ClearCarry(*vehicle);
            // The vehicle is removed whether or not the draw succeeds, and only after
            // RecoverVehicle has read its type, name and experience.
            RecoverVehicle(*vehicle, SideOf(*vehicle));
            RemoveUnit(vehicle);
        }
    }
    // 14. Casualties and the dead.
    for (int32_t i = units.Count() - 1; i >= 0; --i) {
        Unit* unit = UnitOf(units, i);
        if (unit == nullptr || unit->kind == kUnitKindFortification)
            continue;
        // Vehicles out of play but still on the map are kept as hulks, while infantry out of play
        // goes. Fortifications were passed over above.
        if (!OnMap(*unit) || unit->HasSurrendered() || (unit->kind == kUnitKindInfantry && !unit->inPlay))
            RemoveUnit(unit);
    }
    // 15 to 19.
    PushBehindLines();
    // Removals and the second push have changed who stands where, so the zones are worked out once
    // more for the next battle.
    UpdateZones(true);
    // Supplied units recover with 1 and cut-off ones with 0. Ammunition goes to all supplied
    // units, but among the cut-off ones only to artillery observers.
    for (int32_t i = 0; i < suppliedUnits.Count(); ++i)
        if (Unit* unit = UnitOf(suppliedUnits, i))
            unit->RecoverCasualties(1);
    for (int32_t i = 0; i < cutOffUnits.Count(); ++i)
        if (Unit* unit = UnitOf(cutOffUnits, i))
            unit->RecoverCasualties(0);
    for (int32_t i = 0; i < suppliedUnits.Count(); ++i)
        if (Unit* unit = UnitOf(suppliedUnits, i))
            unit->ReplenishAmmunition();
    for (int32_t i = 0; i < cutOffUnits.Count(); ++i)
        if (Unit* unit = UnitOf(cutOffUnits, i); unit != nullptr && unit->IsArtilleryObserver())
            unit->ReplenishAmmunition();
    for (int32_t i = 0; i < suppliedUnits.Count(); ++i)
        if (auto* infantry = dynamic_cast<Infantry*>(suppliedUnits.Get(i)))
            infantry->released = false;
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit == nullptr)
            continue;
        // Units in play are made ready for the next battle. For the others the losses so far are
        // marked as counted, so they do not turn up again as new ones.
        if (unit->inPlay)
            unit->ResetForBattle();
        else
            unit->casualtiesCounted = static_cast<int16_t>(unit->casualties);
    }
    // 20. Riders of vanished vehicles go with them; then no link points out.
    for (int32_t i = units.Count() - 1; i >= 0; --i) {
        // Tests the carrier only by its presence in the list and does not look inside it, as it
        // may already be deleted.
        auto* infantry = dynamic_cast<Infantry*>(units.Get(i));
        if (infantry != nullptr && infantry->carrier != nullptr && !units.Contains(infantry->carrier))
            RemoveUnit(infantry);
    }
    // Comes after the last removal of this merge, so that references to any unit deleted above are
    // dropped.
    for (int32_t i = 0; i < units.Count(); ++i)
        if (Unit* unit = UnitOf(units, i))
            unit->PurgeStaleReferences();
    // 21 to 24.
    UpdateGroundCondition(battle->weather);
    // Out of force before it goes: nothing its deletion runs finds it.
    if (CurrentParts& parts = GetCurrentParts(); parts.CurrentBattle() == battle)
        parts.ExchangeBattle(nullptr);
    // The battle's weather has been used by now; nothing below may touch the battle again.
    delete battle;
    CheckOperationReinforcements();
    // These lists only borrow the units, so they are emptied without deleting. Left filled, they
    // would hold each unit twice after the next merge.
    suppliedUnits.Clear(false);
    cutOffUnits.Clear(false);
    InitNightFightChoices();
}
