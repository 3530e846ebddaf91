/*
 * Keeps what lasts from one battle of an operation to the next: the front, the settings, the night
 * fight choices and the loss tallies. LoadFrom reads or builds this state and pairs it with the
 * battle in force, creating one if needed. The front position, counted in cells from the
 * attacker's edge, then drives the battle window, the side areas, the end test and the victory
 * level. Weather and ground changes are worked out at the end of the code.
 */
#include "battle/operation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/battle.h"
#include "battle/battle_host.h"
#include "battle/objective_point.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "units/firing_formulas.h"
#include "units/force_codes.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

// One weight for each of the seven tallies in LossScore; the last counts nothing towards the
// score.
constexpr int32_t kLossWeights[7] = {1, 2, 4, 7, 10, 15, 0};
constexpr float kLossRatioScale = 1000.0f;
// The tallies are kept and written as 16-bit values, so sums are capped here instead of wrapping
// to negative.
constexpr int32_t kMaxTally = std::numeric_limits<int16_t>::max();

}  // namespace

Operation::Operation()
{
    date = 4411;
    turn = 1;
    lastTurn = 10;
    attacker = 1;
    groundCondition = 1;
    // Both lists only refer to units: dropping an entry must not delete the unit.
    suppliedUnits.Init();
    suppliedUnits.SetNotOwning();
    cutOffUnits.Init();
    cutOffUnits.SetNotOwning();
}

Operation::~Operation()
{
    // The battle in force outlives its operation in some teardowns: it must
    // not ask a deleted one.
    if (Battle* battle = GetCurrentParts().CurrentBattle(); battle != nullptr && battle->operation == this)
        battle->operation = nullptr;
    suppliedUnits.Clear(false);
    cutOffUnits.Clear(false);
}

// --- Stream

void Operation::Write(FileStream& stream)
{
    BattleData::Write(stream);
    // This order is the file format and must match Read, which takes each byte as signed, so
    // values have to fit in -128 to 127.
    for (int32_t value : {operationType, nightPeriod, startSlot, expectedProgress, turnsPerBattle, entryEdge,
                          weatherTrend})
        stream.WriteByte(static_cast<uint8_t>(value));
    stream.WriteShort(static_cast<int16_t>(windowSize));
    // Stored in thousandths; the added half rounds to the nearest. A ratio of 1.5 is written as
    // 1500, and 32.767 is the most that fits.
    stream.WriteShort(static_cast<int16_t>(TruncateToInt32(maxLossRatio * kLossRatioScale + 0.5f)));
    stream.WriteShort(static_cast<int16_t>(windowColumn));
    stream.WriteShort(static_cast<int16_t>(windowRow));
    stream.WriteShort(static_cast<int16_t>(frontPosition));
    // Side 1 goes before side 0 and the tallies run from 6 down to 0; Read walks both the same
    // way.
    for (int32_t side = 1; side >= 0; --side) {
        stream.WriteByte(canStartNightFight[side] ? 1 : 0);
        stream.WriteByte(static_cast<uint8_t>(supply[side]));
        stream.WriteByte(static_cast<uint8_t>(vehicleRecovery[side]));
        stream.WriteByte(static_cast<uint8_t>(nightFightChoice[side]));
        for (int32_t k = 6; k >= 0; --k)
            stream.WriteShort(tallies[side][k]);
    }
    // Marks that the block below follows. Read tests for this 1 before it takes the killed counts
    // and the width.
    stream.WriteByte(1);
    stream.WriteShort(tallies[0][7]);
    stream.WriteShort(tallies[1][7]);
    // 0 stands for a file written before the width was stored.
    stream.WriteShort(static_cast<int16_t>(noMansLand == 0 ? 1 : noMansLand));
    stream.WriteZeros(14);
    stream.WriteByte(0);
}

