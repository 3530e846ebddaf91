// The display selection on the headless backend: the test dialog, its
// answers and timer, the remembered choice, the 2D fallbacks, gamma and the
// fatal exits.
#include <gtest/gtest.h>

#include "display/display_fixture.h"
#include "display/display_settings.h"
#include "object_serial.h"

using namespace displaytest;
using platform::Size;

namespace {

// The texts are compared byte for byte, with accented letters as single bytes such as \xE9. Which
// of the four appears tells the tests how the selection ended.
const char kFatal3D[] = "Impossible d'initialiser les graphiques Direct3D";
const char kFatalOk[] = "Avez-vous vu le bouton OK? Essayez encore et cliquez sur le bouton OK quand vous le verrez.";
const char kFatalDirectX[] = "Impossible d'initialiser les graphiques DirectX";
const char kFatalNoneAccepted[] =
    "Aucun mode graphique n'a \xE9t\xE9 accept\xE9. Relancez le jeu et cliquez sur ACCEPTER quand vous verrez le mode "
    "de test.";

std::string Resolution(int w, int h)
{
    return "R\xE9solution: " + std::to_string(w) + " x " + std::to_string(h);
}

// A record that remembers our one 3D device at a size.
DisplaySettings Remembered3D(int32_t width, int32_t height)
{
    // The refresh stays at its default, so the record fits a mode listed with the default rate.
    // Encoding it through the program's own function keeps the byte layout out of the test.
    DisplayChoice c;
    c.threeDRemembered = true;
    c.devicePrimary = true;
    c.direct3DId = kPlatformDevice3DId;
    c.width3D = width;
    c.height3D = height;
    DisplaySettings record;
    EncodeDisplayChoice(c, record);
    return record;
}

// Its largest mode is 800 by 600, so that is the first offer whatever the desktop. Tests return
// this adapter in the non-display pass.
AdapterEntry ThreeDOnlyAdapter()
{
    AdapterEntry a;
    a.hasIdentifier = true;
    a.id = {7, 7, 7};
    a.description = "Carte 3D seule";
    a.videoMemoryBytes = 4u << 20;
    Direct3DDeviceEntry d;
    d.id = {8, 8, 8};
    a.devices.push_back(d);
    a.modes = {{640, 480, 16, 0}, {800, 600, 16, 0}};
    return a;
}

// A picture whose first drawing takes long, as a first frame does on a
// loaded machine.
class SlowFirstDrawing : public Pane {
public:
    // Longer than the dialog waits for an answer: 25 ticks half a second apart are 12500 against
    // 20000. A timer counting from the start would run out before the first frame was done.
    static constexpr uint32_t kTime = 20000;
    void Draw() override
    {
        // The clock jumps inside the drawing itself, once; later frames take no virtual time.
        if (!drawn_)
            platform::AdvanceVirtualClock(kTime);
        drawn_ = true;
    }

private:
    bool drawn_ = false;
};

platform::Message Activation(bool active)
{
    platform::Message m;
    m.kind = platform::MessageKind::kActivate;
    m.active = active;
    return m;
}

class DisplaySelectionTest : public DisplayTest {
protected:
    // The white of the test's box, inside its top left corner, is in the
    // window as last presented.
    bool BoxOnScreen()
    {
        // Reads the presented window and not the surface, so it stays false while the box is drawn
        // but not shown. A dialog must exist when this is called.
        Rect b = Dialog()->Box()->GetScreenBounds();
        platform::Point p = backend->CurrentLetterbox().ToWindow({b.left + 8, b.top + 6});
        return backend->ScreenPixel(p.x, p.y) == 0xFFFFFFFFu;
    }
};

}  // namespace

