/*
 * Checks how SDL events become the game's messages, by building events by hand and passing them to
 * a translator without opening a window. Small builders fill in the events, and Feed sends them
 * through one translator and queues the messages in order. The translator remembers held keys
 * between events, so each test depends on the sequence it feeds, and independent cases start with
 * a new Feed. Expected messages are taken from the front one by one, which also checks their order
 * and number.
 */
#include "platform/sdl/sdl_event_translator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

using platform::Key;
using platform::Letterbox;
using platform::Message;
using platform::MessageKind;
using platform::Point;
using platform::SdlEventTranslator;

namespace {

// Num Lock is on unless a test says otherwise, which decides whether keypad keys count as digits
// or arrows. Fields not set here are zero.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NUM)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event Text(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // SDL keeps the text in a fixed array inside the event. Copying one byte less than its size
    // leaves the last byte zero, so the string is always terminated.
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

// Clicks is SDL's running count of quick presses in a row, from which the translator must tell
// single and double clicks.
SDL_Event Button(Uint32 type, Uint8 button, Uint8 clicks, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event WindowEvent(Uint8 event)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// Feeds events through one translator and collects every message.
struct Feed {
    // Keeps its state for the life of the Feed, so modifiers stay down until a matching Up or a
    // loss of focus.
    SdlEventTranslator translator;
    // The oldest message is at the front; one event may append several.
    std::deque<Message> out;

    // Returns the Feed itself so that a whole key sequence reads as one chain.
    Feed& Down(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = KMOD_NUM)
    {
        translator.Translate(KeyEvent(SDL_KEYDOWN, sc, sym, mod), out);
        return *this;
    }
    Feed& Up(SDL_Scancode sc, SDL_Keycode sym)
    {
        translator.Translate(KeyEvent(SDL_KEYUP, sc, sym), out);
        return *this;
    }
    Feed& Type(const char* utf8)
    {
        translator.Translate(Text(utf8), out);
        return *this;
    }
    Feed& Event(const SDL_Event& e)
    {
        translator.Translate(e, out);
        return *this;
    }
    Message Take()
    {
        // Calling front on an empty deque is undefined, so a missing message is recorded as a
        // failure and an empty one is returned, letting the test go on.
        EXPECT_FALSE(out.empty());
        if (out.empty())
            return {};
        Message m = out.front();
        out.pop_front();
        return m;
    }
};

}  // namespace

TEST(SdlTranslation, ArrowKeysBecomeCodesOneToFour)
{
    // The expected code is 0 for keys that are neither an arrow nor a character.
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        Uint16 mod;
        MessageKind kind;
        uint8_t code;
    } cases[] = {
        {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NUM, MessageKind::kArrowKeyDown, 1},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NUM, MessageKind::kArrowKeyDown, 2},
        {SDL_SCANCODE_UP, SDLK_UP, KMOD_NUM, MessageKind::kArrowKeyDown, 3},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, MessageKind::kArrowKeyDown, 4},
        // Without Num Lock the keypad arrows are arrows; with it they type digits.
        {SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, MessageKind::kArrowKeyDown, 1},
        {SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NONE, MessageKind::kArrowKeyDown, 4},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM, MessageKind::kOtherKeyDown, 0},
        // Function keys and the like never reach the game as keys.
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_NUM, MessageKind::kOtherKeyDown, 0},
        {SDL_SCANCODE_A, SDLK_a, KMOD_NUM, MessageKind::kOtherKeyDown, 0},
        // Characters that text input never gives come from the key.
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NUM, MessageKind::kCharacter, 8},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NUM, MessageKind::kCharacter, 9},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NUM, MessageKind::kCharacter, 13},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, MessageKind::kCharacter, 13},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NUM, MessageKind::kCharacter, 27},
    };
    for (const auto& c : cases) {
        // A new Feed for each case keeps a key or modifier of one row from affecting the next.
        Feed f;
        f.Down(c.scancode, c.sym, c.mod);
        // One press gives exactly one message, so a key such as Return must not arrive both as a
        // key and as a character.
        ASSERT_EQ(f.out.size(), 1u) << SDL_GetScancodeName(c.scancode);
        Message m = f.Take();
        EXPECT_EQ(m.kind, c.kind) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(m.code, c.code) << SDL_GetScancodeName(c.scancode);
        EXPECT_FALSE(m.keypad) << SDL_GetScancodeName(c.scancode);
        // The release gives the same message whatever the press became, even a character.
        f.Up(c.scancode, c.sym);
        EXPECT_EQ(f.Take().kind, MessageKind::kKeyUp);
    }
}

