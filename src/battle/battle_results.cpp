// How a battle ends: the strength and score measures, surrender and
// cease-fire, the automatic end, and the results screen.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_view.h"
#include "battle/objective_point.h"
#include "battle/operation.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "media/sound_manager.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kResultsSound = 129;
constexpr int32_t kResultsSoundKind = 1;
constexpr int32_t kSideNameText = 130;    // + side
constexpr int32_t kAttackerText = 133;    // 134 the defender
constexpr int32_t kSingularText = 420;    // + count index
constexpr int32_t kPluralText = 430;      // + count index
constexpr int32_t kLevelText = 440;       // + victory level
constexpr int32_t kKilledText = 450;
constexpr int32_t kMenFitText = 451;
constexpr int32_t kScoreText = 452;
constexpr int32_t kSurrenderText = 453;   // + the side that surrendered
constexpr int32_t kOperationResultText = 455;
// The middle of the nine level texts: the operation's level from -4 to 4 is added, which spans 440
// to 448, the same range as the levels of a single battle.
constexpr int32_t kOperationLevelText = 444;
constexpr int32_t kOneBattleText = 456;
constexpr int32_t kBattlesText = 457;
constexpr int32_t kFoughtOfText = 458;
constexpr int32_t kOneFoughtOfText = 462;
// How a battle of an operation ended: agreed, quiet, or out of turns.
constexpr int32_t kEndedByCeaseFireText = 463;
constexpr int32_t kEndedQuietText = 464;
constexpr int32_t kEndedLastTurnText = 465;
constexpr int32_t kNightFallsText = 459;
constexpr int32_t kOneBeforeNightText = 460;
constexpr int32_t kBattlesBeforeNightText = 461;
constexpr int32_t kNightPhase = 2;
constexpr int32_t kGermanNationality = 0;
// The tick of the record every unit makes of itself as a turn begins.
constexpr int32_t kTurnStartRecordTick = -1;
// Turns before which the fighting only stops by a cease-fire of the weak.
constexpr int32_t kQuietEndTurn = 15;

int32_t SideOf(const Unit& unit)
{
    return static_cast<int32_t>(SideIndexOf(unit.side));
}

// Only infantry and vehicles weigh in the remaining strength; aircraft and the other kinds are
// passed over.
bool Counts(Unit& unit)
{
    return unit.kind == kUnitKindInfantry || unit.kind == kUnitKindVehicle;
}

// The share of a unit's men still fit; 0 for a unit that never had any.
float FitShare(Unit& unit)
{
    const int32_t full = unit.FullStrength();
    if (full == 0)
        return 0.0f;
    return static_cast<float>(unit.MenRemaining()) / static_cast<float>(full);
}

// Without a session the battle counts as a one-player game, so a false answer also tells the
// caller that session is not null.
bool IsOnePlayer(const GameSession* session)
{
    return session == nullptr || session->playerMode != 2;
}

int32_t LocalSideOf(const GameSession* session)
{
    return session != nullptr && session->localSide == 1 ? 1 : 0;
}

void AppendString(PString& out, int32_t id)
{
    out.AppendResourceString(id);
}

void AppendNumber(PString& out, int32_t value)
{
    out.AppendNumber(value);
}

}  // namespace

// An agreed cease-fire is not covered here unless the battle's data already says it is over;
// CheckBattleEnd tests for it separately.
bool Battle::IsOver()
{
    return DataIsOver() || surrenderState[0] == kEndStateSurrendered || surrenderState[1] == kEndStateSurrendered;
}

