/*
 * Runs a supporting aircraft as a state machine that Behave advances tick by tick. Tick 0 settles
 * the state for the turn and tick 1 draws an arrival tick. On arrival PlanAttackRun takes an aim
 * point from ChooseTargetPoint and places the aircraft on a straight course towards it, and Attack
 * then fires at fixed offsets from the arrival. ResolveHit works against this from outside: the
 * damage it adds can turn the aircraft away, remove it, or keep it from returning next turn.
 */
#include "units/aircraft.h"

#include <algorithm>
#include <cmath>

#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "render/renderer.h"
#include "units/battle_records.h"
#include "units/database_records.h"
#include "units/force_codes.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr float kParkedX = -7000.0f;
constexpr float kCruisingSpeed = 2.8f;
constexpr int32_t kDisplayName = 400;
constexpr int32_t kNotArriving = 99999;
constexpr int32_t kFlyoverSound = 800;
constexpr int32_t kFlyoverSoundKind = 24;
// The run starts this far behind the target point: 400 ticks at cruising
// speed, and the 265 ticks of the dive's lead.
constexpr float kRunLength = 400.0f * kCruisingSpeed + 743.0f;
constexpr int32_t kLeadTicks = 265;
// The run is 1863 units long, about 665 ticks at cruising speed. Bombs and rockets released at 505
// with a delay of 160 ticks therefore strike as the aircraft reaches its aim point. Changing the
// speed, the run length or a delay upsets this match.
constexpr int32_t kFirstAttack = 505;
constexpr int32_t kSecondAttack = 585;
constexpr int32_t kLeaveAfter = 880;
constexpr int32_t kDiveTicks = 265;
constexpr int32_t kBreakOffDamage = 400;
constexpr int32_t kShotDownDamage = 1200;
// Tested only at the start of a turn. It lies below kBreakOffDamage, so an aircraft driven off by
// damage does not come back.
constexpr int32_t kRetireDamage = 250;

struct AttackKindRow {
    int32_t releases;
    int32_t fireKind;
    int32_t weapon;
    int32_t delayTicks;  // to impact
    int32_t approachSound;
};

constexpr int32_t kAttackKinds = 4;
// Indexed by AircraftAttackKind, so the rows must stay in the order of that enum.
constexpr AttackKindRow kAttackRows[] = {
    // releases, fire kind, weapon, delay, approach sound
    {2, 2, 103, 160, 803},  // 0 bombs
    {4, 1, 104, 160, 804},  // 1 rockets
    {1, 3, 105, 18, 802},   // 2 cannon
    {1, 0, 107, 18, 801},   // 3 machine guns
};
static_assert(std::size(kAttackRows) == kAttackKinds);

// Null for a kind outside the table, which includes kAttackNotChosen (4).
const AttackKindRow* AttackRow(int32_t kind)
{
    return kind >= 0 && kind < kAttackKinds ? &kAttackRows[kind] : nullptr;
}

// The silhouette's outline in the aircraft's frame, +y forward.
constexpr float kFuselage[3][2] = {{-0.8f, 2.0f}, {0.8f, 2.0f}, {0.0f, -8.0f}};
// The corners run clockwise with +x to the right, as the fuselage's do.
constexpr float kQuads[4][4][2] = {
    {{-6.3f, -0.2f}, {0.0f, 0.0f}, {0.0f, -2.4f}, {-6.1f, -1.6f}},   // left wing
    {{0.0f, 0.0f}, {6.3f, -0.2f}, {6.1f, -1.6f}, {0.0f, -2.4f}},     // right wing
    {{-2.2f, -6.8f}, {0.0f, -6.5f}, {0.0f, -7.5f}, {-2.2f, -7.5f}},  // left tailplane
    {{0.0f, -6.5f}, {2.2f, -6.8f}, {2.2f, -7.5f}, {0.0f, -7.5f}},    // right tailplane
};