TEST(SdlTranslation, TextInputInWindows1252)
{
    // Text arrives from SDL as UTF-8 and leaves as one byte per message, so the two-byte é becomes
    // the single code E9.
    struct Case {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"a", "a"},
        {"\xC3\xA9", "\xE9"},          // é
        {"\xE2\x82\xAC", "\x80"},      // euro sign
        {"ab", "ab"},                  // one event, two characters
        {"\xE4\xB8\xAD", ""},          // no Windows-1252 form: dropped
        {"x\x7Fy", "xy"},              // no control characters
    };
    for (const auto& c : cases) {
        Feed f;
        f.Type(c.utf8);
        std::string got;
        for (const Message& m : f.out) {
            // Only text with nothing left to type may give another message, and then it must be a
            // single kOther.
            if (m.kind == MessageKind::kCharacter)
                got += static_cast<char>(m.code);
            else
                EXPECT_TRUE(m.kind == MessageKind::kOther && f.out.size() == 1);
        }
        EXPECT_EQ(got, c.cp1252) << c.utf8;
        EXPECT_FALSE(f.out.empty());   // every event is one pass at least
    }
}

TEST(SdlTranslation, CtrlVTypesTheClipboardsText)
{
    struct Case {
        const char* clipboard;
        const char* typed;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"caf\xC3\xA9\r\n", "caf\xE9"},   // Windows-1252, no line end
        {"", ""},
    };
    for (const auto& c : cases) {
        Feed f;
        // The lambda refers to the loop's case, which is fine because the translator does not
        // outlive the iteration.
        f.translator.SetClipboardSource([&] { return std::string(c.clipboard); });
        // Ctrl is both pressed as a key and present in the modifier of V, as SDL reports it for a
        // real shortcut.
        f.Down(SDL_SCANCODE_LCTRL, SDLK_LCTRL).Down(SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL);
        f.out.pop_front();   // the Ctrl key itself
        std::string got;
        for (const Message& m : f.out)
            if (m.kind == MessageKind::kCharacter)
                got += static_cast<char>(m.code);
        // Line ends at the end of the clipboard are left out, so pasting does not press Return for
        // the player.
        EXPECT_EQ(got, c.typed) << c.clipboard;
        // An empty clipboard types nothing, but the key press must still give a message.
        EXPECT_FALSE(f.out.empty());
    }
    // Without Ctrl, v is only a key; its letter comes as text input.
    Feed plain;
    // The source is set to a visible character, so that a paste without Ctrl would show up as an
    // extra message.
    plain.translator.SetClipboardSource([] { return std::string("x"); });
    plain.Down(SDL_SCANCODE_V, SDLK_v);
    ASSERT_EQ(plain.out.size(), 1u);
    EXPECT_EQ(plain.out.front().kind, MessageKind::kOtherKeyDown);
}

TEST(SdlTranslation, KeypadFlagFollowsTheKeyHeldForTheCharacter)
{
    // A text event does not say which key produced it, so the flag has to come from the key
    // pressed just before. The same character is therefore expected with and without the flag.
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        const char* text;
        bool keypad;
    } cases[] = {
        {SDL_SCANCODE_KP_5, SDLK_KP_5, "5", true},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, "0", true},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, "9", true},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, "+", true},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, "-", true},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, "*", true},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, "/", true},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, ".", true},
        {SDL_SCANCODE_KP_COMMA, SDLK_KP_COMMA, ",", false},   // the comma never counts
        {SDL_SCANCODE_5, SDLK_5, "5", false},
        {SDL_SCANCODE_EQUALS, SDLK_PLUS, "+", false},
        {SDL_SCANCODE_MINUS, SDLK_MINUS, "-", false},
    };
    for (const auto& c : cases) {
        Feed f;
        f.Down(c.scancode, c.sym).Type(c.text);
        // The key press comes first as an ordinary key; its character follows with the text event.
        EXPECT_EQ(f.Take().kind, MessageKind::kOtherKeyDown);
        Message m = f.Take();
        EXPECT_EQ(m.kind, MessageKind::kCharacter) << c.text;
        // Compared as an unsigned byte, the type the code has in the message.
        EXPECT_EQ(m.code, static_cast<uint8_t>(c.text[0]));
        EXPECT_EQ(m.keypad, c.keypad) << SDL_GetScancodeName(c.scancode);
    }
    // Once the keypad key is up, the same character is the main keyboard's.
    Feed f;
    // Queues three messages: the press, the release and the character. The first two are removed
    // to get at the last.
    f.Down(SDL_SCANCODE_KP_1, SDLK_KP_1).Up(SDL_SCANCODE_KP_1, SDLK_KP_1).Type("1");
    f.out.pop_front();
    f.out.pop_front();
    EXPECT_FALSE(f.Take().keypad);
}