void Operation::Read(FileStream& stream)
{
    BattleData::Read(stream);
    if (stream.Failed())
        return;
    auto signedByte = [&] { return static_cast<int32_t>(static_cast<int8_t>(stream.ReadByte())); };
    operationType = signedByte();
    nightPeriod = signedByte();
    startSlot = signedByte();
    expectedProgress = signedByte();
    turnsPerBattle = signedByte();
    entryEdge = signedByte();
    weatherTrend = signedByte();
    windowSize = stream.ReadShort();
    maxLossRatio = static_cast<float>(stream.ReadShort()) / kLossRatioScale;
    windowColumn = stream.ReadShort();
    windowRow = stream.ReadShort();
    frontPosition = stream.ReadShort();
    for (int32_t side = 1; side >= 0; --side) {
        canStartNightFight[side] = stream.ReadByte() != 0;
        supply[side] = signedByte();
        vehicleRecovery[side] = signedByte();
        nightFightChoice[side] = signedByte();
        for (int32_t k = 6; k >= 0; --k)
            tallies[side][k] = stream.ReadShort();
    }
    // Defaults for a file without the trailing block.
    tallies[0][7] = tallies[1][7] = 0;
    noMansLand = 400;
    if (stream.ReadByte() == 1) {
        tallies[0][7] = stream.ReadShort();
        tallies[1][7] = stream.ReadShort();
        const int32_t stored = stream.ReadShort();
        // 0 means the width was never stored and gives 400; 1 is how Write stores a real width of
        // 0; other values are taken as they are.
        noMansLand = stored == 0 ? 400 : stored == 1 ? 0 : stored;
        stream.Skip(14);
        // The last byte tells how many more bytes to pass over; Write puts 0 there.
        stream.Skip(stream.ReadByte());
    }
    // Values the rest of the game divides by or walks over.
    if (operationType < 0 || operationType > 2 || nightPeriod < 0 || entryEdge < 0 || entryEdge > 3 ||
        weatherTrend < 0 || weatherTrend > 2 || windowSize < 1 || noMansLand < 0 || attacker > 1 ||
        maxLossRatio <= 0.0f || turnsPerBattle < 1)
        stream.Fail();
    for (int32_t side = 0; side < 2; ++side) {
        if (supply[side] < 0 || supply[side] > 5 || vehicleRecovery[side] < 0 || vehicleRecovery[side] > 4)
            stream.Fail();
    }
}

void Operation::Load(FileStream& stream)
{
    LoadFrom(&stream);
}

// A null stream makes a blank operation with a fresh map and initial zones, and leaves the battle
// in force alone. With a stream, a failed read or a missing map marks the stream failed and
// returns before any pairing.
void Operation::LoadFrom(FileStream* stream)
{
    // Lets AdvanceBattleNumber count again after a load.
    battleCounted = false;
    Init();
    if (stream == nullptr) {
        map = new BattleMap;
        // Room for the no man's land and a battle window; the height stays
        // the map's default.
        const int32_t columns = TruncateToInt32(static_cast<float>(noMansLand) * 0.05f) + 60;
        // A width of 400 gives 20 + 60 = 80 columns, so 1600 map units at 20 to a cell.
        map->Resize(static_cast<float>(columns) * 20.0f, map->SizeY(), nullptr);
        map->LoadBlank();
        SetInitialZones();
        return;
    }
    Read(*stream);
    if (stream->Failed() || map == nullptr) {
        stream->Fail();
        return;
    }
    Battle* battle = GetCurrentParts().CurrentBattle();
    if (battle != nullptr) {
        // The game reads the battle of an operation file before the
        // operation: the two are paired once both are in.
        battle->operation = this;
        // An operation battle keeps only the points without a flag value.
        battle->objectives.RemoveIf([](BaseObject* point) { return static_cast<ObjectivePoint*>(point)->kind != 2; },
                                    true);
    } else if (!GetUnitServices().EditorOpen()) {
        auto* next = new Battle(host_);
        // Goes in force before it is set up, so code asking for the current battle meanwhile gets
        // this one. The game owns it from here; nothing was in force before, so the returned
        // pointer can be dropped.
        GetCurrentParts().ExchangeBattle(next);
        SetUpBattle(*next);
        // In later battles the choices read from the file stand.
        if (turn == 1)
            InitNightFightChoices();
    }
}

// --- The editor's settings

OperationSettings Operation::Settings()
{
    OperationSettings s;
    s.kind = operationType;
    s.expectedProgress = expectedProgress;
    s.lossRatio = maxLossRatio;
    s.nightfallPeriod = nightPeriod;
    s.timeSlot = startSlot;
    s.battleLength = turnsPerBattle;
    s.battleWindow = windowSize;
    s.entryEdge = entryEdge;
    s.weatherTrend = weatherTrend;
    s.noMansLand = noMansLand;
    for (int32_t side = 0; side < 2; ++side) {
        s.nightFighting[side] = canStartNightFight[side];
        s.supply[side] = supply[side];
        s.recovery[side] = vehicleRecovery[side];
    }
    return s;
}

