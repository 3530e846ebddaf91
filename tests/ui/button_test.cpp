// Buttons worked through the window's messages: press tracking, auto-repeat,
// release commands, the keyboard's default buttons and the click sound.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "ui/strip_button.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

constexpr int32_t kPictureOk = 11101;

std::vector<int16_t> gSounds;
void RecordSound(int16_t sound)
{
    gSounds.push_back(sound);
}

class Buttons : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        gSounds.clear();
        screen = Probe("screen", nullptr, 0, 0, 0, 0);
        button = NewButton(screen, 200, 200, 42);
        log.clear();
    }
    StripButton* NewButton(Pane* parent, int32_t x, int32_t y, int32_t command)
    {
        auto* b = new StripButton;
        b->Init(parent, x, y, command, kPictureOk, 0);
        return b;
    }
    // The game's commands, in order.
    std::vector<std::string> GameCommands() const { return LogOf("Command"); }

    ProbePane* screen = nullptr;
    StripButton* button = nullptr;
};

}  // namespace

TEST_F(Buttons, FiresOnReleaseInsideOnly)
{
    const platform::Point inside = Centre(button);
    const platform::Point outside{inside.x + 200, inside.y};
    struct Case {
        const char* name;
        std::vector<platform::Point> moves;   // while held
        platform::Point release;
        bool fires;
    } cases[] = {
        {"click", {}, inside, true},
        {"drag off and release outside", {outside}, outside, false},
        {"drag off and back", {outside, inside}, inside, true},
        {"drag off, release over the button without moving back", {outside}, inside, false},
    };
    for (const Case& c : cases) {
        log.clear();
        PostAt(MessageKind::kLeftDown, inside);
        Pass();
        EXPECT_TRUE(button->IsPressed()) << c.name;
        for (platform::Point p : c.moves) {
            PostAt(MessageKind::kMouseMove, p);
            Pass();
        }
        EXPECT_EQ(button->IsPressed(), c.moves.empty() || c.moves.back() == inside) << c.name;
        PostAt(MessageKind::kLeftUp, c.release);
        Drain();
        EXPECT_FALSE(button->IsPressed()) << c.name;
        EXPECT_EQ(GameCommands(), c.fires ? std::vector<std::string>{"Command 42"} : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(Buttons, AutoRepeatFiresOnPressThenAtItsIntervalWhileHeldInside)
{
    button->SetAutoRepeat(200);
    auto fired = [this] { return GameCommands().size(); };
    PostAt(MessageKind::kLeftDown, Centre(button));
    Pass();
    EXPECT_EQ(fired(), 1u);   // at once
    Pass();
    platform::AdvanceVirtualClock(199);
    Pass();
    EXPECT_EQ(fired(), 1u);
    platform::AdvanceVirtualClock(1);
    Pass();
    EXPECT_EQ(fired(), 2u);   // the first pass after 200 ms
    Pass();
    EXPECT_EQ(fired(), 2u);
    platform::AdvanceVirtualClock(250);
    Pass();
    EXPECT_EQ(fired(), 3u);

    // Held outside it waits; back inside after the interval it fires at once.
    Post(MessageKind::kMouseMove, 10, 10);
    Pass();
    platform::AdvanceVirtualClock(400);
    Pass();
    EXPECT_EQ(fired(), 3u);
    PostAt(MessageKind::kMouseMove, Centre(button));
    Pass();
    EXPECT_EQ(fired(), 4u);

    // Not on release.
    PostAt(MessageKind::kLeftUp, Centre(button));
    Drain();
    EXPECT_EQ(fired(), 4u);
    EXPECT_FALSE(button->IsPressed());
}

TEST_F(Buttons, ReleaseCommandFollowsEveryRelease)
{
    screen->swallowCommands = true;
    button->SetReleaseCommand(7);
    Click(button);
    EXPECT_EQ(LogOf("screen"), (std::vector<std::string>{"screen Command 42", "screen Command 7"}));

    log.clear();
    PostAt(MessageKind::kLeftDown, Centre(button));
    Post(MessageKind::kMouseMove, 5, 5);
    Post(MessageKind::kLeftUp, 5, 5);
    Drain();
    EXPECT_EQ(LogOf("screen"), (std::vector<std::string>{"screen Command 7"}));
}

// A button whose command closes its screen: the release command comes after
// the screen is gone and goes to what stays, never to the screen.
TEST_F(Buttons, ReleaseCommandIsSentAfterTheDeletionItsPressCaused)
{
    button->SetReleaseCommand(7);
    game->onCommand = [this](int32_t command) {
        if (command == 42)
            app->DeletePane(screen);
    };
    Click(button);
    EXPECT_EQ(log, (Log{"screen Command 42", "Command 42", "~screen", "Command 7"}));
    EXPECT_EQ(app->RootPane()->ChildCount(), 0);
}

TEST_F(Buttons, EnterPressesTheNewestUsableDefaultButton)
{
    StripButton* older = NewButton(screen, 20, 20, 1);
    older->MakeDefault();
    StripButton* newer = NewButton(screen, 20, 100, 2);
    newer->MakeDefault();
    NewButton(screen, 20, 200, 3);   // never a default button

    PostChar(13);
    Drain();
    EXPECT_EQ(GameCommands(), (std::vector<std::string>{"Command 2"}));

    log.clear();
    newer->SetVisible(false);
    PostChar(13);
    Drain();
    EXPECT_EQ(GameCommands(), (std::vector<std::string>{"Command 1"}));

    // A modal pane without a default button: Enter goes on to the game.
    log.clear();
    auto* box = Probe("box", nullptr, 400, 400, 200, 100);
    box->MakeModal();
    PostChar(13);
    Drain();
    EXPECT_EQ(LogOf("Command"), std::vector<std::string>{});
    EXPECT_EQ(LogOf("Key"), (std::vector<std::string>{"Key 13 0 0"}));

    // One inside it is pressed.
    log.clear();
    StripButton* inBox = NewButton(box, 10, 10, 4);
    inBox->MakeDefault();
    PostChar(13);
    Drain();
    EXPECT_EQ(LogOf("box Command"), (std::vector<std::string>{"box Command 4"}));
}

TEST_F(Buttons, KeyboardPressOfRepeatingAndPlainButtons)
{
    SetClickSoundPlayer(RecordSound);
    button->SetClickSound(17);
    button->MakeDefault();
    PostChar(13);
    Drain();
    EXPECT_EQ(gSounds, (std::vector<int16_t>{17}));
    EXPECT_EQ(GameCommands(), (std::vector<std::string>{"Command 42"}));
    EXPECT_FALSE(button->IsPressed());

    // A repeating button without a release command sends its command once,
    // straight to its parent, without the click.
    log.clear();
    gSounds.clear();
    button->SetAutoRepeat(100);
    button->Press(true);
    EXPECT_EQ(log, (Log{"screen Command 42", "Command 42"}));
    EXPECT_TRUE(gSounds.empty());
    EXPECT_FALSE(button->IsPressed());

    // With a release command it is released instead: the release command
    // only, as a repeating button does not fire on release.
    log.clear();
    button->SetReleaseCommand(8);
    button->Press(false);
    EXPECT_EQ(log, (Log{"screen Command 8", "Command 8"}));

    // A disabled button is not pressed.
    log.clear();
    StripButton* page = new StripButton;
    page->Init(screen, 400, 20, 9, 11230, 2);
    page->SetEnabled(false);
    page->Press(false);
    EXPECT_TRUE(log.empty());
}

TEST_F(Buttons, DisabledButtonTakesNoClick)
{
    StripButton* page = new StripButton;
    page->Init(screen, 400, 20, 9, 11230, 2);
    page->SetEnabled(false);
    Click(page);
    EXPECT_FALSE(page->IsPressed());
    EXPECT_TRUE(GameCommands().empty());
}

TEST_F(Buttons, HelpTextIsKeptToSixtyThreeCharacters)
{
    EXPECT_EQ(button->HelpText(), nullptr);
    PString255 longText(std::string(80, 'x'));
    button->SetHelpText(&longText);
    ASSERT_NE(button->HelpText(), nullptr);
    EXPECT_EQ(button->HelpText()->Length(), 63);
    button->SetHelpResource(9101);
    EXPECT_EQ(button->HelpText()->View(), "Nom du fichier :");
    button->SetHelpResource(0);
    EXPECT_EQ(button->HelpText(), nullptr);
}
