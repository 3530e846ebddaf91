// The screens of a TCP/IP game as built on the headless screen: the address
// the joining player types, the waiting screens of both players, and the
// panel of a result file on its way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/operation.h"
#include "game/net_protocol.h"
#include "controller/network_screens.h"
#include "controller/screens_fixture.h"
#include "controller/transfer_panel.h"
#include "platform/clock.h"
#include "ui/text_field.h"

using namespace gametest;

namespace {

// On the 1024 by 768 screen the 560 by 360 picture lies centred.
constexpr Rect kNetworkScreen{232, 204, 792, 564};

Rect At(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return {kNetworkScreen.left + x, kNetworkScreen.top + y, kNetworkScreen.left + x + width,
            kNetworkScreen.top + y + height};
}

}  // namespace

class NetworkScreensTest : public ScreensTest {
protected:
    NetworkScreens& Network() { return Front().Network(); }
    PicturePane* Screen() { return Network().NetworkScreen(); }
    std::vector<std::string> ScreenTexts() { return Texts(Screen()); }
    std::string Field(int32_t i) { return std::string(Network().AddressField(i)->TextView()); }
    std::vector<std::string> Fields()
    {
        std::vector<std::string> fields;
        for (int32_t i = 0; i < NetworkScreens::kAddressFields; ++i)
            fields.push_back(Field(i));
        return fields;
    }
    void OpenAddressScreen()
    {
        Click(ButtonFor(Front().MainPicture(), kCommandMultiplayerScreen));
        Click(ButtonFor(Front().MainPicture(), kCommandAddressScreen));
        ASSERT_NE(Screen(), nullptr);
    }
    // A blank battle of the game as the current one; the controller deletes
    // it with the game.
    Battle& AddBlankBattle()
    {
        auto* battle = new Battle(controller);
        battle->Clear();
        controller->SetBattle(battle);
        return *battle;
    }
    bool OnMainMenu()
    {
        return Front().MainPicture() != nullptr && ButtonFor(Front().MainPicture(), kCommandSelectionScreen) != nullptr &&
               Front().GetHelpLine()->Text().View() == "ECRAN PRINCIPAL";
    }
};

TEST_F(NetworkScreensTest, TheAddressScreenSitsInTheFrontEndWithFourFieldsAndItsButtons)
{
    Start();
    OpenAddressScreen();
    EXPECT_EQ(Screen()->Parent(), Front().MainPicture());
    EXPECT_EQ(Screen()->GetPicture()->Number(), 11168);
    EXPECT_EQ(Screen()->GetScreenBounds(), kNetworkScreen);
    // The multiplayer buttons went; the help line shows the screen's title.
    EXPECT_EQ(ButtonFor(Front().MainPicture(), kCommandAddressScreen), nullptr);
    EXPECT_EQ(Front().GetHelpLine()->Text().View(), "ECRAN MULTIJOUEURS");
    EXPECT_EQ(ScreenTexts(), (std::vector<std::string>{Text(1694), ".", ".", "."}));
    EXPECT_EQ(Screen()->ChildAtIndex(0)->GetScreenBounds(), At(130, 60, 170, 15));

    const int32_t xs[] = {310, 348, 386, 424};
    for (int32_t i = 0; i < 4; ++i) {
        TextField* field = Network().AddressField(i);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetScreenBounds(), At(xs[i], 60, 32, 18)) << i;
        // Three digits fit: the last cell is usable.
        EXPECT_EQ(field->MaxLength(), 3);
    }
    // The first field has the focus with its text marked: typing replaces it.
    EXPECT_EQ(app->FocusedField(), Network().AddressField(0));
    EXPECT_TRUE(Network().AddressField(0)->IsSelected());
    EXPECT_FALSE(Network().AddressField(1)->IsSelected());

    BitmapButton* ok = ButtonFor(Screen(), kCommandJoinNetworkGame);
    BitmapButton* cancel = ButtonFor(Screen(), kCommandCancelNetwork);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ok->GetScreenBounds(), At(180, 130, 100, 30));
    EXPECT_EQ(cancel->GetScreenBounds(), At(330, 130, 100, 30));
    EXPECT_EQ(app->FindDefaultButton(), ok);
}

