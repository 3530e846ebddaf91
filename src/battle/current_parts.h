#pragma once
class Battle;
class Operation;

// The scenario editor as the battle's answers need it.
struct EditorInForce {
    bool open = false;
    // Opened from the main menu: not the quick battle's set-up nor a
    // battle's purchase screen.
    bool editorProper = false;
    // A battle tried out from it has control; the battle's units are then
    // the ones the game is about.
    bool battleInControl = false;
};

// Which battle, operation and editor the game has in force. The units ask
// for the battle many times a tick: an answer costs one call, no search.
// The game installs itself once; until it does, nothing is in force, and
// tools and tests that compute without a game install their own.
class CurrentParts {
public:
    virtual ~CurrentParts() = default;

    // Null for none.
    virtual Battle* CurrentBattle() = 0;
    virtual Operation* CurrentOperation() = 0;
    virtual EditorInForce EditorState() = 0;

    // Puts the battle in force without deleting the one before, which it
    // returns: a battle that stands in for a while, or none, and the one it
    // replaced put back after; and an operation's next battle, which the
    // game then owns. Null leaves none.
    virtual Battle* ExchangeBattle(Battle* battle) = 0;
};

// What is installed; never null.
CurrentParts& GetCurrentParts();
// Null leaves nothing in force. Returns what was installed before, null for
// nothing.
CurrentParts* SetCurrentParts(CurrentParts* parts);
