// The next battle of an operation: its window of the large map, its units,
// its day and its weather.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "battle/battle.h"
#include "battle/operation.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_session.h"
#include "game/game_helpers.h"
#include "game/terrain_tiles.h"
#include "map/battle_map.h"
#include "map/ground_object.h"
#include "map/map_feature.h"
#include "map/map_label.h"
#include "map/map_size.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/unit_enums.h"

namespace {

constexpr int32_t kStringUntitled = 470;
constexpr int32_t kIceCode = 27;
constexpr int32_t kWaterCode = 25;

// Moves the ground objects inside the rectangle (map units) from one list to
// the other, shifted by (dx, dy).
void MoveGroundObjects(HandleList& from, HandleList& to, float x0, float y0, float x1, float y1, float dx, float dy)
{
    // The index moves on only past objects that stay, because RemoveAt slides the next one into
    // place i. The upper bounds are exclusive, so an object exactly on x1 or y1 belongs to the
    // neighbouring area and stays behind.
    for (int32_t i = 0; i < from.Count();) {
        auto* object = dynamic_cast<GroundObject*>(from.Get(i));
        if (object == nullptr || object->x < x0 || object->x >= x1 || object->y < y0 || object->y >= y1) {
            ++i;
            continue;
        }
        from.RemoveAt(i, false);
        object->x += dx;
        object->y += dy;
        to.Append(object);
    }
}

}  // namespace

// Writes the map and reads it back as a new map, which derives every grid
// from its stream. Null when no temporary file could be made.
BattleMap* Operation::RebuiltThroughFile(BattleMap& map)
{
    // The result belongs to the caller. Null also comes back when writing or loading fails, so
    // callers keep the map they passed in until they hold a new one.
    PString255 folder;
    TemporaryFolder(folder);
    PString255 name;
    platform::File file = CreateTempFileIn(folder, name);
    if (!file.IsOpen())
        return nullptr;
    FileStream stream;
    if (!stream.Open(std::move(file), name.CStr(), kFileModeTemporary))
        return nullptr;
    map.Write(stream);
    // The same stream is read from its start after the write; a write error shows in Failed() and
    // stops the load.
    stream.Rewind();
    auto rebuilt = std::make_unique<BattleMap>();
    const bool loaded = !stream.Failed() && rebuilt->Load(&stream);
    stream.Close();
    return loaded ? rebuilt.release() : nullptr;
}

// The new battle is made the current one before SetUpBattle fills it, and the host is told only
// when the map and units are in place. Without a host the battle is set up just the same.
void Operation::StartNextBattle()
{
    auto* battle = new Battle(host_);
    GetCurrentParts().ExchangeBattle(battle);
    SetUpBattle(*battle);
    if (BattleHost* host = Host()) {
        host->SetScreenMode(kScreenModeOrders);
        host->ShowPasswordPanel();
    }
}

// Builds the battle in a fixed order: a blank battle first, then the operation's values over its
// defaults, then the map, the units, the edges, and last light and weather. Units that can enter
// the battle map change lists; the rest wait in the operation.
void Operation::SetUpBattle(Battle& battle)
{
    battleCounted = false;
    if (GameSession* session = battle.Session())
        session->title.LoadResourceString(kStringUntitled);
    // Before it is made: a blank battle of an operation has no objective of
    // its own.
    battle.operation = this;
    battle.LoadOrCreate(nullptr, nullptr);
    battle.date = date;
    battle.season = SeasonOfDate(date);
    battle.groundCondition = groundCondition;
    battle.lastTurn = turnsPerBattle;
    battle.attacker = attacker;
    battle.aiExperienceBonus = aiExperienceBonus;
    battle.fanaticism[0] = fanaticism[0];
    battle.fanaticism[1] = fanaticism[1];
    battle.autoObjective = false;
    battle.vehiclesCanDigIn = false;
    battle.objectiveValue = 1;
    // Has to come before the units, since it refreshes windowColumn and windowRow, from which dx
    // and dy are taken.
    CropMapForBattle(battle);

    const float dx = static_cast<float>(windowColumn) * 20.0f;
    const float dy = static_cast<float>(windowRow) * 20.0f;
    for (int32_t i = 0; i < units.Count();) {
        Unit* unit = UnitOf(units, i);
        if (unit == nullptr) {
            ++i;
            continue;
        }
        const float x = unit->x;
        const float y = unit->y;
        // EnterMap is asked with the position already in battle coordinates. With windowColumn 40,
        // dx is 800 and a unit at x 1000 tries to enter at 200.
        unit->x = x - dx;
        unit->y = y - dy;
        if (!unit->EnterMap()) {
            // Staying in the operation never moves a unit.
            unit->x = x;
            unit->y = y;
            ++i;
            continue;
        }
        // Ownership passes to the battle's list. The index stays, as the next unit has moved into
        // its place.
        units.RemoveAt(i, false);
        battle.units.Append(unit);
        if (auto* infantry = dynamic_cast<Infantry*>(unit); infantry != nullptr && infantry->hiding) {
            infantry->moveMode = kMoveStayHidden;
            infantry->RefreshMoveState();
        }
    }

    // 2 is neither side's index, so the two flanks belong to nobody. The attacker gets the entry
    // edge and the defender the opposite one: entry edge 3 gives (3 + 2) % 4 = 1.
    for (int32_t& owner : battle.edgeOwner)
        owner = 2;
    battle.edgeOwner[entryEdge] = attacker;
    battle.edgeOwner[(entryEdge + 2) % 4] = 1 - attacker;
    // The time of day must be set before the weather is chosen, because the choice depends on it.
    // The season was set further up for the same reason.
    battle.timeOfDay = PhaseOfBattle(turn);
    if (GetUnitServices().EditorOpen()) {
        battle.weather = 0;
    } else {
        const int32_t r = RandomInt(100);
        battle.weather = ChooseOperationWeather(weatherTrend, r, battle.timeOfDay, battle.season, groundCondition);
    }
    battle.ComputeVisibility();
}

