// Each shipped scenario and a quick battle, from each side against the
// computer, walked as a new player first sees them: from the main menu to the
// battle screen, whose opening view must show the map and the player's own
// units; then the camera, through the game's own height keys, over a village,
// a wood and a road junction at heights 0, 2, 4 and 7; then three frames of a
// replay, of the first gun shot of the first turn that has one. Every picture
// is kept at full size as walks/NAME.ppm in the build folder to be looked at,
// and compared, reduced to 128 x 96, with tests/fixtures/walks
// (GAME_UPDATE_GOLDEN=1 rewrites them), loosely enough that stirring figures,
// smoke and flames pass.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ai/opponent_turn.h"
#include "ai/unit_ai.h"
#include "battle/battle.h"
#include "battle/battle_services.h"
#include "editor/scenario_editor.h"
#include "controller/briefing_screen.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "controller/scenario_list.h"
#include "controller/setup_screens.h"
#include "map/battle_map.h"
#include "map/terrain_type.h"
#include "platform/clock.h"
#include "opening_view.h"
#include "program_fixture.h"
#include "scenario_walk.h"
#include "render/renderer.h"
#include "ui/check_box.h"
#include "ui/radio_group.h"
#include "units/battle_records.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "view/battle_map_view.h"
#include "view/battle_scene.h"
#include "view/game_battle_view.h"
#include "view/scene_effects.h"
#include "view/battle_strip.h"

using namespace e2e;

namespace {

constexpr const char* kShipped[] = {"Carentan", "Champs", "Mont-Ormel", "Oosterbeek", "Villers-Bocage"};
constexpr int32_t kStripHeight = 90;
// GO until a turn has shots, at most this often; without them the frames
// begin at this tick of the last.
constexpr int32_t kReplayTurns = 5;
constexpr int32_t kQuietReplayTick = 600;
constexpr int32_t kBrightestFlashTicks = 12;
// The burst's frame: the camera's focus this far before where the shot lands.
constexpr float kBurstDistance = 40.0f;

// The golden's reduction: 8 x 8 screen pixels to one.
constexpr int32_t kReduction = 8;
// Loose enough for figures that stir and smoke that drifts; tight enough
// that a wall, a sky band or a camera in the wrong place shows.
constexpr double kMeanDifference = 4.0;
constexpr int32_t kFarApart = 40;
constexpr double kFarApartShare = 0.03;

struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool WritePpm(const std::filesystem::path& path, const Image& picture)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    return static_cast<bool>(out);
}

bool ReadPpm(const std::filesystem::path& path, Image& picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int32_t maximum = 0;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();
    if (!in || magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0)
        return false;
    picture.rgb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    return static_cast<bool>(in);
}

Image FromScreen(const std::vector<uint32_t>& pixels, platform::Size size)
{
    Image picture{size.width, size.height, {}};
    picture.rgb.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
        picture.rgb.push_back(static_cast<uint8_t>(p >> 16));
        picture.rgb.push_back(static_cast<uint8_t>(p >> 8));
        picture.rgb.push_back(static_cast<uint8_t>(p));
    }
    return picture;
}

// Each pixel the average of a block.
Image Reduced(const Image& full)
{
    Image small{full.width / kReduction, full.height / kReduction, {}};
    small.rgb.resize(static_cast<size_t>(small.width) * static_cast<size_t>(small.height) * 3);
    for (int32_t y = 0; y < small.height; ++y)
        for (int32_t x = 0; x < small.width; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                int32_t sum = 0;
                for (int32_t dy = 0; dy < kReduction; ++dy)
                    for (int32_t dx = 0; dx < kReduction; ++dx)
                        sum += full.rgb[(static_cast<size_t>(y * kReduction + dy) * static_cast<size_t>(full.width) +
                                         static_cast<size_t>(x * kReduction + dx)) * 3 + static_cast<size_t>(c)];
                small.rgb[(static_cast<size_t>(y) * static_cast<size_t>(small.width) + static_cast<size_t>(x)) * 3 +
                          static_cast<size_t>(c)] = static_cast<uint8_t>(sum / (kReduction * kReduction));
            }
    return small;
}