TEST_F(DisplaySelectionTest, FirstStartOffersTheBestModeAndAcceptingConfirmsIt)
{
    Start({1024, 768});
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(DialogLines(), (std::vector<std::string>{
                                 "3D Test DirectX:  Cliquez ACCEPTER pour s\xE9lectionner ce mode graphique.",
                                 kPlatformAdapterDescription, Resolution(1024, 768), "ACCEPTER", "PASSER au suivant"}));
    // A trial confirms nothing: the first set-up is still open and the game has heard nothing,
    // although the mode is set and the renderer exists.
    EXPECT_EQ(gFirstDisplaySetUp, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(DisplaySize(), (Size{1024, 768}));
    EXPECT_NE(gRenderer, nullptr);
    EXPECT_TRUE(Selection().IsSelectionInProgress());
    // The choice on trial is written, but not yet marked as remembered.
    DisplayChoice on = DecodeDisplayChoice(Record());
    EXPECT_FALSE(on.threeDRemembered);
    EXPECT_TRUE(on.devicePrimary);
    EXPECT_EQ(on.direct3DId, kPlatformDevice3DId);
    EXPECT_EQ(on.width3D, 1024);
    EXPECT_EQ(on.height3D, 768);

    // Passes without an answer leave the dialog and the pending code alone.
    Pass(3);
    EXPECT_EQ(gPendingDisplayChange, 0);
    ASSERT_NE(Dialog(), nullptr);
    Accept();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(gFirstDisplaySetUp, 0);
    // The game hears that the display is ready first and then the memory in kilobytes; 65536 is 64
    // MB.
    EXPECT_EQ(log, (std::vector<std::string>{"DisplayReady", "VideoMemory 65536"}));
    EXPECT_TRUE(DecodeDisplayChoice(Record()).threeDRemembered);
    // The menus and the 3D view share one adapter here, so no separate 2D choice is made.
    EXPECT_FALSE(DecodeDisplayChoice(Record()).twoDRemembered);
    EXPECT_NE(app->ActiveRenderer(), nullptr);
    EXPECT_TRUE(app->IsThreeDMode());
    // Both lists are gone once a mode is accepted. They are null rather than empty, so code that
    // runs later can't walk them.
    EXPECT_EQ(Selection().DeviceList(), nullptr);
    EXPECT_EQ(Selection().CandidateList(), nullptr);
    EXPECT_FALSE(Selection().IsSelectionInProgress());
    EXPECT_TRUE(backend->FatalMessages().empty());
    // The 3D frames of the confirmed display reach the screen.
    int presents = backend->PresentCount();
    Pass(2);
    EXPECT_GT(backend->PresentCount(), presents);
}

TEST_F(DisplaySelectionTest, SkippingWalksTheCandidatesAndEndsSayingNoModeWasAccepted)
{
    Start({1024, 768});
    // Each mode is set while it is on trial.
    for (Size size : {Size{1024, 768}, Size{800, 600}, Size{640, 480}}) {
        ASSERT_NE(Dialog(), nullptr);
        EXPECT_EQ(DialogResolution(), Resolution(size.width, size.height));
        EXPECT_EQ(DisplaySize(), size);
        // The application's width and the root pane have to follow the mode, or panes would be
        // laid out for the previous one.
        EXPECT_EQ(app->ScreenWidth(), size.width);
        EXPECT_EQ(app->RootPane()->GetScreenBounds().right, size.width);
        // The smallest mode isn't skipped inside the loop, so the absence of a fatal message can
        // be checked before the skip that brings it.
        if (size.width > 640)
            Skip();
    }
    EXPECT_TRUE(backend->FatalMessages().empty());
    Skip();
    EXPECT_EQ(backend->FatalMessages(), (std::vector<std::string>{kFatalNoneAccepted}));
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(DisplaySelectionTest, ReleasingTheClickOutsideTheButtonAnswersNothing)
{
    Start({1024, 768});
    // Each button is pressed, then the mouse moves out and is let go there. No code may be left,
    // and the same mode stays on trial.
    Click(*Dialog()->AcceptButton(), false);
    Click(*Dialog()->SkipButton(), false);
    EXPECT_EQ(gPendingDisplayChange, 0);
    EXPECT_EQ(DialogResolution(), Resolution(1024, 768));
    EXPECT_EQ(gFirstDisplaySetUp, 1);
}

TEST_F(DisplaySelectionTest, UnansweredDialogSkipsOnTheTwentyFifthTickOfItsTimer)
{
    Start({1024, 768});
    TestAcceptButton* button = Dialog()->AcceptButton();
    // The serial identifies the button. Comparing addresses wouldn't do, as the next dialog's
    // button could be allocated where the old one was.
    const uint64_t buttonSerial = button->Serial();
    // Stops one tick short of the limit, at 24 of 25. The check on the serial in the loop also
    // guards the plain pointer, which would dangle if the dialog were replaced.
    while (button->Ticks() < TestAcceptButton::kTicksBeforeSkip - 1) {
        platform::AdvanceVirtualClock(TestAcceptButton::kTimerInterval);
        Pass();
        ASSERT_EQ(SerialOf(Dialog()->AcceptButton()), buttonSerial);
    }
    // Not a tick early: half an interval more changes nothing.
    platform::AdvanceVirtualClock(TestAcceptButton::kTimerInterval / 2);
    Pass();
    EXPECT_EQ(SerialOf(Dialog()->AcceptButton()), buttonSerial);
    EXPECT_EQ(DialogResolution(), Resolution(1024, 768));
    // The second half completes the interval, the 25th tick falls due and the next mode goes on
    // trial.
    platform::AdvanceVirtualClock(TestAcceptButton::kTimerInterval / 2);
    Pass();
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(DialogResolution(), Resolution(800, 600));
    EXPECT_EQ(gFirstDisplaySetUp, 1);
    // The new dialog counts from 0 and doesn't inherit the ticks of the old one.
    EXPECT_EQ(Dialog()->AcceptButton()->Ticks(), 0);
}

TEST_F(DisplaySelectionTest, UnansweredTimeRunsFromWhenTheTestIsOnScreen)
{
    constexpr uint32_t kLate = SlowFirstDrawing::kTime;
    constexpr uint32_t kStep = TestAcceptButton::kTimerInterval;
    struct Case {
        const char* what;
        bool slowFrame;     // the first frame takes kLate to draw
        bool windowAway;    // the window loses the focus at once and is back after kLate
    };
    // Two ways to delay the first sight of the dialog. In both, the waiting time may only begin
    // when the box can be seen.
    for (Case c : {Case{"slow first frame", true, false}, Case{"window away at the start", false, true}}) {
        SCOPED_TRACE(c.what);
        beforeStart = [this, c] {
            if (c.slowFrame)
                (new SlowFirstDrawing)->Init(app->RootPane(), 0, 0, 1, 1);
        };
        Start({1024, 768});
        // Taken after Start and before the first pass, so the slow drawing or the time away falls
        // inside the measured span.
        const uint32_t started = platform::TickCount();
        // Posted before the first pass, so the window is already inactive when the loop gets its
        // first turn.
        if (c.windowAway)
            backend->Post(Activation(false));
        const uint64_t buttonSerial = SerialOf(Dialog()->AcceptButton());
        bool back = !c.windowAway;
        Pass();
        // Steps the clock until the box is presented and brings the window back once kLate has
        // passed. The limit of 100 turns keeps a dialog that never shows from hanging the test.
        for (int i = 0; i < 100 && Dialog() != nullptr && !BoxOnScreen(); ++i) {
            platform::AdvanceVirtualClock(kStep);
            if (!back && platform::TickCount() - started >= kLate) {
                backend->Post(Activation(true));
                back = true;
            }
            Pass();
        }
        ASSERT_NE(Dialog(), nullptr);
        ASSERT_TRUE(BoxOnScreen());
        // The same button after at least kLate shows that no skip happened while the box was out
        // of sight.
        ASSERT_EQ(SerialOf(Dialog()->AcceptButton()), buttonSerial);
        const uint32_t shownAt = platform::TickCount();
        EXPECT_GE(shownAt - started, kLate);
        // The run loop goes on at once, then every half second.
        uint32_t skippedAt = 0;
        // The pass comes before the clock moves, so the first turn runs at shownAt itself. With
        // one step per turn, skippedAt is exact to a tick, and 0 means not skipped yet.
        for (int i = 0; i < 100 && skippedAt == 0; ++i) {
            Pass();
            if (Dialog() == nullptr || SerialOf(Dialog()->AcceptButton()) != buttonSerial)
                skippedAt = platform::TickCount();
            else
                platform::AdvanceVirtualClock(kStep);
        }
        // Exactly 25 steps from the first sight: neither the wait before it nor a tick at that
        // moment may count.
        EXPECT_EQ(skippedAt - shownAt, static_cast<uint32_t>(TestAcceptButton::kTicksBeforeSkip) * kStep);
        EXPECT_EQ(DialogResolution(), Resolution(800, 600));
        EXPECT_TRUE(backend->FatalMessages().empty());
        // Called by hand so that the next case starts from a fresh application; beforeStart is
        // replaced at the top of the loop.
        TearDown();
    }
}

TEST_F(DisplaySelectionTest, PressOnAccepterAcceptsHoweverLongItIsHeldOrLateItIsLetGo)
{
    constexpr uint32_t kStep = TestAcceptButton::kTimerInterval;
    // Ticks that fall due while the button is held: 0 lets it go in the pass
    // of the last one.
    for (int held : {0, 1, 4}) {
        // With 0 the release shares a pass with the 25th tick. With 1 that tick falls due while
        // the button is down and the release comes with the one after; with 4 several ticks past
        // the limit fall due during the press.
        SCOPED_TRACE(held);
        log.clear();
        Start({1024, 768});
        Pass(2);
        TestAcceptButton* button = Dialog()->AcceptButton();
    const uint64_t buttonSerial = button->Serial();
        // Brings the button to 24 ticks, so the next one would skip the mode if nobody were
        // pressing.
        while (button->Ticks() < TestAcceptButton::kTicksBeforeSkip - 1) {
            platform::AdvanceVirtualClock(kStep);
            Pass();
            ASSERT_EQ(SerialOf(Dialog()->AcceptButton()), buttonSerial);
        }
        platform::Point at = WindowCentre(*button);
        // The press gets a pass of its own before time moves on, so the button is already held
        // when the deciding tick falls due.
        backend->PostMouse(platform::MessageKind::kLeftDown, at);
        Pass();
        for (int i = 0; i < held; ++i) {
            platform::AdvanceVirtualClock(kStep);
            Pass();
        }
        // The release is queued before the clock advances, so the next pass finds both a release
        // and a due tick. The release has to win.
        backend->PostMouse(platform::MessageKind::kLeftUp, at);
        platform::AdvanceVirtualClock(kStep);
        Pass();
        EXPECT_EQ(Dialog(), nullptr);
        EXPECT_EQ(gFirstDisplaySetUp, 0);
        EXPECT_EQ(log, (std::vector<std::string>{"DisplayReady", "VideoMemory 65536"}));
        EXPECT_TRUE(DecodeDisplayChoice(Record()).threeDRemembered);
        // 1024 shows that the mode on screen was accepted; a skip would have gone on to 800.
        EXPECT_EQ(DecodeDisplayChoice(Record()).width3D, 1024);
        TearDown();
    }
}

TEST_F(DisplaySelectionTest, ButtonsLeaveTheirCodes)
{
    struct Case {
        bool threeD;
        int32_t accept, skip, timeout;
    };
    // A 2D test answers with 1 or 2 and a 3D test with 3 or 4. Running out of time leaves the same
    // code as skipping.
    for (Case c : {Case{false, 1, 2, 2}, Case{true, 3, 4, 4}}) {
        SCOPED_TRACE(c.threeD ? "3D" : "2D");
        Start({1024, 768});
        PString255 description("carte");
        // The offer carries a pointer to the description, which stays alive until after the
        // TearDown at the end of this loop body.
        DisplayTestOffer offer{c.threeD, false, &description, 800, 600, 0};
        DisplayTestDialog* dialog = ShowDisplayTestDialog(offer);
        gPendingDisplayChange = 0;
        // Fire is called directly and no pass follows, so the code can be read before the
        // application acts on it. The global is set back to 0 before the next answer.
        dialog->AcceptButton()->Fire();
        EXPECT_EQ(gPendingDisplayChange, c.accept);
        gPendingDisplayChange = 0;
        dialog->SkipButton()->Fire();
        EXPECT_EQ(gPendingDisplayChange, c.skip);
        gPendingDisplayChange = 0;
        // Its time runs once it has been on screen.
        Pass();
        // Ticks are delivered by hand, without the clock. The bound is twice the limit so that a
        // button that never answers ends the loop, and the count below shows that the code came on
        // the 25th tick.
        for (int i = 0; i < 2 * TestAcceptButton::kTicksBeforeSkip && gPendingDisplayChange == 0; ++i)
            dialog->AcceptButton()->TimerTick();
        EXPECT_EQ(gPendingDisplayChange, c.timeout);
        EXPECT_EQ(dialog->AcceptButton()->Ticks(), TestAcceptButton::kTicksBeforeSkip);
        gPendingDisplayChange = 0;
        TearDown();
    }
}

TEST_F(DisplaySelectionTest, RememberedChoiceIsRestoredWithoutTheDialog)
{
    // First start: skip to 800 by 600 and accept it; the controller keeps
    // the record the application hands back when quitting.
    Start({1024, 768});
    Skip();
    Accept();
    // Quitting makes the application hand its record to the game. It is copied out before
    // TearDown, which ends the application.
    app->RequestQuit();
    DisplaySettings stored = game->saved;
    ASSERT_TRUE(DecodeDisplayChoice(stored).threeDRemembered);
    TearDown();

    log.clear();
    Start({1024, 768}, stored);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(gFirstDisplaySetUp, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"DisplayReady", "VideoMemory 65536"}));
    // 1024 by 768 ranks higher and is available, so 800 by 600 can only come from the record.
    EXPECT_EQ(DisplaySize(), (Size{800, 600}));
    EXPECT_EQ(app->ScreenWidth(), 800);
    EXPECT_NE(app->ActiveRenderer(), nullptr);
    EXPECT_TRUE(DecodeDisplayChoice(Record()).threeDRemembered);
    EXPECT_EQ(DecodeDisplayChoice(Record()).width3D, 800);
}

