/*
 * Runs the sound manager on the null audio device and compares what it plays sample by sample.
 * Tests write marked sound files, start a manager, move the virtual clock with Play or RunLoop,
 * then look at voices, buffers, waiting lists or the recorded output. 3D sounds compete for voices
 * by kind and distance, and loops left without one wait until Service finds them one. The single
 * stream voice is refilled half by half as its notifications are served. Manager and listener are
 * globals that the fixtures clear again.
 */
#include "media/sound_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "media/sound_instance.h"
#include "media/sound_voice.h"
#include "identity_listener.h"
#include "media_support.h"

namespace {

using media_test::MarkedMono;
using media_test::MarkedStereo;
using media_test::SoundTest;

// A stereo frame of 16-bit samples takes 4 bytes, so a half of 1,048,576 bytes is 262,144 frames
// or 5.94 seconds.
constexpr uint32_t kHalfFrames = kStreamHalfBytes / 4;

TEST(VoiceCount, FollowsTheProcessorScoreWithinThreeToSeventeen)
{
    // From 400 to 3,000 the rows fit score / 200 + 1, rounded down: 700 gives 3 + 1 = 4 and 3,000
    // gives 16. Lower scores stay at the floor of 3, and one point above 3,000 the count reaches
    // its ceiling of 17.
    struct Case {
        int32_t score;
        int32_t voices;
    } cases[] = {{-5, 3},   {0, 3},     {400, 3},    {700, 4},   {1000, 6},
                 {2000, 11}, {3000, 16}, {3001, 17}, {100000, 17}};
    for (const Case& c : cases)
        EXPECT_EQ(VoiceCountForScore(c.score), c.voices) << c.score;
}

class SoundManagerTest : public SoundTest {
protected:
    SoundManagerTest() { gSoundListener = &listener_; }
    // This runs before the base destructor deletes the manager, and listener_ dies in between, so
    // without this line the global would point at a dead object meanwhile.
    ~SoundManagerTest() override { gSoundListener = nullptr; }

    SoundVoice* Voice2D(int i) { return gSoundManager->Voices2D().GetAs<SoundVoice>(i); }
    SoundVoice* Voice3D(int i) { return gSoundManager->Voices3D().GetAs<SoundVoice>(i); }
    std::vector<int16_t> BufferSamples(SoundVoice* v)
    {
        platform::AudioLock lock(backend_.Audio());
        const ZeroedSamples& samples = v->Buffer()->samples;
        return {samples.data(), samples.data() + samples.size()};
    }

    // Plays on, serving stream notifications as the run loop does and the
    // manager every 333 ms; the number of notifications served.
    int RunLoop(uint32_t ms)
    {
        int served = 0;
        for (uint32_t t = 0; t < ms; t += 10) {
            platform::AdvanceVirtualClock(10);
            platform::Input in = backend_.TakeInput(true, gSoundManager->StreamNotifications());
            if (in.kind == platform::InputKind::kStreamNotification) {
                gSoundManager->OnStreamNotification(in.stream);
                ++served;
            }
            // Kept in a member, so the period runs on from one RunLoop call to the next. In steps
            // of 10 ms, 333 is first reached at 340.
            sinceService_ += 10;
            if (sinceService_ >= 333) {
                sinceService_ = 0;
                gSoundManager->Service();
            }
            gSoundManager->KeepLoopsInFirstCopy();
        }
        return served;
    }

