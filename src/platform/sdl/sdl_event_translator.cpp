/*
 * Turns each SDL event into game messages and keeps a table of held keys on the way. Translate is
 * the entry point: key events update the table and are then read as arrows, Alt characters, paste
 * or control characters, while printable characters come from text-input events converted to
 * Windows-1252. Mouse messages take Shift and Control from the same table and map their position
 * through the letterbox. Events must be fed in the order they happened, because each one is read
 * against the keys held so far.
 */
#include "platform/sdl/sdl_event_translator.h"

#include <string>

#include "platform/codepage.h"

namespace platform {

namespace {

// The numeric-keypad key that types a character, or SDL_SCANCODE_UNKNOWN.
SDL_Scancode KeypadKeyOf(uint8_t ch)
{
    switch (ch) {
    case '*': return SDL_SCANCODE_KP_MULTIPLY;
    case '+': return SDL_SCANCODE_KP_PLUS;
    case '-': return SDL_SCANCODE_KP_MINUS;
    case '.': return SDL_SCANCODE_KP_PERIOD;
    case '/': return SDL_SCANCODE_KP_DIVIDE;
    case '0': return SDL_SCANCODE_KP_0;
    default:
        // SDL numbers keypad 1 to 9 consecutively and puts 0 after 9, so '0' needs its own case
        // above. '5' gives KP_1 + 4, which is KP_5.
        if (ch >= '1' && ch <= '9')
            return static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + (ch - '1'));
        return SDL_SCANCODE_UNKNOWN;
    }
}

// Arrow code of a key, 0 for none. Without Num Lock the keypad's 4, 6, 8 and
// 2 are arrows too.
uint8_t ArrowOf(const SDL_Keysym& key)
{
    switch (key.sym) {
    case SDLK_LEFT: return kArrowLeft;
    case SDLK_RIGHT: return kArrowRight;
    case SDLK_UP: return kArrowUp;
    case SDLK_DOWN: return kArrowDown;
    default: break;
    }
    // With Num Lock on, these keypad keys type digits, which arrive as text input.
    if (key.mod & KMOD_NUM)
        return 0;
    switch (key.scancode) {
    case SDL_SCANCODE_KP_4: return kArrowLeft;
    case SDL_SCANCODE_KP_6: return kArrowRight;
    case SDL_SCANCODE_KP_8: return kArrowUp;
    case SDL_SCANCODE_KP_2: return kArrowDown;
    default: return 0;
    }
}

// Characters that come from key events rather than text input.
uint8_t ControlCharacterOf(SDL_Keycode sym)
{
    switch (sym) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    default: return 0;
    }
}

// The character a key types with Alt held, 0 for none.
uint8_t AltCharacterOf(const SDL_Keysym& key, bool shift)
{
    SDL_Keycode sym = key.sym;
    if (sym > 32 && sym < 127) {
        auto ch = static_cast<uint8_t>(sym);
        // Shift and Caps Lock cancel each other out: 'a' becomes 'A' with one of them and stays
        // 'a' with both. Letters alone are changed, so Alt and Shift with '1' still give '1'.
        if (ch >= 'a' && ch <= 'z' && shift != ((key.mod & KMOD_CAPS) != 0))
            ch = static_cast<uint8_t>(ch - 'a' + 'A');
        return ch;
    }
    if (sym >= 0xA0 && sym <= 0xFF)   // Latin-1 keys of other layouts: the same in Windows-1252
        return static_cast<uint8_t>(sym);
    switch (sym) {
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_PERIOD: return '.';
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_0: return '0';
    default:
        // The keypad symbols 1 to 9 are consecutive too: SDLK_KP_3 gives '1' + 2, which is '3'.
        // Num Lock plays no part here.
        if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
            return static_cast<uint8_t>('1' + (sym - SDLK_KP_1));
        return 0;
    }
}

Message Plain(MessageKind kind, bool active = false)
{
    Message m;
    m.kind = kind;
    m.active = active;
    return m;
}

}  // namespace

bool SdlEventTranslator::IsKeyDown(Key key) const
{
    // Either side's key counts. Whatever is not kShift is answered as Control, so a further Key
    // value would need its own branch.
    if (key == Key::kShift)
        return Down(SDL_SCANCODE_LSHIFT) || Down(SDL_SCANCODE_RSHIFT);
    return Down(SDL_SCANCODE_LCTRL) || Down(SDL_SCANCODE_RCTRL);
}

Message SdlEventTranslator::Mouse(MessageKind kind, int32_t x, int32_t y) const
{
    Message m;
    m.kind = kind;
    m.position = box_.ToSurface({x, y});
    m.shift = IsKeyDown(Key::kShift);
    m.control = IsKeyDown(Key::kControl);
    return m;
}

