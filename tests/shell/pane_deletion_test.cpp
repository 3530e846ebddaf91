// Panes deleted by their own code: they go at the end of the pass, and the
// command they send arrives after them. Built with AddressSanitizer, any use
// of a deleted pane fails these tests.
#include <gtest/gtest.h>

#include "shell/shell_test_support.h"

using namespace shelltest;
using platform::MessageKind;

namespace {

class PaneDeletion : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Pass();
    }
};

}  // namespace

TEST_F(PaneDeletion, PaneThatDeletesItselfInItsMouseHandler)
{
    auto* note = Probe("note", nullptr, 100, 100, 50, 50);
    note->SetCapturesMouse(true);   // tracked right after its MouseDown
    note->onMouseDown = [note] { note->DeleteItself(); };
    Post(MessageKind::kLeftDown, 110, 110);
    Pass();
    EXPECT_EQ(log, (Log{"note MouseDown 10,10", "note MouseTrack 10,10 in mode 0", "~note"}));
    EXPECT_EQ(app->CapturePane(), nullptr);
    EXPECT_EQ(app->RootPane()->ChildCount(), 0);

    // The rest of the click finds nothing of it.
    Post(MessageKind::kMouseMove, 120, 120);
    Post(MessageKind::kLeftUp, 120, 120);
    Drain();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(PaneDeletion, HiddenAtOnceDeletedAtTheEndOfThePass)
{
    auto* under = Probe("under", nullptr, 0, 0, 500, 500);
    auto* dialog = Probe("dialog", nullptr, 100, 100, 200, 200);
    auto* close = Probe("close", dialog, 0, 0, 20, 20);
    Pass();
    under->draws = 0;
    bool stillThere = false;
    close->onMouseDown = [&] {
        app->DeletePane(dialog);
        EXPECT_TRUE(dialog->IsDeletionPending());
        EXPECT_FALSE(close->IsVisible());
        EXPECT_EQ(app->RootPane()->ChildAt(105, 105), under);
        stillThere = app->RootPane()->ChildCount() == 2;
    };
    game->onIdle = [&] {
        // Later in the same pass: still in the tree, but not drawn.
        EXPECT_EQ(app->RootPane()->ChildCount(), 2);
    };
    Post(MessageKind::kLeftDown, 105, 105);
    Pass();
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(LogOf("~"), (Log{"~dialog", "~close"}));
    EXPECT_GT(under->draws, 0);   // its parent was redrawn in that pass
    EXPECT_EQ(app->RootPane()->ChildCount(), 1);
    game->onIdle = nullptr;
}

TEST_F(PaneDeletion, CommandOfADestroyedPaneArrivesAfterTheDeletion)
{
    auto* screen = Probe("screen", nullptr, 0, 0, 0, 0);
    auto* box = Probe("box", screen, 100, 100, 200, 100);
    box->MakeModal();
    auto* oui = Probe("oui", box, 10, 10, 50, 20);
    oui->SetCapturesMouse(true);
    // The button closes its box and sends its command, as a message box does.
    oui->onMouseUp = [&] { app->DeletePane(box, 81); };
    Post(MessageKind::kLeftDown, 115, 115);
    Post(MessageKind::kLeftUp, 115, 115);
    Drain();
    EXPECT_EQ(LogOf("~"), (Log{"~box", "~oui"}));
    // The command goes where the box's would have gone: its parent, then up.
    auto after = std::find(log.begin(), log.end(), "~oui");
    EXPECT_EQ(Log(after + 1, log.end()), (Log{"screen Command 81", "Command 81"}));
    EXPECT_EQ(app->TopModalPane(), nullptr);
}

TEST_F(PaneDeletion, PaneAndItsAncestorTogetherAreDeletedOnce)
{
    auto* outer = Probe("outer", nullptr, 0, 0, 300, 300);
    auto* middle = Probe("middle", outer, 0, 0, 200, 200);
    auto* inner = Probe("inner", middle, 0, 0, 100, 100);
    auto* sibling = Probe("sibling", outer, 250, 0, 10, 10);
    inner->SetTimerInterval(0);
    sibling->SetTimerInterval(0);
    sibling->onTimer = [&] { log.push_back("sibling tick"); };
    // The inner pane's timer deletes itself, its grandparent and itself again,
    // each with a command; the grandparent's subtree stops ticking.
    inner->onTimer = [&] {
        app->DeletePane(inner, 1);
        app->DeletePane(outer, 2);
        app->DeletePane(inner, 3);
        EXPECT_TRUE(app->IsInTimerPass());
    };
    Pass();
    EXPECT_TRUE(LogOf("sibling").empty());
    EXPECT_EQ(LogOf("~"), (Log{"~inner", "~outer", "~middle", "~sibling"}));
    // Each command goes to the nearest ancestor that stays: the root, so the game.
    EXPECT_EQ(LogOf("Command"), (Log{"Command 1", "Command 2", "Command 3"}));
    EXPECT_EQ(app->RootPane()->ChildCount(), 0);
}

TEST_F(PaneDeletion, CommandsMayDeleteMorePanesInTheirTurn)
{
    auto* first = Probe("first", nullptr, 0, 0, 100, 100);
    auto* second = Probe("second", nullptr, 200, 0, 100, 100);
    first->SetCapturesMouse(true);
    first->onMouseDown = [&] { app->DeletePane(first, 5); };
    // The game answers the first box's command by replacing the second with a third.
    game->onCommand = [&](int32_t command) {
        if (command == 5) {
            app->DeletePane(second, 6);
            Probe("third", nullptr, 0, 0, 10, 10);
        }
    };
    Post(MessageKind::kLeftDown, 10, 10);
    Pass();
    EXPECT_EQ(LogOf("~"), (Log{"~first", "~second"}));
    EXPECT_EQ(LogOf("Command"), (Log{"Command 5", "Command 6"}));
    ASSERT_EQ(app->RootPane()->ChildCount(), 1);
    EXPECT_EQ(app->CapturePane(), nullptr);
}

TEST_F(PaneDeletion, OutsideAnyHandlerADeletionIsImmediate)
{
    auto* screen = Probe("screen", nullptr, 0, 0, 0, 0);
    auto* p = Probe("p", screen, 0, 0, 10, 10);
    app->DeletePane(p, 9);
    EXPECT_EQ(log, (Log{"~p", "screen Command 9", "Command 9"}));
    ProbePane* owned = Probe("owned", screen, 0, 0, 10, 10);
    DeletePaneAndNull(owned);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(screen->ChildCount(), 0);
}

TEST_F(PaneDeletion, DeleteChildrenDuringInputWaitsForTheEndOfThePass)
{
    auto* screen = Probe("screen", nullptr, 0, 0, 0, 0);
    auto* go = Probe("go", screen, 0, 0, 10, 10);
    Probe("label", screen, 20, 0, 10, 10);
    go->onMouseDown = [&] {
        app->RootPane()->DeleteChildren();   // the whole screen, this button with it
        EXPECT_EQ(app->RootPane()->ChildCount(), 1);
        EXPECT_FALSE(go->IsVisible());
    };
    Post(MessageKind::kLeftDown, 5, 5);
    Pass();
    EXPECT_EQ(LogOf("~"), (Log{"~screen", "~go", "~label"}));
    EXPECT_EQ(app->RootPane()->ChildCount(), 0);
}

TEST_F(PaneDeletion, ClickOutsideAModalPaneThatVanishes)
{
    // A pane that goes when a click misses it, as a notice does.
    class Notice : public ProbePane {
    public:
        using ProbePane::ProbePane;
        void RejectClick() override
        {
            ProbePane::RejectClick();
            DeleteOnRejectClick();
        }
    };
    auto* notice = new Notice(log, "notice");
    notice->InitModal(nullptr, 100, 100, 50, 50);
    Post(MessageKind::kLeftDown, 10, 10);
    Post(MessageKind::kLeftUp, 10, 10);
    Post(MessageKind::kLeftDown, 10, 10);
    Drain();
    EXPECT_EQ(LogOf("notice"), (Log{"notice RejectClick"}));
    EXPECT_EQ(LogOf("~"), (Log{"~notice"}));
    EXPECT_EQ(app->TopModalPane(), nullptr);
}
