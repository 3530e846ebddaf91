// A quick battle made from the dialog's choices: its settings, the forces of
// the automatic sides, the set-up zones and the flags.
#include <cmath>

#include "battle/battle.h"
#include "battle/objective_point.h"
#include "editor/purchase_catalogue.h"
#include "editor/quick_battle.h"
#include "editor/scenario_editor.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "map/line_of_sight.h"
#include "map/terrain_type.h"
#include "shell/application.h"
#include "units/unit.h"

namespace {

constexpr int32_t kBoxOverspent = 12;
constexpr int32_t kBoxNothingBought = 13;
// PickForces counts refused or impossible buys against this limit, so its random loop ends even
// when room is left that no entry fits.
constexpr int32_t kFailureLimit = 1000;
// Above this many failures, or with fewer than kMultiBuyRoom points left, PickForces buys vehicles
// and armour one at a time.
constexpr int32_t kMultiBuyFailures = 500;
constexpr int32_t kMultiBuyRoom = 300;
// In map units, at 20 to a cell, so flags keep 3.75 cells apart where the search finds room.
constexpr float kFlagSpacing = 75.0f;
constexpr int32_t kFlagCandidates = 40;
constexpr int32_t kSmallFlagValue = 100;
constexpr int32_t kLargeFlagValue = 300;
// With more than this still to place, a flag is large without a random draw.
constexpr int32_t kLargeWithoutDraw = 500;
constexpr int32_t kZoneAllied = 1;
constexpr int32_t kZoneGerman = 4;

}  // namespace

// The array needs kPurchaseCategories + 1 elements: one limit per category and, in the last, the
// points for the whole purchase. PickForces and CheckPurchasePoints both rely on that last slot.
void PurchaseLimitsOf(const Battle& battle, int32_t side, bool american, int32_t limits[kPurchaseCategories + 1])
{
    Battle::PurchaseLimitRecord record;
    battle.PurchaseLimits(side, record, american);
    limits[kPurchaseInfantry] = record.infantry;
    limits[kPurchaseSupport] = record.support;
    limits[kPurchaseVehicles] = record.vehicles;
    limits[kPurchaseArmour] = record.armour;
    limits[kPurchaseArtillery] = record.artillery;
    limits[kPurchaseFortifications] = record.fortifications;
    limits[kPurchaseCategories] = record.points;
}

namespace {

bool IsAmerican(int32_t force)
{
    return force == 0 || force == 1;
}

}  // namespace

// Straight-line distance with a strict comparison: offsets of 45 and 60 give exactly 75, which
// does not count as near.
bool FlagNearPoint(const ObjectivePoint& point, float x, float y)
{
    const double dx = static_cast<double>(point.x) - x;
    const double dy = static_cast<double>(point.y) - y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy)) < kFlagSpacing;
}