TEST_F(DisplaySelectionTest, RememberedChoiceThatIsNoLongerOfferedIsIgnored)
{
    struct Case {
        const char* what;
        DisplaySettings record;
    };
    DisplaySettings otherDevice = Remembered3D(800, 600);
    // With the primary flag cleared the record has to match by identifier, and the changed byte
    // makes that one no adapter has.
    otherDevice.bytes[display_settings::kDevicePrimary] = 0;
    otherDevice.bytes[display_settings::kDeviceId] = 9;
    DisplaySettings otherRefresh = Remembered3D(800, 600);
    // The size is offered, but not at 75, and a refresh that differs is enough to reject the
    // record.
    SetRecordInt(otherRefresh, display_settings::kRefresh3D, 75);
    for (const Case& c : {Case{"mode above the desktop", Remembered3D(1280, 1024)},
                          Case{"other adapter", otherDevice}, Case{"other refresh", otherRefresh}}) {
        SCOPED_TRACE(c.what);
        log.clear();
        Start({1024, 768}, c.record);
        ASSERT_NE(Dialog(), nullptr);
        // The selection starts again from the best candidate, and the flag for a remembered choice
        // is cleared while that one is on trial.
        EXPECT_EQ(DialogResolution(), Resolution(1024, 768));
        EXPECT_FALSE(DecodeDisplayChoice(Record()).threeDRemembered);
        EXPECT_TRUE(log.empty());
        TearDown();
    }
}

