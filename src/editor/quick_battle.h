#pragma once
// The numbers of a quick battle: its points, map size, narrowing of the map
// for poor sight, set-up zone columns and the value its flags share.
#include <cstdint>

class Battle;
class ObjectivePoint;

inline constexpr int32_t kQuickBattleSizes = 13;
inline constexpr int32_t kQuickBattlePoints[kQuickBattleSizes] = {300, 400, 500, 600, 700, 800, 900,
                                                                  1000, 1250, 1500, 2000, 3000, 5000};
inline constexpr int32_t kQuickBattleHandicapItems = 11;
inline constexpr int32_t kNoHandicapItem = 4;
// Held as floats on purpose: 0.7 and 0.9 then fall just below their decimal
// values, and the truncated points show it.
inline constexpr float kQuickBattleHandicaps[kQuickBattleHandicapItems] = {0.33f, 0.5f,  0.7f,  0.9f,  1.0f, 1.1f,
                                                                           1.25f, 1.5f,  1.75f, 2.0f,  3.0f};

enum QuickBattleType : int32_t {
    kQuickAssault = 0,
    kQuickAttack = 1,
    kQuickReconnaissance = 2,
    kQuickMeeting = 3,
};

// What the quick-battle dialog chose, kept for the random map and set-up.
// Per-side values: 0 German, 1 Allied.
struct QuickBattleSettings {
    int32_t battleType = kQuickAttack;
    int32_t forceSize = 2;
    int32_t quality[2] = {1, 1};
    int32_t forceType[2] = {};
    int32_t forcesChoice[2] = {};
    int32_t mapWidth = 0;   // metres, a multiple of 80
    int32_t mapHeight = 0;  // metres, a multiple of 80
};

// The dialog's items as chosen, in the order the dialog shows them.
struct QuickBattleChoices {
    int32_t forceType[2] = {};
    int32_t forces[2] = {};
    int32_t quality[2] = {1, 1};  // 3: at random
    int32_t purchase[2] = {};     // 0 automatic, 1 by the player
    int32_t battleType = kQuickAttack;
    int32_t forceSize = 2;
    int32_t mapSize = 1;
    int32_t attacker = 1;
    int32_t handicap = kNoHandicapItem;
    int32_t date = 5;
    int32_t timeOfDay = 0;  // 3: at random
    int32_t weather = 0;    // 6: at random
    int32_t turns = 30;
};

// Zone shares and flag depths are fractions of the map width.
struct QuickBattleSetupRow {
    float attackerShare;
    float defenderShare;
    float flagFactor;
    float depthFrom;
    float depthTo;
    float largeChance;
};
// The row of a battle type; an unknown type takes the assault's.
const QuickBattleSetupRow& QuickBattleSetup(int32_t battleType);

// YYMM of the date item: June 1944 .. May 1945.
int32_t QuickBattleDate(int32_t item);
// The attacker's points from the base points, before and after the handicap.
int32_t QuickBattleAttackerPoints(int32_t battleType, int32_t base, int32_t handicapItem);
// The handicap value stored in the battle; 0 for "Aucun".
int32_t QuickBattleHandicapValue(int32_t handicapItem, int32_t attacker);
// Map size in metres from the base points and the size item (0..2).
int32_t QuickBattleMapWidth(int32_t base);
int32_t QuickBattleMapHeight(int32_t base, int32_t sizeItem);
// The width after the factors of heavy trees, an infantry attacker, night
// and fog or snow; never wider than given.
int32_t NarrowedMapWidth(int32_t width, bool heavyTrees, bool infantryAttacker, int32_t timeOfDay, int32_t weather);
// The ground condition that the weather leaves.
int32_t GroundOfWeather(int32_t weather);
// The points the flags share out, before the first flag.
int32_t QuickBattleFlagValue(int32_t base, int32_t battleType);
// Cell columns of the two set-up zones on a map `columns` wide: the Allied
// zone is 0..alliedEnd-1, the German one germanStart..columns-1.
void QuickBattleZoneColumns(int32_t columns, int32_t battleType, int32_t attacker, int32_t& alliedEnd,
                            int32_t& germanStart);

// The force code of a forces choice (1-based item) for a side; -1 for 0 or
// out of range.
int32_t QuickBattleForceOfChoice(int32_t side, int32_t choice);
// The force drawn for a side by its force type when the choice is free.
int32_t DrawQuickBattleForce(int32_t side, int32_t forceType, int32_t date);
// The experience drawn for a side by its quality.
int32_t DrawQuickBattleExperience(int32_t side, int32_t quality);

// True when the point lies less than 75 units from (x, y).
bool FlagNearPoint(const ObjectivePoint& point, float x, float y);
// The victory flags of a quick battle of these base points, appended to the
// battle's, each kept 75 units from the others and sought in buildings or
// cover between the type's depths from the defender's end.
void PlaceQuickBattleFlags(Battle& battle, int32_t base, int32_t battleType);