namespace {

// Per side, the value of the units still fighting over the value of all.
void StrengthOf(HandleList& units, float strength[2])
{
    float total[2] = {};
    float left[2] = {};
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit == nullptr || !Counts(*unit))
            continue;
        float v = unit->EstimateValue(true, nullptr);
        // At most one of these factors applies, the first that fits: infantry without a weapon in
        // slot 0 is tripled even if it would also pass the gun test.
        if (unit->kind == kUnitKindInfantry && !unit->HasWeapon(0))
            v = v * 3.0f;
        else if (unit->kind == kUnitKindVehicle)
            v = v * 0.4f;
        else if (unit->HasGun(true))
            v = v * 0.5f;
        if (unit->IsArtilleryObserver())
            v = std::min(v, 10.0f);
        // Halved before it enters both sums, so a unit off the map weighs less in what the side
        // had as well as in what it has left.
        if (unit->offMapState != 0)
            v = v * 0.5f;
        const int32_t side = SideOf(*unit);
        total[side] += v;
        // Lost and surrendered units stay in the total but add nothing here. A vehicle worth 100
        // weighs 40; with three of its five men fit it adds 24, and alone it would leave its side
        // at about 0.6.
        if ((unit->inPlay || unit->offMapState == 2) && !unit->HasSurrendered())
            left[side] += v * FitShare(*unit);
    }
    // The small addition keeps the strength above zero for the comparisons between sides, and the
    // floor of 1 prevents a division by zero. A side with no units that count comes out at 0.01.
    for (int32_t side = 0; side < 2; ++side)
        strength[side] = (left[side] + 0.01f) / std::max(total[side], 1.0f);
}

// Both sides' score ratios by these units, with the flags held as given
// (one holding per entry of the battle's objectives).
void VictoryRatiosOf(Battle& battle, HandleList& units, bool visibleOnly,
                     const std::vector<ObjectivePoint::Holding>& holdings, float ratio[2])
{
    // Each ratio is points gained over points that could be gained. Most sources enter both
    // denominators whoever scored them, so one side's gain also lowers the other's ratio.
    float score[2] = {};
    float denominator[2] = {};
    auto addBoth = [&](float v) {
        denominator[0] += v;
        denominator[1] += v;
    };
    // When only visible units count, a unit passes if the viewer has spotted it; for losses an
    // identified unit passes too.
    auto visible = [&](Unit& unit, bool identifiedToo) {
        return !visibleOnly || unit.SpotLevelForViewer(false) != 0 || (identifiedToo && unit.spotLevel == kSpotIdentified);
    };
    // Units that left by their exit edge, or stand free to leave when the
    // enemy gave up, score for their side; the rest of what could leave
    // scores for the enemy.
    for (int32_t side = 0; side < 2; ++side) {
        if (!battle.exitAllowed[side])
            continue;
        float possible = 0.0f;
        float exited = 0.0f;
        for (int32_t i = 0; i < units.Count(); ++i) {
            Unit* unit = UnitOf(units, i);
            if (unit == nullptr || SideOf(*unit) != side || !visible(*unit, false))
                continue;
            bool left = false;
            const float value = unit->ScoreValue(&left, true);
            if (value == 0.0f)
                continue;
            possible += value;
            // This second call writes left again, and the test below uses that newer value.
            const float counted = unit->ScoreValue(&left, false);
            if (left || (battle.surrenderState[1 - side] == kEndStateSurrendered && unit->inPlay && unit->CanMove()))
                exited += counted;
        }
        addBoth(possible);
        score[side] += exited;
        // With 200 points able to leave and 150 gone, the side scores 150, its enemy 50, and both
        // denominators grow by 200.
        score[1 - side] += possible - exited;
    }
    // Prisoners, for the captor.
    int32_t gain[2] = {};
    // Prisoners count whether or not the viewer can see them, unlike exits and losses.
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit == nullptr || !unit->HasSurrendered())
            continue;
        float v = unit->EstimateValue(true, nullptr);
        if (v == 0.0f)
            continue;
        // An observer worth 30 or less is not capped and goes on to the carrier test.
        if (unit->IsArtilleryObserver() && v > 30.0f)
            v = 30.0f;
        else if (unit->kind == kUnitKindInfantry && unit->IsAboardCarrier())
            v = v * 3.0f;
        const int32_t captor = 1 - SideOf(*unit);
        // Counts double for the men still fit, and the running sum is cut to a whole number after
        // each unit. A first prisoner worth 21 with three of four men fit gives 31.5, kept as 31.
        gain[captor] = TruncateToInt32(static_cast<float>(gain[captor]) + v * FitShare(*unit) * 2.0f);
    }
    for (int32_t side = 0; side < 2; ++side)
        score[side] += static_cast<float>(gain[side]);
    addBoth(static_cast<float>(gain[0] + gain[1]));
    // Losses, for the enemy.
    float loss[2] = {};
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit == nullptr || !visible(*unit, true))
            continue;
        float l = unit->LossValue();
        if (unit->IsArtilleryObserver() && l > 30.0f)
            l = 30.0f;
        else if (unit->kind == kUnitKindInfantry && unit->IsAboardCarrier())
            l = l * 3.0f;
        loss[SideOf(*unit)] += l;
    }
    // The multiplier belongs to the side that scores, not to the one that lost the men, hence the
    // crossed indexes.
    const float lost0 = (static_cast<float>(battle.crewLost[0]) + loss[0]) * battle.scoreMultiplier[1];
    const float lost1 = (static_cast<float>(battle.crewLost[1]) + loss[1]) * battle.scoreMultiplier[0];
    score[0] += lost1;
    score[1] += lost0;
    addBoth(lost0 + lost1);
    for (int32_t i = 0; i < battle.objectives.Count(); ++i) {
        auto* point = dynamic_cast<ObjectivePoint*>(battle.objectives.Get(i));
        if (point == nullptr)
            continue;
        // The same flag may be worth different amounts to the two sides, so each denominator gets
        // its own value instead of going through addBoth.
        const float a = point->ValueForSide(battle, true, visibleOnly);
        const float b = point->ValueForSide(battle, false, visibleOnly);
        denominator[0] += a;
        denominator[1] += b;
        // A contested flag scores for nobody but stays in the denominators, so it lowers both
        // ratios. An uncontested one goes to side 1 for any holder other than the German
        // nationality.
        if (!holdings[i].contested) {
            if (holdings[i].holder == kGermanNationality)
                score[0] += a;
            else
                score[1] += b;
        }
    }
    for (int32_t side = 0; side < 2; ++side) {
        if (battle.bonusPoints[side] != 0) {
            score[side] += static_cast<float>(battle.bonusPoints[side]);
            addBoth(static_cast<float>(battle.bonusPoints[side]));
        }
    }
    // The floor of 1 keeps the division defined when nothing could be scored.
    ratio[0] = score[0] / std::max(denominator[0], 1.0f);
    ratio[1] = score[1] / std::max(denominator[1], 1.0f);
}

