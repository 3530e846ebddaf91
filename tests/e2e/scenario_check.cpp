// Reads a saved scenario through the game's own loader and prints what the
// end-to-end walks check, one fact a line:
//   description TEXT | title TEXT | turns N | weather N | units SIDE N | groups SIDE N |
//   flags N | flag X Y KIND | briefing K BYTES SUM | label C R TEXT |
//   cell C R CODE LEVEL ZONE (for each C R given after the file)
// Usage: scenario_check FILE [C R]...   Exits 1 when the file does not load.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/group_orders.h"
#include "battle/battle.h"
#include "battle/objective_point.h"
#include "battle_runner.h"
#include "foundation/file_stream.h"
#include "game/game_file_header.h"
#include "map/battle_map.h"
#include "platform/codepage.h"
#include "platform/files.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: scenario_check FILE [C R]...\n");
        return 2;
    }
    // The description the scenario lists show, from the file's header.
    {
        FileStream in;
        GameFileHeader header;
        if (!in.Open(platform::File::OpenExisting(argv[1], false), argv[1], kFileModeReadPlain) ||
            ReadGameFileHeader(in, header) != GameFileCheck::kAccepted) {
            std::fprintf(stderr, "scenario_check: %s: no header of a game file\n", argv[1]);
            return 1;
        }
        std::printf("description %s\n", platform::Cp1252ToUtf8(std::string(header.title.View())).c_str());
    }
    BattleRunner runner;
    std::string reason;
    if (!runner.Load(argv[1], &reason)) {
        std::fprintf(stderr, "scenario_check: %s: %s\n", argv[1], reason.c_str());
        return 1;
    }
    Battle& battle = *runner.CurrentBattle();
    std::printf("title %s\n", platform::Cp1252ToUtf8(std::string(battle.title.View())).c_str());
    std::printf("turns %d\n", battle.lastTurn);
    std::printf("weather %d\n", battle.weather);
    for (int32_t side = 0; side < 2; ++side) {
        int32_t count = 0;
        for (int32_t i = 0; i < battle.units.Count(); ++i) {
            if (const Unit* unit = UnitOf(battle.units, i); unit != nullptr && UnitSide(*unit) == side)
                ++count;
        }
        std::printf("units %d %d\n", side, count);
        std::printf("groups %d %d\n", side, battle.reinforcementGroups[side].Count());
    }
    std::printf("flags %d\n", battle.objectives.Count());
    for (int32_t i = 0; i < battle.objectives.Count(); ++i) {
        if (const auto* point = dynamic_cast<ObjectivePoint*>(battle.objectives.Get(i)))
            std::printf("flag %.0f %.0f %d\n", point->x, point->y, point->kind);
    }
    for (int32_t k = 0; k < 3; ++k) {
        uint32_t sum = 0;
        for (uint8_t byte : battle.briefings[k])
            sum = sum * 31u + byte;
        std::printf("briefing %d %zu %08x\n", k, battle.briefings[k].size(), sum);
    }
    BattleMap& map = *battle.map;
    for (int32_t r = 0; r < map.Height(); ++r) {
        for (int32_t c = 0; c < map.Width(); ++c) {
            PString255 label;
            map.GetMapLabel(c, r, label);
            if (label.Length() > 0)
                std::printf("label %d %d %s\n", c, r, platform::Cp1252ToUtf8(std::string(label.View())).c_str());
        }
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const int32_t c = std::atoi(argv[i]), r = std::atoi(argv[i + 1]);
        if (c < 0 || r < 0 || c >= map.Width() || r >= map.Height()) {
            std::printf("cell %d %d outside\n", c, r);
            continue;
        }
        const MapCell& cell = map.Cell(c, r);
        std::printf("cell %d %d %d %d %d\n", c, r, cell.cellCode, map.CellElevationLevel(c, r), cell.setupZone);
    }
    return 0;
}
