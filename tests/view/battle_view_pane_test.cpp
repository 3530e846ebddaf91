/*
 * Checks where a pair of map labels is laid out and coloured, how the mouse at a screen edge turns
 * or moves the camera, and that a map view drops its pointer to a pane deleted elsewhere. The
 * label checks call a free function with plain numbers. The other two build a 16 by 16 battle
 * through the shared fixture and put a view on its map.
 */
#include <gtest/gtest.h>

#include "battle/battle_test_support.h"
#include "map/battle_map.h"
#include "view/battle_map_view.h"
#include "view/battle_view_pane.h"

namespace viewtest {
namespace {

TEST(LabelPair, LinesKeepInsideThePaneAndAlignTowardItsMiddle)
{
    const PString31 name(std::string_view("Sgt Weber"));
    const PString31 state(std::string_view("A couvert"));
    const PString31 empty;
    // The first four rows sit on either side of the alignment limits, 100 and 900 in a pane 1000
    // wide. The last two are pulled inside: x stays within 5 to 995 and the first line's y within
    // 15 to 748, so the second line, 15 lower, ends at 763 of 768.
    struct Case {
        int32_t x, y;
        int32_t alignment, drawnX, drawnY;
    } const cases[] = {
        {99, 200, -1, 99, 200},   {100, 200, 0, 100, 200}, {901, 200, 1, 901, 200},
        {900, 200, 0, 900, 200},  {2, 3, -1, 5, 15},        {1500, 900, 1, 995, 748},
    };
    for (const Case& c : cases) {
        const std::vector<LabelLine> lines = LayOutLabelPair(1000, 768, c.x, c.y, &name, 1, &state, 2, false);
        // Stops the test here on a wrong count, since the checks below index both lines.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].alignment, c.alignment) << c.x;
        EXPECT_EQ(lines[0].x, c.drawnX) << c.x;
        EXPECT_EQ(lines[0].y, c.drawnY) << c.y;
        EXPECT_EQ(lines[1].y, c.drawnY + 15);
        EXPECT_EQ((std::vector<int>{lines[0].red, lines[0].green, lines[0].blue}), (std::vector<int>{255, 144, 0}));
        EXPECT_EQ((std::vector<int>{lines[1].red, lines[1].green, lines[1].blue}), (std::vector<int>{255, 255, 50}));
    }

    // An empty first text: the second takes its line in the first's colour.
    std::vector<LabelLine> lines = LayOutLabelPair(1000, 768, 500, 300, &empty, 3, &state, 2, false);
    ASSERT_EQ(lines.size(), 1u);
    // Compares addresses: a line points at the caller's string, which must outlive it.
    EXPECT_EQ(lines[0].text, &state);
    EXPECT_EQ((std::vector<int>{lines[0].red, lines[0].green, lines[0].blue}), (std::vector<int>{255, 255, 255}));
    // A null text and an empty one both give no line.
    EXPECT_TRUE(LayOutLabelPair(1000, 768, 500, 300, nullptr, 1, &empty, 2, false).empty());

    // On snow white would vanish: kind 3 is green; other kinds are red.
    lines = LayOutLabelPair(1000, 768, 500, 300, &name, 3, &state, 7, true);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ((std::vector<int>{lines[0].red, lines[0].green, lines[0].blue}), (std::vector<int>{0, 200, 0}));
    EXPECT_EQ((std::vector<int>{lines[1].red, lines[1].green, lines[1].blue}), (std::vector<int>{255, 30, 30}));
}

class FixedRateView : public BattleMapView {
public:
    using BattleMapView::BattleMapView;

protected:
    // Edge steps are divided by the frame rate, so a fixed 30 makes the expected distances exact.
    float FramesPerSecond() const override { return 30.0f; }
};

using EdgeScrollTest = battletest::BattleFixture;

TEST_F(EdgeScrollTest, TheEdgesTurnTheViewOrMoveIt)
{
    Battle& battle = NewBattle(16, 16);
    FixedRateView view(battle, *battle.map);
    MapCamera& camera = view.Camera();
    camera = {100.0f, 100.0f, 0.0f, 0};

    EXPECT_FALSE(view.ScrollAtEdges(0, 0, false));
    EXPECT_TRUE(view.ScrollAtEdges(-1, 0, false));  // left edge: +0.72
    EXPECT_FLOAT_EQ(camera.heading, 0.72f / 30.0f);
    view.ScrollAtEdges(1, 0, false);
    EXPECT_NEAR(camera.heading, 0.0f, 1e-7f);
    // Turning leaves the position alone.
    EXPECT_EQ(camera.x, 100.0f);

    view.ScrollAtEdges(-1, 0, true);  // with Shift: a step to the left
    // The product comes to 0.64, so y ends near 100.64.
    EXPECT_NEAR(camera.y, 100.0f + 0.2f / 30.0f * 0.4f * 400.0f * 0.6f, 1e-4f);
    camera.y = 100.0f;
    view.ScrollAtEdges(0, -1, false);  // the top edge steps forward
    // At heading 0 forward is along x, and the step of 0.832 is 1.3 times the sideways 0.64.
    EXPECT_NEAR(camera.x, 100.832f, 1e-4f);
    view.ScrollAtEdges(0, 1, false);
    EXPECT_NEAR(camera.x, 100.0f, 1e-4f);
}

// A blanked screen deletes the view pane with every other pane: the map's
// view must not keep it, nor delete it a second time.
TEST_F(EdgeScrollTest, AViewPaneDeletedElsewhereIsForgotten)
{
    Battle& battle = NewBattle(16, 16);
    {
        BattleMapView view(battle, *battle.map);
        auto* pane = new BattleViewPane(view);
        view.SetViewPane(pane);
        EXPECT_EQ(view.ViewPane(), pane);
        delete pane;
        EXPECT_EQ(view.ViewPane(), nullptr);
    }
}

}  // namespace
}  // namespace viewtest