// Copies terrain, features and labels of the window into the battle map but moves ground objects
// and marks, which TakeBack later returns. Afterwards the map is rebuilt through a file and the
// cameras are placed. Without either map nothing changes, not even the window's origin.
void Operation::CropMapForBattle(Battle& battle)
{
    if (map == nullptr || battle.map == nullptr)
        return;
    const CellWindow w = BattleWindow();
    windowColumn = w.column;
    windowRow = w.row;
    BattleMap& target = *battle.map;
    target.SetElevationScale(map->ElevationScale());

    auto buffer = std::make_unique<MapBuildBuffer>();
    // The build buffer has a fixed size, so a larger window is cut down to it; everything below
    // uses the cut size.
    const int32_t columns = std::min(w.columns, MapBuildBuffer::kCells);
    const int32_t rows = std::min(w.rows, MapBuildBuffer::kCells);
    for (int32_t x = 0; x < columns; ++x) {
        for (int32_t y = 0; y < rows; ++y) {
            const int32_t cx = w.column + x;
            const int32_t cy = w.row + y;
            // A window reaching past the operation's map leaves those buffer cells as they were
            // created.
            if (cx >= map->Width() || cy >= map->Height())
                continue;
            const MapCell& cell = map->Cell(cx, cy);
            uint8_t fire = 0;
            // The fire level is looked up by map units, so the cell's centre is passed: column 3
            // gives 3.5 * 20 = 70.
            map->FireLevelAt((static_cast<float>(cx) + 0.5f) * 20.0f, (static_cast<float>(cy) + 0.5f) * 20.0f, &fire);
            // Ice goes into the battle as water; the operation's own cell keeps its code.
            const int32_t code = cell.cellCode == kIceCode ? kWaterCode : cell.cellCode;
            const int32_t k = MapBuildBuffer::Index(x, y);
            buffer->tiles[k] = static_cast<uint16_t>(FindTerrainTile(code, cell.overlayCode, fire));
            buffer->levels[k] = static_cast<int8_t>(map->CellElevationLevel(cx, cy));
            buffer->zones[k] = cell.setupZone;
        }
    }
    target.Resize(static_cast<float>(columns) * 20.0f, static_cast<float>(rows) * 20.0f, buffer.get());
    buffer.reset();

    const float x0 = static_cast<float>(w.column) * 20.0f;
    const float y0 = static_cast<float>(w.row) * 20.0f;
    // The operation's map keeps its features, as it would when read again
    // from its stream (which derives them from the terrain); the battle map
    // gets their states, which its own rebuild takes over.
    HandleList& features = map->Features();
    for (int32_t i = 0; i < features.Count(); ++i) {
        auto* feature = dynamic_cast<MapFeature*>(features.Get(i));
        if (feature == nullptr || feature->col < w.column || feature->col >= w.column + columns ||
            feature->row < w.row || feature->row >= w.row + rows)
            continue;
        // The negative shift turns operation cells into battle cells: a feature in column 45 of a
        // window starting at 40 lands in column 5.
        target.Features().Append(ShiftedFeatureState(*feature, -w.column, -w.row));
    }
    const float x1 = x0 + static_cast<float>(columns) * 20.0f;
    const float y1 = y0 + static_cast<float>(rows) * 20.0f;
    MoveGroundObjects(map->TerrainObjects(), target.TerrainObjects(), x0, y0, x1, y1, -x0, -y0);
    MoveGroundObjects(map->Marks(), target.Marks(), x0, y0, x1, y1, -x0, -y0);
    OrderedHandleList& labels = map->Labels();
    for (int32_t i = 0; i < labels.Count(); ++i) {
        auto* label = dynamic_cast<MapLabel*>(labels.Get(i));
        if (label == nullptr || label->col < w.column || label->col >= w.column + columns || label->row < w.row ||
            label->row >= w.row + rows)
            continue;
        // Labels are copies because TakeBack brings none back; the operation keeps its own.
        auto* copy = new MapLabel;
        copy->col = label->col - w.column;
        copy->row = label->row - w.row;
        copy->text.Assign(label->text);
        target.Labels().Append(copy);
    }

    // If the rebuild fails, the map filled above stays in use. After a successful one, target
    // refers to a deleted map and must not be touched.
    if (BattleMap* rebuilt = RebuiltThroughFile(target)) {
        delete battle.map;
        battle.map = rebuilt;
    }
    // The cameras are set on whichever map is left after the rebuild, so that the exchange cannot
    // lose them.
    BattleMap& built = *battle.map;
    const float mw = built.SizeX();
    const float mh = built.SizeY();
    const float pi = std::numbers::pi_v<float>;
    // The attacker's camera, then the defender's, by entry edge.
    static constexpr float kPlaces[4][2][3] = {
        {{0.2f, 0.5f, 0.0f}, {0.8f, 0.5f, 1.0f}},
        {{0.5f, 0.8f, 1.5f}, {0.5f, 0.2f, 0.5f}},
        {{0.8f, 0.5f, 1.0f}, {0.2f, 0.5f, 0.0f}},
        {{0.5f, 0.2f, 0.5f}, {0.5f, 0.8f, 1.5f}},
    };
    for (int32_t role = 0; role < 2; ++role) {
        // Each entry holds x and y as fractions of the map and the heading in multiples of pi. On
        // a map 1200 wide with entry edge 0, the attacker's camera stands at x 240 with heading 0,
        // the defender's at 960 with heading pi. The entry edge must be 0 to 3.
        const float* p = kPlaces[entryEdge][role];
        MapCamera& camera = built.Camera(role == 0 ? attacker : 1 - attacker);
        camera.x = p[0] * mw;
        camera.y = p[1] * mh;
        camera.heading = p[2] * pi;
        camera.heightStep = 2;
    }
}

