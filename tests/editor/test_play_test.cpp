/*
 * Checks the round trip from the map editor into a battle and back. Both tests build a battle,
 * place squads, send command 137 to hand control over and give the running battle its GO command
 * to return. After each switch they ask CurrentBattle() again and read the results from there. The
 * first test follows the screen state and one painted cell, the second follows flags and
 * reinforcement groups through the markers that stand for them.
 */
#include <gtest/gtest.h>

#include "battle/objective_point.h"
#include "battle/reinforcement_group.h"
#include "editor/map_palette.h"
#include "editor/map_view_2d.h"
#include "editor_fixture.h"
#include "units/fortification.h"

namespace editortest {
namespace {

class TestPlayTest : public EditorTest {};

TEST_F(TestPlayTest, TheBattleScreenPlaysThePaintedMapAndGoComesBack)
{
    Battle& battle = PaintedBattle(30, 30);
    Squad(battle.units, kRifleSquad, kForceUsArmy, 100.0f, 300.0f);
    Squad(battle.units, kRifleSquad + 182, kForceGermanArmy, 500.0f, 300.0f);
    // Counted before the battle starts, so that the count after GO shows whether a flag was lost
    // or doubled on the way.
    const int32_t flags = battle.objectives.Count();
    Send(106);
    MapView2D& view = *editor->mapView;
    editor->terrainPalette->selected = 3;  // "bois"
    // Aims at the middle of cell (5, 5) with 16-pixel cells: x is 5 * 16 + 8 = 88, and y is 88 up
    // from the bottom edge, because the map's rows count upwards from there.
    view.PaintAt(5 * 16 + 8, view.Height() - 5 * 16 - 8);
    Send(137);
    ASSERT_TRUE(editor->HasHandedControlToBattle());
    Battle* played = CurrentBattle();
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->map->Cell(5, 5).cellCode, 14);  // the paint went into the battle
    EXPECT_EQ(controller->localSide, 1);
    EXPECT_FALSE(editor->dialogPanel->IsVisible());
    EXPECT_TRUE(editor->rootPane->IsTransparent());
    // Keys go to the battle, not to the elevation tool.
    const int32_t level = editor->elevationLevel;
    controller->KeyPressed('+', false, false);
    EXPECT_EQ(editor->elevationLevel, level);
    // GO on the battle screen returns to the map screen.
    played->HandleCommand(kBattleCommandGo);
    EXPECT_FALSE(editor->HasHandedControlToBattle());
    EXPECT_TRUE(editor->dialogPanel->IsVisible());
    EXPECT_FALSE(editor->rootPane->IsTransparent());
    EXPECT_EQ(controller->localSide, 2);
    // From here on the battle is fetched anew; neither battle nor played is used after GO.
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentBattle()->objectives.Count(), flags);
    Send(136);
    EXPECT_EQ(CurrentBattle()->map->Cell(5, 5).cellCode, 14);
}

