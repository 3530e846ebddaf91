#pragma once
// The messages and states of a two-player game over TCP/IP. The session
// itself is part of the GameController (controller/network_game.cpp): its message
// handler, its idle step and the calls the battle makes at GO, at the end
// of the playback and when the results are shown.
#include <cstdint>

// The first byte of every message; the rest is its payload, numbers
// big-endian.
enum NetMessageTag : uint8_t {
    kNetMsgVersion = 1,           // int32 version
    kNetMsgVersionOk = 2,
    kNetMsgVersionBad = 3,
    kNetMsgSetupData = 4,         // a piece of the game file or of the merged turn file
    kNetMsgSetupEnd = 5,
    kNetMsgOrdersData = 6,        // a piece of a turn file
    kNetMsgOrdersEnd = 7,
    kNetMsgFileSize = 8,          // int32 size of the result file
    kNetMsgResultData = 9,
    kNetMsgResultEnd = 10,
    kNetMsgBattleScreen = 11,
    kNetMsgBytesReceived = 12,    // int32 running total of result bytes
    kNetMsgResultReceived = 13,
    kNetMsgNextBattle = 14,
    kNetMsgTimeLimitRequest = 15,
    kNetMsgTimeLimitAnswer = 16,  // byte: the sender's own request
    kNetMsgFinalResults = 17,
    kNetMsgQuit = 18,
    kNetMsgChat = 19,             // the characters, then a zero byte
};

enum NetSessionState : int32_t {
    kNetStateIdle = 0,
    kNetStateVersionSent = 1,
    kNetStateAwaitNextBattle = 2,
    kNetStateSendingGame = 3,
    kNetStateAwaitJoiner = 4,
    kNetStateJoining = 5,
    kNetStateOrders = 6,
    kNetStateSendingOrders = 7,
    kNetStateOrdersSent = 8,
    kNetStateReceivingMerged = 9,
    kNetStateOrdersArriving = 10,
    kNetStateGoReceiving = 11,
    kNetStateOrdersReceived = 12,
    kNetStateSendingMerged = 13,
    kNetStateExchangeDone = 14,
    kNetStateAwaitResult = 15,
    kNetStateSendingResult = 16,
    kNetStateResultSent = 17,
    kNetStateReceivingResult = 18,
    kNetStatePlayback = 19,
    kNetStatePlaybackOrdersArriving = 20,
    kNetStatePlaybackOrdersReceived = 21,
    kNetStateLoadingGraphics = 22,
    kNetStateEnded = 23,
};

// Files travel in pieces of at most this many bytes after the tag.
constexpr int32_t kNetChunkSize = 8191;
constexpr int kNetQuickWait = 5;   // seconds, for the final results and chat
constexpr int kNetQuitWait = 4;
constexpr int kNetQuitDrain = 5;

// The message boxes of the session.
enum NetMessageBox : int32_t {
    kMessageBoxCannotHost = 0,
    kMessageBoxCannotJoin = 1,
    kMessageBoxOtherVersion = 2,
    kMessageBoxLinkLost = 3,
    kMessageBoxLinkTimedOut = 4,
    kMessageBoxOpponentQuit = 5,
    kMessageBoxReinforcements = 7,
    kMessageBoxHandicap = 8,
    // The loss boxes 3 to 5 of a machine that holds no game yet, so has no
    // autosave to go on from: the same, without that advice.
    kMessageBoxLinkLostNoSave = 28,
    kMessageBoxLinkTimedOutNoSave = 29,
    kMessageBoxOpponentQuitNoSave = 30,
};

// The session's failures, which replace any box open.
constexpr bool IsNetworkFailureBox(int32_t kind)
{
    return (kind >= kMessageBoxCannotHost && kind <= kMessageBoxOpponentQuit) ||
           (kind >= kMessageBoxLinkLostNoSave && kind <= kMessageBoxOpponentQuitNoSave);
}

// The string id of the state's line over the battle view, or 0 for none.
int32_t NetStateTextId(int32_t state);
// The program's version, as the string table holds it.
int32_t ProgramVersion();
