// The battle's positional sounds as the view plays them on the headless
// sound backend: heard from the camera of the last frame, placed again once
// a second, shaking the camera when loud and near, and stopped by kind.
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "battle/battle_events.h"
#include "media/media_support.h"
#include "media/sound_mixer.h"
#include "media/sound_voice.h"
#include "scene_test_support.h"
#include "units/infantry/infantry.h"
#include "view/view_sounds.h"

namespace scenetest {
namespace {

// Two marked mono recordings stand in for a shot and an engine. The fixture writes them to a
// temporary folder, starts the global sound manager on it, and draws one frame so that there is a
// camera to hear from. Tests pass battle events or vehicle actions to the view, then read the
// positional sounds from two lists, one-shots and loops. Looping events land in the second list
// and follow their unit when the refresh clock comes round.
constexpr int16_t kShotSound = 209;
constexpr int16_t kEngineSound = 133;

class ViewSoundsTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        folder = std::make_unique<media_test::TempFolder>();
        folder->WriteSound(kShotSound, 1, media_test::MarkedMono(44100, 1));
        folder->WriteSound(kEngineSound, 1, media_test::MarkedMono(44100, 2));
        gSoundManager = new SoundManager;
        gSoundManager->Init(backend.Audio(), folder->String(), 5000);
        PaintBuilder paint(16, 16);
        Battle& b = PaintedBattle(paint);
        battle = &b;
        fixture = std::make_unique<RenderFixture>(160, 120);
        view.CreateView(*battle);
        // Looking north from the south edge, low.
        Look(160.0f, 20.0f, 90.0f, 0);
        DrawFrame(*fixture);
    }
    // Undone from the top down: the view goes while the sound manager still exists, and the
    // manager goes before the backend it was started on. The global pointer is nulled as well, so
    // the next test starts without a stale manager.
    void TearDown() override
    {
        view.DestroyView(*battle);
        DeleteAndNull(gSoundManager);
        platform::InstallBackend(nullptr);
        SceneFixture::TearDown();
    }
    // The event stays owned by the fixture. Since the vector holds pointers, the returned
    // reference remains good when later events make it grow. Both sides get the same point, so the
    // result does not depend on which side is listening.
    BattleEvent& Sound(int16_t number, int16_t kind, bool looping, float x, float y, float loudness = 0.0f,
                       Unit* unit = nullptr)
    {
        auto* event = new BattleEvent;
        event->kind = kBattleEventSound;
        event->sound.soundNumber = number;
        event->sound.soundKind = kind;
        event->sound.looping = looping;
        event->sound.soundUnit = unit;
        event->sound.loudness = loudness;
        for (int s = 0; s < 2; ++s) {
            event->sound.sidePoints[s][0] = x;
            event->sound.sidePoints[s][1] = y;
            event->sound.sidePoints[s][2] = battle->map->GroundHeightAt(x, y);
        }
        events.emplace_back(event);
        return *event;
    }
    // The list must not be empty, since the index is Count() - 1. New sounds are expected at the
    // end.
    PositionalSound& Last(HandleList& list) { return *list.GetAs<PositionalSound>(list.Count() - 1); }

    // Installed while the fixture is constructed, so SetUp can already take the audio device from
    // it.
    platform::HeadlessBackend& backend = platform::InstallHeadlessBackend();
    std::unique_ptr<media_test::TempFolder> folder;
    std::unique_ptr<RenderFixture> fixture;
    std::vector<std::unique_ptr<BattleEvent>> events;
    Battle* battle = nullptr;
};

TEST_F(ViewSoundsTest, SoundsAreHeardFromTheCameraOfTheLastFrame)
{
    ViewSounds& sounds = view.Sounds();
    struct Case {
        float x, y;
        bool louderRight;
    } const cases[] = {
        {220.0f, 120.0f, true},   // ahead, to the right (east)
        {100.0f, 120.0f, false},  // ahead, to the left
    };
    for (const Case& c : cases) {
        view.PlayBattleSound(*battle, Sound(kShotSound, 0, false, c.x, c.y));
        PositionalSound& sound = Last(sounds.Sounds().OneShots());
        ASSERT_NE(sound.Voice(), nullptr);
        // Ahead of the listener, at about the distance from the eye.
        EXPECT_GT(sound.ListenerZ(), 0.0f);
        // The expected distance uses only x and y, so the tolerance of 5 has to cover the height
        // between eye and ground.
        EXPECT_NEAR(sound.Distance(), std::hypot(c.x - Scene().EyeX(), c.y - Scene().EyeY()), 5.0f);
        const StereoGain gain = ThreeDGain(sound.ListenerX(), sound.ListenerY(), sound.ListenerZ(), 25.0f);
        EXPECT_EQ(gain.right > gain.left, c.louderRight) << c.x;
    }
}