bool Operation::FrontForOpponent(OperationFront& out)
{
    // On false the caller's structure is left untouched.
    if (map == nullptr)
        return false;
    out.entryEdge = entryEdge;
    out.noMansLand = static_cast<float>(noMansLand);
    out.frontPosition = frontPosition;
    out.windowColumn = windowColumn;
    out.windowRow = windowRow;
    out.mapWidthCells = map->Width();
    out.mapHeightCells = map->Height();
    return true;
}

// Works in operation coordinates. The first unit's side picks the edge for the whole group, and a
// group without a first unit is ignored.
void Operation::PlaceArrivingGroup(HandleList& group)
{
    Unit* first = UnitOf(group, 0);
    if (first == nullptr)
        return;
    const CellWindow w = BattleWindow();
    int32_t edge = entryEdge;
    if (static_cast<int32_t>(SideIndexOf(first->side)) != attacker)
        edge = (edge + 2) % 4;
    int32_t column = 0;
    int32_t row = 0;
    float heading = 0.0f;
    // The spot lies in the middle half of the edge and 5 to 14 cells inside it, facing inward. For
    // edge 0 with a window at column 40, row 20 and 60 rows, the row is 20 + 15 + 0..29 = 35..64
    // and the column 45..54. Rows grow northward, so edge 1 counts down from the top.
    switch (edge) {
    case 0:
        row = w.row + w.rows / 4 + RandomInt(w.rows / 2);
        column = w.column + 5 + RandomInt(10);
        heading = 0.0f;
        break;
    case 1:
        column = w.column + w.columns / 4 + RandomInt(w.columns / 2);
        row = w.row + w.rows - 5 - RandomInt(10);
        heading = 270.0f;
        break;
    case 2:
        row = w.row + w.rows / 4 + RandomInt(w.rows / 2);
        column = w.column + w.columns - 5 - RandomInt(10);
        heading = 180.0f;
        break;
    default:
        column = w.column + w.columns / 4 + RandomInt(w.columns / 2);
        row = w.row + 5 + RandomInt(10);
        heading = 90.0f;
        break;
    }
    const float px = static_cast<float>(column) * 20.0f;
    const float py = static_cast<float>(row) * 20.0f;
    for (int32_t i = 0; i < group.Count(); ++i) {
        Unit* unit = UnitOf(group, i);
        if (unit == nullptr)
            continue;
        const int32_t side = static_cast<int32_t>(SideIndexOf(unit->side));
        unit->setupZone = MainCode(side);
        unit->heading = heading;
        unit->PlaceNear(px, py, true, false, false);
        // The units join the operation's list, not the battle's, and the group's own list is not
        // emptied here.
        units.Append(unit);
        reinforcementsArrived[side] = true;
    }
}
