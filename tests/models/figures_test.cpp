// The soldier figures through the Renderer's call trace: every level, force
// and flag keeps the stack and the winding sense, binds the unit's pictures
// and leaves early where it must.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "model_test_support.h"
#include "models/figures.h"
#include "render_fixture.h"

namespace {

// Every picture has its own address, so a test can tell from the pointer in the trace which one
// was bound. Face pictures are indexed unchecked; weapon numbers outside 0 to 21 give null.
struct Faces : FigureScene {
    Picture faces[kFigureFaces];
    Picture weapons[22];
    const Picture* WeaponPicture(int32_t n) const override { return n >= 0 && n < 22 ? &weapons[n] : nullptr; }
    const Picture* FacePicture(int32_t k) const override { return &faces[k]; }
    void BindFigureSpriteTexture() override {}
    FigureUnit* TemplateInfantry(int32_t) override { return nullptr; }
};

// One renderer for every run: making one is far dearer than a figure.
RenderFixture& SharedFixture()
{
    // Built on first use and then kept, so matrix, winding and culling carry over from one run to
    // the next; FigureRun's constructor sets them afresh.
    static RenderFixture fixture;
    return fixture;
}

// One figure drawn under a recorded trace. The constructor points the drawing globals at this
// object and the destructor clears them, so when two runs share a scope the later one owns the
// globals and the earlier must have finished drawing.
struct FigureRun {
    RenderFixture& f = SharedFixture();
    CallLog log;
    FakeUnit unit;
    EntryPictures pictures;
    Faces scene;
    const Matrix4* depth = nullptr;

    FigureRun()
    {
        gRenderer = f.renderer.get();
        f.renderer->LoadIdentity();
        f.renderer->SetWindingSense(true);
        f.renderer->SetBackFaceCulling(true);
        gFigureScene = &scene;
        // The set is copied, so a test can change the unit's entries while pictures keeps the
        // original mapping that EntryOf looks up. Only set 0 is filled, which is why
        // gFigureTextureSet must be 0.
        unit.sets[0] = pictures.set;
        unit.log = nullptr;
        gFigureTextureSet = 0;
        gFigureFaceIndex = 3;
        depth = &f.renderer->CurrentMatrix();
    }
    ~FigureRun()
    {
        gRenderer = nullptr;
        gFigureScene = nullptr;
        // The arm, leg and item flags would otherwise leak into the next run. gFigureForce is not
        // reset here, so tests that depend on head-gear set it themselves.
        gFigureNoArms = gFigureNoLegs = gFigureRiderItem = 0;
    }
    void Draw(int32_t level, int32_t man, bool clip)
    {
        // Tracing covers just the DrawFigure call, so the set-up calls stay out and event 0 is the
        // figure's own first call.
        f.renderer->SetTrace(&log);
        DrawFigure(level, unit, man, clip);
        f.renderer->SetTrace(nullptr);
    }
    int Binds(int entry) const
    {
        return static_cast<int>(std::count_if(log.events.begin(), log.events.end(), [&](const Event& e) {
            return e.call.op == TraceOp::kTexture && pictures.EntryOf(e.call.picture) == entry;
        }));
    }
    int Count(TraceOp op) const
    {
        return static_cast<int>(
            std::count_if(log.events.begin(), log.events.end(), [&](const Event& e) { return e.call.op == op; }));
    }
    // The translations made with the given z (a pivot's height), in order.
    std::vector<std::array<float, 3>> TranslationsTo(float z) const
    {
        // Exact comparison works because the trace holds the very constant that was passed. A
        // height names a joint: 70 for the hips, 113.4 or 116.4 for the shoulders. A move back
        // down would have a negative z and stay out.
        std::vector<std::array<float, 3>> out;
        for (const Event& e : log.events)
            if (e.call.op == TraceOp::kTranslate && e.call.values[2] == z)
                out.push_back({e.call.values[0], e.call.values[1], e.call.values[2]});
        return out;
    }
    bool HasColour(float r, float g, float b) const
    {
        return std::any_of(log.events.begin(), log.events.end(), [&](const Event& e) {
            return e.call.op == TraceOp::kColour && e.call.values[0] == r && e.call.values[1] == g && e.call.values[2] == b;
        });
    }
    bool BoundFace() const
    {
        // Face 3 matches the gFigureFaceIndex set in the constructor; the two must change
        // together.
        return std::any_of(log.events.begin(), log.events.end(),
                           [&](const Event& e) { return e.call.op == TraceOp::kTexture && e.call.picture == &scene.faces[3]; });
    }
    bool BoundWeapon() const
    {
        return std::any_of(log.events.begin(), log.events.end(), [&](const Event& e) {
            return e.call.op == TraceOp::kTexture && e.call.picture >= &scene.weapons[0] && e.call.picture <= &scene.weapons[21];
        });
    }
};

// Head colours of the low levels.
constexpr float kMaroon[3] = {0.44f, 0.0f, 0.08f};
constexpr float kBlack[3] = {0.1f, 0.05f, 0.1f};
constexpr float kGrey[3] = {0.16f, 0.19f, 0.19f};
constexpr float kBrown[3] = {0.2f, 0.17f, 0.12f};

}  // namespace

