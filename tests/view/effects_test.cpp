// Shots in flight and impact clouds as the playback draws them, and a turn
// that plays back the same whether or not its effects are drawn.
#include <gtest/gtest.h>

#include <string>

#include "battle/battle.h"
#include "battle/battle_playback.h"
#include "foundation/random.h"
#include "game/game_helpers.h"
#include "render/golden.h"
#include "controller/game_controller.h"
#include "platform/files.h"
#include "render/renderer_trace.h"
#include "scene_test_support.h"
#include "view/scene_effects.h"

namespace scenetest {
namespace {

// Shell models drawn: each is one flat fan for its nose.
struct FanCount : RendererTrace {
    int32_t fans = 0;
    void Record(const TraceCall& call) override
    {
        if (call.op == TraceOp::kFlatFan)
            ++fans;
    }
};

class EffectsTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        PaintBuilder paint(16, 16);
        PaintedBattle(paint);
        fixture = std::make_unique<RenderFixture>(320, 240);
        gRenderer = fixture->renderer.get();
    }
    void TearDown() override
    {
        gRenderer = nullptr;
        SceneFixture::TearDown();
    }
    int32_t ModelsAt(ShotEffect& shot, int32_t tick)
    {
        FanCount trace;
        gRenderer->SetTrace(&trace);
        shot.Draw(tick);
        gRenderer->SetTrace(nullptr);
        return trace.fans;
    }
    static std::unique_ptr<ShotEffect> Shot(int32_t type, int32_t flight, float distance)
    {
        std::unique_ptr<ShotEffect> shot(GetDrawnEffectMaker().NewShot());
        shot->type = type;
        shot->flightTicks = shot->duration = flight;
        shot->hasOrigin = true;
        shot->alwaysVisible = true;
        shot->origin[0] = shot->origin[1] = 20.0f;
        shot->target[0] = 20.0f + distance;
        shot->target[1] = 20.0f;
        return shot;
    }

    std::unique_ptr<RenderFixture> fixture;
};

TEST_F(EffectsTest, ShotsFlyTheirBurstsAndSkipTheirFirstStretch)
{
    // Six tracers of 20 ticks, 2.18 ticks apart at 2.2 times the speed:
    // three are in flight at tick 5, the first nearly half way.
    auto burst = Shot(19, 20, 100.0f);
    EXPECT_EQ(ModelsAt(*burst, 5), 3);
    EXPECT_EQ(ModelsAt(*burst, 0), 0);
    // Past its flight the last tracer still flies.
    EXPECT_EQ(ModelsAt(*burst, 19), 1);

    // A shell is not drawn within sqrt(10) of its origin.
    auto shell = Shot(0, 100, 100.0f);
    EXPECT_EQ(ModelsAt(*shell, 3), 0);
    EXPECT_EQ(ModelsAt(*shell, 4), 1);
    EXPECT_EQ(ModelsAt(*shell, 101), 0);
}

TEST_F(EffectsTest, AFlameJetBurnsTwiceItsFlightAndAtLeast120Ticks)
{
    struct Case {
        int32_t flight, burns;
    } const cases[] = {{40, 120}, {100, 200}};
    for (const Case& c : cases) {
        // Tested for its end before it was ever drawn, as without a window.
        ShotEffect plain;
        plain.type = 11;
        plain.flightTicks = plain.duration = c.flight;
        plain.LengthenFlameJet();
        plain.LengthenFlameJet();
        EXPECT_EQ(plain.flightTicks, c.burns);
        EXPECT_TRUE(plain.IsAliveAt(c.burns - 1));
        EXPECT_FALSE(plain.IsAliveAt(c.burns));
        // Drawn first, the same.
        auto drawn = Shot(11, c.flight, 30.0f);
        drawn->Draw(10);
        drawn->Draw(11);
        EXPECT_EQ(drawn->flightTicks, c.burns);
    }
}