TEST_F(DisplaySelectionTest, RememberedChoiceThatFailsIsNotTakenSilently)
{
    // The mode is still listed, so the record matches; it is setting the mode that fails.
    beforeStart = [this] { backend->RefuseMode({800, 600}); };
    Start({1024, 768}, Remembered3D(800, 600));
    // The next candidate is only on trial: the player is asked.
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(DialogResolution(), Resolution(1024, 768));
    EXPECT_EQ(gFirstDisplaySetUp, 1);
    // The record already holds the replacement on trial, although nobody has accepted it yet.
    EXPECT_EQ(DecodeDisplayChoice(Record()).width3D, 1024);
}

TEST_F(DisplaySelectionTest, CandidateThatCannotBeSetIsPassedOverUnseen)
{
    // The first and last candidates are refused. The player sees the middle one alone, and
    // skipping it runs past 640 by 480 straight to the end of the list.
    beforeStart = [this] {
        backend->RefuseMode({1024, 768});
        backend->RefuseMode({640, 480});
    };
    Start({1024, 768});
    EXPECT_EQ(DialogResolution(), Resolution(800, 600));
    Skip();
    EXPECT_EQ(backend->FatalMessages(), (std::vector<std::string>{kFatalNoneAccepted}));
}

TEST_F(DisplaySelectionTest, FailedEnumerationEndsTheProgram)
{
    subsystems.configure = [](FakeAdapters& a) { a.failEnumeration = true; };
    Start({1024, 768});
    // An enumeration that fails gives the DirectX message; one that succeeds but yields nothing
    // usable gives the Direct3D message, as the next test shows.
    EXPECT_EQ(backend->FatalMessages(), (std::vector<std::string>{kFatalDirectX}));
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(gRenderer, nullptr);
}