    IdentityListener listener_;
    uint32_t sinceService_ = 0;
};

TEST_F(SoundManagerTest, WithoutSoundOutputEverythingIsQuiet)
{
    // Must come before the manager starts, since that is when it opens the output.
    backend_.NullAudio().SetAvailable(false);
    SoundManager& m = StartManager();
    // The file exists, so the silence below comes from the missing output and not from a missing
    // sound.
    folder_.WriteSound(152, 1, MarkedMono(100, 1));
    EXPECT_FALSE(m.IsInitialised());
    EXPECT_FALSE(m.IsEnabled());
    m.SetEnabled(true);
    EXPECT_FALSE(m.IsEnabled());
    m.PlaySound(152, 0);
    EXPECT_EQ(m.ManagedSounds().Count(), 0);
    EXPECT_EQ(m.FindOrLoadSound(152, 0), nullptr);
    EXPECT_EQ(m.AllocateVoice(1, 1, 0.0f, true, false), nullptr);
    // The caller owns the stream and gets an object even without output, one that reports itself
    // finished.
    std::unique_ptr<StreamedSound> music(m.PlayStreamed(5010, 0, false));
    EXPECT_TRUE(music->IsFinished());
    m.Service();
}

TEST_F(SoundManagerTest, MakesItsVoicesOnceAndReleasesTheOutput)
{
    SoundManager& m = StartManager(5000);
    EXPECT_TRUE(m.IsInitialised());
    EXPECT_TRUE(m.IsEnabled());
    EXPECT_EQ(m.Voices2D().Count(), 2);
    EXPECT_EQ(m.Voices3D().Count(), 17);
    // 1,048,576 bytes of 16-bit mono last 11.9 seconds. The stream voice has twice the bytes but
    // is stereo, so it lasts just as long.
    EXPECT_EQ(Voice2D(0)->BufferBytes(), 1048576u);
    EXPECT_EQ(Voice3D(16)->BufferBytes(), 1048576u);
    EXPECT_TRUE(Voice3D(0)->HasThreeD());
    EXPECT_EQ(m.StreamVoice()->BufferBytes(), 2097152u);
    EXPECT_EQ(m.StreamVoice()->Buffer()->channels, 2);
    EXPECT_TRUE(backend_.Audio().IsOpen());
    DeleteAndNull(gSoundManager);
    EXPECT_FALSE(backend_.Audio().IsOpen());
}

TEST_F(SoundManagerTest, OneShotPlaysFromTheEndOfItsVoiceAndIsDeletedWhenDone)
{
    // Three seconds: 264,600 bytes.
    std::vector<int16_t> s = MarkedMono(132300, 2);
    folder_.WriteSound(152, 1, s);
    SoundManager& m = StartManager();
    // Must be on before the sound starts, as the comparison below expects its first sample at the
    // start of the output.
    backend_.NullAudio().KeepOutput(true);
    m.PlaySound(152, 0);
    ASSERT_EQ(m.ManagedSounds().Count(), 1);
    SoundVoice* v = Voice2D(0);
    EXPECT_EQ(v->Sound(), m.ManagedSounds().Get(0));
    // 1,048,576 - 264,600 = 783,976: the sound is laid against the end of the buffer, so its last
    // sample is also the buffer's.
    EXPECT_EQ(v->LoopLength(), 783976u);
    EXPECT_EQ(v->PlayPosition(), 783976u);
    Play(1000);
    EXPECT_EQ(v->PlayPosition(), 783976u + 2 * 44100u);
    m.Service();
    EXPECT_EQ(m.ManagedSounds().Count(), 1);
    Play(2100);
    // 3.1 seconds have passed for a sound of 3, so the voice has stopped by itself; the Service
    // that follows clears the sound object away.
    EXPECT_FALSE(v->IsPlaying());
    m.Service();
    EXPECT_EQ(m.ManagedSounds().Count(), 0);
    EXPECT_EQ(v->Sound(), nullptr);
    // Heard unchanged on both sides, then silence.
    const std::vector<int16_t>& out = backend_.NullAudio().Output();
    ASSERT_GE(out.size(), 2 * s.size() + 2);
    for (size_t i = 0; i < s.size(); ++i) {
        ASSERT_EQ(out[2 * i], s[i]) << i;
        ASSERT_EQ(out[2 * i + 1], s[i]) << i;
    }
    EXPECT_EQ(out[2 * s.size()], 0);
}

TEST_F(SoundManagerTest, TwoMegabytesOfSamplesPlayOnlyTheirFirst)
{
    std::vector<int16_t> s = MarkedMono(1000000, 4);
    folder_.WriteSound(152, 1, s);
    SoundManager& m = StartManager();
    backend_.NullAudio().KeepOutput(true);
    m.PlaySound(152, 0);
    SoundVoice* v = Voice2D(0);
    // 2,000,000 bytes do not fit into 1,048,576, so the sound starts at 0 and its tail is left
    // out.
    EXPECT_EQ(v->LoopLength(), 0u);
    Play(12000);
    EXPECT_FALSE(v->IsPlaying());
    const std::vector<int16_t>& out = backend_.NullAudio().Output();
    const size_t played = kVoiceBytes / 2;
    for (size_t i = 0; i < played; ++i)
        ASSERT_EQ(out[2 * i], s[i]) << i;
    EXPECT_TRUE(std::all_of(out.begin() + 2 * played, out.end(), [](int16_t x) { return x == 0; }));
}

TEST_F(SoundManagerTest, LoopFillsItsVoiceWithCopiesAndStaysInTheFirst)
{
    // 100,000 bytes: ten whole copies and one cut one.
    std::vector<int16_t> s = MarkedMono(50000, 3);
    folder_.WriteSound(300, 1, s);
    SoundManager& m = StartManager();
    PositionalLoop loop;
    loop.StartAtPoint(300, 5, 0.0f, 0.0f, 50.0f);
    SoundVoice* v = loop.Voice();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->LoopLength(), 100000u);
    std::vector<int16_t> buffer = BufferSamples(v);
    for (size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], s[i % s.size()]) << i;
    EXPECT_TRUE(v->IsLooping());

    Play(1500);  // 66,150 frames: past the first copy
    EXPECT_EQ(v->PlayPosition(), 132300u);
    m.KeepLoopsInFirstCopy();
    // Taking off one copy, 132,300 - 100,000, lands on the same sample of the loop, so the move
    // cannot be heard.
    EXPECT_EQ(v->PlayPosition(), 32300u);

    // A busy run loop: the voice wraps after its last whole copy, not at
    // the cut one, so the loop stays seamless.
    Play(12000);
    // From sample 16,150, twelve seconds lead to 545,350. The ten whole copies hold 500,000, so
    // the position is 45,350 samples or 90,700 bytes, already inside the first copy.
    EXPECT_EQ(v->PlayPosition(), 2u * ((16150u + 529200u) % 500000u));
    m.KeepLoopsInFirstCopy();
    EXPECT_LE(v->PlayPosition(), 100000u);
}

