#pragma once
#include <cstdint>

#include "foundation/pstring.h"
#include "game/chat_log.h"
#include "game/game_options.h"

// Battle screen modes: what a press, a drag and a release on the battle view
// do.
enum ScreenMode : int32_t {
    kScreenModeOrders = 0,
    kScreenModeLineOfSight = 1,
    kScreenModePlotMove = 2,
    kScreenModeTarget = 3,
    kScreenModeDragWaypoint = 4,
    kScreenModePlayback = 5,
    kScreenModeSetupPlace = 6,
    kScreenModeSetupFace = 7,
    kScreenModePickObjective = 8,
    kScreenModeMessageBox = 9,
    kScreenModeBandSelect = 10,
};

// Link to the second player.
enum LinkType : int32_t {
    kLinkSameMachine = 0,
    kLinkMail = 1,
    kLinkNetwork = 2,
};

// What a game in progress is, as the battle, its view and the editor read
// and set it: who plays which side over which link, the options, the screen
// mode, the turn's shared seed and timer, the chat. Plain data: the battle
// writes several of these fields straight from a turn file, and the game
// above keeps the rest.
struct GameSession {
    int32_t localSide = 2;        // 0 German, 1 Allied, 2 none chosen yet
    int32_t linkType = kLinkSameMachine;
    int32_t playerMode = 0;       // 1 against the computer, 2 two players, 0 not chosen
    bool secondHalf = false;
    bool isHost = true;
    int32_t sessionState = 0;
    int32_t screenMode = kScreenModeOrders;
    GameOptions options;
    PString31 title;
    PString31 scenarioName;
    PString63 sidePasswords[2];
    uint8_t fileVersion = 0;
    int16_t turnSeed = 0;
    bool tieBreakWon = false;
    int32_t orderTimeLimit = 0;   // ms; 0 none
    uint32_t timerStart = 0;
    bool timerPaused = false;
    bool ownLimitRequest = false;
    bool opponentLimitRequest = false;
    bool resumedFromNetAutosave = false;
    bool reinforcementsArrived = false;
    bool largeVideoMemory = false;
    ChatLog chatLog;

    // The camera's angle and zoom go back to their first step.
    void ResetCameraStep();
    // Both machines of a network game draw the turn's chances from one seed.
    void SeedSharedRandom();
    // A network game is waiting for the other machine's part of the turn.
    bool IsWaitingForOpponent() const;
    void ExpireChatLines();
};