TEST(Figures, EveryLevelForceAndFlagKeepsTheStateAndDrawsItsParts)
{
    // 25 lies beyond the run of 0 to 18 and is expected to get the same brown head as force 0 at
    // the low levels.
    const int32_t forces[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 25};
    for (int32_t level = 0; level < kFigureLevels; ++level) {
        for (int32_t force : forces) {
            for (int flags = 0; flags < 16; ++flags) {
                // Each flag is one bit, so 0 to 15 covers every combination: 10, for example, is
                // noLegs with clip.
                const bool noArms = flags & 1, noLegs = flags & 2, surrendered = flags & 4, clip = flags & 8;
                SCOPED_TRACE(testing::Message() << "level " << level << " force " << force << " flags " << flags);
                FigureRun run;
                gFigureForce = force;
                gFigureNoArms = noArms;
                gFigureNoLegs = noLegs;
                run.unit.surrendered = surrendered;
                run.unit.nationality = force >= 6 && force <= 11 ? 0 : 2;
                run.f.renderer->SetWindingSense(true);
                run.f.renderer->SetBackFaceCulling(true);
                run.Draw(level, 0, clip);
                // The address shows that the stack ended where it began; the counts in the next
                // check also show that every push in the trace has its pop.
                EXPECT_EQ(&run.f.renderer->CurrentMatrix(), run.depth);
                EXPECT_EQ(run.Count(TraceOp::kPush), run.Count(TraceOp::kPop));
                EXPECT_TRUE(run.f.renderer->WindingSense());
                EXPECT_TRUE(run.f.renderer->BackFaceCulling());
                // The torso always shows; a face picture only at the three top levels.
                EXPECT_GE(run.Binds(2), 1);
                EXPECT_EQ(run.BoundFace(), level <= 2);
                const bool limbs = level <= 3;
                // Arms and weapon need arms; legs need both flags clear.
                EXPECT_EQ(run.Binds(3) >= 1, limbs);
                // Entry 3 is expected at levels 0 to 3 even with noArms set, so it cannot show
                // whether arms were drawn. The weapon picture and the shoulder pivots do that.
                const bool arms = limbs && !noArms;
                EXPECT_EQ(run.BoundWeapon(), arms && !surrendered);
                // Legs last longer than arms as the detail falls: levels 4 and 5 still draw them
                // and only level 6 has none. noArms removes them as well as noLegs.
                const bool legs = level != 6 && !noArms && !noLegs;
                EXPECT_EQ(run.Binds(4) >= 1, legs);
                // Shoulder pivots: a surrendered man's nearer the body at the
                // two top levels only; hips by level.
                using P = std::array<float, 3>;
                if (arms) {
                    // At level 0 a surrendered man has both pivots at -13.5 and any other man at
                    // -18.5. At level 2 they are -18.5 and -15.5 whether he surrendered or not.
                    // These are the arguments of the calls, not places in the whole figure, so
                    // both are negative.
                    const float z = level <= 1 ? 113.4f : 116.4f;
                    const float x1 = level <= 1 && surrendered ? -13.5f : -18.5f;
                    const float x2 = level <= 1 ? x1 : -15.5f;
                    EXPECT_EQ(run.TranslationsTo(z), (std::vector<P>{{x1, 0, z}, {x2, 0, z}}));
                }
                const float hipY = level == 0 ? -1.5f : level == 1 ? -0.75f : 0.0f;
                // Comparing whole lists also fixes the count: two hip moves when legs are drawn,
                // and no move at all to z 70 when they are not.
                const std::vector<P> hips = legs ? std::vector<P>{{-7.5f, hipY, 70}, {-7.5f, hipY, 70}} : std::vector<P>{};
                EXPECT_EQ(run.TranslationsTo(70.0f), hips);
                // Head-gear colours.
                if (force == 4) {
                    EXPECT_EQ(run.HasColour(0.3f, 0.0f, 0.08f), level <= 1);
                    EXPECT_EQ(run.HasColour(0.39f, 0.0f, 0.08f), level == 2);
                }
                if (level >= 3 && level <= 5) {
                    const float* c = force == 4                                                 ? kMaroon
                                     : force == 5 || force == 9 || force == 10 || force == 13 || force == 16 ? kBlack
                                     : force == 6 || force == 7 || force == 8 || force == 11 ? kGrey
                                                                                             : kBrown;
                    EXPECT_TRUE(run.HasColour(c[0], c[1], c[2]));
                }
                // The flat skin colour takes over exactly where the face picture stops, so each
                // level has one or the other.
                EXPECT_EQ(run.HasColour(0.87f, 0.56f, 0.42f), level >= 3);  // the skin face
                // Head-gear pictures: none for the berets, and none below level 2.
                const bool beret = force == 4 || force == 5 || force == 13 || force == 16;
                // These groups differ from the colour groups above: force 9 is black like 10, yet
                // at level 2 it loses its picture along with 6, 7, 8 and 11, while 10 keeps its
                // own.
                const bool flatLevel2 = level == 2 && (beret || force == 6 || force == 7 || force == 8 || force == 9 || force == 11);
                EXPECT_EQ(run.Binds(1) >= 1, level <= 2 && !beret && !flatLevel2);
                // The level-2 sole only on the clipped path.
                const bool sole = std::any_of(run.log.events.begin(), run.log.events.end(), [](const Event& e) {
                    return e.call.op == TraceOp::kTriangle && e.call.values[2] == -40.5f;
                });
                // All three conditions are needed: at level 2, flags 8 shows the sole, but flags
                // 10 adds noLegs and flags 0 lacks clip.
                EXPECT_EQ(sole, level == 2 && clip && legs);
                // The clip flag reaches every strip and fan.
                for (const Event& e : run.log.events) {
                    // Relies on the order of TraceOp: whatever is declared between kStrip and
                    // kFlatFan is held to this check. The assertion is fatal, so one wrong flag
                    // ends the test rather than repeating for every event.
                    if (e.call.op >= TraceOp::kStrip && e.call.op <= TraceOp::kFlatFan) {
                        ASSERT_EQ(e.call.flag, clip);
                    }
                }
            }
        }
    }
}