TEST_F(DisplaySelectionTest, NoUsableModeEndsTheProgramWithTheDirect3DMessage)
{
    subsystems.configure = [](FakeAdapters& a) {
        a.usePlatform = false;
        AdapterEntry wide;
        // A default device, so the adapter doesn't fail for want of one. Its modes do: 1280 by 720
        // has a ratio of 1.78 and the other is 32 bits deep.
        wide.devices.push_back({});
        wide.modes = {{1280, 720, 16, 0}, {1024, 768, 32, 0}};
        a.displayPass = {wide};
    };
    Start({1280, 1024});
    EXPECT_EQ(backend->FatalMessages(), (std::vector<std::string>{kFatal3D}));
}

TEST_F(DisplaySelectionTest, ThreeDOnlyAdapterThenAsksForTheTwoDSizeOfThePrimaryDisplay)
{
    subsystems.configure = [](FakeAdapters& a) {
        a.usePlatform = false;
        AdapterEntry primary;   // no 3D device of its own
        primary.description = "Affichage";
        a.displayPass = {primary};
        // The non-display pass repeats the primary adapter, as in a real enumeration, and it must
        // not be offered there.
        a.nonDisplayPass = {primary, ThreeDOnlyAdapter()};
    };
    Start({1280, 1024});
    EXPECT_EQ(DialogLines()[1], "Carte 3D seule");
    EXPECT_EQ(DialogResolution(), Resolution(800, 600));
    EXPECT_TRUE(app->HasSeparate3DDevice());
    Accept();
    // The 3D choice holds; the menus get the desktop size on trial.
    EXPECT_TRUE(DecodeDisplayChoice(Record()).threeDRemembered);
    EXPECT_TRUE(DecodeDisplayChoice(Record()).deviceNonDisplay);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(DialogLines(), (std::vector<std::string>{
                                 "2D Test DirectX:  Cliquez ACCEPTER pour s\xE9lectionner ce mode graphique.",
                                 Resolution(1280, 1024), "ACCEPTER", "PASSER au suivant"}));
    // Accepting the 3D mode is half the work: the first set-up stays open until the 2D size is
    // accepted too. Meanwhile the application is in 2D mode and has no renderer.
    EXPECT_EQ(gFirstDisplaySetUp, 1);
    EXPECT_FALSE(app->IsThreeDMode());
    EXPECT_EQ(gRenderer, nullptr);
    Accept();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(gFirstDisplaySetUp, 0);
    // No video memory is reported when the set-up ends on the 2D side.
    EXPECT_EQ(log, (std::vector<std::string>{"DisplayReady"}));
    DisplayChoice c = DecodeDisplayChoice(Record());
    EXPECT_TRUE(c.twoDRemembered);
    EXPECT_EQ(c.width2D, 1280);
    EXPECT_EQ(c.height2D, 1024);
    EXPECT_EQ(DisplaySize(), (Size{1280, 1024}));
}