// The flags and the reinforcement groups become markers on the battle
// screen; markers moved there put the flags and the groups' entry points
// where they were left when GO returns to the map screen.
TEST_F(TestPlayTest, GoPutsFlagsAndGroupsWhereTheirMarkersWereMoved)
{
    Battle& battle = PaintedBattle(30, 30);
    Squad(battle.units, kRifleSquad, kForceUsArmy, 100.0f, 300.0f);
    Squad(battle.units, kRifleSquad + 182, kForceGermanArmy, 500.0f, 300.0f);
    struct Flag {
        int32_t kind;
        float x, y;
    };
    // The x values all differ, so a marker can be matched to its flag by x alone, and both kinds
    // occur.
    const Flag flags[] = {{1, 300.0f, 300.0f}, {0, 200.0f, 400.0f}, {0, 420.0f, 150.0f}};
    // A flag left in the list would stand ahead of the three below and shift the indices used in
    // the checks.
    battle.objectives.Clear(true);  // the new battle's own flag
    for (const Flag& f : flags) {
        auto* point = new ObjectivePoint;
        point->kind = f.kind;
        point->x = f.x;
        point->y = f.y;
        battle.objectives.Append(point);
    }
    // Two German groups and one Allied, each with a squad.
    struct Group {
        int32_t side;
        int32_t force;
        int32_t type;
        float x, y;
    };
    // Listed with side 0 first and side 1 after it, the order in which the groups are walked after
    // the return. The first two share x = 590, so their markers are told apart by y.
    const Group groups[] = {{0, kForceGermanArmy, kRifleSquad + 182, 590.0f, 100.0f},
                            {0, kForceGermanArmy, kRifleSquad + 182, 590.0f, 500.0f},
                            {1, kForceUsArmy, kRifleSquad, 10.0f, 300.0f}};
    for (const Group& g : groups) {
        auto* group = new ReinforcementGroup;
        group->Init();
        group->x = g.x;
        group->y = g.y;
        // The squad goes into the group's own list, not the battle's, and must be the one unit
        // found there at the end.
        Squad(group->units, g.type, g.force, 0.0f, 0.0f);
        battle.reinforcementGroups[g.side].Append(group);
    }
    Send(137);
    ASSERT_TRUE(editor->HasHandedControlToBattle());
    Battle* played = CurrentBattle();
    ASSERT_NE(played, nullptr);
    // Each marker moves by its own offset, told apart by where it stands.
    std::vector<Fortification*> flagMarkers, groupMarkers;
    for (int32_t i = 0; i < played->units.Count(); ++i) {
        auto* marker = dynamic_cast<Fortification*>(played->units.Get(i));
        if (marker == nullptr)
            continue;
        if (marker->Subtype() == kFortReinforcementMarker)
            groupMarkers.push_back(marker);
        else if (marker->Subtype() == kFortFlagA || marker->Subtype() == kFortFlagB)
            flagMarkers.push_back(marker);
    }
    // These sizes must match before the loops below, which use a marker's place in its vector as
    // an index into flags or groups.
    ASSERT_EQ(flagMarkers.size(), std::size(flags));
    ASSERT_EQ(groupMarkers.size(), std::size(groups));
    // Gives each index its own shift: 20 for 0, 30 for 1, 40 for 2. With one common shift, some
    // mix-ups between markers would be harder to spot.
    const auto moved = [](float v, size_t i) { return v + 20.0f + 10.0f * static_cast<float>(i); };
    for (size_t i = 0; i < flagMarkers.size(); ++i) {
        EXPECT_FLOAT_EQ(flagMarkers[i]->x, flags[i].x);
        EXPECT_EQ(flagMarkers[i]->Subtype(), flags[i].kind == 1 ? kFortFlagA : kFortFlagB);
        flagMarkers[i]->x = moved(flags[i].x, i);
        flagMarkers[i]->y = flags[i].y - 30.0f;
    }
    for (size_t i = 0; i < groupMarkers.size(); ++i) {
        EXPECT_FLOAT_EQ(groupMarkers[i]->y, groups[i].y);
        // moved(0.0f, i) is the bare shift, here taken off x. Group 2 goes from 10 to 10 - 40 =
        // -30, so a negative entry point has to come back unclamped.
        groupMarkers[i]->x = groups[i].x - moved(0.0f, i);
        groupMarkers[i]->y = moved(groups[i].y, i);
    }
    played->HandleCommand(kBattleCommandGo);
    ASSERT_FALSE(editor->HasHandedControlToBattle());
    Battle* back = CurrentBattle();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->objectives.Count(), static_cast<int32_t>(std::size(flags)));
    for (size_t i = 0; i < std::size(flags); ++i) {
        SCOPED_TRACE(i);
        auto* point = dynamic_cast<ObjectivePoint*>(back->objectives.Get(static_cast<int32_t>(i)));
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->kind, flags[i].kind);
        EXPECT_FLOAT_EQ(point->x, moved(flags[i].x, i));
        EXPECT_FLOAT_EQ(point->y, flags[i].y - 30.0f);
    }
    // n runs on across both sides and so indexes groups directly: 0 and 1 belong to side 0, 2 to
    // side 1. Its final value is the total number of groups.
    size_t n = 0;
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t g = 0; g < back->reinforcementGroups[side].Count(); ++g, ++n) {
            SCOPED_TRACE(n);
            auto* group = back->reinforcementGroups[side].GetAs<ReinforcementGroup>(g);
            ASSERT_NE(group, nullptr);
            EXPECT_FLOAT_EQ(group->x, groups[n].x - moved(0.0f, n));
            EXPECT_FLOAT_EQ(group->y, moved(groups[n].y, n));
            EXPECT_EQ(group->units.Count(), 1);
        }
    }
    EXPECT_EQ(n, std::size(groups));
    // No marker is left among the units.
    for (int32_t i = 0; i < back->units.Count(); ++i)
        EXPECT_EQ(dynamic_cast<Fortification*>(back->units.Get(i)), nullptr);
}

}  // namespace
}  // namespace editortest
