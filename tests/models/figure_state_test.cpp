/*
 * Pins down the choices made before a soldier is drawn: detail level from size, place in the team,
 * uniform row, and a rider's pose and flags. Most checks compare a result with a fixed value; the
 * team offset is read back from the renderer's matrix. The rider tests work through gFigure
 * globals that outlive a call, so they zero them first and again at the end. gRenderer and
 * gFigureScene point at a test's locals and are cleared before those go away.
 */
#include <gtest/gtest.h>

#include "model_test_support.h"
#include "models/figure_state.h"
#include "render_fixture.h"

TEST(FigureState, LevelThresholdsAreStrict)
{
    // A size equal to a threshold belongs to the coarser level: 0.0101 gives 0 but 0.01 gives 1,
    // and 0.0021 gives 5 but 0.002 gives 6. Zero and negative sizes end at level 6.
    const struct {
        float size;
        int32_t level;
    } cases[] = {{0.0101f, 0}, {0.01f, 1}, {0.0071f, 1}, {0.007f, 2}, {0.0048f, 3}, {0.0034f, 4},
                 {0.0025f, 5}, {0.0021f, 5}, {0.002f, 6}, {0.0f, 6}, {-1.0f, 6}, {5.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FigureLevelForSize(c.size), c.level) << c.size;
}

TEST(FigureState, TeamOffsetsFollowTheOptionAndRiding)
{
    // Riding narrows only x, from 57 or 42 to 30, and keeps y. In the two-man layout man 2 lands
    // where man 1 does.
    const struct {
        bool threeMen, riding;
        int32_t man;
        float x, y;
    } cases[] = {
        {true, false, 0, 0, 27.5f},   {true, false, 1, -57, -27.5f}, {true, false, 2, 57, -8.5f},
        {true, true, 0, 0, 27.5f},    {true, true, 1, -30, -27.5f},  {true, true, 2, 30, -8.5f},
        {false, false, 0, -42, -7},   {false, false, 1, 42, 7},      {false, false, 2, 42, 7},
        {false, true, 0, -30, -7},    {false, true, 1, 30, 7},
    };
    RenderFixture f;
    gRenderer = f.renderer.get();
    for (const auto& c : cases) {
        // The offset is applied to the current matrix, so without a reset each case would add to
        // the one before.
        f.renderer->LoadIdentity();
        OffsetFigureInTeam(c.man, c.riding, c.threeMen);
        const auto p = Apply(f.renderer->CurrentMatrix(), 0, 0, 0);
        EXPECT_EQ(p[0], c.x) << c.threeMen << c.riding << c.man;
        EXPECT_EQ(p[1], c.y) << c.threeMen << c.riding << c.man;
        EXPECT_EQ(p[2], 0.0f);
    }
    gRenderer = nullptr;
}

TEST(FigureState, UniformRowsByForceAndDate)
{
    EXPECT_EQ(UniformIndex(0, 4406, 1), 1);
    EXPECT_EQ(UniformIndex(0, 4412, 1), 41);  // late-war uniform
    EXPECT_EQ(UniformIndex(1, 4501, 5), 63);
    EXPECT_EQ(UniformIndex(2, 4501, 1), 56);  // only forces 0 and 1 change
    EXPECT_EQ(UniformIndex(4, 4406, 0), -1);  // beret: no head-gear picture
    EXPECT_EQ(UniformIndex(10, 4406, 5), 60);
    EXPECT_EQ(UniformIndex(99, 4406, 1), 66);  // outside the table: its last row
    EXPECT_EQ(UniformIndex(-3, 4406, 1), 66);
    EXPECT_EQ(UniformIndex(6, 4406, 6), -1);
}

namespace {

struct RiderScene : FigureScene {
    FakeUnit* templates[kFigureForces] = {};
    const Picture* WeaponPicture(int32_t) const override { return nullptr; }
    const Picture* FacePicture(int32_t) const override { return nullptr; }
    void BindFigureSpriteTexture() override {}
    // The lookup has no bounds check, so it relies on DrawRiderFigure to turn away an index such
    // as -1 first.
    FigureUnit* TemplateInfantry(int32_t force) override { return templates[force]; }
};

// The initialisers read the globals at construction, so every GlobalsSnapshot() is a fresh reading
// to compare with an earlier one.
struct GlobalsSnapshot {
    uint8_t legs = gFigureNoLegs, arms = gFigureNoArms, item = gFigureRiderItem;
    bool appearance = gFigureUnitAppearance;
    bool operator==(const GlobalsSnapshot&) const = default;
};

}  // namespace

TEST(FigureState, RiderPosesSetManZeroAndTheFlags)
{
    const struct {
        int32_t code;
        uint8_t legs, arms, item;
        float hip, knee, elbow2;
        bool weapon;
    } cases[] = {
        {0, 1, 0, 1, 0, 0, 110, true},  {12, 1, 0, 1, 0, 0, 110, true}, {-1, 1, 0, 1, 0, 0, 110, true},
        {4, 0, 0, 1, 0, 0, 110, true},  {1, 0, 0, 0, 0, 0, 70, false},  {2, 0, 1, 0, 90, -60, 60, false},
        {7, 0, 0, 0, 90, -90, 60, false}, {9, 0, 0, 0, 0, 0, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        gFigureNoLegs = gFigureNoArms = gFigureRiderItem = 0;
        FakeUnit rider;
        // 5 is a value no pose in the table writes, so a slot left alone can be told from one set
        // to 0.
        for (float& v : rider.pose)
            v = 5.0f;
        SetRiderPose(rider, c.code, -35.0f);
        EXPECT_EQ(gFigureNoLegs, c.legs);
        EXPECT_EQ(gFigureNoArms, c.arms);
        EXPECT_EQ(gFigureRiderItem, c.item);
        EXPECT_EQ(rider.pose[PoseIndex(17, 0)], -35.0f);
        EXPECT_EQ(rider.pose[PoseIndex(2, 0)], c.hip);
        EXPECT_EQ(rider.pose[PoseIndex(3, 0)], c.knee);
        EXPECT_EQ(rider.pose[PoseIndex(13, 0)], c.elbow2);
        EXPECT_EQ(rider.pose[PoseIndex(14, 0)], c.weapon ? 30.0f : 5.0f);
        EXPECT_EQ(rider.pose[PoseIndex(18, 0)], 0.0f);
        EXPECT_EQ(rider.pose[PoseIndex(0, 0)], 5.0f);   // hip turns kept
        EXPECT_EQ(rider.pose[PoseIndex(19, 0)], 5.0f);  // pitch kept
        EXPECT_EQ(rider.pose[PoseIndex(2, 1)], 5.0f);   // other men untouched
    }
    gFigureNoLegs = gFigureNoArms = gFigureRiderItem = 0;
}

TEST(FigureState, RiderDrawsItsTemplateOrNothing)
{
    RenderFixture f;
    gRenderer = f.renderer.get();
    RiderScene scene;
    FakeUnit german;
    scene.templates[6] = &german;
    gFigureScene = &scene;
    // The address, not the contents, is kept: getting the same one back shows that pushes and pops
    // balanced.
    const Matrix4* depth = &f.renderer->CurrentMatrix();

    gFigureNoLegs = gFigureNoArms = gFigureRiderItem = 0;
    const GlobalsSnapshot before;
    // Slot 7 is in the scene but null. Each of these calls must leave before it changes a flag or
    // the matrix stack.
    for (int32_t index : {7, -1, 19, 40}) {
        DrawRiderFigure(0, index, 1, 2, 3, 90, 0, true, 0.01f);
        EXPECT_TRUE(GlobalsSnapshot() == before) << index;
        EXPECT_EQ(&f.renderer->CurrentMatrix(), depth);
    }
    DrawRiderFigure(2, 6, 1, 2, 3, 90, 10, true, 0.01f);
    EXPECT_EQ(german.drawCalls, 1);
    EXPECT_FALSE(german.appearanceWhileDrawn);  // the template shows its own force's look
    EXPECT_EQ(gFigureNoArms, 1);
    EXPECT_TRUE(gFigureUnitAppearance);
    EXPECT_EQ(&f.renderer->CurrentMatrix(), depth);
    gFigureScene = nullptr;
    gRenderer = nullptr;
    gFigureNoLegs = gFigureNoArms = gFigureRiderItem = 0;
}
