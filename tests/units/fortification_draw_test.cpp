// Fortifications and the aircraft's shadow as the battle view shows them,
// drawn headless with the game's own pictures and compared exactly with a
// checked-in image (GAME_UPDATE_GOLDEN=1 rewrites it); and which kinds draw
// when.
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/game_options.h"
#include "map/battle_map.h"
#include "render/game_textures.h"
#include "render/golden.h"
#include "render/picture.h"
#include "render/renderer_trace.h"
#include "render_fixture.h"
#include "unit_test_support.h"
#include "units/aircraft.h"
#include "units/fortification.h"

namespace {

// The game's pictures as textures, magenta keyed out as the loader does.
class PictureShelf {
public:
    // The shelf owns the pictures and hands out plain pointers, which stay good as long as the
    // shelf lives, since later insertions don't move a map entry. A load that gives null is
    // remembered as null and not tried again.
    Picture* Get(int32_t number)
    {
        auto found = pictures_.find(number);
        if (found != pictures_.end())
            return found->second.get();
        return (pictures_[number] = LoadGameTexture(number, true)).get();
    }

private:
    std::map<int32_t, std::unique_ptr<MemoryPicture>> pictures_;
};

class DrawServices : public FakeUnitServices {
public:
    int32_t Option(int32_t which) override { return which == kOptionVictoryFlags ? victoryFlags : 0; }
    int32_t ScreenMode() override { return screenMode; }

    int32_t victoryFlags = 1;
    int32_t screenMode = 5;  // playback
};

// Stands in for the view. It registers itself on construction and clears the registration on
// destruction, so the lives of two of these must not overlap: the first to die would unregister
// the other.
class DrawHooks : public NullUnitViewHooks {
public:
    DrawHooks() { SetUnitViewHooks(this); }
    ~DrawHooks() override { SetUnitViewHooks(nullptr); }

    MapTexture LoadTexture(int32_t picture) override { return shelf.Get(picture); }
    void DrawObjectiveFlag(float fx, float fy, int32_t kind) override { flags.push_back({fx, fy, kind}); }
    float DetailFactorAt(float, float) override { return 0.12f; }
    // Reports the eye the test has set and claims a last frame exists, so drawing code that asks
    // for it gets an answer without a frame having been rendered.
    bool EyeOfLastFrame(float& ex, float& ey, float& ez) override
    {
        ex = eye[0], ey = eye[1], ez = eye[2];
        return true;
    }
    int32_t CameraHeightStep() override { return step; }

    struct Flag {
        float x, y;
        int32_t kind;
    };
    PictureShelf shelf;
    std::vector<Flag> flags;
    float eye[3] = {};
    int32_t step = 1;
};

// Counts the triangles handed to the renderer and the state they met.
class TriangleCount : public RendererTrace {
public:
    // Follows the culling switch as calls arrive and looks at it for each array triangle, so
    // cullingOffAtDraw tells under which state the triangles were drawn, not merely that the
    // switch was used.
    void Record(const TraceCall& call) override
    {
        switch (call.op) {
        case TraceOp::kArrayTriangle:
            ++triangles;
            cullingOffAtDraw += culling ? 0 : 1;
            break;
        case TraceOp::kArrayQuad:
        case TraceOp::kQuad:
            ++quads;
            // Values run five to a corner (x, y, z, u, v), so 2, 7 and 12 are the heights of the
            // first three corners. Array quads are counted but leave flatQuad alone.
            if (call.op == TraceOp::kQuad)
                flatQuad = call.values[2] == call.values[7] && call.values[7] == call.values[12];
            break;
        case TraceOp::kBackFace:
            culling = call.flag;
            break;
        default:
            break;
        }
    }
    int32_t triangles = 0, quads = 0, cullingOffAtDraw = 0;
    bool culling = true, flatQuad = false;
};

}  // namespace