TEST_F(ViewSoundsTest, TheRefreshPlacesSoundsAgainOnceASecondAndSetsTheLevel)
{
    ViewSounds& sounds = view.Sounds();
    Infantry* squad = battletest::BattleFixture::Squad(battle->units, 185, 6, 160.0f, 120.0f);
    squad->inPlay = true;
    // The event's own point is 0, 0, but it names a unit, and it is the squad's position that the
    // loop has to follow.
    view.PlayBattleSound(*battle, Sound(kEngineSound, 12, true, 0.0f, 0.0f, 0.0f, squad));
    PositionalSound& loop = Last(sounds.Sounds().Loops());
    const float before = loop.ListenerX();
    squad->x = 260.0f;
    // 600 ms is short of a second, so the squad's move is not heard yet, while the distance offset
    // is already set by this call.
    sounds.Refresh(*mapView, 600);
    EXPECT_FLOAT_EQ(loop.ListenerX(), before);
    EXPECT_FLOAT_EQ(gSoundManager->DistanceOffset(), 50.0f - 0.8f * mapView->EyeZ() + 125.0f);
    // The clock reaches 1200, which passes 1000: the loop is placed again and the remaining 200 is
    // carried over rather than dropped.
    sounds.Refresh(*mapView, 600);
    EXPECT_GT(loop.ListenerX(), before + 50.0f);
    EXPECT_EQ(sounds.RefreshClock(), 200u);
    // Nearer in the playback.
    controller->screenMode = kScreenModePlayback;
    sounds.Refresh(*mapView, 10);
    EXPECT_FLOAT_EQ(gSoundManager->DistanceOffset(), 50.0f - 0.8f * mapView->EyeZ());

    // A unit that goes leaves its loop where it was.
    view.ForgetUnit(*battle, *squad);
    // The clock stood at 210, so 1000 more makes another placing due. A loop still tied to the
    // squad would jump to the left here.
    squad->x = 20.0f;
    sounds.Refresh(*mapView, 1000);
    EXPECT_GT(loop.ListenerX(), before + 50.0f);
}

TEST_F(ViewSoundsTest, LoudSoundsNearTheCameraShakeItAndStoppingKeepsLoopsWhenAsked)
{
    ViewSounds& sounds = view.Sounds();
    for (int32_t option : {0, 1}) {
        controller->options[kOptionCameraShake] = option;
        // The amplitude outlasts a sound, so it is cleared before each case to keep one from
        // passing on the strength of another.
        Scene().SetShakeAmplitude(0.0f);
        view.PlayBattleSound(*battle, Sound(kShotSound, 0, false, Scene().EyeX(), Scene().EyeY() + 10.0f, 2.0f));
        EXPECT_EQ(Scene().ShakeAmplitude() > 0.0f, option != 0) << option;
    }
    // Far away, it does not.
    Scene().SetShakeAmplitude(0.0f);
    // The shake option is still 1 from the last pass of the loop, so it is the distance and the
    // low loudness that keep the camera still.
    view.PlayBattleSound(*battle, Sound(kShotSound, 0, false, 300.0f, 300.0f, 0.2f));
    EXPECT_EQ(Scene().ShakeAmplitude(), 0.0f);

    view.PlayBattleSound(*battle, Sound(kEngineSound, 12, true, 100.0f, 100.0f));
    EXPECT_GT(sounds.Sounds().OneShots().Count(), 0);
    // True spares the loops and removes only the one-shots; the call with false below clears the
    // loops too.
    view.StopBattleSounds(*battle, true);
    EXPECT_EQ(sounds.Sounds().OneShots().Count(), 0);
    EXPECT_EQ(sounds.Sounds().Loops().Count(), 1);
    view.StopBattleSounds(*battle, false);
    EXPECT_EQ(sounds.Sounds().Loops().Count(), 0);
}

// Outside the playback the battle's installed answers play a vehicle's
// engine and hatch through the view, and a hot-seat swap silences engines.
TEST_F(ViewSoundsTest, VehiclesAreHeardInTheOrdersPhaseUntilTheSidesSwap)
{
    BattleSounds& sounds = view.Sounds().Sounds();
    auto* tank = new Vehicle;
    tank->InitFromType(battletest::kPanzerIvH, battletest::kForceGermanArmy, 2, 100.0f, 100.0f, 90.0f);
    tank->inPlay = true;
    battle->units.Append(tank);
    tank->PlayMotorSound();
    ASSERT_EQ(sounds.Loops().Count(), 1);
    EXPECT_EQ(sounds.Loops().GetAs<PositionalSound>(0)->Kind(), 3);  // halted
    // The hatch is a one-shot, so it is counted against the number before it and leaves the
    // engine's loop alone.
    const int32_t before = sounds.OneShots().Count();
    tank->ToggleButtonedUp();
    EXPECT_EQ(sounds.OneShots().Count(), before + 1);
    battle->ClearVehicleMarkers();
    EXPECT_EQ(sounds.Loops().Count(), 0);
}

}  // namespace
}  // namespace scenetest
