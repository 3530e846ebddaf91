// The numbers of a quick battle and the draws of its forces.
#include "editor/quick_battle.h"

#include <cmath>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"

namespace {

// Indexed by the size item; only the height is scaled by these, the width takes no size item.
constexpr float kMapSizeFactors[3] = {0.7f, 1.0f, 1.43f};

// One row for each QuickBattleType, in the enum's order, since the type's value is the index. The
// two shares of a row add up to less than 1, which leaves a strip between the zones: 30% of the
// width in the first three rows, 60% in the last.
constexpr QuickBattleSetupRow kSetupRows[4] = {
    {0.2f, 0.5f, 1.05f, 0.05f, 0.25f, 0.5f},
    {0.2f, 0.5f, 0.75f, 0.15f, 0.35f, 0.33f},
    {0.3f, 0.4f, 0.5f, 0.25f, 0.35f, 0.2f},
    {0.2f, 0.2f, 0.3f, 0.44f, 0.56f, 0.33f},
};

// In the order of the dialog's forces popups, whose item 0 stands for a free choice and has no
// entry here.
constexpr int32_t kGermanForceChoices[5] = {6, 8, 7, 11, 10};
constexpr int32_t kAlliedForceChoices[8] = {0, 1, 3, 4, 12, 14, 15, 17};

constexpr int32_t kVolkssturmFrom = 4502;

// Exact multiples stay as they are: 640 gives 640, 650 gives 720.
int32_t UpTo80(int32_t v)
{
    return (v + 79) / 80 * 80;
}

struct Bound {
    int32_t below;
    int32_t force;
};

// The bounds must ascend, as the first one above r wins. A force's share is its bound less the one
// before; `last` takes the rest.
template <size_t N>
int32_t ForceBelow(const Bound (&bounds)[N], int32_t last, int32_t r)
{
    for (const Bound& b : bounds) {
        if (r < b.below)
            return b.force;
    }
    return last;
}

}  // namespace

const QuickBattleSetupRow& QuickBattleSetup(int32_t battleType)
{
    return kSetupRows[battleType >= 0 && battleType < 4 ? battleType : 0];
}

// The second branch skips from December to January: item 6 gives 4412, item 7 gives 4501.
int32_t QuickBattleDate(int32_t item)
{
    return item <= 6 ? 4406 + item : 4494 + item;
}

// Truncates after each factor: 1000 points in an attack become 1500, and a handicap of 0.7f then
// gives 1049, not 1050.
int32_t QuickBattleAttackerPoints(int32_t battleType, int32_t base, int32_t handicapItem)
{
    double points = base;
    switch (battleType) {
    case kQuickAssault:
        points = TruncateToInt32(base * 1.75);
        break;
    case kQuickAttack:
        points = TruncateToInt32(base * 1.5);
        break;
    case kQuickReconnaissance:
        points = TruncateToInt32(base * 1.35);
        break;
    default:
        break;
    }
    const int32_t item = handicapItem >= 0 && handicapItem < kQuickBattleHandicapItems ? handicapItem : kNoHandicapItem;
    return TruncateToInt32(points * static_cast<double>(kQuickBattleHandicaps[item]));
}

int32_t QuickBattleHandicapValue(int32_t handicapItem, int32_t attacker)
{
    if (handicapItem < 0 || handicapItem >= kQuickBattleHandicapItems || handicapItem == kNoHandicapItem)
        return 0;
    // The 0.1 lifts floats that lie just below their decimal value, so 0.7f gives 70 and not 69.
    // The result is 5070 for an Allied attacker and 4930 for a German one.
    const int32_t n = TruncateToInt32(100.0 * static_cast<double>(kQuickBattleHandicaps[handicapItem]) + 0.1);
    return attacker == 1 ? 5000 + n : 5000 - n;
}

// 1000 points give 837, rounded up to 880.
int32_t QuickBattleMapWidth(int32_t base)
{
    return UpTo80(TruncateToInt32(17.0 * std::sqrt(static_cast<double>(base)) + 300.0));
}

// 1000 points at the middle size give 650, rounded up to 720.
int32_t QuickBattleMapHeight(int32_t base, int32_t sizeItem)
{
    const float m = kMapSizeFactors[sizeItem >= 0 && sizeItem < 3 ? sizeItem : 1];
    return UpTo80(TruncateToInt32(base * static_cast<double>(m) * 0.65));
}

