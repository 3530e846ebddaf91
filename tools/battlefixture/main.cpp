// battlefixture RECIPE OUT: a battle game file from a readable recipe.
//
// Recipe lines ('#' starts a comment):
//   title TEXT                    the battle's title
//   date YYMM                     4406 June 1944 .. 4505 May 1945
//   turns TURN LAST               the current turn and the last one
//   attacker 0|1|2                German, Allied, meeting engagement
//   ground 0..8, weather 0..5, light 0..2
//   setup 0|1                     a scenario still to deploy (1) or a saved game
//   map plain W H                 an open map of W x H cells of 20 m
//   map random CELLS SEED         a generated village map of CELLS x CELLS cells
//   unit KIND TYPE FORCE X Y HEADING EXPERIENCE
//   row COUNT KIND TYPE FORCE X Y DX DY HEADING EXPERIENCE
//   objective X Y KIND            a flag: 0 small, 1 large
//   zone CODE X0 X1 Y0 Y1         set-up zone CODE (1..3 Allied, 4..6 German, 0 none)
//                                 on the cells X0..X1-1 by Y0..Y1-1; each unit
//                                 then sets up in the zone it stands in
//   edges WEST NORTH EAST SOUTH   the side owning each edge (0, 1, 2 none)
//   camera SIDE X Y HEADING STEP  a side's start camera, after the map; a side
//                                 without one looks from behind its first unit
//   briefing general|german|allied TEXT
// An operation file instead of a battle (the map and the units become the
// operation's; its first battle is cut out of it when the file is read):
//   operation TYPE BATTLES TURNS  0 advance, 1 assault, 2 destruction; the
//                                 number of battles, the turns of each
//   front EDGE POSITION WINDOW NOMANSLAND
//                                 the attacker's entry edge, the front in cells
//                                 from it, the battle window in cells, the no
//                                 man's land in metres
//   night PERIOD SLOT             battles per day and night cycle, its start
//   trend 0..2                    the weather trend
//   map generated W H SEED        a generated village map of W x H cells
// KIND is infantry or vehicle, TYPE the database row, FORCE the force code
// (0 US Army, 6 German Army, ...), X and Y in metres, HEADING in degrees.
// The same recipe always gives the same bytes.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_services.h"
#include "battle/objective_point.h"
#include "battle/operation.h"
#include "controller/game_controller.h"
#include "editor/scenario_editor.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "game/string_table.h"
#include "map/battle_map.h"
#include "mapgen/loaded_random_map.h"
#include "platform/files.h"
#include "units/infantry/infantry.h"
#include "units/unit_globals.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

struct Recipe {
    std::string title = "Bataille";
    bool setup = false;
    bool zones = false;
    std::unique_ptr<Operation> operation;
};

// The operation's settings lines; false when the key is none of them.
bool ReadOperationLine(const std::string& key, std::istringstream& words, Recipe& recipe)
{
    if (key == "operation") {
        recipe.operation = std::make_unique<Operation>();
        Operation& o = *recipe.operation;
        words >> o.operationType >> o.lastTurn >> o.turnsPerBattle;
        return true;
    }
    if (recipe.operation == nullptr)
        return false;
    Operation& o = *recipe.operation;
    if (key == "front")
        words >> o.entryEdge >> o.frontPosition >> o.windowSize >> o.noMansLand;
    else if (key == "night")
        words >> o.nightPeriod >> o.startSlot;
    else if (key == "trend")
        words >> o.weatherTrend;
    else
        return false;
    return true;
}

// The battle read from the recipe handed over to the operation: its map,
// units and conditions; the battle itself is dropped.
void MoveIntoOperation(Battle& battle, Operation& operation)
{
    operation.date = battle.date;
    operation.attacker = battle.attacker == 0 ? 0 : 1;
    operation.groundCondition = battle.groundCondition;
    operation.turn = 1;
    operation.map = battle.map;
    battle.map = nullptr;
    operation.SetInitialZones();
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        if (Unit* unit = UnitOf(battle.units, i)) {
            unit->setupZone = operation.MainCode(static_cast<int32_t>(SideIndexOf(unit->side)));
            operation.units.Append(unit);
        }
    }
    battle.units.Clear(false);
}

