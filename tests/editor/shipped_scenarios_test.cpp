#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "battle/objective_point.h"
#include "editor_fixture.h"
#include "foundation/file_services.h"
#include "game/game_file_header.h"
#include "controller/scenario_list.h"
#include "map/terrain_tables.h"
#include "map/terrain_type.h"
#include "mapgen/early_phases.h"

namespace editortest {
namespace {

// The shipped scenarios of the build's program folder, by name, with the
// force each side's header shows (vehicles count under their army's code).
struct Shipped {
    const char* name;
    const char* title;  // Windows-1252
    int32_t forces[2];
};
constexpr Shipped kShipped[] = {
    {"Carentan", "Carentan, 12 juin 1944", {7, 1}},
    {"Champs", "Champs, No\xebl 1944", {6, 1}},
    {"Mont-Ormel", "Mont-Ormel, 20 ao\xfbt 1944", {6, 14}},
    {"Oosterbeek", "Oosterbeek, 21 septembre 1944", {8, 4}},
    {"Villers-Bocage", "Villers-Bocage, 13 juin 1944", {6, 3}},
};

class ShippedScenarioTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        std::filesystem::copy(std::filesystem::path(GAME_PROGRAM_DIR) / "Scenarios", folder / "Scenarios");
    }
    std::filesystem::path Scenario(const std::string& name) const { return folder / "Scenarios" / (name + ".vhx"); }
    // The scenario opened in the editor; null when it did not open.
    Battle* Open(const Shipped& shipped)
    {
        dialogs.answers = {Scenario(shipped.name).string()};
        Send(116);
        return CurrentBattle();
    }
};

TEST_F(ShippedScenarioTest, TheSelectionScreenListsEveryScenarioWithItsTitleTurnsAndForces)
{
    auto* list = new ScenarioList;
    list->Init(editor->rootPane, controller->Files(), 2);
    ASSERT_EQ(list->FileCount(ScenarioList::kBattles), static_cast<int32_t>(std::size(kShipped)));
    for (int32_t i = 0; i < list->FileCount(ScenarioList::kBattles); ++i) {
        const Shipped& shipped = kShipped[i];  // sorted by name
        SCOPED_TRACE(shipped.name);
        PString255 name, details;
        list->RowTexts(ScenarioList::kBattles, i, name, details);
        EXPECT_EQ(std::string(name.View()), shipped.name);
        const GameFileHeader& header = list->Header(ScenarioList::kBattles, i);
        EXPECT_FALSE(header.inProgress);
        EXPECT_GE(header.turns, 20);
        EXPECT_GT(header.unitCount, 20);
        EXPECT_EQ(header.forceCodes[0], shipped.forces[0]);
        EXPECT_EQ(header.forceCodes[1], shipped.forces[1]);
        EXPECT_EQ(std::string(header.title.View()), shipped.title);
    }
    app->DeletePane(list);
}

TEST_F(ShippedScenarioTest, EveryScenarioOpensInTheEditorWithBothSidesFlagsAndBriefings)
{
    for (const Shipped& shipped : kShipped) {
        SCOPED_TRACE(shipped.name);
        dialogs.answers = {Scenario(shipped.name).string()};
        Send(116);
        EXPECT_EQ(Beeps(), 0);
        EXPECT_EQ(TitleText(), std::string("Nom du sc\xe9nario: ") + shipped.name);
        Battle* battle = CurrentBattle();
        ASSERT_NE(battle, nullptr);
        EXPECT_NE(battle->FirstUnitOfSide(0), nullptr);
        EXPECT_NE(battle->FirstUnitOfSide(1), nullptr);
        EXPECT_GE(battle->objectives.Count(), 3);
        EXPECT_GE(battle->reinforcementGroups[0].Count() + battle->reinforcementGroups[1].Count(), 1);
        for (const std::vector<uint8_t>& text : battle->briefings)
            EXPECT_GT(text.size(), 200u);
        EXPECT_GE(battle->map->Labels().Count(), 3);
        // Squads answer to their headquarters.
        int32_t linked = 0;
        for (int32_t i = 0; i < battle->units.Count(); ++i) {
            auto* infantry = dynamic_cast<Infantry*>(battle->units.Get(i));
            linked += infantry != nullptr && infantry->parentHeadquarters != nullptr ? 1 : 0;
        }
        EXPECT_GE(linked, 2);
        // The map screen opens on it and gives it back.
        Send(106);
        EXPECT_NE(editor->mapView, nullptr);
        Send(136);
    }
}

