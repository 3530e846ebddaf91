/*
 * Drives the headless backend and its null audio device, then reads back what a player would have
 * seen or heard. Input goes through TakeInput, which hands over at most one thing a pass and also
 * lets the audio device catch up with the clock. Pictures go from the back surface through Flip or
 * CopyToFront to the front one, then through the gamma ramp and the letterbox to a recorded screen
 * read with ScreenPixel. SetDisplayMode has to succeed before any drawing, and Open before the
 * play position moves. Time is a virtual clock the tests move themselves, so counts of frames and
 * ticks are exact.
 */
#include "platform/headless_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/clock.h"

using platform::HeadlessBackend;
using platform::Input;
using platform::InputKind;
using platform::Key;
using platform::Message;
using platform::MessageKind;
using platform::PixelFormat;
using platform::Point;
using platform::Size;
using platform::StreamNotification;

namespace {

Message Char(uint8_t code)
{
    Message m;
    m.kind = MessageKind::kCharacter;
    m.code = code;
    return m;
}

// The code keeps its default, which the first test below relies on being 0.
Message Of(MessageKind kind)
{
    Message m;
    m.kind = kind;
    return m;
}

// The value is in the surface's own format: 0x7C1F is magenta in 5-5-5 but not in 5-6-5.
void Fill(platform::Surface16& s, uint16_t value)
{
    std::fill(s.pixels.begin(), s.pixels.end(), value);
}

}  // namespace

TEST(HeadlessInput, OneMessagePerPassInOrder)
{
    HeadlessBackend backend;
    backend.Post(Char('a'));
    backend.Post(Of(MessageKind::kLeftUp));
    backend.Post(Char('b'));
    const uint8_t expected[] = {'a', 0, 'b'};
    for (uint8_t code : expected) {
        Input in = backend.TakeInput(true);
        ASSERT_EQ(in.kind, InputKind::kMessage);
        EXPECT_EQ(in.message.code, code);
    }
    EXPECT_EQ(backend.TakeInput(true).kind, InputKind::kNothing);
    EXPECT_EQ(backend.BlockingWaits(), 0);   // active passes never wait
}

TEST(HeadlessInput, StreamNotificationsComeBeforeTheQueueLowestFirst)
{
    HeadlessBackend backend;
    StreamNotification flags[12];
    StreamNotification* list[12];
    for (int i = 0; i < 12; ++i)
        list[i] = &flags[i];
    backend.Post(Char('x'));
    // Signalled as 3 before 1, to show that the place in the list decides and not the time of the
    // signal.
    flags[3].Signal();
    flags[1].Signal();
    flags[10].Signal();   // past the tenth: never looked at

    Input in = backend.TakeInput(true, list);
    EXPECT_EQ(in.kind, InputKind::kStreamNotification);
    EXPECT_EQ(in.stream, 1);
    EXPECT_EQ(backend.QueuedMessages(), 1u);   // no message taken in that pass
    in = backend.TakeInput(true, list);
    EXPECT_EQ(in.kind, InputKind::kStreamNotification);
    EXPECT_EQ(in.stream, 3);
    in = backend.TakeInput(true, list);
    EXPECT_EQ(in.kind, InputKind::kMessage);
    EXPECT_EQ(in.message.code, 'x');
    EXPECT_EQ(backend.TakeInput(true, list).kind, InputKind::kNothing);
    EXPECT_TRUE(flags[10].IsSignalled());

    // A signal is seen once; a null slot is skipped.
    flags[0].Signal();
    // The stream number is the slot in the list passed in: flags[0] sits in slot 1 here and is
    // reported as 1.
    StreamNotification* sparse[] = {nullptr, &flags[0]};
    in = backend.TakeInput(true, sparse);
    EXPECT_EQ(in.stream, 1);
    EXPECT_EQ(backend.TakeInput(true, sparse).kind, InputKind::kNothing);
}