TEST_F(SoundManagerTest, LoadedSoundsAreCachedByNumberAndVariant)
{
    folder_.WriteSound(152, 1, MarkedMono(10, 1));
    folder_.WriteSound(153, 1, MarkedMono(10, 2));
    SoundManager& m = StartManager();
    SoundData* a = m.FindOrLoadSound(152, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m.FindOrLoadSound(152, 0), a);
    SoundData* b = m.FindOrLoadSound(152, 1);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(m.FindOrLoadSound(999, 0), nullptr);
    // The failed load of 999 leaves no entry.
    EXPECT_EQ(m.LoadedSounds().Count(), 2);

    int32_t numbers[] = {153, 999, 152};
    uint8_t variants[] = {1, 0, 0};
    // One missing file makes the result false but does not stop the rest: 153 is loaded, 999 fails
    // and 152 is in the cache already, so the count rises by one.
    EXPECT_FALSE(m.PreloadSounds(3, numbers, variants));
    EXPECT_EQ(m.LoadedSounds().Count(), 3);
    m.SetEnabled(false);
    EXPECT_EQ(m.FindOrLoadSound(152, 0), nullptr);
}

TEST_F(SoundManagerTest, MissingSoundsFinishAtOnceAndLoopsRetry)
{
    SoundManager& m = StartManager();
    m.PlaySound(777, 0);
    // A sound without a file is still listed, but it has no voice and the next Service removes it.
    ASSERT_EQ(m.ManagedSounds().Count(), 1);
    EXPECT_EQ(Voice2D(0)->Sound(), nullptr);
    m.Service();
    EXPECT_EQ(m.ManagedSounds().Count(), 0);

    PositionalLoop loop;
    loop.StartAtPoint(300, 5, 0.0f, 0.0f, 10.0f);
    EXPECT_EQ(loop.Voice(), nullptr);
    EXPECT_EQ(m.WaitingSounds().Count(), 1);
    m.Service();
    // A failed try keeps the loop waiting, and the failure is not remembered: once the file
    // exists, the next Service starts it.
    EXPECT_EQ(m.WaitingSounds().Count(), 1);
    folder_.WriteSound(300, 1, MarkedMono(1000, 1));
    m.Service();
    EXPECT_NE(loop.Voice(), nullptr);
    EXPECT_EQ(m.WaitingSounds().Count(), 0);
}

TEST_F(SoundManagerTest, FilesTheVoicesCannotPlayAreMissingSounds)
{
    std::vector<uint8_t> good = EncodeWave(1, MarkedMono(100, 1));
    // The header still promises the 10 bytes cut off here.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 10);
    std::vector<uint8_t> absurd = good;
    absurd[40] = absurd[41] = absurd[42] = absurd[43] = 0xFF;  // the data chunk's size
    folder_.WriteBytes(150, truncated);
    folder_.WriteBytes(151, absurd);
    folder_.WriteSound(152, 2, MarkedStereo(100, 1));  // stereo for a mono voice
    folder_.WriteSound(153, 1, MarkedMono(100, 1));
    folder_.WriteSound(5010, 1, MarkedMono(100, 1));  // mono for the stream voice
    SoundManager& m = StartManager();
    for (int32_t number : {150, 151, 152})
        EXPECT_EQ(m.FindOrLoadSound(number, 0), nullptr) << number;
    EXPECT_NE(m.FindOrLoadSound(153, 0), nullptr);
    m.PlaySound(152, 0);
    EXPECT_EQ(Voice2D(0)->Sound(), nullptr);
    std::unique_ptr<StreamedSound> title(m.PlayStreamed(5010, 0, false));
    EXPECT_TRUE(title->IsFinished());
    EXPECT_FALSE(m.StreamVoice()->IsPlaying());
}

