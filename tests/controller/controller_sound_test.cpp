// The title music, the sound switch and the quit sound, through the sound
// manager on the headless backend's null audio device.
#include <gtest/gtest.h>

#include "controller/controller_fixture.h"
#include "controller/real_objects.h"
#include "media/sound_instance.h"
#include "media/sound_voice.h"
#include "platform/clock.h"

using namespace gametest;

namespace {

// Looks through the sound manager's list for a sound of this number. It needs a sound manager, and
// a hit says that the sound is held, not that it is being heard.
bool Managed(int32_t number)
{
    HandleList& sounds = gSoundManager->ManagedSounds();
    for (int32_t i = 0; i < sounds.Count(); ++i)
        if (sounds.GetAs<SoundInstance>(i)->Number() == number)
            return true;
    return false;
}

}  // namespace

class ControllerSound : public ControllerTest {
protected:
    // The flag is set before a test calls Start(), which is when the sound manager is created.
    void SetUp() override
    {
        ControllerTest::SetUp();
        subsystems.withSound = true;
    }
};

TEST_F(ControllerSound, TheTitleMusicStreamsFromTheStartUntilAKeyIsPressed)
{
    Start();
    ASSERT_NE(gSoundManager, nullptr);
    ASSERT_TRUE(gSoundManager->IsEnabled());
    StreamedSound* music = controller->TitleMusic();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->Number(), GameController::kTitleMusic);
    EXPECT_FALSE(music->IsLooping());
    EXPECT_EQ(gSoundManager->StreamVoice()->Sound(), music);
    // Its refills come through the run loop's flags.
    EXPECT_EQ(app->StreamEventCount(), 2);
    uint32_t start = gSoundManager->StreamVoice()->PlayPosition();
    // Thirty steps of 100 ms make three seconds on the virtual clock, with no real waiting. Each
    // step runs the main loop once, so that stream refills can be served.
    for (int i = 0; i < 30; ++i) {
        platform::AdvanceVirtualClock(100);
        app->MainLoopStep();
    }
    EXPECT_NE(gSoundManager->StreamVoice()->PlayPosition(), start);
    EXPECT_EQ(controller->TitleMusic(), music);

    // A key must end the music completely: pointer, stream voice and stream events are all
    // released.
    Key('x');
    EXPECT_EQ(controller->TitleMusic(), nullptr);
    EXPECT_EQ(gSoundManager->StreamVoice()->Sound(), nullptr);
    EXPECT_EQ(app->StreamEventCount(), 0);
}

TEST_F(ControllerSound, WithSoundOffNothingPlays)
{
    // Written before the start, which reads it. The options begin at byte 65, so gamma lands at 65
    // + kOptionGamma and the sound option stays 0.
    std::vector<uint8_t> prefs(105, 0);
    prefs[65 + kOptionGamma] = 2;
    ScratchFolder::WriteFile(PrefsPath(), prefs);   // every option 0: sound off
    Start();
    EXPECT_FALSE(gSoundManager->IsEnabled());
    EXPECT_EQ(gSoundManager->StreamVoice()->Sound(), nullptr);
    EXPECT_EQ(app->StreamEventCount(), 0);
}

TEST_F(ControllerSound, TheSoundKeyFromAmbientSwitchesEverythingOffAtOnce)
{
    Start();
    InstallNewBattle(controller, 16);
    ASSERT_EQ(controller->options[kOptionSound], 2);
    // Gives the switch a sound to silence. S then steps the option from 2 to 0, and no 2D voice
    // may still play.
    gSoundManager->PlaySound(152, 0);
    Key('S');
    EXPECT_FALSE(gSoundManager->IsEnabled());
    for (int32_t i = 0; i < gSoundManager->Voices2D().Count(); ++i)
        EXPECT_FALSE(gSoundManager->Voices2D().GetAs<SoundVoice>(i)->IsPlaying());
    Key('S');
    EXPECT_TRUE(gSoundManager->IsEnabled());
}

// No battle screen is open, so the quit goes ahead without a question.
TEST_F(ControllerSound, QuittingPlaysItsSoundBeforeTheEnd)
{
    Start();
    controller->Command(kCommandQuitAsked);
    EXPECT_TRUE(Managed(GameController::kQuitSound));
    EXPECT_TRUE(app->IsQuitting());
}