// What a player would find wrong at the opening: a unit standing where it
// could never stand (water, a building a vehicle cannot enter, off the map),
// a flag off the map or in water, a map without scenery.
TEST_F(ShippedScenarioTest, EveryUnitStandsWhereItCanAndEveryFlagIsOnTheMap)
{
    for (const Shipped& shipped : kShipped) {
        SCOPED_TRACE(shipped.name);
        Battle* battle = Open(shipped);
        ASSERT_NE(battle, nullptr);
        BattleMap& map = *battle->map;
        for (int32_t i = 0; i < battle->units.Count(); ++i) {
            Unit* unit = battle->units.GetAs<Unit>(i);
            SCOPED_TRACE(testing::Message() << "unit " << i << " at " << unit->x << " " << unit->y);
            EXPECT_TRUE(unit->x >= 0.0f && unit->x < map.SizeX() && unit->y >= 0.0f && unit->y < map.SizeY());
            EXPECT_TRUE(unit->IsPassableAt(unit->x, unit->y, true));
        }
        for (int32_t i = 0; i < battle->objectives.Count(); ++i) {
            auto* flag = battle->objectives.GetAs<ObjectivePoint>(i);
            SCOPED_TRACE(testing::Message() << "flag at " << flag->x << " " << flag->y);
            EXPECT_TRUE(flag->x >= 0.0f && flag->x < map.SizeX() && flag->y >= 0.0f && flag->y < map.SizeY());
            EXPECT_NE(map.TerrainTypeAt(flag->x, flag->y), kTerrainWater);
        }
        // Open ground is never more than nine cells in ten.
        int32_t open = 0;
        for (int32_t y = 0; y < map.Height(); ++y)
            for (int32_t x = 0; x < map.Width(); ++x)
                open += map.TerrainTypeAt(x * 20.0f + 10.0f, y * 20.0f + 10.0f) == kTerrainOpen ? 1 : 0;
        EXPECT_LT(open * 10, map.Width() * map.Height() * 9);
    }
}

// Every road runs joined: each way out of a road cell leads off the map, into
// a road cell that leads back, or onto a place (a square, a building, a
// bridge), so no road stops in a field and no painted square or house cuts
// one into pieces.
TEST_F(ShippedScenarioTest, EveryRoadRunsJoinedToTheMapEdges)
{
    int32_t maskOfPiece[51] = {};
    for (int32_t mask = 0; mask < 256; ++mask)
        if (kRoadPieceByMask[static_cast<size_t>(mask)] > 0)
            maskOfPiece[kRoadPieceByMask[static_cast<size_t>(mask)]] = mask;
    // The ways out of a cell by its road overlay; 0 for none.
    auto waysOut = [&](int32_t code) {
        for (const int32_t first : {45, 96, 153}) {
            const int32_t piece = code - first + 1;
            if (piece >= 1 && piece <= 50)
                return maskOfPiece[piece];
        }
        return 0;
    };
    for (const Shipped& shipped : kShipped) {
        SCOPED_TRACE(shipped.name);
        Battle* battle = Open(shipped);
        ASSERT_NE(battle, nullptr);
        const BattleMap& map = *battle->map;
        int32_t roadCells = 0;
        for (int32_t y = 0; y < map.Height(); ++y) {
            for (int32_t x = 0; x < map.Width(); ++x) {
                const int32_t ways = waysOut(map.Cell(x, y).overlayCode);
                roadCells += ways != 0 ? 1 : 0;
                for (int32_t d = 0; d < 8; ++d) {
                    if ((ways & (1 << d)) == 0)
                        continue;
                    const int32_t nx = x + kMapGenDirections[d].dx, ny = y + kMapGenDirections[d].dy;
                    if (nx < 0 || ny < 0 || nx >= map.Width() || ny >= map.Height())
                        continue;
                    const int32_t code = map.Cell(nx, ny).cellCode;
                    if (code == 12 || (code >= kFirstPavedCode && code <= 98))
                        continue;
                    EXPECT_NE(waysOut(map.Cell(nx, ny).overlayCode) & (1 << ((d + 4) % 8)), 0)
                        << "the road at cell " << x << " " << y << " leads " << d << " into cell " << nx << " " << ny;
                }
            }
        }
        EXPECT_GT(roadCells, 0);
    }
}