// Spends the flag value of this battle type until nothing is left. With 900, the first two flags
// are large without a draw (900, then 600), and the last 300 go to one large flag or to a drawn
// mix. The final flag may overshoot, and the loop body runs before the test, so even a value of 0
// places one flag.
void PlaceQuickBattleFlags(Battle& battle, int32_t base, int32_t battleType)
{
    const QuickBattleSetupRow& row = QuickBattleSetup(battleType);
    const BattleMap* map = battle.map;
    // Without a map the size is 0, so flags land at 0, 0 and the terrain is not read.
    const float columns = map != nullptr ? static_cast<float>(map->Width()) : 0.0f;
    const float rows = map != nullptr ? static_cast<float>(map->Height()) : 0.0f;
    int32_t remaining = QuickBattleFlagValue(base, battleType);
    do {
        auto* flag = new ObjectivePoint;
        bool large = remaining > kLargeWithoutDraw || RandomFraction() < row.largeChance;
        flag->kind = large ? 1 : 0;
        remaining -= large ? kLargeFlagValue : kSmallFlagValue;

        // How good the spot held so far is: kNone is no cover, kFair passes the loose concealment
        // test and kGood the strict one. A later candidate replaces the spot only if it ranks
        // higher, except that kNone is replaced freely.
        enum { kNone, kFair, kGood } state = kNone;
        for (int32_t candidate = 0; candidate < kFlagCandidates; ++candidate) {
            float x = (RandomFloat(row.depthTo - row.depthFrom) + row.depthFrom) * 20.0f * columns;
            // The table's depths are laid out for side 0 attacking, so they are mirrored when side
            // 1 does. On 100 columns a depth of 0.6 is x = 1200, mirrored to 800.
            if (battle.attacker == 1)
                x = columns * 20.0f - x;
            // Of two draws the one nearer 0 is kept, which pulls flags towards the middle of the
            // map's height. Draws of 0.3 and -0.1 keep -0.1, so on 100 rows y is 0.4 * 20 * 100 =
            // 800. The range leaves 5% of the height free at both edges.
            float u = RandomFloat(0.9f) - 0.45f;
            const float v = RandomFloat(0.9f) - 0.45f;
            if (std::fabs(v) < std::fabs(u))
                u = v;
            const float y = (u + 0.5f) * 20.0f * rows;
            // The first candidate is taken untested, so the flag has a position even if all forty
            // lie too close to other flags.
            if (candidate == 0) {
                flag->x = x;
                flag->y = y;
            }
            // The new flag joins the list after its search, so it is measured against earlier
            // flags and not against itself.
            const BaseObject* near = battle.objectives.FindFirst([&](BaseObject* element) {
                auto* point = dynamic_cast<ObjectivePoint*>(element);
                return point != nullptr && FlagNearPoint(*point, x, y);
            });
            if (near != nullptr || map == nullptr)
                continue;
            const int32_t terrain = map->TerrainTypeAt(x, y);
            // A building beats other ground and ends the search at once. The range test relies on
            // the building types being consecutive in the terrain enum.
            if (terrain >= kTerrainLightBuilding && terrain <= kTerrainBuildingJoin) {
                flag->x = x;
                flag->y = y;
                break;
            }
            const bool strict = IsConcealingTerrain(terrain, true);
            // While no cover has been found, open ground also overwrites the spot. That moves the
            // flag off the untested first candidate to one known to be clear of the other flags.
            if (state == kNone) {
                flag->x = x;
                flag->y = y;
                state = strict ? kGood : IsConcealingTerrain(terrain, false) ? kFair : kNone;
            } else if (state == kFair && strict) {
                flag->x = x;
                flag->y = y;
                state = kGood;
            }
        }
        battle.objectives.Append(flag);
    } while (remaining > 0);
}

