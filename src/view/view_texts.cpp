/*
 * Lays out the text lines over the battlefield: a banner at height 15, and below it the network
 * state or set-up hints, the orders timer and requests, with chat at the right edge. DrawViewTexts
 * decides from session and battle state what appears and sends it all through a ViewTextCanvas.
 * PaneTextCanvas paints onto a pane, while TextAreaCanvas only collects the rectangles the same
 * calls would cover, so the layout is written once for both. A ViewMessage set by Show holds the
 * banner until DrawBanner finds its time up.
 */
#include "view/view_texts.h"

#include "battle/battle.h"
#include "game/game_session.h"
#include "game/net_protocol.h"
#include "game/orders_timer.h"
#include "render/bitmap_font.h"
#include "shell/application.h"
#include "shell/pane.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kTextEditorPreview = 9200, kTextDeployment = 9201, kTextLocked = 9202;
constexpr int32_t kTextMenuHint = 9203, kTextJumpHint = 9204;
constexpr int32_t kTextTimeLeft = 1689, kTextAutosaveLoaded = 1693;
constexpr int32_t kTextOwnRequest = 1714, kTextOpponentRequest = 1716, kTextTimerOff = 1718;
constexpr int32_t kFirstSnow = 6;
constexpr int32_t kSessionLoading = 3, kSessionJoined = 4;

struct Colour {
    uint8_t red, green, blue;
};
constexpr Colour kBanner{255, 255, 150};
constexpr Colour kNetwork{255, 255, 180};
constexpr Colour kNetworkOnSnow{0, 205, 180};
constexpr Colour kHint{255, 255, 220};
constexpr Colour kTimerOff{255, 200, 200};
constexpr Colour kSystemLine{180, 0, 0};
constexpr Colour kOwnLine{42, 126, 212};
constexpr Colour kOtherLine{255, 255, 255};

void Shadowed(ViewTextCanvas& canvas, const PString& text, int32_t x, int32_t y, int32_t alignment, Colour c)
{
    canvas.ShadowedText(text, x, y, alignment, 0, c.red, c.green, c.blue);
}

void ShadowedString(ViewTextCanvas& canvas, int32_t id, int32_t x, int32_t y, int32_t alignment, Colour c)
{
    PString255 text;
    text.LoadResourceString(id);
    Shadowed(canvas, text, x, y, alignment, c);
}

// The first of: the message, the editor's preview, the deployment, the lock.
void DrawBanner(ViewTextCanvas& canvas, Battle& battle, ViewMessage& message, const ViewTextFrame& frame)
{
    const int32_t x = frame.screenWidth / 2;
    // The message hides the state banners below until it expires. Expiry clears message.shown
    // whichever canvas is passed, so a second pass in that same frame no longer draws the message.
    if (message.shown) {
        // Drawn once more in the frame that finds its time up.
        if (frame.now - message.time > ViewMessage::kShownMs)
            message.shown = false;
        Shadowed(canvas, message.text, x, 15, 0, kBanner);
    } else if (GetUnitServices().EditorOpen()) {
        ShadowedString(canvas, kTextEditorPreview, x, 15, 0, kBanner);
    } else if (battle.setupPhase) {
        ShadowedString(canvas, kTextDeployment, x, 15, 0, kBanner);
    } else if (frame.cameraLocked) {
        ShadowedString(canvas, kTextLocked, x, 15, 0, kBanner);
    }
}

void DrawChatLines(ViewTextCanvas& canvas, const GameSession& session, const ViewTextFrame& frame)
{
    const ChatLog& log = session.chatLog;
    const int32_t shown = log.LinesShown();
    if (shown <= 0)
        return;
    int32_t count = 0;
    int32_t first = ChatLog::kLines - 1;
    for (;; --first) {
        if (log.Text(first).Length() > 0)
            ++count;
        if (count == shown || first == 0)
            break;
    }
    const int32_t font = frame.narrow ? 1 : 0;
    const int32_t height = frame.narrow ? 12 : 15;
    const int32_t firstBase = frame.narrow ? 8 : 7;
    const int32_t width = frame.screenWidth;
    for (int32_t row = 0; row < count; ++row) {
        const int32_t line = first + row;
        const PString& text = log.Text(line);
        const int32_t base = firstBase + height * row;
        // The box leaves 2 pixels on either side of the right-aligned text. Its height equals the
        // row step, so boxes meet without gaps: in the wide layout the first covers 0 to 15 and
        // the next 15 to 30.
        canvas.FillBlack({width - canvas.TextWidth(text, font) - 7, base - 7, width - 3, base + height - 7});
        const int32_t side = log.Side(line);
        const Colour c = side == ChatLog::kSystemSide ? kSystemLine
                         : side == session.localSide ? kOwnLine
                                                        : kOtherLine;
        canvas.Text(text, width - 5, base + (frame.narrow ? 0 : 1), 1, font, c.red, c.green, c.blue);
    }
}