// Who holds each flag by these units; the flags themselves stay as they are.
std::vector<ObjectivePoint::Holding> HoldingsBy(Battle& battle, HandleList& units, bool visibleOnly)
{
    // Sized by the whole objective list, entries that are skipped included, because
    // VictoryRatiosOf looks up a holding by the same index.
    std::vector<ObjectivePoint::Holding> holdings(static_cast<size_t>(battle.objectives.Count()));
    for (int32_t i = 0; i < battle.objectives.Count(); ++i) {
        if (auto* point = dynamic_cast<ObjectivePoint*>(battle.objectives.Get(i)))
            holdings[i] = point->HoldingBy(battle, units, visibleOnly);
    }
    return holdings;
}

}  // namespace

void Battle::ComputeRemainingStrength()
{
    StrengthOf(units, remainingStrength);
}

// Unlike ShowTurnFigures, this updates the holders stored in the flags before it scores them.
// Either result pointer may be null when the caller only wants the display refreshed.
void Battle::ComputeVictoryBalance(bool visibleOnly, float* german, float* allied)
{
    UpdateObjectiveHolders(visibleOnly);
    std::vector<ObjectivePoint::Holding> holdings(static_cast<size_t>(objectives.Count()));
    for (int32_t i = 0; i < objectives.Count(); ++i) {
        if (auto* point = dynamic_cast<ObjectivePoint*>(objectives.Get(i)))
            holdings[i] = {point->contested, point->holder};
    }
    float ratio[2] = {};
    VictoryRatiosOf(*this, units, visibleOnly, holdings, ratio);
    GetBattleView().ShowVictoryBalance(*this, ratio[0], ratio[1]);
    if (german != nullptr)
        *german = ratio[0];
    if (allied != nullptr)
        *allied = ratio[1];
}

