// scengen RECIPE OUT: a shipped scenario from its readable recipe, built by
// running the scenario editor headless through its own commands: a new
// battle, a random map painted over with the map tools, the parameters
// dialog, units bought into the purchase lists and committed, landmarks,
// briefings imported from files, and the editor's save into OUT. A recipe
// with an operation line makes a new operation instead: its large map is
// painted the same way and its settings go through the operation's own
// parameters dialog.
//
// The recipe's keyed lines are described in the header comment of every
// recipe in data/scenarios. The same recipe always gives the same bytes for
// the same OUT file name: the editor's save keeps OUT's base name in the file
// as the scenario's name. The build stops (exit status 1) on a line it cannot
// read, an empty database row, a unit its force cannot have at the date, or a
// unit placed outside its side's set-up zones.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_services.h"
#include "battle/objective_point.h"
#include "controller/game_controller.h"
#include "editor/map_palette.h"
#include "editor/map_view_2d.h"
#include "editor/scenario_editor.h"
#include "editor/value_counter.h"
#include "foundation/file_services.h"
#include "foundation/random.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "game/string_table.h"
#include "game/terrain_tiles.h"
#include "map/battle_map.h"
#include "map/terrain_tables.h"
#include "mapgen/early_phases.h"
#include "platform/backend.h"
#include "platform/codepage.h"
#include "platform/headless_backend.h"
#include "shell/application.h"
#include "shell/subsystems.h"
#include "ui/popup_menu.h"
#include "ui/text_field.h"
#include "units/database_records.h"
#include "units/force_codes.h"
#include "units/infantry/infantry.h"
#include "units/unit_factory.h"
#include "units/unit_globals.h"

