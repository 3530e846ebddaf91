#include <algorithm>
#include <array>

#include "units/infantry/infantry.h"

// The key poses the figures pass through, by figure kind, activity and
// frame. Angles in degrees as the figure model reads them: limbs swing
// forward with positive angles, knees bend back with negative ones, arms
// turn out, swing forward and twist inward at the shoulder; the second arm
// holds the weapon. Height in figure units; a positive pitch tips the whole
// figure back about its waist.
namespace {

// Figure kinds and the activities the figures show.
enum Kind : int32_t {
    kRifle = 0,
    kMachinePistol = 1,
    kLightMachineGun = 2,
    kTripodGun = 3,
    kMediumGun = 4,
    kRocketTube = 5,
    kFlameGun = 6,
    kGunCrew = 7,
    kGunCrewSeen = 8,
    kCarriedItem = 9,
    kPistol = 10,
    kSidearm = 11,
    kSurrendered = 12,
    kReleased = 13,
    kOutOfPlay = 14,
};
enum Activity : int32_t {
    kWalk = 0,
    kRun = 1,
    kStand = 2,
    kFireHalted = 3,
    kFireMoving = 4,
    kHide = 5,
    kReady = 6,
    kCrawl = 7,
    kThrowMoving = 8,
    kThrowHalted = 9,
};
constexpr int32_t kKinds = 15;
constexpr int32_t kActivities = 10;
static_assert(kKinds * kActivities == kAnimRows);

struct Legs {
    float out1 = 0.0f, hip1 = 0.0f, knee1 = 0.0f;
    float out2 = 0.0f, hip2 = 0.0f, knee2 = 0.0f;
    float height = 0.0f, pitch = 0.0f;
};

struct Arms {
    float out1 = 0.0f, swing1 = 0.0f, twist1 = 0.0f, elbow1 = 0.0f;
    float out2 = 0.0f, swing2 = 0.0f, twist2 = 0.0f, elbow2 = 0.0f;
    float weaponTilt = 0.0f;
};

// --- Legs

constexpr Legs kStanding{};
// Down on the second knee, the first foot planted ahead.
constexpr Legs kKneeling{0.0f, 108.0f, -108.0f, 0.0f, 10.0f, -100.0f, -39.0f, 0.0f};
constexpr Legs kCrouching{0.0f, 40.0f, -70.0f, 0.0f, 30.0f, -60.0f, -12.0f, -8.0f};
constexpr Legs kProne{8.0f, 0.0f, 0.0f, 8.0f, 0.0f, 0.0f, -62.0f, -90.0f};
// On the back, one knee up.
constexpr Legs kLyingDead{6.0f, 0.0f, 0.0f, 10.0f, 30.0f, -60.0f, -61.0f, 90.0f};

// A stride of eight frames: the first foot strikes ahead, the second leg
// passes bent, then the other way round.
constexpr Legs kWalkCycle[8] = {
    {0.0f, 20.0f, -5.0f, 0.0f, -20.0f, -10.0f, -1.0f, 0.0f},  {0.0f, 12.0f, -8.0f, 0.0f, -12.0f, -30.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, -5.0f, 0.0f, 5.0f, -45.0f, 0.0f, 0.0f},      {0.0f, -12.0f, -8.0f, 0.0f, 15.0f, -20.0f, 0.0f, 0.0f},
    {0.0f, -20.0f, -10.0f, 0.0f, 20.0f, -5.0f, -1.0f, 0.0f},  {0.0f, -12.0f, -30.0f, 0.0f, 12.0f, -8.0f, 0.0f, 0.0f},
    {0.0f, 5.0f, -45.0f, 0.0f, 0.0f, -5.0f, 0.0f, 0.0f},      {0.0f, 15.0f, -20.0f, 0.0f, -12.0f, -8.0f, 0.0f, 0.0f},
};
// Six frames, leaning into the run.
constexpr Legs kRunCycle[6] = {
    {0.0f, 35.0f, -15.0f, 0.0f, -30.0f, -40.0f, -3.0f, -12.0f},
    {0.0f, 15.0f, -20.0f, 0.0f, 5.0f, -95.0f, -2.0f, -12.0f},
    {0.0f, -15.0f, -60.0f, 0.0f, 30.0f, -30.0f, -3.0f, -12.0f},
    {0.0f, -30.0f, -40.0f, 0.0f, 35.0f, -15.0f, -3.0f, -12.0f},
    {0.0f, 5.0f, -95.0f, 0.0f, 15.0f, -20.0f, -2.0f, -12.0f},
    {0.0f, 30.0f, -30.0f, 0.0f, -15.0f, -60.0f, -3.0f, -12.0f},
};
// Five frames on the belly, each knee drawn up to the side in turn.
constexpr Legs kCrawlCycle[5] = {
    {35.0f, 0.0f, -60.0f, 8.0f, 0.0f, 0.0f, -62.0f, -90.0f},
    {20.0f, 0.0f, -30.0f, 15.0f, 0.0f, -20.0f, -62.0f, -90.0f},
    {8.0f, 0.0f, 0.0f, 35.0f, 0.0f, -60.0f, -62.0f, -90.0f},
    {15.0f, 0.0f, -20.0f, 20.0f, 0.0f, -30.0f, -62.0f, -90.0f},
    {30.0f, 0.0f, -50.0f, 10.0f, 0.0f, -10.0f, -62.0f, -90.0f},
};

// --- Arms

constexpr Arms kHanging{6.0f, 0.0f, 0.0f, 8.0f, 6.0f, 0.0f, 0.0f, 15.0f, 180.0f};
// The weapon held slanting up across the chest.
constexpr Arms kPortArms{6.0f, 10.0f, -30.0f, 60.0f, 8.0f, 20.0f, -20.0f, 70.0f, -60.0f};
constexpr Arms kAiming{10.0f, 60.0f, -45.0f, 35.0f, 12.0f, 20.0f, -10.0f, 75.0f, 0.0f};
constexpr Arms kAimingProne{10.0f, 140.0f, -20.0f, 40.0f, 10.0f, 150.0f, -10.0f, 30.0f, 0.0f};
constexpr Arms kFromTheHip{8.0f, 30.0f, -40.0f, 60.0f, 10.0f, 10.0f, -15.0f, 80.0f, 0.0f};
// A tube on the shoulder, pointing ahead.
constexpr Arms kShouldered{10.0f, 50.0f, -40.0f, 45.0f, 10.0f, 40.0f, -10.0f, 50.0f, 0.0f};
constexpr Arms kWindUp{10.0f, 60.0f, -20.0f, 30.0f, 10.0f, -140.0f, 0.0f, 60.0f, 0.0f};
constexpr Arms kRelease{10.0f, 20.0f, -20.0f, 30.0f, 10.0f, 140.0f, 0.0f, 10.0f, 0.0f};
constexpr Arms kFollowThrough{10.0f, 0.0f, -10.0f, 20.0f, 10.0f, 60.0f, 0.0f, 20.0f, 0.0f};
constexpr Arms kHandsUp{25.0f, 170.0f, 0.0f, 10.0f, 25.0f, 170.0f, 0.0f, 10.0f, 0.0f};
constexpr Arms kHandsOnHead{60.0f, 150.0f, 0.0f, 120.0f, 60.0f, 150.0f, 0.0f, 120.0f, 0.0f};
constexpr Arms kReachFirst{10.0f, 160.0f, -10.0f, 20.0f, 10.0f, 120.0f, -10.0f, 60.0f, 0.0f};
constexpr Arms kReachSecond{10.0f, 120.0f, -10.0f, 60.0f, 10.0f, 160.0f, -10.0f, 20.0f, 0.0f};
constexpr Arms kSprawled{60.0f, 20.0f, 0.0f, 10.0f, 70.0f, 40.0f, 0.0f, 20.0f, 0.0f};
// Serving a gun: stooping for a round, lifting it, pushing it home.
constexpr Arms kStoop{6.0f, 40.0f, -20.0f, 10.0f, 6.0f, 40.0f, -20.0f, 10.0f, 180.0f};
constexpr Arms kLift{8.0f, 45.0f, -30.0f, 70.0f, 8.0f, 45.0f, -30.0f, 70.0f, 180.0f};
constexpr Arms kPush{8.0f, 85.0f, -25.0f, 10.0f, 8.0f, 85.0f, -25.0f, 10.0f, 180.0f};
// An item held to the face.
constexpr Arms kToTheFace{8.0f, 10.0f, -20.0f, 30.0f, 10.0f, 30.0f, -35.0f, 140.0f, 0.0f};

constexpr Arms Recoil(Arms a)
{
    a.swing1 += 6.0f;
    a.swing2 += 6.0f;
    a.elbow2 += 8.0f;
    return a;
}

// Swings the free first arm against the stride; raised hands stay up.
constexpr Arms Swinging(Arms a, const Legs& legs, float share)
{
    if (a.swing1 < 90.0f)
        a.swing1 -= legs.hip1 * share;
    return a;
}

// --- Kinds

constexpr bool Armed(int32_t kind) { return kind != kSurrendered && kind != kReleased && kind != kOutOfPlay; }

constexpr bool HeavyGun(int32_t kind) { return kind == kTripodGun || kind == kMediumGun; }

constexpr bool ServesGun(int32_t kind) { return kind == kGunCrew || kind == kGunCrewSeen; }

// How the figure carries its weapon on the move and at rest.
constexpr Arms Carry(int32_t kind)
{
    switch (kind) {
    case kSurrendered:
        return kHandsUp;
    case kReleased:
        return kHandsOnHead;
    case kGunCrew:
    case kGunCrewSeen:
    case kCarriedItem:
        return kHanging;
    default:
        return kPortArms;
    }
}

constexpr Arms AtRest(int32_t kind)
{
    if (!Armed(kind))
        return Carry(kind);
    return HeavyGun(kind) || kind == kRocketTube ? kPortArms : kHanging;
}

constexpr Arms Firing(int32_t kind)
{
    switch (kind) {
    case kMachinePistol:
    case kFlameGun:
        return kFromTheHip;
    case kLightMachineGun:
    case kTripodGun:
    case kMediumGun:
        return kAimingProne;
    case kRocketTube:
        return kShouldered;
    case kCarriedItem:
        return kToTheFace;
    default:
        return kAiming;
    }
}

constexpr float HeadTurn(int32_t frame)
{
    constexpr float kTurns[4] = {0.0f, -25.0f, 5.0f, 30.0f};
    return kTurns[frame % 4];
}

struct Pose {
    Legs legs;
    Arms arms;
    float head = 0.0f;
};

// Firing where the figure stands: kneeling with rifles and tubes, on the
// belly behind machine guns, bent over the piece for a gun crew.
constexpr Pose FireHalted(int32_t kind, int32_t frame, int32_t frames)
{
    if (kind == kGunCrew) {
        constexpr Arms kLoading[4] = {kStoop, kLift, kPush, kHanging};
        constexpr Legs kLoadingLegs[4] = {kCrouching, kCrouching, kStanding, kStanding};
        return {kLoadingLegs[frame % 4], kLoading[frame % 4], 0.0f};
    }
    if (kind == kGunCrewSeen)
        return {kKneeling, kHanging, HeadTurn(frame)};
    const Arms aim = Firing(kind);
    const bool prone = kind == kLightMachineGun || HeavyGun(kind);
    const Legs legs = prone ? kProne : (kind == kMachinePistol || kind == kFlameGun ? kCrouching : kKneeling);
    // The first frame settles, the last holds; the shots fall between.
    const bool shot = frame > 0 && frame < frames - 1 && frame % 2 == 1;
    return {legs, shot ? Recoil(aim) : aim, 0.0f};
}

constexpr Pose FireMoving(int32_t kind, int32_t frame)
{
    if (HeavyGun(kind) || ServesGun(kind))
        return {kStanding, Carry(kind), 0.0f};
    const Legs legs = kWalkCycle[frame % 8];
    if (kind == kRocketTube || kind == kCarriedItem || !Armed(kind))
        return {legs, Carry(kind), 0.0f};
    const Arms aim = kind == kRifle || kind == kPistol || kind == kSidearm ? kAiming : kFromTheHip;
    return {legs, frame % 3 == 2 ? Recoil(aim) : aim, 0.0f};
}

constexpr Pose Throw(int32_t kind, int32_t activity, int32_t frame)
{
    if (!Armed(kind) || HeavyGun(kind) || ServesGun(kind) || kind == kRocketTube)
        return {kStanding, AtRest(kind), 0.0f};
    if (activity == kThrowHalted) {
        constexpr Arms kThrow[3] = {kWindUp, kRelease, kFollowThrough};
        constexpr Legs kThrowLegs[3] = {kKneeling, kKneeling, kCrouching};
        return {kThrowLegs[frame % 3], kThrow[frame % 3], 0.0f};
    }
    // On the move: two running strides, the throw, then running on.
    switch (frame) {
    case 2:
        return {kCrouching, kWindUp, 0.0f};
    case 3:
        return {kWalkCycle[0], kRelease, 0.0f};
    case 4:
        return {kWalkCycle[4], kFollowThrough, 0.0f};
    default:
        return {kRunCycle[frame % 6], Carry(kind), 0.0f};
    }
}

constexpr Pose PoseFor(int32_t kind, int32_t activity, int32_t frame, int32_t frames)
{
    if (kind == kOutOfPlay)
        return {kLyingDead, kSprawled, 0.0f};
    switch (activity) {
    case kWalk: {
        const Legs legs = kWalkCycle[frame % 8];
        return {legs, Swinging(Carry(kind), legs, 0.8f), 0.0f};
    }
    case kRun: {
        // Men under a heavy gun walk instead.
        if (HeavyGun(kind) || frames == 8) {
            const Legs legs = kWalkCycle[frame % 8];
            return {legs, Swinging(Carry(kind), legs, 0.8f), 0.0f};
        }
        const Legs legs = kRunCycle[frame % 6];
        return {legs, Swinging(Carry(kind), legs, 1.2f), 0.0f};
    }
    case kStand:
        return {kStanding, AtRest(kind), HeadTurn(frame)};
    case kFireHalted:
        if (!Armed(kind))
            return {kStanding, Carry(kind), HeadTurn(frame)};
        return FireHalted(kind, frame, frames);
    case kFireMoving:
        if (!Armed(kind))
            return {kStanding, Carry(kind), HeadTurn(frame)};
        return FireMoving(kind, frame);
    case kHide:
        if (!Armed(kind))
            return {kKneeling, Carry(kind), HeadTurn(frame)};
        return {kProne, kAimingProne, HeadTurn(frame)};
    case kReady:
        if (!Armed(kind))
            return {kStanding, Carry(kind), HeadTurn(frame)};
        return {kCrouching, Firing(kind), HeadTurn(frame)};
    case kCrawl: {
        const Arms reach = frame % 2 == 0 ? kReachFirst : kReachSecond;
        return {kCrawlCycle[frame % 5], reach, 0.0f};
    }
    default:
        return Throw(kind, activity, frame);
    }
}

void Put(float* out, const Pose& p)
{
    const float values[kAnimPoseValues] = {
        p.legs.out1,       p.legs.out2,        p.legs.hip1,  p.legs.knee1,       p.legs.hip2,   p.legs.knee2,
        p.arms.out1,       p.arms.swing1,      p.arms.twist1, p.arms.elbow1,     p.arms.out2,   p.arms.swing2,
        p.arms.twist2,     p.arms.elbow2,      0.0f,          p.arms.weaponTilt, 0.0f,          p.head,
        p.legs.height,     p.legs.pitch,
    };
    for (int32_t j = 0; j < kAnimPoseValues; ++j)
        out[j] = values[j];
}

using KeyPoseTable = std::array<float, kAnimRows * kAnimFrames * kAnimPoseValues>;

// The table: a row's frames beyond its count repeat its cycle, so that a
// frame index never reads an empty pose.
KeyPoseTable MakeKeyPoses()
{
    KeyPoseTable table{};
    for (int32_t kind = 0; kind < kKinds; ++kind) {
        for (int32_t activity = 0; activity < kActivities; ++activity) {
            const int32_t row = kind * kActivities + activity;
            const int32_t frames = std::max(1, AnimationVariantCount(kind, activity));
            for (int32_t frame = 0; frame < kAnimFrames; ++frame)
                Put(&table[static_cast<size_t>((row * kAnimFrames + frame) * kAnimPoseValues)],
                    PoseFor(kind, activity, frame % frames, frames));
        }
    }
    return table;
}

}  // namespace

const float* AnimationKeyPose(int32_t row, int32_t frame)
{
    static const KeyPoseTable kKeyPoses = MakeKeyPoses();
    row = std::clamp(row, 0, kAnimRows - 1);
    frame = std::clamp(frame, 0, kAnimFrames - 1);
    return &kKeyPoses[static_cast<size_t>((row * kAnimFrames + frame) * kAnimPoseValues)];
}