// The timer, its requests, the autosave notice and the chat.
void DrawNetworkGameTexts(ViewTextCanvas& canvas, Battle& battle, const GameSession& session,
                          const ViewTextFrame& frame, Colour network)
{
    const int32_t x = frame.screenWidth / 2;
    const int32_t state = session.sessionState;
    if (session.orderTimeLimit != 0 && state != kSessionLoading && state != kSessionJoined) {
        OrdersTimerView view;
        view.limitMs = session.orderTimeLimit;
        view.timerStart = session.timerStart;
        view.timerPaused = session.timerPaused;
        view.sessionState = state;
        view.setupPhase = battle.setupPhase;
        view.actionPhase = battle.actionRunning;
        const OrdersTimerText timer = OrdersTimerDisplay(view, frame.now);
        // With zero seconds left nothing is drawn, rather than a 0.
        if (timer.kind == OrdersTimerText::kSecondsLeft && timer.seconds != 0) {
            PString255 text;
            text.LoadResourceString(kTextTimeLeft);
            text.AppendNumber(timer.seconds);
            // Left-aligned from a fixed point, so the label stays put as the number loses digits.
            Shadowed(canvas, text, x - 70, 45, -1, {timer.red, timer.green, timer.blue});
        } else if (timer.kind == OrdersTimerText::kSwitchedOff) {
            ShadowedString(canvas, kTextTimerOff, x, 45, 0, kTimerOff);
        }
    }
    const bool waiting = session.resumedFromNetAutosave;
    if (waiting)
        ShadowedString(canvas, kTextAutosaveLoaded, x, 60, 0, network);
    // A request shows only when the timer has a start time or is paused; if both sides have asked,
    // the own request wins. It moves from height 60 to 75 when the autosave notice occupies 60.
    if ((session.timerStart != 0 || session.timerPaused) &&
        (session.ownLimitRequest || session.opponentLimitRequest)) {
        ShadowedString(canvas, session.ownLimitRequest ? kTextOwnRequest : kTextOpponentRequest, x,
                       waiting ? 75 : 60, 0, network);
    }
    if (frame.hasChatLine)
        DrawChatLines(canvas, session, frame);
}

}  // namespace

// A new message replaces the one on show and restarts its time; there is no queue.
void ViewMessage::Show(const PString& message, uint32_t now)
{
    shown = true;
    time = now;
    text.Assign(message);
}

void PaneTextCanvas::ShadowedText(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font,
                                  uint8_t red, uint8_t green, uint8_t blue)
{
    pane_.DrawShadowedText(&text, x, y, alignment, font, red, green, blue, 0, 0, 0, true);
}

void PaneTextCanvas::Text(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                          uint8_t green, uint8_t blue)
{
    pane_.DrawText(&text, x, y, alignment, font, red, green, blue);
}

void PaneTextCanvas::FillBlack(const Rect& rect)
{
    pane_.FillRect(rect, gColourBlack);
}

int32_t PaneTextCanvas::TextWidth(const PString& text, int32_t font)
{
    // The :: is needed: unqualified, the name would find this method instead of the free function.
    return ::TextWidth(&text, font);
}

// Records the rectangle a text would cover. With a width of 40 at x 320, alignment 0 gives 300 to
// 340, 1 gives 280 to 320, and other values 320 to 360; shadow extends the right and bottom edges.
// y is the baseline, so the top lies the font's ascent above it.
void TextAreaCanvas::Add(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, int32_t shadow)
{
    const int32_t width = TextWidth(text, font);
    // Empty text covers nothing, and the font test bounds the index for the metrics lookup below.
    if (width <= 0 || font < 0 || font >= Renderer::kFontCount)
        return;
    const int32_t left = alignment == 0 ? x - width / 2 : alignment == 1 ? x - width : x;
    const BitmapFontMetrics& metrics = kBitmapFontMetrics[font];
    const int32_t top = y - metrics.ascent;
    areas.push_back({left, top, left + width + shadow, top + metrics.rowHeight + shadow});
}

void TextAreaCanvas::ShadowedText(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font,
                                  uint8_t /*red*/, uint8_t /*green*/, uint8_t /*blue*/)
{
    Add(text, x, y, alignment, font, 2);
}

void TextAreaCanvas::Text(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t /*red*/,
                          uint8_t /*green*/, uint8_t /*blue*/)
{
    Add(text, x, y, alignment, font, 0);
}

void TextAreaCanvas::FillBlack(const Rect& rect)
{
    areas.push_back(rect);
}

int32_t TextAreaCanvas::TextWidth(const PString& text, int32_t font)
{
    // The texts over the scene are drawn by the renderer's fonts.
    return gRenderer != nullptr ? gRenderer->TextWidth(text.View(), font) : ::TextWidth(&text, font);
}

void DrawViewTexts(ViewTextCanvas& canvas, Battle& battle, ViewMessage& message, const ViewTextFrame& frame)
{
    DrawBanner(canvas, battle, message, frame);
    const GameSession* session = battle.Session();
    const bool network = session != nullptr && session->linkType == kLinkNetwork;
    const Colour colour = battle.groundCondition >= kFirstSnow ? kNetworkOnSnow : kNetwork;
    const int32_t x = frame.screenWidth / 2;
    if (network) {
        if (const int32_t id = NetStateTextId(session->sessionState); id != 0)
            ShadowedString(canvas, id, x, 30, 0, colour);
    }
    // The hints use heights 30 and 45, the same rows as the network state and the timer, so they
    // appear only outside network games.
    if (battle.setupPhase && !network) {
        ShadowedString(canvas, kTextMenuHint, x, 30, 0, kHint);
        ShadowedString(canvas, kTextJumpHint, x, 45, 0, kHint);
    }
    // network is true only with a session, so the dereference cannot meet null.
    if (network)
        DrawNetworkGameTexts(canvas, battle, *session, frame, colour);
}
