// battlerun FILE [--turns N] [--seed S] [--orders SCRIPT] [--save-after K OUT] [--computer both|0|1] [--plans]
//          [--progress]
// battlerun FILE --resave OUT
//
// Loads a scenario or saved game as a one-player game, ends its set-up turn
// when it is in one, and computes N turns. One line per turn:
//   turn <n> digest <64 hex digits> ms <milliseconds of GO> events <count> [end]
// Each turn is GO and the end of the turn given as commands; the run stops
// early when the battle ends ("end"). Without --computer no side is the
// computer's: both keep the orders their file and the script give. With
// --computer both the computer deploys and plans side 0 before every GO, and
// GO plans side 1 as in a one-player game (its time counts in the turn's
// ms); each turn is then checked (units on the map, routes, NaN, cost maps,
// groups), and a fault ends the run with 1. --plans prints each of the
// computer's plans as text before the turn's line, with the sight lines
// the plan traced.
// --computer 0 or 1 gives the computer that side alone: the other gives no
// orders. --progress prints after each turn how far each side's units are
// from the nearest victory flag and who holds the flags.
// With --resave the file is read and written again at once: a saved game
// must come out byte for byte as it went in.
// A file that carries an operation is played to its end: each battle to its
// last turn or its automatic end (--turns does not cut it short; the orders
// and --save-after concern the first battle), then the results are read, and
// the battle is merged into the operation and the next one set up. After
// each battle one line:
//   battle <n> front <cells> ground <g> weather <w> tallies <8 German> / <8 Allied>
//       operation <64 hex digits> next <64 hex digits>|end <victory level>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle_runner.h"

namespace {

struct RunOptions {
    long long turns = 3;
    long long seed = 1;
    long long saveAfter = -1;
    std::string savePath;
    bool computer = false;
    bool progress = false;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: battlerun FILE [--turns N] [--seed S] [--orders SCRIPT] [--save-after K OUT] "
                 "[--computer both|0|1] [--plans] [--progress]\n       battlerun FILE --resave OUT\n");
    return 1;
}

bool ParseNumber(const char* text, long long low, long long high, long long& out)
{
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && out >= low && out <= high;
}

