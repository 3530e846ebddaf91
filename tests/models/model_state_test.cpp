/*
 * Checks the arithmetic that turns a vehicle's game values into the numbers its model is drawn
 * from. The first test fills a VehicleModelValues from a table row, calls SetVehicleModelState and
 * reads back the gModel globals it leaves, with two fields of the shadow rectangle preset before
 * each call. The other two tests watch AdvanceTrackTravel and GunRecoilFactor through their
 * arguments and results alone.
 */
#include <gtest/gtest.h>

#include "models/model_state.h"

namespace {

// What counts here is the object's address, which the first test expects to find in gModelVehicle;
// both overrides do nothing.
struct FakeVehicle : ModelUnit {
    void ApplyGunRecoil(float) override {}
    void DrawMuzzleBlast(float, float, float, float) override {}
};

}  // namespace

TEST(ModelState, VehicleValuesFollowSpotLevelAndState)
{
    struct Case {
        const char* name;
        int32_t level;
        bool inPlay, knockedOut;
        int32_t set;
        float bearing, elevation, tilt;
    };
    // Turret 30, aim 12, resting gun -8, resting tilt -6.
    const Case cases[] = {
        {"level 0 in play", 0, true, false, 0, 0.0f, 0.0f, 0.0f},
        {"level 1 wreck", 1, false, true, 0, 0.0f, 0.0f, 0.0f},
        {"level 2 in play", 2, true, false, 0, 30.0f, 12.0f, 0.0f},
        {"level 3 in play", 3, true, false, 1, 30.0f, 12.0f, 0.0f},
        {"level 4 in play", 4, true, false, 2, 30.0f, 12.0f, 0.0f},
        {"level 4 wreck", 4, false, true, 2, 30.0f, -8.0f, -6.0f},
        {"level 2 wreck", 2, false, true, 0, 30.0f, -8.0f, -6.0f},
        {"out of play only", 3, false, false, 1, 30.0f, -8.0f, 0.0f},
        {"knocked out, still in play", 4, true, true, 2, 30.0f, 12.0f, 0.0f},
    };
    TextureSet sets[3];
    FakeVehicle vehicle;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset again for each row, because the call overwrites element 0. The 2 in element 1
        // shows that the call leaves that field alone.
        gModelShadowRect[0] = 1.0f;
        gModelShadowRect[1] = 2.0f;
        VehicleModelValues v;
        v.spotLevel = c.level;
        v.inPlay = c.inPlay;
        v.knockedOut = c.knockedOut;
        v.turretRotation = 30.0f;
        v.gunElevation = 12.0f;
        v.restingGunElevation = -8.0f;
        v.restingTurretTilt = -6.0f;
        v.trackTravelRight = 41.5f;
        v.trackTravelLeft = -3.25f;
        v.textureSets[0] = &sets[0];
        v.textureSets[1] = &sets[1];
        v.textureSets[2] = &sets[2];
        v.vehicle = &vehicle;
        EXPECT_EQ(SetVehicleModelState(v), c.set);
        EXPECT_EQ(gModelTextureSet, &sets[c.set]);
        EXPECT_EQ(gModelTurretBearing, c.bearing);
        EXPECT_EQ(gModelGunElevation, c.elevation);
        EXPECT_EQ(gModelTurretTilt, c.tilt);
        EXPECT_EQ(gModelVehicle, &vehicle);
        EXPECT_EQ(gModelTrackScrollRight, 41.5f);  // tracks run whatever the level
        EXPECT_EQ(gModelTrackScrollLeft, -3.25f);
        EXPECT_EQ(gModelShadowRect[0], kNoShadowRect);
        EXPECT_EQ(gModelShadowRect[1], 2.0f);
    }
}

TEST(ModelState, TrackTravelWrapsAndTurningTracksNeverRunBackward)
{
    struct Case {
        const char* name;
        float right, left;
        int32_t ticks;
        float speed, turn;
        bool tracked;
        float wantRight, wantLeft;
    };
    // The wanted values are 0.44 x ticks x speed, times 1 + 0.22 x turn on the right and 1 - 0.22
    // x turn on the left. A turn of 2 gives 1.44 and 0.56; a turn of 10 gives 3.2 and -1.2, and
    // the negative one becomes 0. In reverse the two sides change places.
    const Case cases[] = {
        // 0.44 x 1 x 0.6818182 = 0.3: 99.9 grows to 0.2, not to a jump.
        {"wrap up", 99.9f, -99.9f, 1, 0.3f / 0.44f, 0.0f, true, 0.2f, -99.6f},
        {"wrap down", -99.9f, 0.0f, 1, -0.3f / 0.44f, 0.0f, true, -0.2f, -0.3f},
        {"straight, n ticks", 0.0f, 0.0f, 5, 1.0f, 0.0f, true, 2.2f, 2.2f},
        // Counter-clockwise: the right-hand track runs faster.
        {"turning left", 0.0f, 0.0f, 1, 1.0f, 2.0f, true, 0.44f * 1.44f, 0.44f * 0.56f},
        // The inner track would run backward: it stops instead.
        {"pivot forward", 0.0f, 0.0f, 1, 1.0f, 10.0f, true, 0.44f * 3.2f, 0.0f},
        {"pivot reversing", 0.0f, 0.0f, 1, -1.0f, 10.0f, true, 0.0f, 0.44f * -3.2f},
        // Turning on the spot only the outer track runs, either way round.
        {"on the spot, left", 0.0f, 0.0f, 1, 0.0f, 10.0f, true, 0.44f * 2.2f, 0.0f},
        {"on the spot, right", 0.0f, 0.0f, 1, 0.0f, -10.0f, true, 0.0f, 0.44f * 2.2f},
        {"wheeled vehicle turning", 0.0f, 0.0f, 1, 1.0f, 10.0f, false, 0.44f, 0.44f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // AdvanceTrackTravel changes its first two arguments in place, so the const row is copied
        // out first.
        float right = c.right, left = c.left;
        AdvanceTrackTravel(right, left, c.ticks, c.speed, c.turn, c.tracked);
        // Near 100 neighbouring floats lie about 0.000008 apart, so the wrapped sums cannot be
        // compared exactly.
        EXPECT_NEAR(right, c.wantRight, 1e-4f);
        EXPECT_NEAR(left, c.wantLeft, 1e-4f);
    }
}

TEST(ModelState, RecoilFactorFollowsTheFiringTimer)
{
    EXPECT_EQ(GunRecoilFactor(2.5f), 0.0f);  // the shot
    EXPECT_EQ(GunRecoilFactor(1.25f), 0.0f);
    EXPECT_EQ(GunRecoilFactor(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(GunRecoilFactor(2.25f), 1.0f);  // a quarter second after the shot
    // Halfway along the return from 2.25 to 1.25: (1.75 - 1.25) / (2.25 - 1.25) = 0.5.
    EXPECT_FLOAT_EQ(GunRecoilFactor(1.75f), 0.5f);
}
