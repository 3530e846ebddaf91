// Buttons drawn from pictures: the frames each strip kind cuts and shows,
// hover and release looks, disabling, and the game's own strips.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/picture_files.h"
#include "ui/picture_button.h"
#include "ui/radio_group.h"
#include "ui/strip_button.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

// One colour per frame, from the top; a frame of another colour shows which
// frame was cut.
constexpr uint32_t kFrameColours[] = {0xC00000, 0x00C000, 0x0000C0, 0xC0C000};
// Row y of a written strip takes colour y / 6, so rows 0 to 5 are frame 0 and rows 6 to 11 are
// frame 1. There are four colours, so a strip may have at most four frames.
constexpr int32_t kFrameHeight = 6;
// The kind test adds the kind to this, which gives the kinds 0 to 6 the pictures 500 to 506, one
// file for each.
constexpr int32_t kStripPicture = 500;

// Puts strip and picture buttons over pictures written into a folder of the test's own. The screen
// behind them is a grey that no frame uses, so one pixel at a button's centre tells which frame is
// drawn, or that none is.
class Strips : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // This has to follow the base SetUp, which points the picture folder at the game's own
        // pictures and would otherwise win.
        SetPictureFolder(folder.Folder());
        screen = Probe("screen", nullptr, 0, 0, 0, 0);
        screen->SetBackgroundColour(Colour(40, 40, 40));
        Drain();
    }
    // A picture of the kind's frames, each in its own colour.
    void WriteStrip(int32_t number, int32_t frames)
    {
        folder.Write(number, 12, frames * kFrameHeight,
                     [](int, int y) { return kFrameColours[y / kFrameHeight]; });
    }
    // The frame a button shows, or -1 when the screen's background shows.
    int32_t ShownFrame(const Pane* pane)
    {
        // Pending messages and redraws are worked off first, or the pixel would still show the
        // state before the last change.
        Drain();
        uint16_t pixel = Shown(Centre(pane));
        for (int32_t f = 0; f < 4; ++f) {
            uint32_t c = kFrameColours[f];
            // Both sides go through the same packing to 16 bits, so the precision lost there
            // cannot cause a mismatch.
            if (pixel == Colour(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF))
                return f;
        }
        // No frame matched, so the pixel must be the background; any other colour fails here
        // instead of passing as an empty button.
        EXPECT_EQ(pixel, Colour(40, 40, 40));
        return -1;
    }

    picturetest::PictureFolder folder;
    ProbePane* screen = nullptr;
};

}  // namespace