struct Busy {
    int32_t kind;
    float distance;
};

struct RankingCase {
    const char* what;
    std::vector<Busy> busy;  // one per 3D voice
    Busy request;
    int stolen;  // index in busy, or -1 when the request gets no voice
};

class VoiceRanking : public SoundManagerTest, public ::testing::WithParamInterface<RankingCase> {};

TEST_P(VoiceRanking, TakesTheVoiceOfTheLowestRankedSound)
{
    const RankingCase& c = GetParam();
    // The clock does not move in this test, so no busy sound ends and frees a voice by itself.
    folder_.WriteSound(209, 1, MarkedMono(44100, 1));
    // Score 0 gives three voices, as many as each row has busy sounds.
    StartManager();
    std::vector<std::unique_ptr<PositionalOneShot>> busy;
    for (const Busy& b : c.busy) {
        busy.push_back(std::make_unique<PositionalOneShot>());
        busy.back()->StartAtPoint(209, b.kind, 0.0f, 0.0f, b.distance);
        ASSERT_NE(busy.back()->Voice(), nullptr);
    }
    PositionalOneShot request;
    request.StartAtPoint(209, c.request.kind, 0.0f, 0.0f, c.request.distance);
    EXPECT_EQ(request.Voice() != nullptr, c.stolen >= 0) << c.what;
    // Exactly the sound at the stolen index may have lost its voice; with -1 all must have kept
    // theirs.
    for (size_t i = 0; i < busy.size(); ++i)
        EXPECT_EQ(busy[i]->Voice() == nullptr, static_cast<int>(i) == c.stolen) << c.what << ": sound " << i;
}

// Each pair is a kind and a distance. The results fit one order: the lowest kind gives way first
// and, within a kind, the farthest. In the fourth row kind 3 at 20 goes, not kind 9 at 30; in the
// last the newcomer at 25 displaces the 6 at 30. Tests are named by index because a test name may
// not hold the spaces of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceRanking,
    ::testing::Values(
        RankingCase{"a far low kind among nearer higher ones", {{16, 10}, {16, 20}, {16, 30}}, {9, 500}, -1},
        // 13 and 15 count as 16, whose limit of 2 keeps three voices.
        RankingCase{"a nearer fourth of a kind", {{13, 10}, {15, 20}, {16, 30}}, {13, 5}, 2},
        RankingCase{"a farther fourth of a kind", {{16, 10}, {16, 20}, {16, 30}}, {16, 40}, -1},
        RankingCase{"a limit of 0 keeps none", {{3, 10}, {3, 20}, {9, 30}}, {9, 5}, 1},
        RankingCase{"a higher kind however far", {{9, 10}, {9, 20}, {9, 30}}, {16, 1000}, 2},
        RankingCase{"the second of a kind limited to 1", {{9, 10}, {6, 20}, {6, 30}}, {6, 25}, 2}),
    [](const ::testing::TestParamInfo<RankingCase>& info) { return "Case" + std::to_string(info.index); });

// A loop that counts its starts.
class CountingLoop : public PositionalLoopBase {
public:
    // Sets the place without starting, so starts counts only the manager's tries. With the
    // identity listener z is the depth, which here equals the distance.
    CountingLoop(int32_t kind, float distance)
    {
        Init(300, kind, 200.0f, 1);
        distance_ = distance;
        z_ = distance;
    }
    void Start() override
    {
        // Counted before the base class tries to start, so failed tries count too.
        ++starts;
        PositionalLoopBase::Start();
    }
    int starts = 0;
};

TEST_F(SoundManagerTest, WaitingLoopsComeBackNearestFirstAndSkipTheirKindOnceOneFails)
{
    folder_.WriteSound(300, 1, MarkedMono(1000, 1));
    SoundManager& m = StartManager();
    // Every voice busy with a higher kind.
    std::vector<std::unique_ptr<PositionalLoop>> high;
    for (int i = 0; i < 3; ++i) {
        high.push_back(std::make_unique<PositionalLoop>());
        // Kind 16 outranks 4 and 5, so the waiting loops cannot take any of the three voices.
        high.back()->StartAtPoint(300, 16, 0.0f, 0.0f, 10.0f + i);
    }
    CountingLoop a(5, 10.0f);
    CountingLoop b(5, 20.0f);
    CountingLoop c(4, 5.0f);
    // Added out of order, and one of them twice: the list must end up sorted and hold each loop
    // once.
    m.AddWaiting(&b);
    m.AddWaiting(&c);
    m.AddWaiting(&a);
    m.AddWaiting(&a);
    EXPECT_EQ(m.WaitingSounds().Count(), 3);
    m.Service();
    EXPECT_EQ(a.starts, 1);
    // b was skipped because a, nearer and of the same kind, had just failed; c is of another kind
    // and so had its own try.
    EXPECT_EQ(b.starts, 0);
    EXPECT_EQ(c.starts, 1);
    EXPECT_EQ(m.WaitingSounds().Get(0), &a);

    // A freed voice goes to the nearest of the highest kind.
    high.pop_back();
    m.Service();
    EXPECT_NE(a.Voice(), nullptr);
    EXPECT_EQ(b.Voice(), nullptr);
    EXPECT_EQ(m.WaitingSounds().Count(), 2);
}