void CompareWithWalkGolden(const Image& shown, const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(GAME_FIXTURES_DIR) / "walks" / (name + ".ppm");
    const Image small = Reduced(shown);
    const char* update = std::getenv("GAME_UPDATE_GOLDEN");
    if (update != nullptr && *update != '\0' && *update != '0') {
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(WritePpm(path, small)) << path;
        return;
    }
    Image golden;
    ASSERT_TRUE(ReadPpm(path, golden)) << "missing golden " << path << " (run with GAME_UPDATE_GOLDEN=1)";
    ASSERT_EQ(golden.width, small.width);
    ASSERT_EQ(golden.height, small.height);
    double total = 0.0;
    int32_t farApart = 0;
    for (size_t i = 0; i < small.rgb.size(); i += 3) {
        int32_t most = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int32_t d = std::abs(static_cast<int32_t>(small.rgb[i + c]) - static_cast<int32_t>(golden.rgb[i + c]));
            total += d;
            most = std::max(most, d);
        }
        farApart += most > kFarApart ? 1 : 0;
    }
    const double pixels = static_cast<double>(small.rgb.size() / 3);
    EXPECT_LE(total / (pixels * 3.0), kMeanDifference) << name;
    EXPECT_LE(farApart, static_cast<int32_t>(pixels * kFarApartShare)) << name;
}

bool IsWood(int32_t type)
{
    return (type >= kTerrainTrees && type <= kTerrainForest) || (type >= kTerrainTreesSlope && type <= kTerrainForestSlope);
}

bool IsRoad(int32_t type)
{
    return type == kTerrainDirtRoad || type == kTerrainPavedRoad || type == kTerrainPaved || IsBridgeType(type);
}

// The middle of the map cell that has the most of a kind of ground around it
// (or, for a junction, is a road with roads on three sides or more); none
// when the map has no such cell.
struct Place {
    const char* name;
    bool found = false;
    float x = 0.0f, y = 0.0f;
};

std::array<Place, 3> FindPlaces(const BattleMap& map)
{
    std::array<Place, 3> places{{{"village"}, {"wood"}, {"junction"}}};
    const int32_t columns = map.Width(), rows = map.Height();
    auto type = [&](int32_t c, int32_t r) {
        if (c < 0 || r < 0 || c >= columns || r >= rows)
            return -1;
        return map.TerrainTypeAt(static_cast<float>(c) * 20.0f + 10.0f, static_cast<float>(r) * 20.0f + 10.0f);
    };
    int32_t best[3] = {0, 0, 0};
    for (int32_t r = 2; r < rows - 2; ++r) {
        for (int32_t c = 2; c < columns - 2; ++c) {
            int32_t score[3] = {0, 0, 0};
            for (int32_t dr = -2; dr <= 2; ++dr)
                for (int32_t dc = -2; dc <= 2; ++dc) {
                    const int32_t t = type(c + dc, r + dr);
                    score[0] += IsBuildingType(t) ? 1 : 0;
                    score[1] += IsWood(t) ? 1 : 0;
                }
            if (IsRoad(type(c, r)))
                score[2] = (IsRoad(type(c - 1, r)) ? 1 : 0) + (IsRoad(type(c + 1, r)) ? 1 : 0) +
                           (IsRoad(type(c, r - 1)) ? 1 : 0) + (IsRoad(type(c, r + 1)) ? 1 : 0);
            if (score[2] < 3)
                score[2] = 0;
            for (int32_t k = 0; k < 3; ++k)
                if (score[k] > best[k]) {
                    best[k] = score[k];
                    places[static_cast<size_t>(k)].found = true;
                    places[static_cast<size_t>(k)].x = static_cast<float>(c) * 20.0f + 10.0f;
                    places[static_cast<size_t>(k)].y = static_cast<float>(r) * 20.0f + 10.0f;
                }
        }
    }
    return places;
}

// The turn's first gun shot, whose shell bursts where it lands; without
// one, its first shot of any kind.
const BattleEvent* FirstShot(Battle& battle)
{
    const BattleEvent* first = nullptr;
    for (int32_t i = 0; i < battle.events.Count(); ++i) {
        const auto* event = battle.events.GetAs<BattleEvent>(i);
        if (event->kind != kBattleEventShot)
            continue;
        if (event->shot.effectType == 0)
            return event;
        if (first == nullptr)
            first = event;
    }
    return first;
}

