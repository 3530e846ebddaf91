#pragma once
// A game file of tests/fixtures/battle read as the headless runner reads
// one: no game above it, the battle and operation it holds in force in the
// test's parts, played by one player on the German side.
#include <gtest/gtest.h>

#include <string>

#include "foundation/file_stream.h"
#include "game/game_session.h"
#include "gamefile/game_file.h"
#include "parts_in_force.h"
#include "platform/files.h"

namespace battletest {

// The battle read; null when the file was refused.
inline Battle* ReadFixtureGame(TestParts& parts, GameSession& session, const std::string& fixture)
{
    const std::string path = std::string(GAME_BINARY_DIR) + "/fixtures/battle/" + fixture + ".vhx";
    FileStream stream;
    EXPECT_TRUE(stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader));
    GameFileFields fields;
    GameFileLoad load;
    EXPECT_TRUE(ReadGameFile(stream, session, fields, {parts.battle, parts.operation}, load))
        << GameFileCheckText(load.check);
    stream.Close();
    session.playerMode = 1;
    session.localSide = 0;
    return parts.battle;
}

}  // namespace battletest