TEST_F(SoundManagerTest, LoopsRobbedOfTheirVoiceReturnWhenOneFrees)
{
    folder_.WriteSound(300, 1, MarkedMono(1000, 1));
    SoundManager& m = StartManager();
    std::vector<std::unique_ptr<PositionalLoop>> loops;
    for (float d : {10.0f, 20.0f, 30.0f}) {
        loops.push_back(std::make_unique<PositionalLoop>());
        loops.back()->StartAtPoint(300, 5, 0.0f, 0.0f, d);
    }
    auto near = std::make_unique<PositionalLoop>();
    near->StartAtPoint(300, 5, 0.0f, 0.0f, 5.0f);
    ASSERT_NE(near->Voice(), nullptr);
    // The newcomer at 5 pushes out the farthest of its kind, and the robbed loop goes onto the
    // waiting list.
    EXPECT_EQ(loops[2]->Voice(), nullptr);
    ASSERT_EQ(m.WaitingSounds().Count(), 1);
    near.reset();
    m.Service();
    EXPECT_NE(loops[2]->Voice(), nullptr);
    EXPECT_EQ(m.WaitingSounds().Count(), 0);
}

TEST_F(SoundManagerTest, TurningSoundOffStopsEverythingAndLoopsComeBackWhenOn)
{
    folder_.WriteSound(300, 1, MarkedMono(1000, 1));
    folder_.WriteSound(152, 1, MarkedMono(1000, 1));
    folder_.WriteSound(5000, 2, MarkedStereo(1000, 1));
    SoundManager& m = StartManager();
    PositionalLoop loop;
    loop.StartAtPoint(300, 5, 0.0f, 0.0f, 10.0f);
    std::unique_ptr<StreamedSound> ambience(m.PlayStreamed(5000, 1, true));
    m.PlaySound(152, 0);
    ASSERT_NE(ambience->Voice(), nullptr);

    m.SetEnabled(false);
    EXPECT_FALSE(m.IsEnabled());
    EXPECT_EQ(loop.Voice(), nullptr);
    EXPECT_EQ(ambience->Voice(), nullptr);
    EXPECT_FALSE(m.StreamVoice()->IsPlaying());
    EXPECT_FALSE(Voice2D(0)->IsPlaying());
    // Only the two looping sounds wait to come back; the one-shot 152 does not.
    EXPECT_EQ(m.WaitingSounds().Count(), 2);
    EXPECT_TRUE(m.StreamNotifications().empty());
    m.Service();
    EXPECT_EQ(loop.Voice(), nullptr);

    m.SetEnabled(true);
    m.Service();
    EXPECT_NE(loop.Voice(), nullptr);
    EXPECT_NE(ambience->Voice(), nullptr);
    EXPECT_EQ(m.ManagedSounds().Count(), 0);

    // Stopping all sounds forgets the waiting ones.
    m.StopAllSounds();
    EXPECT_TRUE(m.IsEnabled());
    m.Service();
    EXPECT_EQ(loop.Voice(), nullptr);
    EXPECT_EQ(ambience->Voice(), nullptr);
}