// A wood laid as a rectangle reads from above as a slab cut with a ruler:
// every wood of more than a few cells, in each shipped battle and on each
// shipped operation's map, leaves cells of its bounding box open.
TEST_F(ShippedScenarioTest, NoWoodIsARectangle)
{
    constexpr int32_t kFewCells = 12;
    auto wooded = [](const MapCell& cell) {
        const int32_t t = cell.areaType;
        return (t >= kTerrainTrees && t <= kTerrainForest) || (t >= kTerrainTreesSlope && t <= kTerrainForestSlope);
    };
    std::vector<std::string> files;
    for (const Shipped& shipped : kShipped)
        files.push_back(Scenario(shipped.name).string());
    for (const char* operation : {"Krinkelt-Rocherath", "Saint-Lo"})
        files.push_back((folder / "Scenarios" / (std::string(operation) + ".vhy")).string());
    int32_t woods = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        dialogs.answers = {file};
        Send(116);
        BattleMap* map = CurrentOperation() != nullptr ? CurrentOperation()->map
                         : CurrentBattle() != nullptr  ? CurrentBattle()->map
                                                       : nullptr;
        ASSERT_NE(map, nullptr);
        const int32_t w = map->Width(), h = map->Height();
        std::vector<uint8_t> seen(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        auto at = [&](int32_t x, int32_t y) -> uint8_t& { return seen[static_cast<size_t>(x) * static_cast<size_t>(h) + static_cast<size_t>(y)]; };
        for (int32_t x = 0; x < w; ++x) {
            for (int32_t y = 0; y < h; ++y) {
                if (at(x, y) != 0 || !wooded(map->Cell(x, y)))
                    continue;
                // The wood's cells, joined side to side.
                int32_t cells = 0, x0 = x, x1 = x, y0 = y, y1 = y;
                std::vector<std::pair<int32_t, int32_t>> open{{x, y}};
                at(x, y) = 1;
                while (!open.empty()) {
                    const auto [cx, cy] = open.back();
                    open.pop_back();
                    ++cells;
                    x0 = std::min(x0, cx);
                    x1 = std::max(x1, cx);
                    y0 = std::min(y0, cy);
                    y1 = std::max(y1, cy);
                    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        const int32_t nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || at(nx, ny) != 0 || !wooded(map->Cell(nx, ny)))
                            continue;
                        at(nx, ny) = 1;
                        open.emplace_back(nx, ny);
                    }
                }
                // A line of trees along a lane is no slab.
                if (cells <= kFewCells || x0 == x1 || y0 == y1)
                    continue;
                ++woods;
                EXPECT_LT(cells, (x1 - x0 + 1) * (y1 - y0 + 1))
                    << "the wood of cells " << x0 << ".." << x1 << " x " << y0 << ".." << y1 << " is a rectangle";
            }
        }
    }
    EXPECT_GE(woods, 10);
}

}  // namespace
}  // namespace editortest
