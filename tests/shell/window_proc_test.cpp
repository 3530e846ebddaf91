#include <gtest/gtest.h>

#include "shell/shell_test_support.h"

using namespace shelltest;
using platform::MessageKind;

namespace {

class MouseRouting : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Pass();
        screen = Probe("screen", nullptr, 0, 0, 0, 0);
        button = Probe("button", screen, 100, 100, 50, 20);
        button->SetCapturesMouse(true);
        log.clear();
    }
    ProbePane* screen = nullptr;
    ProbePane* button = nullptr;
};

class Keyboard : public ShellTest {};

}  // namespace

TEST_F(MouseRouting, CapturedPaneIsTrackedEveryPassAndReleasedBeforeMouseUp)
{
    Post(MessageKind::kLeftDown, 110, 105);
    Pass();
    EXPECT_EQ(app->CapturePane(), button);
    Pass();   // no message: tracked at the cursor all the same
    Post(MessageKind::kMouseMove, 300, 300);
    Pass();
    Post(MessageKind::kLeftUp, 300, 300);
    Pass();
    Pass();
    EXPECT_EQ(log, (Log{"button MouseDown 10,5", "button MouseTrack 10,5 in mode 0", "button MouseTrack 10,5 in mode 0",
                        "button MouseTrack 200,200 out mode 0", "button MouseUp 300,300"}));
    EXPECT_EQ(app->CapturePane(), nullptr);
}

TEST_F(MouseRouting, ALoopOpenedFromAReleaseTakesTheNextPress)
{
    // The release opens a dialog that runs passes of its own until a press
    // reaches it, as the file chooser does.
    auto* dialog = Probe("dialog", nullptr, 400, 400, 100, 100);
    dialog->SetVisible(false);
    bool pressed = false;
    dialog->onMouseDown = [&] { pressed = true; };
    button->onMouseUp = [&] {
        dialog->SetVisible(true);
        dialog->MakeModal();
        Post(MessageKind::kLeftDown, 410, 410);
        Post(MessageKind::kLeftUp, 410, 410);
        for (int i = 0; i < 4 && !pressed; ++i)
            Pass();
    };
    Post(MessageKind::kLeftDown, 110, 105);
    Post(MessageKind::kLeftUp, 110, 105);
    Drain();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(LogOf("dialog MouseDown"), (Log{"dialog MouseDown 10,10"}));
}

TEST_F(MouseRouting, TopmostModalPaneTakesClicksAndRejectsOthers)
{
    auto* lower = Probe("lower", nullptr, 0, 0, 400, 400);
    lower->MakeModal();
    auto* box = Probe("box", nullptr, 200, 200, 100, 100);
    box->MakeModal();
    auto* ok = Probe("ok", box, 10, 10, 20, 20);
    int beeps = backend->BeepCount();
    Post(MessageKind::kLeftDown, 215, 215);   // on the box's child
    Post(MessageKind::kLeftUp, 215, 215);
    Post(MessageKind::kLeftDown, 50, 50);   // outside the topmost modal pane
    Post(MessageKind::kLeftUp, 50, 50);
    Post(MessageKind::kMouseMove, 250, 250);   // hovering starts from the modal pane
    Post(MessageKind::kMouseMove, 110, 105);   // the button under it is out of reach
    Drain();
    EXPECT_EQ(log, (Log{"ok MouseDown 5,5", "box RejectClick", "box Hover 50,50", "box Hover -90,-95"}));
    EXPECT_EQ(backend->BeepCount(), beeps + 1);
    (void)ok;

    log.clear();
    app->DeletePane(box);
    Post(MessageKind::kLeftDown, 50, 50);   // the lower modal pane is topmost again
    Drain();
    EXPECT_EQ(LogOf("lower"), (Log{"lower MouseDown 50,50"}));
}