// Copies the dialog's choices into the battle and quickSettings, drawing at random where time of
// day, weather or quality is out of range. PrepareQuickBattle later reads what is stored here. The
// attacker has to stay 0 or 1 until the points are set, because it is used as an index.
void ScenarioEditor::ApplyQuickBattleChoices(const QuickBattleChoices& c)
{
    Battle* battle = CurrentBattle();
    if (battle == nullptr)
        return;
    battle->date = QuickBattleDate(c.date);
    // The season is needed before the weather, since the draw below depends on it.
    battle->season = SeasonOfDate(battle->date);
    battle->timeOfDay = c.timeOfDay >= 0 && c.timeOfDay <= 2 ? c.timeOfDay : RandomInt(3);
    if (c.weather >= 0 && c.weather <= 5) {
        battle->weather = c.weather;
    } else {
        int32_t weather = RandomInt(6);
        // These corrections apply to drawn weather only; a chosen value stands. Weather 4 is kept
        // half the time, and 5 only in season 3. In the other seasons 0 therefore comes up with
        // 1/6 + 1/12 + 1/6 = 5/12.
        if (weather == 4 && RandomInt(2) == 0)
            weather = 0;
        if (weather == 5 && battle->season != 3)
            weather = 0;
        battle->weather = weather;
    }
    battle->lastTurn = c.turns;
    quickSettings.battleType = c.battleType;
    // Falls back to 0 because the size indexes kQuickBattlePoints below.
    quickSettings.forceSize = c.forceSize >= 0 && c.forceSize < kQuickBattleSizes ? c.forceSize : 0;
    battle->attacker = c.attacker != 0 ? 1 : 0;
    for (int32_t side = 0; side < 2; ++side) {
        quickSettings.forceType[side] = c.forceType[side];
        quickSettings.forcesChoice[side] = c.forces[side];
        battle->autoPurchase[side] = c.purchase[side] == 0;
        quickSettings.quality[side] = c.quality[side] >= 0 && c.quality[side] <= 2 ? c.quality[side] : RandomInt(3);
    }
    // Mountain troops, the Volkssturm and the airborne forces fight on foot.
    const int32_t german = quickSettings.forcesChoice[0];
    // Force type 4 is left as chosen; the other types become 1 for these forces. The Allied side
    // follows the same rule with its own numbers.
    if ((german == 4 || german == 5) && quickSettings.forceType[0] != 4)
        quickSettings.forceType[0] = 1;
    const int32_t allied = quickSettings.forcesChoice[1];
    if ((allied == 2 || allied == 4 || allied == 7) && quickSettings.forceType[1] != 4)
        quickSettings.forceType[1] = 1;
    battle->groundCondition = GroundOfWeather(battle->weather);

    const int32_t base = kQuickBattlePoints[quickSettings.forceSize];
    // Only the attacker's points are adjusted for battle type and handicap; the other side gets
    // the plain base for the force size.
    const int32_t attackerPoints = QuickBattleAttackerPoints(c.battleType, base, c.handicap);
    battle->purchasePoints[battle->attacker] = static_cast<int16_t>(attackerPoints);
    battle->purchasePoints[1 - battle->attacker] = static_cast<int16_t>(base);
    if (const int32_t handicap = QuickBattleHandicapValue(c.handicap, battle->attacker); handicap != 0) {
        // The points already carry the handicap: the units are not thinned.
        battle->handicap = handicap;
        battle->handicapNotice[0] = battle->handicapNotice[1] = true;
    }
    // A meeting has no single attacker, which is stored as 2. This must come after the points: 1 -
    // 2 would index purchasePoints at -1.
    if (c.battleType == kQuickMeeting)
        battle->attacker = 2;
    quickSettings.mapWidth = QuickBattleMapWidth(base);
    quickSettings.mapHeight = QuickBattleMapHeight(base, c.mapSize);
}

// Works out a narrower width for the tree density without changing the stored one. In a meeting
// the attacker is 2, which fails the range test, so forceType is not read out of bounds and no
// infantry attacker is reported.
int32_t ScenarioEditor::QuickBattleMapWidthFor(int32_t treeDensity) const
{
    const Battle* battle = CurrentBattle();
    if (battle == nullptr)
        return quickSettings.mapWidth;
    const int32_t attacker = battle->attacker;
    const bool infantryAttacker = (attacker == 0 || attacker == 1) && quickSettings.forceType[attacker] == 1;
    return NarrowedMapWidth(quickSettings.mapWidth, treeDensity == 3, infantryAttacker, battle->timeOfDay,
                            battle->weather);
}