// The order of the tests decides what a key means, and the first match wins. With left Alt held
// the arrow test is skipped, so keypad 4 gives the Alt character '4' even without Num Lock. One
// message is pushed on each path but paste, which pushes one per character and possibly none.
void SdlEventTranslator::KeyDown(const SDL_KeyboardEvent& key, std::deque<Message>& out)
{
    Message m;
    uint8_t arrow = AltCharactersOn() ? 0 : ArrowOf(key.keysym);   // Alt and an arrow is no arrow
    if (arrow) {
        m.kind = MessageKind::kArrowKeyDown;
        m.code = arrow;
    } else if (uint8_t alt = AltCharactersOn() ? AltCharacterOf(key.keysym, IsKeyDown(Key::kShift)) : 0) {
        m.kind = MessageKind::kAltCharacter;
        m.code = alt;
    } else if (key.keysym.sym == SDLK_v && IsKeyDown(Key::kControl) && !Down(SDL_SCANCODE_RALT)) {
        // A held right Alt rules out a paste, since AltGr can register as Control as well on some
        // systems. Paste adds its own messages, so m is dropped by the return.
        Paste(out);
        return;
    } else if (uint8_t ch = ControlCharacterOf(key.keysym.sym)) {
        m.kind = MessageKind::kCharacter;
        m.code = ch;
    } else {
        m.kind = MessageKind::kOtherKeyDown;
    }
    out.push_back(m);
}

void SdlEventTranslator::TextInput(const char* utf8, std::deque<Message>& out)
{
    // With left Alt held the key event already gave the Alt character.
    if (AltCharactersOn())
        return;
    Characters(utf8, true, out);
}

// Printable characters of UTF-8 text as typed ones; control characters are
// left out.
void SdlEventTranslator::Characters(const std::string& utf8, bool typed, std::deque<Message>& out) const
{
    // The text is converted as a whole first, so that one byte in this loop is one character; in
    // UTF-8 an accented letter takes two.
    for (char c : Utf8ToCp1252(utf8)) {
        // Without the cast, codes from 128 up would be negative where char is signed, and the test
        // for control characters would drop them.
        auto ch = static_cast<uint8_t>(c);
        if (ch < 32 || ch == 127)
            continue;
        Message m;
        m.kind = MessageKind::kCharacter;
        m.code = ch;
        if (typed) {
            // Text input does not say which key typed it, so the keypad flag is inferred: '5'
            // counts as keypad input if keypad 5 is held at that moment. This relies on the
            // key-down event having been translated before the text.
            SDL_Scancode pad = KeypadKeyOf(ch);
            m.keypad = pad != SDL_SCANCODE_UNKNOWN && Down(pad);
        }
        out.push_back(m);
    }
}

// Pasted text arrives as typed characters, line ends and tabs left out.
void SdlEventTranslator::Paste(std::deque<Message>& out)
{
    std::string text;
    // A source that was set replaces the system clipboard entirely, even when it returns no text.
    if (clipboard_) {
        text = clipboard_();
    } else if (SDL_HasClipboardText()) {
        if (char* utf8 = SDL_GetClipboardText()) {
            // SDL hands over its own allocation, so the text is copied and the buffer given back
            // with SDL_free.
            text = utf8;
            SDL_free(utf8);
        }
    }
    Characters(text, false, out);
}

void SdlEventTranslator::Translate(const SDL_Event& event, std::deque<Message>& out)
{
    size_t before = out.size();
    switch (event.type) {
    case SDL_KEYDOWN:
        // The table is updated before the event is interpreted, so a key counts as held in its own
        // message. Auto-repeat comes as further key-down events and gives further messages.
        SetDown(event.key.keysym.scancode, true);
        KeyDown(event.key, out);
        break;
    case SDL_KEYUP:
        SetDown(event.key.keysym.scancode, false);
        out.push_back(Plain(MessageKind::kKeyUp));
        break;
    case SDL_TEXTINPUT:
        TextInput(event.text.text, out);
        break;
    case SDL_MOUSEMOTION:
        out.push_back(Mouse(MessageKind::kMouseMove, event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
            // Every second click of a run is a double click, as on the old system.
            bool twice = event.button.clicks >= 2 && event.button.clicks % 2 == 0;
            // Clicks 1, 2, 3 and 4 of a run give down, double, down, double.
            out.push_back(Mouse(twice ? MessageKind::kLeftDoubleClick : MessageKind::kLeftDown, event.button.x,
                                event.button.y));
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            out.push_back(Mouse(MessageKind::kRightDown, event.button.x, event.button.y));
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            out.push_back(Mouse(MessageKind::kLeftUp, event.button.x, event.button.y));
        else if (event.button.button == SDL_BUTTON_RIGHT)
            out.push_back(Mouse(MessageKind::kRightUp, event.button.x, event.button.y));
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            bool gained = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            // Otherwise an Alt key let go in another window would stay held here and keep turning
            // keys into Alt characters.
            if (!gained)
                down_.fill(false);   // key releases are not seen while away
            out.push_back(Plain(MessageKind::kActivate, gained));
        } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            out.push_back(Plain(MessageKind::kCloseRequest));
        }
        break;
    case SDL_QUIT:
        // SDL by default also sends SDL_QUIT when the last window closes, so one close can give
        // two requests.
        out.push_back(Plain(MessageKind::kCloseRequest));
        break;
    default:
        break;
    }
    // Covers handled events that added nothing as well as unknown ones: a middle click, an empty
    // paste, or text dropped because left Alt is held.
    if (out.size() == before)
        out.push_back(Plain(MessageKind::kOther));
}

}  // namespace platform
