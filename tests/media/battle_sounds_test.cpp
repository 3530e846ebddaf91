/*
 * Checks battle sounds: which kinds share voices, how gain and position follow from where a sound
 * lies, how loud one-shots shake the camera, and how BattleSounds keeps its lists of one-shots and
 * loops. The fixture installs a listener that leaves coordinates as they are, writes three short
 * sounds and starts the sound manager. PlayBattleSound takes a request and a view, from which it
 * reads the viewing side and the camera and to which it writes the shake level.
 */
#include "media/battle_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "media/sound_instance.h"
#include "media/sound_voice.h"
#include "identity_listener.h"
#include "media_support.h"

namespace {

using media_test::MarkedMono;
using media_test::SoundTest;

// The kind decides how a unit's sounds are treated: 1 is a vehicle whose engine loops replace each
// other, 3 an aircraft, and 0 neither. Moving the unit has no effect on a sound until its position
// is updated.
class FakeUnit : public SoundUnit {
public:
    FakeUnit(int32_t kind, float x, float y, float z) : kind_(kind), x_(x), y_(y), z_(z) {}
    void ApparentSoundPosition(float& x, float& y, float& z) override
    {
        x = x_;
        y = y_;
        z = z_;
    }
    int32_t SoundUnitKind() override { return kind_; }
    void MoveTo(float x, float y, float z)
    {
        x_ = x;
        y_ = y;
        z_ = z;
    }

private:
    int32_t kind_;
    float x_, y_, z_;
};

class BattleSoundTest : public SoundTest {
protected:
    BattleSoundTest()
    {
        gSoundListener = &listener_;
        folder_.WriteSound(209, 1, MarkedMono(4410, 1));
        folder_.WriteSound(133, 1, MarkedMono(4410, 2));
        folder_.WriteSound(300, 1, MarkedMono(4410, 3));
        StartManager(5000);
    }
    ~BattleSoundTest() override
    {
        // The sounds are dropped here, before the base class is torn down. The global pointer is
        // cleared because listener_ dies with the fixture.
        sounds_.Clear();
        gSoundListener = nullptr;
    }

    BattleSoundRequest Request(int16_t number, int16_t kind, bool looping, SoundUnit* unit = nullptr)
    {
        BattleSoundRequest r;
        r.number = number;
        r.kind = kind;
        r.looping = looping;
        r.unit = unit;
        return r;
    }