bool IsOffMap(UnitServices& context, float px, float py)
{
    BattleMap* map = context.CurrentMap();
    // Without a map every point counts as outside, so a run can still end.
    if (map == nullptr)
        return true;
    return px < 0.0f || py < 0.0f || px >= map->SizeX() || py >= map->SizeY();
}

}  // namespace

Aircraft::Aircraft()
{
    kind = kUnitKindAircraft;
    Set(0.0f, 0.0f, 0.0f, 20.0f, 20.0f, 5.0f);
}

void Aircraft::Init(int32_t nationality, int32_t newExperience)
{
    PlaceUnit(-500.0f, -500.0f, 0.0f, FirstForceOfNationality(nationality), newExperience);
    ordnanceLoads = 2;
    // A draw of 0 to 4 gives 2 to 6, and one more for the US.
    passesAllowed = static_cast<uint8_t>(RandomInt(5) + 2);
    if (nationality == kNationalityUs)
        ++passesAllowed;
}

void Aircraft::Write(FileStream& stream)
{
    Unit::Write(stream);
    // Read passes over these two longs with Skip(8). The fields after them must keep the same
    // order and width in both methods.
    stream.WriteLong(0);
    stream.WriteLong(0);
    stream.WriteByte(static_cast<uint8_t>(state));
    stream.WriteByte(static_cast<uint8_t>(passesFlown));
    stream.WriteByte(passesAllowed);
    stream.WriteByte(static_cast<uint8_t>(ordnanceLoads));
    stream.WriteByte(static_cast<uint8_t>(attackKind));
    stream.WriteLong(damage);
}

void Aircraft::Read(FileStream& stream)
{
    Unit::Read(stream);
    if (stream.Failed())
        return;
    stream.Skip(8);
    state = static_cast<int8_t>(stream.ReadByte());
    // The signed cast matters: the count starts at -1, which is stored as byte 255.
    passesFlown = static_cast<int8_t>(stream.ReadByte());
    passesAllowed = stream.ReadByte();
    ordnanceLoads = static_cast<int8_t>(stream.ReadByte());
    attackKind = static_cast<int8_t>(stream.ReadByte());
    damage = stream.ReadLong();
    // kAttackNotChosen is accepted because an aircraft holds it until it first looks for a target.
    if (state < kAircraftWaiting || state > kAircraftGone || attackKind < kAttackBombs ||
        attackKind > kAttackNotChosen)
        stream.Fail();
}

// Only the low byte is replaced: an aim time of 0x0123 in state 3 becomes 0x0103.
// ApplyRecordedState reads the same byte back, so the two must change together.
BattleEvent* Aircraft::RecordState()
{
    BattleEvent* event = Unit::RecordState();
    // An aircraft has no use for its aim time: the field carries the state.
    if (event != nullptr)
        event->state.aimTime = static_cast<int16_t>((event->state.aimTime & ~0xFF) | (state & 0xFF));
    return event;
}

void Aircraft::ApplyRecordedState(const BattleEvent& event)
{
    Unit::ApplyRecordedState(event);
    state = static_cast<int8_t>(event.state.aimTime & 0xFF);
}

float Aircraft::AimPenaltyFactor()
{
    // With 120 damage taken this turn, level 2 gives 1 + 120 * 10 / 1200 = 2, and level 5 gives
    // 1.4. Above level 7 the skill term turns negative, and the floor of 1 takes over.
    const auto skill = static_cast<float>(14 - 2 * ExperienceLevel());
    const float factor = 1.0f + static_cast<float>(damage - damageAtTurnStart) * skill / 1200.0f;
    return std::max(factor, 1.0f);
}

void Aircraft::GetDisplayName(PString& out, bool flag)
{
    (void)flag;  // one name, short or long
    out.AppendResourceString(kDisplayName);
}

float Aircraft::EstimateValue(bool option, Unit* temporary)
{
    (void)option, (void)temporary;  // a fixed price by side
    return ScaleValueByQuality(IsGerman() ? 300.0f : 225.0f);
}

