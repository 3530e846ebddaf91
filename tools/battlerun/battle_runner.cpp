#include "battle_runner.h"

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "ai/unit_ai.h"
#include "battle/battle.h"
#include "battle/battle_services.h"
#include "foundation/file_stream.h"
#include "foundation/haval.h"
#include "foundation/random.h"
#include "game/game_controller.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "game/string_table.h"
#include "platform/files.h"
#include "units/unit.h"
#include "units/unit_enums.h"
#include "units/unit_factory.h"

bool ParseOrders(const std::string& text, std::vector<ScriptedOrder>& orders, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        ScriptedOrder order;
        std::string what;
        if (!(words >> order.turn))
            continue;
        if (!(words >> order.unit >> what)) {
            error = "line " + std::to_string(number) + ": TURN UNIT ORDER X Y or TURN UNIT target INDEX";
            return false;
        }
        if (what == "target") {
            if (!(words >> order.target) || order.target < 0) {
                error = "line " + std::to_string(number) + ": a target needs a unit index";
                return false;
            }
        } else {
            char* end = nullptr;
            order.order = static_cast<int32_t>(std::strtol(what.c_str(), &end, 10));
            if (end == what.c_str() || *end != '\0')
                order.order = -1;
            if (order.order < kOrderMoveFast || order.order > kOrderSetupObjective || !(words >> order.x >> order.y)) {
                error = "line " + std::to_string(number) + ": an order number 20..51 and a point";
                return false;
            }
        }
        orders.push_back(order);
    }
    return true;
}

BattleRunner::BattleRunner()
{
    InstallStringTable();
    LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
    InstallUnitMaker();
    InstallUnitAiHooks();
    InstallBattle();
    controller_ = new GameController(nullptr, nullptr);
}

BattleRunner::~BattleRunner()
{
    delete controller_;
    SetBattleMakers(nullptr, nullptr);
    SetUnitAiHooks(nullptr);
    SetUnitServices(nullptr);
    FreeGameDatabase();
}

Battle* BattleRunner::CurrentBattle() const
{
    return Battle::Current();
}

int32_t BattleRunner::CurrentTurn() const
{
    Battle* battle = CurrentBattle();
    return battle != nullptr ? battle->turn : 0;
}

bool BattleRunner::Load(const std::string& path)
{
    FileStream stream;
    if (!stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader))
        return false;
    const bool loaded = controller_->LoadGame(stream, nullptr);
    stream.Close();
    if (!loaded || CurrentBattle() == nullptr)
        return false;
    // Played against nobody: the side this machine plays is the German one.
    controller_->playerMode = 1;
    if (controller_->localSide != 0 && controller_->localSide != 1)
        controller_->localSide = 0;
    return true;
}

bool BattleRunner::Save(const std::string& path)
{
    FileStream stream;
    if (!stream.Open(platform::File::Create(path), path.c_str(), kFileModeWritePackedHeader))
        return false;
    controller_->SaveGame(stream);
    return stream.Close() && !stream.Failed();
}

void BattleRunner::EndSetupTurn()
{
    Battle* battle = CurrentBattle();
    if (battle == nullptr || !battle->setupPhase)
        return;
    battle->EndSetupTurn();
}

void BattleRunner::GiveOrders(const std::vector<ScriptedOrder>& orders)
{
    Battle* battle = CurrentBattle();
    if (battle == nullptr)
        return;
    for (const ScriptedOrder& order : orders) {
        Unit* unit = UnitOf(battle->units, order.unit);
        if (unit == nullptr)
            continue;
        if (order.target >= 0) {
            Unit* target = UnitOf(battle->units, order.target);
            if (target != nullptr && target != unit)
                unit->SetTarget(target, target->x, target->y, false, false);
        } else {
            unit->GiveOrder(order.x, order.y, order.order, 0, true, false, false, false);
        }
    }
}

BattleRunner::TurnResult BattleRunner::RunTurn(uint32_t seed)
{
    TurnResult result;
    Battle* battle = CurrentBattle();
    if (battle == nullptr)
        return result;
    result.turn = battle->turn;
    SetRandomSeed(seed * 1000u + static_cast<uint32_t>(battle->turn));
    const auto start = std::chrono::steady_clock::now();
    battle->RunActionPhase(true, false);
    const auto end = std::chrono::steady_clock::now();
    result.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    result.events = battle->events.Count();
    result.digest = battle->EventDigest();
    battle->PlayToEnd();
    battle->DeleteEvents();
    ++battle->turn;
    return result;
}