TEST(HeadlessInput, InactiveWaitsForMessagesAndLeavesNotificationsAlone)
{
    HeadlessBackend backend;
    StreamNotification flag;
    StreamNotification* list[] = {&flag};
    flag.Signal();
    backend.Post(Of(MessageKind::kMouseMove));
    Input in = backend.TakeInput(false, list);
    EXPECT_EQ(in.kind, InputKind::kMessage);
    EXPECT_EQ(in.message.kind, MessageKind::kMouseMove);
    EXPECT_TRUE(flag.IsSignalled());
    // An empty script cannot block: the wait is counted and returns.
    EXPECT_EQ(backend.TakeInput(false, list).kind, InputKind::kNothing);
    EXPECT_EQ(backend.BlockingWaits(), 1);
}

TEST(HeadlessInput, KeyUpRemovalAndQueueQueries)
{
    HeadlessBackend backend;
    backend.Post(Char('a'));
    backend.Post(Of(MessageKind::kOtherKeyDown));
    backend.Post(Of(MessageKind::kKeyUp));
    backend.Post(Of(MessageKind::kKeyUp));
    EXPECT_TRUE(backend.IsKeyQueued(true));
    EXPECT_TRUE(backend.IsKeyQueued(false));
    // One call takes one key-up out of the middle of the queue, leaving 3 and then 2 of the four
    // messages.
    EXPECT_TRUE(backend.RemoveQueuedKeyUp());
    EXPECT_EQ(backend.QueuedMessages(), 3u);
    EXPECT_TRUE(backend.RemoveQueuedKeyUp());
    EXPECT_FALSE(backend.RemoveQueuedKeyUp());
    // With false, neither the character nor kOtherKeyDown counts: both are still queued, and the
    // answer is false once the two key-ups are gone.
    EXPECT_FALSE(backend.IsKeyQueued(false));
    EXPECT_EQ(backend.TakeInput(true).message.code, 'a');   // the others stay in order
    EXPECT_EQ(backend.TakeInput(true).message.kind, MessageKind::kOtherKeyDown);
    EXPECT_FALSE(backend.IsKeyQueued(true));
}

TEST(HeadlessInput, CursorKeysAndWindowState)
{
    HeadlessBackend backend({1280, 720});
    ASSERT_TRUE(backend.SetDisplayMode({640, 480}));
    // Mouse input is mapped through the letterbox and moves the cursor when taken.
    backend.PostMouse(MessageKind::kLeftDown, {1119, 0}, true, false);
    Input in = backend.TakeInput(true);
    // 640 x 480 fills the height of 1280 x 720 at 1.5 times, with 160 pixels of bar each side:
    // (1119 - 160) / 1.5 is 639.3, so column 639.
    EXPECT_EQ(in.message.position, (Point{639, 0}));
    EXPECT_TRUE(in.message.shift);
    EXPECT_FALSE(in.message.control);
    EXPECT_EQ(backend.CursorPosition(), (Point{639, 0}));
    backend.SetCursorPosition({320, 240});
    EXPECT_EQ(backend.CursorPosition(), (Point{320, 240}));
    backend.ShowCursor(false);
    EXPECT_FALSE(backend.IsCursorVisible());

    backend.SetKeyDown(Key::kControl, true);
    EXPECT_TRUE(backend.IsKeyDown(Key::kControl));
    EXPECT_FALSE(backend.IsKeyDown(Key::kShift));

    EXPECT_TRUE(backend.OpenWindow("x"));
    EXPECT_TRUE(backend.IsWindowOpen());
    EXPECT_EQ(backend.WindowTitle(), "x");
    backend.Minimise();
    EXPECT_TRUE(backend.IsMinimised());
    in = backend.TakeInput(true);
    EXPECT_EQ(in.message.kind, MessageKind::kActivate);
    EXPECT_FALSE(in.message.active);
    Message back = Of(MessageKind::kActivate);
    back.active = true;
    backend.Post(back);
    backend.TakeInput(false);
    EXPECT_FALSE(backend.IsMinimised());

    HeadlessBackend refusing;
    refusing.RefuseWindow(true);
    EXPECT_FALSE(refusing.OpenWindow("x"));
    EXPECT_FALSE(refusing.IsWindowOpen());
}

