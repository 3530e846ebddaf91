// A one-player game saved between two turns and read back plays on exactly
// as the game that stayed in memory: the turns go through GO and the end of
// the turn (commands 9 and 10), as a player gives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ai/opponent_turn.h"
#include "ai/unit_ai.h"
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle/battle_test_support.h"
#include "controller/game_controller.h"
#include "map/battle_map.h"
#include "map/ground_object.h"
#include "map/map_feature.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"

namespace battletest {
namespace {

constexpr int32_t kGo = 9;
constexpr int32_t kEndTurn = 10;

class SavedTurnTest : public BattleFixture {
protected:
    void SetUp() override
    {
        BattleFixture::SetUp();
        // The units fire and react as in the game.
        InstallUnitAiHooks();
        controller = std::make_unique<GameController>(nullptr, nullptr);
        controller->ComputeWithoutGame(true);
    }
    void TearDown() override
    {
        controller->SetBattle(nullptr);
        controller.reset();
        SetUnitAiHooks(nullptr);
        SetBattleOpponentHooks(nullptr);
        BattleFixture::TearDown();
    }

    Battle& Current() { return *controller->CurrentBattle(); }

    bool LoadFixture(const std::string& name)
    {
        const std::string path = std::string(GAME_BINARY_DIR) + "/fixtures/battle/" + name;
        FileStream stream;
        if (!stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader))
            return false;
        const bool loaded = controller->LoadGame(stream, nullptr);
        stream.Close();
        controller->playerMode = 1;
        controller->localSide = 0;
        return loaded && controller->CurrentBattle() != nullptr;
    }
    std::vector<uint8_t> Save()
    {
        return scratch.Written([&](FileStream& s) { controller->SaveGame(s); });
    }
    bool LoadBytes(const std::vector<uint8_t>& bytes)
    {
        bool loaded = false;
        scratch.Read(bytes, [&](FileStream& s) { loaded = controller->LoadGame(s, nullptr); });
        controller->playerMode = 1;
        controller->localSide = 0;
        return loaded && controller->CurrentBattle() != nullptr;
    }

    // GO and the end of the turn under a seed of the turn; the digest of
    // the turn's events.
    std::string PlayTurn()
    {
        Battle& battle = Current();
        SetRandomSeed(seed * 1000u + static_cast<uint32_t>(battle.turn));
        battle.HandleCommand(kGo);
        std::string digest = battle.EventDigest();
        lastEvents = battle.RecordedEventCount();
        battle.HandleCommand(kEndTurn);
        return digest;
    }

    void PlaysOnAfterEverySave();

    // What the next plan and turn read of the units and the map that a file
    // keeps at lower precision or not at all, as text.
    std::vector<std::string> TurnInputs()
    {
        std::vector<std::string> lines;
        char text[256];
        Battle& battle = Current();
        for (int32_t i = 0; i < battle.units.Count(); ++i) {
            Unit* u = UnitOf(battle.units, i);
            if (u == nullptr)
                continue;
            std::snprintf(text, sizeof text, "unit %d heading %a speed %a turn %a reload %a fatigue %a ticks %d %d %d %d",
                          i, u->heading, u->speed, u->turnRate, u->reloadCountdown, u->fatigue, u->tickCounter,
                          u->lastMovingTick, u->pathFlag, u->turnStartValue);
            lines.emplace_back(text);
            if (auto* v = dynamic_cast<Vehicle*>(u)) {
                std::snprintf(text, sizeof text, "vehicle %d turret %a tilt %a %a state %d %d", i, v->turretBearing,
                              v->pitch, v->roll, v->moveFireState, v->closeDefenceTimer);
                lines.emplace_back(text);
            }
        }
        GroundObjectList& objects = battle.map->TerrainObjects();
        for (int32_t i = 0; i < objects.Count(); ++i) {
            const GroundObject& o = *objects.GetAs<GroundObject>(i);
            std::snprintf(text, sizeof text, "hole %d at %a %a size %a angle %a lift %a height %a cover %d", i, o.x,
                          o.y, o.halfSize, o.angle, o.lift, o.centreHeight, o.onCover);
            lines.emplace_back(text);
        }
        HandleList& features = battle.map->Features();
        for (int32_t i = 0; i < features.Count(); ++i) {
            std::snprintf(text, sizeof text, "feature %d damage %a", i, features.GetAs<MapFeature>(i)->damage);
            lines.emplace_back(text);
        }
        return lines;
    }