namespace {

// Turns a text recipe into a saved scenario by driving the editor's commands and dialog controls
// from code. ReadRecipe fills a Recipe and rejects bad lines before any of the game is started;
// main then sets up a headless game and passes the Recipe to Builder. Build works in a fixed
// order, since later steps read what earlier ones leave in the editor: map, painting, parameters,
// units, cameras, briefings, save. File dialogs are answered from a queue in ScriptedDialogs,
// which must be filled before the command that opens them. A failing step reports through Fail and
// returns false, which skips the remaining steps and makes main delete the output.
constexpr int32_t kEditorButton = 57;
constexpr int32_t kNewOperation = 100;

// One painting line of the recipe. Paints are applied in file order, so a later rectangle covers
// an earlier one, and ragged goes with plane 0.
struct Paint {
    int32_t plane = 0;  // 0 tile, 1 level, 2 zone
    int32_t value = 0;
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;  // inclusive
    bool ragged = false;  // a wood whose edges fray
};

// Palette tiles of wooded ground by how dense they are: trees, woods,
// forest; anything else 0.
int32_t WoodDensity(int32_t tile)
{
    // Tile 2 gives 1, tile 3 gives 2 and tile 4 gives 3, so densities can be compared as numbers.
    return tile >= 2 && tile <= 4 ? tile - 1 : 0;
}

int32_t LighterWood(int32_t tile)
{
    // Forest (4) thins to 3 and 3 thins to 2. Tile 2 has nothing lighter and gives 0, which
    // PaintRaggedWood takes as leaving the cell alone.
    return WoodDensity(tile) > 1 ? tile - 1 : 0;
}

// The same draw for the same cell of the same wood, apart from the game's
// random numbers, whose draws the build's names and flags take.
uint32_t CellHash(uint32_t seed, int32_t wood, int32_t column, int32_t row)
{
    // Wood, column and row are shifted apart so that they land on different bits. The column goes
    // through uint32_t first, because PaintRaggedWood passes negative columns and a sign-extended
    // one would flood the wood's bits as well.
    uint64_t h = seed * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(wood) << 40 ^
                 static_cast<uint64_t>(static_cast<uint32_t>(column)) << 20 ^ static_cast<uint32_t>(row);
    // The shifts and multiplications spread each input bit over the whole word. Callers take the
    // result modulo small numbers, so neighbouring cells would show a visible pattern without
    // this.
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return static_cast<uint32_t>(h);
}

// One unit to buy. Slot 0 stands on the map from the start and the other slots are filled in by
// group lines. Side, slot and row are checked in BuyUnits, not while reading, and line is kept for
// its messages. The heading reaches the unit unchanged, with no conversion from degrees such as a
// camera's gets.
struct UnitLine {
    int32_t line = 0;
    int32_t side = 0, slot = 0, kind = 0, row = 0, force = 0, experience = 0, depth = 0;
    float x = 0.0f, y = 0.0f, heading = 0.0f;
};

// Arrival, chance in percent and place of one purchase slot from 1 to 5; slot 0 takes no group
// line.
struct GroupLine {
    int32_t side = 0, slot = 0, arrival = 0, percent = 100;
    float x = 0.0f, y = 0.0f;
};

// The whole recipe as read. A key that is absent leaves the default given here, and only the title
// and the map are required. A repeated key with a single value replaces the earlier one, while
// flags, paints, landmarks, units, groups and cameras add up.
struct Recipe {
    std::string title;
    uint32_t seed = 1944;
    // A date is the year's last two digits followed by the month, so June 1944 is 4406. Such
    // numbers sort in calendar order but are not consecutive over a new year: 4412 is followed by
    // 4501.
    int32_t date = 4406, time = 0, weather = 0, ground = 1, turns = 20, attacker = 1;
    int32_t edges[4] = {1, 2, 0, 2};
    int32_t exits[2] = {0, 0};
    bool dynamicFlags = false;
    int32_t small = 0, large = 1, flagCount = 2, flagValue = 900;
    bool autoObjective = true;
    std::vector<std::pair<float, float>> flags;
    int32_t bonus = 0, relief = 0, digIn = 1;
    int32_t fanaticism[2] = {0, 0};
    int32_t mapType = 1, density = 1, mapRelief = 1;
    float width = 1200.0f, height = 1200.0f;
    uint32_t mapSeed = 1;
    bool hasMap = false;
    std::vector<Paint> paints;
    struct Landmark {
        int32_t c, r;
        std::string name;
    };
    std::vector<Landmark> landmarks;
    std::vector<UnitLine> units;
    std::vector<GroupLine> groups;
    // Where each side's view opens; unset, the editor's rule places it.
    struct Camera {
        int32_t side = 0, step = 2;
        float x = 0.0f, y = 0.0f, heading = 0.0f;  // heading in degrees, 0 east, 90 north
    };
    std::vector<Camera> cameras;
    std::string briefings[3];  // general, German, Allied: files beside the recipe
    // An operation's settings; the battle-only keys do not apply to it.
    bool operation = false;
    int32_t battles = 3;
    OperationSettings settings;
};

// The result is false in each case, so a caller can report and give up in one return statement.
bool Fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "scengen: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

// The keys of an operation recipe; false when the key is none of them.
bool ReadOperationLine(const std::string& key, std::istringstream& words, Recipe& recipe)
{
    OperationSettings& s = recipe.settings;
    if (key == "operation") {
        // This key alone makes the recipe an operation. The other keys here store their values
        // without setting the flag, and CheckOperation is skipped when it is not set.
        recipe.operation = true;
        words >> s.kind >> recipe.battles >> s.battleLength;
    } else if (key == "progress") {
        words >> s.expectedProgress;
    } else if (key == "entry") {
        words >> s.entryEdge >> s.battleWindow >> s.noMansLand;
    } else if (key == "nightfall") {
        words >> s.nightfallPeriod >> s.timeSlot;
    } else if (key == "trend") {
        words >> s.weatherTrend;
    } else if (key == "nightfight") {
        words >> s.nightFighting[0] >> s.nightFighting[1];
    } else if (key == "supply") {
        words >> s.supply[0] >> s.supply[1];
    } else if (key == "recovery") {
        words >> s.recovery[0] >> s.recovery[1];
    } else {
        return false;
    }
    // True means that the key was recognised, not that its values could be read; ReadRecipe tests
    // the stream for that afterwards.
    return true;
}

// Only values the operation dialog offers: the build makes what a player
// could make.
bool CheckOperation(const std::string& path, const Recipe& recipe)
{
    const OperationSettings& s = recipe.settings;
    if (s.kind < 0 || s.kind > 2 || recipe.battles < 2 || recipe.battles > 20 || s.battleLength < 10 ||
        s.battleLength > 30 || s.battleLength % 5 != 0)
        return Fail(path, "operation KIND 0..2 BATTLES 2..20 TURNS 10, 15, .. 30");
    if (s.expectedProgress < 30 || s.expectedProgress > 80 || s.expectedProgress % 10 != 0)
        return Fail(path, "progress 30, 40, .. 80");
    // The steps of 80 match the dialog: SetOperationParameters divides noMansLand by 80 to find
    // its list entry, so a value in between would silently select a smaller one. Windows of 1200,
    // 1280 and 1360 pass; 1250 does not.
    if (s.entryEdge < 0 || s.entryEdge > 3 || s.battleWindow < 1200 || (s.battleWindow - 1200) % 80 != 0 ||
        s.noMansLand < 0 || s.noMansLand > 400 || s.noMansLand % 80 != 0)
        return Fail(path, "entry EDGE 0..3 WINDOW 1200 + 80 k NOMANSLAND 0, 80, .. 400");
    // 1 is refused because the dialog's list has no entry for it: entry 0 stands for 0 and entry 1
    // already stands for 2.
    if (s.nightfallPeriod == 1 || s.nightfallPeriod < 0 || s.nightfallPeriod > 10 || s.timeSlot < 0 ||
        s.timeSlot > 9 || s.weatherTrend < 0 || s.weatherTrend > 2)
        return Fail(path, "nightfall 0|2..10 SLOT 0..9, trend 0..2");
    for (int32_t side = 0; side < 2; ++side) {
        if (s.supply[side] < 0 || s.supply[side] > 5 || s.recovery[side] < 0 || s.recovery[side] > 4)
            return Fail(path, "supply 0..5, recovery 0..4 per side");
    }
    if (recipe.attacker < 0 || recipe.attacker > 1)
        return Fail(path, "an operation's attacker is 0 or 1");
    return true;
}

// Takes the remainder of the line, inner spaces included, and drops the leading spaces. If nothing
// at all follows, getline sets the stream's fail bit, and ReadRecipe reports the line as
// unreadable.
std::string RestOf(std::istringstream& words)
{
    std::string rest;
    std::getline(words, rest);
    const size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

bool ReadRecipe(const std::string& path, Recipe& recipe)
{
    std::ifstream in(path);
    if (!in)
        return Fail(path, "cannot read");
    std::string text;
    int32_t number = 0;
    while (std::getline(in, text)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        // Everything from the first # on is dropped, in titles and names too, so these cannot
        // contain that character.
        if (const size_t hash = text.find('#'); hash != std::string::npos)
            text.erase(hash);
        std::istringstream words(text);
        std::string key;
        if (!(words >> key))
            continue;
        if (key == "title") {
            recipe.title = RestOf(words);
        } else if (key == "seed") {
            words >> recipe.seed;
        } else if (key == "date") {
            words >> recipe.date;
        } else if (key == "time") {
            words >> recipe.time;
        } else if (key == "weather") {
            words >> recipe.weather;
        } else if (key == "ground") {
            words >> recipe.ground;
        } else if (key == "turns") {
            words >> recipe.turns;
        } else if (key == "attacker") {
            words >> recipe.attacker;
        } else if (key == "edges") {
            words >> recipe.edges[0] >> recipe.edges[1] >> recipe.edges[2] >> recipe.edges[3];
        } else if (key == "exits") {
            words >> recipe.exits[0] >> recipe.exits[1];
        } else if (key == "flags") {
            std::string kind;
            words >> kind;
            if (kind == "static") {
                words >> recipe.small >> recipe.large;
            } else if (kind == "dynamic") {
                // The chooser is compared before the general test for unreadable values, so a line
                // that lacks it gets the message with the expected form.
                std::string chooser;
                recipe.dynamicFlags = true;
                words >> recipe.flagCount >> chooser >> recipe.flagValue;
                recipe.autoObjective = chooser == "auto";
                if (chooser != "auto" && chooser != "attacker")
                    return Fail(where, "flags dynamic COUNT auto|attacker VALUE");
            } else {
                return Fail(where, "flags static SMALL LARGE, or flags dynamic COUNT auto|attacker VALUE");
            }
        } else if (key == "flag") {
            float x = 0, y = 0;
            words >> x >> y;
            recipe.flags.emplace_back(x, y);
        } else if (key == "bonus") {
            words >> recipe.bonus;
        } else if (key == "relief") {
            words >> recipe.relief;
        } else if (key == "digin") {
            words >> recipe.digIn;
        } else if (key == "fanaticism") {
            words >> recipe.fanaticism[0] >> recipe.fanaticism[1];
        } else if (key == "map") {
            words >> recipe.mapType >> recipe.density >> recipe.mapRelief >> recipe.width >> recipe.height >>
                recipe.mapSeed;
            recipe.hasMap = true;
        } else if (key == "tile" || key == "level" || key == "zone" || key == "wood") {
            Paint paint;
            // The number also picks the editor's painting mode, as PaintMap adds it to the command
            // 138. A wood is painted on the tile plane like a plain tile line.
            paint.plane = key == "level" ? 1 : key == "zone" ? 2 : 0;
            paint.ragged = key == "wood";
            words >> paint.value >> paint.c0 >> paint.r0 >> paint.c1 >> paint.r1;
            // The order of the corners is tested only once all five values were read; otherwise
            // the general message below applies. A single cell has equal corners, as in 5 7 5 7.
            if (!words.fail() && (paint.c1 < paint.c0 || paint.r1 < paint.r0))
                return Fail(where, "a rectangle runs from its low to its high cell");
            if (paint.ragged && WoodDensity(paint.value) == 0)
                return Fail(where, "a wood is of tile 2, 3 or 4");
            recipe.paints.push_back(paint);
        } else if (key == "landmark") {
            Recipe::Landmark landmark{};
            words >> landmark.c >> landmark.r;
            landmark.name = RestOf(words);
            recipe.landmarks.push_back(landmark);
        } else if (key == "unit") {
            UnitLine unit;
            std::string kind;
            unit.line = number;
            words >> unit.side >> unit.slot >> kind >> unit.row >> unit.force >> unit.experience >> unit.depth >>
                unit.x >> unit.y >> unit.heading;
            if (kind != "infantry" && kind != "vehicle")
                return Fail(where, "KIND is infantry or vehicle");
            unit.kind = kind == "infantry" ? kUnitKindInfantry : kUnitKindVehicle;
            recipe.units.push_back(unit);
        } else if (key == "group") {
            GroupLine group;
            words >> group.side >> group.slot >> group.arrival >> group.percent >> group.x >> group.y;
            recipe.groups.push_back(group);
        } else if (key == "camera") {
            Recipe::Camera camera;
            words >> camera.side >> camera.x >> camera.y >> camera.heading >> camera.step;
            // The limits are checked here, but whether the position lies on the map is left to
            // PlaceCameras, which knows the map's size.
            if (!words.fail() && (camera.side < 0 || camera.side > 1 || camera.step < 0 || camera.step > 7))
                return Fail(where, "camera SIDE 0|1 X Y HEADING STEP 0..7");
            recipe.cameras.push_back(camera);
        } else if (key == "briefing") {
            std::string which, file;
            words >> which >> file;
            const int32_t index = which == "general" ? 0 : which == "german" ? 1 : which == "allied" ? 2 : -1;
            if (index < 0)
                return Fail(where, "briefing general|german|allied FILE");
            // The file is looked up beside the recipe, not in the working directory, and an
            // absolute path stands as it is. The name is read as one word, so it cannot contain
            // spaces.
            recipe.briefings[index] = (std::filesystem::path(path).parent_path() / file).string();
        } else if (!ReadOperationLine(key, words, recipe)) {
            return Fail(where, "unknown key " + key);
        }
        // Reaching the end of the line after the last value is not a failure; a missing or
        // malformed value is. Surplus words after the values are ignored.
        if (words.fail())
            return Fail(where, "cannot read the values of " + key);
    }
    if (recipe.title.empty() || !recipe.hasMap)
        return Fail(path, "a recipe needs a title and a map");
    return !recipe.operation || CheckOperation(path, recipe);
}

// The save dialog and the briefing imports answer with prepared paths.
class ScriptedDialogs final : public FileDialogService {
public:
    bool ChooseFileToOpen(const PString&, std::span<const char* const>, PString& path) override { return Next(path); }
    bool ChooseFileToSave(const PString&, const char*, const PString&, PString& path) override { return Next(path); }
    // Answers are used up from the front, one per dialog, so their order must be the order in
    // which the editor asks. An entry without a value acts as a cancelled dialog, and so does an
    // empty queue.
    std::vector<std::optional<std::string>> answers;

private:
    bool Next(PString& path)
    {
        if (answers.empty())
            return false;
        std::optional<std::string> answer = answers.front();
        // The answer leaves the queue even when it is a cancellation, or the next dialog would get
        // the same one again.
        answers.erase(answers.begin());
        if (!answer)
            return false;
        path.AssignView(*answer);
        return true;
    }
};

// A database row the force may buy at the date.
bool CheckRow(const UnitLine& unit, int32_t date, const std::string& where)
{
    const Availability* availability = nullptr;
    if (unit.kind == kUnitKindInfantry) {
        // A row counts as empty when there is no record or when its long name has no characters.
        const InfantryType* type = FindInfantryType(unit.row);
        if (type == nullptr || type->longName.length == 0)
            return Fail(where, "empty infantry row " + std::to_string(unit.row));
        availability = &type->availability;
    } else {
        const VehicleType* type = FindVehicleType(unit.row);
        if (type == nullptr || type->longName.length == 0)
            return Fail(where, "empty vehicle row " + std::to_string(unit.row));
        availability = &type->availability;
    }
    bool forceListed = false;
    // At most five entries are read, whatever forceCount says.
    for (int32_t i = 0; i < availability->forceCount && i < 5; ++i)
        forceListed = forceListed || availability->forces[i] == unit.force;
    if (!forceListed)
        return Fail(where, "row " + std::to_string(unit.row) + " is not available to force " + std::to_string(unit.force));
    // Both months are inclusive, and plain comparison works because year and month form one
    // sortable number. A row for 4408 to 4502 passes at 4412 and fails at 4407.
    if (date < availability->firstMonth || date > availability->lastMonth)
        return Fail(where, "row " + std::to_string(unit.row) + " is not in service at " + std::to_string(date));
    // Side 0 has to be German and side 1 anything else, so a force listed for the row is still
    // refused on the wrong side.
    const bool german = NationalityOfForce(unit.force) == kNationalityGerman;
    if (german != (unit.side == 0))
        return Fail(where, "side " + std::to_string(unit.side) + " does not match force " + std::to_string(unit.force));
    return true;
}

// Text files in UTF-8 become what an import of Windows-1252 files stores.
bool WriteWindowsText(const std::string& from, const std::filesystem::path& to)
{
    // Both files are opened in binary mode so that the line ends written are exactly those made in
    // the loop below.
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return Fail(from, "cannot read the briefing");
    std::string utf8((std::istreambuf_iterator<char>(in)), {});
    std::string lines;
    // Each line end becomes a carriage return and a line feed. Existing carriage returns are
    // dropped first, so input with either style gives the same text and none is doubled.
    for (char c : utf8) {
        if (c == '\r')
            continue;
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    std::ofstream out(to, std::ios::binary);
    const std::string text = platform::Utf8ToCp1252(lines);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

// A road cell's kind (the overlay code of its first piece) and its ways out
// (the mask of eight directions of its piece); kind 0 for no road.
struct RoadCell {
    int32_t first = 0;
    int32_t ways = 0;
};

RoadCell RoadAt(MapView2D& view, int32_t column, int32_t row)
{
    // The game's table leads from a mask of ways to a piece; this is its inverse, built on the
    // first call. Where several masks share a piece, the highest one is kept. Pieces run from 1 to
    // 50, and entry 0 stays unused.
    static const std::array<int32_t, 51> kWaysOfPiece = [] {
        std::array<int32_t, 51> ways{};
        for (int32_t mask = 0; mask < 256; ++mask)
            if (const int32_t piece = kRoadPieceByMask[static_cast<size_t>(mask)]; piece > 0)
                ways[static_cast<size_t>(piece)] = mask;
        return ways;
    }();
    // Callers ask about neighbours over the map's edge as well. They get kind 0 with no ways, and
    // the buffer is not read out of range.
    if (!view.IsInMap(column, row))
        return {};
    uint8_t cell = 0, overlay = 0, fire = 0;
    TerrainTileFromIndex(view.Buffer().tiles[MapEditBuffer::Index(column, row)], cell, overlay, fire);
    // Three kinds of road each take 50 overlay codes in a row. Overlay 47 is piece 3 of the kind
    // that starts at 45, and overlay 96 is piece 1 of the next.
    for (const int32_t first : {45, 96, 153}) {
        const int32_t piece = overlay - first + 1;
        if (piece >= 1 && piece <= 50)
            return {first, kWaysOfPiece[static_cast<size_t>(piece)]};
    }
    return {};
}

// A road may end on a square, a building or a bridge.
bool IsRoadPlace(MapView2D& view, int32_t column, int32_t row)
{
    // The cell is read without a bounds test, so it must lie on the map; JoinRoads asks IsInMap
    // first.
    uint8_t cell = 0, overlay = 0, fire = 0;
    TerrainTileFromIndex(view.Buffer().tiles[MapEditBuffer::Index(column, row)], cell, overlay, fire);
    return cell == 12 || (cell >= kFirstPavedCode && cell <= 98);
}

// Painted roads cross the generated ones without a junction, and painted
// squares and houses cut them. Each road cell keeps the ways out that meet a
// road, a place or the map's edge, and takes a way in from every road cell
// that leads to it; a cell left with one way out or none loses its road, and
// so a cut road is taken up back to its last junction.
void JoinRoads(MapView2D& view)
{
    // Taking a way out of one cell can leave its neighbour with a dead end, so whole passes are
    // repeated until one changes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t column = 0; column < view.Columns(); ++column) {
            for (int32_t row = 0; row < view.Rows(); ++row) {
                const RoadCell road = RoadAt(view, column, row);
                if (road.first == 0)
                    continue;
                int32_t ways = 0;
                for (int32_t d = 0; d < 8; ++d) {
                    const int32_t c = column + kMapGenDirections[d].dx, r = row + kMapGenDirections[d].dy;
                    const RoadCell next = RoadAt(view, c, r);
                    const bool out = (road.ways & (1 << d)) != 0 &&
                                     (!view.IsInMap(c, r) || next.first != 0 || IsRoadPlace(view, c, r));
                    // Directions are numbered round the compass, so the opposite of d is four
                    // further on: 6 becomes 10 % 8 = 2. A neighbour that leads back here opens
                    // this cell too, which is how a crossing gains its junction.
                    if (out || (next.ways & (1 << ((d + 4) % 8))) != 0)
                        ways |= 1 << d;
                }
                if (ways == road.ways)
                    continue;
                // With a single way left, the test below gives zero (4 & 3), and a missing piece
                // means that the road is removed. With two or more it does not (5 & 4 is 4), and
                // the cell is left alone.
                const int32_t piece = kRoadPieceByMask[static_cast<size_t>(ways)];
                if (piece == 0 && (ways & (ways - 1)) != 0)
                    continue;  // a junction no piece draws keeps its piece
                uint16_t& tile = view.Buffer().tiles[MapEditBuffer::Index(column, row)];
                uint8_t cell = 0, overlay = 0, fire = 0;
                TerrainTileFromIndex(tile, cell, overlay, fire);
                // Ground and fire codes are kept and just the overlay is exchanged, within the
                // same kind of road. The sum undoes the one in RoadAt: piece 3 of kind 45 is
                // overlay 47.
                const int32_t joined = FindTerrainTile(cell, piece == 0 ? 0 : road.first + piece - 1, fire);
                // A result of 0 can mean that no tile was found, but it is also the right answer
                // for ground code 0 without an overlay. That one case is let through.
                if (joined == 0 && (cell != 0 || piece != 0))
                    continue;  // no tile has this piece on this ground
                tile = static_cast<uint16_t>(joined);
                changed = true;
            }
        }
    }
}

// Paints by a click at the cell's place on the view, so what it changes depends on the mode and
// the selection set before. The point lies 8 pixels inside the cell's left and lower borders; y is
// taken from the view's height because rows count upwards and pixels downwards.
void PaintCell(MapView2D& view, int32_t column, int32_t row)
{
    const int32_t x = (column - view.ScrollColumn()) * MapView2D::kCellPixels + 8;
    const int32_t y = view.Height() - (row - view.ScrollRow()) * MapView2D::kCellPixels - 8;
    view.PaintAt(x, y);
}

// The stored 16 bits are read as signed, so 0xFFFF comes back as -1, which WoodDensity rates as no
// wood.
int32_t TileAt(MapView2D& view, int32_t column, int32_t row)
{
    return static_cast<int16_t>(view.Buffer().tiles[MapEditBuffer::Index(column, row)]);
}

// A wood painted as a rectangle whose sides bite in and out by a depth that
// wanders along them, cut at the corners, thinned to the next lighter wood
// along its edge and strayed a cell beyond it. A side on the map's edge, or
// where a wood already stands beyond it, stays straight there. The lighter
// cells never thin a denser wood already painted, nor cover other ground
// than open ground.
void PaintRaggedWood(MapView2D& view, ScenarioEditor& editor, const Paint& paint, uint32_t seed, int32_t wood)
{
    const int32_t tile = paint.value, lighter = LighterWood(tile);
    const int32_t width = paint.c1 - paint.c0 + 1, height = paint.r1 - paint.r0 + 1;
    // The bite is at most a quarter of the shorter side and at most 3 cells. A wood of 20 by 8 can
    // lose 2, one of 10 by 6 can lose 1, and one narrower than 4 keeps straight sides.
    const int32_t deepest = std::min(3, std::min(width, height) / 4);
    auto next = [&](int32_t column, int32_t row) { return CellHash(seed, wood, column, row); };
    // Sides west, east, south, north: the depth at each place along them,
    // or -1 where the side stays straight.
    std::array<std::vector<int32_t>, 4> depth;
    for (int32_t side = 0; side < 4; ++side) {
        const int32_t length = side < 2 ? height : width;
        depth[side].resize(static_cast<size_t>(length));
        // Each side draws from its own negative column, -1 to -4, which no cell of the map uses.
        // Row 0 gives the starting depth and rows from 1 on give the steps, so no draw serves
        // twice.
        int32_t d = deepest > 0 ? static_cast<int32_t>(CellHash(seed, wood, -1 - side, 0) % static_cast<uint32_t>(deepest + 1)) : 0;
        for (int32_t p = 0; p < length; ++p) {
            // Each step moves the depth by -1, 0 or 1 within its limits. It also goes on where the
            // side is straight, so what lies outside one place does not alter the shape further
            // along.
            d = std::clamp(d + static_cast<int32_t>(CellHash(seed, wood, -1 - side, p + 1) % 3u) - 1, 0, deepest);
            const int32_t c = side == 0 ? paint.c0 - 1 : side == 1 ? paint.c1 + 1 : paint.c0 + p;
            const int32_t r = side == 2 ? paint.r0 - 1 : side == 3 ? paint.r1 + 1 : paint.r0 + p;
            // The cell just outside the side decides. It is looked up before this wood is laid, so
            // the order of wood lines in the recipe matters: the later of two touching woods is
            // the one that keeps a straight border.
            const bool open = view.IsInMap(c, r) && WoodDensity(TileAt(view, c, r)) == 0;
            depth[side][static_cast<size_t>(p)] = open ? d : -1;
        }
    }
    auto lay = [&](int32_t column, int32_t row, int32_t value) {
        if (value == 0 || !view.IsInMap(column, row))
            return;
        // The wood's own tile covers whatever is there. The lighter one goes just on open ground
        // (0) or on a thinner wood: a 3 replaces a 2 but leaves a 4, a road or a house alone.
        if (value != tile) {
            const int32_t there = TileAt(view, column, row);
            if (there != 0 && (WoodDensity(there) == 0 || WoodDensity(there) >= WoodDensity(value)))
                return;
        }
        // The palette is set before each cell because full and lighter tiles alternate within one
        // wood.
        editor.terrainPalette->selected = value;
        PaintCell(view, column, row);
    };
    for (int32_t c = paint.c0; c <= paint.c1; ++c) {
        for (int32_t r = paint.r0; r <= paint.r1; ++r) {
            const int32_t distance[4] = {c - paint.c0, paint.c1 - c, r - paint.r0, paint.r1 - r};
            const int32_t along[4] = {r - paint.r0, r - paint.r0, c - paint.c0, c - paint.c0};
            // Stays at 1000 when all four sides are straight, and the rectangle is then filled
            // completely.
            int32_t inset = 1000;
            bool open[4] = {};
            for (int32_t side = 0; side < 4; ++side) {
                // The smallest difference over the open sides tells where the cell lies: below 0
                // it is bitten away, 0 is the fringe, above 0 the inside. With a depth of 2, the
                // cells at distances 0, 1 and 2 give -2, -1 and 0.
                const int32_t d = depth[side][static_cast<size_t>(along[side])];
                open[side] = d >= 0;
                if (open[side])
                    inset = std::min(inset, distance[side] - d);
            }
            // The corners cut.
            for (int32_t a : {0, 1})
                for (int32_t b : {2, 3})
                    if (open[a] && open[b] && distance[a] + distance[b] <= 1)
                        inset = std::min(inset, -1);
            // One draw of 0 to 99 decides the cell. For forest, 20 puts the lighter wood in a
            // bitten cell and 50 puts it on the fringe. For tile 2, which has nothing lighter, 20
            // leaves a gap on the fringe and 50 lays the tile.
            const uint32_t h = next(c, r) % 100u;
            if (inset < 0)
                lay(c, r, h < 30 ? lighter : 0);
            else if (inset == 0)
                lay(c, r, h < 65 ? (lighter != 0 ? lighter : (h < 35 ? 0 : tile)) : tile);
            else
                lay(c, r, tile);
        }
    }
    // Strays a cell beyond the sides where they do not bite in.
    for (int32_t side = 0; side < 4; ++side) {
        const int32_t length = side < 2 ? height : width;
        for (int32_t p = 0; p < length; ++p) {
            // Straight places hold -1 and are passed over as well, so nothing strays into an
            // adjoining wood or off the map.
            if (depth[side][static_cast<size_t>(p)] != 0)
                continue;
            const int32_t c = side == 0 ? paint.c0 - 1 : side == 1 ? paint.c1 + 1 : paint.c0 + p;
            const int32_t r = side == 2 ? paint.r0 - 1 : side == 3 ? paint.r1 + 1 : paint.r0 + p;
            // About one place in five gets a stray cell. For tile 2 the lighter tile is 0 and lay
            // does nothing.
            if (next(c, r) % 100u < 20)
                lay(c, r, lighter);
        }
    }
}

// Carries one recipe through the editor. It keeps references to the recipe, controller and
// dialogs, which must outlive it, and the private steps rely on Build having set editor_.
class Builder {
public:
    Builder(const Recipe& recipe, GameController& controller, ScriptedDialogs& dialogs, std::filesystem::path scratch)
        : recipe_(recipe), controller_(controller), dialogs_(dialogs), scratch_(std::move(scratch))
    {
    }

    bool Build(const std::string& out)
    {
        controller_.Command(kEditorButton);
        editor_ = controller_.CurrentEditor();
        // The switch to an operation comes before the map is fetched, so that the map generated
        // below is the operation's own.
        if (editor_ != nullptr && recipe_.operation)
            editor_->HandleCommand(kNewOperation);
        BattleMap* map = editor_ != nullptr ? editor_->EditedMap() : nullptr;
        if (editor_ == nullptr || map == nullptr || (recipe_.operation && controller_.CurrentOperation() == nullptr))
            return Fail(out, "the editor did not open");
        // The ground is generated from mapSeed and later draws start afresh from seed. The names
        // and flags can thus be varied without altering the terrain; the woods' edges follow
        // mapSeed too.
        SetRandomSeed(recipe_.mapSeed);
        map->GenerateRandomMap(recipe_.width, recipe_.height, recipe_.mapType, recipe_.density, recipe_.mapRelief);
        SetRandomSeed(recipe_.seed);
        // The first step to fail ends the chain. Painting comes before the purchases because units
        // are checked against the painted set-up zones.
        if (!PaintMap() || !(recipe_.operation ? SetOperationParameters() : SetParameters()) || !BuyUnits() ||
            !PlaceCameras() || !ImportBriefings())
            return false;
        // The answers left over from the briefings are replaced, so the save dialog gets the
        // output path first.
        dialogs_.answers = {out};
        editor_->HandleCommand(102);
        // Two signs are needed: the editor no longer counts its data as modified, and the file is
        // there. The second proves something because main removed any older file of that name.
        if (editor_->modified || !std::filesystem::exists(out))
            return Fail(out, "the save failed");
        return true;
    }

private:
    bool PaintMap()
    {
        editor_->HandleCommand(106);
        MapView2D* view = editor_->mapView;
        if (view == nullptr)
            return Fail(recipe_.title, "the map screen did not open");
        // Numbers the ragged woods in recipe order so that each frays differently. Adding a wood
        // line in the middle therefore reshapes the woods after it.
        int32_t woods = 0;
        for (const Paint& paint : recipe_.paints) {
            editor_->HandleCommand(138 + paint.plane);
            if (paint.ragged) {
                PaintRaggedWood(*view, *editor_, paint, recipe_.mapSeed, woods++);
                continue;
            }
            // Each plane takes its value from a different place in the editor. Zones are shifted
            // by one: zone 1 is choice 0 and zone 4 is choice 3, while zone 0, no zone, is choice
            // 6.
            if (paint.plane == 0)
                editor_->terrainPalette->selected = paint.value;
            else if (paint.plane == 1)
                editor_->elevationLevel = paint.value;
            else
                editor_->zoneChoice = paint.value == 0 ? 6 : paint.value - 1;
            for (int32_t c = paint.c0; c <= paint.c1; ++c)
                for (int32_t r = paint.r0; r <= paint.r1; ++r)
                    PaintCell(*view, c, r);
        }
        // Comes after the last paint, because any of them may cut or cross a road.
        JoinRoads(*view);
        for (const auto& landmark : recipe_.landmarks) {
            editor_->OpenLandmarkDialog(landmark.c, landmark.r);
            if (editor_->landmarkField == nullptr)
                return Fail(recipe_.title, "no landmark dialog");
            // The game's strings are Windows-1252, so a recipe's UTF-8 names are converted first.
            // The field is then filled as if typed, and the command confirms the dialog.
            PString255 name;
            name.AssignView(platform::Utf8ToCp1252(landmark.name));
            editor_->landmarkField->AppendText(name);
            editor_->HandleCommand(156);
        }
        editor_->HandleCommand(136);
        return true;
    }

    bool SetParameters()
    {
        editor_->HandleCommand(104);
        ScenarioEditor::ParameterControls& p = editor_->parameters;
        // The controls exist only while the dialog is open, so a null here means that the command
        // did not open it.
        if (p.date == nullptr)
            return Fail(recipe_.title, "the parameters dialog did not open");
        const int32_t date = recipe_.date;
        // Turns the date into a place in the list of months, which starts at 4406. The second
        // offset closes the gap at the new year: 4412 gives 6 and 4501 gives 7.
        p.date->Select(date < 4501 ? date - 4406 : date - 4494);
        p.timeOfDay->Select(recipe_.time);
        p.weather->Select(recipe_.weather);
        p.ground->Select(recipe_.ground);
        p.duration->SetValue(recipe_.turns);
        p.attacker->Select(recipe_.attacker);
        for (int32_t edge = 0; edge < 4; ++edge)
            p.edgeOwners[edge]->Select(recipe_.edges[edge]);
        p.exits[0]->Select(recipe_.exits[0]);
        p.exits[1]->Select(recipe_.exits[1]);
        p.flagType->Select(recipe_.dynamicFlags ? 1 : 0);
        // Sent after the flag type is chosen and before the flag fields are filled; keep this
        // order.
        editor_->HandleCommand(122);
        p.smallFlags->SetValue(recipe_.small);
        p.largeFlags->SetValue(recipe_.large);
        // The list starts at two flags, so a count of 2 is entry 0.
        p.flagCount->Select(recipe_.flagCount - 2);
        p.objectiveChoice->Select(recipe_.autoObjective ? 0 : 1);
        p.flagValue->SetValue(recipe_.flagValue);
        p.germanBonus->SetValue(recipe_.bonus);
        p.relief->Select(recipe_.relief);
        // The list has yes first, hence the reversal: any digin value other than 0 selects entry
        // 0.
        p.digIn->Select(recipe_.digIn != 0 ? 0 : 1);
        p.fanaticism[0]->Select(recipe_.fanaticism[0]);
        p.fanaticism[1]->Select(recipe_.fanaticism[1]);
        // The field is emptied first, as AppendText would add the title to whatever it already
        // holds.
        p.description->Clear();
        PString255 title;
        title.AssignView(platform::Utf8ToCp1252(recipe_.title));
        p.description->AppendText(title);
        editor_->HandleCommand(121);

        Battle& battle = *controller_.CurrentBattle();
        // The objectives are counted after the dialog was applied, because its flag settings
        // decide how many there are. Too many flag lines are refused just like too few.
        if (static_cast<int32_t>(recipe_.flags.size()) != battle.objectives.Count())
            return Fail(recipe_.title, "give one flag line per victory flag (" +
                                           std::to_string(battle.objectives.Count()) + ")");
        for (int32_t i = 0; i < battle.objectives.Count(); ++i) {
            auto* point = dynamic_cast<ObjectivePoint*>(battle.objectives.Get(i));
            // Positions are given out by order: the first flag line goes to the first objective,
            // so swapping two lines swaps their flags.
            point->x = recipe_.flags[static_cast<size_t>(i)].first;
            point->y = recipe_.flags[static_cast<size_t>(i)].second;
        }
        return true;
    }

    // The operation's dialog, filled as a player fills it. The map already
    // has its final size, so the apply neither resizes it nor moves a unit.
    bool SetOperationParameters()
    {
        editor_->HandleCommand(104);
        ScenarioEditor::ParameterControls& p = editor_->parameters;
        // This control belongs to the operation's form of the dialog, so testing it also catches
        // the battle's form being open.
        if (p.operationKind == nullptr)
            return Fail(recipe_.title, "the operation's parameters dialog did not open");
        const OperationSettings& s = recipe_.settings;
        const int32_t date = recipe_.date;
        p.date->Select(date < 4501 ? date - 4406 : date - 4494);
        p.operationKind->Select(s.kind);
        editor_->HandleCommand(133);
        // The list starts at 30 and goes by tens, so 30 is entry 0 and 80 is entry 5.
        // CheckOperation has already kept out values between the entries.
        p.progress->Select(s.expectedProgress / 10 - 3);
        p.weatherTrend->Select(s.weatherTrend);
        p.ground->Select(recipe_.ground);
        // In this dialog the duration counts battles; the turns of each battle go into
        // battleLength below.
        p.duration->SetValue(recipe_.battles);
        p.attacker->Select(recipe_.attacker);
        // Skips the missing value 1: 0 stays entry 0, 2 becomes entry 1 and 10 becomes entry 9.
        p.nightfall->Select(s.nightfallPeriod == 0 ? 0 : s.nightfallPeriod - 1);
        // 10 turns are entry 0 and 30 are entry 4.
        p.battleLength->Select(s.battleLength / 5 - 2);
        p.entryEdge->Select(s.entryEdge);
        p.battleWindow->SetValue(s.battleWindow);
        p.relief->Select(recipe_.relief);
        p.timeSlot->Select(s.timeSlot);
        for (int32_t side = 0; side < 2; ++side) {
            p.nightFighting[side]->Select(s.nightFighting[side] ? 1 : 0);
            p.supply[side]->Select(s.supply[side]);
            p.recovery[side]->Select(s.recovery[side]);
            p.fanaticism[side]->Select(recipe_.fanaticism[side]);
        }
        p.noMansLand->Select(s.noMansLand / 80);
        p.description->Clear();
        PString255 title;
        title.AssignView(platform::Utf8ToCp1252(recipe_.title));
        p.description->AppendText(title);
        const BattleMap* map = editor_->EditedMap();
        // The size is noted before the dialog is applied and compared afterwards. A difference
        // means that the apply resized the map, and the painting would no longer fit it.
        const int32_t columns = map->Width(), rows = map->Height();
        editor_->HandleCommand(121);
        if (editor_->EditedMap() == nullptr || editor_->EditedMap()->Width() != columns ||
            editor_->EditedMap()->Height() != rows)
            return Fail(recipe_.title, "an operation map runs 60 cells or more along the attack, 150 or fewer across");
        return true;
    }

    bool BuyUnits()
    {
        BattleMap& map = *editor_->EditedMap();
        for (const UnitLine& line : recipe_.units) {
            const std::string where = recipe_.title + ": line " + std::to_string(line.line);
            if (line.side < 0 || line.side > 1 || line.slot < 0 || line.slot >= ScenarioEditor::kSlots)
                return Fail(where, "SIDE is 0 or 1, SLOT 0 to 5");
            if (!CheckRow(line, recipe_.date, where))
                return false;
            Unit* unit = CreateUnitOfKind(line.kind, line.row, line.force, line.experience);
            if (unit == nullptr)
                return Fail(where, "the unit could not be made");
            unit->x = line.x;
            unit->y = line.y;
            unit->heading = line.heading;
            unit->commandDepth = static_cast<int8_t>(line.depth);
            OrderedHandleList& list = editor_->purchases[line.side][line.slot];
            // The unit joins its slot's list before the link is made. The link can therefore draw
            // on this unit and on those of earlier lines in the slot, but not on later ones.
            list.Append(unit);
            LinkToFormationHeadquarters(list, *unit);
            // Units of the other slots arrive later at their group's place, so their own position
            // is not tested.
            if (line.slot != 0)
                continue;
            const int32_t zone = map.SetupZoneAt(line.x, line.y);
            // Zones 1 to 3 belong to side 1 and zones from 4 up to side 0; 0 belongs to neither. A
            // side 0 unit in zone 5 passes and one in zone 2 does not.
            const bool own = zone != 0 && (zone >= 4) == (line.side == 0);
            if (!own || line.x <= 0.0f || line.y <= 0.0f || line.x >= map.SizeX() || line.y >= map.SizeY())
                return Fail(where, "the unit stands outside its side's set-up zones");
        }
        for (const GroupLine& group : recipe_.groups) {
            if (group.side < 0 || group.side > 1 || group.slot < 1 || group.slot > 5)
                return Fail(recipe_.title, "group SIDE 0|1 SLOT 1..5");
            // The arrays hold five places for each side without slot 0: side 0 slot 1 is index 0,
            // side 1 slot 2 is index 6, and the last is 9.
            const int32_t index = group.side * 5 + group.slot - 1;
            editor_->slotArrival[index] = group.arrival;
            editor_->slotProbability[index] = static_cast<float>(group.percent) * 0.01f;
            editor_->slotX[index] = group.x;
            editor_->slotY[index] = group.y;
        }
        // Commits units and group settings together, so both loops must be finished by now.
        editor_->CommitPurchases();
        for (int32_t side = 0; side < 2; ++side) {
            bool present = false;
            // The lambda is generic so that it accepts whichever kind of data is being edited, a
            // battle's or an operation's.
            editor_->WithEditedData([&](auto& data) { present = data.FirstUnitOfSide(side) != nullptr; });
            if (!present)
                return Fail(recipe_.title, "each side needs units on the map");
        }
        return true;
    }

    bool PlaceCameras()
    {
        BattleMap& map = *editor_->EditedMap();
        for (const Recipe::Camera& line : recipe_.cameras) {
            // A camera may stand exactly on the map's border, unlike a unit of slot 0.
            if (line.x < 0.0f || line.y < 0.0f || line.x > map.SizeX() || line.y > map.SizeY())
                return Fail(recipe_.title, "a camera stands off the map");
            MapCamera& camera = map.Camera(line.side);
            camera.x = line.x;
            camera.y = line.y;
            // Degrees become radians: 90 gives about 1.571. The product is formed in double and
            // narrowed once at the end.
            camera.heading = static_cast<float>(static_cast<double>(line.heading) * 3.14159265358979323846 / 180.0);
            camera.heightStep = line.step;
        }
        return true;
    }

    bool ImportBriefings()
    {
        dialogs_.answers.clear();
        for (int32_t i = 0; i < 3; ++i) {
            if (recipe_.briefings[i].empty()) {
                // A missing briefing still takes its place in the queue. Without it the German
                // text, say, would answer the question for the general one.
                dialogs_.answers.emplace_back(std::nullopt);
                continue;
            }
            const std::filesystem::path text = scratch_ / ("briefing" + std::to_string(i) + ".txt");
            if (!WriteWindowsText(recipe_.briefings[i], text))
                return false;
            dialogs_.answers.emplace_back(text.string());
        }
        // All three answers are queued before these commands are sent, because the import asks for
        // its files while it runs.
        editor_->HandleCommand(107);
        editor_->HandleCommand(119);
        return true;
    }

    const Recipe& recipe_;
    GameController& controller_;
    ScriptedDialogs& dialogs_;
    std::filesystem::path scratch_;
    // Null until Build has opened the editor. The controller hands out the pointer, and Builder
    // does not delete it.
    ScenarioEditor* editor_ = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: scengen RECIPE OUT\n");
        return 1;
    }
    Recipe recipe;
    // The recipe is read before any folder is made or an older output is removed, so a mistake in
    // it leaves the existing file alone.
    if (!ReadRecipe(argv[1], recipe))
        return 1;
    // Made absolute so that it has a parent folder to create even when OUT is a bare file name.
    const std::string out = std::filesystem::absolute(argv[2]).string();
    std::filesystem::create_directories(std::filesystem::path(out).parent_path());
    // The process number keeps builds that run at the same time out of each other's folders.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("scengen_" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(scratch / "Saved Games");

    InstallStringTable();
    // Fail returns false, which would be exit status 0; the comma expression makes it 1.
    if (!LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize))
        return Fail(argv[1], "no database"), 1;
    platform::InstallHeadlessBackend({1024, 768});
    InstallBattle();
    ResetUnitGlobals();
    ScriptedDialogs dialogs;
    // Installed before the application starts and taken out again below, while the object still
    // exists.
    SetFileDialogService(&dialogs);
    gFirstDisplaySetUp = 1;
    gPendingDisplayChange = 0;
    // An older file would otherwise pass Build's test that the save has written one.
    std::filesystem::remove(out);
    bool built = false;
    {
        // The inner block makes the application and its subsystems end before the services,
        // database and backend they use are taken down.
        Subsystems subsystems;
        Application app(subsystems);
        bool created = false;
        app.CreateMainWindow(created);
        if (created) {
            auto* controller = new GameController(nullptr, nullptr);
            PString255 folder;
            folder.AssignView(scratch.string() + "/");
            // The program folder is pointed at the scratch folder before the game starts, so files
            // it keeps there go away with the clean-up.
            controller->Files().SetProgramFolder(folder);
            app.StartGame(controller);
            Builder builder(recipe, *controller, dialogs, scratch);
            built = builder.Build(out);
        }
    }
    SetFileDialogService(nullptr);
    SetUnitServices(nullptr);
    FreeGameDatabase();
    platform::InstallBackend(nullptr);
    // With an error code the removals do not throw, so a failed clean-up does not change the
    // result of the build.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    if (!built)
        std::filesystem::remove(out, ignored);
    return built ? 0 : 1;
}
