#include "units/infantry/infantry.h"

void Infantry::GetDisplayName(PString& out, bool flag)
{
    (void)out, (void)flag;
}

void Infantry::DrawStatusLabels() {}

float Infantry::EstimateValue(bool option, Unit* temporary)
{
    (void)option, (void)temporary;
    return 0.0f;
}

void Infantry::AppendLeaderName(PString& out)
{
    (void)out;
}