// Takes the stored settings to a battle ready to start: zones, cameras, automatic purchase,
// reload, then flags. Returns false without a battle or map, or when the reload fails, and by then
// the battle may already have been changed.
bool ScenarioEditor::PrepareQuickBattle()
{
    Battle* battle = CurrentBattle();
    if (battle == nullptr || battle->map == nullptr)
        return false;
    // AutoPurchaseForces reads these from the battle, so they are copied before it runs.
    for (int32_t side = 1; side >= 0; --side) {
        battle->quality[side] = static_cast<int8_t>(quickSettings.quality[side]);
        battle->forceType[side] = static_cast<int8_t>(quickSettings.forceType[side]);
        battle->forcesChoice[side] = static_cast<uint8_t>(quickSettings.forcesChoice[side]);
    }
    const int32_t columns = battle->map->Width();
    const int32_t rows = battle->map->Height();
    // These starting values describe two empty zones, one at each edge of the map.
    int32_t alliedEnd = 0;
    int32_t germanStart = columns;
    QuickBattleZoneColumns(columns, quickSettings.battleType, battle->attacker, alliedEnd, germanStart);
    // Zone 0 over the whole map wipes earlier zones first. The Allied strip then runs from the
    // left edge to alliedEnd and the German one from germanStart to the right edge.
    battle->map->FillSetupZoneRect(0, 0, columns, 0, rows);
    battle->map->FillSetupZoneRect(kZoneAllied, 0, alliedEnd, 0, rows);
    battle->map->FillSetupZoneRect(kZoneGerman, germanStart, columns, 0, rows);
    SetDefaultCameraPositions(battle, CurrentOperation());
    AutoPurchaseForces();
    // The default cameras were set before the automatic sides had units, so those sides get theirs
    // again. A side that buys by hand gets this in EndPurchase.
    for (int32_t side = 0; side < 2; ++side)
        if (battle->autoPurchase[side])
            RenewDefaultCamera(CurrentBattle(), CurrentOperation(), side);
    battle->objectives.Clear(true);
    if (!host_.ReloadViaTempFile())
        return false;
    // The reload can replace the battle object, so the pointer is fetched again, and the flags go
    // to the new battle.
    battle = CurrentBattle();
    if (battle == nullptr)
        return false;
    PlaceQuickBattleFlags(*battle, kQuickBattlePoints[quickSettings.forceSize], quickSettings.battleType);
    return true;
}

void ScenarioEditor::SetUpQuickBattle()
{
    if (!PrepareQuickBattle())
        return;
    host_.StartQuickBattle();
}

// --- Automatic purchase

void ScenarioEditor::AutoPurchaseForces()
{
    Battle* battle = CurrentBattle();
    if (battle == nullptr)
        return;
    // These members tell the rest of the editor whose purchase is running. PickForces reads
    // autoPurchaseSide, and the catalogue is built from this editor, so side, experience and force
    // are set before Build.
    autoPurchase = true;
    autoPurchaseSide = 0;
    bool bought = false;
    for (int32_t side = 0; side < 2; ++side) {
        if (battle->autoPurchase[side]) {
            battle->stillToPurchase[side] = false;
            bought = true;
            autoPurchaseExperience = DrawQuickBattleExperience(side, battle->quality[side]);
            const int32_t chosen = QuickBattleForceOfChoice(side, battle->forcesChoice[side]);
            // A negative result means the choice names no particular force, so one is drawn to
            // suit the force type and date.
            autoPurchaseForce = chosen >= 0 ? chosen : DrawQuickBattleForce(side, battle->forceType[side], battle->date);
            // In a meeting both sides count as attackers.
            const bool attackerRole = battle->attacker == side || battle->attacker == 2;
            PurchaseCatalogue catalogue;
            catalogue.Build(*this, true, attackerRole);
            int32_t limits[kPurchaseCategories + 1];
            PurchaseLimitsOf(*battle, side, IsAmerican(autoPurchaseForce), limits);
            PickForces(catalogue, ForceTableIndex(autoPurchaseForce), limits, attackerRole);
            HandleList* lists[kSlots];
            for (int32_t slot = 0; slot < kSlots; ++slot)
                lists[slot] = &purchases[side][slot];
            // Only the buying side's lists are passed; the other side's argument is null.
            battle->AddForces(side == 0 ? lists : nullptr, side == 0 ? nullptr : lists, true);
            // The battle owns them now; the lists would name units a reload deletes.
            for (OrderedHandleList& list : purchases[side])
                list.Clear(false);
        }
        autoPurchaseSide = 1;
    }
    // Set once a side is automatic, even if its pick found nothing to buy. With no automatic side,
    // units and zones stay as they were.
    if (bought) {
        SettleUnitsAndFlags();
        AssignSetupZones(true);
    }
    autoPurchase = false;
}

