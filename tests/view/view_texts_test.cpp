// The key help overlay and the texts over the battle view, through records
// of their text calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/orders_timer.h"
#include "shell/application.h"
#include "view/battle_map_view.h"
#include "view/chat_line.h"
#include "view/key_help_overlay.h"
#include "view/view_texts.h"
#include "object_serial.h"
#include "view_test_support.h"

namespace viewtest {
namespace {

// Texts over the battle view are checked without rendering: a canvas and an overlay subclass store
// each text call with its position, alignment and colour. Draw runs one frame for a given time and
// returns the calls, and the tests find a line by its y, since each kind of text has its own row.
// The message and the battle belong to the fixture and keep their state from one Draw to the next,
// so the order of the calls matters. The overlay and chat line tests work on real panes instead.
struct TextCall {
    std::string text;
    int32_t x, y, alignment, font;
    uint8_t red, green, blue;
    bool shadowed;
};

// Takes the place of the real canvas. The fixed character width makes box positions predictable: a
// text of two characters is 12 pixels wide whatever the font.
class TextRecordingCanvas : public ViewTextCanvas {
public:
    std::vector<TextCall> texts;
    std::vector<Rect> fills;

    void ShadowedText(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                      uint8_t green, uint8_t blue) override
    {
        texts.push_back({std::string(text.View()), x, y, alignment, font, red, green, blue, true});
    }
    void Text(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red, uint8_t green,
              uint8_t blue) override
    {
        texts.push_back({std::string(text.View()), x, y, alignment, font, red, green, blue, false});
    }
    void FillBlack(const Rect& rect) override { fills.push_back(rect); }
    // Every character 6 pixels wide.
    int32_t TextWidth(const PString& text, int32_t) override { return 6 * text.Length(); }
};

class RecordingOverlay : public KeyHelpOverlay {
public:
    using KeyHelpOverlay::KeyHelpOverlay;
    std::vector<TextCall> texts;

protected:
    void PutText(const PString& text, int32_t x, int32_t y, int32_t alignment, uint8_t red, uint8_t green,
                 uint8_t blue) override
    {
        // PutText is given no font, so 2 is filled in, the same font the column test measures the
        // lines with.
        texts.push_back({std::string(text.View()), x, y, alignment, 2, red, green, blue, false});
    }
};

class ViewTextsTest : public ViewScreenTest {
protected:
    // The controller is started before its side is set and before the battle is installed, because
    // NewBattle hands the battle to that controller.
    void SetUp() override
    {
        ViewScreenTest::SetUp();
        Start();
        controller->localSide = 0;
        battle = &NewBattle();
    }
    // A plain pane of the size, standing for the view.
    Pane* ViewPane(int32_t width, int32_t height)
    {
        // The caller has to give the pane back through app->DeletePane, after detaching it from
        // any map view that holds it.
        auto* pane = new Pane;
        pane->Init(nullptr, 0, 0, width, height);
        return pane;
    }
    // Drawing can change the message, which is a member and not made anew here, so a test about
    // time has to call this with rising values of now.
    std::vector<TextCall> Draw(uint32_t now, bool locked = false, bool chat = false)
    {
        TextRecordingCanvas canvas;
        ViewTextFrame frame;
        frame.screenWidth = 1024;
        frame.now = now;
        frame.cameraLocked = locked;
        frame.hasChatLine = chat;
        DrawViewTexts(canvas, *battle, message, frame);
        fills = canvas.fills;
        return canvas.texts;
    }
    // The result points into the vector passed in, so that vector must be kept in a variable while
    // the pointer is used. The first match wins when two texts share a row.
    static const TextCall* At(const std::vector<TextCall>& texts, int32_t y)
    {
        for (const TextCall& t : texts)
            if (t.y == y)
                return &t;
        return nullptr;
    }
    // Returns a copy, so unlike At it can be given the result of Draw directly. The marker keeps a
    // missing row apart from a row with empty text.
    static std::string TextAt(const std::vector<TextCall>& texts, int32_t y)
    {
        const TextCall* t = At(texts, y);
        return t != nullptr ? t->text : "<none>";
    }

