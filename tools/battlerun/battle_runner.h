#pragma once
// Computes whole turns of a loaded battle without a window, as the game
// does after GO, and plays each turn's events back to its end.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class Battle;
class FileStream;
class Operation;
class RunnerGame;
class RunnerOpponent;
struct GameFileFields;
struct GameSession;

// One order of the script: on a turn, the unit at an index of the unit list
// moves to a point with an order, or takes another unit as its target.
struct ScriptedOrder {
    int32_t turn = 0;
    int32_t unit = 0;
    int32_t order = 0;  // an OrderId; 0 for a target
    float x = 0.0f;
    float y = 0.0f;
    int32_t target = -1;
};

// Lines "TURN UNIT ORDER X Y" or "TURN UNIT target INDEX"; '#' starts a
// comment. False with a message for a line it cannot read.
bool ParseOrders(const std::string& text, std::vector<ScriptedOrder>& orders, std::string& error);
// An orders script is a small text: a longer file, or anything but a regular
// file (a FIFO, a device), is refused with a message instead of read.
constexpr int64_t kMostOrdersBytes = 1 << 20;
bool ReadOrders(const std::string& path, std::vector<ScriptedOrder>& orders, std::string& error);
// Command-line paths are UTF-8; the game's file layer takes Windows-1252.
// False for a path that has no Windows-1252 form.
bool GamePath(const std::string& argument, std::string& path);

class BattleRunner {
public:
    // The program's one-player game, headless: the database, the units'
    // reader, the battle and the opponent installed. GO plans the computer's
    // side only when the computer drives the sides (computerPlays); else
    // both sides keep the orders their file and the script give.
    explicit BattleRunner(bool computerPlays = false);
    ~BattleRunner();
    BattleRunner(const BattleRunner&) = delete;
    BattleRunner& operator=(const BattleRunner&) = delete;

    // Reads a scenario or saved game; false when it cannot be read or holds
    // no battle, with the reason when asked.
    bool Load(const std::string& path, std::string* reason = nullptr);
    // Writes beside the file and replaces it only once the whole game is
    // written, as the game saves: a save that fails or is cut off leaves the
    // old file as it was.
    bool Save(const std::string& path);
    // Ends a set-up turn with the deployment GO (command 9).
    void EndSetupTurn();
    void GiveOrders(const std::vector<ScriptedOrder>& orders);

    struct TurnResult {
        int32_t turn = 0;
        std::string digest;  // 64 hex digits
        double milliseconds = 0.0;
        // The processor time of this thread in GO, which a loaded machine
        // changes less than the time on the clock.
        double cpuMilliseconds = 0.0;
        int32_t events = 0;
        bool over = false;  // the battle ended with this turn
    };
    // Seeds the generator from the seed and the turn, then gives GO
    // (command 9: the action phase is computed) and ends the turn (command
    // 10: the playback runs to its end and the next turn begins, or the
    // battle ends).
    TurnResult RunTurn(uint32_t seed);

    // With the computer driving both sides: it plans the German side (the
    // player's), its deployment in the set-up turn, its orders in an orders
    // phase; GO then plans the other. Its draws follow the seed and the turn.
    void PlanPlayerSide(uint32_t seed);
    // Every plan the computer makes is printed to the file as text: its
    // areas, its groups and the orders its units hold. Null prints nothing.
    void PrintPlans(std::FILE* out);
    // The computer plans only this side (0 or 1); the other keeps the orders
    // its file and the script give, as a player who gives none.
    void ComputerPlaysOnly(int32_t side);
    // A line on the sides' progress: units present, their mean distance to
    // the nearest victory flag and to the nearest enemy, and who holds the
    // flags.
    std::string Progress();
    // What must hold after a turn the computer played: units on the map or
    // gone by their exit, routes within bounds, no NaN, the cost maps
    // released, each group entry a unit of the battle in one group only.
    // Empty when it all holds, else the first fault.
    std::string CheckComputerTurn() const;

    Battle* CurrentBattle() const;
    // The game's state beside its battle and operation, for a caller that
    // saves it in another form.
    GameSession& Session() const;
    GameFileFields& FileFields() const;
    // Writes the whole game; the stream's mode tells an e-mail file.
    void WriteGame(FileStream& stream);
    int32_t CurrentTurn() const;
    // The operation the file carries; null for a single battle.
    Operation* CurrentOperation() const;

    // The end of an operation's battle as the game has it once the player
    // has read the results: the operation ends, or the battle is merged into
    // it and the next one is set up. Draws follow the seed and the battle.
    struct BattleSummary {
        int32_t battle = 0;  // the number of the battle just fought
        int32_t front = 0;   // the front after it, in cells
        int32_t ground = 0;  // the ground condition after it
        int32_t weather = 0;  // the weather it was fought in
        int32_t tallies[2][8] = {};
        std::string operationDigest;  // the operation stream, 64 hex digits
        std::string battleDigest;  // the next battle's stream; empty at the end
        bool over = false;  // the operation has ended
        int32_t victoryLevel = 0;  // at its end, -4..4
    };
    BattleSummary FinishBattle(uint32_t seed);

private:
    bool LoadGameFile(const std::string& path, std::string& reason);

    // The one-player game the file is played as, and what it has in force.
    std::unique_ptr<RunnerGame> game_;
    // The operation's battle being fought; 1 for a single battle.
    int32_t battleNumber_ = 1;
    std::unique_ptr<RunnerOpponent> opponent_;
};