    std::unique_ptr<GameController> controller;
    int32_t lastEvents = 0;
    // Under this seed a unit's weapon and move states at the end of a turn
    // differ from those a file gives it, and change the next turn.
    uint32_t seed = 8;
};

// A meeting engagement leaves units firing, moving, shaken and hit: the
// state a file cannot hold (weapon and move states, the sides' remaining
// strength, the computer's objective areas) must not steer the plans and
// turns after a save, wherever it falls.
void SavedTurnTest::PlaysOnAfterEverySave()
{
    constexpr int32_t kTurns = 5;
    for (int32_t savedAfter = 1; savedAfter <= 3; ++savedAfter) {
        SCOPED_TRACE("saved after turn " + std::to_string(savedAfter));
        ASSERT_TRUE(LoadFixture("standoff.vhx"));
        SetRandomSeed(seed * 1000u);
        if (Current().setupPhase)
            Current().HandleCommand(kGo);
        for (int32_t turn = 1; turn <= savedAfter; ++turn)
            PlayTurn();
        ASSERT_GT(lastEvents, 100) << "the sides no longer fight";
        const float strength[2] = {Current().remainingStrength[0], Current().remainingStrength[1]};
        const std::vector<uint8_t> saved = Save();
        std::vector<std::string> straight;
        for (int32_t turn = savedAfter + 1; turn <= kTurns; ++turn)
            straight.push_back(PlayTurn());

        ASSERT_TRUE(LoadBytes(saved));
        ASSERT_EQ(Current().turn, savedAfter + 1);
        EXPECT_EQ(Current().remainingStrength[0], strength[0]);
        EXPECT_EQ(Current().remainingStrength[1], strength[1]);
        for (size_t i = 0; i < straight.size(); ++i)
            EXPECT_EQ(PlayTurn(), straight[i]) << "turn " << savedAfter + 1 + static_cast<int32_t>(i);
    }
}

// After a turn of firing and moving, the battle in memory holds what the
// same battle read back from its file holds: units at the file's precision
// with the turn's counters at rest, and the craters the shells left as the
// file gives them back (a crater's edge decides the ground a unit walks on).
TEST_F(SavedTurnTest, TheEndOfATurnLeavesWhatAReadGives)
{
    // The computer's side moves and its guns shell the other.
    InstallOpponent();
    ASSERT_TRUE(LoadFixture("opponent_40.vhx"));
    SetRandomSeed(seed * 1000u);
    if (Current().setupPhase)
        Current().HandleCommand(kGo);
    PlayTurn();
    PlayTurn();
    ASSERT_GT(Current().map->TerrainObjects().Count(), 0) << "no shell left a crater";
    const std::vector<std::string> kept = TurnInputs();
    ASSERT_TRUE(LoadBytes(Save()));
    const std::vector<std::string> read = TurnInputs();
    ASSERT_EQ(kept.size(), read.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], read[i]);
}

TEST_F(SavedTurnTest, AGameReadBackPlaysOnAsTheGameInMemory)
{
    PlaysOnAfterEverySave();
}

// GO plans the computer's side first, as in a one-player game.
TEST_F(SavedTurnTest, AndSoDoTheComputersPlans)
{
    InstallOpponent();
    PlaysOnAfterEverySave();
}

}  // namespace
}  // namespace battletest