// Replaces remainingStrength and the displayed balance with figures for the chosen units. While
// the turn has not ended, units made during it are left out; once it has, both sets stay empty and
// every unit counts.
void Battle::ShowTurnFigures(bool ended)
{
    // The units made during the turn (crews that climb out, teams that
    // split off) did not exist at its start: their records begin later
    // than those every unit gets as the turn begins.
    OrderedHandleList counted;
    counted.Init();
    // The list only borrows units that belong to the battle, so it must not delete them when it
    // goes out of scope.
    counted.SetNotOwning();
    std::unordered_set<const Unit*> recorded;
    std::unordered_set<const Unit*> atStart;
    if (!ended) {
        for (int32_t i = 0; i < events.Count(); ++i) {
            const BattleEvent& event = *events.At(i);
            if (event.kind != kBattleEventUnitState || event.state.unit == nullptr)
                continue;
            recorded.insert(event.state.unit);
            if (event.tick == kTurnStartRecordTick)
                atStart.insert(event.state.unit);
        }
    }
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        // A unit without any state record is counted; only one that has records but none from the
        // start of the turn is left out.
        if (unit != nullptr && (!recorded.contains(unit) || atStart.contains(unit)))
            counted.Append(unit);
    }
    // Worked out into the figures alone: the flags keep their holders, and
    // the generator, from which the units' fresh copies draw to price their
    // type, is put back, so that what is saved, sent or computed after a
    // playback is what it would be without one.
    const uint32_t seed = GetRandomSeed();
    StrengthOf(counted, remainingStrength);
    float ratio[2] = {};
    VictoryRatiosOf(*this, counted, true, HoldingsBy(*this, counted, true), ratio);
    SetRandomSeed(seed);
    GetBattleView().ShowVictoryBalance(*this, ratio[0], ratio[1]);
}

// Returns true only when this call ended the battle. It judges by remainingStrength as it stands,
// so ComputeRemainingStrength or ShowTurnFigures must have filled it beforehand.
bool Battle::CheckSurrender(int32_t side)
{
    GameSession* const session = Session();
    const int32_t a = side == 0 ? 0 : 1;
    const int32_t b = 1 - a;
    if (surrenderState[0] == kEndStateSurrendered || surrenderState[1] == kEndStateSurrendered)
        return false;
    // A side still waiting for reinforcements fights on.
    if (operation != nullptr ? operation->ReinforcementGroupCount(SideIndexFromValue(a)) > 0
                             : reinforcementGroups[a].Count() > 0)
        return false;
    const float* r = remainingStrength;
    // Only the side the player does not control, in a one-player game, decides here about offering
    // a cease-fire. The collapse test further down applies to either side.
    if (IsOnePlayer(session) && a != LocalSideOf(session)) {
        float p[2] = {};
        ComputeVictoryBalance(true, &p[0], &p[1]);
        const int32_t t = turn;
        const int32_t l = lastTurn;
        // A side whose enemy is the attacker always proposes. Otherwise it must be late and going
        // badly: in a battle of 30 turns the thresholds open from turn 11, turn 16 and turn 23,
        // since the divisions are whole and the tests strict.
        const bool propose = attacker == b || (t > l / 3 && r[a] < 0.3f * r[b] && r[b] >= 0.75f) ||
                             (t > l / 2 && r[a] < 0.4f * r[b] && r[b] >= 0.5f) ||
                             (t > l / 2 && r[a] < r[b] && p[a] > 1.2f * p[b]) || (t > 3 * l / 4 && p[a] > 1.2f * p[b]);
        // Set anew at each check, so an offer is withdrawn once its conditions no longer hold.
        surrenderState[a] = propose ? kEndStateCeaseFire : kEndStateNone;
        if (propose && surrenderState[b] == kEndStateCeaseFire) {
            EndBySurrender(2);
            return true;
        }
    }
    // Both limits must be met: 0.10 against 0.50 gives up, because a quarter of 0.50 is 0.125,
    // while 0.14 against 0.50 fights on.
    if (r[a] < 0.15f && r[a] <= 0.25f * r[b]) {
        EndBySurrender(a);
        return true;
    }
    return false;
}

