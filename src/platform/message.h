#pragma once
#include <cstdint>

namespace platform {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

// What the window hands the run loop, one message at a time.
enum class MessageKind : uint8_t {
    kNone,
    kActivate,          // active: gained (true) or lost the focus
    kArrowKeyDown,      // code: kArrowLeft .. kArrowDown
    kOtherKeyDown,      // any other key; it never reaches the game
    kKeyUp,
    kCharacter,         // code: Windows-1252 character; keypad set for numeric-keypad keys
    kAltCharacter,      // code: character typed with the left Alt key held
    kMouseMove,         // position
    kLeftDown,          // position, shift, control
    kLeftDoubleClick,   // the second press of a double click
    kLeftUp,
    kRightDown,
    kRightUp,
    kCloseRequest,      // the window asks to be closed; the game quits its own way
    kOther,             // anything else the window saw
};

enum ArrowCode : uint8_t { kArrowLeft = 1, kArrowRight = 2, kArrowUp = 3, kArrowDown = 4 };

struct Message {
    MessageKind kind = MessageKind::kNone;
    uint8_t code = 0;
    bool keypad = false;
    bool active = false;
    bool shift = false;    // mouse messages: modifier keys at the time of the event
    bool control = false;
    Point position;        // mouse messages, in surface coordinates
};

// Messages that a key press makes before any text it types.
inline bool IsKeyPressMessage(MessageKind kind)
{
    return kind == MessageKind::kArrowKeyDown || kind == MessageKind::kOtherKeyDown ||
           kind == MessageKind::kAltCharacter;
}

inline bool IsMouseMessage(MessageKind kind)
{
    return kind >= MessageKind::kMouseMove && kind <= MessageKind::kRightUp;
}

// Keys whose state the game asks for.
enum class Key : uint8_t { kShift, kControl };

}  // namespace platform
