/*
 * Plays battle phases under a fixed random seed and turns the outcome into text and a hash that
 * tests can compare. Scenario sets up map, units and conditions and drives the battle tick by
 * tick; ScenarioServices passes most questions from the units on to the battle's own services,
 * while ScenarioAi gives simple answers about targets, ammunition and paths. A turn has to be
 * begun before it is run and finished, and finishing takes in the recorded events before it
 * deletes them. The number and event-line helpers at the top are built for speed, yet must give
 * the same characters as the slow path.
 */
#include "scenario/scenario_harness.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_effects.h"
#include "battle/battle_services.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "map/battle_map.h"
#include "text_golden.h"
#include "units/infantry/infantry.h"
#include "units/unit_list_queries.h"
#include "units/vehicle/vehicle.h"

namespace {

// Indexed by the number of decimals.
constexpr uint64_t kTens[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// The two digits of a value v stand at offset 2v: 47 is at 94 and 95.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of n written backwards ending at end, two at a time;
// the first digit.
char* UnsignedDigits(uint64_t n, char* end)
{
    // 12345 writes 45, then 23, and leaves 1 for the code below the loop. Zero skips the loop and
    // still gives one digit.
    while (n >= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs + (n % 100) * 2, 2);
        n /= 100;
    }
    if (n >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + n * 2, 2);
    } else {
        *--end = static_cast<char>('0' + n);
    }
    return end;
}

// What AppendReal gives for a float below 2^20 with 1 to 6 decimals, worked
// out in integers: the float times a power of ten rounded half to even, as
// printf rounds the exact value. A whole phase's events print hundreds of
// thousands of numbers. Written backwards ending at end, in at most 24
// characters; null for anything else. The decimals are constants, so that
// the divisions are multiplies.
template <int32_t kDecimals>
char* SmallRealDigits(float f, char* end)
{
    static_assert(kDecimals >= 1 && kDecimals <= 6);
    // Written as a negation so that NaN, for which each comparison is false, is turned away along
    // with large values and infinities.
    if (!(std::fabs(f) < 1048576.0f))
        return nullptr;
    uint32_t bits = 0;
    // Copying the bytes is the defined way to read a float's bit pattern.
    std::memcpy(&bits, &f, sizeof bits);
    const uint32_t biased = (bits >> 23) & 0xffu;
    // A normal float has a leading one bit that is not stored, added here as 0x800000. With a zero
    // exponent there is no such bit.
    const uint64_t mantissa = biased == 0 ? (bits & 0x7fffffu) : ((bits & 0x7fffffu) | 0x800000u);
    // f = mantissa / 2^shift, and shift > 3 below 2^20.
    const int32_t shift = 150 - static_cast<int32_t>(biased == 0 ? 1 : biased);
    // The mantissa is below 2^24 and the factor at most 10^6, so the product stays below 2^44 and
    // cannot overflow.
    const uint64_t scaled = mantissa * kTens[kDecimals];
    uint64_t q = 0;
    // A shift of 64 or more is undefined in C++. A value that small is far below half a unit of
    // the last decimal, so q rightly stays 0.
    if (shift < 64) {
        q = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        // A tie goes to the even neighbour: 0.125 with two decimals scales to 12.5 and gives 0.12,
        // while 0.375 scales to 37.5 and gives 0.38.
        if (rest > half || (rest == half && (q & 1) != 0))
            ++q;
    }
    // A negative number that rounds to zero reads as zero.
    const bool negative = q != 0 && (bits >> 31) != 0;
    uint64_t part = q % kTens[kDecimals];
    char* p = end;
    // Takes the decimals from the right in pairs, with a single digit left over for an odd count.
    // For 1.5 with three decimals part is 500: the pair 00 is written first, then 5. Leading zeros
    // of the fraction are kept this way.
    for (int32_t left = kDecimals; left > 0; left -= 2) {
        if (left == 1) {
            *--p = static_cast<char>('0' + part);
        } else {
            p -= 2;
            std::memcpy(p, kDigitPairs + (part % 100) * 2, 2);
            part /= 100;
        }
    }
    *--p = '.';
    p = UnsignedDigits(q / kTens[kDecimals], p);
    if (negative)
        *--p = '-';
    return p;
}