// Side 0 or 1 names the side that gives up; any other value, 2 in the calls here, ends the battle
// by agreement and leaves units and surrender states alone. Depending on the link it then hands
// the turn over or shows the results at once.
void Battle::EndBySurrender(int32_t side)
{
    GameSession* const session = Session();
    // Moving the turn past the last one closes the battle for the turn count as well.
    turn = lastTurn + 1;
    setupPhase = false;
    if (session != nullptr)
        session->timerStart = 0;
    if (side == 0 || side == 1) {
        surrenderState[side] = kEndStateSurrendered;
        for (int32_t i = 0; i < units.Count(); ++i) {
            Unit* unit = UnitOf(units, i);
            if (unit == nullptr || !unit->inPlay || unit->offMapState != 0)
                continue;
            auto* infantry = dynamic_cast<Infantry*>(unit);
            if (SideOf(*unit) == side) {
                if (infantry != nullptr) {
                    infantry->surrendered = true;
                } else if (unit->kind == kUnitKindVehicle) {
                    // The crews give up their vehicles and are taken.
                    const int32_t men = unit->MenRemaining();
                    // Kept apart in crewLost so that CountResults can move these men from the
                    // casualties to the prisoners.
                    crewLost[side] += men;
                    unit->casualties = men;
                    unit->inPlay = false;
                }
            } else if (infantry != nullptr && infantry->HasSurrendered()) {
                // Men the surrendering side had captured go free, so they no longer score or count
                // as prisoners.
                infantry->surrendered = false;
                infantry->released = true;
                infantry->spotLevel = kSpotIdentified;
                infantry->stress = 0.0f;
            }
        }
        // Only a real surrender ends the whole operation; after a cease-fire it can go on.
        if (operation != nullptr)
            operation->EndWithBattle();
    }
    const bool twoPlayers = !IsOnePlayer(session);
    const int32_t link = session != nullptr ? session->linkType : kLinkSameMachine;
    if (twoPlayers && link != kLinkSameMachine)
        handOverAfterResults = true;
    // Players who share a machine or play by mail hand the turn over first; on a network, or with
    // one player, the results appear directly.
    if (twoPlayers && link != kLinkNetwork)
        host_->HandOverTurn();
    else
        ShowBattleResults(false, false);
}

// Carries out an end already written in the surrender states. The cease-fire is tested first, and
// if both sides had surrendered, side 0 would be the one treated as giving up.
bool Battle::ApplyAgreedEnd()
{
    if (surrenderState[0] == kEndStateCeaseFire && surrenderState[1] == kEndStateCeaseFire) {
        EndBySurrender(2);
        return true;
    }
    for (int32_t side = 0; side < 2; ++side) {
        if (surrenderState[side] == kEndStateSurrendered) {
            EndBySurrender(side);
            return true;
        }
    }
    return false;
}

// Does nothing until the battle is over or both sides agree to stop. With counted set, the
// operation has already taken this battle, so neither its turn nor its tallies are advanced again.
void Battle::CheckBattleEnd(bool counted)
{
    GameSession* const session = Session();
    const bool ceaseFire = surrenderState[0] == kEndStateCeaseFire && surrenderState[1] == kEndStateCeaseFire;
    if (!IsOver() && !ceaseFire)
        return;
    // The session is used without a null test because a missing one counts as one player and ends
    // the condition early.
    if (!IsOnePlayer(session) && session->linkType == kLinkMail) {
        if (ceaseFire) {
            handOverAfterResults = true;
            surrenderState[0] = kEndStateNone;
        } else if (surrenderState[1 - LocalSideOf(session)] == kEndStateSurrendered) {
            handOverAfterResults = true;
        }
    }
    if (operation != nullptr && !counted)
        operation->AdvanceTurn();
    turn = lastTurn + 1;
    setupPhase = false;
    ShowBattleResults(counted, false);
}

void Battle::CheckAutomaticEnd()
{
    GameSession* const session = Session();
    // Two exhausted sides stop at any turn, even before the quiet rules below can apply.
    if (remainingStrength[0] <= 0.245f && remainingStrength[1] <= 0.245f) {
        surrenderState[0] = surrenderState[1] = kEndStateCeaseFire;
    } else {
        if (turn < kQuietEndTurn)
            return;
        // In an operation both sides must have been quiet for four turns. A single battle needs
        // only the player's own cease-fire offer and two quiet turns, and only in a one-player
        // game.
        if (operation != nullptr) {
            if (quietTurns[0] >= 4 && quietTurns[1] >= 4)
                turn = lastTurn + 1;
            return;
        }
        const int32_t local = LocalSideOf(session);
        if (!IsOnePlayer(session) || surrenderState[local] != kEndStateCeaseFire || quietTurns[local] < 2)
            return;
    }
    // This only moves the turn past the end; showing the results is left to other methods.
    turn = lastTurn + 1;
    setupPhase = false;
}