TEST(Figures, PitchOnlyWhenTheValueIsNotZero)
{
    // Minus zero compares equal to zero and must not turn the figure, while 1e-6 must: the test is
    // for exact zero, with no tolerance.
    for (float pitch : {0.0f, -0.0f, 1e-6f, 30.0f}) {
        FigureRun run;
        run.unit.pose[PoseIndex(19, 1)] = pitch;
        run.Draw(6, 1, false);  // no limbs: the only turn about X is the pitch
        EXPECT_EQ(run.Count(TraceOp::kRotateX), pitch != 0.0f ? 1 : 0) << pitch;
        if (pitch != 0.0f) {
            // About the horizontal axis at z 75: move up, turn, move back.
            const auto& e = run.log.events;
            const auto turn = std::find_if(e.begin(), e.end(), [](const Event& x) { return x.call.op == TraceOp::kRotateX; });
            ASSERT_TRUE(turn != e.begin() && turn + 1 != e.end());
            EXPECT_EQ((turn - 1)->call.values[2], 75.0f);
            EXPECT_EQ(turn->call.values[0], pitch);
            EXPECT_EQ((turn + 1)->call.values[2], -75.0f);
        }
    }
}

TEST(Figures, SecondArmRebindsOnlyADifferentPicture)
{
    for (int32_t level : {0, 1, 2, 3}) {
        FigureRun run;
        run.Draw(level, 0, false);
        EXPECT_EQ(run.Binds(6), 1) << level;
        FigureRun same;
        // With both arms on one picture EntryOf reports it as entry 3, so the count for 6 drops to
        // 0. The count for 3 must stay at 1; a needless second bind would make it 2.
        same.unit.sets[0].entries[6] = same.unit.sets[0].entries[3];
        same.Draw(level, 0, false);
        EXPECT_EQ(same.Binds(6), 0) << level;
        EXPECT_EQ(same.Binds(3), 1) << level;
    }
}

