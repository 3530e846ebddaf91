#include "game/controller_services.h"

// The makers are installed by the libraries below the controller, which
// reads them: they are kept down here with their declarations.
namespace {
BattleMaker gBattleMaker = nullptr;
OperationMaker gOperationMaker = nullptr;
AiMemoryReader gAiMemoryReader = nullptr;
}  // namespace

void SetBattleMakers(BattleMaker battle, OperationMaker operation)
{
    gBattleMaker = battle;
    gOperationMaker = operation;
}

BattleMaker InstalledBattleMaker()
{
    return gBattleMaker;
}

OperationServices* MakeOperation()
{
    return gOperationMaker != nullptr ? gOperationMaker() : nullptr;
}

void SetAiMemoryReader(AiMemoryReader reader)
{
    gAiMemoryReader = reader;
}

AiMemoryReader InstalledAiMemoryReader()
{
    return gAiMemoryReader;
}