TEST_F(Strips, EachKindCutsAndShowsItsFrames)
{
    // Read a row as the strip's kind, its frame count and the frame expected in each state. Kind 4
    // has four frames and shows 0, then 3 under the mouse, 1 when pressed and 2 when disabled.
    // Kind 3 has three, but its third is the hover look, so it has nothing to show as disabled and
    // stays enabled. Kind 6 draws its single frame only while pressed.
    struct Case {
        int32_t kind;
        int32_t frames;
        int32_t normal, hover, pressed, disabled;   // frame shown; -1 nothing
        bool staysEnabled;                          // when asked to disable
    } cases[] = {
        {0, 2, 0, 0, 1, 0, true},   {1, 2, 0, 1, 1, 0, true},  {2, 3, 0, 0, 1, 2, false}, {3, 3, 0, 2, 1, 0, true},
        {4, 4, 0, 3, 1, 2, false},  {5, 1, 0, 0, 0, 0, true},  {6, 1, -1, -1, 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        WriteStrip(kStripPicture + c.kind, c.frames);
        auto* button = new StripButton;
        button->Init(screen, 100, 100, 5, kStripPicture + c.kind, c.kind);
        EXPECT_EQ(button->Width(), 12);
        // The picture is frames times 6 high but the button takes one frame: kind 4 has a picture
        // of 12 by 24 and a button of 12 by 6.
        EXPECT_EQ(button->Height(), kFrameHeight);
        EXPECT_EQ(ShownFrame(button), c.normal);

        PostAt(MessageKind::kMouseMove, Centre(button));
        EXPECT_EQ(ShownFrame(button), c.hover);
        Post(MessageKind::kMouseMove, 500, 500);
        EXPECT_EQ(ShownFrame(button), c.normal);

        PostAt(MessageKind::kMouseMove, Centre(button));
        PostAt(MessageKind::kLeftDown, Centre(button));
        EXPECT_EQ(ShownFrame(button), c.pressed);
        PostAt(MessageKind::kLeftUp, Centre(button));
        // Released under the mouse: the hover look once, then it is cleared.
        EXPECT_EQ(ShownFrame(button), c.hover);
        EXPECT_FALSE(button->IsHovering());
        Post(MessageKind::kMouseMove, 500, 500);
        EXPECT_EQ(ShownFrame(button), c.normal);

        button->SetEnabled(false);
        // The kinds that refuse to be disabled expect their normal frame in the next check, as
        // nothing may change for them.
        EXPECT_EQ(button->IsEnabled(), c.staysEnabled);
        EXPECT_EQ(ShownFrame(button), c.disabled);
        button->SetEnabled(true);
        EXPECT_EQ(ShownFrame(button), c.normal);
        // The next kind's button goes to the same place, so this one must be off the screen before
        // its pixels are read.
        app->DeletePane(button);
        Drain();
    }
}

TEST_F(Strips, ChosenRadioStripShowsItsPressedFrame)
{
    WriteStrip(kStripPicture, 3);
    // The group is a local and dies before TearDown removes the buttons, which relies on a group
    // letting go of its buttons when it is destroyed.
    RadioGroup group;
    group.Init();
    auto* first = new StripRadioButton;
    first->Init(&group, screen, 100, 100, kStripPicture, 2);
    auto* second = new StripRadioButton;
    second->Init(&group, screen, 100, 120, kStripPicture, 2);
    // The first button to join is chosen at once, so it shows the pressed frame of kind 2 without
    // a click.
    EXPECT_EQ(ShownFrame(first), 1);
    EXPECT_EQ(ShownFrame(second), 0);
    Click(second);
    EXPECT_EQ(ShownFrame(first), 0);
    EXPECT_EQ(ShownFrame(second), 1);
    first->SetEnabled(false);
    EXPECT_EQ(ShownFrame(first), 2);
}

TEST_F(Strips, DisablingClearsTheHoverLook)
{
    WriteStrip(kStripPicture, 4);
    auto* button = new StripButton;
    button->Init(screen, 100, 100, 5, kStripPicture, 4);
    PostAt(MessageKind::kMouseMove, Centre(button));
    Drain();
    EXPECT_TRUE(button->IsHovering());
    button->SetEnabled(false);
    EXPECT_FALSE(button->IsHovering());
    button->SetEnabled(true);
    // The mouse has not moved since it entered, so frame 0 and not hover frame 3 shows that
    // disabling dropped the look rather than hid it for a while.
    EXPECT_EQ(ShownFrame(button), 0);
}

TEST_F(Strips, PictureButtonShowsOnlyItsStatesOverItsParent)
{
    // Pressed red, hover green, disabled blue.
    folder.Write(600, 10, 8, picturetest::Solid(0xC00000));
    folder.Write(601, 10, 8, picturetest::Solid(0x00C000));
    folder.Write(602, 10, 8, picturetest::Solid(0x0000C0));
    auto* button = new PictureButton;
    // The pictures are passed as disabled, pressed, hover. ShownFrame answers by colour, so below
    // 0 means the pressed picture, 1 the hover one and 2 the disabled one.
    button->Init(screen, 100, 100, 5, 602, 600, 601);
    EXPECT_EQ(button->Width(), 10);
    EXPECT_EQ(button->Height(), 8);
    // There is no picture for the idle state, so the parent's grey shows through.
    EXPECT_EQ(ShownFrame(button), -1);
    PostAt(MessageKind::kMouseMove, Centre(button));
    EXPECT_EQ(ShownFrame(button), 1);
    Post(MessageKind::kMouseMove, 500, 500);
    EXPECT_EQ(ShownFrame(button), -1);   // the parent redraws beneath it
    PostAt(MessageKind::kLeftDown, Centre(button));
    EXPECT_EQ(ShownFrame(button), 0);
    // Leaving with the button held takes the pressed look away but does not end the press: coming
    // back and releasing still sends the one command checked below.
    Post(MessageKind::kMouseMove, 500, 500);
    EXPECT_EQ(ShownFrame(button), -1);
    PostAt(MessageKind::kMouseMove, Centre(button));
    PostAt(MessageKind::kLeftUp, Centre(button));
    EXPECT_EQ(ShownFrame(button), 1);
    EXPECT_EQ(LogOf("Command"), (std::vector<std::string>{"Command 5"}));
    button->SetEnabled(false);
    EXPECT_EQ(ShownFrame(button), 2);
    button->SetEnabled(true);
    EXPECT_EQ(ShownFrame(button), -1);

    // Without a disabled picture it cannot be disabled.
    auto* plain = new PictureButton;
    // Picture 600 is the pressed look; the zeros leave the disabled and hover looks without a
    // picture.
    plain->Init(screen, 200, 100, 6, 0, 600, 0);
    plain->SetEnabled(false);
    EXPECT_TRUE(plain->IsEnabled());
}

TEST_F(Strips, MissingPictureGivesASmallButtonNotOneAsLargeAsItsParent)
{
    auto* button = new StripButton;
    // No picture 999 was written to the folder, so there is no frame to take a size from and the
    // button falls back to 1 by 1 and draws nothing.
    button->Init(screen, 100, 100, 5, 999, 0);
    EXPECT_EQ(button->Width(), 1);
    EXPECT_EQ(button->Height(), 1);
    EXPECT_EQ(ShownFrame(button), -1);
}

// Every strip the picture list names is cut into frames of the kind's count.
TEST(GameStrips, EveryListedStripCutsIntoWholeFrames)
{
    std::ifstream list(std::string(GAME_SOURCE_DIR) + "/data/pictures.tsv");
    ASSERT_TRUE(list.good());
    // The kind after "strip:" or "radio:" in the recipe, and after "strip
    // kind " in the purpose; -1 when absent.
    auto kindAfter = [](const std::string& text, const std::string& lead, bool atStart) {
        // Reads the single digit right after the lead: "strip:2" with the lead "strip:" gives 2.
        // With atStart the lead must open the text. The length check comes before the digit is
        // read, so a text that ends with the lead gives -1 instead of reading past its end.
        size_t at = text.find(lead);
        if (at == std::string::npos || (atStart && at != 0) || at + lead.size() >= text.size())
            return -1;
        char digit = text[at + lead.size()];
        return digit >= '0' && digit <= '9' ? digit - '0' : -1;
    };
    int strips = 0;
    std::string line;
    while (std::getline(list, line)) {
        // Picture lines begin with a digit; blank lines and headings are passed over.
        if (line.empty() || line[0] < '0' || line[0] > '9')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        // The code below reads field 2 as the height, 4 as the recipe and 7 as the purpose, so a
        // shorter line must stop the test before it is indexed.
        ASSERT_GE(fields.size(), 8u) << line;
        int stripKind = kindAfter(fields[4], "strip:", true);
        int radioKind = kindAfter(fields[4], "radio:", true);
        int purposeKind = kindAfter(fields[7], "strip kind ", false);
        // At most one of the two can be set, since both leads must stand at the start of the same
        // field.
        int recipeKind = stripKind >= 0 ? stripKind : radioKind;
        if (recipeKind < 0 && purposeKind < 0)
            continue;
        int kind = recipeKind >= 0 ? recipeKind : purposeKind;
        if (recipeKind >= 0 && purposeKind >= 0) {
            // A line that names the kind in both places must name the same one; the recipe's is
            // used from here on.
            EXPECT_EQ(purposeKind, recipeKind) << fields[0];
        }
        if (radioKind >= 0) {
            // Radio strips may use kinds 0 to 5. Kind 6 draws nothing until pressed, so an
            // unchosen button would not be seen.
            EXPECT_LT(radioKind, 6) << fields[0];
        }
        int height = std::stoi(fields[2]);
        // A remainder would mean that the frames are cut off their borders: a height of 48 suits
        // three frames, 50 does not.
        EXPECT_EQ(height % StripKindOf(kind).frames, 0) << fields[0];
        ++strips;
    }
    // Without a lower bound the test would pass when no line matched at all, for instance after a
    // change to the list's wording.
    EXPECT_GE(strips, 20);
}

TEST_F(Strips, GameStripButtonsTakeTheSizeOfOneFrame)
{
    struct Case {
        // The height is that of one frame, not of the file: picture 11200 is of kind 3, which has
        // three frames, so 50 is a third of its height.
        int32_t picture, kind, width, height;
    } cases[] = {{11200, 3, 300, 50}, {11230, 2, 64, 16}, {11101, 0, 100, 30}, {11110, 5, 150, 80}, {11282, 2, 150, 16}};
    // Replaces the fixture's folder, which holds just what a test has written.
    SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
    for (const Case& c : cases) {
        auto* button = new StripButton;
        button->Init(screen, 0, 0, 1, c.picture, c.kind);
        EXPECT_EQ(button->Width(), c.width) << c.picture;
        EXPECT_EQ(button->Height(), c.height) << c.picture;
    }
    auto* radio = new StripRadioButton;
    // A radio strip may be made without a group and still takes its size from the picture.
    radio->Init(nullptr, screen, 0, 0, 11232, 0);
    EXPECT_EQ(radio->Height(), 16);
}