TEST(Figures, TeamOffsetOnlyWithMoreThanOneFigure)
{
    // A lone figure gets no team move, whatever its man number, layout or riding flag. (0, 0) can
    // stand for none because no real offset has both parts zero: man 0 of three has x 0 but y
    // 27.5.
    const struct {
        int32_t count, man;
        bool threeMen, riding;
        float x, y;  // the first move after the push; (0, 0) none
    } cases[] = {
        {1, 0, true, false, 0, 0},       {1, 2, true, true, 0, 0},        {1, 1, false, false, 0, 0},
        {3, 0, true, false, 0, 27.5f},   {3, 1, true, false, -57, -27.5f}, {3, 2, true, false, 57, -8.5f},
        {3, 0, true, true, 0, 27.5f},    {3, 1, true, true, -30, -27.5f},  {3, 2, true, true, 30, -8.5f},
        {2, 0, false, false, -42, -7},   {2, 1, false, false, 42, 7},      {2, 0, false, true, -30, -7},
        {2, 1, false, true, 30, 7},
    };
    for (const auto& c : cases) {
        for (int32_t level : {0, 3, 6}) {
            SCOPED_TRACE(testing::Message() << "count " << c.count << " man " << c.man << " three " << c.threeMen
                                            << " riding " << c.riding << " level " << level);
            FigureRun run;
            run.unit.figures = c.count;
            run.unit.threeMen = c.threeMen;
            run.unit.rides = c.riding;
            // A height of 4 appears in no team offset, so the move to the height can be told from
            // the move within the team.
            run.unit.pose[PoseIndex(18, c.man)] = 4.0f;
            run.Draw(level, c.man, false);
            // Guards the reads of events 1 and 2 below; a shorter trace would be read past its
            // end.
            ASSERT_GE(run.log.events.size(), 3u);
            const TraceCall& first = run.log.events[1].call;  // after the push
            ASSERT_EQ(first.op, TraceOp::kTranslate);
            if (c.x == 0 && c.y == 0) {
                EXPECT_EQ(first.values[2], 4.0f);  // straight to the height
            } else {
                // The team move must come before the height: event 1 holds x and y, event 2 the
                // 4.0.
                EXPECT_EQ(first.values[0], c.x);
                EXPECT_EQ(first.values[1], c.y);
                EXPECT_EQ(run.log.events[2].call.values[2], 4.0f);
            }
        }
    }
}

