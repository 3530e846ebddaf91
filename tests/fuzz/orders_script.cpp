// battlerun's orders script is a text its user writes: any bytes must be
// read or refused with a message, and the orders read are given to the
// units of a small battle (the duel fixture, loaded anew for each input so
// that an input's effect does not depend on the ones before), whatever
// unit, order or point they name.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle_runner.h"
#include "units/unit_enums.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BattleRunner* runner = new BattleRunner;   // kept for the process's life
    static const std::string fixture = std::string(GAME_BATTLE_FIXTURES) + "/duel.vhx";
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptedOrder> orders;
    std::string error;
    if (!ParseOrders(text, orders, error)) {
        Check(!error.empty());
        return 0;
    }
    Check(error.empty());
    for (const ScriptedOrder& order : orders) {
        Check(order.target >= 0 || (order.order >= kOrderMoveFast && order.order <= kOrderSetupObjective));
        Check(order.target >= 0 || (std::isfinite(order.x) && std::isfinite(order.y)));
    }
    if (orders.empty() || !runner->Load(fixture))
        return 0;
    runner->GiveOrders(orders);
    return 0;
}
