#pragma once
#include <cstdint>

#include "foundation/pstring.h"

// Kinds that the game files, the controller and the editor share.
constexpr int32_t kMessageBoxDamagedFile = 25;
constexpr int32_t kMessageBoxSaveFailed = 26;
constexpr int32_t kMessageBoxNotEditable = 27;
// Saving is refused during the replay of a turn.
constexpr int32_t kMessageBoxNoSaveInReplay = 31;

// What one kind of message box says and which commands its buttons send.
struct MessageBoxTexts {
    PString255 line1;
    PString255 line2;   // empty: one line
    int32_t firstCommand = 0;
    // -1: one "OK" button sending the first command; else "OUI" sends the
    // first command and "NON" this one.
    int32_t secondCommand = -1;
};

// False for a kind that shows nothing. handicap: the battle's, for kind 8.
bool MessageBoxKindTexts(int32_t kind, int32_t handicap, MessageBoxTexts& out);