TEST(Figures, CarriedWeaponsByKindAndNationality)
{
    struct Case {
        int32_t kind, nationality, smallArms;
        uint8_t side;
        int32_t picture;  // the first weapon picture bound; -1 none
    };
    // Nationality picks the picture within a kind: for kind 0 it is 8 for nationality 0, 5 for 1
    // and 5, and 7 for 2 and 4. Kind 3 of nationality 1 also looks at the small arms, 25 giving 13
    // and 3 giving 12. Kinds from 5 up, and a negative one, bind no weapon picture.
    const Case cases[] = {
        {0, 0, 0, 1, 8}, {0, 1, 0, 0, 5}, {0, 5, 0, 0, 5}, {0, 2, 0, 0, 7}, {0, 4, 0, 0, 7},
        {1, 3, 0, 0, 3}, {2, 0, 0, 1, 4}, {2, 2, 0, 0, 11}, {2, 1, 0, 0, 9},
        {3, 0, 0, 1, 0}, {3, 1, 25, 0, 13}, {3, 1, 3, 0, 12},
        {4, 2, 0, 0, 2}, {5, 0, 0, 1, -1}, {6, 1, 0, 0, -1}, {7, 0, 0, 1, -1}, {8, 0, 0, 1, -1},
        {9, 0, 0, 1, -1}, {10, 0, 0, 1, -1}, {11, 0, 0, 1, -1}, {12, 0, 0, 1, -1}, {-3, 0, 0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " nationality " << c.nationality);
        FigureRun run;
        run.unit.kinds[0] = c.kind;
        run.unit.nationality = c.nationality;
        run.unit.firstSmallArms = c.smallArms;
        run.unit.side = c.side;
        run.Draw(0, 0, false);
        int32_t first = -1;
        for (const Event& e : run.log.events) {
            // The first < 0 condition freezes the earliest match, so further pictures bound for
            // the same weapon do not replace it.
            for (int n = 0; n < 22 && first < 0 && e.call.op == TraceOp::kTexture; ++n) {
                if (e.call.picture == &run.scene.weapons[n])
                    first = n;
            }
        }
        EXPECT_EQ(first, c.picture);
        EXPECT_EQ(&run.f.renderer->CurrentMatrix(), run.depth);
    }
    // The launcher's and the heavy gun's scales; the Commonwealth squad
    // weapon's magazine standing out 12 units on the -X side.
    const struct {
        int32_t kind, nationality, smallArms;
        float scale[3];  // {0, 0, 0}: no scale
        bool magazine;
    } shapes[] = {
        {5, 0, 0, {1.467f, 1.467f, 1.19f}, false}, {5, 2, 0, {1.1f, 1.1f, 0.72f}, false}, {5, 4, 0, {1.1f, 1.1f, 0.72f}, false},
        {5, 1, 0, {0, 0, 0}, false},               {5, 5, 0, {0, 0, 0}, false},           {3, 1, 25, {1.4f, 0.32f, 1.4f}, false},
        {3, 1, 3, {0, 0, 0}, false},               {3, 0, 25, {0, 0, 0}, false},          {2, 3, 0, {0, 0, 0}, true},
        {2, 1, 0, {0, 0, 0}, false},               {2, 0, 0, {0, 0, 0}, false},
    };
    for (const auto& c : shapes) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " nationality " << c.nationality << " small arms " << c.smallArms);
        FigureRun run;
        run.unit.kinds[0] = c.kind;
        run.unit.nationality = c.nationality;
        run.unit.firstSmallArms = c.smallArms;
        gFigureForce = 4;  // a beret: no helmet scales
        run.Draw(0, 0, false);
        std::vector<std::array<float, 3>> scales;
        bool magazine = false;
        for (const Event& e : run.log.events) {
            if (e.call.op == TraceOp::kScale)
                scales.push_back({e.call.values[0], e.call.values[1], e.call.values[2]});
            if (e.call.op == TraceOp::kQuad && e.call.values[5] == -12.0f)
                magazine = true;
        }
        const bool scaled = c.scale[0] != 0;
        std::vector<std::array<float, 3>> expected;
        if (scaled)
            expected.push_back({c.scale[0], c.scale[1], c.scale[2]});
        // Every scale in the trace is collected, so an empty expected list demands that nothing at
        // all was scaled, and a single entry that nothing else was.
        EXPECT_EQ(scales, expected);
        EXPECT_EQ(magazine, c.magazine);
    }
    // Kind 4's top follows the side the unit fights on.
    for (uint8_t side : {uint8_t{0}, uint8_t{1}}) {
        FigureRun run;
        run.unit.kinds[0] = 4;
        run.unit.nationality = 1;
        run.unit.side = side;
        run.Draw(0, 0, false);
        bool sawTop = false;
        for (const Event& e : run.log.events) {
            if (e.call.op == TraceOp::kTexture && e.call.picture == &run.scene.weapons[side == 1 ? 1 : 14])
                sawTop = true;
        }
        EXPECT_TRUE(sawTop) << int(side);
    }
}