char* SmallRealDigits(float f, int32_t decimals, char* end)
{
    // Turns the count known at run time into the template's constant. A count outside 1 to 6 gives
    // null, which sends the caller to the general path.
    switch (decimals) {
    case 1:
        return SmallRealDigits<1>(f, end);
    case 2:
        return SmallRealDigits<2>(f, end);
    case 3:
        return SmallRealDigits<3>(f, end);
    case 4:
        return SmallRealDigits<4>(f, end);
    case 5:
        return SmallRealDigits<5>(f, end);
    case 6:
        return SmallRealDigits<6>(f, end);
    default:
        return nullptr;
    }
}

bool AppendSmallReal(std::string& text, float f, int32_t decimals)
{
    // The digits need at most 24 characters. They carry no terminating zero; the length comes from
    // the two pointers.
    char digits[32];
    char* const end = digits + sizeof digits;
    const char* p = SmallRealDigits(f, decimals, end);
    if (p == nullptr)
        return false;
    text.append(p, static_cast<size_t>(end - p));
    return true;
}

}  // namespace

// to_chars gives printf's "%.*f" without the locale and parsing.
void AppendReal(std::string& text, float f, int32_t decimals)
{
    if (AppendSmallReal(text, f, decimals))
        return;
    char digits[64];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(f), std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        // Reached when the digits do not fit the array; snprintf then cuts the text to 63
        // characters.
        std::snprintf(digits, sizeof digits, "%.*f", decimals, static_cast<double>(f));
        text += digits;
        return;
    }
    // A negative zero reads as zero.
    if (std::string_view(digits, static_cast<size_t>(end - digits)).find_first_not_of("-0.") ==
        std::string_view::npos) {
        // The text holds nothing but zeros, a point and perhaps a minus sign, as for -0.001 with
        // two decimals. Formatting a plain 0.0 drops the sign and keeps the number of decimals.
        const auto zero = std::to_chars(digits, digits + sizeof digits, 0.0, std::chars_format::fixed, decimals);
        text.append(digits, zero.ptr);
        return;
    }
    text.append(digits, end);
}

namespace {

std::string Real(float f, int32_t decimals)
{
    std::string text;
    AppendReal(text, f, decimals);
    return text;
}

// FNV-1a: each byte is XORed in before the multiplication. The hash so far is passed in, so
// hashing lines one after another gives the same result as hashing them joined together.
uint64_t Fnv(uint64_t hash, std::string_view text)
{
    constexpr uint64_t kPrime = 1099511628211ull;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    // Four bytes a round save loop overhead; the result is that of the single steps below.
    for (; end - p >= 4; p += 4) {
        hash = (hash ^ p[0]) * kPrime;
        hash = (hash ^ p[1]) * kPrime;
        hash = (hash ^ p[2]) * kPrime;
        hash = (hash ^ p[3]) * kPrime;
    }
    for (; p < end; ++p)
        hash = (hash ^ *p) * kPrime;
    return hash;
}

// The line of one event that the hash reads, built in place: a phase records
// hundreds of thousands of events. Numbers are written backwards into a
// scratch of their own and moved whole, as a fixed block.
class EventLine {
public:
    // Starts a new line in the same buffer. The calls that add text do not check for room, so one
    // line has to stay within text_.
    void Clear() { size_ = 0; }
    void Char(char c) { text_[size_++] = c; }
    void Int(int64_t n)
    {
        // The sign is removed in unsigned arithmetic, because negating the smallest 64-bit value
        // as a signed number would overflow.
        char* p = UnsignedDigits(n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n), scratchEnd());
        if (n < 0)
            *--p = '-';
        Move(p);
    }
    template <int32_t kDecimals>
    void Real(float f)
    {
        // Null means the value is outside the fast range, so its text is built by AppendReal and
        // copied at its exact length.
        if (const char* p = SmallRealDigits<kDecimals>(f, scratchEnd())) {
            Move(p);
            return;
        }
        std::string text;
        AppendReal(text, f, kDecimals);
        std::memcpy(text_ + size_, text.data(), text.size());
        size_ += text.size();
    }
    // Points into the line's own buffer, so it must be used before the next Clear.
    std::string_view View() const { return {text_, size_}; }

private:
    // Numbers written here take at most kBlock characters (a 64-bit int
    // with its sign, a small real with six decimals).
    static constexpr size_t kBlock = 24;
    // The middle of the scratch: a number is written in the 24 characters before it, and the 24
    // after it give the block copy room to read on.
    char* scratchEnd() { return scratch_ + kBlock; }
    void Move(const char* from)
    {
        // The block read from the number's first character stays inside the
        // scratch; what lies past the number is overwritten or never read.
        std::memcpy(text_ + size_, from, kBlock);
        // A number such as 17 starts at offset 22; the copy reads offsets 22 to 45, but the line
        // grows by two characters.
        size_ += static_cast<size_t>(scratchEnd() - from);
    }