TEST_F(MouseRouting, PressesAreExclusive)
{
    Post(MessageKind::kLeftDown, 110, 105);
    Post(MessageKind::kRightDown, 120, 105);   // the left button is held: ignored
    Post(MessageKind::kRightUp, 120, 105);     // does not end the left capture
    Drain();
    EXPECT_EQ(app->CapturePane(), button);
    EXPECT_TRUE(LogOf("button MouseUp").empty());
    EXPECT_TRUE(LogOf("button RightMouseDown").empty());
    Post(MessageKind::kLeftUp, 111, 106);
    Drain();
    EXPECT_EQ(LogOf("button MouseUp"), (Log{"button MouseUp 111,106"}));

    // The same with the right button first.
    log.clear();
    Post(MessageKind::kRightDown, 110, 105);
    Post(MessageKind::kLeftDown, 110, 105);
    Post(MessageKind::kLeftUp, 110, 105);
    Post(MessageKind::kRightUp, 112, 107);
    Drain();
    EXPECT_EQ(LogOf("button Mouse"),
              (Log{"button MouseDown 10,5", "button MouseTrack 10,5 in mode 0", "button MouseUp 112,107 right"}));
    EXPECT_EQ(LogOf("button RightMouseDown"), (Log{"button RightMouseDown 110,105"}));
}

TEST_F(MouseRouting, RightPressReachesTheCapturePaneUnderAModalOnlyWhenItIsTheModal)
{
    auto* box = Probe("box", nullptr, 90, 90, 200, 200);
    box->MakeModal();
    auto* inner = Probe("inner", box, 10, 10, 50, 20);
    inner->SetCapturesMouse(true);
    Post(MessageKind::kRightDown, 105, 105);
    Post(MessageKind::kRightUp, 105, 105);
    Drain();
    EXPECT_TRUE(LogOf("inner RightMouseDown").empty());
    EXPECT_EQ(LogOf("inner MouseUp"), (Log{"inner MouseUp 105,105 right"}));

    box->SetCapturesMouse(true);
    log.clear();
    Post(MessageKind::kRightDown, 105, 105);
    Drain();
    EXPECT_EQ(LogOf("box RightMouseDown"), (Log{"box RightMouseDown 105,105"}));
}

TEST_F(MouseRouting, DoubleClickAndModifiers)
{
    Post(MessageKind::kLeftDown, 110, 105);
    Post(MessageKind::kLeftUp, 110, 105);
    Post(MessageKind::kLeftDoubleClick, 110, 105, true, true);
    Post(MessageKind::kLeftUp, 110, 105);
    Drain();
    EXPECT_EQ(LogOf("button MouseDown"), (Log{"button MouseDown 10,5", "button MouseDown 10,5 double shift control"}));
}

TEST_F(MouseRouting, InputDispatchIsMarkedWhilePanesAndTheGameHandleInput)
{
    bool marked = false;
    button->onMouseDown = [&] { marked = app->IsInInputDispatch(); };
    Post(MessageKind::kLeftDown, 110, 105);
    Pass();
    EXPECT_TRUE(marked);
    EXPECT_FALSE(app->IsInInputDispatch());
    platform::Message arrow;
    arrow.kind = MessageKind::kArrowKeyDown;
    arrow.code = platform::kArrowUp;
    backend->Post(arrow);
    Pass();
    EXPECT_TRUE(game->sawInputDispatch);
}

TEST_F(Keyboard, KeysReachTheGameOnlyWhenActiveAndSetUp)
{
    auto arrow = [&](uint8_t code) {
        platform::Message m;
        m.kind = MessageKind::kArrowKeyDown;
        m.code = code;
        backend->Post(m);
    };
    arrow(platform::kArrowLeft);
    arrow(platform::kArrowDown);
    Post(MessageKind::kOtherKeyDown);   // function keys and the like never reach the game
    PostChar('5', MessageKind::kCharacter, true);
    PostChar('q', MessageKind::kAltCharacter);
    Drain();
    EXPECT_EQ(LogOf("Key"), (Log{"Key 1 0 0", "Key 4 0 0", "Key 53 0 1", "Key 113 1 0"}));

    log.clear();
    gFirstDisplaySetUp = 1;
    arrow(platform::kArrowRight);
    PostChar('a');
    PostChar('b', MessageKind::kAltCharacter);
    Drain();
    EXPECT_TRUE(LogOf("Key").empty());

    gFirstDisplaySetUp = 0;
    platform::Message lost;
    lost.kind = MessageKind::kActivate;
    backend->Post(lost);
    arrow(platform::kArrowRight);
    PostChar('a');
    // Inactive: each pass waits for one message.
    for (int i = 0; i < 3; ++i)
        Pass();
    EXPECT_TRUE(LogOf("Key").empty());
}