// The factors multiply: heavy trees at night make 0.68, so 880 becomes 598 and then 640.
int32_t NarrowedMapWidth(int32_t width, bool heavyTrees, bool infantryAttacker, int32_t timeOfDay, int32_t weather)
{
    double f = 1.0;
    if (heavyTrees)
        f *= static_cast<double>(0.8f);
    if (infantryAttacker)
        f *= static_cast<double>(0.9f);
    if (timeOfDay == 2)
        f *= static_cast<double>(0.85f);
    if (weather == 3)
        f *= static_cast<double>(0.9f);
    else if (weather == 4)
        f *= static_cast<double>(0.8f);
    else if (weather == 5)
        f *= static_cast<double>(0.7f);
    if (f >= 1.0)
        return width;
    return UpTo80(TruncateToInt32(width * f));
}

int32_t GroundOfWeather(int32_t weather)
{
    switch (weather) {
    case 1:
    case 3:
    case 4:
        return 2;
    case 2:
        return 3;
    case 5:
        return 7;
    default:
        return 1;
    }
}

// 1000 points in an attack leave 700 for the flags.
int32_t QuickBattleFlagValue(int32_t base, int32_t battleType)
{
    return TruncateToInt32(base * static_cast<double>(QuickBattleSetup(battleType).flagFactor) - 50.0);
}

void QuickBattleZoneColumns(int32_t columns, int32_t battleType, int32_t attacker, int32_t& alliedEnd,
                            int32_t& germanStart)
{
    const QuickBattleSetupRow& row = QuickBattleSetup(battleType);
    int32_t a = TruncateToInt32(columns * static_cast<double>(row.attackerShare) + 0.5);
    int32_t d = TruncateToInt32(columns * (1.0 - static_cast<double>(row.defenderShare)) + 0.5);
    if (attacker == 0) {
        // Mirrors the zones for a German attacker. With 44 columns in an attack, 9 and 22 become
        // 22 and 35; the old `a` is saved because it is overwritten before `d` needs it.
        const int32_t oldA = a;
        a = columns - d;
        d = columns - oldA;
    }
    alliedEnd = a;
    germanStart = d;
}

int32_t QuickBattleForceOfChoice(int32_t side, int32_t choice)
{
    if (side == 0)
        return choice >= 1 && choice <= 5 ? kGermanForceChoices[choice - 1] : -1;
    return choice >= 1 && choice <= 8 ? kAlliedForceChoices[choice - 1] : -1;
}

int32_t DrawQuickBattleForce(int32_t side, int32_t forceType, int32_t date)
{
    const int32_t r = RandomInt(100);
    if (side == 0) {
        switch (forceType) {
        case 0:
        case 2:
        case 4:
            return ForceBelow({Bound{65, 6}, Bound{90, 8}}, 7, r);
        case 3:
            return ForceBelow({Bound{75, 6}}, 8, r);
        default:
            // From that date on, draws of 70 to 84 go to force 10; before it they go back to 6,
            // whose share is then 60%.
            return ForceBelow({Bound{45, 6}, Bound{65, 8}, Bound{70, 11}, Bound{85, date >= kVolkssturmFrom ? 10 : 6}},
                              7, r);
        }
    }
    switch (forceType) {
    case 0:
    case 2:
    case 4:
        return ForceBelow({Bound{54, 0}, Bound{59, 17}, Bound{82, 3}, Bound{87, 14}}, 12, r);
    case 3:
        return ForceBelow({Bound{55, 0}, Bound{60, 17}, Bound{85, 3}}, 12, r);
    default:
        return ForceBelow({Bound{45, 0}, Bound{55, 1}, Bound{74, 3}, Bound{78, 4}, Bound{82, 14}, Bound{83, 15},
                           Bound{88, 17}},
                          12, r);
    }
}

// Quality 0 draws 3 or 4 at two in five each and 5 at one in five; quality 2 draws only for the
// German side.
int32_t DrawQuickBattleExperience(int32_t side, int32_t quality)
{
    switch (quality) {
    case 0: {
        const int32_t r = RandomInt(5);
        return r < 2 ? 3 : r < 4 ? 4 : 5;
    }
    case 2:
        if (side != 0)
            return 1;
        return RandomInt(2) == 0 ? 0 : 1;
    default:
        return RandomInt(3) == 0 ? 3 : 2;
    }
}