TEST_F(SoundManagerTest, StreamFillsBothHalvesFromTheFileAndEndsAfterItsLastBlock)
{
    // Two and a half halves: the third block ends inside the first half.
    std::vector<int16_t> music = MarkedStereo(kHalfFrames * 5 / 2, 7);
    folder_.WriteSound(5010, 2, music);
    SoundManager& m = StartManager();
    backend_.NullAudio().KeepOutput(true);
    std::unique_ptr<StreamedSound> title(m.PlayStreamed(5010, 0, false));
    SoundVoice* v = m.StreamVoice();
    ASSERT_EQ(title->Voice(), v);
    // One flag for each half of the buffer; both are withdrawn when the stream ends.
    ASSERT_EQ(m.StreamNotifications().size(), 2u);
    // The second half holds the next block of the file, not a copy of the first.
    std::vector<int16_t> buffer = BufferSamples(v);
    ASSERT_TRUE(std::equal(buffer.begin(), buffer.end(), music.begin()));

    // The marks come at 5.9, 11.9 and 17.8 seconds. The stream stops at the third, so the rest of
    // the 30 seconds brings no more.
    int served = RunLoop(30000);
    // The middle (third block), the start (silence), the middle (the end).
    EXPECT_EQ(served, 3);
    EXPECT_TRUE(title->IsFinished());
    EXPECT_FALSE(v->IsPlaying());
    EXPECT_TRUE(m.StreamNotifications().empty());
    const std::vector<int16_t>& out = backend_.NullAudio().Output();
    ASSERT_GE(out.size(), 2u * 3 * kHalfFrames + 2);
    ASSERT_TRUE(std::equal(music.begin(), music.end(), out.begin()));
    for (size_t i = music.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
}

TEST_F(SoundManagerTest, ShortStreamIsPaddedWithSilenceAndStops)
{
    folder_.WriteSound(5010, 2, MarkedStereo(1000, 8));
    SoundManager& m = StartManager();
    std::unique_ptr<StreamedSound> title(m.PlayStreamed(5010, 0, false));
    std::vector<int16_t> buffer = BufferSamples(m.StreamVoice());
    EXPECT_TRUE(std::all_of(buffer.begin() + 2000, buffer.end(), [](int16_t s) { return s == 0; }));
    // One half of 5.9 seconds plays, then the notification at the middle ends it.
    EXPECT_EQ(RunLoop(5900), 0);
    EXPECT_FALSE(title->IsFinished());
    EXPECT_EQ(RunLoop(100), 1);
    EXPECT_TRUE(title->IsFinished());
}

TEST_F(SoundManagerTest, LoopingStreamRepeatsItsFileSeamlessly)
{
    // A half is not a whole number of 100,003-frame copies, so the file's end falls inside the
    // blocks, at a different place in each one played here.
    std::vector<int16_t> ambience = MarkedStereo(100003, 9);
    folder_.WriteSound(5001, 2, ambience);
    SoundManager& m = StartManager();
    backend_.NullAudio().KeepOutput(true);
    std::unique_ptr<StreamedSound> rain(m.PlayStreamed(5001, 2, true));
    EXPECT_GE(RunLoop(20000), 3);
    EXPECT_FALSE(rain->IsFinished());
    const std::vector<int16_t>& out = backend_.NullAudio().Output();
    ASSERT_GE(out.size(), 2u * 44100 * 20);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], ambience[i % ambience.size()]) << i;
}

TEST_F(SoundManagerTest, StreamsReplaceEachOtherAndLoopingOnesComeBack)
{
    folder_.WriteSound(5001, 2, MarkedStereo(1000, 1));
    folder_.WriteSound(5010, 2, MarkedStereo(1000, 2));
    SoundManager& m = StartManager();
    std::unique_ptr<StreamedSound> missing(m.PlayStreamed(4999, 0, false));
    EXPECT_EQ(missing->Voice(), nullptr);
    EXPECT_TRUE(missing->IsFinished());

    std::unique_ptr<StreamedSound> rain(m.PlayStreamed(5001, 2, true));
    std::unique_ptr<StreamedSound> title(m.PlayStreamed(5010, 0, false));
    EXPECT_EQ(rain->Voice(), nullptr);
    EXPECT_EQ(title->Voice(), m.StreamVoice());
    // Only the looping stream waits for the voice it lost; the missing one, asked for without
    // looping, does not.
    EXPECT_EQ(m.WaitingSounds().Count(), 1);
    EXPECT_EQ(m.StreamNotifications().size(), 2u);
    title.reset();
    EXPECT_TRUE(m.StreamNotifications().empty());
    m.Service();
    EXPECT_EQ(rain->Voice(), m.StreamVoice());
    rain.reset();
    // Destroying the stream stops the voice and leaves no waiting entry that points at a deleted
    // sound.
    EXPECT_EQ(m.WaitingSounds().Count(), 0);
    EXPECT_FALSE(m.StreamVoice()->IsPlaying());
}