TEST_F(DisplaySelectionTest, TwoDSizesFallBackStepByStepThenEndTheProgram)
{
    subsystems.configure = [](FakeAdapters& a) {
        // The display pass stays empty, so the 3D-only adapter supplies the one candidate device.
        a.usePlatform = false;
        a.nonDisplayPass = {ThreeDOnlyAdapter()};
    };
    Start({1280, 1024});
    Accept();
    std::vector<std::string> offered{DialogResolution()};
    // Three skips lead from the desktop size through 1024 and 800 to 640, each of them offered in
    // a new dialog.
    for (int i = 0; i < 3; ++i) {
        Skip();
        ASSERT_NE(Dialog(), nullptr);
        offered.push_back(DialogResolution());
    }
    EXPECT_EQ(offered, (std::vector<std::string>{Resolution(1280, 1024), Resolution(1024, 768), Resolution(800, 600),
                                                 Resolution(640, 480)}));
    EXPECT_EQ(DisplaySize(), (Size{640, 480}));
    EXPECT_EQ(DecodeDisplayChoice(Record()).width2D, 640);
    EXPECT_TRUE(backend->FatalMessages().empty());
    // Nothing is left below 640 by 480, so the fourth skip ends the program, with a different
    // message from the one for 3D modes.
    Skip();
    EXPECT_EQ(backend->FatalMessages(), (std::vector<std::string>{kFatalOk}));
    EXPECT_EQ(gFirstDisplaySetUp, 1);
}