// The label is wider in our font than its 170 pixels: it must end before the
// first field, not run under it.
TEST_F(NetworkScreensTest, TheAddressLabelEndsBeforeTheFirstField)
{
    Start();
    OpenAddressScreen();
    const uint16_t white = Colour(255, 255, 255);
    auto whiteIn = [&](int32_t left, int32_t right) {
        int32_t n = 0;
        for (int32_t y = kNetworkScreen.top + 58; y < kNetworkScreen.top + 78; ++y)
            for (int32_t x = kNetworkScreen.left + left; x < kNetworkScreen.left + right; ++x)
                n += Shown(x, y) == white ? 1 : 0;
        return n;
    };
    EXPECT_GT(whiteIn(200, 300), 50);
    EXPECT_EQ(whiteIn(300, 310), 0);
}

TEST_F(NetworkScreensTest, TheAddressTypedLastTimeIsOfferedAgainAfterARestart)
{
    Start();
    OpenAddressScreen();
    // Nothing typed yet.
    EXPECT_EQ(Fields(), (std::vector<std::string>{"0", "0", "0", "0"}));

    // Each field is marked when it gains the focus; numbers above 255 keep
    // their low byte. No host is listening: box 1, and the address is kept.
    Type("192\t168\t1\t300");
    EXPECT_EQ(Fields(), (std::vector<std::string>{"192", "168", "1", "300"}));
    Type("\r");
    EXPECT_EQ(controller->lastMessageBoxKind, kMessageBoxCannotJoin);
    EXPECT_EQ(controller->opponentAddress, PackAddress(192, 168, 1, 44));
    EXPECT_EQ(controller->sessionState, kNetStateIdle);
    EXPECT_NE(Network().AddressField(0), nullptr);   // still on the address screen
    for (auto [option, value] : {std::pair{21, 192}, std::pair{22, 168}, std::pair{23, 1}, std::pair{24, 44}})
        EXPECT_EQ(static_cast<uint8_t>(controller->options[option]), value) << option;

    // The address lives in the preferences.
    Stop();
    Start();
    OpenAddressScreen();
    EXPECT_EQ(Fields(), (std::vector<std::string>{"192", "168", "1", "44"}));
}

TEST_F(NetworkScreensTest, ADottedAddressTypedInOneBoxFillsTheFour)
{
    struct Case {
        const char* typed;
        std::vector<std::string> fields;
        int32_t focused;
    };
    const Case cases[] = {
        // The dot moves on; the marked text of the next box gives way.
        {"127.0.0.1", {"127", "0", "0", "1"}, 3},
        {"10.1.20.255", {"10", "1", "20", "255"}, 3},
        // A fourth digit goes on to the next box.
        {"1921681044", {"192", "168", "104", "4"}, 3},
        // A dot in the last box, or in a box just marked, stays put; letters
        // are no part of an address.
        {"192.168.1.2.3", {"192", "168", "1", "23"}, 3},
        {".5", {"5", "0", "0", "0"}, 0},
        {"1a2.b3", {"12", "3", "0", "0"}, 1},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        OpenAddressScreen();
        Type(c.typed);
        EXPECT_EQ(Fields(), c.fields);
        EXPECT_EQ(app->FocusedField(), Network().AddressField(c.focused));
        Click(ButtonFor(Screen(), kCommandCancelNetwork));
    }
    // What the boxes show is what is joined.
    OpenAddressScreen();
    Type("127.0.0.1\r");
    EXPECT_EQ(controller->opponentAddress, PackAddress(127, 0, 0, 1));
}