TEST_F(SoundManagerTest, LoopingStreamAskedForWhileSoundIsOffStartsWhenItComesOn)
{
    folder_.WriteSound(5001, 2, MarkedStereo(1000, 1));
    SoundManager& m = StartManager();
    m.SetEnabled(false);
    std::unique_ptr<StreamedSound> rain(m.PlayStreamed(5001, 2, true));
    // The request is kept on the restart list rather than dropped; once sound is on and Service
    // has run, this list and the waiting list are both empty.
    EXPECT_EQ(m.RestartSounds().Count(), 1);
    m.Service();
    EXPECT_EQ(rain->Voice(), nullptr);
    m.SetEnabled(true);
    m.Service();
    EXPECT_EQ(rain->Voice(), m.StreamVoice());
    EXPECT_EQ(m.RestartSounds().Count(), 0);
    EXPECT_EQ(m.WaitingSounds().Count(), 0);
}

TEST_F(SoundManagerTest, StreamFlagsAreKeptInPairsUpToTen)
{
    SoundManager& m = StartManager();
    std::vector<std::unique_ptr<VoiceCandidate>> owners;
    for (int i = 0; i < 6; ++i) {
        owners.push_back(std::make_unique<VoiceCandidate>(0, 0, 0.0f));
        m.SetStreamEvents(owners.back().get(), true);
    }
    // Five pairs fill the ten places, so the flags of the sixth owner are not taken.
    ASSERT_EQ(m.StreamNotifications().size(), 10u);
    EXPECT_EQ(m.StreamNotifications()[9], owners[4]->Notification(1));
    // The last pair moves into the place of a removed one.
    m.SetStreamEvents(owners[1].get(), false);
    // The order is now owners 0, 4, 2, 3, so positions 2 and 3 hold the flags of 4.
    ASSERT_EQ(m.StreamNotifications().size(), 8u);
    EXPECT_EQ(m.StreamNotifications()[2], owners[4]->Notification(0));
    EXPECT_EQ(m.StreamNotifications()[3], owners[4]->Notification(1));
    m.SetStreamEvents(owners[3].get(), false);
    ASSERT_EQ(m.StreamNotifications().size(), 6u);
    // Owner 3 had the last pair, so nothing has to move: 0, 4, 2 remain.
    EXPECT_EQ(m.StreamNotifications()[4], owners[2]->Notification(0));
    // Owner 5 never got a place; withdrawing it must not remove another owner's pair.
    m.SetStreamEvents(owners[5].get(), false);
    EXPECT_EQ(m.StreamNotifications().size(), 6u);
    for (auto& o : owners)
        m.SetStreamEvents(o.get(), false);
    EXPECT_TRUE(m.StreamNotifications().empty());
}

// The run loop's own list of flags, as the application keeps it.
class RecordingHook : public StreamEventHook {
public:
    // Keeps the arguments as they come; two null flags mean that the owner's pair is withdrawn.
    void SetStreamEvents(SoundVoice* owner, platform::StreamNotification* first, platform::StreamNotification* second) override
    {
        calls.push_back({owner, first, second});
    }
    struct Call {
        SoundVoice* owner;
        platform::StreamNotification* first;
        platform::StreamNotification* second;
    };
    std::vector<Call> calls;
};

TEST_F(SoundManagerTest, StreamFlagsGoToTheRunLoopsListWhenItKeepsOne)
{
    std::vector<int16_t> music = MarkedStereo(kHalfFrames * 3, 5);
    folder_.WriteSound(5010, 2, music);
    SoundManager& m = StartManager();
    RecordingHook hook;
    // Has to be set before the stream starts, since its flags are handed over then.
    m.SetStreamEventHook(&hook);
    std::unique_ptr<StreamedSound> title(m.PlayStreamed(5010, 0, false));
    SoundVoice* v = m.StreamVoice();
    ASSERT_EQ(hook.calls.size(), 1u);
    EXPECT_EQ(hook.calls[0].owner, v);
    EXPECT_EQ(hook.calls[0].first, v->Notification(0));
    EXPECT_EQ(hook.calls[0].second, v->Notification(1));
    EXPECT_TRUE(m.StreamNotifications().empty());

    // The middle is reached: the run loop finds the second flag raised and
    // the first half takes the third block.
    Play(6000);
    // Six seconds pass only the middle mark at 5.94, which raises the second flag and leaves the
    // first alone.
    EXPECT_FALSE(v->Notification(0)->IsSignalled());
    ASSERT_TRUE(v->Notification(1)->Take());
    v->StreamEventSignalled(1);
    std::vector<int16_t> buffer = BufferSamples(v);
    // Two halves of the file came before the third block, at two values a frame: it starts at 4 x
    // kHalfFrames.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 2 * kHalfFrames, music.begin() + 4 * kHalfFrames));

    title.reset();
    ASSERT_EQ(hook.calls.size(), 2u);
    EXPECT_EQ(hook.calls[1].owner, v);
    EXPECT_EQ(hook.calls[1].first, nullptr);
    EXPECT_EQ(hook.calls[1].second, nullptr);
}

