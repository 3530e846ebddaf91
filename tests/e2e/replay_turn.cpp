// Writes the e-mail turn file of a battle whose first turn is computed: the
// game that opens it shows that turn's playback from its start, paused.
// Usage: replay_turn FILE OUT SEED   Exits 1 when the file does not load,
// the turn records no shot or the save fails.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "battle/battle.h"
#include "battle_runner.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "game/game_session.h"
#include "gamefile/game_file.h"
#include "platform/files.h"
#include "shell/application.h"

namespace {
// GO, as the battle screen sends it.
constexpr int32_t kGoCommand = 9;
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: replay_turn FILE OUT SEED\n");
        return 2;
    }
    const auto seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    BattleRunner runner(true);
    std::string reason;
    if (!runner.Load(argv[1], &reason)) {
        std::fprintf(stderr, "replay_turn: %s: %s\n", argv[1], reason.c_str());
        return 1;
    }
    // Both sides planned by the computer, so that the turn moves and fires.
    if (runner.CurrentBattle()->setupPhase)
        runner.PlanPlayerSide(seed);
    runner.EndSetupTurn();
    runner.PlanPlayerSide(seed);
    SetRandomSeed(seed);
    Battle& battle = *runner.CurrentBattle();
    battle.HandleCommand(kGoCommand);
    int32_t shots = 0;
    for (int32_t i = 0; i < battle.events.Count(); ++i)
        shots += battle.events.At(i)->kind == kBattleEventShot;
    std::printf("events %d shots %d\n", battle.events.Count(), shots);
    if (shots == 0) {
        std::fprintf(stderr, "replay_turn: the turn records no shot\n");
        return 1;
    }
    // The turn file an e-mail opponent receives carries the turn's events.
    GameSession& game = runner.Session();
    game.playerMode = 2;
    game.linkType = kLinkMail;
    // Both sides' password is "a", stored as the game stores a typed one.
    PString63 password;
    password.AssignCString("a");
    for (int32_t side = 0; side < 2; ++side) {
        Application::PasswordDigest(password, game.sidePasswords[side]);
        runner.FileFields().passwordSet[side] = true;
    }
    game.localSide = 1;
    FileStream stream;
    if (!stream.Open(platform::File::Create(argv[2]), argv[2], kFileModeWriteMail)) {
        std::fprintf(stderr, "replay_turn: %s could not be created\n", argv[2]);
        return 1;
    }
    runner.WriteGame(stream);
    if (!stream.Close()) {
        std::fprintf(stderr, "replay_turn: %s could not be written\n", argv[2]);
        return 1;
    }
    return 0;
}