TEST_F(NetworkScreensTest, OkJoinsTheHostAtTheTypedAddressAndWaitsForTheGame)
{
    Start();
    NetSession host;
    host.UseNetwork(&network);
    ASSERT_TRUE(host.Open(true, 0, kNetGamePort, [](const uint8_t*, uint32_t) {}, [](bool) {}));
    OpenAddressScreen();
    PicturePane* screen = Screen();
    Type("10\t0\t0\t7");
    Click(ButtonFor(Screen(), kCommandJoinNetworkGame));

    EXPECT_EQ(controller->lastMessageBoxKind, -1);
    EXPECT_EQ(controller->opponentAddress, PackAddress(10, 0, 0, 7));
    EXPECT_TRUE(net.IsConnected());
    EXPECT_FALSE(controller->isHost);
    EXPECT_EQ(controller->sessionState, kNetStateJoining);
    EXPECT_EQ(controller->linkType, kLinkNetwork);
    // The same picture now tells the player to wait; the fields went.
    EXPECT_EQ(Screen(), screen);
    EXPECT_EQ(Network().AddressField(0), nullptr);
    EXPECT_EQ(app->FocusedField(), nullptr);
    EXPECT_EQ(ScreenTexts(), (std::vector<std::string>{Text(1690), Text(1691)}));
    EXPECT_EQ(Screen()->ChildAtIndex(0)->GetScreenBounds(), At(135, 50, 330, 15));
    EXPECT_EQ(Screen()->ChildAtIndex(1)->GetScreenBounds(), At(135, 70, 330, 15));
    EXPECT_EQ(ButtonFor(Screen(), kCommandJoinNetworkGame), nullptr);

    // Giving up closes the link and goes back to the main menu.
    Click(ButtonFor(Screen(), kCommandCancelNetwork));
    EXPECT_EQ(Screen(), nullptr);
    EXPECT_TRUE(OnMainMenu());
    EXPECT_FALSE(net.IsConnected());
    EXPECT_TRUE(controller->isHost);
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
}

TEST_F(NetworkScreensTest, CancellingTheAddressScreenReturnsToTheMainMenu)
{
    Start();
    OpenAddressScreen();
    Type("5");
    Click(ButtonFor(Screen(), kCommandCancelNetwork));
    EXPECT_EQ(Screen(), nullptr);
    EXPECT_EQ(Network().AddressField(0), nullptr);
    EXPECT_TRUE(OnMainMenu());
    // Nothing was joined, nothing stored.
    EXPECT_EQ(controller->options[21], 0);
    EXPECT_EQ(controller->lastMessageBoxKind, -1);
}

TEST_F(NetworkScreensTest, TheHostShowsItsAddressesUnderTheRightHeading)
{
    struct Case {
        std::vector<uint32_t> addresses;
        int32_t heading;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{}, 1719, {}},
        {{PackAddress(192, 168, 0, 12)}, 1719, {"192.168.0.12"}},
        {{PackAddress(10, 1, 2, 3), PackAddress(172, 16, 254, 255)}, 1720, {"10.1.2.3", "172.16.254.255"}},
        // At most three.
        {{PackAddress(1, 1, 1, 1), PackAddress(2, 2, 2, 2), PackAddress(3, 3, 3, 3), PackAddress(4, 4, 4, 4)},
         1720,
         {"1.1.1.1", "2.2.2.2", "3.3.3.3"}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addresses.size());
        network.localAddresses = c.addresses;
        AddBlankBattle();
        controller->linkType = kLinkNetwork;
        ASSERT_TRUE(controller->HostNetworkGame());
        Drain();
        // The front end went; the picture is centred on the screen.
        EXPECT_EQ(Front().FrontEndRoot(), nullptr);
        ASSERT_NE(Screen(), nullptr);
        EXPECT_EQ(Screen()->Parent(), app->RootPane());
        EXPECT_EQ(Screen()->GetScreenBounds(), kNetworkScreen);
        std::vector<std::string> texts{Text(1680) + Text(c.heading)};
        texts.insert(texts.end(), c.shown.begin(), c.shown.end());
        EXPECT_EQ(ScreenTexts(), texts);
        EXPECT_EQ(Screen()->ChildAtIndex(0)->GetScreenBounds(), At(70, 40, 490, 15));
        for (size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(Screen()->ChildAtIndex(static_cast<int32_t>(i) + 1)->GetScreenBounds(),
                      At(230, 70 + 16 * static_cast<int32_t>(i), 100, 15));
        BitmapButton* cancel = ButtonFor(Screen(), kCommandAbandonToMenu);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->GetScreenBounds(), At(230, 170, 100, 30));

        // Cancel: the battle goes, the endpoint stops listening, the main menu.
        Click(cancel);
        EXPECT_EQ(Screen(), nullptr);
        EXPECT_EQ(CurrentBattle(), nullptr);
        EXPECT_EQ(net.endpoint, nullptr);
        EXPECT_TRUE(OnMainMenu());
    }
}

