#include <gtest/gtest.h>

#include "shell/shell_test_support.h"

using namespace shelltest;

namespace {

class PaneTree : public ShellTest {};

bool IsDirty(const Application& app, const Pane* pane)
{
    return app.DirtyList().Contains(pane);
}

}  // namespace

TEST_F(PaneTree, RootCoversTheScreenAndNullParentMeansRoot)
{
    Pane* root = app->RootPane();
    EXPECT_EQ(root->GetScreenBounds(), (Rect{0, 0, 1024, 768}));
    EXPECT_TRUE(root->IsTransparent());
    Pane* p = Probe("p", nullptr, 10, 20, 30, 40);
    EXPECT_EQ(p->Parent(), root);
    EXPECT_EQ(p->GetScreenBounds(), (Rect{10, 20, 40, 60}));
}

TEST_F(PaneTree, Placement)
{
    // A 640 by 480 parent at (100, 50).
    Pane* parent = Probe("parent", nullptr, 100, 50, 640, 480);
    struct Case {
        int32_t x, y, w, h;
        Rect bounds;
    } cases[] = {
        {-1, 10, 200, 100, {320, 60, 520, 160}},     // centred: parent x 220
        {10, -5, 100, 80, {110, 250, 210, 330}},     // centred vertically: (480 - 80) / 2
        {0, 0, 0, 0, {100, 50, 740, 530}},           // no size: the parent's
        {5, 5, -3, 20, {105, 55, 740, 75}},          // a negative width too, then clipped
        {600, 400, 100, 100, {700, 450, 740, 530}},  // past the parent: clipped to it
        {700, 10, 50, 10, {740, 60, 740, 70}},       // wholly outside on the right: no width
        {-1, -1, 700, 500, {100, 50, 740, 530}},     // larger than the parent, centred
    };
    for (const Case& c : cases) {
        Pane* p = Probe("c", parent, c.x, c.y, c.w, c.h);
        EXPECT_EQ(p->GetScreenBounds(), c.bounds) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(p->Parent(), parent);
    }
}

TEST_F(PaneTree, ClipRect)
{
    Pane* p = Probe("p", nullptr, 100, 100, 100, 50);   // 100..200 x 100..150
    struct Case {
        Rect in, out;
    } cases[] = {
        {{120, 110, 130, 120}, {120, 110, 130, 120}},
        {{50, 50, 150, 120}, {100, 100, 150, 120}},
        {{150, 140, 400, 400}, {150, 140, 200, 150}},
        {{10, 110, 50, 120}, {50, 110, 50, 120}},     // left of the pane: empty, at its right edge
        {{120, 300, 130, 400}, {120, 150, 130, 150}},   // below the pane: empty, at its bottom edge
    };
    for (const Case& c : cases) {
        Rect r = c.in;
        p->ClipRect(r);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
    }
}

TEST_F(PaneTree, ContainsAndTopmostChild)
{
    Pane* a = Probe("a", nullptr, 0, 0, 100, 100);
    Pane* b = Probe("b", nullptr, 50, 50, 100, 100);
    Pane* grandchild = Probe("g", a, 10, 10, 10, 10);
    Pane* root = app->RootPane();

    EXPECT_TRUE(root->Contains(grandchild));
    EXPECT_TRUE(a->Contains(grandchild));
    EXPECT_FALSE(b->Contains(grandchild));
    EXPECT_FALSE(a->Contains(a));
    EXPECT_TRUE(a->Contains(nullptr));
    EXPECT_FALSE(b->Contains(nullptr));

    EXPECT_EQ(root->ChildAt(60, 60), b);   // the last child is on top
    EXPECT_EQ(root->ChildAt(20, 20), a);
    EXPECT_EQ(root->ChildAt(500, 500), nullptr);
    b->SetVisible(false);
    EXPECT_EQ(root->ChildAt(60, 60), a);
}