    // Two ints, a label and four numbers, the longest a float gives with
    // five decimals (48 characters), and a block to spare.
    char text_[320];
    size_t size_ = 0;
    // Zeroed because the block copy also reads bytes that no number has written.
    char scratch_[2 * kBlock] = {};
};

// The units' places in the list, the first place of a unit listed twice: the
// event lines name a unit each.
class UnitPlaces {
public:
    // An open-addressing hash table, so that naming a unit needs no walk through the list for each
    // event. It holds the places as they are now, so it must be rebuilt once the list changes.
    explicit UnitPlaces(const HandleList& units)
    {
        size_t capacity = 16;
        // The table stays at most half full, so a search always meets an empty slot and ends. For
        // 20 units the size goes from 16 through 32 to 64.
        while (capacity < 2 * static_cast<size_t>(units.Count()))
            capacity *= 2;
        slots_.assign(capacity, Slot{});
        // The capacity is a power of two, so this mask replaces a remainder.
        mask_ = capacity - 1;
        for (int32_t i = 0; i < units.Count(); ++i) {
            const Unit* unit = units.GetAs<Unit>(i);
            size_t at = Home(unit);
            // Stops at an empty slot or at the same unit. In the second case the place already
            // stored is kept, which is how the first of two listings wins.
            while (slots_[at].place >= 0 && slots_[at].unit != unit)
                at = (at + 1) & mask_;
            if (slots_[at].place < 0)
                slots_[at] = {unit, i};
        }
    }
    // -1 for a unit not in the list.
    int32_t Of(const Unit* unit) const
    {
        for (size_t at = Home(unit);; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            // An empty slot holds place -1, so the same return serves both a unit found and one
            // not in the list.
            if (slot.place < 0 || slot.unit == unit)
                return slot.place;
        }
    }

private:
    struct Slot {
        const Unit* unit = nullptr;
        int32_t place = -1;
    };
    size_t Home(const Unit* unit) const
    {
        // The lowest address bits tell little apart because of alignment, so they are dropped
        // before the multiplication spreads the rest and its upper bits are taken. Addresses may
        // differ from run to run, but they affect just the slot, never the place returned.
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(unit) >> 4) * 0x9e3779b97f4a7c15ull >> 40) & mask_;
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// The unit an event names, if any.
const Unit* EventUnit(const BattleEvent& e)
{
    switch (e.kind) {
    case kBattleEventUnitState:
        return e.state.unit;
    case kBattleEventShot:
        return e.shot.shooter;
    case kBattleEventSound:
        return e.sound.soundUnit;
    case kBattleEventVehicleHit:
        return e.vehicleHit.hitUnit;
    default:
        return nullptr;
    }
}

// The event's hashed line: kind, tick, place, unit and, for a unit state,
// its heading and speed.
void WriteEventLine(EventLine& line, const BattleEvent& e, const UnitPlaces& places)
{
    // A shot in tick 12 at (3, 4.5) by the third unit gives its kind number, then 12 3.000 4.500
    // u2. Changing a field, its order or its decimals changes the event hashes.
    line.Clear();
    line.Int(static_cast<int>(e.kind));
    line.Char(' ');
    line.Int(e.tick);
    line.Char(' ');
    line.Real<3>(e.x);
    line.Char(' ');
    line.Real<3>(e.y);
    line.Char(' ');
    // A dash stands for no unit, and u? for a unit that is not in the list, so the two cases hash
    // differently.
    if (const Unit* unit = EventUnit(e); unit == nullptr) {
        line.Char('-');
    } else if (const int32_t index = places.Of(unit); index >= 0) {
        line.Char('u');
        line.Int(index);
    } else {
        line.Char('u');
        line.Char('?');
    }
    if (e.kind == kBattleEventUnitState) {
        line.Char(' ');
        line.Real<3>(e.state.heading);
        line.Char(' ');
        line.Real<5>(e.state.speed);
    }
    line.Char('\n');
}

const char* EventKindName(int32_t kind)
{
    // The order has to follow the numbers of the event kinds, since the kind is the index.
    static const char* const kNames[kBattleEventKinds] = {"state",   "shot",     "sound",       "fire",  "feature",
                                                          "smoke+",  "smoke-",   "object+",     "object-",
                                                          "reveal",  "damage",   "vehicle-hit", "smoke~"};
    return kind >= 0 && kind < kBattleEventKinds ? kNames[kind] : "?";
}

}  // namespace