// Ends the set-up turn and computes turns until the battle ends or the
// count is reached; 1 when a check or a save fails.
int PlayBattle(BattleRunner& runner, const RunOptions& options, const std::vector<ScriptedOrder>& orders)
{
    std::string reason;
    if (options.computer && runner.CurrentBattle()->setupPhase)
        runner.PlanPlayerSide(static_cast<uint32_t>(options.seed));
    runner.EndSetupTurn();
    for (long long n = 0; n < options.turns; ++n) {
        std::vector<ScriptedOrder> now;
        BattleRunner::TurnResult result;
        const int32_t turn = runner.CurrentTurn();
        for (const ScriptedOrder& order : orders) {
            if (order.turn == turn)
                now.push_back(order);
        }
        if (options.computer && runner.CurrentBattle()->DataIsOver())
            break;
        if (options.computer)
            runner.PlanPlayerSide(static_cast<uint32_t>(options.seed));
        runner.GiveOrders(now);
        result = runner.RunTurn(static_cast<uint32_t>(options.seed));
        std::printf("turn %d digest %s ms %.1f events %d%s\n", result.turn, result.digest.c_str(), result.milliseconds,
                    result.events, result.over ? " end" : "");
        std::fflush(stdout);
        if (options.progress)
            std::printf("%s\n", runner.Progress().c_str());
        if (options.computer) {
            const std::string fault = runner.CheckComputerTurn();
            if (!fault.empty()) {
                std::fprintf(stderr, "battlerun: after turn %d: %s\n", result.turn, fault.c_str());
                return 1;
            }
        }
        if (result.over)
            break;
        if (n + 1 == options.saveAfter) {
            if (!runner.Save(options.savePath) || !runner.Load(options.savePath, &reason)) {
                std::fprintf(stderr, "battlerun: cannot save and read back %s: %s\n", options.savePath.c_str(),
                             reason.empty() ? "the save failed" : reason.c_str());
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string file;
    long long turns = 3;
    long long seed = 1;
    long long saveAfter = -1;
    std::string savePath;
    std::string ordersPath;
    std::string resavePath;
    bool computer = false;
    int32_t onlySide = -1;
    bool plans = false;
    bool progress = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--turns" && i + 1 < argc) {
            if (!ParseNumber(argv[++i], 0, 1000, turns))
                return Usage();
        } else if (arg == "--seed" && i + 1 < argc) {
            if (!ParseNumber(argv[++i], 0, 0xFFFFFFFFLL, seed))
                return Usage();
        } else if (arg == "--orders" && i + 1 < argc) {
            ordersPath = argv[++i];
        } else if (arg == "--save-after" && i + 2 < argc) {
            if (!ParseNumber(argv[++i], 1, 1000, saveAfter))
                return Usage();
            savePath = argv[++i];
        } else if (arg == "--resave" && i + 1 < argc) {
            resavePath = argv[++i];
        } else if (arg == "--computer" && i + 1 < argc) {
            const char* sides = argv[++i];
            if (std::strcmp(sides, "0") == 0 || std::strcmp(sides, "1") == 0) {
                onlySide = sides[0] - '0';
            } else if (std::strcmp(sides, "both") != 0) {
                std::fprintf(stderr, "battlerun: --computer %s: give both, 0 or 1\n", sides);
                return 1;
            }
            computer = true;
        } else if (arg == "--progress") {
            progress = true;
        } else if (arg == "--plans") {
            plans = true;
        } else if (!arg.empty() && arg[0] != '-' && file.empty()) {
            file = arg;
        } else {
            return Usage();
        }
    }
    if (file.empty())
        return Usage();

    std::vector<ScriptedOrder> orders;
    if (!ordersPath.empty()) {
        std::string error;
        if (!ReadOrders(ordersPath, orders, error)) {
            std::fprintf(stderr, "battlerun: %s: %s\n", ordersPath.c_str(), error.c_str());
            return 1;
        }
    }

    BattleRunner runner(computer);
    if (onlySide >= 0)
        runner.ComputerPlaysOnly(onlySide);
    if (plans)
        runner.PrintPlans(stdout);
    std::string reason;
    if (!runner.Load(file, &reason)) {
        std::fprintf(stderr, "battlerun: cannot load %s as a battle: %s\n", file.c_str(), reason.c_str());
        return 1;
    }
    if (!resavePath.empty()) {
        if (!runner.Save(resavePath)) {
            std::fprintf(stderr, "battlerun: cannot save %s\n", resavePath.c_str());
            return 1;
        }
        return 0;
    }
    RunOptions options;
    options.turns = turns;
    options.seed = seed;
    options.saveAfter = saveAfter;
    options.savePath = savePath;
    options.computer = computer;
    options.progress = progress;
    if (runner.CurrentOperation() == nullptr)
        return PlayBattle(runner, options, orders);
    options.turns = 1000;
    for (;;) {
        if (PlayBattle(runner, options, orders) != 0)
            return 1;
        orders.clear();
        options.saveAfter = -1;
        const BattleRunner::BattleSummary summary = runner.FinishBattle(static_cast<uint32_t>(seed));
        std::printf("battle %d front %d ground %d weather %d tallies", summary.battle, summary.front,
                    summary.ground, summary.weather);
        for (int32_t side = 0; side < 2; ++side) {
            for (int32_t k = 0; k < 8; ++k)
                std::printf(" %d", summary.tallies[side][k]);
            if (side == 0)
                std::printf(" /");
        }
        std::printf(" operation %s", summary.operationDigest.c_str());
        if (summary.over) {
            std::printf(" end %d\n", summary.victoryLevel);
            return 0;
        }
        std::printf(" next %s\n", summary.battleDigest.c_str());
        std::fflush(stdout);
        if (runner.CurrentBattle() == nullptr) {
            std::fprintf(stderr, "battlerun: battle %d: no next battle\n", summary.battle + 1);
            return 1;
        }
    }
    return 0;
}