TEST_F(PaneTree, InvalidationKeepsOnlyOutermostDirtyPanes)
{
    Pass();   // draws what start-up queued
    ASSERT_EQ(app->DirtyList().Count(), 0);
    Pane* parent = Probe("parent", nullptr, 0, 0, 200, 200);
    Pane* child = Probe("child", parent, 0, 0, 50, 50);
    Pane* other = Probe("other", nullptr, 300, 0, 50, 50);
    // Placing a pane queues it; the child's parent was queued already.
    EXPECT_TRUE(IsDirty(*app, parent));
    EXPECT_FALSE(IsDirty(*app, child));
    EXPECT_TRUE(IsDirty(*app, other));

    Pass();
    child->Invalidate();
    child->Invalidate();
    EXPECT_EQ(app->DirtyList().Count(), 1);
    parent->Invalidate();   // takes its dirty child off the list
    EXPECT_EQ(app->DirtyList().Count(), 1);
    EXPECT_TRUE(IsDirty(*app, parent));

    Pass();
    parent->SetVisible(false);   // hiding queues the parent, here the root
    EXPECT_TRUE(IsDirty(*app, app->RootPane()));
    Pass();
    child->Invalidate();   // not visible through its parent: nothing
    EXPECT_EQ(app->DirtyList().Count(), 0);
    parent->SetVisible(true);   // showing queues the pane
    EXPECT_TRUE(IsDirty(*app, parent));
    EXPECT_EQ(app->DirtyList().Count(), 1);

    Pass();
    child->SetEnabled(false);
    EXPECT_TRUE(IsDirty(*app, child));
    Pass();
    child->SetEnabled(false);   // unchanged: nothing
    EXPECT_EQ(app->DirtyList().Count(), 0);
}

// A pane drawn again under one that overlaps it, as a screen's button under
// a dialog, leaves the upper one on top; a pane above that overlaps nothing
// of it is not drawn again.
TEST_F(PaneTree, APaneRedrawnUnderAnotherLeavesTheUpperOneOnTop)
{
    auto* screen = Probe("screen", nullptr, 0, 0, 400, 300);
    auto* tile = Probe("tile", screen, 200, 50, 100, 100);
    auto* corner = Probe("corner", screen, 0, 250, 40, 40);
    auto* dialog = Probe("dialog", nullptr, 100, 100, 200, 100);
    auto* aside = Probe("aside", nullptr, 500, 0, 50, 50);
    const uint16_t red = app->PackColour16(255, 0, 0), blue = app->PackColour16(0, 0, 255);
    tile->SetBackgroundColour(red);
    dialog->SetBackgroundColour(blue);
    Pass();
    const int32_t dialogDraws = dialog->draws, asideDraws = aside->draws;
    tile->Invalidate();
    Pass();
    EXPECT_EQ(backend->BackSurface().Row(120)[250], blue);
    EXPECT_EQ(backend->FrontSurface().Row(120)[250], blue);
    EXPECT_EQ(backend->BackSurface().Row(60)[250], red);
    EXPECT_EQ(dialog->draws, dialogDraws + 1);
    EXPECT_EQ(aside->draws, asideDraws);
    corner->Invalidate();
    Pass();
    EXPECT_EQ(dialog->draws, dialogDraws + 1);
}