// --- Services

namespace {

Battle* NewScenarioBattle()
{
    auto* battle = new Battle;
    battle->Clear();
    return battle;
}

}  // namespace

// The battle has to be built before the other members, because the parts and the unit list are
// taken from it.
ScenarioServices::ScenarioServices()
    : battle_(NewScenarioBattle()),
      answers_(std::make_unique<BattleUnitServices>()),
      parts_(battle_.get(), GetCurrentParts().CurrentOperation()),
      units(battle_->units)
{
    battle = true;
}

ScenarioServices::~ScenarioServices()
{
    // The units go with the battle, while the services still answer them.
    battle_.reset();
}

bool ScenarioServices::IsMinefieldAt(float px, float py, bool antiTank)
{
    // The left and bottom edges belong to a field and the right and top edges do not, so a point
    // on the border of two adjoining fields lies in one of them.
    for (const Minefield& m : minefields)
        if (m.antiTank == antiTank && px >= m.left && px < m.right && py >= m.bottom && py < m.top)
            return true;
    return false;
}

// From here to UpdateCommandLinks, calls go unchanged to the battle's own services, so the units
// under test get the answers a real battle would give.
UnitRoster* ScenarioServices::CurrentRoster() { return answers_->CurrentRoster(); }
UnitRoster* ScenarioServices::BattleRoster() { return answers_->BattleRoster(); }
void ScenarioServices::HideBattle(bool hidden) { answers_->HideBattle(hidden); }
int32_t ScenarioServices::CurrentTick() { return answers_->CurrentTick(); }
void ScenarioServices::SetCurrentTick(int32_t t) { answers_->SetCurrentTick(t); }
bool ScenarioServices::InActionPhase() { return answers_->InActionPhase(); }
bool ScenarioServices::ActionPhaseRunning() { return answers_->ActionPhaseRunning(); }
BattleEvent* ScenarioServices::NewBattleEvent(int32_t tickOffset) { return answers_->NewBattleEvent(tickOffset); }

ScheduledEffect* ScenarioServices::ScheduleEffect(Unit* source, Unit* targetUnit, int32_t delay, SideByte side,
                                                  bool smokeStart)
{
    return answers_->ScheduleEffect(source, targetUnit, delay, side, smokeStart);
}

void ScenarioServices::AddPendingUnit(Unit* unit) { answers_->AddPendingUnit(unit); }
void ScenarioServices::ApplyBlast(int32_t strength, float bx, float by) { answers_->ApplyBlast(strength, bx, by); }
void ScenarioServices::SetHitOutcome(int32_t index, bool value) { answers_->SetHitOutcome(index, value); }
void ScenarioServices::AddImpactScatter(BattleEvent* shotEvent, bool large)
{
    answers_->AddImpactScatter(shotEvent, large);
}
void ScenarioServices::RecordEvent(const MapEvent& event) { answers_->RecordEvent(event); }
void ScenarioServices::FeatureCollapsed(const MapFeature& feature, bool hitUnits)
{
    answers_->FeatureCollapsed(feature, hitUnits);
}
void ScenarioServices::RetreatFromFeature(const MapFeature& feature) { answers_->RetreatFromFeature(feature); }
void ScenarioServices::AddParticleCloud(float px, float py, bool large, int32_t start)
{
    answers_->AddParticleCloud(px, py, large, start);
}
void ScenarioServices::CountShot(SideIndex side) { answers_->CountShot(side); }
int32_t ScenarioServices::SideShotCounter(SideIndex side) { return answers_->SideShotCounter(side); }
void ScenarioServices::AddActivity(SideIndex side) { answers_->AddActivity(side); }
int32_t ScenarioServices::ReplayClock() { return answers_->ReplayClock(); }
void ScenarioServices::UpdateCommandLinks() { answers_->UpdateCommandLinks(); }

// --- Opponent stand-in

void ScenarioServices::AskMainGunQuestion(Unit& vehicle)
{
    // The question is queued and answered before the next tick is computed, so the vehicle does
    // not get its answer within the same call.
    if (mainGunAnswer)
        mainGunQuestions.push_back(&vehicle);
}

void ScenarioServices::AnswerMainGunQuestions()
{
    // The queue holds plain pointers, so a unit must not be deleted while its question waits. One
    // that has gone out of play gets no answer.
    for (Unit* unit : mainGunQuestions)
        if (auto* v = dynamic_cast<Vehicle*>(unit); v != nullptr && v->inPlay)
            v->SetMainGunFlag(true);
    mainGunQuestions.clear();
}