// The replay holds the shot's record as the scene draws it, still in flight.
bool DrawsShotInFlight(Battle& battle, const BattleEvent& shot)
{
    OrderedHandleList& drawn = battle.playback.DrawnEffects();
    for (int32_t i = 0; i < drawn.Count(); ++i) {
        const auto* effect = dynamic_cast<const SceneShotEffect*>(drawn.Get(i));
        if (effect != nullptr && effect->startTick == shot.tick && effect->target[0] == shot.shot.endX &&
            effect->target[1] == shot.shot.endY)
            return battle.playback.Clock() < shot.tick + effect->flightTicks;
    }
    return false;
}

}  // namespace

class BattleWalks : public ScenarioWalkTest {
protected:
    void SetUp() override
    {
        ScenarioWalkTest::SetUp();
        LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
        InstallBattle();
        InstallOpponent();
        // The units aim, fire and seek cover as in the game program.
        InstallUnitAiHooks();
        SetBattleView(&view);
        shots = std::filesystem::path(GAME_BINARY_DIR) / "walks";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override
    {
        ScenarioWalkTest::TearDown();
        SetBattleView(nullptr);
        SetUnitServices(nullptr);
        SetUnitAiHooks(nullptr);
        FreeGameDatabase();
    }

    BattleMapView& MapView() { return *view.Current(); }

    // The side against the computer, from the uncertainty choice to the
    // battle screen.
    void ChooseSide(int32_t sideCommand, bool briefing)
    {
        ASSERT_NE(Flow().UncertaintyChoice(), nullptr);
        Click(ButtonFor(Root(), sideCommand));
        RadioGroup* boxes = Flow().ConnectionChoice();
        ASSERT_NE(boxes, nullptr);
        Click(boxes->GetAs<CheckBox>(0));
        Click(ButtonFor(Root(), kCommandConnectionChosen));
        if (briefing) {
            ASSERT_NE(Front().Briefing().View(), nullptr);
            Click(ButtonFor(Root(), kCommandSideBriefingDone));
        }
        MoveAway();
        // A few passes, so that the view has drawn its first pictures.
        for (int32_t i = 0; i < 4; ++i)
            Drain();
    }

    // The shipped scenario, alone in "Scenarios", chosen and played by one
    // side against the computer up to the battle screen.
    void OpenScenario(const std::string& name, int32_t sideCommand)
    {
        ShipScenarioFile(name + ".vhx");
        Start();
        Click(MenuButton(kCommandSelectionScreen));
        ScenarioList* list = List();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->FileCount(ScenarioList::kBattles), 1);
        // The row under the quick battle's.
        const Rect bounds = list->GetScreenBounds();
        PostClick({bounds.left + 30, bounds.top + 65 + ScenarioList::kRowHeight + 5});
        Drain();
        ASSERT_EQ(list->SelectedRow(ScenarioList::kBattles), 1);
        Click(MenuButton(kCommandPlayChosen));
        ASSERT_NE(Front().Briefing().View(), nullptr);
        Click(ButtonFor(Root(), kCommandGeneralBriefingDone));
        ChooseSide(sideCommand, true);
    }

