#pragma once
#include <SDL.h>

#include <array>
#include <deque>
#include <functional>
#include <string>

#include "platform/display.h"
#include "platform/message.h"

namespace platform {

// Turns SDL events into the window messages the game expects. It keeps its
// own key state, changed only by the events it translates, so that the state
// seen with a message is the state of that moment.
class SdlEventTranslator {
public:
    // Mouse positions are mapped from the window into the surface through it.
    void SetLetterbox(const Letterbox& box) { box_ = box; }
    // Appends what one event means; an event without meaning for the game
    // gives one kOther, and text input may give several characters.
    void Translate(const SDL_Event& event, std::deque<Message>& out);
    bool IsKeyDown(Key key) const;
    // Where Ctrl-V takes its text (UTF-8); the system clipboard unless set.
    void SetClipboardSource(std::function<std::string()> source) { clipboard_ = std::move(source); }

private:
    bool Down(SDL_Scancode code) const { return static_cast<unsigned>(code) < down_.size() && down_[code]; }
    void SetDown(SDL_Scancode code, bool down)
    {
        if (static_cast<unsigned>(code) < down_.size())
            down_[code] = down;
    }
    // Left Alt alone makes Alt characters; AltGr types ordinary ones.
    bool AltCharactersOn() const { return Down(SDL_SCANCODE_LALT) && !Down(SDL_SCANCODE_RALT); }
    void KeyDown(const SDL_KeyboardEvent& key, std::deque<Message>& out);
    void TextInput(const char* utf8, std::deque<Message>& out);
    void Paste(std::deque<Message>& out);
    void Characters(const std::string& utf8, bool typed, std::deque<Message>& out) const;
    Message Mouse(MessageKind kind, int32_t x, int32_t y) const;

    std::array<bool, SDL_NUM_SCANCODES> down_{};
    Letterbox box_;
    std::function<std::string()> clipboard_;
};

}  // namespace platform