// The mirror of Settings: a field added to one must be added to the other, or an edit is lost on
// the way back.
void Operation::SetSettings(const OperationSettings& s)
{
    operationType = s.kind;
    expectedProgress = s.expectedProgress;
    maxLossRatio = s.lossRatio;
    nightPeriod = s.nightfallPeriod;
    startSlot = s.timeSlot;
    turnsPerBattle = s.battleLength;
    windowSize = s.battleWindow;
    entryEdge = s.entryEdge;
    weatherTrend = s.weatherTrend;
    noMansLand = s.noMansLand;
    for (int32_t side = 0; side < 2; ++side) {
        canStartNightFight[side] = s.nightFighting[side];
        supply[side] = s.supply[side];
        vehicleRecovery[side] = s.recovery[side];
    }
}

// --- Night fights, tallies, the battle count

int32_t Operation::NightFightChoice(int32_t side)
{
    return side == 0 || side == 1 ? nightFightChoice[side] : 0;
}

void Operation::SetNightFightChoice(int32_t side, int32_t choice)
{
    if (side == 0 || side == 1)
        nightFightChoice[side] = choice;
}

bool Operation::MayAskNightFight(int32_t side)
{
    return (side == 0 || side == 1) && canStartNightFight[side];
}

void Operation::CycleValues(int32_t& first, int32_t& second)
{
    first = nightPeriod;
    second = startSlot;
}

int32_t Operation::PhaseOfBattle(int32_t number) const
{
    return CyclePhase(number, nightPeriod, startSlot);
}

void Operation::AdvanceBattleNumber()
{
    // Repeated calls for the same battle raise the turn once.
    if (battleCounted)
        return;
    battleCounted = true;
    ++turn;
}

GameSession* Operation::Session() const
{
    return host_ != nullptr ? &host_->Session() : nullptr;
}

// In two-player mode both sides get 0; otherwise only the local side does, and the other is
// settled at once: 2 if it attacks and can start a night fight, else 1. Without a session, side 0
// counts as local.
void Operation::InitNightFightChoices()
{
    const GameSession* session = Session();
    const bool twoPlayers = session != nullptr && session->playerMode == 2;
    const int32_t local = session != nullptr && session->localSide == 1 ? 1 : 0;
    for (int32_t side = 1; side >= 0; --side) {
        if (twoPlayers || side == local)
            nightFightChoice[side] = 0;
        else
            nightFightChoice[side] = side == attacker && canStartNightFight[side] ? 2 : 1;
    }
}

void Operation::AddTallies(int32_t side, const int32_t* counts, int32_t /*menFit*/)
{
    if (side != 0 && side != 1)
        return;
    // Clamped at both ends: 32760 plus 20 stays at 32767, and a negative count cannot take a tally
    // below 0.
    for (int32_t k = 0; k < 7; ++k)
        tallies[side][k] = static_cast<int16_t>(std::clamp(tallies[side][k] + counts[k], 0, kMaxTally));
}

void Operation::Tallies(int32_t side, int32_t* counts, int32_t& /*menFit*/)
{
    // Writes seven entries even for an invalid side, as zeros, so the array must have room for
    // them. The last parameter is left untouched.
    for (int32_t k = 0; k < 7; ++k)
        counts[k] = side == 0 || side == 1 ? tallies[side][k] : 0;
}

void Operation::AddKilledInAction(int32_t side, int32_t men)
{
    if (side == 0 || side == 1)
        tallies[side][7] = static_cast<int16_t>(std::clamp(tallies[side][7] + men, 0, kMaxTally));
}

int32_t Operation::KilledInAction(int32_t side)
{
    return side == 0 || side == 1 ? tallies[side][7] : 0;
}

bool Operation::SideHasBoats(int32_t side)
{
    bool found = false;
    auto check = [&](Unit& unit) {
        auto* vehicle = dynamic_cast<Vehicle*>(&unit);
        if (vehicle != nullptr && vehicle->IsBoat() && static_cast<int32_t>(SideIndexOf(unit.side)) == side)
            found = true;
    };
    // Searches both the operation's own units and those of the battle in force, since a boat may
    // be in either.
    ForEachUnitAndGroupUnit(check);
    if (auto* battle = GetCurrentParts().CurrentBattle())
        battle->ForEachUnitAndGroupUnit(check);
    return found;
}