TEST(SdlTranslation, LeftAltMakesAltCharactersAndAltGrTypesOrdinaryOnes)
{
    {
        Feed f;
        // SDL may send both a key press and text for Alt with a letter. The press already gives
        // the Alt character, so the text must turn into a message that types nothing.
        f.Down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT).Down(SDL_SCANCODE_G, SDLK_g, KMOD_LALT).Type("g");
        EXPECT_EQ(f.Take().kind, MessageKind::kOtherKeyDown);   // the Alt key itself
        Message m = f.Take();
        EXPECT_EQ(m.kind, MessageKind::kAltCharacter);
        EXPECT_EQ(m.code, 'g');
        EXPECT_EQ(f.Take().kind, MessageKind::kOther);   // its text is not typed twice
        EXPECT_TRUE(f.out.empty());
    }
    // Shift makes a letter a capital but leaves '=' as it is, since the code comes from the key
    // itself and not from the keyboard layout's shifted character.
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        bool shift;
        uint8_t code;
    } cases[] = {
        {SDL_SCANCODE_Q, SDLK_q, false, 'q'},
        {SDL_SCANCODE_Q, SDLK_q, true, 'Q'},
        {SDL_SCANCODE_7, SDLK_7, false, '7'},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, true, '='},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, false, '+'},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, false, '7'},
        {SDL_SCANCODE_2, 0xE9, false, 0xE9},   // the é key of a French keyboard
    };
    for (const auto& c : cases) {
        Feed f;
        if (c.shift)
            f.Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
        // The modifier field stays at Num Lock alone, so Alt and Shift can be known only from
        // their own key presses.
        f.Down(SDL_SCANCODE_LALT, SDLK_LALT).Down(c.scancode, c.sym);
        // The last message is the one under test; those of the modifier keys come before it.
        Message m = f.out.back();
        EXPECT_EQ(m.kind, MessageKind::kAltCharacter) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(m.code, c.code) << SDL_GetScancodeName(c.scancode);
        // Keypad keys do not set the flag when they make an Alt character.
        EXPECT_FALSE(m.keypad);
    }
    {
        // Alt with an arrow is no arrow, and a key without a character stays a key.
        Feed f;
        // Three presses give three messages. The first belongs to Alt and is dropped; the arrow
        // and F4 must both be plain keys.
        f.Down(SDL_SCANCODE_LALT, SDLK_LALT).Down(SDL_SCANCODE_LEFT, SDLK_LEFT).Down(SDL_SCANCODE_F4, SDLK_F4);
        f.out.pop_front();
        EXPECT_EQ(f.Take().kind, MessageKind::kOtherKeyDown);
        EXPECT_EQ(f.Take().kind, MessageKind::kOtherKeyDown);
    }
    {
        // AltGr (reported as right Alt) types the layout's character.
        Feed f;
        // The right Alt key comes with the key symbol for a mode switch. It must not count as Alt,
        // or the '@' would be lost as text already handled.
        f.Down(SDL_SCANCODE_RALT, SDLK_MODE).Down(SDL_SCANCODE_Q, SDLK_q).Type("@");
        // Removes the message of the AltGr key, so that Q and its text remain.
        f.out.pop_front();
        EXPECT_EQ(f.Take().kind, MessageKind::kOtherKeyDown);
        Message m = f.Take();
        EXPECT_EQ(m.kind, MessageKind::kCharacter);
        EXPECT_EQ(m.code, '@');
    }
    {
        // Left Alt released: characters are ordinary again.
        Feed f;
        // Four events, of which the last gives the character. If the release were missed, G would
        // become an Alt character and its text would be dropped.
        f.Down(SDL_SCANCODE_LALT, SDLK_LALT).Up(SDL_SCANCODE_LALT, SDLK_LALT).Down(SDL_SCANCODE_G, SDLK_g).Type("g");
        Message m = f.out.back();
        EXPECT_EQ(m.kind, MessageKind::kCharacter);
        EXPECT_EQ(m.code, 'g');
    }
}