    // The quick battle with the dialogs' own choices: both sides bought by
    // the computer.
    void OpenQuickBattle(int32_t sideCommand)
    {
        Start();
        Click(MenuButton(kCommandSelectionScreen));
        ASSERT_NE(List(), nullptr);
        Click(MenuButton(kCommandPlayChosen));
        ScenarioEditor* editor = CurrentEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->dialogPanel, nullptr);
        Click(ButtonFor(editor->dialogPanel, 195));
        ASSERT_NE(editor->secondPanel, nullptr);
        Click(ButtonFor(editor->secondPanel, 144));
        ASSERT_EQ(CurrentEditor(), nullptr);
        ChooseSide(sideCommand, false);
    }

    // The last frame, kept whole and compared reduced.
    void Shot(const std::string& name)
    {
        const platform::Size size = backend->ScreenSize();
        const Image picture = FromScreen(backend->Screen(), size);
        EXPECT_TRUE(WritePpm(shots / (name + ".ppm"), picture));
        CompareWithWalkGolden(picture, name);
    }

    // The view above the strip shows a picture: many colours, not a cleared
    // or single-coloured screen; and the player's own units are in it.
    void CheckOpening(const std::string& name)
    {
        Battle* battle = CurrentBattle();
        ASSERT_NE(battle, nullptr);
        ASSERT_TRUE(view.IsBattleViewVisible());
        const platform::Size size = backend->ScreenSize();
        const std::vector<uint32_t>& screen = backend->Screen();
        ASSERT_EQ(screen.size(), static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
        std::set<uint32_t> colours;
        for (int32_t y = 0; y < size.height - kStripHeight; y += 4)
            for (int32_t x = 0; x < size.width; x += 4)
                colours.insert(screen[static_cast<size_t>(y) * static_cast<size_t>(size.width) + static_cast<size_t>(x)] &
                               0xffffff);
        EXPECT_GT(colours.size(), 50u) << name;
        const OwnUnitsSeen units = CountOwnUnitsSeen(*battle, controller->localSide, size, kStripHeight);
        // The eye stands over the map, not beyond its edge, where the
        // skirts and the plain outside would fill the foreground.
        EXPECT_EQ(MapView().Scene().SkirtQuads(), 0) << name;
        // And it looks at a point of the map, not off it at the plain.
        const BattleScene& scene = MapView().Scene();
        const BattleMap& map = MapView().Map();
        const float heading = MapView().Camera().heading;
        const float ahead = (MapView().EyeZ() - map.GroundHeightAt(scene.EyeX(), scene.EyeY())) /
                            std::tan(scene.Pitch() * 0.017453292f);
        const float lookX = scene.EyeX() + std::cos(heading) * ahead, lookY = scene.EyeY() + std::sin(heading) * ahead;
        EXPECT_TRUE(lookX >= 0.0f && lookX <= map.SizeX() && lookY >= 0.0f && lookY <= map.SizeY())
            << name << ": the view's middle looks at " << lookX << ", " << lookY;
        EXPECT_GT(units.own, 0) << name;
        EXPECT_GT(units.seen, 0) << name << ": none of the " << units.own << " own units in the opening view";
        EXPECT_GT(units.readable, 0) << name << ": the " << units.seen << " own units in the opening view are too small";
        Shot(name + "-opening");
    }

    // How far back from the place, along the camera's heading, the lowest
    // camera's eye and the first few units before it are clear of
    // buildings and woods.
    float OpenGroundBefore(const Place& place)
    {
        const BattleMap& map = MapView().Map();
        const float c = std::cos(MapView().Camera().heading), n = std::sin(MapView().Camera().heading);
        for (float back = 0.0f; back < 100.0f; back += 5.0f) {
            bool open = true;
            for (float ahead : {-4.0f, 0.0f, 4.0f, 8.0f, 12.0f, 16.0f}) {
                const int32_t type = map.TerrainTypeAt(place.x - c * (back - ahead), place.y - n * (back - ahead));
                open = open && !IsBuildingType(type) && !IsWood(type);
            }
            if (open)
                return back;
        }
        return 0.0f;
    }

    // The camera over each place, its heading kept, at heights 0, 2, 4, 7
    // through the number keys.
    void WalkPlaces(const std::string& name)
    {
        const std::array<Place, 3> places = FindPlaces(MapView().Map());
        for (const Place& place : places) {
            if (!place.found)
                continue;
            MapCamera& camera = MapView().Camera();
            for (char key : {'1', '3', '5', '8'}) {
                // The lowest eye stands where a player would put it: on open
                // ground before the houses or the trees, not inside them.
                const float back = key == '1' ? OpenGroundBefore(place) : 0.0f;
                camera.x = place.x - std::cos(camera.heading) * back;
                camera.y = place.y - std::sin(camera.heading) * back;
                MapView().MarkViewDirty();
                Key(MessageKind::kCharacter, key);
                MoveAway();
                EXPECT_EQ(camera.heightStep, key - '1');
                Shot(name + "-" + place.name + "-" + std::string(1, static_cast<char>(key - 1)));
            }
        }
    }

    // GO until a turn's replay has shots, then three frames of its first
    // gun shot (or first shot), the camera behind the firer looking along
    // the shot and then near where it lands. Forces that start far apart
    // may not meet so soon: then the frames of the last turn's replay, over
    // the player's first unit. Says whether the frames are of fire.
    bool WalkReplay(const std::string& name)
    {
        Battle* battle = CurrentBattle();
        for (int32_t turn = 0; turn < kReplayTurns; ++turn) {
            EXPECT_NE(BattleScreenOf(*battle).goPane, nullptr);
            if (BattleScreenOf(*battle).goPane == nullptr || !BattleScreenOf(*battle).goPane->IsVisible()) {
                ADD_FAILURE() << name << " turn " << turn << ": no GO";
                return false;
            }
            Click(ButtonFor(BattleScreenOf(*battle).goPane, kBattleCommandGo));
            MoveAway();
            if (controller->screenMode != kScreenModePlayback)
                continue;  // the deployment ended
            const BattleEvent* shot = FirstShot(*battle);
            if (shot == nullptr && turn + 1 < kReplayTurns) {
                // To the replay's end as a player skips it, then the next
                // orders.
                for (int32_t i = 0; i < 8 && !BattleScreenOf(*battle).endTurnPane->IsEnabled(); ++i)
                    Click(ButtonFor(BattleScreenOf(*battle).playbackPane, kBattleCommandStepForward));
                if (!BattleScreenOf(*battle).endTurnPane->IsEnabled()) {
                    ADD_FAILURE() << name << ": the replay does not end";
                    return false;
                }
                Click(ButtonFor(BattleScreenOf(*battle).endTurnPane, kBattleCommandEndTurn));
                MoveAway();
                continue;
            }
            MapCamera& camera = MapView().Camera();
            std::array<int32_t, 3> ticks{kQuietReplayTick + 2, kQuietReplayTick + 12, kQuietReplayTick + 40};
            if (shot != nullptr) {
                // Behind the firer, looking along the shot: the flash at its
                // brightest (or just before the shot's halfway), the shot
                // halfway; then the burst where it lands, from near it.
                camera.x = shot->x;
                camera.y = shot->y;
                camera.heading = std::atan2(shot->shot.endY - shot->y, shot->shot.endX - shot->x);
                // A shot at point-blank range is in flight for a tick or two.
                const int32_t halfway = std::max(1, shot->shot.flightTicks / 2);
                ticks = {shot->tick + std::clamp(halfway - 2, 0, kBrightestFlashTicks), shot->tick + halfway,
                         shot->tick + shot->shot.flightTicks + 6};
            } else if (const Unit* unit = battle->FirstUnitOfSide(controller->localSide)) {
                std::printf("%s: no shot in %d turns\n", name.c_str(), kReplayTurns);
                camera.x = unit->x;
                camera.y = unit->y;
            }
            // Height step 2, or 1 where step 2's eye would stand beyond the
            // map's edge, looking at the skirt, as at a unit on the edge.
            const BattleMap& map = MapView().Map();
            const float eyeX = camera.x + std::cos(camera.heading) * BattleMapView::kEyeOffsetByStep[2];
            const float eyeY = camera.y + std::sin(camera.heading) * BattleMapView::kEyeOffsetByStep[2];
            const bool over = eyeX > 0.0f && eyeX < map.SizeX() && eyeY > 0.0f && eyeY < map.SizeY();
            Key(MessageKind::kCharacter, over ? '3' : '2');
            int32_t frame = 0;
            for (int32_t tick : ticks) {
                // The burst seen from near where it lands.
                if (shot != nullptr && frame == 2) {
                    const float c = std::cos(camera.heading), n = std::sin(camera.heading);
                    const float before = std::min(kBurstDistance, std::hypot(shot->shot.endX - shot->x, shot->shot.endY - shot->y));
                    camera.x = shot->shot.endX - c * before;
                    camera.y = shot->shot.endY - n * before;
                    MapView().MarkViewDirty();
                }
                // The replay runs 40 ticks a second; it is drawn only when
                // it gets there.
                for (int32_t pass = 0; pass < 8 && battle->playback.Clock() < tick; ++pass) {
                    platform::AdvanceVirtualClock(static_cast<uint32_t>(tick - battle->playback.Clock()) * 25u);
                    app->MainLoopStep();
                }
                EXPECT_GE(battle->playback.Clock(), tick) << name;
                MoveAway();
                // The shot's flight is drawn by the scene's own records.
                if (shot != nullptr && frame == 1) {
                    EXPECT_TRUE(DrawsShotInFlight(*battle, *shot))
                        << name << ": flight " << shot->shot.flightTicks << " ticks, clock " << battle->playback.Clock()
                        << ", shot at " << shot->tick;
                }
                Shot(name + "-replay-" + std::to_string(frame++));
            }
            return shot != nullptr;
        }
        return false;
    }

    void Walk(const std::string& name)
    {
        CheckOpening(name);
        WalkPlaces(name);
        WalkReplay(name);
    }

    // The quit question over the battle: its lines in the same font as over
    // the menus.
    void ShowQuitBox(const std::string& name)
    {
        controller->ShowMessageBox(GameController::kMessageBoxQuit);
        ASSERT_NE(Front().MessageBoxPane(), nullptr);
        MoveAway();
        MoveAway();
        Shot(name + "-quit-box");
    }

    GameBattleView view;
    std::filesystem::path shots;
};

