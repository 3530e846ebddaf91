// Radio groups keep one choice among their buttons.
#include <gtest/gtest.h>

#include <memory>

#include "ui/radio_group.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

// Checks that a radio group keeps one choice among its buttons through clicks, direct selection, a
// cancelled drag and the deletion of a button or of the group. Buttons are made on a screen probe
// that logs their commands, and their values are read back in group order. The group lives outside
// the pane tree, so teardown drops it while the buttons still exist, before the base fixture takes
// down the panes.
class Radio : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        group = std::make_unique<RadioGroup>();
        group->Init();
        screen = Probe("screen", nullptr, 0, 0, 0, 0);
        // Commands end at the screen unless a test clears this to let them reach the game's
        // onCommand.
        screen->swallowCommands = true;
    }
    void TearDown() override
    {
        group.reset();
        UiTest::TearDown();
    }
    // Creation order gives the index in the group, which Values and SelectIndex rely on.
    StripRadioButton* Add(int32_t y, int32_t command)
    {
        auto* b = new StripRadioButton;
        b->Init(group.get(), screen, 100, y, 11232, 0);
        b->SetCommand(command);
        return b;
    }
    std::vector<int32_t> Values() const
    {
        std::vector<int32_t> values;
        for (int32_t i = 0; i < group->Count(); ++i)
            values.push_back(group->GetAs<RadioButton>(i)->Value());
        return values;
    }

    std::unique_ptr<RadioGroup> group;
    ProbePane* screen = nullptr;
};

}  // namespace

TEST_F(Radio, FirstButtonIsChosenAndAClickMovesTheChoice)
{
    EXPECT_EQ(group->SelectedIndex(), 0);   // empty: the count
    EXPECT_EQ(group->Selected(), nullptr);
    StripRadioButton* a = Add(100, 1);
    StripRadioButton* b = Add(120, 2);
    StripRadioButton* c = Add(140, 3);
    EXPECT_EQ(Values(), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_TRUE(a->IsSelected());

    // The choice is made before the command goes out.
    int32_t chosenWhenSent = -1;
    screen->swallowCommands = false;
    // The hook reads the index while the command is under way; the -1 it starts from would show
    // that the hook did not run.
    game->onCommand = [&](int32_t) { chosenWhenSent = group->SelectedIndex(); };
    Click(c);
    EXPECT_EQ(LogOf("screen Command"), (std::vector<std::string>{"screen Command 3"}));
    EXPECT_EQ(chosenWhenSent, 2);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0, 0, 1}));

    // Clicking the chosen one keeps it chosen and fires again.
    Click(c);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(LogOf("screen Command").size(), 2u);

    group->SelectIndex(1);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0, 1, 0}));
    // With three buttons, 7 and -1 are out of range, and both leave b chosen instead of clearing
    // or clamping the choice.
    group->SelectIndex(7);   // no such button
    group->SelectIndex(-1);
    EXPECT_EQ(group->Selected(), b);
}

TEST_F(Radio, DragOffCancelsTheChoice)
{
    Add(100, 1);
    StripRadioButton* b = Add(120, 2);
    PostAt(MessageKind::kLeftDown, Centre(b));
    Post(MessageKind::kMouseMove, 600, 600);
    Post(MessageKind::kLeftUp, 600, 600);
    Drain();
    EXPECT_EQ(Values(), (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(LogOf("screen Command").empty());
}

TEST_F(Radio, DestroyedButtonsLeaveTheirGroupAndAGoneGroupLetsGo)
{
    StripRadioButton* a = Add(100, 1);
    StripRadioButton* b = Add(120, 2);
    app->DeletePane(a);
    EXPECT_EQ(group->Count(), 1);
    EXPECT_EQ(group->Selected(), nullptr);
    // One button is left, so index 1 equals the count and stands for no choice: deleting the
    // chosen button does not pass the choice on to b.
    EXPECT_EQ(group->SelectedIndex(), 1);
    group->SelectIndex(0);
    EXPECT_TRUE(b->IsSelected());

    group.reset();
    EXPECT_EQ(b->Group(), nullptr);
    Click(b);   // a button without a group still fires
    EXPECT_EQ(LogOf("screen Command"), (std::vector<std::string>{"screen Command 2"}));
}