TEST(HeadlessDisplay, ModesFollowTheFakeDesktop)
{
    HeadlessBackend backend({1280, 1024});
    auto modes = backend.DisplayModes();
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front(), (Size{640, 480}));
    EXPECT_EQ(modes.back(), (Size{1280, 1024}));
    backend.SetDesktopSize({1024, 768});
    EXPECT_EQ(backend.DisplayModes().back(), (Size{1024, 768}));

    // The recorded screen keeps the size it was shown at.
    ASSERT_TRUE(backend.SetDisplayMode({640, 480}));
    // Presented while the desktop is 1024 x 768; making the desktop larger afterwards does not
    // draw again.
    backend.Present();
    backend.SetDesktopSize({1280, 1024});
    EXPECT_EQ(backend.ScreenSize(), (Size{1024, 768}));
    // Outside the recorded screen a pixel reads 0, which differs from the opaque black 0xFF000000
    // of a shown one.
    EXPECT_EQ(backend.ScreenPixel(1279, 1023), 0u);
    EXPECT_EQ(backend.ScreenPixel(1023, 767), 0xFF000000u);
}

TEST(HeadlessDisplay, SurfacesCarryTheChosenPixelFormat)
{
    HeadlessBackend backend;
    struct Case {
        PixelFormat format;
        uint32_t red, green, blue;
    } cases[] = {
        {PixelFormat::k565, 0xF800, 0x07E0, 0x001F},
        {PixelFormat::k555, 0x7C00, 0x03E0, 0x001F},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(backend.SetDisplayMode({800, 600}, c.format));
        EXPECT_EQ(backend.Masks().red, c.red);
        EXPECT_EQ(backend.Masks().green, c.green);
        EXPECT_EQ(backend.Masks().blue, c.blue);
        EXPECT_EQ(backend.BackSurface().format, c.format);
        EXPECT_EQ(backend.FrontSurface().format, c.format);
        EXPECT_EQ(backend.BackSurface().width, 800);
        EXPECT_EQ(backend.FrontSurface().height, 600);
        EXPECT_EQ(backend.DisplaySize(), (Size{800, 600}));
    }
    // Magenta drawn in 5-5-5 shows as magenta.
    Fill(backend.BackSurface(), 0x7C1F);
    // The 5-5-5 case ran last, so that format is still set. Read as 5-6-5 the same value would be
    // red 15, green 32 and blue 31, so this fails if the colour table is built for the wrong
    // format.
    backend.Flip();
    EXPECT_EQ(backend.ScreenPixel(10, 10), 0xFFFF00FFu);
}

TEST(HeadlessDisplay, RefusedAndImpossibleModes)
{
    HeadlessBackend backend;
    // The refusal lasts: the same mode fails again at the end of the test.
    backend.RefuseMode({1024, 768});
    EXPECT_FALSE(backend.SetDisplayMode({1024, 768}));
    EXPECT_FALSE(backend.HasDisplay());
    EXPECT_FALSE(backend.SetDisplayMode({0, 480}));
    EXPECT_FALSE(backend.SetDisplayMode({640, -1}));
    EXPECT_FALSE(backend.SetDisplayMode({100000, 480}));
    EXPECT_TRUE(backend.SetDisplayMode({640, 480}));
    EXPECT_TRUE(backend.HasDisplay());
    // A failed change leaves no half-made display behind.
    EXPECT_FALSE(backend.SetDisplayMode({1024, 768}));
    // The working 640 x 480 display is gone as well, so a caller has to set a mode again before
    // drawing.
    EXPECT_FALSE(backend.HasDisplay());
    EXPECT_EQ(backend.BackSurface().pixels.size(), 0u);
    // Without a display, showing and flipping do nothing.
    backend.Flip();
    backend.Present();
    backend.CopyToFront({0, 0, 10, 10});
    EXPECT_EQ(backend.PresentCount(), 0);
}