bool ScenarioAi::AcquireTarget(Unit& unit, int32_t mode)
{
    (void)mode;
    // A unit that already has a target or fires at an area keeps it; false means that no new
    // target was set.
    if (!acquireTargets || unit.target != nullptr || unit.areaFire)
        return false;
    UnitServices& services = GetUnitServices();
    HandleList* list = services.CurrentUnitList();
    if (list == nullptr)
        return false;
    Unit* best = nullptr;
    float bestDistance = 0.0f;
    // Nothing in the walk changes the list: its units are looked up once.
    for (Unit* other : services.UnitsIndex().Units(*list)) {
        // Candidates are units in play on another side that have been spotted.
        if (other == nullptr || other == &unit || !other->inPlay || other->side == unit.side || other->spotLevel <= 0)
            continue;
        // The distance over the ground alone is never more than the true one
        // (float sums and the root keep the order), so a unit no nearer by
        // it cannot be nearer at all: its heights are not looked up.
        if (best != nullptr) {
            // With the best so far at 300, a unit 320 away over the ground is passed over here. An
            // equal distance is passed over too, which agrees with the strict comparison further
            // down.
            const float dx = other->x - unit.x;
            const float dy = other->y - unit.y;
            if (!(std::sqrt(dx * dx + dy * dy) < bestDistance))
                continue;
        }
        const float d = unit.DistanceToUnit(other);
        if (!unit.IsInWeaponRange(d, false, 1.0f))
            continue;
        // A strict comparison, so of two units equally far away the one earlier in the list stays
        // the choice.
        if (best == nullptr || d < bestDistance) {
            best = other;
            bestDistance = d;
        }
    }
    if (best == nullptr)
        return false;
    // The root's target setting is not there yet; the classes' own part of
    // it is.
    unit.target = best;
    unit.SetTarget(best, best->x, best->y, false, false);
    return true;
}

void ScenarioAi::FireDecision(Unit& unit, Unit* candidate, bool flag)
{
    (void)flag;
    if (candidate == nullptr)
        return;
    // On equal scores the earlier candidate stays. The best score and unit are kept in the object
    // from one call to the next, so candidates are rated against all those before them.
    if (const float score = Score(unit, *candidate); score > bestScore) {
        bestScore = score;
        bestUnit = candidate;
    }
}

bool ScenarioAi::MayTakeCandidate(Unit& unit, Unit& candidate, bool flag)
{
    (void)flag;
    // Compares without recording anything; FireDecision is what stores a new best.
    return Score(unit, candidate) > bestScore;
}

float ScenarioAi::Score(Unit& unit, Unit& candidate)
{
    if (!rateCandidates)
        return kNoScore;
    const float estimate = FireEffectEstimate(unit, &candidate, kAmmoHe, 0, 0, 0, 0, 0);
    // Turns away zero, negative numbers and NaN alike.
    if (!(estimate > 0.0f))
        return kNoScore;
    // The added one avoids a division by zero at distance 0. An estimate of 10 at distance 4
    // scores 2.
    return estimate / (1.0f + unit.DistanceToUnit(&candidate));
}

void ScenarioAi::ChooseAmmoForTarget(Unit& unit)
{
    if (unit.target == nullptr || !unit.HasWeapon(0))
        return;
    // Naming the class calls the root's version even where the unit's own class overrides it.
    const int32_t kind = unit.Unit::ChooseAmmunition(unit.target, false);
    // Without a suitable kind, the ammunition chosen before stays in place.
    if (kind != kAmmoNone)
        unit.ammunitionKind = kind;
}

float ScenarioAi::FireEffectEstimate(Unit& unit, Unit* target, int32_t ammoKind, int32_t approach, int32_t exposure,
                                     int32_t morale, int32_t shooterView, int32_t targetView)
{
    (void)ammoKind, (void)approach, (void)exposure, (void)morale, (void)shooterView, (void)targetView;
    // An entry for this exact pair comes first, then the function by side, then the default. The
    // other arguments have no influence on the answer.
    for (const Estimate& e : estimates)
        if (e.shooter == &unit && e.target == target)
            return e.value;
    return estimateBySide != nullptr ? estimateBySide(unit, target) : defaultEstimate;
}