TEST_F(DisplaySelectionTest, RememberedTwoDSize)
{
    struct Case {
        const char* what;
        int32_t width, height;
        bool asked;          // a test dialog comes up
        Size expected;
    };
    // 1600 by 1200 is a plausible size that this desktop can't offer, so it drops to 1024 by 768.
    // Negative or absurd values say nothing about the player's wish, and the desktop size is tried
    // instead.
    const Case cases[] = {
        {"offered size, no dialog", 800, 600, false, {800, 600}},
        {"no longer offered: the next size down, on trial", 1600, 1200, true, {1024, 768}},
        {"damaged: the desktop size, on trial", -5, 3, true, {1280, 1024}},
        {"damaged, huge", 100000, 100000, true, {1280, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        subsystems.configure = [](FakeAdapters& a) {
            a.usePlatform = false;
            a.nonDisplayPass = {ThreeDOnlyAdapter()};
        };
        DisplaySettings stored;
        // Only the 2D part is filled in, so the 3D dialog still comes first. The first Accept
        // below answers that one.
        stored.bytes[display_settings::kTwoDRemembered] = 1;
        SetRecordInt(stored, display_settings::kWidth2D, c.width);
        SetRecordInt(stored, display_settings::kHeight2D, c.height);
        Start({1280, 1024}, stored);
        Accept();
        EXPECT_EQ(Dialog() != nullptr, c.asked);
        EXPECT_EQ(DisplaySize(), c.expected);
        // A size restored without a dialog closes the first set-up at once; one on trial keeps it
        // open until the second Accept.
        EXPECT_EQ(gFirstDisplaySetUp, c.asked ? 1 : 0);
        EXPECT_TRUE(backend->FatalMessages().empty());
        if (c.asked) {
            Accept();
            EXPECT_EQ(DecodeDisplayChoice(Record()).width2D, c.expected.width);
        }
        EXPECT_TRUE(DecodeDisplayChoice(Record()).twoDRemembered);
        EXPECT_EQ(log, (std::vector<std::string>{"DisplayReady"}));
        TearDown();
    }
}

TEST_F(DisplaySelectionTest, GammaRampFollowsThePowerCurve)
{
    struct Case {
        float gamma;
        int index;
        uint16_t value;
    };
    // 65535 x (i / 255)^(1 / gamma), truncated.
    const Case cases[] = {
        {1.0f, 0, 0},       {1.0f, 255, 65535}, {1.0f, 1, 257},     {1.0f, 128, 32896},
        {2.0f, 0, 0},       {2.0f, 64, 32831},  {2.0f, 255, 65535}, {0.5f, 128, 16512},
        {1.5f, 100, 35111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gamma " << c.gamma << " at " << c.index);
        platform::GammaRamp ramp = GammaRampFor(c.gamma);
        EXPECT_EQ(ramp.red[c.index], c.value);
        EXPECT_EQ(ramp.green[c.index], c.value);
        EXPECT_EQ(ramp.blue[c.index], c.value);
    }
    // At gamma 1 neighbouring entries are 257 apart, so the ramp rises at each step from 0 to
    // 65535.
    platform::GammaRamp one = GammaRampFor(1.0f);
    for (int i = 1; i < 256; ++i)
        ASSERT_GT(one.red[i], one.red[i - 1]) << i;
}

TEST_F(DisplaySelectionTest, SetGammaAppliesAndRemembersOnlyAUsableRamp)
{
    Start({1024, 768});
    Selection().SetGamma(2.0f);
    EXPECT_EQ(backend->CurrentGammaRamp(), GammaRampFor(2.0f));
    EXPECT_EQ(app->Gamma(), 2.0f);
    // Zero has no 1 / gamma, and the other three give no usable curve. Each is refused whole: the
    // ramp in place and the remembered gamma both stay at 2.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Selection().SetGamma(bad);
        EXPECT_EQ(backend->CurrentGammaRamp(), GammaRampFor(2.0f));
        EXPECT_EQ(app->Gamma(), 2.0f);
    }
    // Without a display there is nothing to set.
    Selection().ReleaseDisplay(false);
    Selection().SetGamma(1.5f);
    EXPECT_EQ(app->Gamma(), 2.0f);
}

TEST_F(DisplaySelectionTest, MissingGammaControlLeavesTheRampAndTheGamma)
{
    subsystems.configure = [](FakeAdapters& a) { a.gammaControl = false; };
    Start({1024, 768});
    platform::GammaRamp before = backend->CurrentGammaRamp();
    Selection().SetGamma(2.0f);
    EXPECT_EQ(backend->CurrentGammaRamp(), before);
    // The gamma isn't remembered either, so the application never claims a value the screen
    // doesn't show.
    EXPECT_EQ(app->Gamma(), 1.0f);
}

TEST_F(DisplaySelectionTest, RendererIsSetUpOnTheDisplayWithTheInitialStates)
{
    Start({1024, 768});
    ASSERT_NE(gRenderer, nullptr);
    EXPECT_TRUE(gRenderer->IsSetUp());
    EXPECT_EQ(app->Device3DFlag(), 1);
    // These states are read before the skip below, which replaces the device they belong to.
    const platform::DeviceState& s = Selection().Device().State();
    EXPECT_EQ(Selection().Device().Width(), 1024);
    EXPECT_EQ(Selection().Device().Height(), 768);
    EXPECT_TRUE(s.depthEnable);
    EXPECT_EQ(s.depthFunction, platform::DepthFunction::kLessEqual);
    EXPECT_EQ(s.magFilter, platform::TextureFilter::kBilinear);
    EXPECT_EQ(s.minFilter, platform::TextureFilter::kPoint);
    EXPECT_TRUE(s.alphaTest);
    EXPECT_EQ(s.alphaRef, 0);
    // A skip rebuilds the device on the next mode; the old renderer is gone.
    Skip();
    ASSERT_NE(gRenderer, nullptr);
    EXPECT_EQ(Selection().Device().Width(), 800);
    EXPECT_EQ(app->ActiveRenderer() != nullptr, true);
}

TEST_F(DisplaySelectionTest, DialogDrawsItsBoxInThreeD)
{
    Start({1024, 768});
    Pass(2);
    // The black screen with the white box centred on it.
    const platform::Surface16& front = backend->FrontSurface();
    Rect box = Dialog()->Box()->GetScreenBounds();
    // The box is 520 by 170, so on this screen its corner is at 252, 299.
    EXPECT_EQ(box.left, (1024 - 520) / 2);
    EXPECT_EQ(box.top, (768 - 170) / 2);
    EXPECT_EQ(front.Row(5)[5], gColourBlack);
    EXPECT_EQ(front.Row(box.top + 5)[box.left + 5], gColourWhite);
    // The framed boxes under the buttons: black edge, white inside.
    Rect accept = Dialog()->AcceptButton()->GetScreenBounds();
    // 195 centres a button 130 wide in the box: (520 - 130) / 2. The second button starts at 140,
    // 5 pixels below the end of the first at 110 + 25.
    EXPECT_EQ(accept.left - box.left, 195);
    EXPECT_EQ(accept.top - box.top, 110);
    EXPECT_EQ(accept.right - accept.left, 130);
    EXPECT_EQ(accept.bottom - accept.top, 25);
    EXPECT_EQ(Dialog()->SkipButton()->GetScreenBounds().top - box.top, 140);
    // 60 pixels along the top row is on the frame; 3 pixels in from both edges is past the frame
    // and still clear of the label.
    EXPECT_EQ(front.Row(accept.top)[accept.left + 60], gColourBlack);
    EXPECT_EQ(front.Row(accept.top + 3)[accept.left + 3], gColourWhite);
    // Black text on the white: the title line, and the label of each box.
    auto blackIn = [&front](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        int n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                n += front.Row(y)[x] == gColourBlack;
        return n;
    };
    // The thresholds are low on purpose: they show that text was drawn without depending on the
    // shapes of the letters. The band from 75 to 105, just above the buttons, has to be blank.
    EXPECT_GT(blackIn(box.left + 5, box.top + 15, box.right - 5, box.top + 30), 100);
    EXPECT_GT(blackIn(accept.left + 2, accept.top + 2, accept.right - 2, accept.bottom - 2), 20);
    EXPECT_EQ(blackIn(box.left + 5, box.top + 75, box.right - 5, box.top + 105), 0);
}

TEST_F(DisplaySelectionTest, LaterSelectionAsksOnlyWhenTheRememberedChoiceFailsAndThenClearsItsDialog)
{
    Start({1024, 768}, Remembered3D(800, 600));
    ASSERT_EQ(gFirstDisplaySetUp, 0);
    log.clear();
    // As when the 3D display is rebuilt later: the remembered choice holds.
    EXPECT_FALSE(Selection().SelectDisplayDevice());
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(DisplaySize(), (Size{800, 600}));
    app->SwitchDisplayMode(true, true);

    // The same record now fails when its mode is set, so the selection falls back to asking, with
    // the best candidate first.
    backend->RefuseMode({800, 600});
    EXPECT_TRUE(Selection().SelectDisplayDevice());
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(DialogResolution(), Resolution(1024, 768));
    Accept();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(DecodeDisplayChoice(Record()).threeDRemembered);
    EXPECT_EQ(DecodeDisplayChoice(Record()).width3D, 1024);
    // The game was told once, at the first confirmation.
    EXPECT_TRUE(log.empty());
}

TEST(DisplayFallback, NextSizeBelowTheScreenWidth)
{
    struct Case {
        int32_t width;
        Size expected;
    };
    // The step is strictly downwards: 1025 gives 1024 by 768, but 1024 itself gives 800 by 600.
    // From 640 down, negative widths included, the answer is 0 by 0, which means no smaller size
    // is left.
    const Case cases[] = {
        {1920, {1024, 768}}, {1025, {1024, 768}}, {1024, {800, 600}}, {801, {800, 600}},
        {800, {640, 480}},   {641, {640, 480}},   {640, {0, 0}},      {-3, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FallbackSize2D(c.width), c.expected) << c.width;
}
