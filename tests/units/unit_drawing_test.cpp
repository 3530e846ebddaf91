// What the view draws of units besides their models' own faces: recoil and
// blast sizes, bases, vehicle bodies chosen by size, crew turns, shadows,
// status labels and hit reports, and the pictures infantry loads.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/game_options.h"
#include "game/string_table.h"
#include "map/battle_map.h"
#include "models/figure_state.h"
#include "models/figure_unit.h"
#include "models/model_state.h"
#include "models/puff_model.h"
#include "render/renderer.h"
#include "render/renderer_trace.h"
#include "render_fixture.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_drawing.h"
#include "units/vehicle/vehicle.h"
#include "units/vehicle/vehicle_drawing.h"

namespace {

// The game's texts are Latin-1; the expectations are written in UTF-8.
std::vector<std::string> Latin1(const std::vector<std::string>& lines)
{
    // Walks the bytes and turns each two-byte UTF-8 character that starts with 0xC3 into one
    // Latin-1 byte. Characters with other lead bytes are not converted, so expected texts must
    // keep to ASCII and the letters from U+00C0 to U+00FF.
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            // The second byte runs from 0x80 to 0xBF and stands for a letter 0x40 higher: é is C3
            // A9 and becomes E9. The length check keeps a lone 0xC3 at the end from reading past
            // the string.
            if (c == 0xC3 && i + 1 < line.size())
                text += static_cast<char>(static_cast<unsigned char>(line[++i]) + 0x40);
            else
                text += line[i];
        }
        out.push_back(text);
    }
    return out;
}

// Two lines of one label are drawn as a pair, recorded as "first + second".
std::vector<std::string> OnePair(const std::vector<std::string>& lines)
{
    // Only exactly two lines are joined; none or one is compared as it stands, so an empty
    // expectation still means no label at all.
    if (lines.size() != 2)
        return lines;
    return {lines[0] + " + " + lines[1]};
}