bool ScenarioAi::PathSearch(Unit& unit, float fromX, float fromY, float toX, float toY, UnitPath& path)
{
    (void)unit;
    // Counted before the early return, so failed searches count as well.
    ++pathSearches;
    if (pathLegs <= 0)
        return false;
    path.count = pathLegs < kUnitPathPoints ? pathLegs : kUnitPathPoints;
    for (int32_t i = 0; i < path.count; ++i) {
        // The points divide the straight line evenly. With four legs from 0 to 100 they lie at 25,
        // 50, 75 and 100: the start is left out and the last point is the goal.
        const float share = static_cast<float>(i + 1) / static_cast<float>(path.count);
        path.x[i] = fromX + (toX - fromX) * share;
        path.y[i] = fromY + (toY - fromY) * share;
    }
    return true;
}

void ScenarioAi::StoreWaypoints(Unit& unit, const UnitPath& path, int32_t moveKind)
{
    unit.ReplaceFirstWaypointWithPath(path, moveKind);
}

// --- Scenario

Scenario::Scenario(uint32_t seed)
{
    SetRandomSeed(seed);
    // Draws reports the random steps since this moment, so the counter's earlier value does not
    // matter.
    drawsAtStart_ = RandomStepCount();
    // The standard starting value of the 64-bit FNV hash.
    eventHash_ = 14695981039346656037ull;
}

Scenario::~Scenario() = default;

BattleMap& Scenario::UseMap(PaintBuilder& builder)
{
    Battle& battle = CurrentBattle();
    // The old map is deleted here, so references returned by an earlier call are no longer valid.
    DeleteAndNull(battle.map);
    // release hands the map from the smart pointer to the battle's plain one, which the next
    // UseMap deletes.
    battle.map = LoadMap(builder.Take()).release();
    // The services keep a pointer of their own, which would go on pointing to the deleted map
    // without this line.
    services.map = battle.map;
    return *battle.map;
}

BattleMap* Scenario::Map() { return CurrentBattle().map; }

BattleEventList& Scenario::Events() { return CurrentBattle().events; }

int32_t Scenario::Tick() { return CurrentBattle().tick; }

Vehicle* Scenario::AddVehicle(int32_t type, int32_t force, float px, float py, float heading, int32_t experience)
{
    auto* v = new Vehicle;
    v->InitFromType(type, force, experience, px, py, heading);
    Add(v);
    return v;
}

Infantry* Scenario::AddInfantry(int32_t type, int32_t force, float px, float py, float heading, int32_t experience)
{
    auto* unit = new Infantry;
    unit->InitFromType(type, force, experience, px, py, heading);
    Add(unit);
    return unit;
}

Unit* Scenario::Add(Unit* unit)
{
    // The place in the list becomes the unit's label, such as u0 for the first, so the order of
    // adding units shapes both the log and the event hash.
    services.units.Append(unit);
    return unit;
}

int32_t Scenario::IndexOf(const Unit* unit) const { return services.units.IndexOf(unit); }

void Scenario::SetPath(Unit& unit, const std::vector<std::pair<float, float>>& points, int32_t moveKind)
{
    BattleMap* map = GetUnitServices().CurrentMap();
    unit.waypointCount = 0;
    for (const auto& [px, py] : points) {
        // Points beyond the unit's limit are dropped, and the path ends at the last one that fits.
        if (unit.waypointCount >= kMaxWaypoints)
            break;
        Waypoint& w = unit.waypoints[unit.waypointCount++];
        // Clears what an earlier path left in the fields that are not set below.
        w = Waypoint{};
        w.x = px;
        w.y = py;
        w.groundHeight = map != nullptr ? map->GroundHeightAt(px, py) : 0.0f;
        w.moveKind = moveKind;
    }
}

void Scenario::BeginTurn()
{
    // The battle's own code reads the conditions the test set for the units.
    Battle& battle = CurrentBattle();
    // Copied anew each turn, so a condition changed in the services during a turn reaches these
    // battle fields at the next BeginTurn.
    battle.date = services.date;
    battle.season = services.season;
    battle.timeOfDay = services.light;
    battle.groundCondition = services.ground;
    battle.attacker = services.attacker;
    battle.setupPhase = false;
    battle.PrepareActionPhase();
    battle.BeginActionPhase(false);
}

void Scenario::RunTicks(int32_t count)
{
    Battle& battle = CurrentBattle();
    // Stops at the count asked for, at the end of the action or past the last tick, whichever
    // comes first.
    for (int32_t n = 0; n < count && battle.actionRunning && battle.tick <= kScenarioLastTick; ++n) {
        // Read before the tick is computed, so a sample carries the number its tick began with. A
        // sampleEvery of 10 samples ticks 0, 10, 20 and so on.
        const int32_t tick = battle.tick;
        services.AnswerMainGunQuestions();
        battle.ComputePhaseTick();
        if (sampleEvery > 0 && tick % sampleEvery == 0)
            Sample(tick);
    }
}