TEST(Figures, NoWeaponForTheSurrenderedCapturedOrOutOfPlay)
{
    // Each pass sets just one of the four conditions, so each must be enough by itself to hide a
    // weapon that kind 0 would otherwise show.
    for (int which = 0; which < 4; ++which) {
        FigureRun run;
        run.unit.kinds[0] = 0;
        run.unit.surrendered = which == 0;
        run.unit.captured = which == 1;
        run.unit.inPlay = which != 2;
        run.unit.riderTemplate = which == 3;  // a template carries only the rider's item
        run.Draw(0, 0, false);
        EXPECT_FALSE(run.BoundWeapon()) << which;
        // Leaving the weapon out must not leave a push behind, or the legs and everything drawn
        // later would be misplaced.
        EXPECT_EQ(&run.f.renderer->CurrentMatrix(), run.depth) << which;
        EXPECT_GE(run.Binds(4), 1) << which;  // the legs still follow
    }
}

TEST(Figures, BackTanksForEveryManOfAFlamethrowerUnitFromSpotLevel3)
{
    // Spot level 2 must show no tanks, 3 and 4 must. The carried kind and the man's number vary
    // only to prove that they play no part.
    for (int32_t spot : {2, 3, 4}) {
        for (int32_t kind : {0, 6}) {
            for (int32_t man : {0, 2}) {
                FigureRun run;
                run.unit.weaponClass = kFlamethrowerClass;
                run.unit.spotLevel = spot;
                run.unit.kinds[man] = kind;
                run.Draw(1, man, false);
                // This colour stands for the tanks in the trace.
                EXPECT_EQ(run.HasColour(0.1f, 0.21f, 0.16f), spot >= 3) << spot << " " << kind << " " << man;
            }
        }
    }
    // Only the four top levels carry them, and only a flamethrower unit.
    for (int32_t level = 0; level < kFigureLevels; ++level) {
        // spotLevel is left at the FakeUnit default, which has to be 3 or more for the tanks to
        // appear here at all.
        FigureRun run;
        run.unit.weaponClass = kFlamethrowerClass;
        run.Draw(level, 0, true);
        EXPECT_EQ(run.HasColour(0.1f, 0.21f, 0.16f), level <= 3) << level;
        FigureRun none;
        none.unit.weaponClass = kFlamethrowerClass;
        // The class alone is not enough: without a weapon the tanks are gone at every level.
        none.unit.hasWeapon = false;
        none.Draw(level, 0, true);
        EXPECT_FALSE(none.HasColour(0.1f, 0.21f, 0.16f)) << level;
    }
}

TEST(Figures, RiderPosesShowWhatTheirCodeLeaves)
{
    // A rider template: code 0 raises the arms with the rider's item and no
    // legs; code 2 shows torso and head only; code 1 everything but a weapon.
    const struct {
        int32_t code;
        bool arms, legs, item;
    } cases[] = {{0, true, false, true}, {12, true, false, true}, {2, false, false, false}, {1, true, true, false}};
    // Code 2 sets gFigureNoArms but leaves gFigureNoLegs at 0; the legs still vanish because
    // DrawFigure drops them with the arms.
    for (const auto& c : cases) {
        FigureRun run;
        run.unit.riderTemplate = true;
        gFigureForce = 6;
        // Writes both the unit's pose and the global flags that DrawFigure reads next, so it has
        // to come before Draw; the destructor clears the flags again for the next code.
        SetRiderPose(run.unit, c.code, 0.0f);
        run.Draw(0, 0, false);
        EXPECT_EQ(run.Binds(6) >= 1, c.arms) << c.code;
        EXPECT_EQ(run.Binds(4) >= 1, c.legs) << c.code;
        // The rider's item is recognised by its colour, since it must show without any weapon
        // picture being bound.
        EXPECT_EQ(run.HasColour(0.0f, 0.05f, 0.05f), c.item) << c.code;
        EXPECT_FALSE(run.BoundWeapon()) << c.code;
        EXPECT_EQ(&run.f.renderer->CurrentMatrix(), run.depth) << c.code;
    }
}
