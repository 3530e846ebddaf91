#pragma once
// A whole game file without a screen: the header, the start of the body, the
// battle, the operation and the events, and the checks that refuse a file
// with their reason. The controller adds the message boxes, the auto-save
// and the editor; the headless runner reads and writes through this alone.
#include <cstdint>

#include "game/game_file_header.h"

class Battle;
class BattleHost;
class FileStream;
class Operation;
struct GameSession;

// The editor takes at most this much of a briefing text.
constexpr int32_t kMaxBriefingLength = 32768;
// Bytes an e-mail file keeps before the battle.
constexpr int32_t kMailBattleGap = 72;

// What a file sets of the game beyond its session.
struct GameFileFields {
    bool passwordSet[2] = {false, false};
    int32_t fileCarriesOperation = 0;   // 2: the file holds an operation
    // The link of the file; its connection box is offered when the game is
    // resumed.
    int32_t savedLinkType = 0;
    uint32_t mailCheckValue = 0;
    // A game in progress, not a scenario (set by a read only).
    bool inProgress = false;
};

// The battle and operation the game has in force, which a read replaces as
// it goes (their own readers ask for what is in force) and a write saves.
// The game owns them.
struct GameParts {
    Battle*& battle;
    Operation*& operation;
};

// Who writes the file: a game in progress, or the scenario editor.
struct GameFileAuthor {
    bool editor = false;
    // The editor's tournament save: the two players are already chosen.
    bool tournament = false;
};

// How a file is read, and what came of it.
struct GameFileLoad {
    // The host of the battle read, and of the operation; null for none (a
    // battle computed without a game).
    BattleHost* battleHost = nullptr;
    BattleHost* operationHost = nullptr;
    // The file's seed is taken: not by the host of a network game, except
    // for a game chosen on the selection screen.
    bool takeSeed = true;
    // The title is the header's (the editor reads the file), else the
    // scenario's name.
    bool titleFromHeader = false;

    GameFileCheck check = GameFileCheck::kAccepted;
    // An e-mail file of an older version: refused before the body, with
    // check kAccepted.
    bool oldMailFile = false;
};

// Writes the whole game; the stream's mode tells an e-mail file. Sets the
// session's file version.
void WriteGameFile(FileStream& stream, GameSession& session, const GameFileFields& fields, GameParts parts,
                   const GameFileAuthor& author);
// Reads a game into the parts, the session and the fields. False for a file
// that is refused (load.check, load.oldMailFile say why): the game is left as
// it was when the refusal comes before the body, and without battle and
// operation, its session and fields put back, when the body is damaged.
bool ReadGameFile(FileStream& stream, GameSession& session, GameFileFields& fields, GameParts parts,
                  GameFileLoad& load);