TEST_F(EffectsTest, CloudsLayOutTheirParticlesFromTheViewsOwnSequence)
{
    struct Case {
        int32_t duration;
        bool dust;
        int32_t particles, groups;
    } const cases[] = {
        {280, false, 250, 10},
        {280, true, 202, 8},
        {50, false, 10, 1},
        {0, false, 0, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ParticleCloud> made(GetDrawnEffectMaker().NewCloud());
        auto* cloud = dynamic_cast<SceneParticleCloud*>(made.get());
        ASSERT_NE(cloud, nullptr);
        cloud->duration = c.duration;
        cloud->buildingDust = c.dust;
        cloud->radius = 10.0f;
        EffectsRandom().Seed(5);
        const uint64_t gameSteps = RandomStepCount();
        cloud->Init();
        EXPECT_EQ(RandomStepCount(), gameSteps) << "duration " << c.duration;
        EXPECT_EQ(cloud->particleCount, c.particles) << "duration " << c.duration;
        EXPECT_EQ(cloud->groupCount, c.groups) << "duration " << c.duration;
        EXPECT_EQ(CloudParticleCount(c.duration, c.dust), c.particles);
        // The same seed lays out the same cloud.
        SceneParticleCloud again;
        again.duration = c.duration;
        again.buildingDust = c.dust;
        again.radius = 10.0f;
        EffectsRandom().Seed(5);
        again.Init();
        if (c.particles > 0) {
            EXPECT_EQ(again.particles[0].size, cloud->particles[0].size);
            EXPECT_EQ(again.particles[0].velocity[2], cloud->particles[0].velocity[2]);
        }
    }
}

// A playback frame: a tracer burst, shells in flight, a flame jet and its
// burning patch, and two impact clouds with their debris and puffs.
TEST_F(EffectsTest, PlaybackFrameWithShotsFlamesAndClouds)
{
    PaintBuilder paint(16, 16);
    paint.AllLevels(2);
    Battle& battle = PaintedBattle(paint);
    controller->screenMode = kScreenModePlayback;
    mapView->LoadTextures(false);
    EffectsRandom().Seed(11);
    BattleMap& map = *battle.map;
    auto ground = [&](float x, float y) { return map.GroundHeightAt(x, y); };
    auto addShot = [&](int32_t type, int32_t flight, float x0, float y0, float x1, float y1, int32_t start) {
        ShotEffect* shot = GetDrawnEffectMaker().NewShot();
        shot->type = type;
        shot->flightTicks = shot->duration = flight;
        shot->startTick = start;
        shot->hasOrigin = true;
        shot->alwaysVisible = true;
        shot->muzzleHeight = 1.0f;
        shot->origin[0] = x0;
        shot->origin[1] = y0;
        shot->origin[2] = ground(x0, y0);
        shot->target[0] = x1;
        shot->target[1] = y1;
        shot->target[2] = ground(x1, y1);
        shot->heading = AngleOfVector(x1 - x0, y1 - y0);
        battle.playback.DrawnEffects().Append(shot);
    };
    auto addCloud = [&](float x, float y, float radius, int32_t duration, int32_t start, bool dust) {
        ParticleCloud* cloud = GetDrawnEffectMaker().NewCloud();
        cloud->point[0] = x;
        cloud->point[1] = y;
        cloud->point[2] = ground(x, y);
        cloud->radius = radius;
        cloud->duration = duration;
        cloud->startTick = start;
        cloud->buildingDust = dust;
        cloud->cloudKind = dust ? 1 : 0;
        cloud->Init();
        battle.playback.DrawnEffects().Append(cloud);
    };
    addShot(19, 30, 120.0f, 60.0f, 230.0f, 200.0f, 88);
    addShot(0, 60, 240.0f, 60.0f, 140.0f, 220.0f, 70);
    addShot(11, 40, 130.0f, 70.0f, 140.0f, 115.0f, 20);
    addCloud(160.0f, 150.0f, 30.0f, 150, 88, false);
    addCloud(205.0f, 130.0f, 24.0f, 280, 50, false);
    battle.playback.Seek(99);
    Look(160.0f, 40.0f, 90.0f, 1);
    Scene().SetAlwaysUpdateBlocks(true);
    DrawFrame(*fixture);
    CompareWithGolden(fixture->target, "effects_playback", "view");
}

// A turn of the duel computed, then played back twice from the same seed:
// once with no view, and once with its effects made and drawn by the view
// after every step. The events, the units and the game's generator come out
// the same.
TEST_F(EffectsTest, ATurnPlaysBackTheSameWithAndWithoutItsEffectsDrawn)
{
    controller->SetBattle(nullptr);
    SetBattleView(nullptr);
    const std::string path = std::string(GAME_BINARY_DIR) + "/fixtures/battle/duel.vhx";
    FileStream stream;
    ASSERT_TRUE(stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader));
    ASSERT_TRUE(controller->LoadGame(stream, nullptr));
    stream.Close();
    controller->playerMode = 1;
    controller->localSide = 0;
    Battle* battle = controller->CurrentBattle();
    ASSERT_NE(battle, nullptr);
    battle->setupPhase = false;
    // Giving a target draws its aim time: seed first, so the turn does not
    // depend on what ran before it in this process.
    SetRandomSeed(77);
    // Every unit fires at the first of the other side.
    for (int32_t i = 0; i < battle->units.Count(); ++i) {
        auto* unit = dynamic_cast<Unit*>(battle->units.Get(i));
        for (int32_t k = 0; unit != nullptr && k < battle->units.Count(); ++k) {
            auto* other = dynamic_cast<Unit*>(battle->units.Get(k));
            if (other != nullptr && other->side != unit->side) {
                unit->SetTarget(other, other->x, other->y, false, false);
                break;
            }
        }
    }
    battle->ComputeActionPhase(false);
    const std::string events = battle->EventDigest();

    struct Outcome {
        std::string events;
        std::string units;
        uint32_t seed = 0;
        int32_t clouds = 0;
        int32_t shots = 0;
    };
    auto playBack = [&](bool drawn) {
        Outcome out;
        SetBattleView(drawn ? static_cast<BattleView*>(&view) : nullptr);
        SetRandomSeed(99);
        BattlePlayback& playback = battle->playback;
        playback.ClearDrawnEffects();
        playback.Rewind();
        const int32_t last = battle->Events().LastEventTick(false);
        for (int32_t tick = 0; tick <= last + 200; tick += 5) {
            playback.Seek(tick);
            OrderedHandleList& effects = playback.DrawnEffects();
            for (int32_t i = 0; i < effects.Count(); ++i) {
                if (effects.GetAs<DrawnEffect>(i)->IsShot())
                    ++out.shots;
                else
                    ++out.clouds;
            }
            if (drawn) {
                fixture->renderer->BeginRenderFrame();
                playback.DrawEffects();
                fixture->renderer->EndRenderFrame();
            }
        }
        out.events = battle->EventDigest();
        for (int32_t i = 0; i < battle->units.Count(); ++i) {
            if (auto* unit = dynamic_cast<Unit*>(battle->units.Get(i)))
                out.units += std::to_string(unit->x) + "," + std::to_string(unit->y) + "," +
                             std::to_string(unit->inPlay) + ";";
        }
        out.seed = GetRandomSeed();
        SetBattleView(&view);
        return out;
    };
    const Outcome bare = playBack(false);
    const uint32_t effectsBefore = EffectsRandom().State();
    const Outcome watched = playBack(true);
    // The view's records were made and drew from the view's own sequence.
    EXPECT_NE(EffectsRandom().State(), effectsBefore);
    EXPECT_GT(watched.shots, 0);
    EXPECT_GT(watched.clouds, 0);
    EXPECT_EQ(watched.shots, bare.shots);
    EXPECT_EQ(watched.clouds, bare.clouds);
    EXPECT_EQ(watched.events, events);
    EXPECT_EQ(bare.events, events);
    EXPECT_EQ(watched.units, bare.units);
    EXPECT_EQ(watched.seed, bare.seed);
}

}  // namespace
}  // namespace scenetest
