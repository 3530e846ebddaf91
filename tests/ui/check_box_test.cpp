// Check boxes: a choice of a radio group drawn as a box picture with its
// caption, whose colours tell the chosen box and a disabled screen.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "render/picture.h"
#include "ui/check_box.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

// Filled by a plain function, because the click sound player is handed over as a function that
// carries no fixture with it. SetUp empties the list, so sounds of one test do not show up in the
// next.
std::vector<int16_t> gCheckBoxSounds;
void RecordCheckBoxSound(int16_t sound)
{
    gCheckBoxSounds.push_back(sound);
}

// Builds boxes that join one radio group on a dark screen pane, so each test can watch the choice,
// the commands sent and the pixels drawn. Painting and input run from the message queue, so a test
// drains it before it reads colours from the screen.
class CheckBoxes : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        group = std::make_unique<RadioGroup>();
        group->Init();
        screen = Probe("screen", nullptr, 0, 0, 0, 0);
        screen->SetBackgroundColour(Colour(40, 40, 40));
        // Commands stop at the screen pane by default. The click test turns this off so that its
        // command gets as far as game->onCommand.
        screen->swallowCommands = true;
        gCheckBoxSounds.clear();
    }
    void TearDown() override
    {
        // Released here, since as a member the group would otherwise live on past the base
        // fixture's teardown.
        group.reset();
        UiTest::TearDown();
    }
    // The order of the calls matters: the first box added to a group becomes its chosen one, and
    // SelectedIndex counts in this order.
    CheckBox* Add(int32_t x, int32_t captionId, int32_t command, Pane* parent = nullptr)
    {
        auto* box = new CheckBox;
        box->Init(group.get(), captionId, parent != nullptr ? parent : screen, x, 100);
        box->SetCommand(command);
        return box;
    }
    // The boxes' values as they draw them.
    static std::vector<int32_t> Values(std::initializer_list<const CheckBox*> boxes)
    {
        std::vector<int32_t> values;
        for (const CheckBox* box : boxes)
            values.push_back(box->Value());
        return values;
    }
    // The colours on screen where the box differs from the picture it should
    // show: what its caption drew.
    std::set<uint16_t> CaptionColours(const CheckBox* box, int32_t pictureNumber) const
    {
        // A fresh copy of the picture is the reference, laid over the box's top left corner and
        // compared pixel by pixel. An empty set therefore means that the bare picture is shown.
        std::unique_ptr<Picture> picture(LoadPicture(kPictureScreen, pictureNumber));
        const platform::Surface16* surface = picture->Surface();
        Rect b = box->GetScreenBounds();
        std::set<uint16_t> colours;
        for (int32_t y = 0; y < surface->height; ++y)
            for (int32_t x = 0; x < surface->width; ++x)
                if (Shown(b.left + x, b.top + y) != surface->Row(y)[x])
                    colours.insert(Shown(b.left + x, b.top + y));
        return colours;
    }

    std::unique_ptr<RadioGroup> group;
    ProbePane* screen = nullptr;
};

}  // namespace