TEST(HeadlessDisplay, ANewModeStartsBlackWhateverTheLastOneHeld)
{
    HeadlessBackend backend;
    // Sizes go down and up again, so storage kept from an earlier mode would show its old pixels
    // if it were not cleared.
    const Size sizes[] = {{1024, 768}, {640, 480}, {800, 600}, {1024, 768}};
    for (Size size : sizes) {
        ASSERT_TRUE(backend.SetDisplayMode(size, PixelFormat::k555));
        for (auto* surface : {&backend.BackSurface(), &backend.FrontSurface()}) {
            EXPECT_EQ(surface->width, size.width);
            EXPECT_EQ(surface->pitch, size.width);
            EXPECT_EQ(surface->height, size.height);
            ASSERT_EQ(surface->pixels.size(), static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
            EXPECT_TRUE(std::all_of(surface->pixels.begin(), surface->pixels.end(), [](uint16_t p) { return p == 0; }));
            Fill(*surface, 0x7FFF);
        }
        backend.ReleaseDisplay();
        EXPECT_EQ(backend.BackSurface().width, 0);
        EXPECT_EQ(backend.FrontSurface().pixels.size(), 0u);
        // Release puts the format back to 5-6-5 although 5-5-5 was set.
        EXPECT_EQ(backend.BackSurface().format, PixelFormat::k565);
    }
}

TEST(HeadlessDisplay, FlipExchangesFrontAndBack)
{
    HeadlessBackend backend({640, 480});
    ASSERT_TRUE(backend.SetDisplayMode({640, 480}));
    Fill(backend.BackSurface(), 0xF800);   // frame 1: red
    backend.Flip();
    EXPECT_EQ(backend.ScreenPixel(0, 0), 0xFFFF0000u);
    Fill(backend.BackSurface(), 0x001F);   // frame 2: blue
    // The first flip put the black starting surface at the back, blue was drawn on it, and this
    // flip brings red back there. A caller that redraws only part of a frame must allow for that.
    backend.Flip();
    EXPECT_EQ(backend.ScreenPixel(639, 479), 0xFF0000FFu);
    EXPECT_EQ(backend.FrontSurface().pixels[0], 0x001F);
    // The back buffer holds the frame before last, not a copy of the last.
    EXPECT_EQ(backend.BackSurface().pixels[0], 0xF800);
    EXPECT_EQ(backend.PresentCount(), 2);
}

TEST(HeadlessDisplay, CopyToFrontCopiesTheClippedRectangleOnly)
{
    HeadlessBackend backend({640, 480});
    ASSERT_TRUE(backend.SetDisplayMode({640, 480}));
    Fill(backend.BackSurface(), 0xFFFF);
    // Right and bottom are exclusive, so clipping to 640 x 480 leaves columns 630 to 639 and rows
    // 470 to 479. The checks look just inside and just outside that corner.
    backend.CopyToFront({630, 470, 700, 500});   // runs off the surface
    const auto& front = backend.FrontSurface();
    EXPECT_EQ(front.Row(469)[639], 0);
    EXPECT_EQ(front.Row(470)[629], 0);
    EXPECT_EQ(front.Row(470)[630], 0xFFFF);
    EXPECT_EQ(front.Row(479)[639], 0xFFFF);
    EXPECT_EQ(backend.ScreenPixel(639, 479), 0xFFFFFFFFu);
    EXPECT_EQ(backend.ScreenPixel(0, 0), 0xFF000000u);

    // Clipped to columns 0 and 1 of row 0.
    backend.CopyToFront({-10, -10, 2, 1});
    EXPECT_EQ(front.Row(0)[1], 0xFFFF);
    EXPECT_EQ(front.Row(0)[2], 0);
    EXPECT_EQ(front.Row(1)[0], 0);
    backend.CopyToFront({50, 50, 40, 60});   // empty: nothing copied
    // (45, 55) would lie inside if the swapped left and right edges were put in order, so this
    // shows they are not.
    EXPECT_EQ(front.Row(55)[45], 0);
}

TEST(HeadlessDisplay, GammaRampAppliesToEveryPresentAndAtOnce)
{
    HeadlessBackend backend({640, 480});
    ASSERT_TRUE(backend.SetDisplayMode({640, 480}));
    Fill(backend.BackSurface(), 0xFFFF);
    backend.Flip();
    EXPECT_EQ(backend.ScreenPixel(5, 5), 0xFFFFFFFFu);

    platform::GammaRamp dim = platform::GammaRamp::Identity();
    dim.red[255] = 0x8000;
    dim.green[255] = 0x4000;
    dim.blue[255] = 0x2000;
    int presents = backend.PresentCount();
    backend.SetGammaRamp(dim);
    EXPECT_EQ(backend.PresentCount(), presents + 1);   // the frame on screen changes too
    // White has every channel at 255, so it picks exactly the three changed entries, whose high
    // bytes are 80, 40 and 20.
    EXPECT_EQ(backend.ScreenPixel(5, 5), 0xFF804020u);
    EXPECT_EQ(backend.CurrentGammaRamp(), dim);

    // It survives a mode change.
    ASSERT_TRUE(backend.SetDisplayMode({640, 480}, PixelFormat::k555));
    Fill(backend.BackSurface(), 0x7FFF);
    backend.Flip();
    EXPECT_EQ(backend.ScreenPixel(5, 5), 0xFF804020u);
}

TEST(HeadlessDisplay, PresentsScaledWithBlackBars)
{
    HeadlessBackend backend({1280, 720});
    ASSERT_TRUE(backend.SetDisplayMode({640, 480}));
    auto& back = backend.BackSurface();
    Fill(back, 0x07E0);
    back.Row(0)[0] = 0xF800;       // top-left red
    back.Row(479)[639] = 0x001F;   // bottom-right blue
    backend.Flip();
    ASSERT_EQ(backend.Screen().size(), 1280u * 720u);
    // Source pixels are found by rounding down: column 1118 gives 958 / 1.5 = 638.7, so 638 and
    // green, while 1119 gives 639 and blue. Row 718 gives 478, still green. Column 159 ends the
    // left bar and 1120 begins the right one.
    struct Case {
        int x, y;
        uint32_t colour;
    } cases[] = {
        {0, 0, 0xFF000000},       {159, 360, 0xFF000000}, {1120, 360, 0xFF000000}, {1279, 719, 0xFF000000},
        {160, 0, 0xFFFF0000},     {161, 1, 0xFFFF0000},   {162, 0, 0xFF00FF00},    {640, 360, 0xFF00FF00},
        {1119, 719, 0xFF0000FF},  {1118, 719, 0xFF00FF00}, {1119, 718, 0xFF00FF00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backend.ScreenPixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST(HeadlessAlarms, BeepsAndFatalExitsAreRecorded)
{
    HeadlessBackend backend;
    backend.Beep();   // no sound device open: counted, not heard
    EXPECT_EQ(backend.BeepCount(), 1);

    auto& audio = backend.NullAudio();
    audio.KeepOutput(true);
    ASSERT_TRUE(audio.Open());
    backend.Beep();
    EXPECT_EQ(backend.BeepCount(), 2);
    platform::Delay(300);
    backend.TakeInput(true);   // the device catches up with the clock
    const auto& out = audio.Output();
    // 300 ms at 44.1 frames a millisecond is 13230 frames, two samples each. The product is taken
    // before the division so that it stays in whole numbers.
    ASSERT_EQ(out.size(), 300u * 441u / 10u * 2u);
    int loud = 0;
    for (size_t i = 0; i < out.size(); ++i)
        loud += std::abs(out[i]) > 1000 ? 1 : 0;
    EXPECT_GT(loud, 1000);
    // The tone is short: the last 100 ms are silent again.
    EXPECT_TRUE(std::all_of(out.end() - 4410 * 2, out.end(), [](int16_t s) { return s == 0; }));

    // FatalExit returns here and records its message, so the test can go on.
    backend.FatalExit("Impossible d'initialiser les graphiques DirectX");
    ASSERT_EQ(backend.FatalMessages().size(), 1u);
    EXPECT_EQ(backend.FatalMessages()[0], "Impossible d'initialiser les graphiques DirectX");
}

TEST(NullAudio, PlayPositionFollowsTheVirtualClock)
{
    // The tick count starts 256 ms before it wraps, so the 1000 ms step below crosses zero.
    HeadlessBackend backend({1024, 768}, 0xFFFFFF00u);   // about to wrap
    auto& audio = backend.NullAudio();
    EXPECT_EQ(audio.PlayPosition(), 0u);   // closed
    ASSERT_TRUE(audio.Open());
    EXPECT_EQ(audio.PlayPosition(), 0u);
    platform::AdvanceVirtualClock(1000);   // across the wrap of the tick count
    // The position counts frames since Open at 44100 a second; worked out from the bare tick value
    // it would be wrong after the wrap.
    EXPECT_EQ(audio.PlayPosition(), 44100u);
    platform::AdvanceVirtualClock(10);
    EXPECT_EQ(audio.PlayPosition(), 44541u);
    platform::Delay(2000);
    EXPECT_EQ(audio.PlayPosition(), 132741u);
    audio.Close();
    EXPECT_EQ(audio.PlayPosition(), 0u);

    audio.SetAvailable(false);
    EXPECT_FALSE(audio.Open());
    EXPECT_FALSE(audio.IsOpen());
}

TEST(NullAudio, MixerRunsForPlayedFramesOnlyAndNeverUnderTheLock)
{
    HeadlessBackend backend;
    auto& audio = backend.NullAudio();
    uint64_t asked = 0;
    audio.SetMixer([&](int16_t* frames, int count) {
        asked += static_cast<uint64_t>(count);
        for (int i = 0; i < count * platform::kAudioChannels; ++i)
            EXPECT_EQ(frames[i], 0);   // arrives silent
        // Dirties the buffer, so the silence check fails if a later call gets it uncleared.
        frames[0] = 100;
    });
    ASSERT_TRUE(audio.Open());
    platform::AdvanceVirtualClock(500);
    {
        // A pump while the lock is held must not call the mixer. The block ends the lock before
        // the next pump.
        platform::AudioLock lock(audio);
        audio.Pump();
        EXPECT_EQ(asked, 0u);
    }
    audio.Pump();
    // The 500 ms held back under the lock are not lost: 500 times 44.1 is 22050.
    EXPECT_EQ(asked, 22050u);
    EXPECT_EQ(audio.MixedFrames(), 22050u);
    audio.Pump();
    EXPECT_EQ(asked, 22050u);   // nothing new played
    platform::AdvanceVirtualClock(1);
    backend.TakeInput(true);
    // One millisecond is 44.1 frames, of which the 44 whole ones are mixed; TakeInput pumps as
    // well.
    EXPECT_EQ(asked, 22094u);
}

TEST(HeadlessBackendInstall, ReplacingKeepsTheVirtualClock)
{
    auto& first = platform::InstallHeadlessBackend({800, 600}, 100);
    EXPECT_EQ(platform::gBackend, &first);
    auto& second = platform::InstallHeadlessBackend({1024, 768}, 500);
    EXPECT_EQ(platform::gBackend, &second);
    // Fails if the first backend, on its way out, switches off the clock the second has just set
    // to 500.
    EXPECT_TRUE(platform::UsingVirtualClock());
    EXPECT_EQ(platform::TickCount(), 500u);
    // Installing null leaves no backend and gives up the virtual clock too.
    platform::InstallBackend(nullptr);
    EXPECT_EQ(platform::gBackend, nullptr);
    EXPECT_FALSE(platform::UsingVirtualClock());
}
