// The computer opponent's memory comes inside saved games: any bytes must
// either read whole or be refused through the stream, never crash, hang or
// run away with memory. What reads is resolved against a small battle, and
// every group entry is then one of its units, each at most once.
#include <cstdint>
#include <set>

#include "ai/ai_group.h"
#include "battle/battle.h"
#include "foundation/file_stream.h"
#include "fuzz_input_file.h"
#include "game/current_game.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "platform/files.h"
#include "units/infantry/infantry.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input("fuzz_ai_memory");
    static const bool loaded = LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
    if (!loaded || !input.Write(data, size))
        return 0;
    const std::string& in = input.Path();
    SetUnitServices(nullptr);
    ResetUnitGlobals();
    OrderedHandleList* sides[2] = {};
    bool failed = true;
    {
        FileStream stream;
        if (!stream.Open(platform::File::OpenExisting(in, false), in.c_str(), kFileModeReadPlain))
            return 0;
        ReadAiMemory(stream, sides);
        failed = stream.Failed();
    }
    if (failed) {
        DeleteAndNull(sides[0]);
        DeleteAndNull(sides[1]);
        return 0;
    }
    {
        Battle battle;
        battle.Clear();
        gBattle = &battle;
        for (int32_t i = 0; i < 4; ++i) {
            auto* unit = new Infantry;
            unit->InitFromType(3, i < 2 ? 0 : 6, 2, 100.0f + 10.0f * static_cast<float>(i), 100.0f, 0.0f);
            battle.units.Append(unit);
        }
        battle.aiGroups[0] = sides[0];
        battle.aiGroups[1] = sides[1];
        ResolveAiMemory(battle);
        std::set<const BaseObject*> seen;
        for (OrderedHandleList* list : battle.aiGroups) {
            for (int32_t g = 0; list != nullptr && g < list->Count(); ++g) {
                AiGroup* group = GroupAt(*list, g);
                for (int32_t i = 0; i < group->Count(); ++i) {
                    if (!battle.units.Contains(group->Get(i)) || !seen.insert(group->Get(i)).second)
                        __builtin_trap();
                }
            }
        }
        gBattle = nullptr;
    }
    return 0;
}
