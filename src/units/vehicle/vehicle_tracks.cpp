// The models' track rule, kept apart: its header and the units' name the
// spot levels alike.
#include "models/model_state.h"

void AdvanceVehicleTracks(float& right, float& left, int32_t ticks, float speed, float turnRate, bool tracked)
{
    AdvanceTrackTravel(right, left, ticks, speed, turnRate, tracked);
}