TEST_F(Keyboard, CharactersGoToTheDefaultButtonTheFocusedFieldOrTheGame)
{
    auto* box = Probe("box", nullptr, 100, 100, 400, 300);
    box->MakeModal();
    auto* name = Probe("name", box, 10, 10, 100, 20);
    auto* city = Probe("city", box, 10, 40, 100, 20);
    auto* ok = Probe("ok", box, 10, 100, 50, 20);
    auto* outside = Probe("outside", nullptr, 600, 600, 50, 20);
    app->SetFocusable(name, true);
    app->SetFocusable(city, true);
    app->AddDefaultButton(ok);
    app->AddDefaultButton(outside);   // newest first, but outside the modal pane
    Pass();   // the first field of the ring takes the focus
    ASSERT_EQ(app->FocusedField(), name);

    log.clear();
    PostChar('A');
    PostChar(9);    // Tab: the next field, not the game
    PostChar('B');
    PostChar(27);   // Escape: to the game, not the field
    PostChar(13);   // Enter: the default button, though a field has the focus
    Drain();
    EXPECT_EQ(log, (Log{"name KeyChar 65", "name Unfocused", "city Focused", "city KeyChar 66", "Key 27 0 0",
                        "ok Press"}));

    // No default button to press: Enter goes on to the field.
    log.clear();
    ok->SetEnabled(false);
    PostChar(13);
    Drain();
    EXPECT_EQ(log, (Log{"city KeyChar 13"}));
}

TEST_F(Keyboard, FocusMovesAwayFromFieldsThatCannotTakeIt)
{
    auto* a = Probe("a", nullptr, 0, 0, 100, 20);
    auto* b = Probe("b", nullptr, 0, 30, 100, 20);
    app->SetFocusable(a, true);
    app->SetFocusable(b, true);
    Pass();
    ASSERT_EQ(app->FocusedField(), a);

    a->SetVisible(false);
    Pass();
    EXPECT_EQ(app->FocusedField(), b);
    b->SetEnabled(false);
    Pass();
    EXPECT_EQ(app->FocusedField(), nullptr);   // no field can take it

    // A modal pane lets only its own fields have the focus.
    a->SetVisible(true);
    b->SetEnabled(true);
    auto* box = Probe("box", nullptr, 500, 500, 100, 100);
    box->MakeModal();
    auto* c = Probe("c", box, 0, 0, 50, 20);
    app->SetFocusable(c, true);
    Pass();
    EXPECT_EQ(app->FocusedField(), c);
    app->FocusField(a);   // refused
    EXPECT_EQ(app->FocusedField(), c);

    // A popup list holds the focus where it is.
    c->SetVisible(false);
    app->SetPopupOpen(true);
    Pass();
    EXPECT_EQ(app->FocusedField(), c);
    app->SetPopupOpen(false);
    Pass();
    EXPECT_EQ(app->FocusedField(), nullptr);

    // Leaving the ring drops the focus at once.
    app->DeletePane(box);
    Pass();
    EXPECT_EQ(app->FocusedField(), a);
    app->SetFocusable(a, false);
    EXPECT_EQ(app->FocusedField(), nullptr);
}

TEST_F(Keyboard, CloseRequestTakesTheGamesQuitPath)
{
    game->quitOnClose = false;   // a game that asks first
    Post(MessageKind::kCloseRequest);
    Pass();
    EXPECT_EQ(LogOf("CloseRequested"), (Log{"CloseRequested"}));
    EXPECT_FALSE(app->IsQuitting());

    game->quitOnClose = true;   // the default: quit at once
    Post(MessageKind::kCloseRequest);
    Pass();
    EXPECT_TRUE(app->IsQuitting());
    EXPECT_EQ(LogOf("SaveDisplayChoice"), (Log{"SaveDisplayChoice"}));
}

TEST_F(Keyboard, MinimiseTellsTheGameUnlessQuitting)
{
    app->Minimise();
    EXPECT_TRUE(backend->IsMinimised());
    EXPECT_EQ(LogOf("WindowMinimised"), (Log{"WindowMinimised"}));
    Pass();   // the focus goes with it
    EXPECT_FALSE(app->IsActive());
    app->RequestQuit();
    app->Minimise();
    EXPECT_EQ(LogOf("WindowMinimised").size(), 1u);
}