TEST_F(BattleWalks, EachShippedScenarioFromEachSide)
{
    for (const char* name : kShipped) {
        for (int32_t sideCommand : {kCommandPlayGerman, kCommandPlayAllied}) {
            const std::string walk = std::string(name) + "-" + (sideCommand == kCommandPlayGerman ? "german" : "allied");
            SCOPED_TRACE(walk);
            OpenScenario(name, sideCommand);
            EXPECT_EQ(controller->localSide, sideCommand == kCommandPlayGerman ? 0 : 1);
            Walk(walk);
            if (walk == "Carentan-german")
                ShowQuitBox(walk);
            app.reset();
            std::filesystem::remove_all(folder / "Scenarios");
            std::filesystem::remove_all(folder / "Saved Games");
        }
    }
}

// Forces in sight of each other from the start: the first turn's replay
// shows the shots in flight, the muzzle flashes and the bursts around the
// StuG.
TEST_F(BattleWalks, AReplayWithFire)
{
    Start();
    PutFixtureScenario("replay_fire.vhx", "Feu");
    ChooseTheScenario();
    // A saved game: the German side against the computer, straight to its
    // orders.
    MoveAway();
    for (int32_t i = 0; i < 4; ++i)
        Drain();
    ASSERT_NE(CurrentBattle(), nullptr);
    ASSERT_TRUE(view.IsBattleViewVisible());
    EXPECT_TRUE(WalkReplay("fire-german"));
}