TEST_F(PaneTree, DeletionLeavesNothingBehind)
{
    Pane* dialog = Probe("dialog", nullptr, 100, 100, 300, 200);
    dialog->MakeModal();
    Pane* field = Probe("field", dialog, 10, 10, 100, 20);
    Pane* button = Probe("button", dialog, 10, 50, 100, 20);
    app->SetFocusable(field, true);
    app->FocusField(field);
    app->AddDefaultButton(button);
    app->SetCapturePane(button);
    gHoverPane = field;
    Pass();
    field->Invalidate();
    ASSERT_EQ(app->TopModalPane(), dialog);
    ASSERT_EQ(app->FocusedField(), field);

    delete field;   // outside any pass: at once
    EXPECT_EQ(gHoverPane, nullptr);
    EXPECT_EQ(app->FocusedField(), nullptr);
    EXPECT_FALSE(IsDirty(*app, field));
    EXPECT_TRUE(IsDirty(*app, dialog));   // the parent is redrawn
    EXPECT_EQ(dialog->ChildCount(), 1);
    EXPECT_EQ(dialog->ChildAtIndex(0), button);

    app->DeletePane(dialog);   // with its button
    EXPECT_EQ(LogOf("~"), (Log{"~field", "~dialog", "~button"}));
    EXPECT_EQ(app->TopModalPane(), nullptr);
    EXPECT_EQ(app->CapturePane(), nullptr);
    EXPECT_EQ(app->FindDefaultButton(), nullptr);
    EXPECT_EQ(app->RootPane()->ChildCount(), 0);
    EXPECT_FALSE(app->RootPane()->Contains(nullptr));
}

TEST_F(PaneTree, ChildrenKeepTheirStackingWhenOneGoes)
{
    Pane* a = Probe("a", nullptr, 0, 0, 100, 100);
    Pane* b = Probe("b", nullptr, 0, 0, 100, 100);
    Pane* c = Probe("c", nullptr, 0, 0, 100, 100);
    app->DeletePane(a);
    Pane* root = app->RootPane();
    ASSERT_EQ(root->ChildCount(), 2);
    EXPECT_EQ(root->ChildAtIndex(0), b);
    EXPECT_EQ(root->ChildAtIndex(1), c);
    EXPECT_EQ(root->ChildAt(50, 50), c);
}

TEST_F(PaneTree, Timers)
{
    platform::UseVirtualClock(true, 1000);
    auto* every = Probe("every", nullptr, 0, 0, 10, 10);
    auto* slow = Probe("slow", nullptr, 0, 0, 10, 10);
    auto* none = Probe("none", nullptr, 0, 0, 10, 10);
    auto* nested = Probe("nested", slow, 0, 0, 5, 5);
    every->SetTimerInterval(0);
    slow->SetTimerInterval(100);
    nested->SetTimerInterval(0);
    slow->SetVisible(false);   // hidden panes keep their timers

    Pass(3);   // the clock stands still: an interval of 0 still ticks every pass
    EXPECT_EQ(every->ticks, 3);
    EXPECT_EQ(slow->ticks, 1);   // 1000 - 0 >= 100 at the first pass
    EXPECT_EQ(nested->ticks, 3);
    EXPECT_EQ(none->ticks, 0);

    platform::AdvanceVirtualClock(99);
    Pass();
    EXPECT_EQ(slow->ticks, 1);
    platform::AdvanceVirtualClock(1);
    Pass();
    EXPECT_EQ(slow->ticks, 2);
}

TEST_F(PaneTree, TimersAcrossTheWrapOfTheTickCount)
{
    platform::UseVirtualClock(true, 0xFFFFFFF0u);
    auto* p = Probe("p", nullptr, 0, 0, 10, 10);
    p->SetTimerInterval(50);
    Pass();
    ASSERT_EQ(p->ticks, 1);
    platform::AdvanceVirtualClock(49);   // wraps past 0
    Pass();
    EXPECT_EQ(p->ticks, 1);
    platform::AdvanceVirtualClock(1);
    Pass();
    EXPECT_EQ(p->ticks, 2);
}