TEST(SdlTranslation, MouseButtonsDoubleClicksAndModifiers)
{
    Feed f;
    // The picture of 640 by 480 is scaled by 1.5 to 960 by 720, which leaves a bar of 160 pixels
    // on each side. Window point (640, 360) is thus (640 - 160) / 1.5 = 320 and 360 / 1.5 = 240 in
    // the picture.
    f.translator.SetLetterbox(Letterbox::Fit({1280, 720}, {640, 480}));
    // For the left button, odd click counts are plain presses and even ones are double clicks, so
    // four quick clicks make two doubles.
    struct Case {
        Uint32 type;
        Uint8 button;
        Uint8 clicks;
        MessageKind kind;
    } cases[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, MessageKind::kLeftDown},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, MessageKind::kLeftUp},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, MessageKind::kLeftDoubleClick},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, MessageKind::kLeftUp},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, MessageKind::kLeftDown},          // a third click starts again
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 4, MessageKind::kLeftDoubleClick},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, MessageKind::kRightDown},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2, MessageKind::kRightDown},        // no right double click
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 2, MessageKind::kRightUp},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, MessageKind::kOther},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 1, MessageKind::kOther},
    };
    for (const auto& c : cases) {
        f.Event(Button(c.type, c.button, c.clicks, 640, 360));
        Message m = f.Take();
        EXPECT_EQ(m.kind, c.kind) << int(c.button) << " " << int(c.clicks);
        // The position is checked only for buttons the game uses.
        if (m.kind != MessageKind::kOther) {
            EXPECT_EQ(m.position, (Point{320, 240}));
        }
        EXPECT_TRUE(f.out.empty());
    }

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // Column 10 lies left of the picture and is moved to its edge, 0. Row 719 divided by 1.5 is
    // 479.33, which is cut to 479, the last row.
    motion.motion.x = 10;   // on the left bar
    motion.motion.y = 719;
    f.Event(motion);
    Message m = f.Take();
    EXPECT_EQ(m.kind, MessageKind::kMouseMove);
    EXPECT_EQ(m.position, (Point{0, 479}));

    // Right Shift and left Ctrl are used to show that either side counts for the general key.
    f.Down(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT).Down(SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    f.out.clear();
    EXPECT_TRUE(f.translator.IsKeyDown(Key::kShift));
    EXPECT_TRUE(f.translator.IsKeyDown(Key::kControl));
    // Column 160 is the first one of the picture, so it maps to 0.
    f.Event(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 160, 0));
    m = f.Take();
    EXPECT_TRUE(m.shift);
    EXPECT_TRUE(m.control);
    EXPECT_EQ(m.position, (Point{0, 0}));
    // Only Ctrl is released, which shows that the modifiers are tracked separately: the next mouse
    // message still carries Shift.
    f.Up(SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    f.out.clear();
    f.Event(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 160, 0));
    m = f.Take();
    EXPECT_TRUE(m.shift);
    EXPECT_FALSE(m.control);
    EXPECT_FALSE(f.translator.IsKeyDown(Key::kControl));
}

TEST(SdlTranslation, WindowEvents)
{
    Feed f;
    // Held from before the first window event, so that the end of the test can tell whether losing
    // the focus released it.
    f.Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
    f.out.clear();
    // The active flag is true only when the focus is gained; all other rows expect false.
    struct Case {
        SDL_Event event;
        MessageKind kind;
        bool active;
    } cases[] = {
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), MessageKind::kActivate, false},
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), MessageKind::kActivate, true},
        {WindowEvent(SDL_WINDOWEVENT_CLOSE), MessageKind::kCloseRequest, false},
        {WindowEvent(SDL_WINDOWEVENT_EXPOSED), MessageKind::kOther, false},
        {SDL_Event{.type = SDL_QUIT}, MessageKind::kCloseRequest, false},
        {SDL_Event{.type = SDL_MOUSEWHEEL}, MessageKind::kOther, false},
    };
    // One Feed serves all rows, so their order matters: the focus is lost, then gained. Gaining it
    // must not bring back the Shift key, which is checked after the loop.
    for (const auto& c : cases) {
        f.Event(c.event);
        Message m = f.Take();
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.active, c.active);
        // Each event gives exactly one message, even those the game has no use for, such as the
        // mouse wheel.
        EXPECT_TRUE(f.out.empty());
    }
    // Keys held when the focus went are not held any more.
    EXPECT_FALSE(f.translator.IsKeyDown(Key::kShift));
}
