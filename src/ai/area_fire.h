#pragma once
// The opponent's two side-wide passes after its group orders: infantry that
// would bunch up on an exposed spot spreads out, and the artillery
// observers choose where to fire.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/random.h"

class Battle;
class Unit;

void CheckInfantryThreats(Battle& battle);
void PlanAreaFire(Battle& battle);
// The enemy presence score at a point for the side (its own units count
// against it); the value of the targets beyond the point goes to the out
// value.
int32_t EnemyPresenceAt(Battle& battle, float x, float y, int32_t side, int32_t& targetValue);
// EnemyPresenceAt at the many points of one plan, each unit's strength and
// worth worked out once: nothing of them depends on the point. The same
// answers while no unit changes; points of one x best asked in a row.
class EnemyPresenceField {
public:
    EnemyPresenceField(Battle& battle, int32_t side);
    int32_t At(float x, float y, int32_t& targetValue);

private:
    struct Source {
        Unit* unit = nullptr;
        float x = 0.0f;
        float y = 0.0f;
        bool enemy = false;
        // A unit's value draws from the generator (its penetration
        // searches): each later ask takes the same steps.
        RandomStepsMemo<bool, float> strength;
        RandomStepsMemo<bool, float> worth;
    };
    Battle& battle_;
    int32_t edge_;
    std::vector<Source> sources_;
    bool columnValid_ = false;
    float columnX_ = 0.0f;
    std::vector<size_t> column_;
};
// The crowding an infantry unit bears on a spot of the exposure before it
// moves off it.
float CrowdingLimit(float exposure);
// The observers' budget and the threshold of one observer.
int32_t AreaFireBudget(int32_t observers, int32_t turn, int32_t lastTurn, float* progressOut);
int32_t AreaFireThreshold(int32_t budget, float progress, int32_t ammunition, bool casualties);
// The target value as the day's visibility lets it count.
int32_t VisibleTargetValue(int32_t value, float visibilityRange);