float Aircraft::FirepowerAtRange(float range, int32_t* outClass, int32_t raw, bool withExperience)
{
    (void)range, (void)raw;  // the same firepower at every range
    if (outClass != nullptr)
        *outClass = 2;
    return withExperience ? ExperienceFactor(200.0f, true) : 200.0f;
}

void Aircraft::MoveStep()
{
    // Heading 0 points along +x and 90 along +y. Speed is the distance covered in one call.
    const double a = static_cast<double>(heading) * kRadiansPerDegree;
    x = static_cast<float>(x + std::cos(a) * speed);
    y = static_cast<float>(y + std::sin(a) * speed);
}

float Aircraft::Elevation()
{
    // The dive sinks from 200 to 30 over 265 ticks, so 132 ticks after arrival the height is about
    // 115. Outside that window it is 200.
    float h = 200.0f;
    if (state == kAircraftAttacking) {
        const float f = static_cast<float>(tickCounter - arrivalTick) / static_cast<float>(kDiveTicks);
        if (f > 0.0f && f <= 1.0f)
            h = 200.0f - 170.0f * f;
    }
    return Unit::Elevation() + h;
}

void Aircraft::Behave()
{
    UnitServices& services = Context();
    const int32_t t = tickCounter;

    if (t == 0) {
        // The baseline for AimPenaltyFactor. It is not saved, so it has to be set again each turn.
        damageAtTurnStart = damage;
        if (services.CurrentTurn() == 1) {
            // Only a clear day lets aircraft fly on the first turn.
            const bool grounded = RandomInt(100) < 10;
            // Gone is final, as no case below leaves it. Even in good conditions a draw below 10
            // in 100 keeps the aircraft away for the whole battle.
            if (grounded || services.LightCondition() != 0 || services.Weather() != 0)
                state = kAircraftGone;
        }
        x = kParkedX;
        spotLevel = kSpotNone;
        gUnitStateChanged = true;
        switch (state) {
        case kAircraftWaiting: {
            // The chance per turn is 3 / n: 0.1 in a battle of 30 turns, and 1 or more with three
            // turns or fewer. The clamp prevents a division by zero and keeps the chance from
            // falling below 0.075.
            const int32_t n = std::clamp(services.LastTurn(), 1, 40);
            // One call in four attacks this very turn; the others are only heard now and attack on
            // the next.
            if (RandomFraction() < 3.0f / static_cast<float>(n))
                state = RandomInt(4) == 0 ? kAircraftRunDue : kAircraftHeard;
            break;
        }
        case kAircraftHeard:
            state = kAircraftRunDue;
            break;
        case kAircraftRunDue:
        case kAircraftAttacking:
        case kAircraftBreakingOff:
        case kAircraftRunOver:
            state = kAircraftRunDue;
            // The count starts at -1, so a limit of 2 allows three runs: it reaches 0, 1 and then
            // 2.
            if (passesFlown >= passesAllowed || damage >= kRetireDamage)
                state = kAircraftGone;
            break;
        default:
            break;
        }
        return;
    }

    if (t == 1) {
        // Arrivals fall on multiples of 40, from 40 to 1320 for draws of 0 to 32, and so come
        // after this tick.
        if (state == kAircraftHeard || state == kAircraftRunDue)
            arrivalTick = (RandomInt(33) + 1) * 40;
        else
            arrivalTick = kNotArriving;
        return;
    }

    if (state == kAircraftHeard || state == kAircraftRunDue) {
        // An exact match, so Behave has to be called on the arrival tick itself or the turn passes
        // without a flight.
        if (t != arrivalTick)
            return;
        // Recorded as a distant flyover first, and changed to the approach sound below only if a
        // target is found. Without an event the run still goes ahead, but unheard.
        BattleEvent* sound = services.NewBattleEvent(400);
        float centreX = 0.0f;
        float centreY = 0.0f;
        if (BattleMap* map = services.CurrentMap()) {
            centreX = map->SizeX() / 2.0f;
            centreY = map->SizeY() / 2.0f;
        }
        if (sound != nullptr) {
            sound->kind = kBattleEventSound;
            sound->x = centreX;
            sound->y = centreY;
            SoundRecord& s = sound->sound;
            s.soundNumber = kFlyoverSound;
            s.soundKind = kFlyoverSoundKind;
            s.looping = false;
            s.soundUnit = nullptr;
            s.loudness = 0.0f;
            for (int32_t side = 0; side < 2; ++side) {
                s.audible[side] = true;
                s.sidePoints[side][0] = centreX;
                s.sidePoints[side][1] = centreY;
                s.sidePoints[side][2] = -100.0f;
            }
        }
        if (state == kAircraftHeard)
            return;
        // Finding no target uses up a pass half the time, so an aircraft with nothing to attack
        // still leaves for good in the end.
        if (!PlanAttackRun()) {
            state = kAircraftRunOver;
            if (RandomInt(2) == 0)
                ++passesFlown;
            return;
        }
        state = kAircraftAttacking;
        spotLevel = kSpotIdentified;
        gUnitStateChanged = true;
        if (sound != nullptr) {
            sound->sound.soundUnit = this;
            // A successful plan has settled the attack kind, so the row is read without a check.
            sound->sound.soundNumber = static_cast<int16_t>(kAttackRows[attackKind].approachSound);
            for (auto& point : sound->sound.sidePoints)
                point[2] = -500.0f;
        }
        // Everything with a loud gun looks up and thinks again about its
        // target.
        if (HandleList* units = services.CurrentUnitList()) {
            for (int32_t i = 0; i < units->Count(); ++i) {
                auto* u = ListUnitAt(*units, i);
                if (u == nullptr)
                    continue;
                const WeaponType* weapon = FindWeaponType(u->MainWeaponId());
                if (weapon == nullptr || weapon->barrels == 0)
                    continue;
                const float wait = RandomFloat(2.0f);
                const int32_t delay = TruncateToInt32((5.0f + wait) * 40.0f);
                // Delays run from 200 to 280, for example 240 for a wait of 1. A longer delay
                // already running is kept.
                if (u->reactionDelay < delay)
                    u->reactionDelay = static_cast<int16_t>(delay);
            }
        }
        return;
    }

    if (state == kAircraftAttacking || state == kAircraftBreakingOff) {
        MoveStep();
        if (t == arrivalTick + kFirstAttack) {
            // Counted even when the aircraft is breaking off, although it then releases nothing.
            ++passesFlown;
            if (state == kAircraftAttacking)
                Attack();
        }
        // The guns fire a second time 80 ticks later; bombs and rockets make all their releases in
        // the first attack.
        if (t == arrivalTick + kSecondAttack && state == kAircraftAttacking &&
            (attackKind == kAttackCannon || attackKind == kAttackMachineGuns))
            Attack();
        // A run may well begin outside the map, so leaving is tested only from tick 880. On an
        // unbroken course the aircraft is by then 2464 units along, 601 past its aim point.
        if (t >= arrivalTick + kLeaveAfter && IsOffMap(Context(), x, y)) {
            state = kAircraftRunOver;
            x = kParkedX;
            speed = 0.0f;
            spotLevel = kSpotNone;
            ReleaseAsTarget(false, true, false);
            target = nullptr;
            gUnitStateChanged = true;
        }
    }
}