int32_t Battle::VictoryLevel(float germanRatio, float alliedRatio)
{
    const float h = std::max(germanRatio, 0.01f) / std::max(alliedRatio, 0.01f);
    if (h < 0.2f)
        return 8;
    if (h < 0.4f)
        return 7;
    if (h < 0.57f)
        return 6;
    if (h < 0.81f)
        return 5;
    if (h <= 1.24f)
        return 4;
    if (h <= 1.75f)
        return 3;
    if (h <= 2.5f)
        return 2;
    if (h <= 5.0f)
        return 1;
    return 0;
}

// Draws no random number, so the same battle shows the same figure each time. A ratio of 0.5 with
// 99 men fit gives 5000, which leaves 60 after division by 130; the share is then 0.26, and 50
// casualties show 13 killed.
int32_t Battle::KilledInActionShown(float ratio, int32_t menFitBoth, int32_t casualties)
{
    const int32_t k = TruncateToInt32(ratio * 100.0f * static_cast<float>(menFitBoth + 1)) % 130;
    return TruncateToInt32((static_cast<float>(k) * 0.001f + 0.2f) * static_cast<float>(casualties) + 0.49f);
}

// Starts from empty tallies, so it can run again without counting anything twice. Lost equipment
// and prisoners are sorted by the state each unit is in at the end.
void Battle::CountResults()
{
    results = ResultsTallies{};
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit == nullptr)
            continue;
        const int32_t s = SideOf(*unit);
        int32_t* counts = results.counts[s];
        counts[kTallyCasualties] += unit->CountedCasualties();
        // The narrower question comes first: what passes only the wider one is taken as a mortar.
        auto countWeapon = [&] {
            if (unit->HasGun(false))
                ++counts[kTallyGuns];
            else if (unit->HasGun(true))
                ++counts[kTallyMortars];
        };
        // A unit out of play whose casualties were all counted before also takes this branch, so
        // its vehicle or weapon is not tallied as lost.
        if (unit->inPlay || unit->offMapState != 0 || unit->casualtiesCounted >= unit->casualties) {
            if (unit->HasSurrendered()) {
                counts[kTallyPrisoners] += unit->MenRemaining();
                if (unit->kind == kUnitKindInfantry)
                    countWeapon();
            } else {
                results.menFit[s] += unit->MenRemaining();
            }
        } else if (auto* vehicle = dynamic_cast<Vehicle*>(unit)) {
            // A vehicle aboard a carrier is not tallied as a loss of its own.
            if (!vehicle->IsAboardCarrier())
                ++counts[vehicle->IsCasemate() ? kTallyCasemates : kTallyVehicles];
        } else if (unit->kind == kUnitKindAircraft) {
            ++counts[kTallyAircraft];
        } else if (unit->kind == kUnitKindInfantry) {
            countWeapon();
        }
    }
    // Abandoned crews are prisoners, not casualties.
    for (int32_t s = 0; s < 2; ++s) {
        results.counts[s][kTallyCasualties] -= crewLost[s];
        results.counts[s][kTallyPrisoners] += crewLost[s];
    }
}