TEST_F(SoundManagerTest, SoundsOutlivingTheManagerLetGoOfItsVoices)
{
    folder_.WriteSound(300, 1, MarkedMono(1000, 1));
    folder_.WriteSound(5001, 2, MarkedStereo(1000, 1));
    StartManager();
    auto loop = std::make_unique<PositionalLoop>();
    loop->StartAtPoint(300, 5, 0.0f, 0.0f, 10.0f);
    std::unique_ptr<StreamedSound> rain(gSoundManager->PlayStreamed(5001, 2, true));
    // The manager goes first here, so it must detach the sounds; their destructors then run with
    // no manager left to call.
    DeleteAndNull(gSoundManager);
    EXPECT_EQ(loop->Voice(), nullptr);
    EXPECT_EQ(rain->Voice(), nullptr);
    loop.reset();
    rain.reset();
}

// One second of output after the sound has started.
struct Loudness {
    double left;
    double right;
};

// Root mean square of each side over the 44,100 frames from firstFrame, which out must hold in
// full. The squares are summed as doubles, since a second of loud ones would overflow an int.
Loudness MeasureSecond(const std::vector<int16_t>& out, size_t firstFrame)
{
    double l = 0.0;
    double r = 0.0;
    for (size_t i = firstFrame; i < firstFrame + 44100; ++i) {
        l += static_cast<double>(out[2 * i]) * out[2 * i];
        r += static_cast<double>(out[2 * i + 1]) * out[2 * i + 1];
    }
    return {std::sqrt(l / 44100), std::sqrt(r / 44100)};
}

// A sine over whole periods has a root mean square of amplitude / sqrt(2), 7,071 for 10,000, which
// is what the measured levels are divided by.
std::vector<int16_t> Tone(uint32_t frames, double frequency, double amplitude)
{
    std::vector<int16_t> s(frames);
    for (uint32_t i = 0; i < frames; ++i)
        s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / 44100.0)));
    return s;
}

TEST_F(SoundManagerTest, MixedSecondOfA3DVoiceHasItsDistanceAndSideInIt)
{
    // 441 Hz repeats every 100 frames, so the loop is seamless.
    folder_.WriteSound(133, 1, Tone(44100, 441.0, 10000.0));
    folder_.WriteSound(152, 1, Tone(88200, 441.0, 10000.0));
    SoundManager& m = StartManager();
    backend_.NullAudio().KeepOutput(true);
    const double source = 10000.0 / std::sqrt(2.0);
    // The expected level falls as 25 / (25 + 0.4 x (distance - 25)), so 100 away gives 25 / 55 =
    // 0.4545. The ear away from the sound is scaled further by 1 - 0.75 x the sideways share of
    // the distance: 0.55 for 60 of 100, 0.25 for wholly to the left.
    struct Case {
        float x, z;
        double left, right;  // of the source's loudness
    } cases[] = {
        // 100 ahead-right at 60 to the side: 25 / (25 + 0.4 x 75), far ear x (1 - 0.75 x 0.6).
        {60.0f, 80.0f, 0.45454545 * 0.55, 0.45454545},
        // Far left, 1,000 away.
        {-1000.0f, 0.0f, 25.0 / 415.0, 25.0 / 415.0 * 0.25},
        // Inside the minimum distance, straight ahead: full level.
        {0.0f, 20.0f, 1.0, 1.0},
        // Behind becomes in front, 1.25 times as far: 50 ahead.
        {0.0f, -40.0f, 25.0 / 35.0, 25.0 / 35.0},
    };
    for (const Case& c : cases) {
        // Lives for one case only, so its voice is free again and each measured second holds one
        // sound.
        PositionalLoop engine;
        engine.StartAtPoint(133, 3, c.x, 0.0f, c.z);
        ASSERT_NE(engine.Voice(), nullptr);
        size_t start = backend_.NullAudio().Output().size() / 2;
        Play(1000);
        Loudness got = MeasureSecond(backend_.NullAudio().Output(), start);
        EXPECT_NEAR(got.left / source, c.left, 0.005) << c.x << "," << c.z;
        EXPECT_NEAR(got.right / source, c.right, 0.005) << c.x << "," << c.z;
    }
    // A plain voice plays at full level on both sides.
    m.PlaySound(152, 0);
    size_t start = backend_.NullAudio().Output().size() / 2;
    Play(1000);
    Loudness got = MeasureSecond(backend_.NullAudio().Output(), start);
    EXPECT_NEAR(got.left / source, 1.0, 0.005);
    EXPECT_NEAR(got.right / source, 1.0, 0.005);
}

}  // namespace