// Gives each drawing test a visible map with a roadblock picture in its slot. A test must point
// gRenderer at a renderer of its own; that one dies with the test body, so TearDown clears the
// pointer.
class FortificationDrawTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        // Level ground under the pieces, hills behind the last row; every
        // panel's field lies on the map.
        PaintBuilder b(16, 16);
        b.AllLevels(2);
        for (int32_t x = 0; x < 16; ++x)
            for (int32_t y = 9; y < 16; ++y)
                b.Level(x, y, y < 11 ? 3 : 4);
        map = &UseMap(b);
        // draw is a services object of its own beside services, so it needs the map pointer that
        // UseMap put there.
        draw.map = services.map;
        for (int32_t bx = 0; bx < map->BlockVisible().SizeX(); ++bx)
            for (int32_t by = 0; by < map->BlockVisible().SizeY(); ++by)
                map->BlockVisible().At(bx, by) = 1;
        map->Textures().Set(MapTextureGroup::kSingles, MapTextureSlots::kRoadblockSingle, hooks.shelf.Get(1216));
    }
    void TearDown() override
    {
        // The shelf owns the pictures, not the map.
        if (map != nullptr)
            map->Textures().Set(MapTextureGroup::kSingles, MapTextureSlots::kRoadblockSingle, nullptr);
        gRenderer = nullptr;
        UnitFixture::TearDown();
    }

    // Places an Allied piece through InitFromType and loads its textures, for which the view hook
    // turns to the shelf. Headings are in degrees.
    Fortification* Fort(int32_t subtype, float px, float py, float newHeading = 0.0f)
    {
        auto* unit = Add(new Fortification);
        unit->InitFromType(subtype, 1, px, py, newHeading);
        unit->LoadTextures();
        return unit;
    }

    BattleMap* map = nullptr;
    DrawServices draw;
    DrawHooks hooks;
};

TEST_F(FortificationDrawTest, EachKindInPlayback)
{
    // Four columns by three rows of 180 by 135 make one 720 by 405 image, so the twelve panels
    // share a single golden file.
    constexpr int kColumns = 4, kWidth = 180, kHeight = 135;
    RenderFixture f(kColumns * kWidth, 3 * kHeight);
    gRenderer = f.renderer.get();
    std::fill(f.target.pixels.begin(), f.target.pixels.end(), uint16_t{0xB5F9});
    // One clearing of the depth buffer serves the whole image because the panels don't overlap.
    f.device.ClearDepth();
    const Picture* grass = hooks.shelf.Get(1501);
    ASSERT_NE(grass, nullptr) << "the game's pictures are missing from " << GAME_PROGRAM_DIR;

    struct Panel {
        int32_t subtype;
        float heading;
        float distance, elevation, azimuth;  // of the eye from the piece
        int32_t step;
        bool setup;
    };
    const Panel panels[] = {
        {kFortRoadblock, 20.0f, 32.0f, 18.0f, 235.0f, 1, false},
        {kFortWire, 70.0f, 26.0f, 22.0f, 250.0f, 1, false},
        {kFortTargetReference, 0.0f, 30.0f, 45.0f, 250.0f, 1, false},
        {kFortAmbushMarker, 0.0f, 22.0f, 45.0f, 250.0f, 1, false},
        {kFortApMines, 0.0f, 18.0f, 18.0f, 250.0f, 1, false},
        {kFortAtMines, 0.0f, 18.0f, 18.0f, 300.0f, 1, false},
        {kFortDaisyChain, 0.0f, 18.0f, 18.0f, 200.0f, 1, false},
        {kFortUnnamed, 30.0f, 34.0f, 24.0f, 235.0f, 1, true},
        {kFortReinforcementMarker, 0.0f, 16.0f, 15.0f, 250.0f, 1, false},
        {kFortReinforcementMarker, 0.0f, 18.0f, 80.0f, 270.0f, 5, false},
        {-1, 0.0f, 34.0f, 40.0f, 250.0f, 1, false},  // the aircraft
        {kFortWire, 0.0f, 14.0f, 12.0f, 215.0f, 1, false},
    };
    int32_t index = 0;
    for (const Panel& p : panels) {
        // Pieces stand 50 units apart, row by row: index 5 lands in column 1, row 1, at (90, 90).
        const float px = 40.0f + 50.0f * static_cast<float>(index % 4);
        const float py = 40.0f + 50.0f * static_cast<float>(index / 4);
        const float ground = map->GroundHeightAt(px, py);
        // The eye sits on a sphere about the piece. For the overhead marker, 18 units away at 80
        // degrees, it is about 17.7 above the ground and 3.1 to the side.
        const float a = p.azimuth * 0.0174532925f, e = p.elevation * 0.0174532925f;
        hooks.eye[0] = px + p.distance * std::cos(e) * std::cos(a);
        hooks.eye[1] = py + p.distance * std::cos(e) * std::sin(a);
        hooks.eye[2] = ground + p.distance * std::sin(e);
        hooks.step = p.step;
        draw.setupPhase = p.setup;
        // Each panel sets its own viewport and starts again from identity, so no camera carries
        // over. Index 5 gets the viewport at (180, 135).
        f.renderer->SetPerspective(kWidth * (index % kColumns), kHeight * (index / kColumns), kWidth, kHeight, 50.0f, 0.5f,
                                   500.0f);
        f.renderer->LoadIdentity();
        f.renderer->LookAt(hooks.eye[0], hooks.eye[1], hooks.eye[2], px, py, ground + 1.0f, 0.0f, 0.0f, 1.0f);
        // The field under the piece in 5-unit squares that follow the
        // ground closely, one picture every 20 units.
        f.renderer->SetTexture(grass);
        constexpr float kStep = 5.0f, kRepeat = 20.0f;
        for (float gx = px - 60.0f; gx < px + 60.0f; gx += kStep)
            for (float gy = py - 60.0f; gy < py + 60.0f; gy += kStep) {
                const float u0 = gx / kRepeat, u1 = (gx + kStep) / kRepeat;
                const float v0 = gy / kRepeat, v1 = (gy + kStep) / kRepeat;
                const float x1 = gx + kStep, y1 = gy + kStep;
                // Corner heights are read from the map at the corner itself, so neighbouring
                // squares meet without a gap on sloping ground.
                f.renderer->DrawTexturedQuad(gx, y1, map->GroundHeightAt(gx, y1), u0, v1, x1, y1, map->GroundHeightAt(x1, y1),
                                             u1, v1, x1, gy, map->GroundHeightAt(x1, gy), u1, v0, gx, gy,
                                             map->GroundHeightAt(gx, gy), u0, v0);
            }
        f.renderer->PushMatrix();
        f.renderer->Translate(px, py, 0.0f);
        if (p.subtype >= 0) {
            Fortification* fort = Fort(p.subtype, px, py, p.heading);
            // Without this the mine panels would stay empty, since unspotted mines draw nothing
            // for the other side.
            fort->spotLevel = kSpotIdentified;
            fort->Draw(true, 1.0f);
        } else {
            auto* plane = Add(new Aircraft);
            plane->Init(0, 3);
            plane->x = px;
            plane->y = py;
            plane->inPlay = true;
            plane->state = kAircraftAttacking;
            // The aircraft is turned by the caller's matrix, here by -60 degrees, whereas a
            // fortification was given its heading by Fort().
            f.renderer->RotateZ(30.0f - 90.0f);
            plane->Draw(true, 1.0f);
        }
        f.renderer->PopMatrix();
        ++index;
    }
    // Translucent pieces such as the unnamed one in set-up are held back until the frame ends, so
    // the image is complete only after this call.
    f.renderer->EndRenderFrame();
    CompareWithGolden(f.target, "fortifications", "units");
}


