// A whole game file read and written without a game above the battle: a
// saved game comes back byte for byte, and a refused file leaves the game as
// it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/battle_test_support.h"
#include "foundation/file_stream.h"
#include "game/game_session.h"
#include "gamefile/game_file.h"
#include "platform/files.h"

namespace gamefiletest {
namespace {

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class GameFileTest : public battletest::BattleFixture {
protected:
    void TearDown() override
    {
        std::filesystem::remove(scratchPath);
        BattleFixture::TearDown();
    }

    static std::string FixturePath(const std::string& name)
    {
        return std::string(GAME_BINARY_DIR) + "/fixtures/battle/" + name + ".vhx";
    }

    bool Read(const std::string& path, GameFileLoad& load, int32_t mode = kFileModeReadPackedHeader)
    {
        FileStream stream;
        EXPECT_TRUE(stream.Open(platform::File::OpenExisting(path, false), path.c_str(), mode));
        const bool read = ReadGameFile(stream, session, fields, {parts.battle, parts.operation}, load);
        stream.Close();
        return read;
    }

    std::vector<uint8_t> Written(int32_t mode = kFileModeWritePackedHeader)
    {
        {
            FileStream stream;
            EXPECT_TRUE(stream.Open(platform::File::Create(scratchPath), scratchPath.c_str(), mode));
            WriteGameFile(stream, session, fields, {parts.battle, parts.operation}, {});
            EXPECT_TRUE(stream.Close());
        }
        return Bytes(scratchPath);
    }

    GameSession session;
    GameFileFields fields;
    // One file a test: the tests run side by side.
    const std::string scratchPath = std::string(GAME_BINARY_DIR) + "/scratch/gamefile/" +
                                    testing::UnitTest::GetInstance()->current_test_info()->name() + ".vhx";
};

// Scenarios and saved games, battles at set-up and in play and an
// operation: once read and saved as a game, a game read again is written
// again byte for byte.
TEST_F(GameFileTest, ASavedGameReadIsWrittenAgainByteForByte)
{
    std::filesystem::create_directories(std::filesystem::path(scratchPath).parent_path());
    for (const char* name : {"duel", "standoff", "first_battle", "meeting", "opponent_40", "operation_small"}) {
        SCOPED_TRACE(name);
        GameFileLoad load;
        ASSERT_TRUE(Read(FixturePath(name), load)) << GameFileCheckText(load.check);
        const std::vector<uint8_t> saved = Written();
        ASSERT_TRUE(Read(scratchPath, load)) << GameFileCheckText(load.check);
        EXPECT_EQ(load.check, GameFileCheck::kAccepted);
        const std::vector<uint8_t> again = Written();
        EXPECT_EQ(again.size(), saved.size());
        EXPECT_TRUE(again == saved);
    }
}

// A body cut short: refused as damaged, with no battle or operation left,
// and the session's fields as they were before the read.
TEST_F(GameFileTest, ADamagedBodyLeavesNoPartsAndTheSessionAsItWas)
{
    std::filesystem::create_directories(std::filesystem::path(scratchPath).parent_path());
    GameFileLoad load;
    ASSERT_TRUE(Read(FixturePath("duel"), load)) << GameFileCheckText(load.check);
    // Written plain, so that a cut reaches the body and not the packing.
    std::vector<uint8_t> bytes = Written(kFileModeWritePlain);
    ASSERT_GT(bytes.size(), static_cast<size_t>(kGameFileReservedBytes) + 200);
    bytes.resize(bytes.size() - 100);
    std::ofstream(scratchPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    session.playerMode = 2;
    session.localSide = 1;
    session.scenarioName.AssignCString("kept");
    session.turnSeed = 1234;
    fields.passwordSet[1] = true;
    PutInForce(new Battle);
    EXPECT_FALSE(Read(scratchPath, load, kFileModeReadPlain));
    EXPECT_EQ(load.check, GameFileCheck::kBodyDamaged);
    EXPECT_FALSE(load.oldMailFile);
    EXPECT_EQ(parts.battle, nullptr);
    EXPECT_EQ(parts.operation, nullptr);
    EXPECT_EQ(session.playerMode, 2);
    EXPECT_EQ(session.localSide, 1);
    EXPECT_EQ(std::string(session.scenarioName.View()), "kept");
    EXPECT_EQ(session.turnSeed, 1234);
    EXPECT_TRUE(fields.passwordSet[1]);
}

// A file of another family is refused before its body: what was in force
// stays.
TEST_F(GameFileTest, AFileOfAnotherFamilyLeavesTheGameInForce)
{
    std::filesystem::create_directories(std::filesystem::path(scratchPath).parent_path());
    std::vector<uint8_t> bytes = Bytes(FixturePath("duel"));
    ASSERT_FALSE(bytes.empty());
    bytes[0] = static_cast<uint8_t>(kGameFileFamily + 1);
    std::ofstream(scratchPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Battle* kept = PutInForce(new Battle);
    GameFileLoad load;
    EXPECT_FALSE(Read(scratchPath, load));
    EXPECT_EQ(load.check, GameFileCheck::kOtherFamily);
    EXPECT_EQ(parts.battle, kept);
}

}  // namespace
}  // namespace gamefiletest