void Scenario::FinishTurn()
{
    Battle& battle = CurrentBattle();
    // A test may have run some ticks already, so this plays the rest up to and including the last
    // one.
    if (battle.tick <= kScenarioLastTick)
        RunTicks(kScenarioLastTick + 1 - battle.tick);
    battle.FinishActionPhase();
    if (describeEvents)
        DescribeEvents(battle.events, eventsText_, stateCounts_, eventHash_);
    else {
        // The callback is told when hashing starts and ends, so a caller can treat that time
        // separately.
        if (hashingEvents)
            hashingEvents(true);
        HashEvents(battle.events, eventHash_);
        if (hashingEvents)
            hashingEvents(false);
    }
    // The events have been taken into the text or hash by now. Playback still needs them, so they
    // are deleted after it.
    battle.playback.Rewind();
    battle.PlayToEnd();
    battle.DeleteEvents();
    ++battle.turn;
}

void Scenario::RunTurn()
{
    BeginTurn();
    FinishTurn();
}

uint64_t Scenario::Draws() const { return RandomStepCount() - drawsAtStart_; }

std::string Scenario::Label(const Unit* unit) const
{
    if (unit == nullptr)
        return "-";
    const int32_t index = IndexOf(unit);
    return index >= 0 ? std::string("u").append(std::to_string(index)) : "u?";
}

void Scenario::Sample(int32_t tick)
{
    HandleList& units = services.units;
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* unit = units.GetAs<Unit>(i);
        samples_ << tick << " " << Label(unit) << " ";
        if (const auto* v = dynamic_cast<const Vehicle*>(unit))
            samples_ << VehicleSampleText(*v);
        else
            samples_ << "at " << Real(unit->x, 2) << " " << Real(unit->y, 2) << " h " << Real(unit->heading, 2)
                     << " v " << Real(unit->speed, 4) << " path " << unit->waypointCount
                     << (unit->inPlay ? "" : " out");
        // Lets a test add its own fields at the end of the unit's line.
        if (describe)
            describe(samples_, *unit);
        samples_ << "\n";
    }
}

std::string VehicleSampleText(const Vehicle& v)
{
    std::ostringstream out;
    out << "at " << Real(v.x, 2) << " " << Real(v.y, 2) << " h " << Real(v.heading, 2) << " v " << Real(v.speed, 4)
        << " t " << Real(v.turnRate, 3) << " turret " << Real(v.turretBearing, 2) << " state " << v.moveFireState
        << " path " << v.waypointCount;
    if (v.bogged)
        out << " bogged";
    if (v.immobilised)
        out << " immobilised";
    if (!v.inPlay)
        out << " out";
    return out.str();
}

void Scenario::DescribeEvents(const BattleEventList& events, std::string& text, std::vector<int32_t>& stateCounts,
                              uint64_t& hash) const
{
    std::ostringstream out;
    // One counter per unit, and a last one for state events whose unit is not in the list.
    stateCounts.resize(static_cast<size_t>(services.units.Count()) + 1, 0);
    const UnitPlaces places(services.units);
    EventLine line;
    for (int32_t i = 0; i < events.Count(); ++i) {
        const BattleEvent& e = *events.At(i);
        WriteEventLine(line, e, places);
        // Hashed before the condensing below, so state events left out of the text still count in
        // the hash.
        hash = Fnv(hash, line.View());

        if (e.kind == kBattleEventUnitState && condenseStateEvents) {
            const int32_t index = places.Of(e.state.unit);
            ++stateCounts[index >= 0 ? static_cast<size_t>(index) : stateCounts.size() - 1];
            continue;
        }
        out << e.tick << " " << EventKindName(e.kind);
        switch (e.kind) {
        case kBattleEventUnitState:
            out << " " << Label(e.state.unit) << " presence " << e.state.presence;
            break;
        case kBattleEventShot:
            out << " " << Label(e.shot.shooter) << " > " << Label(e.shot.target) << " to " << Real(e.shot.endX, 1)
                << " " << Real(e.shot.endY, 1) << " flight " << e.shot.flightTicks << " type " << e.shot.effectType;
            break;
        case kBattleEventSound:
            out << " " << Label(e.sound.soundUnit) << " number " << e.sound.soundNumber << " kind "
                << e.sound.soundKind << (e.sound.looping ? " loop" : "") << " audible " << e.sound.audible[0]
                << e.sound.audible[1];
            break;
        case kBattleEventVehicleHit:
            out << " " << Label(e.vehicleHit.hitUnit) << " location " << e.vehicleHit.hitKind << " facing "
                << e.vehicleHit.hitFacing << " crew " << e.vehicleHit.hitCrew << " bytes ";
            for (int32_t b = 1; b <= 7; ++b)
                out << static_cast<int>(e.vehicleHit.outcome[b]);
            break;
        default:
            break;
        }
        out << " at " << Real(e.x, 1) << " " << Real(e.y, 1) << "\n";
    }
    text += out.str();
}