bool Aircraft::PlanAttackRun()
{
    float px = 0.0f;
    float py = 0.0f;
    if (!ChooseTargetPoint(px, py))
        return false;
    heading = RandomFloat(360.0f);
    speed = kCruisingSpeed;
    // The start lies opposite to the heading: with heading 0 it is 1863 units to the -x side of
    // the aim point.
    const double back = (static_cast<double>(heading) + 180.0) * kRadiansPerDegree;
    x = static_cast<float>(px + kRunLength * std::cos(back));
    y = static_cast<float>(py + kRunLength * std::sin(back));
    return true;
}

bool Aircraft::ChooseTargetPoint(float& outX, float& outY)
{
    // A kind is kept while loads remain. Rockets last for two targets (2, 1, 0), bombs for one (2,
    // cut to 1, then 0). With no loads left, each search picks a gun.
    if (ordnanceLoads == 0 || attackKind == kAttackNotChosen) {
        const bool loaded = ordnanceLoads > 0;
        switch (Nationality()) {
        case kNationalityGerman:
            attackKind = loaded ? kAttackBombs : kAttackCannon;
            break;
        case kNationalityUs:
        case kNationalityFrench:
            attackKind = !loaded ? kAttackMachineGuns : RandomInt(100) < 45 ? kAttackRockets : kAttackBombs;
            break;
        default:
            attackKind = !loaded ? kAttackCannon : RandomInt(100) < 60 ? kAttackRockets : kAttackBombs;
            break;
        }
        // A bomb run drops both loads.
        if (attackKind == kAttackBombs && ordnanceLoads > 1)
            ordnanceLoads = 1;
    }

    // Damage makes the pilot harder to tempt: 200 points raise the bar by 2.5. The added 0.1 shuts
    // out units scoring 0 or less, such as other aircraft at -1.
    const float threshold = RandomFloat(20.0f) + 0.1f + static_cast<float>(damage) * 0.0125f;
    // Drawn once per search, so the whole of the own side is either open to attack or left out.
    const bool friendlyFire = RandomFraction() < 0.15f;

    Unit* winner = nullptr;
    float best = threshold;
    if (HandleList* units = Context().CurrentUnitList()) {
        for (int32_t i = 0; i < units->Count(); ++i) {
            auto* u = ListUnitAt(*units, i);
            if (u == nullptr || (u->side == side && !friendlyFire))
                continue;
            float score = u->AirTargetScore(attackKind);
            // An own vehicle scoring 40 counts as 10; other own units keep their full score.
            if (u->side == side && u->IsVehicle())
                score *= 0.25f;
            // A run that left the map has cleared target, so the bonus favours the target of a run
            // cut short by the end of the turn.
            if (u == target && target->inPlay)
                score *= 1.5f;
            // On a tie the earlier unit in the list stays the choice.
            if (score > best) {
                best = score;
                winner = u;
            }
        }
    }
    if (winner == nullptr)
        return false;

    target = winner;
    // Aim where the target will be when the dive ends.
    const double a = static_cast<double>(winner->heading) * kRadiansPerDegree;
    outX = static_cast<float>(winner->x + std::cos(a) * winner->speed * kLeadTicks);
    outY = static_cast<float>(winner->y + std::sin(a) * winner->speed * kLeadTicks);
    // The load is spent on choosing the target, not on release, so a run broken off later has
    // still used it.
    ordnanceLoads = static_cast<int8_t>(std::max(ordnanceLoads - 1, 0));

    uint8_t buttonedUp = 0;
    winner->HasHatches(&buttonedUp);
    if (winner->IsInfantry() || (winner->IsVehicle() && buttonedUp == 0))
        winner->MaybeShout(11, 75, 2.0f, 5.0f);
    return true;
}

