#pragma once
// Saving and loading whole games: the controller's game-file operations live
// in game_file.cpp; the header alone in game_file_header.h.
#include <cstdint>

#include "game/controller_services.h"
#include "game/game_file_header.h"

class GameController;

// Message boxes of refused files.
constexpr int32_t kMessageBoxOtherFamily = 9;   // also a damaged file
constexpr int32_t kMessageBoxNewerVersion = 10;
constexpr int32_t kMessageBoxOldMailFile = 11;
constexpr int32_t kMessageBoxDamagedFile = 25;

constexpr int32_t kStringAutoSaveName = 390;
constexpr int32_t kStringQuickBattle = 391;

// The editor takes at most this much of a briefing text.
constexpr int32_t kMaxBriefingLength = 32768;
// Bytes an e-mail file keeps before the battle.
constexpr int32_t kMailBattleGap = 72;

// The controller's own game files, for the code that reaches them through
// GameFileServices (the screen flow and the network session).
class ControllerGameFiles final : public GameFileServices {
public:
    explicit ControllerGameFiles(GameController& controller) : controller_(controller) {}

    void SaveGame(FileStream& stream) override;
    bool StartChosenGame(FileStream& stream) override;
    void AutoSave(bool reload) override;
    bool LoadGame(FileStream& stream) override;

private:
    GameController& controller_;
};