// --- Geometry

int32_t Operation::AxisLength() const
{
    if (map == nullptr)
        return 0;
    return AttackAlongX() ? map->Width() : map->Height();
}

CellWindow Operation::BattleWindow() const
{
    CellWindow w;
    if (map == nullptr)
        return w;
    w.columns = map->Width();
    w.rows = map->Height();
    // The editor works on the whole map, not on a window of it.
    if (GetUnitServices().EditorOpen())
        return w;
    const int32_t size = AxisLength();
    int32_t centre = frontPosition;
    // Edges 1 and 2 lie at the high end of the axis, so the count from the attacker's edge is
    // turned round: on 200 cells a front at 150 is cell 50.
    if (entryEdge == 2 || entryEdge == 1)
        centre = size - frontPosition;
    // A window longer than the map shrinks to it, so the shifts below can always fit it in. With
    // 200 cells, a centre of 190 and a length of 60, the start moves from 160 back to 140.
    const int32_t length = std::min(windowSize, size);
    int32_t first = centre - length / 2;
    if (first < 0)
        first = 0;
    if (first + length > size)
        first = size - length;
    if (AttackAlongX()) {
        w.column = first;
        w.columns = length;
    } else {
        w.row = first;
        w.rows = length;
    }
    return w;
}

namespace {

// The band [from, to) counted from the attacker's edge, as cells.
CellWindow Band(int32_t edge, int32_t width, int32_t height, int32_t from, int32_t to)
{
    const bool alongX = edge == 0 || edge == 2;
    const int32_t size = alongX ? width : height;
    from = std::clamp(from, 0, size);
    to = std::clamp(to, 0, size);
    // Limits that cross give an empty band, not a negative width.
    if (to < from)
        to = from;
    int32_t first = from;
    // On 200 cells, a band from 0 to 20 starts at cell 180 for these edges.
    if (edge == 1 || edge == 2)
        first = size - to;
    CellWindow w;
    if (alongX) {
        w.column = first;
        w.columns = to - from;
        w.rows = height;
    } else {
        w.row = first;
        w.rows = to - from;
        w.columns = width;
    }
    return w;
}

void FillBand(BattleMap& map, const CellWindow& w, int32_t code)
{
    // The rectangle is passed as start and end, columns before rows, not as widths.
    map.FillSetupZoneRect(static_cast<uint8_t>(code), w.column, w.column + w.columns, w.row, w.row + w.rows);
}

}  // namespace

void Operation::SetInitialZones()
{
    if (map == nullptr)
        return;
    // No man's land in cells. For 400 that is 20; with a window of 50 on 80 cells the attacker
    // gets 0 to 20, the defender 40 to 60, and the cells between stay clear.
    const int32_t n = TruncateToInt32(static_cast<float>(noMansLand) * 0.05f);
    // Clears every cell first, so what neither band covers has code 0.
    map->FillSetupZoneRect(0, 0, map->Width(), 0, map->Height());
    // The two codes add up to 5, so taking one from 5 gives the other side's.
    const int32_t attackerCode = attacker == 0 ? 4 : 1;
    const int32_t defenderCode = 5 - attackerCode;
    const int32_t size = AxisLength();
    // From the far edges the defender's band starts at the nearer of the
    // two limits, which counted from the attacker is the farther one.
    const int32_t far = std::min(size, std::max(3 * n, windowSize));
    FillBand(*map, Band(entryEdge, map->Width(), map->Height(), 2 * n, far), defenderCode);
    FillBand(*map, Band(entryEdge, map->Width(), map->Height(), 0, n), attackerCode);
}

CellWindow Operation::SideArea(int32_t side, bool gap) const
{
    if (map == nullptr)
        return {};
    // Half the no man's land in cells, taken off each side. The factor just above a half keeps
    // truncation from losing a cell: 400 gives 10.002, so 10. A front at 100 then leaves the
    // attacker 0 to 90 and the defender 110 to the end.
    const int32_t g = gap ? TruncateToInt32(static_cast<float>(noMansLand) * 0.5001f * 0.05f) : 0;
    const int32_t size = AxisLength();
    if (side == attacker)
        return Band(entryEdge, map->Width(), map->Height(), 0, frontPosition - g);
    return Band(entryEdge, map->Width(), map->Height(), frontPosition + g, size);
}

