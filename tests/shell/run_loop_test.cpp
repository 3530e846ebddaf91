/*
 * Drives the application's run loop on the headless backend, mostly one pass at a time, and checks
 * what a pass does with notifications, messages, idle time, sound and frames. The fixtures differ
 * in what Configure asks of the fake subsystems: a plain display, a display selection, or one with
 * a 3D renderer, to which Paced adds frame pacing. Tests read the results from the shared log,
 * from counters on the fakes and from the backend's pixels, and many set or advance a virtual
 * clock. Several call Pass before making a pane, so that drawing queued at start-up does not mix
 * with what they count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "shell/shell_test_support.h"

using namespace shelltest;
using platform::MessageKind;
using platform::StreamNotification;

namespace {

class RunLoop : public ShellTest {};

// A display selection with a 3D renderer.
class ThreeD : public ShellTest {
protected:
    // The flags decide what start-up itself does, as the start-up logs below show, so they are set
    // here and not in a test body.
    void Configure() override
    {
        subsystems.withFakeDisplay = true;
        subsystems.withRenderer = true;
    }
    FakeRenderer& ActiveRenderer() { return subsystems.display->renderer; }
};

// The run loop paced to a 60-frame screen, on the virtual clock that its
// rests move on.
class Paced : public ThreeD {
protected:
    void SetUp() override
    {
        ThreeD::SetUp();
        pane = Probe("pane", nullptr, 0, 0, 10, 10);
        // Away from every screen edge, because a pointer on an edge keeps the loop at its full
        // frame rate and the resting rate would not be seen.
        backend->SetCursorPosition({500, 300});
        app->SetFramePacing(Application::FrameIntervalFor(60), Application::kRestFrameInterval);
    }
    struct Run {
        int frames = 0;
        int passes = 0;
    };
    // The passes of the next ms milliseconds.
    Run RunFor(uint32_t ms)
    {
        Run run;
        // In 3D mode each frame draws the whole tree, so the draws of this one pane count the
        // frames.
        const int before = pane->draws;
        const uint32_t end = platform::TickCount() + ms;
        // The signed difference keeps working when the tick count wraps: from 0xFFFFFFF0, 32 ms
        // gives an end of 0x10, and the difference is still 32. The limit on passes ends the run
        // if the clock stops moving.
        while (static_cast<int32_t>(end - platform::TickCount()) > 0 && run.passes < 100000) {
            Pass();
            ++run.passes;
        }
        run.frames = pane->draws - before;
        return run;
    }

    ProbePane* pane = nullptr;
};

class WithDisplaySelection : public ShellTest {
protected:
    // No renderer here, so tests can ask for display switches without a 3D frame being drawn in
    // every pass.
    void Configure() override { subsystems.withFakeDisplay = true; }
};

// A streaming voice: records which of its notifications came.
class FakeStream : public StreamEventOwner {
public:
    explicit FakeStream(std::vector<int>& heard) : heard_(heard) {}
    // The number is the place in the pair, 0 for first and 1 for second, not the index at which
    // the application keeps the event.
    void StreamEventSignalled(int which) override { heard_.push_back(which); }

    StreamNotification first, second;

private:
    // Belongs to the test and can be shared by several streams, so it has to outlive them. It
    // shows which half of a pair fired, but not whose.
    std::vector<int>& heard_;
};

uint16_t FrontPixel(platform::HeadlessBackend& b, int x, int y)
{
    return b.FrontSurface().Row(y)[x];
}

}  // namespace

TEST_F(RunLoop, StartUpOrderAndFirstDisplay)
{
    // The plain display takes the largest 2D mode at once.
    EXPECT_EQ(startLog, (Log{"StartUp", "GetDisplayChoice", "DisplayReady"}));
    EXPECT_EQ(gFirstDisplaySetUp, 0);
    EXPECT_FALSE(app->IsThreeDMode());
    EXPECT_TRUE(backend->HasDisplay());
    EXPECT_EQ(backend->DisplaySize(), (platform::Size{1024, 768}));
    EXPECT_TRUE(backend->IsWindowOpen());
    EXPECT_EQ(backend->WindowTitle(), "Varnholt: Tollmere");
    EXPECT_EQ(app->DisplayChoice().bytes[0], 0);
    const PString255& folder = app->ProgramFolderPath();
    ASSERT_GT(folder.Length(), 0);
    // The path ends in its separator. The length is asserted first, so the last character is not
    // read from an empty string.
    EXPECT_EQ(folder.CharFromEnd(0), '/');
}

// With a selection to ask, start-up adds the device choice and a switch, the same call that
// pending code 3 makes in a later test.
TEST_F(WithDisplaySelection, StartUpConfirmsARememberedChoiceAsThreeD)
{
    EXPECT_EQ(startLog,
              (Log{"StartUp", "GetDisplayChoice", "SelectDisplayDevice", "Switch accept 3D", "DisplayReady"}));
}

TEST_F(RunLoop, SoundNotificationPassTakesNoMessageButDoesTheRest)
{
    std::vector<int> heard;
    FakeStream music(heard);
    app->SetStreamEvents(&music, &music.first, &music.second);
    auto* pane = Probe("pane", nullptr, 0, 0, 10, 10);
    PostChar('x');
    // The character and the signal are both waiting when the pass starts. The signal wins, and the
    // character is taken one pass later.
    music.second.Signal();
    int idles = game->idles;

    Pass();
    EXPECT_EQ(heard, (std::vector<int>{1}));
    EXPECT_EQ(backend->QueuedMessages(), 1u);   // the character waits
    EXPECT_TRUE(LogOf("Key").empty());
    EXPECT_EQ(game->idles, idles + 1);
    EXPECT_EQ(pane->draws, 1);
    EXPECT_EQ(game->frames, 1);

    Pass();
    // 120 is the character code of 'x'. The count of one below shows that the signal was used up
    // by the first pass.
    EXPECT_EQ(LogOf("Key"), (Log{"Key 120 0 0"}));
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(RunLoop, StreamNotificationsAreLeftAloneWithoutSoundOrDuringAMovie)
{
    std::vector<int> heard;
    FakeStream music(heard);
    app->SetStreamEvents(&music, &music.first, &music.second);
    music.first.Signal();
    subsystems.sound->initialised = false;
    // Skipping the notification does not consume it: the signal raised once above stays set
    // through both blocked passes and is delivered by the last one, as 0 for the first of the
    // pair.
    Pass();
    EXPECT_TRUE(heard.empty());
    subsystems.sound->initialised = true;
    app->SetMoviePlaying(true);
    Pass();
    EXPECT_TRUE(heard.empty());
    app->SetMoviePlaying(false);
    Pass();
    EXPECT_EQ(heard, (std::vector<int>{0}));
}

TEST_F(RunLoop, DefaultProcedureSkipsIdleAndFrameOfThatPassOnly)
{
    Pass();
    auto* pane = Probe("pane", nullptr, 0, 0, 10, 10);
    // The pane made above is still waiting to be drawn, so its draw count tells whether this pass
    // reached the frame.
    Post(MessageKind::kOtherKeyDown);
    int idles = game->idles;
    int loopChecks = subsystems.sound->loopChecks;
    Pass();
    EXPECT_EQ(game->idles, idles);
    EXPECT_EQ(pane->draws, 0);
    EXPECT_EQ(subsystems.sound->loopChecks, loopChecks + 1);   // the sound still runs
    Pass();
    EXPECT_EQ(game->idles, idles + 1);
    EXPECT_EQ(pane->draws, 1);

    // A key release goes to the default procedure too; a mouse move does not.
    Post(MessageKind::kKeyUp);
    // Both messages are queued, but a pass takes one. The key release costs the first pass its
    // idle step, and the second pass takes the mouse move and idles as usual.
    Post(MessageKind::kMouseMove, 500, 500);
    Pass();
    EXPECT_EQ(game->idles, idles + 1);
    Pass();
    EXPECT_EQ(game->idles, idles + 2);
}

TEST_F(RunLoop, WhileAMoviePlaysOnlyTheFirstFiveStepsRun)
{
    Pass();
    auto* pane = Probe("pane", nullptr, 0, 0, 10, 10);
    app->SetMoviePlaying(true);
    int idles = game->idles;
    int loopChecks = subsystems.sound->loopChecks;
    int polls = subsystems.netPolls;
    // Mouse movement reaches the pane under it but does not end the movie, unlike the key press
    // further down.
    Post(MessageKind::kMouseMove, 5, 5);
    Pass();
    EXPECT_EQ(subsystems.netPolls, polls + 1);
    EXPECT_EQ(LogOf("pane"), (Log{"pane Hover 5,5"}));   // dispatched
    EXPECT_EQ(game->idles, idles);
    EXPECT_EQ(pane->draws, 0);
    EXPECT_EQ(subsystems.sound->loopChecks, loopChecks);
    EXPECT_TRUE(app->IsMoviePlaying());

    // A key press ends the movie, and the pass goes on.
    PostChar('a');
    // The pane has stayed dirty since it was made, so the pass that ends the movie also draws it.
    Pass();
    EXPECT_FALSE(app->IsMoviePlaying());
    EXPECT_EQ(game->idles, idles + 1);
    EXPECT_EQ(pane->draws, 1);
    EXPECT_EQ(subsystems.sound->loopChecks, loopChecks + 1);
}

TEST_F(WithDisplaySelection, PendingDisplayChangeCodes)
{
    // Codes 1 and 2 ask for 2D, 3 and 4 for 3D; in each pair the odd code accepts and the even one
    // skips.
    struct Case {
        int32_t code;
        const char* call;
    } cases[] = {{1, "Switch accept 2D"}, {2, "Switch skip 2D"}, {3, "Switch accept 3D"}, {4, "Switch skip 3D"}};
    for (const Case& c : cases) {
        log.clear();
        gPendingDisplayChange = c.code;
        Pass();
        EXPECT_EQ(gPendingDisplayChange, 0);
        // The log is compared after two passes, so a code that was carried out twice would show up
        // as a second entry.
        Pass();   // used once
        EXPECT_EQ(LogOf("Switch"), (Log{c.call})) << c.code;
    }
    log.clear();
    Pass();
    EXPECT_TRUE(LogOf("Switch").empty());
}

// Each owner holds two neighbouring slots, an even one for its first event and the odd one after
// it for its second. Pairs have no lasting position, since a removal can move the last pair, so an
// index must not be kept across calls.
TEST_F(RunLoop, SetStreamEventsRegistersInPairsAndRemovesByMovingTheLastPair)
{
    std::vector<int> heard;
    FakeStream a(heard), b(heard), c(heard), d(heard), e(heard), f(heard);
    app->SetStreamEvents(&a, &a.first, &a.second);
    app->SetStreamEvents(&b, &b.first, &b.second);
    app->SetStreamEvents(&c, &c.first, &c.second);
    ASSERT_EQ(app->StreamEventCount(), 6);

    app->SetStreamEvents(&c);   // the last pair: only the count drops
    EXPECT_EQ(app->StreamEventCount(), 4);
    EXPECT_EQ(app->StreamEvent(2), &b.first);
    EXPECT_EQ(app->StreamEvent(3), &b.second);

    app->SetStreamEvents(&c, &c.first, &c.second);
    // The pairs stand as a in 0 and 1, b in 2 and 3, c in 4 and 5. Removing a moves c down to 0
    // and 1 and leaves b where it was, so the order of registration is not kept.
    app->SetStreamEvents(&a);   // an earlier pair: the last pair takes its slots
    EXPECT_EQ(app->StreamEventCount(), 4);
    EXPECT_EQ(app->StreamEvent(0), &c.first);
    EXPECT_EQ(app->StreamEvent(1), &c.second);
    EXPECT_EQ(app->StreamEventOwnerAt(0), &c);
    EXPECT_EQ(app->StreamEventOwnerAt(1), &c);
    EXPECT_EQ(app->StreamEvent(2), &b.first);
    EXPECT_EQ(app->StreamEventOwnerAt(3), &b);

    app->SetStreamEvents(&a);   // not registered: nothing
    EXPECT_EQ(app->StreamEventCount(), 4);

    app->SetStreamEvents(&d, &d.first, &d.second);
    app->SetStreamEvents(&e, &e.first, &e.second);
    app->SetStreamEvents(&f, &f.first, &f.second);
    // The order is now c, b, d, e, f: five pairs fill the ten slots, with f in 8 and 9.
    EXPECT_EQ(app->StreamEventCount(), 10);
    app->SetStreamEvents(&a, &a.first, &a.second);   // past the tenth: ignored
    EXPECT_EQ(app->StreamEventCount(), 10);
    EXPECT_EQ(app->StreamEvent(8), &f.first);
    EXPECT_EQ(app->StreamEventOwnerAt(9), &f);

    // The owner registered at the index that fired hears which of its pair it was.
    b.second.Signal();
    Pass();
    // b.second sits in slot 3 and is reported as 1, its place in the pair.
    EXPECT_EQ(heard, (std::vector<int>{1}));
}

TEST_F(RunLoop, SoundServiceEvery333MillisecondsAndLoopsEveryPass)
{
    FakeSound& sound = *subsystems.sound;
    platform::UseVirtualClock(true, 0);
    // The next service is counted from the last one: after the service at 333, tick 665 is 332 ms
    // later and too early, and 666 is exactly 333 ms later.
    struct Step {
        uint32_t tick;
        int services;
    } steps[] = {{0, 0}, {332, 0}, {333, 1}, {400, 1}, {665, 1}, {666, 2}};
    int passes = 0;
    int loops = sound.loopChecks;
    for (const Step& s : steps) {
        platform::UseVirtualClock(true, s.tick);
        Pass();
        ++passes;
        EXPECT_EQ(sound.services, s.services) << s.tick;
    }
    EXPECT_EQ(sound.loopChecks, loops + passes);
    // A tick count that wrapped below the last service counts as time passed.
    platform::UseVirtualClock(true, 5);
    // As an unsigned 32-bit difference 5 - 666 is 4294966635, far above 333, so the service runs.
    Pass();
    EXPECT_EQ(sound.services, 3);
}

TEST_F(RunLoop, FrameRateEstimate)
{
    auto* pane = Probe("pane", nullptr, 0, 0, 10, 10);
    // Frames 10 ms apart: 100 per second, from the ring's first stamp and,
    // once the ring is full, from the stamp six frames back.
    for (uint32_t t = 2000; t <= 2100; t += 10) {
        platform::UseVirtualClock(true, t);
        // A 2D frame is drawn only when something is dirty, so the pane is queued again for each
        // one.
        pane->Invalidate();
        ASSERT_TRUE(app->DrawFrame());
        // The frame at 2000 is the first stamp of the series and has no 10 ms interval behind it
        // yet. From then on 1000 / 10 gives 100, and six frames over 60 ms give the same.
        if (t > 2000) {
            EXPECT_FLOAT_EQ(app->FramesPerSecond(), 100.0f) << t;
        }
        EXPECT_EQ(app->LastFrameTick(), t);
    }
    EXPECT_EQ(app->LastFrameTime(), 10);
}

TEST_F(RunLoop, FrameRateSkipsFramesWithinTheSameMillisecond)
{
    auto* pane = Probe("pane", nullptr, 0, 0, 10, 10);
    platform::UseVirtualClock(true, 5000);
    for (int i = 0; i < 20; ++i) {
        pane->Invalidate();
        ASSERT_TRUE(app->DrawFrame());
        // No time passes between these frames, so a rate worked out from them would divide by
        // zero. The estimate has to stay a finite number at every step.
        EXPECT_TRUE(std::isfinite(app->FramesPerSecond()));
    }
    EXPECT_FLOAT_EQ(app->FramesPerSecond(), 8.0f);
    EXPECT_EQ(app->LastFrameTime(), 0);
}

TEST_F(RunLoop, TwoDFrameDrawsDirtyPanesAndCopiesTheirUnion)
{
    Pass();
    auto* a = Probe("a", nullptr, 10, 10, 10, 10);
    auto* b = Probe("b", nullptr, 100, 100, 10, 20);
    a->SetBackgroundColour(0x1111);
    b->SetBackgroundColour(0x2222);
    // The panes cover (10, 10) to (20, 20) and (100, 100) to (110, 120), so the area copied to the
    // front runs from (10, 10) to (110, 120). The marks written straight to the back surface show
    // where the copy ends.
    auto& back = backend->BackSurface();
    back.Row(50)[50] = 0x7777;     // inside the union of the two, in neither
    back.Row(300)[300] = 0x7777;   // outside it
    int frames = game->frames;

    Pass();
    EXPECT_EQ(FrontPixel(*backend, 10, 10), 0x1111);
    EXPECT_EQ(FrontPixel(*backend, 20, 20), 0x1111);   // the 2D fill takes in the right and bottom edges
    EXPECT_EQ(FrontPixel(*backend, 109, 119), 0x2222);
    EXPECT_EQ(FrontPixel(*backend, 50, 50), 0x7777);
    EXPECT_EQ(FrontPixel(*backend, 300, 300), 0);
    EXPECT_EQ(app->DirtyList().Count(), 0);
    EXPECT_EQ(game->frames, frames + 1);

    Pass();   // nothing dirty: no frame
    EXPECT_EQ(game->frames, frames + 1);
    EXPECT_EQ(a->draws, 1);
}

TEST_F(RunLoop, TwoDFillTakesInRightAndBottomEdgesInsideTheScreen)
{
    auto& back = backend->BackSurface();
    // The first rectangle fills columns 0 to 10, hence 11. The second touches the right and bottom
    // screen edges, where column 1024 and row 768 do not exist, so it stays 10 by 10. The third
    // meets only the bottom edge: 11 columns, 10 rows.
    struct Case {
        Rect rect;
        int width, height;
    } cases[] = {{{0, 0, 10, 10}, 11, 11}, {{1014, 758, 1024, 768}, 10, 10}, {{500, 758, 510, 768}, 11, 10}};
    for (const Case& c : cases) {
        std::fill(back.pixels.begin(), back.pixels.end(), 0);
        app->FillRect(c.rect, 0xABCD);
        int count = 0;
        for (uint16_t p : back.pixels)
            count += p == 0xABCD;
        EXPECT_EQ(count, c.width * c.height) << c.rect.left;
    }
}

TEST_F(RunLoop, NoFrameWhileInactiveAndTheLoopWaits)
{
    Pass();
    platform::Message lost;
    lost.kind = MessageKind::kActivate;
    lost.active = false;
    backend->Post(lost);
    Pass();
    EXPECT_FALSE(app->IsActive());
    auto* pane = Probe("pane", nullptr, 0, 0, 10, 10);
    Pass();   // blocks for a message; none comes
    // The pass that took the deactivation started active and did not block. The one after it found
    // the application inactive and the queue empty, and waited.
    EXPECT_EQ(backend->BlockingWaits(), 1);
    EXPECT_EQ(pane->draws, 0);
    EXPECT_EQ(app->HorizontalEdge(), 0);

    platform::Message back;
    back.kind = MessageKind::kActivate;
    back.active = true;
    backend->Post(back);
    Pass();
    EXPECT_TRUE(app->IsActive());
    EXPECT_EQ(LogOf("Reactivated"), (Log{"Reactivated"}));
    // The pane stayed queued while inactive and is drawn in the same pass that takes the
    // activation.
    EXPECT_EQ(pane->draws, 1);
}

TEST_F(RunLoop, EdgeScroll)
{
    // On the left and top, 0 and below scroll. On the far sides scrolling starts at x 1023 and y
    // 767, but with a separate 3D device it starts sooner, at x 1022 and y 765.
    struct Case {
        int32_t x, y;
        bool separate;
        int32_t h, v;
    } cases[] = {
        {0, 0, false, -1, -1},    {-5, 400, false, -1, 0}, {512, 384, false, 0, 0},
        {1022, 766, false, 0, 0}, {1023, 767, false, 1, 1}, {1021, 764, true, 0, 0},
        {1022, 765, true, 1, 1},
    };
    for (const Case& c : cases) {
        app->SetSeparate3DDevice(c.separate);
        app->UpdateEdgeScroll(c.x, c.y);
        EXPECT_EQ(app->HorizontalEdge(), c.h) << c.x << "," << c.y;
        EXPECT_EQ(app->VerticalEdge(), c.v) << c.x << "," << c.y;
    }
}

TEST_F(RunLoop, ProcessorSpeedScore)
{
    // The first case is 100 x 100 / 100 = 100, then 100 x 1000 / 3925 = 25. Both divisions drop
    // the remainder, and a result too large for 32 bits is held at INT32_MAX.
    struct Case {
        int64_t batches;
        uint32_t elapsed;
        int32_t score;
    } cases[] = {
        {100, 100, 25},
        {4000, 100, 1019},
        {4000, 150, 679},            // ((400000 / 150) = 2666) x 1000 / 3925
        {50000000, 100, 12738853},   // past 32 bits on the way
        {INT64_C(1000000000000), 100, INT32_MAX},
        {0, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Application::CpuSpeedScore(c.batches, c.elapsed), c.score) << c.batches << " " << c.elapsed;

    uint32_t before = platform::TickCount();
    app->MeasureCpuSpeed();
    EXPECT_GE(platform::TickCount() - before, 100u);
    // About 100 batches in 100 ms, the same score as the first case above.
    EXPECT_EQ(app->ProcessorSpeed(), 25);
}

TEST_F(ThreeD, FramesDrawTheTreeThenTheGameThenEnd)
{
    ASSERT_TRUE(app->IsThreeDMode());
    FakeRenderer& r = ActiveRenderer();
    auto* pane = Probe("pane", nullptr, 10, 20, 30, 40);
    // 0x0F0F is the 3855 that the Fill entries show.
    pane->SetBackgroundColour(0x0F0F);
    // Here the pointer is drawn inside the frame, after the tree. The RedrawBothBuffers test below
    // does not set this, and its frames log no Cursor entry.
    app->SetSeparate3DDevice(true);
    backend->SetCursorPosition({7, 8});
    log.clear();

    Pass(2);   // a 3D frame is drawn in every pass, dirty or not
    EXPECT_EQ(log, (Log{"BeginFrame", "Fill 10,20 3855", "Cursor 7,8", "EndFrame", "BeginFrame", "Fill 10,20 3855",
                        "Cursor 7,8", "EndFrame"}));
    EXPECT_EQ(game->frames, 2);
    ASSERT_GE(r.viewports.size(), 2u);
    EXPECT_EQ(r.viewports.back(), (Rect{10, 20, 40, 60}));

    // Surfaces lost: no tree, the game's frame still, then the surfaces come back.
    log.clear();
    r.frameBegins = false;
    Pass();
    EXPECT_EQ(log, (Log{"BeginFrame", "RestoreSurfaces"}));
    EXPECT_EQ(game->frames, 3);

    // Before the first display is confirmed the game draws nothing.
    r.frameBegins = true;
    gFirstDisplaySetUp = 1;
    Pass();
    EXPECT_EQ(game->frames, 3);
    // Two draws from the first two passes, none while the surfaces were lost, and one from the
    // last pass: the tree is drawn even though the game's frame is held back.
    EXPECT_EQ(pane->draws, 3);
}

TEST_F(RunLoop, RedrawBothBuffersNeedsARenderer)
{
    EXPECT_FALSE(app->RedrawBothBuffers());   // the plain display has none
}

TEST_F(ThreeD, RedrawBothBuffersDrawsTwoFrames)
{
    log.clear();
    EXPECT_TRUE(app->RedrawBothBuffers());
    EXPECT_EQ(log, (Log{"HideCursor", "BeginFrame", "EndFrame", "BeginFrame", "EndFrame"}));
    ActiveRenderer().setUp = false;
    log.clear();
    EXPECT_FALSE(app->RedrawBothBuffers());
    // The refusal comes before any side effect: not even the cursor was hidden.
    EXPECT_TRUE(log.empty());
}

TEST_F(RunLoop, QuitEndsTheLoopAfterThePassInProgress)
{
    Pass();
    auto* pane = Probe("pane", nullptr, 0, 0, 10, 10);
    int idles = 0;
    game->onIdle = [&] {
        if (++idles == 3)
            app->RequestQuit();
    };
    // RunLoop returns only after a quit, so without the request in the idle hook this call would
    // not end.
    app->RunLoop();
    EXPECT_EQ(idles, 3);
    EXPECT_EQ(pane->draws, 1);   // the quitting pass still drew
    EXPECT_EQ(LogOf("SaveDisplayChoice"), (Log{"SaveDisplayChoice"}));
    EXPECT_TRUE(app->IsQuitting());
    Pass();   // a pass after quitting does nothing
    EXPECT_EQ(idles, 3);
}

TEST_F(RunLoop, ModifierKeysAreSampledOncePerPassWhileTheLoopRuns)
{
    backend->SetKeyDown(platform::Key::kShift, true);
    EXPECT_TRUE(app->IsShiftDown());   // before the loop: the live state
    bool sampledShift = true;
    // Starts as the opposite of the expected value, so the check below passes only if the hook has
    // written it.
    bool sampledControl = true;
    int passes = 0;
    game->onIdle = [&] {
        // Changed after the sample: not seen until the next pass.
        if (++passes == 1) {
            backend->SetKeyDown(platform::Key::kShift, false);
            backend->SetKeyDown(platform::Key::kControl, true);
            sampledShift = app->IsShiftDown();
            sampledControl = app->IsControlDown();
        } else {
            EXPECT_FALSE(app->IsShiftDown());
            EXPECT_TRUE(app->IsControlDown());
            app->RequestQuit();
        }
    };
    app->RunLoop();
    EXPECT_TRUE(sampledShift);
    EXPECT_FALSE(sampledControl);
}

TEST_F(RunLoop, BlankScreenPaintsBlackOnceAndLeavesNoPane)
{
    Pass();
    auto* a = Probe("a", nullptr, 0, 0, 100, 100);
    a->SetBackgroundColour(0x1234);
    Pass();
    ASSERT_EQ(FrontPixel(*backend, 50, 50), 0x1234);
    app->BlankScreen(false);
    // No Pass comes between, so BlankScreen itself brings the black to the front surface.
    EXPECT_EQ(FrontPixel(*backend, 50, 50), 0);
    EXPECT_EQ(FrontPixel(*backend, 1023, 767), 0);
    // The one child is still a, so the blanking has left no pane of its own. With true, the next
    // call deletes the root's children as well.
    EXPECT_EQ(app->RootPane()->ChildCount(), 1);
    app->BlankScreen(true);
    EXPECT_EQ(app->RootPane()->ChildCount(), 0);
    EXPECT_EQ(LogOf("~"), (Log{"~a"}));
}

TEST_F(RunLoop, ActivityCounterAndLargeBlocks)
{
    app->ResetActivityCounter(true);
    EXPECT_EQ(app->ActivityCounter(), 1);
    for (int i = 0; i < 1200; ++i)
        app->IncrementActivityCounter();
    // 1 + 1200 would be 1201, but the counter stops at 999. At the other end, a decrement at 0
    // leaves it at 0.
    EXPECT_EQ(app->ActivityCounter(), 999);
    app->ResetActivityCounter(true);   // not 0: unchanged
    EXPECT_EQ(app->ActivityCounter(), 999);
    app->ResetActivityCounter(false);
    app->DecrementActivityCounter();
    EXPECT_EQ(app->ActivityCounter(), 0);

    size_t size = 524288;
    void* block = app->AllocateLargestBlock(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 524288u);
    app->FreeBlock(block);
}

TEST(FramePacing, IntervalIsWholeMillisecondsNeverShorterThanTheScreensFrame)
{
    // The division rounds up: 1000 / 75 is 13.3 and gives 14, 1000 / 144 is 6.9 and gives 7. At
    // 2000 the result is still 1, not 0, and a rate of 0 or less is treated as 60.
    struct Case {
        int rate;
        uint32_t interval;
    } cases[] = {{60, 17}, {0, 17}, {-1, 17}, {50, 20}, {75, 14}, {120, 9}, {144, 7}, {1000, 1}, {2000, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Application::FrameIntervalFor(c.rate), c.interval) << c.rate;
}

TEST_F(Paced, FramesKeepToTheScreenAfterInputThenDrawTheStirTenTimesASecond)
{
    Post(MessageKind::kMouseMove, 500, 400);
    Run moving = RunFor(Application::kRestAfterInput);
    // One frame every 17 ms makes about 59 in a second, which is how long the full rate lasts
    // after input.
    EXPECT_NEAR(moving.frames, 59, 1);
    // The loop rests between frames instead of turning.
    EXPECT_LE(moving.passes, moving.frames + 2);
    Run still = RunFor(2000);
    // At rest a frame comes every 100 ms, so 2000 ms hold 20.
    EXPECT_NEAR(still.frames, 20, 1);
    // A pass at least every 20 ms for the sound's loops and the network.
    EXPECT_GE(still.passes, 100);
    EXPECT_LE(still.passes, 102);
}

TEST_F(Paced, WhatMovesByItselfKeepsTheFullRateWithoutInput)
{
    struct Case {
        const char* what;
        // Each end undoes its begin, so the next case starts from rest again.
        std::function<void()> begin;
        std::function<void()> end;
    } cases[] = {
        {"playback running", [&] { app->ResetActivityCounter(true); }, [&] { app->ResetActivityCounter(false); }},
        {"pointer on the left edge", [&] { backend->SetCursorPosition({0, 300}); },
         [&] { backend->SetCursorPosition({500, 300}); }},
        {"pointer in the bottom right corner", [&] { backend->SetCursorPosition({1023, 767}); },
         [&] { backend->SetCursorPosition({500, 300}); }},
        {"pane capturing the mouse", [&] { app->SetCapturePane(pane); }, [&] { app->ReleaseMouseCapture(); }},
    };
    // Lets the full-rate time that follows input run out first, so that the frames counted below
    // come from the case alone.
    RunFor(Application::kRestAfterInput);
    for (const Case& c : cases) {
        c.begin();
        // 2000 / 17 is about 118.
        EXPECT_NEAR(RunFor(2000).frames, 118, 2) << c.what;
        c.end();
        // The rate drops at once when the cause ends. If the end counted as input, about a second
        // at full rate would follow and the count would be far above 20.
        EXPECT_NEAR(RunFor(2000).frames, 20, 1) << c.what;
    }
}

TEST_F(Paced, FrameRateAfterARestIsMeasuredAnewFromThePacedRate)
{
    RunFor(3000);
    EXPECT_NEAR(app->FramesPerSecond(), 10.0f, 0.5f);
    // The camera starts to move at the pacing's rate, not the rest's.
    backend->SetCursorPosition({0, 300});
    // Counts frames and not passes, since a pass that only rests draws nothing and leaves the
    // estimate as it was.
    for (int frames = 0; frames < 8;) {
        const int before = pane->draws;
        Pass();
        if (pane->draws == before)
            continue;
        ++frames;
        // 17 ms a frame is about 58.8 per second. If the 100 ms rest were still measured, six
        // frames would span 5 x 17 + 100 = 185 ms and give about 32.
        EXPECT_GT(app->FramesPerSecond(), 55.0f) << frames;
    }
}