TEST_F(NetworkScreensTest, TheHostsWaitingScreenSaysWhenTheOpponentHasConnected)
{
    Start();
    network.localAddresses = {PackAddress(192, 168, 0, 12)};
    AddBlankBattle();
    controller->linkType = kLinkNetwork;
    ASSERT_TRUE(controller->HostNetworkGame());
    Drain();
    NetSession joiner;
    joiner.UseNetwork(&network);
    ASSERT_TRUE(joiner.Open(false, PackAddress(127, 0, 0, 1), kNetGamePort, [](const uint8_t*, uint32_t) {},
                            [](bool) {}));
    for (int i = 0; i < 10 && controller->sessionState == kNetStateIdle; ++i) {
        net.Poll();
        Drain();
    }
    EXPECT_EQ(controller->sessionState, kNetStateVersionSent);
    EXPECT_EQ(ScreenTexts(), (std::vector<std::string>{Text(1680) + Text(1719), "192.168.0.12", Text(1681)}));
    Pane* line = Screen()->ChildAtIndex(Screen()->ChildCount() - 1);
    EXPECT_EQ(line->GetScreenBounds(), At(70, 126, 490, 15));
}

TEST_F(NetworkScreensTest, TheJoinerWaitsForTheNextBattleOnAScreenOfItsOwnAndMayGiveUp)
{
    Start();
    AddBlankBattle();
    controller->SetOperation(new Operation);
    controller->linkType = kLinkNetwork;
    controller->isHost = false;
    controller->ContinueNetworkOperation();
    Drain();
    EXPECT_EQ(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentOperation(), nullptr);
    EXPECT_EQ(controller->sessionState, kNetStateJoining);
    EXPECT_EQ(Front().FrontEndRoot(), nullptr);
    ASSERT_NE(Screen(), nullptr);
    EXPECT_EQ(Screen()->GetScreenBounds(), kNetworkScreen);
    // Under a pane that covers the screen.
    EXPECT_EQ(Screen()->Parent()->GetScreenBounds(), (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(Screen()->Parent()->Parent(), app->RootPane());
    EXPECT_EQ(ScreenTexts(), (std::vector<std::string>{Text(1712), Text(1713)}));
    EXPECT_EQ(Screen()->ChildAtIndex(0)->GetScreenBounds(), At(135, 50, 330, 15));
    EXPECT_EQ(Screen()->ChildAtIndex(1)->GetScreenBounds(), At(135, 70, 330, 15));
    BitmapButton* cancel = ButtonFor(Screen(), kCommandCancelNetwork);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->GetScreenBounds(), At(245, 180, 100, 30));

    Click(cancel);
    EXPECT_EQ(Screen(), nullptr);
    EXPECT_EQ(app->RootPane()->ChildCount(), 1);   // the front end alone
    EXPECT_TRUE(OnMainMenu());
    EXPECT_EQ(controller->sessionState, kNetStateIdle);
}

TEST_F(NetworkScreensTest, ScreensThatGoWithABlankedScreenAreForgotten)
{
    Start();
    OpenAddressScreen();
    app->BlankScreen(true);
    EXPECT_EQ(Screen(), nullptr);
    EXPECT_EQ(Network().AddressField(0), nullptr);
    // OK or cancel arriving late find nothing to read or delete.
    controller->Command(kCommandJoinNetworkGame);
    EXPECT_EQ(controller->lastMessageBoxKind, -1);

    Front().OpenTransferPanel();
    ASSERT_NE(Network().GetTransferPanel(), nullptr);
    app->BlankScreen(true);
    EXPECT_EQ(Network().GetTransferPanel(), nullptr);
    Front().DrawTransferPanel();
    Front().CloseTransferPanel();
    Front().DeleteNetworkScreen();
}

// --- The transfer panel

class TransferPanelTest : public NetworkScreensTest {
protected:
    // The panel of a result file of the size, opened as the receiver does.
    TransferPanel* Open(int32_t size)
    {
        controller->linkType = kLinkNetwork;
        controller->sessionState = kNetStateAwaitResult;
        uint8_t message[5] = {kNetMsgFileSize, uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8),
                              uint8_t(size)};
        controller->HandleGameMessage(message, sizeof message);
        Drain();
        return Network().GetTransferPanel();
    }
    // What the receiver reported; the sender's panel shows it.
    void Report(int32_t total)
    {
        uint8_t message[5] = {kNetMsgBytesReceived, uint8_t(total >> 24), uint8_t(total >> 16), uint8_t(total >> 8),
                              uint8_t(total)};
        controller->HandleGameMessage(message, sizeof message);
        Drain();
    }
    bool ShowsColour(const Rect& area, uint16_t colour)
    {
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                if (Shown(x, y) == colour)
                    return true;
        return false;
    }
    // 350 by 110 centred on the 1024 by 768 screen.
    static constexpr Rect kPanel{337, 329, 687, 439};
    // The frame (20, 70) to (330, 90), the bar one pixel inside it.
    static constexpr int32_t kBarLeft = 337 + 21;
    static constexpr int32_t kBarTop = 329 + 71;
    static constexpr int32_t kInnerWidth = 308;
};