// Scores the battle, tallies it, passes the tallies to the operation and only then builds the
// texts, which may show the operation's totals instead. With counted set the operation is not fed
// again; keepFront leaves its front line where it is.
void Battle::ShowBattleResults(bool counted, bool keepFront)
{
    GameSession* const session = Session();
    if (gSoundManager != nullptr)
        gSoundManager->PlaySound(kResultsSound, kResultsSoundKind);
    // Nothing of the battle, its engines included, goes on under the results.
    SilenceSounds();
    if (gSoundManager != nullptr)
        gSoundManager->EmptyHook(2);
    RemoveStaleAmbushMarkers();
    if (map != nullptr)
        map->SmokeSources().Clear(true);
    float ratio[2] = {};
    // With the battle over, everything counts, seen or not, and the flags take their final
    // holders.
    ComputeVictoryBalance(false, &ratio[0], &ratio[1]);
    ShowBattleView(false);

    CountResults();
    // The operation takes the battle's figures once, and they decide its
    // killed in action.
    bool operationEnded = false;
    if (operation != nullptr) {
        if (!counted) {
            // Side 1 goes first, so it takes the first random draw; turning the loop round would
            // swap the draws between the sides.
            for (int32_t s = 1; s >= 0; --s) {
                operation->AddTallies(s, results.counts[s], results.menFit[s]);
                const int32_t cas = results.counts[s][kTallyCasualties];
                const float draw = RandomFloat(0.12f);
                // A draw of 0.05 makes a quarter of the casualties killed, so 40 of them give 10;
                // the 0.49 rounds to the nearest whole number, with halves going down.
                operation->AddKilledInAction(
                    s, TruncateToInt32((draw + 0.2f) * static_cast<float>(cas) + 0.49f));
            }
            operation->AdvanceBattleNumber();
            if (!keepFront)
                operation->MoveFrontLine();
        }
        // Asked only after the battle number has moved on, so the battle just finished is taken
        // into account.
        operationEnded = operation->IsOver();
        if (operationEnded) {
            // From here on the screen shows the totals of the whole operation instead of this
            // battle's.
            for (int32_t s = 0; s < 2; ++s)
                operation->Tallies(s, results.counts[s], results.menFit[s]);
        }
    }
    ResultsScreenTexts texts;
    texts.operationTitle = operationEnded;
    const bool network = session != nullptr && session->linkType == kLinkNetwork;

    const bool onePlayer = IsOnePlayer(session);
    const int32_t local = LocalSideOf(session);
    // The attacker takes the first column; in a meeting engagement side 0 does, and neither header
    // gets a role.
    const int32_t first = attacker == 1 ? 1 : 0;
    for (int32_t column = 0; column < 2; ++column) {
        const int32_t side = column == 0 ? first : 1 - first;
        ResultsScreenTexts::Column& out = texts.columns[column];
        AppendString(out.header, kSideNameText + side);
        if (attacker == 0 || attacker == 1) {
            out.header.AppendCString(" ");
            AppendString(out.header, kAttackerText + column);
        }
        // While an operation goes on, a lone player sees only the figures of his own side, and two
        // players see none.
        const bool shown = operation == nullptr || operationEnded || (onePlayer && side == local);
        const int32_t cas = results.counts[side][kTallyCasualties];
        // Worked out for both sides even when the column stays empty, so the stored result is
        // complete.
        results.killedShown[side] =
            operationEnded ? operation->KilledInAction(side)
                           : KilledInActionShown(ratio[side], results.menFit[0] + results.menFit[1], cas);
        int32_t rows = 0;
        for (int32_t k = 0; shown && k < kTallyKinds; ++k) {
            const int32_t count = results.counts[side][k];
            if (count == 0)
                continue;
            // Kinds with a zero count are skipped without leaving a gap, so the row number is not
            // the kind.
            PString255& row = out.rows[rows];
            AppendNumber(row, count);
            row.AppendCString(" ");
            // The kind is the offset in either range: three of kind 2 use text 432, a single one
            // 422.
            AppendString(row, (count < 2 ? kSingularText : kPluralText) + k);
            if (k == kTallyCasualties) {
                row.AppendCString(" (");
                AppendNumber(row, results.killedShown[side]);
                AppendString(row, kKilledText);
            }
            ++rows;
        }
        out.rowCount = rows;
        // Stored by column, while killedShown is stored by side; the two differ when side 1
        // attacks.
        results.rowsShown[column] = rows;
    }
    for (int32_t column = 0; column < 2; ++column) {
        const int32_t side = column == 0 ? first : 1 - first;
        ResultsScreenTexts::Column& out = texts.columns[column];
        if (operation == nullptr || operationEnded || (onePlayer && side == local)) {
            out.fitShown = true;
            AppendString(out.fit, kMenFitText);
            AppendNumber(out.fit, results.menFit[side]);
        }
        if (operation == nullptr) {
            out.scoreShown = true;
            AppendString(out.score, kScoreText);
            // Shown as a percentage with halves rounded down: 0.625 gives 62.
            AppendNumber(out.score, TruncateToInt32(ratio[side] * 100.0f + 0.49f));
        }
    }
    PString255& outcome = texts.outcome;
    PString255& second = texts.secondLine;
    PString255& ended = texts.endedLine;
    if (operation != nullptr && operationEnded) {
        AppendString(outcome, kOperationResultText);
        AppendString(outcome, kOperationLevelText + std::clamp(operation->OperationVictoryLevel(), -4, 4));
    } else if (operation != nullptr) {
        // The number is that of the next battle, so 2 means one fought, and otherwise one less
        // than the number is printed.
        const int32_t number = operation->BattleNumber();
        const int32_t lastNumber = operation->LastBattleNumber();
        if (number == 2) {
            AppendString(outcome, kOneBattleText);
            AppendString(outcome, kOneFoughtOfText);
        } else {
            AppendNumber(outcome, number - 1);
            AppendString(outcome, kBattlesText);
            AppendString(outcome, kFoughtOfText);
        }
        AppendNumber(outcome, lastNumber);
        // The agreement is tested first, then four quiet turns on both sides; what remains is
        // reported as the last turn.
        if (surrenderState[0] == kEndStateCeaseFire && surrenderState[1] == kEndStateCeaseFire)
            AppendString(ended, kEndedByCeaseFireText);
        else if (quietTurns[0] >= 4 && quietTurns[1] >= 4)
            AppendString(ended, kEndedQuietText);
        else
            AppendString(ended, kEndedLastTurnText);
        int32_t c1 = 0, c2 = 0;
        operation->CycleValues(c1, c2);
        // Finds the first night battle from the next one on. With the next battle numbered 3 and
        // night at 5, the line counts 2; if no night is left, it stays empty.
        for (int32_t n = number; n <= lastNumber; ++n) {
            if (CyclePhase(n, c1, c2) != kNightPhase)
                continue;
            if (n == number) {
                AppendString(second, kNightFallsText);
            } else if (n == number + 1) {
                AppendString(second, kOneBeforeNightText);
            } else {
                AppendNumber(second, n - number);
                AppendString(second, kBattlesBeforeNightText);
            }
            break;
        }
    } else {
        const bool alliesGaveUp = surrenderState[1] == kEndStateSurrendered;
        const bool germansGaveUp = surrenderState[0] == kEndStateSurrendered;
        // The offset is the index of the side that won: 453 when side 1 gave up, 454 when side 0
        // did. If both or neither did, only the level is shown.
        if (alliesGaveUp != germansGaveUp)
            AppendString(outcome, kSurrenderText + (alliesGaveUp ? 0 : 1));
        results.victoryLevel = VictoryLevel(ratio[0], ratio[1]);
        AppendString(outcome, kLevelText + results.victoryLevel);
    }
    texts.mapButton = operation == nullptr || operationEnded;
    texts.chatHint = network;
    // The battle keeps its own copies because texts lives only until this method returns.
    results.outcome.Assign(outcome);
    results.secondLine.Assign(second);
    results.endedLine.Assign(ended);

    // Results shown again replace the old ones.
    BattleView& view = GetBattleView();
    view.ShowResults(*this, texts);
    resultsOpen_ = true;
    if (session != nullptr)
        host_->Reached(BattleStage::kResultsShown);
    // Offered only when no further battle of an operation follows.
    if (network && (operation == nullptr || operationEnded))
        view.ShowStripControl(*this, StripControl::kGo, true);
}

// Hides the results but leaves resultsOpen_ set, so they still count as open until
// DeleteReportPane drops them.
void Battle::HideReportPanel()
{
    if (!resultsOpen_)
        return;
    GetBattleView().SetResultsVisible(*this, false);
    ShowBattleView(true);
}

void Battle::DeleteReportPane()
{
    GetBattleView().DeleteResults(*this);
    resultsOpen_ = false;
}

// Set by EndBySurrender and CheckBattleEnd for games whose players do not share a machine.
bool Battle::HandOverPending()
{
    return handOverAfterResults;
}
