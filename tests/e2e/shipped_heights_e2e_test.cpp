// Every shipped battle, and every battle of each shipped operation, seen
// in its set-up turn from the heights a player uses most (the keys 1, 4, 6
// and 8): over its largest wood, across its own set-up zone's fence, and
// from each corner of the map towards its middle. The pictures are kept as
// heights/NAME.ppm in the build folder to be looked at.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ai/opponent_turn.h"
#include "battle/operation.h"
#include "map/battle_map.h"
#include "map/terrain_type.h"
#include "scenario_walk.h"
#include "screen_picture.h"
#include "view/battle_map_view.h"
#include "view/game_battle_view.h"
#include "view/battle_strip.h"

using namespace e2e;

namespace {

constexpr const char* kHeightBattles[] = {"Carentan", "Champs", "Mont-Ormel", "Oosterbeek", "Villers-Bocage"};
constexpr const char* kHeightOperations[] = {"Krinkelt-Rocherath", "Saint-Lo"};
constexpr char kLookKeys[] = {'1', '4', '6', '8'};

bool IsWoodAt(int32_t type)
{
    return (type >= kTerrainTrees && type <= kTerrainForest) || (type >= kTerrainTreesSlope && type <= kTerrainForestSlope);
}

struct Look {
    std::string name;
    float x = 0.0f, y = 0.0f, heading = 0.0f;
};

}  // namespace

class ShippedHeights : public ScenarioWalkTest {
protected:
    void SetUp() override
    {
        ScenarioWalkTest::SetUp();
        InstallOpponent();
        SetBattleView(&view);
        std::filesystem::create_directories(shots);
    }
    void TearDown() override
    {
        ScenarioWalkTest::TearDown();
        SetBattleView(nullptr);
    }

    BattleMapView& MapView() { return *view.Current(); }

    void OpenBattle(const std::string& name, int32_t sideCommand)
    {
        ShipScenarioFile(name + ".vhx");
        Start();
        ChooseTheScenario();
        ChooseSideAndConnection(sideCommand, 0);
        MoveAway();
        for (int32_t i = 0; i < 4; ++i)
            Drain();
    }

    void OpenOperation(const std::string& name, int32_t sideCommand)
    {
        ShipScenarioFile(name + ".vhy");
        Start();
        Click(MenuButton(kCommandSelectionScreen));
        ScenarioList* list = List();
        ASSERT_NE(list, nullptr);
        Click(list->ListButton(ScenarioList::kOperations));
        MoveAway();
        ASSERT_EQ(list->FileCount(ScenarioList::kOperations), 1);
        Click(MenuButton(kCommandPlayChosen));
        ChooseSideAndConnection(sideCommand, 0);
        MoveAway();
        for (int32_t i = 0; i < 4; ++i)
            Drain();
    }

    // The places looked at: the largest wood, the own zone's fence, the
    // four corners.
    std::vector<Look> Places(int32_t side)
    {
        const BattleMap& map = MapView().Map();
        const int32_t columns = map.Width(), rows = map.Height();
        const float W = map.SizeX(), H = map.SizeY();
        auto type = [&](int32_t c, int32_t r) {
            return map.TerrainTypeAt(static_cast<float>(c) * 20.0f + 10.0f, static_cast<float>(r) * 20.0f + 10.0f);
        };
        std::vector<Look> looks;
        int32_t best = 0;
        Look wood{"wood"};
        for (int32_t r = 3; r < rows - 3; ++r)
            for (int32_t c = 3; c < columns - 3; ++c) {
                int32_t score = 0;
                for (int32_t dr = -3; dr <= 3; ++dr)
                    for (int32_t dc = -3; dc <= 3; ++dc)
                        score += IsWoodAt(type(c + dc, r + dr)) ? 1 : 0;
                if (score > best) {
                    best = score;
                    wood.x = static_cast<float>(c) * 20.0f + 10.0f;
                    wood.y = static_cast<float>(r) * 20.0f + 10.0f;
                }
            }
        if (best > 0) {
            wood.heading = std::atan2(H * 0.5f - wood.y, W * 0.5f - wood.x);
            looks.push_back(wood);
        }
        // A cell of the own zone beside one that is not, seen from inside.
        auto own = [&](int32_t c, int32_t r) {
            if (c < 0 || r < 0 || c >= columns || r >= rows)
                return false;
            const int32_t f = map.Cell(c, r).setupZone;
            return side == 0 ? f > 3 : (f >= 1 && f <= 3);
        };
        bool fenced = false;
        for (int32_t r = rows / 4; r < rows - rows / 4 && !fenced; ++r)
            for (int32_t c = 1; c < columns - 1 && !fenced; ++c) {
                for (int32_t d = 0; d < 2 && !fenced; ++d) {
                    const int32_t dc = d == 0 ? 1 : -1;
                    if (own(c, r) && !own(c + dc, r)) {
                        Look fence{"fence"};
                        fence.heading = d == 0 ? 0.0f : 3.14159265f;
                        fence.x = static_cast<float>(c) * 20.0f + 10.0f - static_cast<float>(dc) * 30.0f;
                        fence.y = static_cast<float>(r) * 20.0f + 10.0f;
                        looks.push_back(fence);
                        fenced = true;
                    }
                }
            }
        const std::array<std::array<float, 2>, 4> corners{{{30.0f, 30.0f}, {W - 30.0f, 30.0f}, {W - 30.0f, H - 30.0f}, {30.0f, H - 30.0f}}};
        const char* names[] = {"sw", "se", "ne", "nw"};
        for (size_t i = 0; i < corners.size(); ++i) {
            Look corner{names[i], corners[i][0], corners[i][1], 0.0f};
            corner.heading = std::atan2(H * 0.5f - corner.y, W * 0.5f - corner.x);
            looks.push_back(corner);
        }
        return looks;
    }