TEST_F(TransferPanelTest, APanelWithItsBorderTextAndEmptyFrame)
{
    Start();
    TransferPanel* panel = Open(4000);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetScreenBounds(), kPanel);
    EXPECT_EQ(Texts(panel), (std::vector<std::string>{Text(1707)}));
    EXPECT_EQ(panel->ChildAtIndex(4)->GetScreenBounds(), (Rect{357, 359, 667, 374}));
    const uint16_t border = Colour(0, 75, 200);
    for (auto [x, y] : {std::pair{337, 329}, std::pair{686, 438}, std::pair{346, 380}, std::pair{677, 380}})
        EXPECT_EQ(Shown(x, y), border) << x << "," << y;
    EXPECT_EQ(Shown(348, 380), Colour(0, 0, 0));
    // Nothing has gone: the frame is empty. Fills take in their right and
    // bottom edges, the frame's too.
    EXPECT_EQ(panel->BarRect(), (Rect{21, 71, 21, 89}));
    for (auto [x, y] : {std::pair{20, 70}, std::pair{21, 71}, std::pair{330, 90}})
        EXPECT_EQ(Shown(337 + x, 329 + y), Colour(150, 0, 0)) << x << "," << y;
    EXPECT_EQ(Shown(337 + 331, 329 + 90), Colour(0, 0, 0));
    EXPECT_EQ(Shown(337 + 330, 329 + 91), Colour(0, 0, 0));
}

TEST_F(TransferPanelTest, TheBarFillsWithTheBytesReportedAndNoFurther)
{
    struct Case {
        int32_t size;
        int32_t reported;
        int32_t width;
    };
    const Case cases[] = {
        {1000, 1, 0},        // less than a pixel
        {1000, 250, 77},
        {1000, 500, 154},
        {3, 2, 205},
        {1000, 999, 307},
        {1000, 1000, 308},
        {1000, 5000, 308},   // a total beyond the size fills the bar and no more
        {0, 0, 0},           // a file of size 0 still has a bar: its total is 1
        {0, 1, 308},
        {-5, 1, 308},
        {1000, -20, 0},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.reported));
        TransferPanel* panel = Open(c.size);
        ASSERT_NE(panel, nullptr);
        Report(c.reported);
        Rect bar = panel->BarRect();
        EXPECT_EQ(bar, (Rect{21, 71, 21 + c.width, 89}));
        if (c.width > 0) {
            EXPECT_EQ(Shown(kBarLeft, kBarTop), Colour(200, 0, 0));
            EXPECT_EQ(Shown(kBarLeft + c.width, kBarTop + 18), Colour(200, 0, 0));
        } else {
            EXPECT_EQ(Shown(kBarLeft, kBarTop), Colour(150, 0, 0));
        }
        if (c.width < kInnerWidth) {
            EXPECT_EQ(Shown(kBarLeft + c.width + 1, kBarTop), Colour(150, 0, 0));
        }
        // The frame around the bar stays.
        EXPECT_EQ(Shown(kBarLeft - 1, kBarTop - 1), Colour(150, 0, 0));
        EXPECT_EQ(Shown(kBarLeft + kInnerWidth + 1, kBarTop + 19), Colour(150, 0, 0));
    }
}