TEST_F(CheckBoxes, TheFirstBoxJoinedIsChosenAndEachIsAsLargeAsItsPicture)
{
    CheckBox* a = Add(100, 362, 93);
    CheckBox* b = Add(200, 363, 93);
    auto* c = new CheckBox;
    c->InitWithText(group.get(), "Email", screen, 300, 100);
    EXPECT_EQ(Values({a, b, c}), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(group->Selected(), a);
    // Init is given only a position; the size of 84 by 40 comes from the picture: 100 + 84 = 184
    // and 100 + 40 = 140.
    EXPECT_EQ(a->GetScreenBounds(), (Rect{100, 100, 184, 140}));
    EXPECT_EQ(b->GetScreenBounds(), (Rect{200, 100, 284, 140}));
    // The caption is the help text; a box made with a text has no command.
    EXPECT_EQ(a->HelpText()->View(), "1 joueur");
    EXPECT_EQ(c->HelpText()->View(), "Email");
    EXPECT_EQ(c->CommandNumber(), kNoCommand);
    auto* bare = new CheckBox;
    bare->InitWithText(group.get(), nullptr, screen, 400, 100);
    EXPECT_EQ(bare->HelpText(), nullptr);
}

TEST_F(CheckBoxes, AClickChoosesTheBoxThenSoundsAndSendsItsCommand)
{
    SetClickSoundPlayer(RecordCheckBoxSound);
    CheckBox* a = Add(100, 362, 93);
    CheckBox* b = Add(200, 365, 95);
    a->SetClickSound(150);
    b->SetClickSound(150);
    screen->swallowCommands = false;
    // Stays -1 if the command never arrives. Reading 1 later shows that the group had already
    // moved its choice to b when the command went out.
    int32_t chosenWhenSent = -1;
    game->onCommand = [&](int32_t) { chosenWhenSent = group->SelectedIndex(); };

    Click(b);
    EXPECT_EQ(Values({a, b}), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(chosenWhenSent, 1);
    EXPECT_EQ(LogOf("Command"), (std::vector<std::string>{"Command 95"}));
    EXPECT_EQ(gCheckBoxSounds, (std::vector<int16_t>{150}));

    // The chosen box stays chosen and still speaks.
    Click(b);
    EXPECT_EQ(Values({a, b}), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(LogOf("Command"), (std::vector<std::string>{"Command 95", "Command 95"}));
    EXPECT_EQ(gCheckBoxSounds.size(), 2u);

    // Released outside: nothing changes and nothing is sent.
    PostAt(MessageKind::kLeftDown, Centre(a));
    // The press lands on a, which ends at x 184 and y 140, so 600, 600 is well off it when the
    // button is released.
    Post(MessageKind::kMouseMove, 600, 600);
    Post(MessageKind::kLeftUp, 600, 600);
    Drain();
    EXPECT_EQ(Values({a, b}), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(LogOf("Command").size(), 2u);
}

TEST_F(CheckBoxes, TheCaptionColourTellsTheChosenBoxAndADisabledScreen)
{
    const uint16_t white = Colour(255, 255, 255);
    struct Case {
        const char* name;
        bool disabledParent;
        bool chosen;
        std::set<uint16_t> colours;
    };
    // White is in each set; the second colour tells the state. A disabled pane lifts the zero
    // channels to 125, so black turns to grey and red (255, 0, 0) to (255, 125, 125).
    const Case cases[] = {
        {"not chosen", false, false, {white, Colour(0, 0, 0)}},
        {"chosen", false, true, {white, Colour(255, 0, 0)}},
        {"not chosen, disabled pane", true, false, {white, Colour(125, 125, 125)}},
        {"chosen, disabled pane", true, true, {white, Colour(255, 125, 125)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old boxes were set up with a plain pointer to the old group, so they are deleted and
        // the queue is run before that group is replaced.
        screen->DeleteChildren();
        Drain();
        group = std::make_unique<RadioGroup>();
        group->Init();
        ProbePane* panel = Probe("panel", screen, 50, 50, 600, 300);
        CheckBox* first = Add(100, 363, 93, panel);
        CheckBox* second = Add(300, 364, 93, panel);
        // Only the parent is disabled, not the boxes, so the paler caption has to come from the
        // state of the pane above them.
        panel->SetEnabled(!c.disabledParent);
        EXPECT_TRUE(first->IsSelected());
        CheckBox* shown = c.chosen ? first : second;
        Drain();
        EXPECT_EQ(CaptionColours(shown, c.chosen ? CheckBox::kPictureDown : CheckBox::kPictureUp), c.colours);
    }
}

TEST_F(CheckBoxes, WhileHeldTheBoxLooksDownButOnlyTheChosenOneIsRed)
{
    // This box takes the choice by being first, which leaves b not chosen when it is pressed.
    Add(100, 362, 93);
    CheckBox* b = Add(300, 363, 93);
    Drain();
    PostAt(MessageKind::kLeftDown, Centre(b));
    Drain();
    EXPECT_TRUE(b->IsPressed());
    // Down picture with a black caption: holding the button changes the picture, but the choice
    // moves only on release, when the caption turns red.
    EXPECT_EQ(CaptionColours(b, CheckBox::kPictureDown), (std::set<uint16_t>{Colour(255, 255, 255), Colour(0, 0, 0)}));
    PostAt(MessageKind::kLeftUp, Centre(b));
    Drain();
    EXPECT_EQ(CaptionColours(b, CheckBox::kPictureDown),
              (std::set<uint16_t>{Colour(255, 255, 255), Colour(255, 0, 0)}));
}

TEST_F(CheckBoxes, WithoutACaptionOnlyThePictureIsDrawn)
{
    // Caption number 0 leaves the box without a help text and without anything drawn over its
    // picture.
    CheckBox* chosen = Add(100, 0, 93);
    CheckBox* other = Add(300, 0, 93);
    EXPECT_EQ(chosen->HelpText(), nullptr);
    Drain();
    EXPECT_TRUE(CaptionColours(chosen, CheckBox::kPictureDown).empty());
    EXPECT_TRUE(CaptionColours(other, CheckBox::kPictureUp).empty());
}