void Aircraft::Attack()
{
    const AttackKindRow* row = AttackRow(attackKind);
    if (target == nullptr || row == nullptr)
        return;
    UnitServices& services = Context();
    const int32_t n = row->delayTicks;
    // The loop moves the shared clock forward, so it must be put back afterwards. Four rockets at
    // tick 900 are recorded at 900 to 903, and the clock then returns to 900.
    const int32_t savedTick = services.CurrentTick();
    for (int32_t r = 0; r < row->releases; ++r) {
        BattleEvent* event = CreateShotEvent(row->fireKind, row->weapon, n, 0, 110.0f * static_cast<float>(n));
        if (event != nullptr) {
            // Only cannon fire at an armoured target is resolved as armour-piercing rounds.
            // Everything else goes in as high explosive at the target's position at this moment,
            // not at the planned aim point.
            if (attackKind == kAttackCannon && target->IsArmoured(false))
                ResolveGunRoundAtArmour(event, row->fireKind, row->weapon, kAmmoAp, n, n);
            else
                ResolveShot(event, row->fireKind, row->weapon, 2, kAmmoHe, n, n, target->x, target->y,
                            target->Elevation());
        }
        // Successive releases are recorded a tick apart.
        services.SetCurrentTick(services.CurrentTick() + 1);
    }
    services.SetCurrentTick(savedTick);
}