// Draws one piece per case and checks how many triangles and quads it sends, so a kind that must
// stay hidden shows up as two zeros.
TEST_F(FortificationDrawTest, WhatEachKindDrawsAndWhen)
{
    RenderFixture f(64, 48);
    gRenderer = f.renderer.get();
    struct Case {
        const char* what;
        int32_t subtype;
        int32_t spot;  // for the viewing side
        bool blockVisible, setup, roadblockTexture;
        int32_t step;
        int32_t triangles, quads;
        bool flat;  // the one quad lies level
    };
    // The reinforcement marker changes between height steps 3 and 4: at 3 its quad is not level,
    // at 4 it lies flat.
    const Case cases[] = {
        {"roadblock", kFortRoadblock, 0, true, false, true, 1, 10, 0, false},
        {"roadblock without the map's picture", kFortRoadblock, 0, true, false, false, 1, 0, 0, false},
        {"wire", kFortWire, 0, true, false, true, 1, 10, 0, false},
        {"reference point", kFortTargetReference, 0, true, false, true, 1, 0, 1, false},
        {"ambush marker", kFortAmbushMarker, 0, true, false, true, 1, 0, 1, false},
        {"unspotted mines", kFortApMines, 0, true, false, true, 1, 0, 0, false},
        {"spotted mines", kFortAtMines, 1, true, false, true, 1, 0, 1, false},
        {"spotted mines out of view", kFortDaisyChain, 4, false, false, true, 1, 0, 0, false},
        {"unnamed after set-up", kFortUnnamed, 0, true, false, true, 1, 0, 0, false},
        {"unnamed in set-up", kFortUnnamed, 0, true, true, true, 1, 10, 0, false},
        {"reinforcements from low", kFortReinforcementMarker, 0, true, false, true, 3, 0, 1, false},
        {"reinforcements from overhead", kFortReinforcementMarker, 0, true, false, true, 4, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fortification* fort = Fort(c.subtype, 100.0f, 100.0f);  // Allied: the German viewer's enemy
        fort->spotLevel = c.spot;
        // Block (1, 1) is the one that holds the piece at (100, 100).
        map->BlockVisible().At(1, 1) = c.blockVisible ? 1 : 0;
        draw.setupPhase = c.setup;
        hooks.step = c.step;
        hooks.eye[0] = 80.0f, hooks.eye[1] = 70.0f, hooks.eye[2] = 20.0f;
        // The picture goes only after Fort() has loaded the textures, and still no triangles are
        // expected: the roadblock looks in the map's slot when it draws.
        if (!c.roadblockTexture)
            map->Textures().Set(MapTextureGroup::kSingles, MapTextureSlots::kRoadblockSingle, nullptr);
        TriangleCount trace;
        // Switched on before the trace is attached, to agree with the state a new TriangleCount
        // assumes.
        f.renderer->SetBackFaceCulling(true);
        f.renderer->SetTrace(&trace);
        fort->Draw(true, 1.0f);
        f.renderer->SetTrace(nullptr);
        EXPECT_EQ(trace.triangles, c.triangles);
        EXPECT_EQ(trace.quads, c.quads);
        if (c.quads == 1 && c.subtype == kFortReinforcementMarker) {
            EXPECT_EQ(trace.flatQuad, c.flat);
        }
        // Only the wire shows both faces, and the test comes back on.
        EXPECT_EQ(trace.cullingOffAtDraw, c.subtype == kFortWire ? 10 : 0);
        EXPECT_TRUE(f.renderer->BackFaceCulling());
        map->Textures().Set(MapTextureGroup::kSingles, MapTextureSlots::kRoadblockSingle, hooks.shelf.Get(1216));
    }
    EXPECT_TRUE(hooks.flags.empty());
}

// Shows that the ghost goes through the queue for translucent drawing: the device has recorded no
// call after Draw, and some after EndRenderFrame.
TEST_F(FortificationDrawTest, TheUnnamedGhostIsTranslucent)
{
    RenderFixture f(64, 48);
    gRenderer = f.renderer.get();
    f.device.ClearDepth();
    f.renderer->SetPerspective(0, 0, 64, 48, 50.0f, 0.5f, 500.0f);
    f.renderer->LoadIdentity();
    f.renderer->LookAt(70.0f, 70.0f, 30.0f, 100.0f, 100.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    draw.setupPhase = true;
    Fortification* fort = Fort(kFortUnnamed, 100.0f, 100.0f);
    f.renderer->PushMatrix();
    f.renderer->Translate(fort->x, fort->y, 0.0f);
    fort->Draw(true, 1.0f);
    f.renderer->PopMatrix();
    // Queued until the frame ends, then drawn.
    EXPECT_TRUE(f.recorder.calls.empty());
    f.renderer->EndRenderFrame();
    EXPECT_FALSE(f.recorder.calls.empty());
}

// Flags are not drawn by the piece but passed to the view hook with the piece's own map position,
// so no camera or matrix is set up here. With the option at 0 the third marker adds nothing, and
// two entries remain.
TEST_F(FortificationDrawTest, VictoryFlagMarkersAskTheViewForAFlag)
{
    RenderFixture f(64, 48);
    gRenderer = f.renderer.get();
    Fort(kFortFlagA, 50.0f, 60.0f)->Draw(true, 1.0f);
    Fort(kFortFlagB, 70.0f, 80.0f)->Draw(true, 1.0f);
    draw.victoryFlags = 0;
    Fort(kFortFlagA, 90.0f, 90.0f)->Draw(true, 1.0f);
    ASSERT_EQ(hooks.flags.size(), 2u);
    EXPECT_EQ(hooks.flags[0].kind, 1);  // large
    EXPECT_EQ(hooks.flags[0].x, 50.0f);
    EXPECT_EQ(hooks.flags[0].y, 60.0f);
    EXPECT_EQ(hooks.flags[1].kind, 0);
    EXPECT_EQ(hooks.flags[1].x, 70.0f);
}