// Buys at random from one force's row until no category has room or the failure limit is reached.
// It scales limits in place and removes entries from the catalogue, so both serve one purchase
// only. A missing battle or negative row gives an empty result.
ScenarioEditor::PickResult ScenarioEditor::PickForces(PurchaseCatalogue& catalogue, int32_t row,
                                                      int32_t limits[kPurchaseCategories + 1], bool attackerRole)
{
    PickResult result;
    Battle* battle = CurrentBattle();
    if (battle == nullptr || row < 0)
        return result;
    const int32_t side = autoPurchaseSide;
    const int32_t points = limits[kPurchaseCategories];
    int32_t sum = 0;
    for (int32_t k = 0; k < kPurchaseCategories; ++k)
        sum += limits[k];
    // Shrinks the category limits so that together they come to at most 1.35 times the points,
    // which leaves some freedom in the mix. With 1000 points and limits adding up to 2700, f is
    // 0.5 and a limit of 800 becomes 400. Limits are not raised.
    const float f = sum > 0 ? static_cast<float>(1.35 * points / sum) : 1.0f;
    if (f < 1.0f) {
        for (int32_t k = 0; k < kPurchaseCategories; ++k)
            limits[k] = TruncateToInt32(limits[k] * static_cast<double>(f));
    }
    // The sum of weights in each list. It must be lowered whenever an entry is removed, or the
    // draw below would no longer match the list.
    int32_t weightTotal[kPurchaseCategories] = {};
    for (int32_t k = 0; k < kPurchaseCategories; ++k) {
        OrderedHandleList& list = catalogue.List(row, k);
        for (int32_t i = 0; i < list.Count(); ++i)
            weightTotal[k] += list.GetAs<PurchaseEntry>(i)->weight;
    }
    int32_t* spent = result.spent;
    int32_t& total = result.total;
    int32_t& failures = result.failures;
    bool firstPick = true;
    const bool defends = battle->attacker != 2 && battle->attacker != side;
    const int32_t enemyType = battle->forceType[1 - side];
    const bool german = side == 0;

    while (failures < kFailureLimit) {
        // The first purchase is infantry. firstPick stays set while infantry entries are refused,
        // so the loop keeps to infantry until one is bought or the list is empty.
        int32_t category = kPurchaseInfantry;
        if (!firstPick) {
            int32_t room[kPurchaseCategories];
            int32_t allRoom = 0;
            for (int32_t k = 0; k < kPurchaseCategories; ++k) {
                // A category with nothing left to sell gets no room and so is not drawn.
                room[k] = catalogue.List(row, k).Count() > 0 ? limits[k] - spent[k] : 0;
                allRoom += room[k];
            }
            if (allRoom <= 0)
                break;
            // A category is drawn in proportion to its unspent room. With 300 and 100 in the first
            // two, r = 350 passes 300 but not 400 and picks the second. Fortifications are what
            // remains after the loop, so they must stay the last category.
            const int32_t r = RandomInt(allRoom);
            int32_t running = 0;
            category = kPurchaseFortifications;
            for (int32_t k = 0; k < kPurchaseFortifications; ++k) {
                running += room[k];
                if (r < running) {
                    category = k;
                    break;
                }
            }
        }
        // A defender facing an enemy type other than 1 often swaps artillery for support: 80% of
        // the time against type 3, 60% against 4, 50% against 0 and 35% otherwise.
        if (category == kPurchaseArtillery && defends && enemyType != 1) {
            const int32_t r = RandomInt(100);
            const int32_t below = enemyType == 3 ? 80 : enemyType == 4 ? 60 : enemyType == 0 ? 50 : 35;
            if (r < below)
                category = kPurchaseSupport;
        }
        int32_t count = 1;
        // Early in a purchase, vehicles and armour may come in groups of one entry. With 1000
        // points and 650 spent, 350 remain and a group is allowed; at 750 it is not.
        if (points - total >= kMultiBuyRoom && total <= 0.7 * points && failures <= kMultiBuyFailures) {
            if (category == kPurchaseVehicles)
                count = RandomOneToN(german ? 2 : 3);
            else if (category == kPurchaseArmour)
                count = RandomOneToN(german ? 3 : 4);
        }
        OrderedHandleList& list = catalogue.List(row, category);
        PurchaseEntry* entry = nullptr;
        for (int32_t n = 0; n < count; ++n) {
            // Clearing firstPick here lets a force without infantry go on to other categories, and
            // the count keeps the loop finite.
            if (list.Count() == 0) {
                ++failures;
                firstPick = false;
                break;
            }
            if (entry == nullptr) {
                // A weighted draw: with weights 5, 3 and 2, r = 6 drops to 1 and then to -2, which
                // picks the second entry. It is made once per group, so the whole group is the
                // same entry.
                int32_t r = RandomInt(weightTotal[category]);
                for (int32_t i = 0; i < list.Count(); ++i) {
                    entry = list.GetAs<PurchaseEntry>(i);
                    r -= entry->weight;
                    if (r < 0)
                        break;
                }
            }
            int32_t split[kPurchaseCategories];
            const int32_t cost = EntryCost(*entry, split, attackerRole);
            // The total must stay below the points, not reach them: 900 plus 100 out of 1000 is
            // refused. One entry can cost points in several categories, so each share is checked
            // against its own limit.
            bool fits = cost > 0 && total + cost < points;
            for (int32_t k = 0; k < kPurchaseCategories && fits; ++k)
                fits = spent[k] + split[k] <= limits[k];
            if (!fits) {
                // Too dear now means too dear for the rest of this side's purchase.
                weightTotal[category] -= entry->weight;
                // The weight is taken off before the removal because the entry is not to be read
                // afterwards. Leaving the group also drops the pointer, and the next round draws
                // afresh.
                list.Remove(entry, true);
                ++failures;
                break;
            }
            BuyEntry(*entry, 0, attackerRole);
            total += cost;
            for (int32_t k = 0; k < kPurchaseCategories; ++k)
                spent[k] += split[k];
            firstPick = false;
        }
    }
    return result;
}