TEST_F(BattleWalks, AQuickBattleFromEachSide)
{
    for (int32_t sideCommand : {kCommandPlayGerman, kCommandPlayAllied}) {
        const std::string walk = std::string("quick-") + (sideCommand == kCommandPlayGerman ? "german" : "allied");
        SCOPED_TRACE(walk);
        OpenQuickBattle(sideCommand);
        EXPECT_EQ(controller->localSide, sideCommand == kCommandPlayGerman ? 0 : 1);
        Walk(walk);
        app.reset();
        std::filesystem::remove_all(folder / "Saved Games");
    }
}

// A battle made in the editor, whose saved cameras the editor put behind
// each side's first unit, looking from the map's middle toward it.
TEST_F(BattleWalks, AnEditorMadeBattleOpensOnEachSidesUnits)
{
    for (int32_t sideCommand : {kCommandPlayGerman, kCommandPlayAllied}) {
        const std::string walk = std::string("editor-") + (sideCommand == kCommandPlayGerman ? "german" : "allied");
        SCOPED_TRACE(walk);
        Start();
        PutFixtureScenario("setup_play.vhx", "Essai");
        ChooseTheScenario();
        ChooseSideAndConnection(sideCommand, 0);
        MoveAway();
        for (int32_t i = 0; i < 4; ++i)
            Drain();
        EXPECT_EQ(controller->localSide, sideCommand == kCommandPlayGerman ? 0 : 1);
        CheckOpening(walk);
        app.reset();
        std::filesystem::remove_all(folder / "Scenarios");
        std::filesystem::remove_all(folder / "Saved Games");
    }
}