    Battle* battle = nullptr;
    ViewMessage message;
    std::vector<Rect> fills;
};

TEST_F(ViewTextsTest, OverlaySitsCentredWithAThirdOfTheFreeHeightBelow)
{
    struct Case {
        int32_t width, height, x, y;
    } const cases[] = {{640, 390, 10, 36}, {1024, 678, 202, 228}};
    for (const Case& c : cases) {
        Pane* pane = ViewPane(c.width, c.height);
        auto* overlay = new KeyHelpOverlay(nullptr);
        overlay->PlaceOver(*pane);
        int32_t x = 0, y = 0;
        overlay->GetOrigin(x, y);
        EXPECT_EQ(x, c.x) << c.width;
        EXPECT_EQ(y, c.y) << c.width;
        EXPECT_EQ(overlay->Width(), 620);
        EXPECT_EQ(overlay->Height(), 335);
        app->DeletePane(pane);
    }
}

TEST_F(ViewTextsTest, OneOverlayAtATimeAndANewOneAfterAClick)
{
    BattleMapView* mapView = view.For(*battle);
    // Without the view pane there is nothing to show it over.
    battle->map->ShowKeyHelp();
    EXPECT_EQ(battle->map->KeyHelp(), nullptr);

    Pane* pane = ViewPane(640, 390);
    mapView->SetViewPane(pane);
    battle->map->ShowKeyHelp();
    Pane* first = battle->map->KeyHelp();
    ASSERT_NE(first, nullptr);
    // The serial is compared instead of the pointer, because a new overlay could be allocated at
    // the address of a deleted one and look like the same object.
    const uint64_t firstSerial = first->Serial();
    battle->map->ShowKeyHelp();
    ASSERT_EQ(SerialOf(battle->map->KeyHelp()), firstSerial);
    EXPECT_EQ(pane->ChildCount(), 1);

    first->MouseDown(5, 5, false, false, false);
    EXPECT_EQ(battle->map->KeyHelp(), nullptr);
    EXPECT_EQ(pane->ChildCount(), 0);
    battle->map->ShowKeyHelp();
    EXPECT_NE(battle->map->KeyHelp(), nullptr);
    EXPECT_EQ(pane->ChildCount(), 1);

    // Closed before a message box, and gone with the map's view.
    view.CloseKeyHelpOverlay();
    EXPECT_EQ(battle->map->KeyHelp(), nullptr);
    EXPECT_EQ(pane->ChildCount(), 0);
    battle->map->ShowKeyHelp();
    // The view goes before the pane it was attached to. TearDown destroys the view of this battle
    // a second time, so DestroyView has to bear being repeated.
    view.DestroyView(*battle);
    EXPECT_EQ(battle->map->KeyHelp(), nullptr);
    EXPECT_EQ(pane->ChildCount(), 0);
    app->DeletePane(pane);
}

TEST_F(ViewTextsTest, OverlayListsTheKeysInTwoColumns)
{
    RecordingOverlay overlay(nullptr);
    overlay.Draw();
    // 23 rows in each of two columns make 46 entries, and the closing hint is the 47th. Entries 0
    // to 22 are the first column and 23 to 45 the second, so entry 45 is row 22 at y 10 + 13 * 22
    // = 296.
    ASSERT_EQ(overlay.texts.size(), 47u);
    const TextCall& first = overlay.texts[0];
    EXPECT_EQ(first.text, StringOf(1200));
    EXPECT_EQ(first.x, 4);
    EXPECT_EQ(first.y, 10);
    const TextCall& last = overlay.texts[45];
    EXPECT_EQ(last.text, StringOf(1272));
    EXPECT_EQ(last.x, KeyHelpOverlay::SecondColumnX());
    EXPECT_EQ(last.y, 10 + 13 * 22);
    // Every line inside the overlay, the columns apart.
    int32_t firstColumnEnd = 0;
    for (size_t i = 0; i < 46; ++i) {
        PString255 line(overlay.texts[i].text);
        // Measured with the real font and not the 6 pixels of the recording canvas, so a longer
        // string in the table can make this fail.
        const int32_t end = overlay.texts[i].x + TextWidth(&line, 2);
        EXPECT_LE(end, 620 - 4) << overlay.texts[i].text;
        if (i < 23)
            firstColumnEnd = std::max(firstColumnEnd, end);
    }
    EXPECT_LT(firstColumnEnd + 6, last.x);
    EXPECT_LE(last.x, 345);
    // The missing entries are empty lines.
    EXPECT_EQ(overlay.texts[21].text, "");
    // Row 14 of the second column. An empty entry still takes its place in the list, which keeps
    // the rows below it in position.
    EXPECT_EQ(overlay.texts[23 + 14].text, "");
    const TextCall& hint = overlay.texts[46];
    EXPECT_EQ(hint.text, StringOf(9205));
    EXPECT_EQ(hint.x, 310);
    EXPECT_EQ(hint.y, 326);
    EXPECT_EQ(hint.alignment, 0);
    EXPECT_EQ(hint.green, 80);
}

TEST_F(ViewTextsTest, BannerPrecedenceAndTheMessageTime)
{
    battle->setupPhase = false;
    EXPECT_EQ(TextAt(Draw(0), 15), "<none>");
    EXPECT_EQ(TextAt(Draw(0, true), 15), StringOf(9202));
    battle->setupPhase = true;
    // Locked camera and set-up phase both hold here and the set-up text wins. Further down a
    // message covers both, and the set-up text returns once it has ended.
    const auto texts = Draw(0, true);
    EXPECT_EQ(TextAt(texts, 15), StringOf(9201));
    ASSERT_NE(At(texts, 15), nullptr);
    EXPECT_EQ(At(texts, 15)->x, 512);
    EXPECT_TRUE(At(texts, 15)->shadowed);
    EXPECT_EQ(At(texts, 15)->blue, 150);
    // The hints of the set-up phase away from a network game.
    EXPECT_EQ(TextAt(texts, 30), StringOf(9203));
    EXPECT_EQ(TextAt(texts, 45), StringOf(9204));

    PString63 text("Sons: OUI");
    // Shown at 1000, the message lasts through 2500. The frame at 2501 still draws it but clears
    // the flag, so 2502 is the first frame without it.
    message.Show(text, 1000);
    EXPECT_EQ(TextAt(Draw(2000, true), 15), "Sons: OUI");
    EXPECT_EQ(TextAt(Draw(2500, true), 15), "Sons: OUI");
    EXPECT_TRUE(message.shown);
    // The first frame past the time draws it once more.
    EXPECT_EQ(TextAt(Draw(2501, true), 15), "Sons: OUI");
    EXPECT_FALSE(message.shown);
    EXPECT_EQ(TextAt(Draw(2502, true), 15), StringOf(9201));
}

TEST_F(ViewTextsTest, NetworkStateTimerAndRequests)
{
    battle->setupPhase = false;
    controller->linkType = kLinkNetwork;
    controller->sessionState = 4;
    controller->orderTimeLimit = 60000;
    // Any value but 0 will do: 0 means that the timer is off for the turn, as tested further down.
    controller->timerStart = 1;
    auto texts = Draw(2000);
    ASSERT_NE(At(texts, 30), nullptr);
    EXPECT_EQ(At(texts, 30)->text, StringOf(1686));
    EXPECT_EQ(At(texts, 30)->green, 255);
    EXPECT_EQ(At(texts, 30)->blue, 180);
    // No timer while the opponent loads, no hints in a network game.
    EXPECT_EQ(At(texts, 45), nullptr);
    // The ground condition picks the colour of the state text: with 7, red drops to 0 and green
    // goes from 255 to 205, so that colour is not fixed.
    battle->groundCondition = 7;
    texts = Draw(2000);
    EXPECT_EQ(At(texts, 30)->red, 0);
    EXPECT_EQ(At(texts, 30)->green, 205);

    // The timer, redder in the last 15 seconds.
    controller->sessionState = 0;
    struct Case {
        int32_t seconds;
        uint8_t green;
    } const cases[] = {{14, 125}, {16, 220}};
    for (const Case& c : cases) {
        // The time is searched for with the game's own function, so the test does not repeat its
        // rounding. Steps of 100 ms are too fine to skip a whole second, and the assertion after
        // the loop confirms the hit.
        uint32_t now = 1;
        while (TurnSecondsLeft(controller->orderTimeLimit, controller->timerStart, now) > c.seconds)
            now += 100;
        ASSERT_EQ(TurnSecondsLeft(controller->orderTimeLimit, controller->timerStart, now), c.seconds);
        texts = Draw(now);
        const TextCall* timer = At(texts, 45);
        ASSERT_NE(timer, nullptr) << c.seconds;
        EXPECT_EQ(timer->text, StringOf(1689) + std::to_string(c.seconds));
        EXPECT_EQ(timer->x, 512 - 70);
        EXPECT_EQ(timer->alignment, -1);
        EXPECT_EQ(timer->green, c.green);
        EXPECT_EQ(timer->blue, c.green);
    }
    // Switched off for the turn.
    controller->timerStart = 0;
    EXPECT_EQ(TextAt(Draw(5000), 45), StringOf(1718));

    // The requests, lower while the autosave notice shows.
    controller->timerPaused = true;
    controller->opponentLimitRequest = true;
    EXPECT_EQ(TextAt(Draw(5000), 60), StringOf(1716));
    // The opponent's request is still set, yet the row now shows the text for the own request. The
    // autosave notice takes y 60 and pushes the request down to 75.
    controller->ownLimitRequest = true;
    controller->resumedFromNetAutosave = true;
    texts = Draw(5000);
    EXPECT_EQ(TextAt(texts, 60), StringOf(1693));
    EXPECT_EQ(TextAt(texts, 75), StringOf(1714));
}

TEST_F(ViewTextsTest, ChatRowsFromTheNewestLinesDown)
{
    battle->setupPhase = false;
    controller->linkType = kLinkNetwork;
    controller->sessionState = 0;
    // The same 6 pixels a character as the recording canvas, so the log and the drawing agree on
    // how wide a line is.
    auto measure = [](const PString& text) { return 6 * text.Length(); };
    ChatLog& log = controller->chatLog;
    log.SetLayout(1024, 672);
    ASSERT_EQ(log.LinesShown(), 14);
    log.AddText(PString63("un"), 0, 0, measure);
    log.AddText(PString63("deux"), 1, 0, measure);
    log.AddText(PString63("trois"), ChatLog::kSystemSide, 0, measure);
    // Without the chat line no chat.
    EXPECT_EQ(Draw(0).size(), 0u);
    auto texts = Draw(0, false, true);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "un");
    EXPECT_EQ(texts[0].y, 8);
    EXPECT_EQ(texts[0].blue, 212);  // the local side's
    EXPECT_EQ(texts[1].text, "deux");
    EXPECT_EQ(texts[1].y, 23);
    EXPECT_EQ(texts[1].blue, 255);
    EXPECT_EQ(texts[2].red, 180);
    EXPECT_EQ(texts[2].x, 1024 - 5);
    EXPECT_EQ(texts[2].alignment, 1);
    ASSERT_EQ(fills.size(), 3u);
    // "un" is 12 wide and ends at 1019, so it covers 1007 to 1019. The black box adds 2 pixels on
    // either side, 1005 to 1021, and its height of 15 equals the row spacing, so boxes of
    // successive rows meet without a gap.
    EXPECT_EQ(fills[0].left, 1024 - 12 - 7);
    EXPECT_EQ(fills[0].top, 0);
    EXPECT_EQ(fills[0].right, 1024 - 3);
    EXPECT_EQ(fills[0].bottom, 15);