TEST_F(PaneTree, MouseDownRouting)
{
    auto* panel = Probe("panel", nullptr, 100, 100, 200, 200);
    auto* disabled = Probe("disabled", panel, 0, 0, 50, 50);
    auto* button = Probe("button", panel, 60, 0, 50, 50);
    auto* plain = Probe("plain", panel, 120, 0, 50, 50);
    disabled->SetEnabled(false);
    button->SetCapturesMouse(true);
    plain->passMouseDown = true;  // the default passes the click on to the parent

    Pane* root = app->RootPane();
    root->DispatchMouseDown(110, 110, false, false, false);   // on the disabled child: swallowed
    root->DispatchMouseDown(170, 120, true, true, false);
    root->DispatchMouseDown(230, 115, false, false, true);
    root->DispatchMouseDown(150, 250, false, false, false);   // the panel itself
    EXPECT_EQ(log, (Log{"button MouseDown 10,20 double shift", "button MouseTrack 10,20 in mode 0",
                        "plain MouseDown 10,15 control", "panel MouseDown 130,15 control",
                        "panel MouseDown 50,150"}));
    EXPECT_EQ(app->CapturePane(), button);

    log.clear();
    panel->SetEnabled(false);
    root->DispatchMouseDown(230, 115, false, false, false);
    EXPECT_TRUE(log.empty());
    // Reached directly (as a modal pane is), a pane that captures the mouse
    // takes it even when disabled: such panes look at their own state.
    app->ReleaseMouseCapture();
    button->DispatchMouseDown(161, 101, false, false, false);
    EXPECT_EQ(log, (Log{"button MouseDown 1,1", "button MouseTrack 1,1 in mode 0"}));
    EXPECT_EQ(app->CapturePane(), button);
}

TEST_F(PaneTree, HoverRouting)
{
    auto* a = Probe("a", nullptr, 0, 0, 100, 100);
    auto* b = Probe("b", nullptr, 200, 0, 100, 100);
    auto* inner = Probe("inner", b, 50, 50, 20, 20);
    Pane* root = app->RootPane();

    root->DispatchHover(10, 20);
    root->DispatchHover(11, 20);
    root->DispatchHover(210, 30);
    root->DispatchHover(255, 55);
    EXPECT_EQ(log, (Log{"a Hover 10,20", "a Hover 11,20", "a Leave", "b Hover 10,30", "b Leave", "inner Hover 5,5"}));
    EXPECT_EQ(gHoverPane, inner);

    log.clear();
    inner->SetEnabled(false);
    root->DispatchHover(255, 55);   // a disabled child under the point: nothing at all
    EXPECT_TRUE(log.empty());
    b->SetEnabled(false);
    root->DispatchHover(500, 500);   // the root: the old hover pane leaves
    EXPECT_EQ(log, (Log{"inner Leave"}));
    EXPECT_EQ(gHoverPane, root);
    a->SetVisible(false);
    log.clear();
    a->DispatchHover(10, 10);
    EXPECT_TRUE(log.empty());
}

TEST_F(PaneTree, CommandsBubbleUpToTheGame)
{
    auto* screen = Probe("screen", nullptr, 0, 0, 100, 100);
    auto* button = Probe("button", screen, 0, 0, 10, 10);
    button->Command(7);
    screen->swallowCommands = true;
    button->Command(8);
    EXPECT_EQ(log, (Log{"button Command 7", "screen Command 7", "Command 7", "button Command 8", "screen Command 8"}));
}

TEST_F(PaneTree, DragsTrackAtOnce)
{
    auto* p = Probe("p", nullptr, 100, 100, 50, 50);
    backend->SetCursorPosition({120, 130});
    p->BeginDrag();
    backend->SetCursorPosition({10, 10});
    p->BeginFlaggedDrag();
    EXPECT_EQ(log, (Log{"p MouseTrack 20,30 in mode 0", "p MouseTrack -90,-90 out mode 1"}));
    EXPECT_EQ(app->CapturePane(), p);
}

TEST_F(PaneTree, ResizeToScreenCentresTheCursor)
{
    auto* p = Probe("p", nullptr, 10, 10, 50, 50);
    p->ResizeToScreen();
    EXPECT_EQ(p->GetScreenBounds(), (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(backend->CursorPosition(), (platform::Point{512, 384}));
}
