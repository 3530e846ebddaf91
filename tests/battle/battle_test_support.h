#pragma once
// Test support for the battle: the built-in database, the battle installed
// as the current one with its answers to the units, units made from the
// database and streams through a scratch file of the build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/operation.h"
#include "battle/battle_services.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "map/map_test_support.h"
#include "parts_in_force.h"
#include "platform/files.h"
#include "units/database_fixture.h"
#include "units/infantry/infantry.h"
#include "units/unit_factory.h"
#include "units/unit_globals.h"
#include "units/vehicle/vehicle.h"

namespace battletest {

inline constexpr int32_t kForceUsArmy = 0;
inline constexpr int32_t kForceGermanArmy = 6;
inline constexpr int32_t kPlatoonHeadquarters = 0;
inline constexpr int32_t kRifleSquad = 3;  // twelve men, three weapon records
inline constexpr int32_t kMachineGunTeam = 11;
inline constexpr int32_t kShermanM4 = 10;
inline constexpr int32_t kPanzerIvH = 145;

// Bytes written by a callback through a plain file stream, and streams that
// read given bytes; one scratch file per test.
class ScratchStream {
public:
    ScratchStream()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path folder = std::filesystem::path(GAME_BINARY_DIR) / "scratch" / "battle";
        std::filesystem::create_directories(folder);
        path_ = (folder / (std::string(info->test_suite_name()) + "." + info->name() + ".bin")).string();
    }
    ~ScratchStream() { std::filesystem::remove(path_); }

    std::vector<uint8_t> Written(const std::function<void(FileStream&)>& write)
    {
        {
            FileStream stream;
            EXPECT_TRUE(stream.Open(platform::File::Create(path_), path_.c_str(), kFileModeWritePlain));
            write(stream);
            EXPECT_TRUE(stream.Close());
        }
        std::ifstream in(path_, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Reads the bytes; true when the stream did not fail. atEnd: whether the
    // reader stopped where the bytes end.
    bool Read(const std::vector<uint8_t>& bytes, const std::function<void(FileStream&)>& read, bool* atEnd = nullptr)
    {
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        FileStream stream;
        EXPECT_TRUE(stream.Open(platform::File::OpenExisting(path_, false), path_.c_str(), kFileModeReadPlain));
        read(stream);
        if (atEnd != nullptr)
            *atEnd = stream.Position() == static_cast<int64_t>(bytes.size());
        return !stream.Failed();
    }

private:
    std::string path_;
};

// 16 bytes a line with their offset, so that a golden's difference names
// the place.
inline std::string HexDump(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char buffer[24];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) {
            std::snprintf(buffer, sizeof buffer, "%06zx", i);
            out += buffer;
        }
        std::snprintf(buffer, sizeof buffer, " %02x", bytes[i]);
        out += buffer;
        if (i % 16 == 15 || i + 1 == bytes.size())
            out += '\n';
    }
    return out;
}

// A battle game built from a recipe of tests/fixtures/battle, loaded by the
// game (the controller, in the tests that run one) as a game of one player on
// the German side; the battle it made is the current one.
template <class Game>
Battle* LoadFixtureBattle(Game& controller, const std::string& fixture)
{
    const std::string path = std::string(GAME_BINARY_DIR) + "/fixtures/battle/" + fixture + ".vhx";
    FileStream stream;
    EXPECT_TRUE(stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader));
    EXPECT_TRUE(controller.LoadGame(stream, nullptr));
    stream.Close();
    controller.playerMode = 1;
    controller.localSide = 0;
    return controller.CurrentBattle();
}

// The database, a fixed seed and the battle's answers; the battle made by
// NewBattle is the current one and is deleted after the test. Without a game
// the fixture puts it in force and owns it; a game given owns its own.
class BattleFixture : public DatabaseFixture {
protected:
    static constexpr uint32_t kSeed = 4242;

    void SetUp() override
    {
        DatabaseFixture::SetUp();
        ResetUnitGlobals();
        SetRandomSeed(kSeed);
        InstallBattle();
    }

    void TearDown() override
    {
        PutInForce(nullptr);
        PutOperationInForce(nullptr);
        SetUnitServices(nullptr);
        ResetUnitGlobals();
        DatabaseFixture::TearDown();
    }

    // A new current battle on a plain map of w x h cells.
    Battle& NewBattle(int32_t w = 8, int32_t h = 8) { return NewBattle(w, h, static_cast<BattleHost*>(nullptr)); }

    // The same over a host the test keeps.
    Battle& NewBattle(int32_t w, int32_t h, BattleHost* host)
    {
        auto* battle = new Battle(host);
        // The one before goes first, as the battle is cleared without one.
        PutInForce(nullptr);
        battle->Clear();
        battle->cleared = false;
        PutInForce(battle);
        return WithPlainMap(*battle, w, h);
    }

    // A game given (the controller, in the tests that run one): the battle
    // is its game's, which owns it.
    template <class Game>
        requires requires(Game& game, Battle* battle) { game.SetBattle(battle); }
    Battle& NewBattle(int32_t w, int32_t h, Game* game)
    {
        if (game == nullptr)
            return NewBattle(w, h);
        auto* battle = new Battle(game);
        PutInForce(nullptr);
        game->SetBattle(nullptr);
        battle->Clear();
        battle->cleared = false;
        game->SetBattle(battle);
        return WithPlainMap(*battle, w, h);
    }

    Battle& WithPlainMap(Battle& battle, int32_t w, int32_t h)
    {
        PaintBuilder paint(w, h);
        battle.map = new BattleMap;
        EXPECT_TRUE(battle.map->LoadPaint(paint.Take()));
        return battle;
    }

    static Infantry* Squad(HandleList& list, int32_t type, int32_t force, float x, float y)
    {
        auto* unit = dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, 2));
        unit->x = x;
        unit->y = y;
        list.Append(unit);
        return unit;
    }

    static Vehicle* Tank(HandleList& list, int32_t type, int32_t force, float x, float y)
    {
        auto* unit = new Vehicle;
        unit->InitFromType(type, force, 2, x, y, 90.0f);
        list.Append(unit);
        return unit;
    }

    // The battle as written, read back into a new current battle; null when
    // the read failed.
    Battle* RoundTrip(Battle& battle, std::vector<uint8_t>* bytes = nullptr)
    {
        std::vector<uint8_t> written = scratch.Written([&](FileStream& s) { battle.Write(s); });
        if (bytes != nullptr)
            *bytes = written;
        return ReadBattle(written);
    }

    Battle* ReadBattle(const std::vector<uint8_t>& bytes)
    {
        Battle* read = PutInForce(new Battle);
        bool atEnd = false;
        if (!scratch.Read(bytes, [&](FileStream& s) { read->LoadOrCreate(&s, nullptr); }, &atEnd) || !atEnd) {
            PutInForce(nullptr);
            return nullptr;
        }
        return read;
    }

    // Put in force without a game, in place of the one before, which goes
    // while still in force. What is in force at the end goes too: the
    // fixture holds them as the game would, so code that takes its battle
    // out of force (an operation's merge) deletes it, and the next battle
    // an operation puts in force is the fixture's. Null leaves none.
    Battle* PutInForce(Battle* battle)
    {
        delete parts.battle;
        parts.battle = battle;
        return battle;
    }
    Operation* PutOperationInForce(Operation* operation)
    {
        delete parts.operation;
        parts.operation = operation;
        return operation;
    }

    // Made before any game of a test, which then stands over it.
    TestParts parts;
    ScratchStream scratch;
};

}  // namespace battletest