// Adds up what the purchase lists of one side cost, by category, with the sum in the last slot.
// Without a battle the allowed values stay 0.
void ScenarioEditor::PurchaseTotals(int32_t side, int32_t spent[kPurchaseCategories + 1],
                                    int32_t allowed[kPurchaseCategories + 1])
{
    for (int32_t k = 0; k <= kPurchaseCategories; ++k)
        spent[k] = allowed[k] = 0;
    const int32_t s = side != 0 ? 1 : 0;
    for (OrderedHandleList& list : purchases[s]) {
        for (int32_t i = 0; i < list.Count(); ++i) {
            if (auto* unit = dynamic_cast<Unit*>(list.Get(i)))
                AddUnitPointsByCategory(*unit, spent);
        }
    }
    for (int32_t k = 0; k < kPurchaseCategories; ++k)
        spent[kPurchaseCategories] += spent[k];
    // The limits depend on the force now selected, not on the units already in the lists.
    if (const Battle* battle = CurrentBattle())
        PurchaseLimitsOf(*battle, s, IsAmerican(CurrentForce()), allowed);
}

// Compares spending with the limits and shows at most one message box. Counting down checks the
// overall total first, so an empty purchase is reported as such before the categories are looked
// at. EndPurchase goes on only when this returns true.
bool ScenarioEditor::CheckPurchasePoints()
{
    int32_t spent[kPurchaseCategories + 1];
    int32_t allowed[kPurchaseCategories + 1];
    PurchaseTotals(SideSlot(PurchaseSide()), spent, allowed);
    const int32_t total = spent[kPurchaseCategories];
    for (int32_t i = kPurchaseCategories; i >= 0; --i) {
        if (spent[i] > allowed[i] || (i == kPurchaseCategories && total == 0)) {
            if (gApplication != nullptr)
                gApplication->Beep();
            host_.ShowMessageBox(total == 0 ? kBoxNothingBought : kBoxOverspent);
            return false;
        }
    }
    return true;
}