void Aircraft::ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect)
{
    (void)closeRange, (void)effect;  // only the damage counts against an aircraft
    // Now and then a hit finds something vital.
    const int32_t r = RandomInt(100);
    // Of 100 draws, 1 multiplies the strength by 300, 2 by 60, 4 by 18 to 33, 8 by 10, 10 by 4,
    // and 75 leave it alone. A strength of 4 on the rarest draw makes 1200, enough to shoot down
    // an undamaged aircraft.
    float value;
    if (r == 0) {
        value = strength * 300.0f;
    } else if (r < 3) {
        value = strength * 60.0f;
    } else if (r < 7) {
        const float extra = RandomFloat(15.0f);
        value = strength * (18.0f + extra);
    } else if (r < 15) {
        value = strength * 10.0f;
    } else if (r < 25) {
        value = strength * 4.0f;
    } else {
        value = strength;
    }
    // The fraction is dropped, so 10 plus 0.5 stays 10.
    damage = TruncateToInt32(static_cast<double>(damage) + static_cast<double>(value));

    if (damage >= kShotDownDamage) {
        // This has to come before the aircraft is parked, or the explosion would be placed at the
        // parking position.
        if (BattleEvent* sound = RecordExplosionSound(0, kWeaponNone, kAmmoNone, x, y)) {
            for (auto& point : sound->sound.sidePoints)
                point[2] = -200.0f;
        }
        Eliminate();
        x = kParkedX;
        state = kAircraftGone;
        if (gCreditedUnit != nullptr && gCreditedUnit->tally.aircraft < 255)
            ++gCreditedUnit->tally.aircraft;
    } else if (damage >= kBreakOffDamage) {
        // The course swings by up to 45 degrees either way. Behave goes on moving the aircraft but
        // no longer attacks, and each further hit turns it again.
        heading += RandomFloat(90.0f) - 45.0f;
        state = kAircraftBreakingOff;
        gUnitStateChanged = true;
    }
}

void Aircraft::Draw(bool clip, float size)
{
    (void)clip, (void)size;  // a few flat shapes, always at full size
    UnitServices& services = Context();
    // Only its shadow shows, and only in playback of the attack.
    if (gRenderer == nullptr || services.EditorOpen() || services.InSetupPhase() || state != kAircraftAttacking ||
        services.ScreenMode() != kScreenModePlayback || !inPlay)
        return;
    BattleMap* map = services.CurrentMap();
    // Only the height is worked out here. The outline points are passed in the aircraft's own
    // frame, neither moved to x and y nor turned to the heading.
    const float z = (map != nullptr ? map->GroundHeightAt(x, y) : 0.0f) + 0.75f;
    gRenderer->SetColour(0.15f, 0.2f, 0.15f);
    gRenderer->DrawFlatTriangle(kFuselage[0][0], kFuselage[0][1], z, kFuselage[1][0], kFuselage[1][1], z,
                                kFuselage[2][0], kFuselage[2][1], z);
    for (const auto& q : kQuads)
        gRenderer->DrawFlatQuad(q[0][0], q[0][1], z, q[1][0], q[1][1], z, q[2][0], q[2][1], z, q[3][0], q[3][1], z);
}