// --- End and victory level

bool Operation::FrontAtFarEdge() const
{
    // The middle of the front's cell in map units. On 200 cells with a width of 400 the limit is
    // 4000 - 280 = 3720: a front at 186 gives 3730 and has arrived, 185 gives 3710 and has not.
    const float f = (static_cast<float>(frontPosition) + 0.5f) * 20.0f;
    const float l = static_cast<float>(AxisLength()) * 20.0f;
    return f >= l - 0.7f * static_cast<float>(noMansLand);
}

bool Operation::IsOver()
{
    // The front cannot end an operation during its first battle.
    if (turn >= 2) {
        const float f = (static_cast<float>(frontPosition) + 0.5f) * 20.0f;
        // The attacker is pushed back to its own edge. With a width of 400 the limit is 280, so a
        // front at 13, which gives 270, ends it.
        if (0.7f * static_cast<float>(noMansLand) >= f)
            return true;
        // Type 2 is judged by losses, so reaching the far edge does not end it.
        if (operationType != 2 && FrontAtFarEdge())
            return true;
    }
    return DataIsOver();
}

int32_t Operation::LossScore(int32_t side) const
{
    int32_t score = 0;
    for (int32_t k = 0; k < 7; ++k)
        score += tallies[side][k] * kLossWeights[k];
    // Three in the first tally and two in the fourth make 3 + 14 = 17.
    return score;
}

// The result is positive when side 1 does better. It is first reckoned as e from the attacker's
// view and turned round at the end if side 0 attacks. The surrender results return early and are
// already in side 1's terms.
int32_t Operation::OperationVictoryLevel()
{
    if (Battle* battle = GetCurrentParts().CurrentBattle()) {
        if (battle->surrenderState[0] == 2)
            return 4;
        if (battle->surrenderState[1] == 2)
            return -4;
    }
    const float f = (static_cast<float>(frontPosition) + 0.5f) * 20.0f;
    const float l = static_cast<float>(AxisLength()) * 20.0f;
    const float n = static_cast<float>(noMansLand);
    // Progress in percent between the two no man's land margins. With a length of 4000, a width of
    // 400 and a front at 2010, this is 100 * 1610 / 3200, about 50.
    const float p = 100.0f * (f - n) / (l - 2.0f * n);
    int32_t e = 0;
    if (0.7f * n >= f) {
        e = -4;
    } else if (operationType == 0) {
        if (FrontAtFarEdge()) {
            // Breaking through scores by speed: turn 5 of 10 gives 4, turn 6 gives 3, turn 8 gives
            // 2. The floor of 1 keeps a last turn of 0 from dividing by zero.
            const float r = static_cast<float>(turn) / static_cast<float>(std::max(lastTurn, 1));
            e = r <= 0.51f ? 4 : r <= 0.67f ? 3 : r <= 0.85f ? 2 : 1;
        } else {
            // Without a breakthrough the attacker gets 0 at best, and only above 90 percent.
            e = p <= 45.0f ? -4 : p <= 60.0f ? -3 : p <= 75.0f ? -2 : p <= 90.0f ? -1 : 0;
        }
    } else if (operationType == 1) {
        // The expected progress in percent. The first test that holds decides, so their order
        // matters: with 60 expected, 50 gives 0, 45 gives -1, 30 gives -2, 15 gives -3 and
        // anything less -4.
        const float x = static_cast<float>(expectedProgress);
        if (FrontAtFarEdge())
            e = 4;
        else if (p >= (x + 200.0f) * 0.67f)
            e = 3;
        else if (p >= (2.0f * x + 100.0f) * 0.33f)
            e = 2;
        else if (p >= x)
            e = 1;
        else if (p >= x - 10.0f)
            e = 0;
        else if (p >= 0.75f * x)
            e = -1;
        else if (p >= 0.5f * x)
            e = -2;
        else if (p >= 0.25f * x)
            e = -3;
        else
            e = -4;
    } else {
        const int32_t att = LossScore(attacker);
        const int32_t def = LossScore(1 - attacker);
        // Nothing lost on either side counts as equal losses; a defender
        // that lost nothing against any loss is an infinite ratio.
        float m = std::numeric_limits<float>::infinity();
        if (att == 0 && def == 0)
            m = 1.0f / maxLossRatio;
        else if (def != 0)
            m = (static_cast<float>(att) / static_cast<float>(def)) / maxLossRatio;
        // The attacker's loss ratio over the allowed one, lower being better. Scores of 30 against
        // 40 with 1.5 allowed give 0.75 / 1.5 = 0.5, so 2. An infinite ratio fails every test and
        // ends at -4.
        e = m <= 0.333f  ? 4
            : m <= 0.444f ? 3
            : m <= 0.625f ? 2
            : m <= 0.87f  ? 1
            : m < 1.15f   ? 0
            : m < 1.6f    ? -1
            : m < 2.25f   ? -2
            : m < 3.0f    ? -3
                          : -4;
    }
    return attacker == 1 ? e : -e;
}

