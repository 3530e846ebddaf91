#include "units/infantry/infantry.h"

int32_t Infantry::VisibleFigureCount()
{
    // Until the figures are drawn: a figure per man left, up to three, while
    // the team is in play.
    if (!inPlay)
        return 0;
    const int32_t men = MenRemaining();
    return men < 0 ? 0 : (men > kInfantryFigures ? kInfantryFigures : men);
}