    void Walk(const std::string& name, int32_t side)
    {
        ASSERT_NE(CurrentBattle(), nullptr);
        ASSERT_TRUE(view.IsBattleViewVisible());
        EXPECT_TRUE(WritePpm(shots / (name + "-opening.ppm"), backend->Screen(), backend->ScreenSize()));
        for (const Look& look : Places(side)) {
            for (char key : kLookKeys) {
                // An operation's battle opens with the camera following a
                // unit, which would carry it away from the place asked; let
                // go, the camera stays at the place asked, far from the
                // player's units, instead of turning back to them.
                if (MapView().LockedUnit() != nullptr)
                    MapView().LockCameraOnUnit(nullptr);
                MapCamera& camera = MapView().Camera();
                camera.x = look.x;
                camera.y = look.y;
                camera.heading = look.heading;
                MapView().MarkViewDirty();
                Key(MessageKind::kCharacter, key);
                MoveAway();
                MoveAway();
                SCOPED_TRACE(look.name + "-" + key);
                EXPECT_EQ(MapView().Camera().heightStep, key - '1');
                EXPECT_NEAR(MapView().Camera().x, look.x, 0.5f);
                EXPECT_NEAR(MapView().Camera().y, look.y, 0.5f);
                EXPECT_TRUE(WritePpm(shots / (name + "-" + look.name + "-" + key + ".ppm"), backend->Screen(),
                                     backend->ScreenSize()));
            }
        }
    }

    // The set-up ends, a cease-fire is proposed and GO given: when the
    // computer takes it, the results are read and the operation goes on to
    // its next battle. False when the computer fights on.
    bool CeaseFire()
    {
        Battle* battle = CurrentBattle();
        if (battle == nullptr || !BattleScreenOf(*battle).goPane->IsVisible())
            return false;
        Click(ButtonFor(BattleScreenOf(*battle).goPane, kBattleCommandGo));
        if (battle->setupPhase)
            return false;
        Key(MessageKind::kAltCharacter, 'c');
        if (Front().MessageBoxPane() == nullptr)
            return false;
        Click(ButtonFor(Front().MessageBoxPane(), kCommandCeaseFire));
        MoveAway();
        Click(ButtonFor(BattleScreenOf(*battle).goPane, kBattleCommandGo));
        if (!battle->IsOver() || BattleScreenOf(*battle).reportPanel == nullptr)
            return false;
        Click(ButtonFor(BattleScreenOf(*battle).reportPanel, kCommandResultsRead));
        Drain();
        return true;
    }

    RealBattle real;
    GameBattleView view;
    const std::filesystem::path shots = std::filesystem::path(GAME_BINARY_DIR) / "heights";
};

TEST_F(ShippedHeights, EveryShippedBattleFromFourHeights)
{
    for (const char* name : kHeightBattles) {
        for (int32_t side : {0, 1}) {
            SCOPED_TRACE(name);
            OpenBattle(name, side == 0 ? kCommandPlayGerman : kCommandPlayAllied);
            ASSERT_FALSE(HasFatalFailure());
            Walk(std::string(name) + (side == 0 ? "-german" : "-allied"), side);
            app.reset();
            std::filesystem::remove_all(folder / "Scenarios");
            std::filesystem::remove_all(folder / "Saved Games");
        }
    }
    std::set<std::string> seen;
    std::map<std::string, int32_t> lastBattle;
    for (const char* name : kHeightOperations) {
        for (int32_t side : {0, 1}) {
            SCOPED_TRACE(name);
            OpenOperation(name, side == 0 ? kCommandPlayGerman : kCommandPlayAllied);
            ASSERT_FALSE(HasFatalFailure());
            Operation* operation = CurrentOperation();
            ASSERT_NE(operation, nullptr);
            const std::string sideName = side == 0 ? "-german" : "-allied";
            Walk(std::string(name) + sideName, side);
            // The later battles, each reached by a cease-fire in the one
            // before, as far as the computer takes one.
            for (int32_t number = 2; number <= operation->LastBattleNumber(); ++number) {
                SCOPED_TRACE(number);
                if (!CeaseFire())
                    break;
                ASSERT_EQ(CurrentOperation(), operation);
                ASSERT_EQ(operation->BattleNumber(), number);
                ASSERT_TRUE(CurrentBattle()->setupPhase);
                MoveAway();
                for (int32_t i = 0; i < 4; ++i)
                    Drain();
                Walk(std::string(name) + "-" + std::to_string(number) + sideName, side);
                seen.insert(std::string(name) + "-" + std::to_string(number));
            }
            lastBattle[name] = operation->LastBattleNumber();
            app.reset();
            std::filesystem::remove_all(folder / "Scenarios");
            std::filesystem::remove_all(folder / "Saved Games");
        }
    }
    // A later battle the computer never let either side reach by a
    // cease-fire is named, to be looked at another way.
    for (const auto& [name, last] : lastBattle)
        for (int32_t number = 2; number <= last; ++number)
            if (seen.count(name + "-" + std::to_string(number)) == 0)
                std::printf("not reached: %s battle %d\n", name.c_str(), number);
}