    IdentityListener listener_;
    BattleSounds sounds_;
    BattleSoundView view_;
};

// Kind 11 is treated as 10, and 13 and 15 as 16, so the limit has to be looked up with the
// remapped kind. A limit of 0 doesn't bar a sound: a later test holds three loops of kind 3 at
// once.
TEST(SoundKinds, RemapAndVoiceLimits)
{
    struct Case {
        int32_t kind;
        int32_t remapped;
        int32_t limit;  // of the remapped kind
    } cases[] = {{0, 0, 1},   {1, 1, 0},   {2, 2, 1},   {3, 3, 0},   {4, 4, 1},   {5, 5, 1},   {6, 6, 1},
                 {9, 9, 1},   {10, 10, 2}, {11, 10, 2}, {12, 12, 1}, {13, 16, 2}, {14, 14, 1}, {15, 16, 2},
                 {16, 16, 2}, {19, 19, 1}, {23, 23, 2}, {24, 24, 2}, {25, 25, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(RemapSoundKind(c.kind), c.remapped) << c.kind;
        EXPECT_EQ(MaxVoicesForSoundKind(RemapSoundKind(c.kind)), c.limit) << c.kind;
    }
}

// Past the minimum m the gain is m / (m + 0.4 * (d - m)), so d = 50 and m = 25 give 25 / 35. The
// ear away from the sound loses 0.75 times the sideways share: (-30, 0, 40) is 50 away with a
// share of 0.6, so the right ear keeps 1 - 0.45 = 0.55.
TEST(ThreeDGain, InverseDistanceBeyondTheMinimumAndPanBySide)
{
    struct Case {
        float x, y, z, minimum;
        float left, right;
    } cases[] = {
        {0, 0, 10, 25, 1.0f, 1.0f},                          // inside the minimum distance
        {0, 0, 25, 25, 1.0f, 1.0f},                          // at it
        {0, 0, 50, 25, 25.0f / 35.0f, 25.0f / 35.0f},        // 0.4 rolloff past it
        {0, 50, 0, 25, 25.0f / 35.0f, 25.0f / 35.0f},        // overhead: no side
        {50, 0, 0, 25, 25.0f / 35.0f * 0.25f, 25.0f / 35.0f},  // fully right
        {-30, 0, 40, 25, 25.0f / 35.0f, 25.0f / 35.0f * 0.55f},
        {0, 0, 0, 25, 1.0f, 1.0f},                           // on the listener
        {0, 0, 2, 0.00125f, 0.00125f / (0.00125f + 0.4f * (2 - 0.00125f)), 0.00125f / (0.00125f + 0.4f * (2 - 0.00125f))},
    };
    for (const Case& c : cases) {
        StereoGain g = ThreeDGain(c.x, c.y, c.z, c.minimum);
        EXPECT_NEAR(g.left, c.left, 1e-6) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(g.right, c.right, 1e-6) << c.x << "," << c.y << "," << c.z;
    }
}

TEST_F(BattleSoundTest, BehindTheListenerIsPlacedInFrontAndTheRangeSetsTheMinimumDistance)
{
    SoundVoice* v = gSoundManager->Voices3D().GetAs<SoundVoice>(0);
    // A negative z is mirrored and stretched by 1.25, so -10 becomes 12.5. The range of 200 gives
    // a minimum distance of 25, and so does a range of 0 below.
    v->SetPosition3D(3.0f, 4.0f, -10.0f, 200.0f);
    EXPECT_FLOAT_EQ(v->PositionZ(), 12.5f);
    EXPECT_FLOAT_EQ(v->PositionX(), 3.0f);
    EXPECT_FLOAT_EQ(v->MinimumDistance(), 25.0f);
    v->SetPosition3D(0.0f, 0.0f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(v->PositionZ(), 10.0f);
    EXPECT_FLOAT_EQ(v->MinimumDistance(), 25.0f);
}

TEST_F(BattleSoundTest, DistanceOffsetMovesTheSoundFartherOnTheSameLine)
{
    FakeUnit tank(1, 60.0f, 0.0f, 80.0f);
    PositionalLoop engine;
    engine.StartOnUnit(133, 12, &tank);
    ASSERT_NE(engine.Voice(), nullptr);
    SoundVoice* v = engine.Voice();
    EXPECT_FLOAT_EQ(v->PositionX(), 60.0f);
    EXPECT_FLOAT_EQ(engine.Distance(), 100.0f);

    gSoundManager->SetDistanceOffset(500.0f);
    // Unmoved: nothing changes.
    engine.UpdatePosition();
    // The offset was set after the sound started and doesn't move the voice by itself; once
    // applied, z would be 80 * 6 = 480.
    EXPECT_FLOAT_EQ(v->PositionZ(), 80.0f);
    // 100 away becomes 600 away.
    tank.MoveTo(80.0f, 0.0f, 60.0f);
    engine.UpdatePosition();
    // Distance() leaves the offset out. The voice gets each coordinate times (100 + 500) / 100 =
    // 6, so 80 becomes 480 and 60 becomes 360.
    EXPECT_FLOAT_EQ(engine.Distance(), 100.0f);
    EXPECT_FLOAT_EQ(v->PositionX(), 480.0f);
    EXPECT_FLOAT_EQ(v->PositionZ(), 360.0f);
    // On the listener itself.
    tank.MoveTo(0.0f, 0.0f, 0.0f);
    engine.UpdatePosition();
    // At distance 0 there is no line to move along, so the offset has no effect.
    EXPECT_FLOAT_EQ(engine.Distance(), 0.0f);
    EXPECT_FLOAT_EQ(v->PositionZ(), 0.0f);
}

TEST_F(BattleSoundTest, WithoutAViewSoundsAreHeardFromAhead)
{
    gSoundListener = nullptr;
    PositionalOneShot shot;
    shot.StartAtPoint(209, 16, 5.0f, 5.0f, 5.0f);
    // The point (5, 5, 5) gives way to one straight ahead: z and the distance are both 1000, so x
    // and y are 0.
    EXPECT_FLOAT_EQ(shot.ListenerZ(), 1000.0f);
    EXPECT_FLOAT_EQ(shot.Distance(), 1000.0f);
    ASSERT_NE(shot.Voice(), nullptr);
    EXPECT_FLOAT_EQ(shot.Voice()->MinimumDistance(), 25.0f);
}

TEST_F(BattleSoundTest, AircraftAreHeardFromHighAboveByTheirOneShots)
{
    FakeUnit plane(3, 10.0f, 20.0f, 30.0f);
    PositionalOneShot strafe;
    strafe.StartOnUnit(209, 24, &plane);
    EXPECT_FLOAT_EQ(strafe.ListenerX(), 10.0f);
    // One-shots replace the aircraft's z of 30 by -500, which the voice turns into 500 * 1.25 =
    // 625. The loop started below keeps 30.
    EXPECT_FLOAT_EQ(strafe.ListenerZ(), -500.0f);
    EXPECT_FLOAT_EQ(strafe.Voice()->PositionZ(), 625.0f);
    PositionalLoop drone;
    drone.StartOnUnit(133, 24, &plane);
    EXPECT_FLOAT_EQ(drone.ListenerZ(), 30.0f);
    EXPECT_EQ(drone.Kind(), 24);
    EXPECT_EQ(drone.Limit(), 2);
}

TEST(CameraShake, FallsWithDistanceAndScalesWithLoudness)
{
    // The values fit loudness * (30 / distance)^1.2: 60 away gives 0.5^1.2 = 0.4353. At 30 and at
    // 0 the shake is the loudness itself, so it doesn't grow without bound close by.
    EXPECT_NEAR(CameraShakeFor(60.0f, 1.0f), 0.43527528, 1e-6);
    EXPECT_NEAR(CameraShakeFor(2000.0f, 1.0f), 0.00647604, 1e-6);
    EXPECT_FLOAT_EQ(CameraShakeFor(30.0f, 0.38f), 0.38f);
    EXPECT_FLOAT_EQ(CameraShakeFor(0.0f, 1.58f), 1.58f);
}

TEST_F(BattleSoundTest, LoudOneShotsRaiseTheCameraShake)
{
    struct Case {
        const char* what;
        float x;  // the sound lies this far from the camera
        float loudness;
        bool option;
        float before;
        float after;
    } cases[] = {
        {"60 away", 60.0f, 1.0f, true, 0.0f, 0.43527528f},
        {"2,000 away is too faint", 2000.0f, 1.0f, true, 0.0f, 0.0f},
        {"close by", 10.0f, 0.38f, true, 0.1f, 0.38f},
        {"a larger shake stays", 60.0f, 1.0f, true, 0.9f, 0.9f},
        {"quiet", 10.0f, 0.0f, true, 0.0f, 0.0f},
        {"option off", 10.0f, 1.58f, false, 0.0f, 0.0f},
        {"just enough", 30.0f, 0.05f, true, 0.0f, 0.05f},
    };
    for (const Case& c : cases) {
        BattleSoundRequest r = Request(209, 13, false);
        // The camera stands at (100, 200, 5), so c.x is the whole distance. The larger of the old
        // and new levels is kept: 0.9 stays against 0.435, while 0.1 rises to 0.38.
        r.point[0][0] = 100.0f + c.x;
        r.point[0][1] = 200.0f;
        r.point[0][2] = 5.0f;
        r.loudness = c.loudness;
        view_.cameraX = 100.0f;
        view_.cameraY = 200.0f;
        view_.cameraZ = 5.0f;
        view_.cameraShake = c.option;
        view_.shakeLevel = c.before;
        sounds_.PlayBattleSound(r, view_);
        EXPECT_NEAR(view_.shakeLevel, c.after, 1e-6) << c.what;
    }
    // Looping sounds never shake the camera.
    BattleSoundRequest loop = Request(300, 5, true);
    loop.loudness = 1.0f;
    view_.shakeLevel = 0.0f;
    sounds_.PlayBattleSound(loop, view_);
    EXPECT_EQ(view_.shakeLevel, 0.0f);
}

TEST_F(BattleSoundTest, TheViewingSideHearsTheSoundWhereItBelievesItToBe)
{
    BattleSoundRequest r = Request(209, 16, false);
    r.point[0][0] = 11.0f;
    r.point[1][0] = 22.0f;
    for (int side : {0, 1, 2}) {
        view_.viewingSide = side;
        sounds_.PlayBattleSound(r, view_);
    }
    // Three one-shots are listed though kind 16 has a limit of 2, so the limit doesn't cap the
    // entries in this list.
    ASSERT_EQ(sounds_.OneShots().Count(), 3);
    EXPECT_FLOAT_EQ(sounds_.OneShots().GetAs<PositionalOneShot>(0)->ListenerX(), 11.0f);
    EXPECT_FLOAT_EQ(sounds_.OneShots().GetAs<PositionalOneShot>(1)->ListenerX(), 22.0f);
    EXPECT_FLOAT_EQ(sounds_.OneShots().GetAs<PositionalOneShot>(2)->ListenerX(), 11.0f);
    // Kinds are remapped for the voice limits.
    EXPECT_EQ(sounds_.OneShots().GetAs<PositionalOneShot>(0)->Kind(), 16);
    EXPECT_FLOAT_EQ(sounds_.OneShots().GetAs<PositionalOneShot>(0)->Range(), 200.0f);
}

TEST_F(BattleSoundTest, NewLoopOfAVehicleReplacesItsEngineLoopsOnly)
{
    FakeUnit tank(1, 10.0f, 0.0f, 0.0f);
    FakeUnit team(0, 20.0f, 0.0f, 0.0f);
    sounds_.PlayBattleSound(Request(300, 5, true, &tank), view_);  // burning
    sounds_.PlayBattleSound(Request(133, 3, true, &tank), view_);  // idle engine
    sounds_.PlayBattleSound(Request(300, 3, true, &team), view_);
    sounds_.PlayBattleSound(Request(300, 3, true, nullptr), view_);
    ASSERT_EQ(sounds_.Loops().Count(), 4);
    sounds_.PlayBattleSound(Request(133, 12, true, &tank), view_);  // moving engine
    // The kinds are sorted so that their order in the list doesn't matter. A null unit picks out
    // the loops tied to none.
    auto kindsOn = [&](SoundUnit* unit) {
        std::vector<int32_t> kinds;
        for (int32_t i = 0; i < sounds_.Loops().Count(); ++i) {
            auto* s = sounds_.Loops().GetAs<PositionalLoop>(i);
            if (s->Unit() == unit)
                kinds.push_back(s->Kind());
        }
        std::ranges::sort(kinds);
        return kinds;
    };
    EXPECT_EQ(kindsOn(&tank), (std::vector<int32_t>{5, 12}));
    EXPECT_EQ(kindsOn(&team), std::vector<int32_t>{3});
    EXPECT_EQ(kindsOn(nullptr), std::vector<int32_t>{3});
    // Only vehicles lose their loops this way.
    sounds_.StopUnitLoopSounds(&team);
    EXPECT_EQ(kindsOn(&team), std::vector<int32_t>{3});
    sounds_.StopUnitLoopSounds(&tank);
    EXPECT_EQ(kindsOn(&tank), std::vector<int32_t>{5});
}

TEST_F(BattleSoundTest, FinishedOneShotsAreRemovedAndSoundsFollowTheirUnits)
{
    FakeUnit tank(1, 10.0f, 0.0f, 0.0f);
    sounds_.PlayBattleSound(Request(209, 16, false), view_);
    sounds_.PlayBattleSound(Request(133, 12, true, &tank), view_);
    sounds_.RemoveFinishedOneShots();
    EXPECT_EQ(sounds_.OneShots().Count(), 1);
    tank.MoveTo(30.0f, 0.0f, 40.0f);
    sounds_.UpdatePositions();
    EXPECT_FLOAT_EQ(sounds_.Loops().GetAs<PositionalLoop>(0)->Distance(), 50.0f);
    Play(200);  // the shot is 0.1 s long
    // Playing past the end, servicing the manager and then removing is the order in which a
    // finished shot leaves the list. The loop has no end and stays until Clear().
    gSoundManager->Service();
    sounds_.RemoveFinishedOneShots();
    EXPECT_EQ(sounds_.OneShots().Count(), 0);
    EXPECT_EQ(sounds_.Loops().Count(), 1);
    sounds_.Clear();
    EXPECT_EQ(sounds_.Loops().Count(), 0);
}

}  // namespace
