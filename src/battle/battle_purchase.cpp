// How many points a side may spend on each category of the purchase screen.
#include <algorithm>

#include "battle/battle.h"
#include "foundation/truncate.h"

namespace {

// Force types of the purchase settings.
constexpr int32_t kForceCombinedArms = 0;
constexpr int32_t kForceInfantry = 1;
constexpr int32_t kForceMechanised = 2;
constexpr int32_t kForceArmour = 3;
constexpr int32_t kForceUnrestricted = 4;

// The attacker value of a battle in which neither side counts as the defender.
constexpr int32_t kMeetingEngagement = 2;

int32_t Trunc(double value)
{
    return TruncateToInt32(value);
}

}  // namespace

// Works in passes whose order matters: base shares by force type, then the additions of the side,
// then the cuts for a side that does not defend and for a meeting engagement. Support is a share
// of the infantry limit, so it is worked out only after infantry has been raised. The american
// flag counts for side 1 alone.
void Battle::PurchaseLimits(int32_t side, PurchaseLimitRecord& out, bool american) const
{
    const int32_t s = side == 0 ? 0 : 1;
    const double p = purchasePoints[s];
    const bool defends = attacker != kMeetingEngagement && attacker != s;
    const double m = defends ? 1.5 : 1.0;
    // A type the purchase screen does not offer buys without restriction.
    const int32_t type = forceType[s] >= kForceCombinedArms && forceType[s] <= kForceUnrestricted
                             ? forceType[s]
                             : kForceUnrestricted;
    out = PurchaseLimitRecord{};
    out.points = purchasePoints[s];
    switch (type) {
    case kForceCombinedArms:
        out.infantry = Trunc(0.5 * p);
        out.vehicles = Trunc((s == 0 ? 0.25 : 0.2) * p);
        out.armour = Trunc((s == 0 ? 0.2 : 0.3) * p);
        out.fortifications = Trunc(0.2 * p);
        break;
    case kForceInfantry:
        out.infantry = Trunc(p);
        out.fortifications = Trunc(0.25 * p);
        break;
    case kForceMechanised:
        out.infantry = Trunc(0.6 * p);
        out.vehicles = Trunc((defends ? 0.3 : 0.4) * p);
        out.fortifications = Trunc(0.15 * p);
        break;
    case kForceArmour:
        out.infantry = Trunc(0.4 * p);
        out.vehicles = Trunc(0.2 * p);
        out.armour = Trunc(p);
        out.fortifications = Trunc(0.1 * p);
        break;
    default:
        out.infantry = out.vehicles = out.armour = out.fortifications = Trunc(p);
        break;
    }
    if (type == kForceUnrestricted) {
        out.support = Trunc(p);
        out.artillery = Trunc(0.35 * p);
    } else if (s == 0) {
        // With 1000 points, combined arms gives 500, raised here by 120 to 620; support is then
        // 248, or 372 for a defender. The cap holds a pure infantry force at 1000 instead of 1120.
        out.infantry = std::min(out.points, Trunc(out.infantry + 0.12 * p));
        out.support = Trunc(out.infantry * (m * 0.4));
        out.artillery = Trunc(0.2 * p);
    } else if (american) {
        out.support = Trunc(out.infantry * (m * 0.5));
        out.artillery = Trunc(0.3 * p);
    } else {
        out.infantry = std::min(out.points, Trunc(out.infantry + 0.06 * p));
        out.support = Trunc(out.infantry * (m * 0.45));
        out.artillery = Trunc(0.25 * p);
    }
    // This covers the unrestricted type too, and both sides of a meeting engagement.
    if (!defends)
        out.fortifications = 0;
    // Taken off the finished share, so 200 points of artillery become 150.
    if (attacker == kMeetingEngagement)
        out.artillery = Trunc(out.artillery * 0.75);
}
