#pragma once
#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/remembered_display.h"

// How the application drives the game without knowing it. Every body here
// does nothing unless said otherwise.
class GameClient : public BaseObject {
public:
    virtual void StartUp();
    // Clears the two "remembered" bytes.
    virtual void GetDisplayChoice(DisplaySettings& settings);
    virtual void SaveDisplayChoice(const DisplaySettings& settings);
    virtual void DisplayReady();
    virtual void WindowMinimised();
    virtual void Reactivated();
    // code: a character, or an arrow as 1 to 4; systemKey: typed with Alt.
    virtual void KeyPressed(uint8_t code, bool systemKey, bool keypad);
    // A command that bubbled up to the root pane.
    virtual void Command(int32_t command);
    virtual void Frame();
    virtual void Idle();
    virtual void SetVideoMemory(int32_t kilobytes, bool capable);
    // The window asks to be closed. The game answers as it answers its own
    // quit command; by default the program quits at once.
    virtual void CloseRequested();
};