TEST_F(TransferPanelTest, TheSenderSaysItIsFinishingOnlyWhenNearlyAllHasGone)
{
    struct Case {
        int32_t state;
        int32_t reported;
        bool finishing;
    };
    const Case cases[] = {
        {kNetStateResultSent, 981, true},
        {kNetStateResultSent, 1000, true},
        {kNetStateResultSent, 980, false},   // 0.98 is not above 0.98
        {kNetStateResultSent, 500, false},
        {kNetStateReceivingResult, 1000, false},
        {kNetStatePlayback, 1000, false},
    };
    Start();
    const uint16_t textColour = Colour(255, 255, 180);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.reported));
        TransferPanel* panel = Open(1000);
        ASSERT_NE(panel, nullptr);
        controller->sessionState = c.state;
        Report(c.reported);
        EXPECT_EQ(panel->ShowsFinishingText(), c.finishing);
        // Drawn over the bar, 8 pixels above its bottom.
        EXPECT_EQ(ShowsColour({kPanel.left, kPanel.top + 60, kPanel.right, kPanel.top + 90}, textColour), c.finishing);
        EXPECT_FALSE(ShowsColour({kPanel.left, kPanel.top + 82, kPanel.right, kPanel.bottom}, textColour));
    }
}

TEST_F(TransferPanelTest, TheReceiversPanelGoesWhenTheFileIsIn)
{
    Start();
    TransferPanel* panel = Open(20);
    ASSERT_NE(panel, nullptr);
    uint8_t piece[] = {kNetMsgResultData, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    controller->HandleGameMessage(piece, sizeof piece);
    Drain();
    EXPECT_EQ(controller->sessionState, kNetStateReceivingResult);
    EXPECT_EQ(panel->BarRect().right, 21 + kInnerWidth / 2);
    EXPECT_EQ(Shown(kBarLeft + kInnerWidth / 2, kBarTop), Colour(200, 0, 0));
    EXPECT_EQ(Shown(kBarLeft + kInnerWidth / 2 + 1, kBarTop), Colour(150, 0, 0));
    uint8_t end[] = {kNetMsgResultEnd};
    controller->HandleGameMessage(end, sizeof end);
    Drain();
    EXPECT_EQ(Network().GetTransferPanel(), nullptr);
    EXPECT_FALSE(controller->transferPanelOpen);
    EXPECT_NE(Shown(kBarLeft, kBarTop), Colour(200, 0, 0));
}

// A peer that takes the first credit and never grants more holds a message
// waiting: the window keeps being shown meanwhile, Escape gives up as the
// end of the wait would, and the link is reported as timed out.
TEST_F(NetworkScreensTest, AWaitForCreditKeepsTheWindowShownAndEscapeGivesUp)
{
    struct VirtualClock {
        VirtualClock() { platform::UseVirtualClock(true, 1000000); }
        ~VirtualClock() { platform::UseVirtualClock(false); }
    } clock;
    Start();
    AddBlankBattle();
    controller->linkType = kLinkNetwork;
    ASSERT_TRUE(controller->HostNetworkGame());
    Drain();
    std::unique_ptr<platform::Socket> peer = network.Connect(0, static_cast<uint16_t>(controller->port), 0);
    ASSERT_NE(peer, nullptr);
    net.Poll();
    ASSERT_TRUE(net.IsConnected());
    net.EndHandshake();
    std::vector<uint8_t> message(kNetMaxPayload);
    ASSERT_EQ(net.SendRetry(message.data(), kNetMaxPayload, kNetLongestWait), 0);  // the whole first credit

    for (int i = 0; i < 400; ++i)
        backend->PostMouse(MessageKind::kMouseMove, {100 + i % 50, 100});
    platform::Message escape;
    escape.kind = MessageKind::kCharacter;
    escape.code = 27;
    backend->Post(escape);
    const int presents = backend->PresentCount();
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(net.SendRetry(message.data(), 100, kNetLongestWait), kNetErrNoRoom);
    const uint32_t waited = platform::TickCount() - start;
    EXPECT_GE(waited, 400u);
    EXPECT_LT(waited, 1000u);
    EXPECT_GE(backend->PresentCount() - presents, 8);
    EXPECT_EQ(backend->QueuedMessages(), 0u);
    net.Poll();
    EXPECT_EQ(controller->lastMessageBoxKind, kMessageBoxLinkTimedOut);
}