void Scenario::HashEvents(const BattleEventList& events, uint64_t& hash) const
{
    // Uses the same lines as DescribeEvents and so gives the same hash, without the cost of
    // building text.
    const UnitPlaces places(services.units);
    EventLine line;
    for (int32_t i = 0; i < events.Count(); ++i) {
        WriteEventLine(line, *events.At(i), places);
        hash = Fnv(hash, line.View());
    }
}

std::string Scenario::EventsText()
{
    // Works on copies, so asking twice adds nothing twice. The stored parts cover finished turns,
    // whose events are deleted; the current list is added to them.
    std::string text = eventsText_;
    std::vector<int32_t> stateCounts = stateCounts_;
    uint64_t hash = eventHash_;
    DescribeEvents(Events(), text, stateCounts, hash);
    if (condenseStateEvents) {
        text += "state events";
        // Leaves out the last counter, the one for units not in the list.
        for (size_t i = 0; i + 1 < stateCounts.size(); ++i)
            text += " u" + std::to_string(i) + ":" + std::to_string(stateCounts[i]);
        text += "\n";
    }
    return text;
}

std::string Scenario::Log() { return samples_.str() + "events\n" + EventsText(); }

uint64_t Scenario::EventHash()
{
    // A copy again, so the stored hash moves on in FinishTurn alone.
    uint64_t hash = eventHash_;
    HashEvents(Events(), hash);
    return hash;
}

// --- Environment

ScenarioEnvironment::ScenarioEnvironment()
{
    loaded_ = LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
    ResetUnitGlobals();
}

ScenarioEnvironment::~ScenarioEnvironment()
{
    // The unit globals are reset before the database goes, the reverse of the order in the
    // constructor.
    ResetUnitGlobals();
    FreeGameDatabase();
}

void ExpectSameEventsTwice(const std::function<uint64_t(uint64_t* draws)>& run, const std::string& golden)
{
    uint64_t draws1 = 0;
    uint64_t draws2 = 0;
    // The second run must repeat the first in events and in random draws, which shows up state
    // that leaks from one run into the next.
    const uint64_t first = run(&draws1);
    const uint64_t second = run(&draws2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(draws1, draws2);
    char text[64];
    // Sixteen hexadecimal digits with leading zeros, so the stored text has the same length for
    // each hash.
    std::snprintf(text, sizeof text, "%016llx\n", static_cast<unsigned long long>(first));
    ExpectMatchesTextGolden("units", golden, text);
}

void ExpectAreaEffectsPassOverOnlyUnreached(uint32_t seed, const std::function<void(Scenario&)>& play, uint64_t least)
{
    // Plays the same seed with the checking off or on. The global switch and its counters are
    // saved first, start from zero, are read after the play and are then put back, so neither run
    // affects the other or later tests.
    const auto run = [&](bool checked) {
        const AreaExposureCheck saved = gAreaExposureCheck;
        gAreaExposureCheck = AreaExposureCheck{checked, 0, 0};
        Scenario scenario(seed);
        play(scenario);
        const AreaExposureCheck counted = gAreaExposureCheck;
        gAreaExposureCheck = saved;
        return std::make_pair(scenario.Log() + "draws " + std::to_string(scenario.Draws()), counted);
    };
    const auto [passingOver, counted] = run(false);
    const auto [tracingAll, checked] = run(true);
    // Requires that enough cases were passed over; otherwise the comparisons below could hold
    // without testing anything.
    EXPECT_GT(counted.passedOver, least);
    EXPECT_EQ(checked.passedOver, counted.passedOver);
    EXPECT_EQ(checked.mismatches, 0u);
    // Equal logs and draw counts show that passing over those cases leaves the play unchanged.
    EXPECT_EQ(passingOver, tracingAll);
}