TEST(GunRecoilTest, TheFactorFollowsTheTimerAndStaysWithinZeroAndOne)
{
    struct Case {
        float timer, factor;
    };
    // The factor climbs from 0 at 1.25 to 1 at 2.25 and drops back to 0 by 2.5, four times as
    // fast: 1.75 is halfway up and 2.375 halfway down.
    const Case cases[] = {
        {0.0f, 0.0f},  {1.25f, 0.0f}, {1.75f, 0.5f}, {2.25f, 1.0f}, {2.375f, 0.5f}, {2.5f, 0.0f},
        // A flamethrower's timer runs to 4.5: the barrel stays home.
        {3.0f, 0.0f},  {4.5f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GunRecoilFactor(c.timer), c.factor, 1e-5f) << "timer " << c.timer;
}

TEST(MuzzleBlastTest, TheShellWeightScalesTheBlastUpToItsCeiling)
{
    // 80 and 60 give the same factor, so the ceiling is already reached at 60; 10 lies below it.
    EXPECT_NEAR(MuzzleBlastShellFactor(80.0f), 1.456f, 1e-6f);
    EXPECT_NEAR(MuzzleBlastShellFactor(60.0f), 1.456f, 1e-4f);
    EXPECT_NEAR(MuzzleBlastShellFactor(10.0f), 0.696f, 1e-5f);
}

TEST(BaseColourTest, ZonesAndNationalitiesHaveTheirColoursAndUnknownCodesAreGrey)
{
    const BaseColour grey{0.47f, 0.47f, 0.47f};
    EXPECT_EQ(SetupZoneBaseColour(1), (BaseColour{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(SetupZoneBaseColour(6), (BaseColour{1.0f, 0.99f, 0.08f}));
    EXPECT_EQ(SetupZoneBaseColour(7), (BaseColour{1.0f, 0.45f, 0.0f}));
    // 0 and 8 are the codes next to the zones 1 to 7, while 99 and -1 lie further out or below
    // zero; each gets the same grey.
    for (int32_t zone : {0, 8, 99, -1})
        EXPECT_EQ(SetupZoneBaseColour(zone), grey) << zone;
    EXPECT_EQ(NationalityBaseColour(1), (BaseColour{0.31f, 0.8f, 0.14f}));
    EXPECT_EQ(NationalityBaseColour(0), NationalityBaseColour(17));
    // The half size is held between 1.5 and 8.0: a negative input gives the floor, and 40 gives no
    // more than 7 does.
    EXPECT_EQ(BaseHalfSize(-3), 1.5f);
    EXPECT_EQ(BaseHalfSize(7), 8.0f);
    EXPECT_EQ(BaseHalfSize(40), 8.0f);
}

TEST(VehicleDrawingRulesTest, LookAlikeKindsChooseTheirLowDetailBody)
{
    for (int32_t kind : {0, 5, 7, 18, 30, 34})
        EXPECT_EQ(LowDetailBodyForKind(kind), LowDetailBody::kTracked) << kind;
    for (int32_t kind : {6, 8, 9, 17, 20, 33, 36})
        EXPECT_EQ(LowDetailBodyForKind(kind), LowDetailBody::kTransport) << kind;
    for (int32_t kind : {10, 21, 22, 35, 37, 39, 40, 255, -1})
        EXPECT_EQ(LowDetailBodyForKind(kind), LowDetailBody::kNone) << kind;
    EXPECT_EQ(LowDetailBarrelFactor(0), 0.4f);
    EXPECT_EQ(LowDetailBarrelFactor(2), 1.5f);
    EXPECT_EQ(LowDetailBarrelFactor(7), 0.9f);
}

TEST(VehicleDrawingRulesTest, ACrewFigureHoldsEachSideForFortyPercentAndTurnsInTen)
{
    struct Case {
        int32_t phase;
        float turn;
    };
    // One cycle is 10000 steps: -35 degrees up to 4000, a swing to +35 by 5000, held up to 9000,
    // then back. At 9999 the swing back is 999 of 1000 steps done, so the turn is 35 - 70 * 0.999
    // = -34.93.
    const Case cases[] = {{0, -35.0f},  {3999, -35.0f}, {4500, 0.0f},  {5000, 35.0f},
                          {8999, 35.0f}, {9500, 0.0f},  {9999, -34.93f}};
    for (const Case& c : cases)
        EXPECT_NEAR(CrewFigureTurn(c.phase), c.turn, 1e-3f) << c.phase;
}

// The puff is a closed ball: every face drawn, the culling state given back.
TEST(PuffModelTest, ABallOfTwoHundredAndFortyFacesWithinItsRadius)
{
    // Sums up the puff's flat fans: their triangles, the largest coordinate and how many were
    // drawn while culling was on.
    struct Faces : RendererTrace {
        int32_t triangles = 0;
        float farthest = 0.0f;
        int32_t drawsWithCulling = 0;
        // Starts true because the test switches culling on before it attaches the trace, so that
        // call is not recorded here.
        bool culling = true;
        void Record(const TraceCall& call) override
        {
            if (call.op == TraceOp::kBackFace)
                culling = call.flag;
            if (call.op != TraceOp::kFlatFan)
                return;
            triangles += call.n;
            drawsWithCulling += culling ? 1 : 0;
            // A fan of n triangles has n + 2 points of three floats, so 8 triangles mean 30
            // values. The result is the largest single coordinate and not a distance from the
            // centre.
            for (int32_t i = 0; i < 3 * (call.n + 2); ++i)
                farthest = std::fmax(farthest, std::fabs(call.positions[i]));
        }
    } faces;
    RenderFixture render;
    // The model is drawn through the global renderer pointer, which must not outlive this local
    // fixture; it is cleared again at the end.
    gRenderer = render.renderer.get();
    render.renderer->SetBackFaceCulling(true);
    render.renderer->SetTrace(&faces);
    BuildPuffModel(true);
    render.renderer->SetTrace(nullptr);
    EXPECT_EQ(faces.triangles, kPuffTriangles);
    EXPECT_LE(faces.farthest, kPuffRadius + 1e-6f);
    EXPECT_EQ(faces.drawsWithCulling, 0);
    EXPECT_TRUE(render.renderer->BackFaceCulling());
    gRenderer = nullptr;
}

// Records every renderer call that draws, with its first position.
class DrawLog : public RendererTrace {
public:
    void Record(const TraceCall& call) override
    {
        ops.push_back(call.op);
        // Fans and strips carry their triangle count in n; a single triangle adds 1 and a quad 2.
        if (call.op == TraceOp::kFan || call.op == TraceOp::kStrip || call.op == TraceOp::kFlatFan ||
            call.op == TraceOp::kFlatStrip)
            triangles += call.n;
        else if (call.op == TraceOp::kArrayTriangle || call.op == TraceOp::kTriangle || call.op == TraceOp::kFlatTriangle)
            triangles += 1;
        else if (call.op == TraceOp::kArrayQuad || call.op == TraceOp::kQuad || call.op == TraceOp::kFlatQuad)
            triangles += 2;
        // The last flat quad or fan wins; its third value is the height of its first point, which
        // for a fan is the centre.
        if (call.op == TraceOp::kFlatQuad)
            quadZ = call.values[2];
        if (call.op == TraceOp::kFlatFan) {
            fanTriangles = call.n;
            fanCentreZ = call.positions[2];
        }
    }
    int32_t Count(TraceOp op) const
    {
        int32_t n = 0;
        for (TraceOp o : ops)
            n += o == op ? 1 : 0;
        return n;
    }
    std::vector<TraceOp> ops;
    float quadZ = 0.0f, fanCentreZ = 0.0f;
    int32_t fanTriangles = 0, triangles = 0;
};

// Replaces the view's answers with fixed ones: tests choose the camera height step, detail is 0
// everywhere, and texture loads only note the picture number and hand back null.
class ViewHooks : public RecordingViewHooks {
public:
    int32_t CameraHeightStep() override { return step; }
    float DetailFactorAt(float, float) override { return 0.0f; }
    MapTexture LoadTexture(int32_t picture) override
    {
        loaded.insert(picture);
        return nullptr;
    }
    int32_t step = 1;
    std::set<int32_t> loaded;
};

// Lets a test choose the third-man option, the fog and the light; options other than those two
// read as 1.
class DrawServices : public FakeUnitServices {
public:
    int32_t Option(int32_t which) override
    {
        return which == kOptionThirdMan ? threeMen : which == kOptionUncertainty ? fog : 1;
    }
    int32_t LightCondition() override { return light; }
    int32_t light = 0, fog = 0, threeMen = 1;
};

// Draws units against a recording renderer and the services in draw instead of the fixture's own.
// After each UseMap the new map has to be copied from services into draw.map, or drawing would go
// on with the old one.
class UnitDrawingTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        InstallStringTable();
        draw.map = services.map;
        draw.localSide = 0;  // the German player
        draw.battle = true;
        SetUnitServices(&draw);
        gRenderer = render.renderer.get();
        render.renderer->SetTrace(&log);
    }
    void TearDown() override
    {
        // log is the last member and is destroyed before render, so the renderer must let go of it
        // here. The base TearDown then finds its own services back in place.
        render.renderer->SetTrace(nullptr);
        gRenderer = nullptr;
        SetUnitServices(&services);
        UnitFixture::TearDown();
    }
    // Only the side is overwritten after the setup, so an Allied tank still has the German type
    // and force; tests can compare own and enemy without a change of model.
    Vehicle* Tank(SideByte sideByte = SideByte::kGerman)
    {
        auto* v = Keep(new Vehicle);
        v->InitFromType(kPanzerIvH, kForceGermanArmy, 2, 40.0f, 40.0f, 90.0f);
        v->side = sideByte;
        v->spotLevel = kSpotIdentified;
        return v;
    }
    void UseFlatMap()
    {
        // Every cell has the same level, so slopes cannot affect the result.
        PaintBuilder b(16, 16);
        b.AllLevels(2);
        UseMap(b);
        draw.map = services.map;
    }

    DrawServices draw;
    ViewHooks hooks;
    RenderFixture render;
    DrawLog log;
};

TEST_F(UnitDrawingTest, AShadowNeedsARectangleDaylightAndAVehicleAboveGround)
{
    UseFlatMap();
    Vehicle* tank = Tank();
    const float rect[4] = {-0.06f, -0.1f, 0.06f, 0.1f};
    struct Case {
        const char* name;
        bool rect;
        int32_t light;
        bool dugIn;
        float height;
        bool drawn;
    };
    // Each later case changes one condition of the first, the only one that gives a shadow, so a
    // failure names the condition.
    const Case cases[] = {
        {"stored rectangle, day", true, 0, false, 0.0f, true},
        {"no rectangle", false, 0, false, 0.0f, false},
        {"night", true, 2, false, 0.0f, false},
        {"dug in", true, 0, true, 0.0f, false},
        {"below the ground", true, 0, false, -0.5f, false},
    };
    for (const Case& c : cases) {
        log.ops.clear();
        // Refilled for each case, because the no-rectangle case overwrites the first entry with
        // the marker for none.
        for (int32_t i = 0; i < 4; ++i)
            gModelShadowRect[i] = rect[i];
        if (!c.rect)
            gModelShadowRect[0] = kNoShadowRect;
        draw.light = c.light;
        tank->dugIn = c.dugIn;
        tank->heightAboveGround = c.height;
        tank->DrawGroundShadow(28.867f, true);
        EXPECT_EQ(log.Count(TraceOp::kFlatQuad) + log.Count(TraceOp::kFlatFan), c.drawn ? 1 : 0) << c.name;
    }
}

TEST_F(UnitDrawingTest, OnLevelGroundTheShadowIsOneQuadLiftedByTheCameraStep)
{
    UseFlatMap();
    Vehicle* tank = Tank();
    const float rect[4] = {-0.06f, -0.1f, 0.06f, 0.1f};
    for (int32_t i = 0; i < 4; ++i)
        gModelShadowRect[i] = rect[i];
    hooks.step = 3;
    tank->DrawGroundShadow(28.867f, true);
    ASSERT_EQ(log.Count(TraceOp::kFlatQuad), 1);
    // At step 3 the quad is expected 5 * 0.02 = 0.1 above the ground under the tank.
    EXPECT_NEAR(log.quadZ, services.map->GroundHeightAt(40.0f, 40.0f) + 5 * 0.02f, 1e-4f);
}

TEST_F(UnitDrawingTest, OnUnevenGroundTheShadowIsAFanRaisedAboveTheVehicle)
{
    PaintBuilder b(16, 16);
    b.AllLevels(2);
    // Levels run from 1 in the west column to 16 in the east, the same in every row.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            b.Level(x, y, 1 + x);
    UseMap(b);
    draw.map = services.map;
    Vehicle* tank = Tank();
    tank->SetPosition(41.0f, 40.0f);
    const float rect[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    for (int32_t i = 0; i < 4; ++i)
        gModelShadowRect[i] = rect[i];
    hooks.step = 0;
    // Guards the setup: 14 units to either side of the tank at x = 41 the ground must really
    // differ, or a flat quad would be right and the fan check would prove nothing.
    ASSERT_GT(std::fabs(services.map->GroundHeightAt(55.0f, 40.0f) - services.map->GroundHeightAt(27.0f, 40.0f)),
              0.01f);
    tank->DrawGroundShadow(28.867f, true);
    ASSERT_EQ(log.Count(TraceOp::kFlatFan), 1);
    EXPECT_EQ(log.fanTriangles, 8);
    // At camera step 0 the lift is 3.5 * 2 * 0.045 = 0.315, counted from the tank's own elevation
    // and not from the ground.
    EXPECT_NEAR(log.fanCentreZ, tank->Elevation() + 3.5f * 2 * 0.045f, 1e-4f);
}

TEST_F(UnitDrawingTest, StatusLabelsShowTheOwnSidesTroublesAndEitherSidesLosses)
{
    struct Case {
        const char* name;
        SideByte side;
        bool inPlay, knockedOut, immobilised, bogged, gunDestroyed;
        int16_t armourPiercing, smoke;
        std::vector<std::string> labels;
    };
    // The local player is German: the Allied rows show that an enemy's loss is labelled but its
    // troubles are not. Immobilised comes before bogged when both are set, and 6 smoke rounds
    // alone still count as out of ammunition.
    const Case cases[] = {
        {"knocked out", SideByte::kAllied, false, true, false, false, false, 20, 0, {"Eliminé [0]"}},
        {"abandoned", SideByte::kGerman, false, false, false, false, false, 20, 0, {"Abandonné [0]"}},
        {"enemy in play", SideByte::kAllied, true, false, true, false, false, 0, 0, {}},
        {"immobilised", SideByte::kGerman, true, false, true, true, false, 80, 0, {"Immobilisé [1]"}},
        {"bogged, gun gone", SideByte::kGerman, true, false, false, true, true, 80, 0,
         {"Embourbé [1]", "Canon Détruit [0]"}},
        {"low: in the first line's place", SideByte::kGerman, true, false, false, false, false, 2, 0,
         {"Munitions basses [0]"}},
        {"only smoke left", SideByte::kGerman, true, false, false, false, false, 0, 6,
         {"A cours de munitions [0]"}},
        {"well supplied", SideByte::kGerman, true, false, false, false, false, 80, 0, {}},
    };
    for (const Case& c : cases) {
        Vehicle* tank = Tank(c.side);
        tank->inPlay = c.inPlay;
        tank->knockedOut = c.knockedOut;
        tank->immobilised = c.immobilised;
        tank->bogged = c.bogged;
        tank->gunDestroyed = c.gunDestroyed;
        // The setup may have filled the counts; they are emptied so that the low and empty cases
        // depend on entries 1 and 4 alone.
        for (int16_t& count : tank->ammunition)
            count = 0;
        tank->ammunition[1] = c.armourPiercing;
        tank->ammunition[4] = c.smoke;
        hooks.labels.clear();
        tank->DrawStatusLabels();
        EXPECT_EQ(hooks.labels, OnePair(Latin1(c.labels))) << c.name;
    }
}

TEST_F(UnitDrawingTest, HitReportsSayWhereAndWhatAsTheFogAllows)
{
    struct Case {
        const char* name;
        SideByte side;
        int32_t fog;
        int32_t location, facing, crewLost;
        std::vector<int32_t> outcomes;
        bool inPlay;
        std::vector<std::string> labels;
    };
    // Full fog hides an enemy's crew losses and leaves the place of the hit; being knocked out is
    // still told. The own side at the same fog shows its losses. A roof hit ignores the facing, so
    // kFacingRear does not appear in its text.
    const Case cases[] = {
        {"own, penetrated", SideByte::kGerman, 2, kHitUpperHull, kFacingFront, 2, {kOutcomePenetrated}, true,
         {"Front de caisse supérieure pénétré(es) [3]", "2 pertes [3]"}},
        {"weak point, one lost", SideByte::kGerman, 0, kHitTurret, kFacingSide, 1,
         {kOutcomePenetrated, kOutcomeWeakPoint}, true,
         {"Flanc de tourelle pénétré(es) en point faible [3]", "1 perte [3]"}},
        {"roof, no facing", SideByte::kGerman, 0, kHitRoofFirst, kFacingRear, 0, {}, true,
         {"Toit touché(es) [3]", "Aucun dommage sérieux [3]"}},
        {"tracks, immobilised", SideByte::kGerman, 0, kHitRunningGear, kFacingSide, 0, {kOutcomeImmobilised}, true,
         {"Chenilles touché(es) [3]", "Immobilisé [3]"}},
        {"enemy under full fog", SideByte::kAllied, 2, kHitLowerHull, kFacingRear, 3, {kOutcomePenetrated}, true,
         {"Arrière de caisse inférieure pénétré(es) [3]"}},
        {"enemy knocked out, full fog", SideByte::kAllied, 2, kHitLowerHull, kFacingRear, 3, {kOutcomePenetrated},
         false, {"Arrière de caisse inférieure pénétré(es) [3]", "Hors de combat [3]"}},
        {"ricochet and spalling", SideByte::kGerman, 0, kHitUpperHull, kFacingFront, 1,
         {kOutcomeRicochet, kOutcomeSpalling}, true,
         {"Front de caisse supérieure touché(es) [3]",
          "Ricochet, Projections métalliques internes - Equipage touché [3]"}},
        {"both troubles", SideByte::kGerman, 1, kHitTurret, kFacingFront, 0,
         {kOutcomeImmobilised, kOutcomeGunDisabled}, true,
         {"Front de tourelle touché(es) [3]", "Immobilisé, Canon endommagé [3]"}},
    };
    // 100 ticks after the hits at 400, well inside the 161 ticks a report is shown.
    draw.replayClock = 500;
    for (const Case& c : cases) {
        Vehicle* tank = Tank(c.side);
        tank->inPlay = c.inPlay;
        draw.fog = c.fog;
        HitReport& h = tank->hitReport;
        h.tick = 400;
        h.location = c.location;
        h.facing = c.facing;
        h.crewLost = c.crewLost;
        // The outcomes are separate flags, so several may be set; a new tank for each case keeps
        // them from carrying over.
        for (int32_t o : c.outcomes)
            h.outcome[o] = 1;
        hooks.labels.clear();
        tank->DrawHitReport();
        EXPECT_EQ(hooks.labels, OnePair(Latin1(c.labels))) << c.name;
    }
}

TEST_F(UnitDrawingTest, AHitReportShowsForOneHundredAndSixtyOneTicksWhileSeen)
{
    Vehicle* tank = Tank(SideByte::kAllied);
    tank->hitReport.tick = 100;
    tank->hitReport.location = kHitTurret;
    struct Case {
        int32_t clock, spotLevel;
        bool shown;
    };
    // A hit at 100 shows from 100 to 260 inclusive, which makes 161 ticks. The last case lies
    // within that span, but the enemy is spotted only at level 1.
    const Case cases[] = {{99, 4, false}, {100, 4, true}, {260, 4, true}, {261, 4, false}, {150, 1, false}};
    for (const Case& c : cases) {
        draw.replayClock = c.clock;
        tank->spotLevel = c.spotLevel;
        hooks.labels.clear();
        tank->DrawHitReport();
        EXPECT_EQ(!hooks.labels.empty(), c.shown) << c.clock << " " << c.spotLevel;
    }
    // -1 means no hit. By the window alone it would show at clock 100, since -1 + 160 is 159, so
    // it must be ruled out separately.
    tank->hitReport.tick = -1;
    draw.replayClock = 100;
    tank->spotLevel = kSpotIdentified;
    hooks.labels.clear();
    tank->DrawHitReport();
    EXPECT_TRUE(hooks.labels.empty());
}

TEST_F(UnitDrawingTest, ASmallTankIsItsLowDetailBodyWithoutCrewAndACasemateNever)
{
    UseFlatMap();
    Vehicle* tank = Tank();
    tank->Draw(true, 2.4f);
    // 48 triangles mark the low-detail body; the full model has more.
    EXPECT_EQ(log.triangles, 48) << "the tracked body";
    EXPECT_EQ(gModelShadowRect[0], kNoShadowRect);
    // The log keeps adding up, so the count starts again before each Draw to be measured.
    log.triangles = 0;
    tank->Draw(true, 2.5f);
    EXPECT_NE(gModelShadowRect[0], kNoShadowRect) << "the full model stores its shadow";
    EXPECT_GT(log.triangles, 48);

    Vehicle* casemate = Keep(new Vehicle);
    casemate->InitFromType(kCasemate88, kForceGermanArmy, 2, 40.0f, 40.0f, 0.0f);
    casemate->spotLevel = kSpotIdentified;
    log.triangles = 0;
    casemate->Draw(true, 0.5f);
    // A casemate is its own full model however small, never the tracked body.
    EXPECT_GT(log.triangles, 0);
    EXPECT_NE(log.triangles, 48);
}

TEST_F(UnitDrawingTest, TheSetsAndTurretFollowTheViewersSpotLevel)
{
    Vehicle* tank = Tank(SideByte::kAllied);
    tank->turretBearing = 40.0f;
    tank->gunElevation = 5.0f;
    struct Case {
        int32_t level;
        float bearing, elevation;
    };
    // At level 1 the viewer gets a turret straight ahead and a level gun, although the tank holds
    // 40 and 5 degrees; at levels 2 and 4 its true angles are drawn.
    for (const Case& c : {Case{1, 0.0f, 0.0f}, Case{2, 40.0f, 5.0f}, Case{4, 40.0f, 5.0f}}) {
        tank->spotLevel = c.level;
        tank->Draw(true, 1.0f);
        EXPECT_EQ(gModelTurretBearing, c.bearing) << c.level;
        EXPECT_EQ(gModelGunElevation, c.elevation) << c.level;
    }
}

TEST_F(UnitDrawingTest, ARiderAHundredMetresOffIsPlacedWithTwiceItsBase)
{
    Vehicle* carrier = Keep(new Vehicle);
    carrier->InitFromType(kSdKfz251, kForceGermanArmy, 2, 40.0f, 40.0f, 0.0f);
    carrier->spotLevel = kSpotIdentified;
    auto* squad = Keep(new Infantry);
    squad->InitFromType(kGermanSquad, kForceGermanArmy, 2, 40.0f, 40.0f, 0.0f);
    squad->carrier = carrier;
    carrier->passenger = squad;
    const VehicleModelInfo* model = FindVehicleModelInfo(carrier->EffectiveVehicleType(2).modelId);
    ASSERT_NE(model, nullptr);
    std::vector<float> moves;
    struct Moves : RendererTrace {
        std::vector<float>* out;
        void Record(const TraceCall& call) override
        {
            if (call.op == TraceOp::kTranslate)
                out->insert(out->end(), call.values, call.values + 3);
        }
    } trace;
    trace.out = &moves;
    render.renderer->SetTrace(&trace);
    float size = 1.0f;
    // size goes in as 1 and comes back as 0.9 * 0.0129901, about 0.0117. The 2.0f in the expected
    // moves is the doubled base at a distance of 100.
    squad->ScaleForDrawing(size, 100.0f, 1.0f, 1.0f);
    // Three floats are a single translation; more would mean that the rider was moved twice.
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_NEAR(moves[0], 0.0f, 1e-6f);  // the only rider sits in the middle
    EXPECT_NEAR(moves[1], -2.08f * 2.0f * model->riderPlaceY, 1e-5f);
    EXPECT_NEAR(moves[2], 1.76f * 2.0f * model->riderPlaceZ, 1e-5f);
    EXPECT_NEAR(size, 0.9f * 0.0129901f, 1e-7f);
    render.renderer->SetTrace(&log);
}

TEST_F(UnitDrawingTest, UniformsComeFromTheForceAndTurnLateFromDecember1944)
{
    // Loads a new team's pictures at the given date and returns those from 5000 to 5099, where the
    // uniforms lie; the set drops repeated loads.
    auto uniforms = [&](int32_t type, int32_t force, int32_t date) {
        draw.date = date;
        hooks.loaded.clear();
        auto* unit = Keep(new Infantry);
        unit->InitFromType(type, force, 2, 40.0f, 40.0f, 0.0f);
        unit->LoadTextures();
        std::set<int32_t> pictures;
        for (int32_t p : hooks.loaded)
            if (p >= 5000 && p < 5100)
                pictures.insert(p);
        return pictures;
    };
    EXPECT_EQ(uniforms(kRifleSquad, kForceUsArmy, 4406), (std::set<int32_t>{5000, 5001, 5002, 5003, 5004}));
    // The late US uniform, for the own set and the generic one alike.
    EXPECT_EQ(uniforms(kRifleSquad, kForceUsArmy, 4412), (std::set<int32_t>{5000, 5041, 5042, 5043, 5044}));
    EXPECT_EQ(uniforms(kGermanSquad, kForceGermanArmy, 4406),
              (std::set<int32_t>{5015, 5016, 5017, 5018, 5019}));
}

TEST_F(UnitDrawingTest, AnUnidentifiedSquadIsOneFigureInItsNationsGenericUniform)
{
    UseFlatMap();
    auto* squad = Keep(new Infantry);
    // An airborne squad is used because its force differs from the generic US Army one, so the two
    // uniforms can be told apart.
    squad->InitFromType(kRifleSquad, kUsAirborne, 2, 40.0f, 40.0f, 0.0f);
    squad->side = SideByte::kAllied;
    squad->spotLevel = kSpotSeen;
    int32_t pushes = 0;
    struct Pushes : RendererTrace {
        int32_t* n;
        // Matrix pushes measure the number of figures: drawing one man takes a fixed number, so
        // three men take three times as many.
        void Record(const TraceCall& call) override { *n += call.op == TraceOp::kPush ? 1 : 0; }
    } trace;
    trace.n = &pushes;
    render.renderer->SetTrace(&trace);
    squad->Draw(true, 0.02f);
    EXPECT_EQ(gFigureTextureSet, 1);
    EXPECT_EQ(gFigureForce, kForceUsArmy);
    const int32_t oneFigure = pushes;
    squad->spotLevel = kSpotIdentified;
    pushes = 0;
    squad->Draw(true, 0.02f);
    EXPECT_EQ(gFigureTextureSet, 0);
    EXPECT_EQ(gFigureForce, kUsAirborne);
    EXPECT_EQ(pushes, 3 * oneFigure) << "a full squad shows three men";
    draw.threeMen = 0;
    pushes = 0;
    squad->Draw(true, 0.02f);
    EXPECT_EQ(pushes, 2 * oneFigure) << "two with the third man off";
    render.renderer->SetTrace(&log);
}


// The rotations the drawing turns the renderer by, in order.
class Rotations : public RendererTrace {
public:
    // Turns compare exactly, angle included, so expectations must use the very float the unit
    // holds.
    struct Turn {
        char axis;
        float degrees;
        bool operator==(const Turn&) const = default;
    };
    void Record(const TraceCall& call) override
    {
        if (call.op == TraceOp::kRotateX || call.op == TraceOp::kRotateY || call.op == TraceOp::kRotateZ)
            turns.push_back({call.op == TraceOp::kRotateX ? 'X' : call.op == TraceOp::kRotateY ? 'Y' : 'Z',
                             call.values[0]});
    }
    std::vector<Turn> turns;
};

// Lets a failed comparison print turns as axis and angle, such as X7.5, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rotations::Turn& t) { return out << t.axis << t.degrees; }

// Ground rising eastward one level a cell.
class GroundTiltTest : public UnitDrawingTest {
protected:
    void SetUp() override
    {
        UnitDrawingTest::SetUp();
        PaintBuilder b(10, 10);
        for (int32_t x = 0; x < 10; ++x)
            for (int32_t y = 0; y < 10; ++y)
                b.Level(x, y, x);
        UseMap(b);
        draw.map = services.map;
        // One kind of terrain everywhere, so the heights alone make the difference.
        draw.terrainAt = [](float, float) { return kOpen; };
        render.renderer->SetTrace(&turns);
    }
    Vehicle* Make(int32_t type, float heading)
    {
        auto* v = Keep(new Vehicle);
        v->InitFromType(type, kForceGermanArmy, 2, 100.0f, 100.0f, heading);
        return v;
    }
    // Rise over run of the ground through the middle of the map along a
    // bearing, over the 12 units between the hull's probes.
    float GroundSlope(float degrees) const
    {
        // Samples 6 units ahead and behind. Bearing 0 points east, up the slope, so the result is
        // positive there, negative at 180 and zero at 90.
        const double a = degrees * 3.14159265358979323846 / 180.0;
        const auto dx = static_cast<float>(6.0 * std::cos(a));
        const auto dy = static_cast<float>(6.0 * std::sin(a));
        return (services.map->GroundHeightAt(100.0f + dx, 100.0f + dy) -
                services.map->GroundHeightAt(100.0f - dx, 100.0f - dy)) /
               12.0f;
    }
    // The slope of one of the current matrix's model axes in the world.
    static float AxisSlope(const Matrix4& m, int32_t axis)
    {
        // The row of the matrix for an axis is where that model axis points in the world; its rise
        // is divided by its level length.
        return m.m[axis][2] / std::hypot(m.m[axis][0], m.m[axis][1]);
    }
    // The frame the view sets for a unit at its heading, then the unit's
    // own tilt; the turns recorded are the tilt's.
    Matrix4 TiltedFrame(Unit& unit)
    {
        Renderer* r = render.renderer.get();
        r->PushMatrix();
        r->LoadIdentity();
        // The model's nose lies along y while heading 0 points along x, hence the 90 degrees: at
        // heading 0 the turn of -90 brings y onto x.
        r->RotateZ(unit.heading - 90.0f);
        // Drops the turn just made, so that only those of ApplyGroundTilt are left.
        turns.turns.clear();
        unit.ApplyGroundTilt(true);
        const Matrix4 m = r->CurrentMatrix();
        r->PopMatrix();
        return m;
    }

    Rotations turns;
};

TEST_F(GroundTiltTest, AHullOnASlopeIsTurnedToTheGround)
{
    Vehicle* tank = Make(kPanzerIvH, 0.0f);
    using Turn = Rotations::Turn;
    // 0 and 180 run along the slope and need pitch alone, 90 and 270 run across it and need roll
    // alone, 45 and 300 need both.
    for (float heading : {0.0f, 90.0f, 180.0f, 270.0f, 45.0f, 300.0f}) {
        tank->heading = heading;
        tank->ApplyGroundTilt(false);
        const float pitch = tank->pitch, roll = tank->roll;
        EXPECT_NEAR(std::tan(pitch * 0.017453292f), GroundSlope(heading), 1e-5f) << heading;
        // Roll has the opposite sign: a positive turn about y lowers the right side, while the
        // slope towards heading - 90 is positive when that side is higher.
        EXPECT_NEAR(std::tan(roll * 0.017453292f), -GroundSlope(heading - 90.0f), 1e-5f) << heading;
        const Matrix4 m = TiltedFrame(*tank);
        std::vector<Turn> expected;
        // A zero angle is expected to make no renderer call at all, not a turn by 0.
        if (pitch != 0.0f)
            expected.push_back({'X', pitch});
        if (roll != 0.0f)
            expected.push_back({'Y', roll});
        EXPECT_EQ(turns.turns, expected) << heading;
        EXPECT_FALSE(expected.empty()) << heading;
        EXPECT_EQ(tank->drawnPitch, pitch);
        EXPECT_EQ(tank->drawnRoll, roll);
        // Along or across the slope the model's own axes lie on the ground:
        // its nose (y) climbs with it, its right side (x) too.
        if (pitch == 0.0f || roll == 0.0f) {
            EXPECT_NEAR(AxisSlope(m, 1), GroundSlope(heading), 1e-5f) << heading;
            EXPECT_NEAR(AxisSlope(m, 0), GroundSlope(heading - 90.0f), 1e-5f) << heading;
        }
    }
}

TEST_F(GroundTiltTest, TheDrawingsTiltLeavesTheHullsAttitudeAlone)
{
    Vehicle* tank = Make(kPanzerIvH, 0.0f);
    // Marker values: at heading 0 the slope gives no roll, so -3 could not come from the ground.
    tank->pitch = 7.0f;
    tank->roll = -3.0f;
    TiltedFrame(*tank);
    EXPECT_GT(tank->drawnPitch, 1.0f);
    EXPECT_EQ(tank->pitch, 7.0f);
    EXPECT_EQ(tank->roll, -3.0f);
    // Without the flag the renderer is left alone.
    turns.turns.clear();
    tank->ApplyGroundTilt(false);
    EXPECT_TRUE(turns.turns.empty());
    EXPECT_EQ(tank->pitch, tank->drawnPitch);
}

// A lorry left on the field leans over; a wrecked tank and a lorry still in
// the battle do not.
TEST_F(GroundTiltTest, ADerelictSoftVehicleLeansAFurtherThreePointSevenDegrees)
{
    using Turn = Rotations::Turn;
    struct Case {
        const char* name;
        int32_t type;
        bool inPlay;
        float heading;
        bool leans;
    };
    const Case cases[] = {
        {"lorry out of play, across the slope", kOpelBlitz, false, 90.0f, true},
        {"lorry out of play, up the slope", kOpelBlitz, false, 0.0f, true},
        {"lorry in play", kOpelBlitz, true, 0.0f, false},
        {"tank out of play", kPanzerIvH, false, 0.0f, false},
    };
    for (const Case& c : cases) {
        Vehicle* v = Make(c.type, c.heading);
        // Guards the premise: the lorry has no main weapon and the tank has one.
        ASSERT_EQ(v->Type().mainWeapon == kWeaponNone, c.type == kOpelBlitz) << c.name;
        v->inPlay = c.inPlay;
        // Fills pitch and roll first, because the expected turns are built from them and
        // TiltedFrame does not set them.
        v->ApplyGroundTilt(false);
        TiltedFrame(*v);
        std::vector<Turn> expected;
        if (v->pitch != 0.0f)
            expected.push_back({'X', v->pitch});
        if (v->roll != 0.0f)
            expected.push_back({'Y', v->roll});
        // The lean is a turn of its own after the roll and not added to it, so across the slope
        // two turns about y are expected.
        if (c.leans)
            expected.push_back({'Y', 3.7f});
        EXPECT_EQ(turns.turns, expected) << c.name;
    }
}

TEST_F(GroundTiltTest, ARiderLeansWithItsCarrierFacingEitherWay)
{
    Vehicle* carrier = Make(kSdKfz251, 0.0f);
    // A rider is turned by the carrier's pitch, so this has to be set before the riders are drawn.
    carrier->ApplyGroundTilt(false);
    ASSERT_GT(carrier->pitch, 1.0f);
    auto* squad = Keep(new Infantry);
    squad->InitFromType(kGermanSquad, kForceGermanArmy, 2, 100.0f, 100.0f, 0.0f);
    auto* gun = Keep(new Infantry);
    gun->InitFromType(kPak36Team, kForceGermanArmy, 2, 100.0f, 100.0f, 180.0f);
    ASSERT_TRUE(gun->FacesRearWhenCarried());
    ASSERT_FALSE(squad->FacesRearWhenCarried());

    using Turn = Rotations::Turn;
    // On foot nothing turns.
    TiltedFrame(*squad);
    EXPECT_TRUE(turns.turns.empty());

    squad->carrier = carrier;
    gun->carrier = carrier;
    carrier->passenger = squad;
    carrier->towedUnit = gun;
    Matrix4 m = TiltedFrame(*squad);
    EXPECT_EQ(turns.turns, (std::vector<Turn>{{'X', carrier->pitch}}));
    EXPECT_NEAR(AxisSlope(m, 1), GroundSlope(0.0f), 1e-5f);
    // The gun rides backwards: its nose points down the slope.
    m = TiltedFrame(*gun);
    // The gun is turned round into the carrier's direction, pitched with it and turned back;
    // pitching it in its own frame would lift its nose instead.
    EXPECT_EQ(turns.turns, (std::vector<Turn>{{'Z', 180.0f}, {'X', carrier->pitch}, {'Z', 180.0f}}));
    EXPECT_NEAR(AxisSlope(m, 1), GroundSlope(180.0f), 1e-5f);
    EXPECT_NEAR(AxisSlope(m, 0), GroundSlope(90.0f), 1e-5f);
    // Only the drawing tilts a rider.
    turns.turns.clear();
    squad->ApplyGroundTilt(false);
    EXPECT_TRUE(turns.turns.empty());
}

TEST_F(UnitDrawingTest, ARidingTeamAndTheRiderTemplateHaveNoBase)
{
    UseFlatMap();
    Vehicle* carrier = Tank();
    // Returns how many bases the call drew: a base is one flat fan, and the log is emptied first.
    auto base = [&](Infantry& team) {
        log.ops.clear();
        team.DrawBaseMarker(static_cast<float>(kSpotIdentified), 1.0f, team.x, team.y);
        return log.Count(TraceOp::kFlatFan);
    };
    auto* squad = Keep(new Infantry);
    squad->InitFromType(kGermanSquad, kForceGermanArmy, 2, 40.0f, 40.0f, 0.0f);
    EXPECT_EQ(base(*squad), 1) << "on foot";
    squad->carrier = carrier;
    EXPECT_EQ(base(*squad), 0) << "riding";
    squad->carrier = nullptr;
    squad->typeIndex = kRiderTemplateType;
    EXPECT_EQ(base(*squad), 0) << "the rider template";
    // The vehicle keeps its own.
    log.ops.clear();
    carrier->DrawBaseMarker(static_cast<float>(kSpotIdentified), 1.0f, carrier->x, carrier->y);
    EXPECT_EQ(log.Count(TraceOp::kFlatFan), 1);
}

TEST_F(UnitDrawingTest, CrewHeadsTurnOnByTheFrameTimeAndWrapAtTenThousand)
{
    Vehicle* tank = Tank();
    struct Case {
        int32_t turn;
        float rate;
        int32_t elapsed;
        int32_t after;
    };
    const Case cases[] = {
        {0, 1.0f, 40, 40},           // a frame of 40 ms at rate 1
        {100, 0.5f, 33, 116},        // 116.5: the whole part counts
        {9990, 1.75f, 20, 25},       // 10025 comes round to 25
        {0, 1.8f, 20, 35},           // the float rate is a shade under 1.8
        {5000, 1.3f, 0, 5000},       // no time, no turn
        {5000, 1.3f, -50, 5000},     // a clock that went back turns nothing
        {1234, 1.0f, 30000, 1234},   // many cycles at once
    };
    for (const Case& c : cases) {
        for (int32_t i = 0; i < kCrewFigurePlaces; ++i) {
            // Each place starts one step further than the last, so a place that is skipped or
            // takes another's value is noticed.
            tank->crewFigureTurn[i] = c.turn + i;
            tank->crewFigureTurnRate[i] = c.rate;
        }
        tank->AdvanceCrewTurns(c.elapsed);
        for (int32_t i = 0; i < kCrewFigurePlaces; ++i)
            EXPECT_EQ(tank->crewFigureTurn[i], (c.after + i) % 10000) << c.turn << " +" << c.elapsed << " place " << i;
    }
}

}  // namespace