    // A full log and 10 lines to show: the last 10.
    log.SetLayout(1024, 480);
    ASSERT_EQ(log.LinesShown(), 10);
    // With the three lines from before, 17 have been added. The last 10 of them are the numbers 4
    // to 13, the oldest at the top.
    for (int32_t i = 0; i < 14; ++i) {
        PString63 line;
        line.AssignNumber(i);
        log.AddText(line, 0, 0, measure);
    }
    texts = Draw(0, false, true);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0].text, "4");
    EXPECT_EQ(texts[9].text, "13");
}

TEST_F(ViewTextsTest, ChatLineSizeAndEnter)
{
    EXPECT_EQ(ChatLine::ColumnsFor(1024), 42);
    EXPECT_EQ(ChatLine::ColumnsFor(2200), 85);
    controller->chatLog.SetLayout(1024, 678);
    // A typed line reaches the log through the controller, with no measure passed along as in the
    // direct AddText calls, so the controller is given one first.
    controller->SetChatMeasure([](const PString& text) { return 6 * text.Length(); });
    Pane* pane = ViewPane(1024, 678);
    BattleMapView* mapView = view.For(*battle);
    mapView->SetViewPane(pane);
    mapView->CreateChatLine(*pane);
    ChatLine* line = mapView->GetChatLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(view.HasChatLine());
    int32_t x = 0, y = 0;
    line->GetOrigin(x, y);
    // One column more than the 42 of this width, at 8 pixels each, puts the left edge at 680. The
    // 42 in the next check is a height in pixels, not the number of columns.
    EXPECT_EQ(x, 1024 - 43 * 8);
    EXPECT_EQ(y, 678 - 42);
    EXPECT_EQ(line->MaxLength(), 126);
    EXPECT_FALSE(line->IsVisible());
    view.ShowChatLine();
    EXPECT_TRUE(line->IsVisible());

    // Enter on an empty line hides it and sends nothing.
    line->KeyChar(13);
    EXPECT_FALSE(line->IsVisible());
    EXPECT_EQ(controller->chatLog.Count(), 0);
    view.ShowChatLine();
    line->KeyChar('o');
    line->KeyChar('k');
    line->KeyChar(13);
    EXPECT_FALSE(line->IsVisible());
    // Sending empties the line as well as hiding it, so the old text is not there when the line is
    // shown again.
    EXPECT_EQ(line->Length(), 0);
    ASSERT_EQ(controller->chatLog.Count(), 1);
    EXPECT_EQ(std::string(controller->chatLog.Text(0).View()), "ok");
    EXPECT_EQ(controller->chatLog.Side(0), controller->localSide);
    // The view outlives the pane here, since TearDown destroys it only later. Without this it
    // would still hold a pointer to the deleted pane.
    mapView->SetViewPane(nullptr);
    app->DeletePane(pane);
}

}  // namespace
}  // namespace viewtest