// --- Ground and weather

int32_t ChooseOperationWeather(int32_t trend, int32_t r, int32_t timeOfDay, int32_t season, int32_t groundCondition)
{
    // Cumulative limits for r, by trend. For trend 1, below 20 is rain or snow, 20 to 39 fog, 40
    // to 59 cloudy, and the rest gives 0.
    static constexpr int32_t kRain[3] = {5, 20, 50};
    static constexpr int32_t kFog[3] = {25, 40, 80};
    static constexpr int32_t kCloudy[3] = {30, 60, 90};
    static constexpr int32_t kThickFogDraw[3] = {0, 5, 4};
    trend = std::clamp(trend, 0, 2);
    if (r < kRain[trend]) {
        // Trend 0 returns before the draws, so it gives no snow and uses up no random number.
        if (trend == 0)
            return 2;
        const bool snowOnGround = groundCondition >= 6 && groundCondition <= 8;
        // The draw is made in winter only; snow on the ground is enough.
        const bool winterDraw = season == 3 && RandomInt(3) == 0;
        return winterDraw || snowOnGround ? 5 : 2;
    }
    // At other times of day an r in the fog range falls through to the next test and comes out
    // cloudy.
    if (r < kFog[trend] && timeOfDay == 1) {
        if (trend == 0)
            return 3;
        // One chance in five for trend 1 and one in four for trend 2. The 0 in the table is not
        // reached, as trend 0 has returned.
        return RandomInt(kThickFogDraw[trend]) == 0 ? 4 : 3;
    }
    if (r < kCloudy[trend])
        return 1;
    return 0;
}

void Operation::UpdateGroundCondition(int32_t weather)
{
    const float period = static_cast<float>(nightPeriod);
    // The longer the night period, the smaller the chance at each call: 1.8 over a period of 6 is
    // 0.3. A period of 0 would divide by zero, so it takes the fixed second value.
    auto chance = [&](float scaled, float dayOnly) { return nightPeriod > 0 ? scaled / period : dayOnly; };
    const int32_t g = groundCondition;
    switch (weather) {
    case 0:
        // Dries conditions 2 to 4 by one step. Without a night period nothing dries, so the second
        // value is unused.
        if (nightPeriod > 0 && g >= 2 && g <= 4 && RandomFraction() < chance(0.9f, 0.0f))
            groundCondition = g - 1;
        break;
    case 2:
        // Rain raises the condition by one, but leaves 5 to 8 as they are.
        if ((g < 5 || g > 8) && RandomFraction() < chance(1.8f, 0.2f))
            groundCondition = g + 1;
        break;
    case 4:
        // Thick fog moves 1 to 2 without a draw.
        if (g == 1)
            groundCondition = 2;
        break;
    case 5:
        // Snow covers 1 to 3 as 6, then deepens to 7 and 8, at most one step a call because the
        // tests use the value from before. Conditions 4, 5 and 8 stay.
        if (g >= 1 && g <= 3) {
            if (RandomFraction() < chance(1.35f, 0.15f))
                groundCondition = 6;
        } else if (g == 6) {
            if (RandomFraction() < chance(0.4f, 0.04f))
                groundCondition = 7;
        } else if (g == 7) {
            if (RandomFraction() < chance(0.8f, 0.08f))
                groundCondition = 8;
        }
        break;
    default:
        break;
    }
}