bool Fail(int line, const std::string& what)
{
    std::fprintf(stderr, "battlefixture: line %d: %s\n", line, what.c_str());
    return false;
}

bool AddUnit(Battle& battle, const std::string& kind, int type, int force, float x, float y, float heading,
             int experience)
{
    Unit* unit = nullptr;
    if (kind == "infantry") {
        auto* infantry = new Infantry;
        infantry->InitFromType(type, force, experience, x, y, heading);
        unit = infantry;
    } else if (kind == "vehicle") {
        auto* vehicle = new Vehicle;
        vehicle->InitFromType(type, force, experience, x, y, heading);
        unit = vehicle;
    } else {
        return false;
    }
    battle.units.Append(unit);
    AssignUnitIdentity(*unit);
    return true;
}

bool ReadRecipe(std::istream& in, Battle& battle, Recipe& recipe)
{
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        if (ReadOperationLine(key, words, recipe)) {
        } else if (key == "title") {
            std::getline(words >> std::ws, recipe.title);
        } else if (key == "date") {
            words >> battle.date;
        } else if (key == "turns") {
            words >> battle.turn >> battle.lastTurn;
        } else if (key == "attacker") {
            words >> battle.attacker;
        } else if (key == "ground") {
            words >> battle.groundCondition;
        } else if (key == "weather") {
            words >> battle.weather;
        } else if (key == "light") {
            words >> battle.timeOfDay;
        } else if (key == "setup") {
            words >> recipe.setup;
        } else if (key == "map") {
            std::string kind;
            int a = 0;
            int b = 0;
            words >> kind >> a >> b;
            DeleteAndNull(battle.map);
            if (kind == "plain") {
                MapPaint paint;
                paint.MakeBlank(a, b);
                battle.map = new BattleMap;
                if (!battle.map->LoadPaint(std::move(paint)))
                    return Fail(number, "the plain map does not load");
            } else if (kind == "random") {
                std::unique_ptr<BattleMap> map = LoadedRandomMap(a, static_cast<uint32_t>(b));
                if (map == nullptr)
                    return Fail(number, "the random map does not load");
                battle.map = map.release();
            } else if (kind == "generated") {
                uint32_t seed = 0;
                words >> seed;
                battle.map = words.fail() ? nullptr : LoadedRandomMap(a, b, seed).release();
                if (battle.map == nullptr)
                    return Fail(number, "map generated W H SEED does not load");
            } else {
                return Fail(number, "map plain W H, map random CELLS SEED or map generated W H SEED");
            }
        } else if (key == "objective") {
            auto* point = new ObjectivePoint;
            battle.objectives.Append(point);
            words >> point->x >> point->y >> point->kind;
        } else if (key == "zone") {
            int code = 0;
            int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
            words >> code >> x0 >> x1 >> y0 >> y1;
            if (battle.map == nullptr || code < 0 || code > 6)
                return Fail(number, "zone CODE X0 X1 Y0 Y1 after the map, CODE 0..6");
            battle.map->FillSetupZoneRect(static_cast<uint8_t>(code), x0, x1, y0, y1);
            recipe.zones = true;
        } else if (key == "camera") {
            int side = -1;
            MapCamera camera;
            words >> side >> camera.x >> camera.y >> camera.heading >> camera.heightStep;
            if (battle.map == nullptr || side < 0 || side > 1)
                return Fail(number, "camera SIDE X Y HEADING STEP after the map, SIDE 0 or 1");
            camera.heading *= kRadiansPerDegree;
            battle.map->Camera(side) = camera;
        } else if (key == "edges") {
            for (int32_t& owner : battle.edgeOwner)
                words >> owner;
        } else if (key == "briefing") {
            std::string who;
            std::string text;
            words >> who;
            std::getline(words >> std::ws, text);
            const int index = who == "german" ? 0 : who == "allied" ? 1 : who == "general" ? 2 : -1;
            if (index < 0 || text.empty())
                return Fail(number, "briefing general|german|allied TEXT");
            std::vector<uint8_t> bytes(text.begin(), text.end());
            battle.SetBriefing(index, &bytes);
        } else if (key == "unit" || key == "row") {
            int count = 1;
            if (key == "row")
                words >> count;
            std::string kind;
            int type = 0;
            int force = 0;
            float x = 0.0f;
            float y = 0.0f;
            float dx = 0.0f;
            float dy = 0.0f;
            float heading = 0.0f;
            int experience = 0;
            words >> kind >> type >> force >> x >> y;
            if (key == "row")
                words >> dx >> dy;
            words >> heading >> experience;
            if (words.fail() || count < 1)
                return Fail(number, "unit KIND TYPE FORCE X Y HEADING EXPERIENCE");
            for (int i = 0; i < count; ++i) {
                const auto step = static_cast<float>(i);
                if (!AddUnit(battle, kind, type, force, x + dx * step, y + dy * step, heading, experience))
                    return Fail(number, "KIND is infantry or vehicle");
            }
        } else {
            return Fail(number, "unknown line " + key);
        }
        if (words.fail())
            return Fail(number, "cannot read the values of " + key);
    }
    if (battle.map == nullptr)
        return Fail(number, "no map");
    for (int32_t i = 0; recipe.zones && i < battle.units.Count(); ++i) {
        if (Unit* unit = UnitOf(battle.units, i))
            unit->setupZone = battle.map->SetupZoneAt(unit->x, unit->y);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: battlefixture RECIPE OUT\n");
        return 1;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "battlefixture: cannot read %s\n", argv[1]);
        return 1;
    }
    InstallStringTable();
    LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
    InstallBattle();
    ResetUnitGlobals();
    SetRandomSeed(1944);
    int status = 1;
    {
        GameController controller(nullptr, nullptr);
        // The game's parts go in and out as the editor's do.
        EditorHost& host = controller;
        auto* battle = new Battle;
        battle->Clear();
        battle->cleared = false;
        battle->objectives.Clear(true);
        host.SetBattle(battle);
        Recipe recipe;
        if (ReadRecipe(in, *battle, recipe)) {
            battle->season = SeasonOfDate(battle->date);
            battle->setupPhase = recipe.setup;
            battle->ComputeVisibility();
            PString255 title;
            title.AssignView(recipe.title);
            battle->SetTitle(title);
            controller.title.AssignView(recipe.title);
            controller.scenarioName.AssignView(recipe.title);
            if (recipe.setup) {
                // Open, though never shown, while a scenario is written, so
                // that it is saved as the editor saves one.
                controller.SetEditor(new ScenarioEditor(host));
                controller.localSide = 2;
                controller.playerMode = 0;
            } else {
                controller.localSide = 0;
                controller.playerMode = 1;
            }
            if (recipe.operation != nullptr) {
                MoveIntoOperation(*battle, *recipe.operation);
                host.SetOperation(recipe.operation.release());
                host.SetBattle(nullptr);
            }
            // The cameras the editor gives a scenario it saves: each side's
            // behind its first unit.
            SetDefaultCameraPositions(host.CurrentBattle(), host.CurrentOperation());
            FileStream out;
            if (out.Open(platform::File::Create(argv[2]), argv[2], kFileModeWritePackedHeader)) {
                controller.SaveGame(out);
                status = out.Close() && !out.Failed() ? 0 : 1;
            }
            controller.SetEditor(nullptr);
            host.SetOperation(nullptr);
            if (status != 0)
                std::fprintf(stderr, "battlefixture: cannot write %s\n", argv[2]);
        }
    }
    SetUnitServices(nullptr);
    FreeGameDatabase();
    return status;
}
